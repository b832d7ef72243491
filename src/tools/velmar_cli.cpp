// velmar-cli: the command-line face of the reader's logic.
#include "common/errors.h"
#include "corpus/home_folders.h"
#include "shell/version_info.h"
#include "tools/cli_common.h"

#include <QCoreApplication>

#include <functional>
#include <map>

using namespace velmar;
using namespace velmar::cli;

namespace {

// Printed to stdout for --help or help, and to stderr when no command is given or the command is
// unknown.
const char* kUsage =
    "usage: velmar-cli [--home DIR] COMMAND [ARGS] | --help | --version\n"
    "\n"
    "The home is the program folder (with data/ inside); without --home it is\n"
    "$VELMAR_HOME, else, for an installed program, $XDG_DATA_HOME/velmar-reader\n"
    "(~/.local/share/velmar-reader, made from the shipped corpus on first use),\n"
    "else the folder of this executable.\n"
    "\n"
    "commands:\n"
    "  info                 groups, books and article counts of the home, as JSON\n"
    "  import SRC           build the home's data/ from a prepared-text corpus, reindexed\n"
    "  export DIR           write the home's corpus as prepared texts\n"
    "  gen [--chars N] [--seed S] [--lexicon FILE] OUT\n"
    "                       write a synthetic prepared-text corpus for benchmarks\n"
    "  article ID           every stored field of one article, as JSON\n"
    "  links ID             the links of one article (target, type, name, comment), as JSON\n"
    "  link add FROM TO --type N [--comment TEXT]\n"
    "                       link article FROM to TO (and TO back to FROM), as the reader does\n"
    "  link remove FROM TO  remove the link between FROM and TO, on both sides\n"
    "  dupe set|unset ID DUPID\n"
    "                       mark ID and DUPID as duplicates of each other, or not\n"
    "  words [--dup] [--search] [--case] [--keep-braces] TEXT\n"
    "                       the words of TEXT as the tokenizer splits them, one a line\n"
    "  render ID [--highlight WORD ...] [--hidetags 0|1] [--links 0|1] [--wiki]\n"
    "                       the article page as the reader shows it (hits summary and\n"
    "                       count on stderr); --wiki gives the text in wiki markup\n"
    "  search [--all Q] [--any W] [--none W] [--phrase P] [--regex RE] [--books ID,...]\n"
    "         [--morph] [--sort book|date] [--hide-duplicates] [--json] [--save FILE] [--load FILE]\n"
    "                       the visible results (article id, book id, caption), their\n"
    "                       count, the words to highlight and the description\n"
    "  sync check [--server URL] [ID ...]\n"
    "                       compare the articles (all without ids) with the newest\n"
    "                       revisions of their wiki pages by trusted editors\n"
    "  sync download [--server URL] ID ...\n"
    "                       take the newer texts of the articles from the wiki into\n"
    "                       the cache files and print what changed\n"
    "  sync upload [--server URL] [--text-page] ID\n"
    "                       write the article's main page (--text-page: its text page;\n"
    "                       outside group 1 the one page) to the wiki\n"
    "                       under the editor's account (settings.ini Login/Password,\n"
    "                       or VELMAR_WIKI_LOGIN / VELMAR_WIKI_PASSWORD)\n"
    "  sync sets [--server URL]\n"
    "                       the bookmark sets the wiki offers and their status here\n"
    "  sync sets download [--server URL] [--category NAME] --new | FILE ...\n"
    "                       fetch sets into selfdata/ and add them to the bookmark\n"
    "                       tree under the category (\"Импорт\" unless named)\n"
    "  db create FILE       an empty editors' database (SQLite)\n"
    "  db import-home FILE  fill an editors' database (made when missing) from the home's corpus\n"
    "  reindex              rebuild the word index and every book's word list\n"
    "  index-page [--prefix P] [--from N] [--groups 1,2,...]\n"
    "                       the HTML of the word index page\n"
    "  word-articles WORD [--groups 1,2,...]\n"
    "                       ids of the articles that hold WORD, in corpus order\n"
    "  morph-build --lexicon FILE --out DIR\n"
    "                       compile a lexicon (a lexeme a line) into the dictionary files\n"
    "  morph WORD           every form of WORD from the home's dictionary, one a line\n"
    "  bench load|tokenize|reindex|index-load [--size-mb N] [--chars N] [--runs N] [--keep DIR]\n"
    "                       benchmarks on a synthetic corpus (medians of the runs)\n"
    "  bench morph --lexicon FILE [--runs N]\n"
    "                       compile, open and lookup speed and quality of the dictionary\n"
    "  bench bookmarks [--runs N] [--keep DIR]\n"
    "                       load and save of a tree of 20 000 bookmarks in 2 000 folders\n"
    "  bookmarks export --xbel|--xml|--html FILE\n"
    "                       the home's bookmark tree as XBEL, bookmark XML or a browser file\n"
    "  bookmarks import FILE\n"
    "                       adds an XBEL or bookmark XML file under the root folder\n"
    "  collection export COLLECTION.xml --html|--odt|--txt|--csv|--wiki OUT\n"
    "             [--cites[=0|1]] [--comments[=0|1]] [--fulltext[=0|1]] [--search TEXT]\n"
    "                       a saved collection as a document (full text and linked titles\n"
    "                       unless told otherwise); --odt needs LibreOffice\n"
    "  bench collection [--runs N] [--chars N]\n"
    "                       a collection of 2 000 items with full texts built as HTML\n";

}  // namespace

// Removes every --home option, handles help and version, then passes control to one handler chosen
// by the first remaining argument and turns the two known exception types into exit codes.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // mid(1) drops the program path, which is the first entry of arguments().
    QStringList args = app.arguments().mid(1);

    QString homeArg;
    // The whole list is scanned, so --home may appear anywhere, even after the command. i does not
    // advance after a removal because the next argument moves into position i. Example: ["info",
    // "--home", "/x"] leaves ["info"] with homeArg "/x". If --home is given more than once, the
    // last value wins.
    for (qsizetype i = 0; i < args.size();) {
        if (args[i] == QLatin1String("--home")) {
            if (i + 1 >= args.size()) {
                err(QStringLiteral("velmar-cli: --home needs a folder"));
                return kExitBadInput;
            }
            homeArg = args[i + 1];
            args.remove(i, 2);
        } else if (args[i].startsWith(QLatin1String("--home="))) {
            // 7 is the length of "--home=". An empty value such as "--home=" gives an empty
            // homeArg.
            homeArg = args[i].mid(7);
            args.remove(i);
        } else {
            ++i;
        }
    }
    // Help is checked only after --home is removed. An empty list prints usage to stderr and fails
    // with kExitBadInput, while an explicit help request prints to stdout and succeeds.
    if (args.isEmpty() || args[0] == QLatin1String("--help") || args[0] == QLatin1String("help")) {
        std::fputs(kUsage, args.isEmpty() ? stderr : stdout);
        return args.isEmpty() ? kExitBadInput : kExitOk;
    }
    if (args[0] == QLatin1String("--version")) {
        // The version text is written as UTF-8 with a trailing newline.
        std::fputs((VersionText() + u'\n').toUtf8().constData(), stdout);
        return kExitOk;
    }

    // Handlers get the full argument list with the command name still at index 0. Subcommands such
    // as "link add" or "bench morph" are told apart inside each handler.
    const std::map<QString, std::function<int(const Invocation&)>> commands = {
        {QStringLiteral("info"), runInfo},
        {QStringLiteral("article"), runArticle},
        {QStringLiteral("links"), runLinks},
        {QStringLiteral("link"), runLink},
        {QStringLiteral("dupe"), runDupe},
        {QStringLiteral("bench"), runBench},
        {QStringLiteral("words"), runWords},
        {QStringLiteral("reindex"), runReindex},
        {QStringLiteral("index-page"), runIndexPage},
        {QStringLiteral("word-articles"), runWordArticles},
        {QStringLiteral("morph-build"), runMorphBuild},
        {QStringLiteral("morph"), runMorph},
        {QStringLiteral("import"), runImport},
        {QStringLiteral("export"), runExport},
        {QStringLiteral("gen"), runGen},
        {QStringLiteral("render"), runRender},
        {QStringLiteral("search"), runSearchQuery},
        {QStringLiteral("bookmarks"), runBookmarks},
        {QStringLiteral("sync"), runSync},
        {QStringLiteral("db"), runDb},
        {QStringLiteral("collection"), runCollection},
    };
    // The match is exact and case-sensitive.
    const auto cmd = commands.find(args[0]);
    // An unknown command prints both the error and the usage, and the home is never resolved.
    if (cmd == commands.end()) {
        err(QStringLiteral("velmar-cli: unknown command '%1'").arg(args[0]));
        std::fputs(kUsage, stderr);
        return kExitBadInput;
    }

    try {
        // The home is resolved inside the try block, so errors from resolveHome are reported like
        // handler errors. It happens only after the command is known, with the executable's folder
        // as the last fallback.
        const Invocation inv{resolveHome(homeArg, QCoreApplication::applicationDirPath()), args};
        return cmd->second(inv);
    } catch (const CliError& e) {
        err(QStringLiteral("velmar-cli: ") + e.message);
        return e.exitCode;
    } catch (const EVelmarError& e) {
        err(QStringLiteral("velmar-cli: ") + e.message());
        return kExitFailure;
    }
}
