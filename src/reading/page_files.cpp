#include "reading/page_files.h"

#include "common/cp1251.h"
#include "common/text_file.h"
#include "common/text_helpers.h"
#include "corpus/home_folders.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

namespace velmar {

QString GeneratePageName(const THomeFolders& folders, const QString& infix) {
    QDir().mkpath(folders.temp());
    QRandomGenerator* random = QRandomGenerator::global();
    for (;;) {
        QString name = folders.temp() + DateTimeToFileName() + infix;
        // Three random numbers below 10000 are appended, and the loop repeats until the name is
        // not taken.
        for (int i = 0; i < 3; ++i) name += QString::number(random->bounded(10000));
        name += QStringLiteral(".html");
        if (!QFileInfo::exists(name)) return name;
    }
}

QString PageFileAddress(const QString& fileName) {
    QString path = fileName;
    path.replace(u'\\', u'/');
    while (path.startsWith(u'/')) path.remove(0, 1);
    return QStringLiteral("file:///") + path;
}

TPageFile TextToPageFile(const QString& text, const THomeFolders& folders, const QString& anchor,
                         const QString& fileName) {
    TPageFile f;
    f.fileName = fileName;
    if (f.fileName.isEmpty()) {
        f.fileName = GeneratePageName(folders, QStringLiteral("doc"));
        // Only a newly named file is written, as cp1251 text; a given file name is used as it
        // stands.
        writeFileAtomically(f.fileName, toCp1251(text));
    }
    f.address = PageFileAddress(f.fileName);
    // Only the anchor of the first hit asks for the jump.
    f.jumpToFirstHit = anchor == QStringLiteral("#_srch1");
    return f;
}

}  // namespace velmar
