// The writers of the crash tests that velmar-cli has no command for, and the
// check that a home still loads.
//   crash_writer load HOME       starts a session as the program does; exit 1
//                                and the problems on stderr when anything failed
//   crash_writer settings HOME   changes two preferences and saves settings.ini
//   crash_writer book HOME       changes the first article and saves its book
//   crash_writer selfdata HOME   links two articles (both link files), writes
//                                an own comment, a new link type and both
//                                histories, as the program does at exit
//   crash_writer collection HOME adds the bookmarks of zvsearch.xml to the
//                                collection podborka.xml and saves it, then
//                                exports it as browser bookmarks podborka.htm

#include "bookmarks/article_lookup.h"
#include "bookmarks/bookmark_tree.h"
#include "bookmarks/bookmark_xml.h"
#include "bookmarks/podborka.h"
#include "common/errors.h"
#include "common/text_file.h"
#include "common/ini_file.h"
#include "corpus/article_link.h"
#include "corpus/corpus.h"
#include "search/term_index.h"
#include "search/word_index.h"
#include "settings/parameters.h"
#include "shell/session.h"
#include "shell/session_start.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

using namespace velmar;

namespace {

int fail(const QStringList& problems) {
    for (const QString& p : problems) std::fprintf(stderr, "%s\n", p.toUtf8().constData());
    return 1;
}

int loadHome(const QString& home) {
    TSession session(home);
    QStringList problems = StartSession(session);
    // The start takes a damaged index for none; here that is a finding.
    if (QFileInfo::exists(session.folders.idx())) {
        try {
            TWordsIndex index;
            index.LoadIndexFromDir(session.folders.idx());
            TTermIndex terms;
            terms.Load(session.folders.idx(), *session.corpus);
        } catch (const EVelmarError& e) {
            problems << QStringLiteral("index: ") + e.message();
        }
    }
    if (session.corpus->allarticles.empty()) problems << QStringLiteral("no articles loaded");
    return problems.isEmpty() ? 0 : fail(problems);
}

int saveSettings(const QString& home) {
    const QString file = home + QStringLiteral("settings.ini");
    TZvParameters params;
    params.LoadFromIniFile(file, home);
    params.autosavebmksperiod += 7;
    params.autosavebmks = !params.autosavebmks;
    params.SaveToIniFile(file, home);
    return 0;
}

int saveBook(const QString& home) {
    TCorpus corpus(home);
    corpus.LoadData2ComboBook();
    const QStringList problems = corpus.LoadAllBooks();
    if (!problems.isEmpty() || corpus.allarticles.empty()) return fail(problems);
    TZvSearchArticle& a = *corpus.allarticles.front();
    a.parcont1 += QStringLiteral("<p>Дописанный абзац.</p>");
    corpus.SaveBook(a.id_book);
    return 0;
}

int saveSelfdata(const QString& home) {
    TSession session(home);
    QStringList problems = StartSession(session);
    if (!problems.isEmpty()) return fail(problems);
    TCorpus& corpus = *session.corpus;
    if (corpus.allarticles.size() < 2) return fail({QStringLiteral("fewer than two articles")});
    TZvSearchArticle& from = *corpus.allarticles[0];
    const TZvSearchArticle& to = *corpus.allarticles[1];
    corpus.linktypes << QStringLiteral("Новый тип");
    corpus.SaveLinkTypes();
    auto link = std::make_unique<TArticleLink>();
    link->art_id = to.Fid;
    link->link_id = int(corpus.linktypes.size()) - 1;
    link->linkname = QStringLiteral("Связь");
    link->comment = QStringLiteral("из теста");
    if (!from.AddLink(corpus, std::move(link))) return fail({QStringLiteral("the link was refused")});
    from.selfcomments = QStringLiteral("Свой комментарий\r\n");
    from.UpdateSelfComments(corpus);
    session.art_history << QStringLiteral("<b>01.01.2025 10:00:00</b> <a href=\"[artid:%1]\">статья</a>").arg(from.Fid);
    session.srch_history << QStringLiteral("<b>01.01.2025 10:01:00</b> дорога");
    saveStringList(session.art_history, session.historyFile());
    saveStringList(session.srch_history, session.searchHistoryFile());
    return 0;
}

int saveCollection(const QString& home) {
    TCorpus corpus(home);
    corpus.LoadData2ComboBook();
    const QStringList problems = corpus.LoadAllBooks();
    if (!problems.isEmpty()) return fail(problems);
    const TCorpusArticles articles(corpus);
    TBookmarkRecords records;
    TPodborka list(records, articles);
    const QString file = home + QStringLiteral("podborka.xml");
    LoadPodborkaXmlFile(list, file);
    TBookmarkTree tree(records);
    XML2Tree(tree, readFileBytes(home + QStringLiteral("zvsearch.xml")), nullptr, articles);
    list.Tree2Podborka(tree, nullptr);
    // A fixed date for the collection's folder, so every complete run writes the same bytes.
    SavePodborkaXml(list.Items(), file, articles, QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5)));
    TZvParameters params;
    writeFileAtomically(home + QStringLiteral("podborka.htm"),
                        PodborkaToFireFox(list.Items(), QStringLiteral("Подборка"), params, articles));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) return fail({QStringLiteral("usage: crash_writer load|settings|book|selfdata|collection HOME")});
    const QString home = QDir(args[2]).absolutePath() + u'/';
    try {
        if (args[1] == QLatin1String("load")) return loadHome(home);
        if (args[1] == QLatin1String("settings")) return saveSettings(home);
        if (args[1] == QLatin1String("book")) return saveBook(home);
        if (args[1] == QLatin1String("selfdata")) return saveSelfdata(home);
        if (args[1] == QLatin1String("collection")) return saveCollection(home);
    } catch (const EVelmarError& e) {
        return fail({e.message()});
    }
    return fail({QStringLiteral("unknown command ") + args[1]});
}
