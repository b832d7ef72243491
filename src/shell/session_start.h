#pragma once

#include "common/errors.h"

#include <QDateTime>
#include <QSize>
#include <QStringList>

#include <functional>
#include <memory>

namespace velmar {

class TStartGate;
struct TSession;

// The program folder has no data/ folder: the program cannot run. The
// program shows the message and ends with exitCode().
class EIncompleteInstallation : public EVelmarError {
public:
    EIncompleteInstallation();  // "Программа установлена не полностью."
    static constexpr int exitCode() { return 1; }
};

// The start-up copy of the bookmark file could not be made: the program
// shows the message and ends, so the reader's file is never put at risk.
class EReserveCopyFailed : public EVelmarError {
public:
    explicit EReserveCopyFailed(const QString& detail);  // the user's message, then the detail
    QString detail() const { return m_detail; }
    static constexpr int exitCode() { return 1; }

private:
    QString m_detail;
};

struct TStartOptions {
    QSize screen{1024, 768};              // available screen size, for the window size defaults
    QDateTime now = QDateTime::currentDateTime();  // time stamp of the start-up copy
    bool loadCorpus = true;               // catalogue and books
    bool loadWordIndex = true;
    bool loadMorphology = true;
    // When given, the indexes' threads begin once it is opened (or once
    // something needs an index), so that they do not compete with the
    // first article for the processor.
    std::shared_ptr<TStartGate> indexGate;
    // Runs on the starting thread while the books' cache files are read on
    // another (the program starts its web engine there).
    std::function<void()> whileBooksLoad;
    // Called after each step with its name ("settings", "books", "indexes",
    // "contents", "bookmarks", "morphology"): where the start-up spends its time.
    std::function<void(const char*)> mark;
};

// Starts a session in session.folders.program, in this order: creates
// images/scans and temp/; requires data/ (else EIncompleteInstallation,
// nothing else done); creates reservedata/ and copies the bookmark file of
// the settings' bookmark folder there as "zvsearch_" + stamp + ".xml"
// (EReserveCopyFailed when that fails); creates selfdata/ and its
// linktypes.txt; loads history.txt and shistory.txt, the parameters and the
// layout keys from settings.ini, the catalogue and every book, the word
// index from data/idx/ (a damaged index gives an empty one) and the
// dictionary of data/morph/ when there is one, and the bookmark tree
// (LoadBookmarks). Returns the problems met that did not stop the start
// (books that could not be read, a damaged bookmark file, and the like).
QStringList StartSession(TSession& session, const TStartOptions& options = {});

// The path of the start-up copy made at `when` (reservedata/).
QString StartupCopyPath(const TSession& session, const QDateTime& when);

// Loads the bookmark tree from the settings' bookmark folder, under the
// root folder when useZaklRoot. A file that fails to load is copied aside at
// once (bookmarkErrorCopy), the partial tree stays, ErrorOnReadingZakls is
// set and the file is not written over in this run. Returns the message for
// the reader, empty when the load went well.
QString LoadBookmarks(TSession& session, const QDateTime& now);

// Writes the bookmark tree over its file when MayWriteBookmarkFile allows.
// Throws EFileError when the write fails (the old file is then untouched).
void SaveBookmarks(const TSession& session);

// A backup copy of the bookmark tree in temp/ (the periodic one of Timer6
// and the one after additions when autosavebmks); nothing when the tree was
// not loaded. Returns the copy's path (empty for none); throws EFileError,
// leaving no file, when it cannot be written.
QString WriteBookmarkBackup(const TSession& session, const QDateTime& now = QDateTime::currentDateTime());
// The copy after additions: WriteBookmarkBackup when autosavebmks is on.
QString BookmarkBackupAfterAddition(const TSession& session, const QDateTime& now = QDateTime::currentDateTime());

// Loads the two histories (Windows-1251, CR LF; missing files give empty
// lists). SaveSessionFiles writes them back, and only when they were read.
void LoadHistories(TSession& session);

// Writes settings.ini at shutdown, atomically and once: the parameters, then
// the layout keys, over the file's current content (keys the program does
// not know are kept).
void SaveSettings(const TSession& session);

// The files of a session end: the bookmark tree, the two histories and
// settings.ini, each only when it was read at start (a file the start could not read is kept, not
// replaced by defaults). Throws EFileError when a file cannot be written (the
// old file is then untouched); every file is attempted before that.
void SaveSessionFiles(const TSession& session);

}  // namespace velmar
