#include "shell/version_info.h"

namespace velmar {

QString MainWindowCaption() {
    return QStringLiteral("Поисковая система по книгам Вельмар и письмам семьи Тарвенов (версия ") + tekvers +
           otdata + u')';
}

QString AboutVersionLine() { return QStringLiteral("Версия ") + tekvers + otdata; }

bool IsNewerVersion(const QString& current, const QString& loadvers) {
    return QString::compare(current, loadvers, Qt::CaseSensitive) < 0;
}

}  // namespace velmar
