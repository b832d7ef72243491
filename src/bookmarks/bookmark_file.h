#pragma once

#include "bookmarks/article_lookup.h"
#include "bookmarks/bookmark_tree.h"

#include <QDateTime>
#include <QString>

namespace velmar {

// The outcome of the start-up load of zvsearch.xml.
struct TBookmarkLoad {
    bool ok = true;
    QString error;      // the reader's or parser's message when not ok
    QString errorCopy;  // the error copy made of the damaged file (empty when none could be made)
};

// The message shown for a failed load.
QString BookmarkLoadMessage(const TBookmarkLoad& load);

// The reader's bookmark file. A file that failed to load is copied aside at
// once (and the copy compared with it) and is never written over in that
// run, unless the reader chose to start a new tree after being told.
class TBookmarkFile {
public:
    TBookmarkFile(TBookmarkTree& tree, const TArticleLookup& articles, const QString& fileName)
        : m_tree(tree), m_articles(articles), m_fileName(fileName) {}

    const QString& fileName() const { return m_fileName; }

    // Makes the root folder when useZaklRoot, then reads the file (when it
    // exists) under it. On failure the items read before the fault stay,
    // the damaged file is copied to errorCopyFolder as
    // "zvsearch_errors_" + stamp + ".xml", and writing is refused.
    TBookmarkLoad Load(bool useZaklRoot, const QString& errorCopyFolder,
                       const QDateTime& now = QDateTime::currentDateTime());

    // False after a failed load, until StartNewTree.
    bool MayWrite() const { return !m_loadFailed; }
    bool LoadFailed() const { return m_loadFailed; }
    // The reader, told of the failed load, chose to start a new tree: the
    // partial tree is kept as the new one and the file may be written.
    void StartNewTree() { m_loadFailed = false; }

    // Writes the tree over the file ("Сохранить закладки", the exit write,
    // the deferred save). Throws EFileError, leaving the old file as it was,
    // when the write fails or is refused. Returns the tree's revision saved.
    quint64 Save();

private:
    TBookmarkTree& m_tree;
    const TArticleLookup& m_articles;
    QString m_fileName;
    bool m_loadFailed = false;
};

// Writes a backup copy of the whole tree into tempFolder (ending in "/") as
// "zvsearch_" + BackupCopyStamp + ".xml", with "_" added before ".xml" while
// the name is taken. The content goes to a temporary file first and the
// name is claimed by an exclusive rename, so no placeholder is ever seen and
// a failed copy leaves no file. Returns the path; throws EFileError.
QString WriteBackupCopy(const TBookmarkTree& tree, const TArticleLookup& articles, const QString& tempFolder,
                        const QDateTime& when = QDateTime::currentDateTime());
// The file part of WriteBackupCopy, for a tree serialized already
// (Tree2XMLBytes): safe on any thread.
QString WriteBackupBytes(const QByteArray& bytes, const QString& tempFolder,
                         const QDateTime& when = QDateTime::currentDateTime());

// The internal clipboard of branches: tmpbuffer.xml in the program folder.
QString ClipboardFile(const QString& programFolder);

}  // namespace velmar
