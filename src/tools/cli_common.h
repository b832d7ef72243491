#pragma once

#include "corpus/corpus.h"

#include <QJsonDocument>
#include <QString>
#include <QStringList>

#include <memory>

namespace velmar::cli {

// Exit codes: 0 success, 1 failure, 2 bad input (unknown id, missing home,
// wrong arguments).
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitBadInput = 2;

struct Invocation {
    QString home;       // program folder with trailing "/"
    QStringList args;   // the command and its arguments
};

// Prints to stdout/stderr in UTF-8.
void out(const QString& text);
void err(const QString& text);
void printJson(const QJsonDocument& doc);

// A corpus of the home with its catalogue and every book loaded; problems
// met while loading are printed to stderr. Throws CliError when the home has
// no data folder.
std::unique_ptr<TCorpus> loadHome(const QString& home);

struct CliError {
    int exitCode;
    QString message;
};

int runInfo(const Invocation& inv);
int runArticle(const Invocation& inv);
int runLinks(const Invocation& inv);
int runLink(const Invocation& inv);
int runDupe(const Invocation& inv);
int runBench(const Invocation& inv);
int runWords(const Invocation& inv);
int runReindex(const Invocation& inv);
int runIndexPage(const Invocation& inv);
int runWordArticles(const Invocation& inv);
int runMorphBuild(const Invocation& inv);
int runMorph(const Invocation& inv);
int runImport(const Invocation& inv);
int runExport(const Invocation& inv);
int runGen(const Invocation& inv);
int runRender(const Invocation& inv);
int runSearchQuery(const Invocation& inv);
int runBookmarks(const Invocation& inv);
int benchBookmarks(int runs, const QString& keep);
int runSync(const Invocation& inv);
int runDb(const Invocation& inv);
int runCollection(const Invocation& inv);
int benchCollection(int runs, int count, int chars);

}  // namespace velmar::cli
