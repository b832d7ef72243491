#pragma once

#include "bookmarks/article_lookup.h"
#include "bookmarks/bookmark_file.h"
#include "bookmarks/bookmark_item.h"
#include "bookmarks/bookmark_tree.h"
#include "bookmarks/contents_tree.h"
#include "bookmarks/podborka.h"
#include "corpus/corpus.h"
#include "corpus/home_folders.h"
#include "search/morphology.h"
#include "search/word_index.h"
#include "shell/layout_settings.h"
#include "settings/parameters.h"
#include "settings/wiki_account.h"

#include <QStringList>

#include <memory>

namespace velmar {

class TWikiSession;
class TConnectCheckThread;
class TTaskManager;
class TBotClass;

// One running program's world: the program folder, the loaded corpus, the
// reader's settings, the word index, the dictionary and the two histories.
// The desktop program owns one; tests build as many as they like.
struct TSession {
    explicit TSession(const QString& programFolder);
    ~TSession();
    TSession(const TSession&) = delete;
    TSession& operator=(const TSession&) = delete;

    THomeFolders folders;
    std::unique_ptr<TCorpus> corpus;
    TZvParameters params;
    TWordsIndex WordIndex;
    std::unique_ptr<TphpMorphy> morphology;  // null until loaded (or when the dictionary is missing)

    TBookmarkRecords records;  // every bookmark, contents and collection record of the run
    TContentsTree soder;       // the table of contents (data/soder.tv)
    // What the bookmark code asks of the corpus; Reset it when articles are
    // added or renamed (it keeps a table by id and by page name).
    TCorpusArticles articleLookup{*corpus};
    TBookmarkTree bookmarks{records};         // the reader's bookmark tree
    std::unique_ptr<TBookmarkFile> bookmarkStore;  // its file; null until loaded
    TPodborka podborka{records, articleLookup};    // the collection list of this run
    QString bookmarkErrorCopy;  // the copy of a bookmark file that failed to load

    QStringList art_history;   // history.txt: one HTML line per opened article
    QStringList srch_history;  // shistory.txt: one HTML line per search

    TLayoutSettings layout;  // the main window's keys of settings.ini

    bool redactormode = false;
    bool MainFormDestroyed = false;  // set when shutdown begins

    // Shutdown state. A store is written back over its file only when it was
    // loaded at start-up; a start that failed half-way must not replace the
    // reader's bookmarks or saved search with empty ones.
    bool settingsLoaded = false;       // settings.ini was read (or there was none)
    bool historiesLoaded = false;      // history.txt and shistory.txt were read (or there were none)
    bool bookmarksLoaded = false;      // the bookmark tree was read (or there was no file)
    bool ErrorOnReadingZakls = false;  // the bookmark file failed to load
    bool savedSearchLoaded = false;    // selfdata/searchres.dat was read (or there was none)
    bool userallowTabSaving = false;   // the answer of the exit question

    QString loadvers;  // newest program version announced by the server; empty until known

    TWikiAccount account;  // the account and proxy keys as read at start (the session copy)
    // The encyclopedia connection (shell/wiki_connection.h): null until
    // StartWikiConnection; the watch and the task manager go before the session.
    std::unique_ptr<TWikiSession> wiki;
    std::unique_ptr<TConnectCheckThread> watch;
    std::unique_ptr<TTaskManager> tasks;  // the background tasks (sync/task_manager.h)
    // The editors' robot with its own account copy, login and channels; its
    // tasks write with the wiki session, so it ends before it.
    std::unique_ptr<TBotClass> bot;

    QString historyFile() const { return folders.program + QStringLiteral("history.txt"); }
    QString searchHistoryFile() const { return folders.program + QStringLiteral("shistory.txt"); }
    // The reader's bookmark file, in the folder the settings name.
    QString bookmarkFile() const { return params.pathtoZaklsave + QStringLiteral("zvsearch.xml"); }
};

}  // namespace velmar
