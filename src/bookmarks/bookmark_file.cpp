#include "bookmarks/bookmark_file.h"

#include "bookmarks/bookmark_copies.h"
#include "bookmarks/bookmark_xml.h"
#include "common/errors.h"
#include "common/text_file.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace velmar {

QString BookmarkLoadMessage(const TBookmarkLoad& load) {
    return QStringLiteral("При чтении файла закладок zvsearch.xml возникли ошибки. ") + load.error;
}

namespace {

// Copies bytes to a fresh name in folder and reads the copy back to compare.
QString makeErrorCopy(const QByteArray& bytes, const QString& folder, const QDateTime& now) {
    QString base = folder + ErrorCopyName(now);
    base.chop(4);  // ".xml"
    while (QFileInfo::exists(base + QStringLiteral(".xml"))) base += u'_';
    const QString path = base + QStringLiteral(".xml");
    writeFileAtomically(path, bytes);
    if (readFileBytes(path) != bytes) {
        QFile::remove(path);
        throw EFileError(QStringLiteral("The copy %1 differs from the file").arg(path));
    }
    return path;
}

}  // namespace

TBookmarkLoad TBookmarkFile::Load(bool useZaklRoot, const QString& errorCopyFolder, const QDateTime& now) {
    TBookmarkLoad result;
    m_loadFailed = false;
    m_tree.SetUseZaklRoot(useZaklRoot);
    if (!QFileInfo::exists(m_fileName)) return result;
    QByteArray bytes;
    try {
        bytes = readFileBytes(m_fileName);
        XML2Tree(m_tree, bytes, nullptr, m_articles, m_fileName);
        return result;
    } catch (const EVelmarError& e) {
        result.ok = false;
        result.error = e.message();
        m_loadFailed = true;
    }
    if (!bytes.isNull()) {
        try {
            result.errorCopy = makeErrorCopy(bytes, errorCopyFolder, now);
        } catch (const EVelmarError& e) {
            result.error += QStringLiteral("\n") + e.message();
        }
    }
    return result;
}

quint64 TBookmarkFile::Save() {
    if (m_loadFailed)
        throw EFileError(QStringLiteral("%1 failed to load and is not written over in this run").arg(m_fileName));
    const quint64 rev = m_tree.revision;
    Tree2XML(m_tree, nullptr, m_fileName, m_articles);
    return rev;
}

QString WriteBackupCopy(const TBookmarkTree& tree, const TArticleLookup& articles, const QString& tempFolder,
                        const QDateTime& when) {
    return WriteBackupBytes(Tree2XMLBytes(tree, nullptr, articles), tempFolder, when);
}

QString WriteBackupBytes(const QByteArray& bytes, const QString& tempFolder, const QDateTime& when) {
    // The temporary name does not end in ".xml", so the exit clean-up never
    // counts it as a copy.
    QTemporaryFile tmp(tempFolder + QStringLiteral("zvsearch-backup-XXXXXX.tmp"));
    if (!tmp.open()) throw EFileError(QStringLiteral("Cannot write %1: %2").arg(tmp.fileTemplate(), tmp.errorString()));
    if (tmp.write(bytes) != bytes.size() || !tmp.flush())
        throw EFileError(QStringLiteral("Cannot write %1: %2").arg(tmp.fileName(), tmp.errorString()));
    const QString tmpName = tmp.fileName();
    tmp.close();
    QString base = tempFolder + QStringLiteral("zvsearch_") + BackupCopyStamp(when);
    const QByteArray from = QFile::encodeName(tmpName);
    for (int attempt = 0; attempt < 1000; ++attempt, base += u'_') {
        const QString path = base + QStringLiteral(".xml");
        // The name is claimed only when nobody has it, atomically: two copies
        // written at once in one second must not land on one name. (QFile::rename
        // would copy over a name taken between its check and its rename.) The
        // temporary name is removed with tmp.
        const QByteArray to = QFile::encodeName(path);
        int claimed = ::link(from.constData(), to.constData());
        if (claimed != 0 && (errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS)) {
            // A file system without hard links.
            claimed = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
            if (claimed == 0) tmp.setAutoRemove(false);
        }
        if (claimed == 0) return path;
        if (errno != EEXIST)
            throw EFileError(QStringLiteral("Cannot write %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    }
    throw EFileError(QStringLiteral("No free name for a backup copy in %1").arg(tempFolder));
}

QString ClipboardFile(const QString& programFolder) { return programFolder + QStringLiteral("tmpbuffer.xml"); }

}  // namespace velmar
