/*
 * Builds the program's name and version strings from the build's version and release-date macros,
 * and compares dotted version numbers for the new-version notice: each side is parsed into numeric
 * parts, and the two lists are compared part by part.
 */
#include "shell/version_info.h"

#include "shell/version_config.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace velmar {

const QString ProgramName = QStringLiteral("Velmar Reader");
const QString tekvers = QStringLiteral(VELMAR_VERSION);
const QString otdata = QStringLiteral(" от ") + QStringLiteral(VELMAR_RELEASE_DATE);

QString ProductLine() {
    return ProgramName + QStringLiteral(" — поисковая система по книгам Вельмар и письмам семьи Тарвенов");
}

QString MainWindowCaption() { return ProductLine() + QStringLiteral(" (версия ") + tekvers + otdata + u')'; }

QString AboutVersionLine() { return QStringLiteral("Версия ") + tekvers + otdata; }

QString VersionText() {
    return ProgramName + u' ' + tekvers + QStringLiteral(" (") + QStringLiteral(VELMAR_RELEASE_DATE) + u')';
}

namespace {

// "0.13.0" as {0, 13, 0}; nothing when a part is not a number.
std::optional<QList<qulonglong>> versionParts(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    QList<qulonglong> parts;
    for (const QString& p : t.split(u'.')) {
        // Any empty part, any character other than 0-9, or a number too large for qulonglong makes
        // the whole text invalid; "1..2" and "1.2a" both give nothing.
        bool digits = !p.isEmpty();
        for (QChar c : p) digits = digits && c >= u'0' && c <= u'9';
        bool ok = false;
        const qulonglong n = p.toULongLong(&ok);
        if (!digits || !ok) return std::nullopt;
        parts << n;
    }
    return parts;
}

}  // namespace

bool IsNewerVersion(const QString& current, const QString& loadvers) {
    const auto ours = versionParts(current);
    const auto theirs = versionParts(loadvers);
    if (!ours || !theirs) return false;
    // The shorter list is padded with zeros: "1.0" against "1" compares 1=1 then 0=0 and is not
    // newer; "0.13.0" against "0.14" stops at 13<14 and is.
    const qsizetype n = std::max(ours->size(), theirs->size());
    for (qsizetype i = 0; i < n; ++i) {
        const qulonglong a = i < ours->size() ? ours->at(i) : 0;
        const qulonglong b = i < theirs->size() ? theirs->at(i) : 0;
        if (a != b) return a < b;
    }
    return false;
}

}  // namespace velmar
