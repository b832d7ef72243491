/*
 * Names, dates and prunes the copies of the bookmark file. A backup name carries a stamp with ':'
 * and '.' escaped, and gets a '_' appended when the name is taken. FileName2DateTime reverses
 * that, so the clean-up can rank copies by time.
 */
#include "bookmarks/bookmark_copies.h"

#include "common/text_helpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace velmar {

namespace {

const QString kPrefix = QStringLiteral("zvsearch_");
const QString kExt = QStringLiteral(".xml");

}  // namespace

QString StartupCopyName(const QDateTime& when) { return kPrefix + DateTimeToFileName(when) + kExt; }

QString ErrorCopyName(const QDateTime& when) {
    return QStringLiteral("zvsearch_errors_") + DateTimeToFileName(when) + kExt;
}

QString BackupCopyStamp(const QDateTime& when) {
    QString s = DateTimeToStr(QDateTimeToDateTime(when), /*alwaysTime=*/true);
    s.replace(u':', QStringLiteral("##"));
    s.replace(u'.', u'#');
    return s;
}

QString BackupCopyPath(const QString& tempFolder, const QDateTime& when) {
    // Each '_' sits before ".xml" and is dropped again by FileName2DateTime, so every variant
    // reads back as the same moment.
    QString base = tempFolder + kPrefix + BackupCopyStamp(when);
    while (QFileInfo::exists(base + kExt)) base += u'_';
    return base + kExt;
}

std::optional<TDateTime> FileName2DateTime(const QString& fileName) {
    const QString name = QFileInfo(fileName).fileName();
    // The nine prefix characters plus the four of ".xml" must fit; a shorter name cannot hold a
    // stamp.
    if (name.size() < kPrefix.size() + kExt.size()) return std::nullopt;
    QString s = name.mid(kPrefix.size(), name.size() - kPrefix.size() - kExt.size());
    // '_' is removed before "##" is restored, so "14##30##15__" becomes "14:30:15".
    s.remove(u'_');
    s.replace(QStringLiteral("##"), QStringLiteral(":"));
    s.replace(u'#', u'.');
    TDateTime v = 0;
    if (!TryStrToDateTime(s, v)) return std::nullopt;
    return v;
}

bool FileNameIsAutosave(const QString& fileName) {
    return QFileInfo(fileName).fileName().contains(kPrefix) && FileName2DateTime(fileName).has_value();
}

QStringList CleanupBackupCopies(const QString& tempFolder, int keep) {
    keep = std::max(keep, 0);
    const QDir dir(tempFolder);
    const QStringList all = dir.entryList({QStringLiteral("*.xml")}, QDir::Files);
    // This counts every .xml file: when even all of them fit in keep, no backup copy can be over
    // the limit.
    if (all.size() <= keep) return {};

    struct Copy {
        QString name;
        TDateTime at;
    };
    std::vector<Copy> copies;
    for (const QString& n : all) {
        if (!FileNameIsAutosave(n)) continue;
        copies.push_back({n, *FileName2DateTime(n)});
    }
    // Newest first; of two copies of the same second the one with more "_"
    // was taken later.
    std::sort(copies.begin(), copies.end(), [](const Copy& a, const Copy& b) {
        if (a.at != b.at) return a.at > b.at;
        return a.name.size() > b.name.size();
    });

    QStringList deleted;
    // Copies past the first keep are deleted; with keep 3 and five copies, the two oldest go.
    for (size_t i = size_t(keep); i < copies.size(); ++i) {
        if (QFile::remove(dir.filePath(copies[i].name))) deleted << copies[i].name;
    }
    return deleted;
}

}  // namespace velmar
