#pragma once

#include "corpus/corpus.h"
#include "corpus/home_folders.h"
#include "search/morphology.h"
#include "search/word_index.h"
#include "shell/parameters.h"

#include <QStringList>

#include <memory>

namespace velmar {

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

    QStringList art_history;   // history.txt: one HTML line per opened article
    QStringList srch_history;  // shistory.txt: one HTML line per search

    bool redactormode = false;
    bool MainFormDestroyed = false;  // set when shutdown begins

    QString historyFile() const { return folders.program + QStringLiteral("history.txt"); }
    QString searchHistoryFile() const { return folders.program + QStringLiteral("shistory.txt"); }
};

}  // namespace velmar
