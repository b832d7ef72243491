/*
 * Deletes aged page files from one folder and counts them.
 */
#include "shell/temp_pages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace velmar {

int ClearTempPages(const QString& tempFolder, const QDateTime& now) {
    // With now the 10th at noon, limit is the 5th at noon; a file changed exactly then stays,
    // because the test is strict.
    const QDateTime limit = now.addDays(-kTempPageMaxAgeDays);
    int deleted = 0;
    const QFileInfoList files =
        QDir(tempFolder).entryInfoList({QStringLiteral("*.html")}, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& fi : files) {
        if (fi.lastModified() < limit && QFile::remove(fi.absoluteFilePath())) ++deleted;
    }
    return deleted;
}

}  // namespace velmar
