/*
 * Runs the wiki commands of velmar-cli: checking articles against the wiki, downloading newer
 * texts, uploading one article, listing bookmark sets, and importing sets into the home's bookmark
 * tree. runSync picks a command from its first words, and each command first takes --server out of
 * its arguments, falling back to the home's settings. The article commands open a wiki session and
 * stop unless editorsload succeeds; upload also logs in with the editor's account. Download and
 * set import keep going past a failed item and then exit with kExitFailure.
 */
#include "bookmarks/bookmark_ops.h"
#include "common/ini_file.h"
#include "common/ole_date.h"
#include "search/reindex.h"
#include "search/word_index.h"
#include "settings/parameters.h"
#include "sync/article_download.h"
#include "sync/article_upload.h"
#include "sync/bookmark_sets.h"
#include "sync/curl_http_client.h"
#include "sync/update_check.h"
#include "sync/wiki_session.h"
#include "tools/cli_common.h"
#include "tools/cli_home_bookmarks.h"

#include <QElapsedTimer>
#include <QFileInfo>

namespace velmar::cli {

namespace {

// What a check found for one article, in words.
QString findings(const TZvSearchArticle& a) {
    // Each raised update flag adds its label. For example, text and comments flagged give "новая
    // версия (текст, комментарии), от " followed by the update date; no flag gives "нет новых
    // версий".
    QStringList parts;
    if (a.articleNeedUpdate) parts.append(QStringLiteral("текст"));
    if (a.commentsneedUpdate) parts.append(QStringLiteral("комментарии"));
    if (a.fromlettersNeedUpdate) parts.append(QStringLiteral("из писем"));
    if (a.symneedUpdate) parts.append(QStringLiteral("симфония"));
    if (a.redactionsNeedUpdate) parts.append(QStringLiteral("редакции"));
    if (a.othersourcesNeedUpdate) parts.append(QStringLiteral("другие источники"));
    if (parts.isEmpty()) return QStringLiteral("нет новых версий");
    return QStringLiteral("новая версия (%1), от %2").arg(parts.join(QStringLiteral(", ")),
                                                         DateTimeToStr(a.updateversiondate, true));
}

// Takes "--server URL" out of args; without it, the home's settings name the server.
QString takeServer(const Invocation& inv, QStringList& args) {
    QString server;
    // Every --server pair is removed wherever it stands, and the last one wins. A --server with no
    // value after it stays in args and is later read as an ordinary argument.
    for (qsizetype i = 0; i < args.size();) {
        if (args[i] == QLatin1String("--server") && i + 1 < args.size()) {
            server = args[i + 1];
            args.remove(i, 2);
        } else {
            ++i;
        }
    }
    // Without --server, settings.ini is read from the home path with the file name appended
    // directly.
    if (server.isEmpty()) {
        TZvParameters params;
        params.LoadFromIniFile(inv.home + QStringLiteral("settings.ini"), inv.home);
        server = params.WikiServer;
    }
    while (server.endsWith(u'/')) server.chop(1);
    return server;
}

// sync check [--server URL] [ID...]: compares the articles (all without ids)
// with the newest trusted revisions of their wiki pages and prints what is newer.
int runSyncCheck(const Invocation& inv, QStringList args) {
    const QString server = takeServer(inv, args);
    const auto corpus = loadHome(inv.home);

    std::vector<TZvSearchArticle*> articles;
    // No ids means every article of the corpus. Given ids are all validated before the server is
    // contacted, and one bad id stops the command.
    if (args.isEmpty()) {
        for (const auto& a : corpus->allarticles) articles.push_back(a.get());
    }
    for (const QString& arg : args) {
        bool ok = false;
        const qint32 id = arg.toInt(&ok);
        TZvSearchArticle* a = ok ? corpus->GetArticleByID(id) : nullptr;
        if (a == nullptr) throw CliError{kExitBadInput, QStringLiteral("no article with id '%1'").arg(arg)};
        articles.push_back(a);
    }

    QElapsedTimer timer;
    timer.start();
    TWikiSession session(server, std::make_unique<TCurlHttpClient>());
    // A failing editorsload is reported as no access to the server and ends the command before
    // anything is checked.
    if (!session.editorsload())
        throw CliError{kExitFailure, QStringLiteral("нет доступа к серверу %1").arg(server)};
    // The flags read below are those on the articles after CheckArticlesForUpdates; its return
    // value is reported as the number of titles.
    const qsizetype titles = CheckArticlesForUpdates(session, articles);
    int newer = 0;
    for (const TZvSearchArticle* a : articles) {
        if (a->SomethingNeedsUpdate) ++newer;
        out(QStringLiteral("%1 %2: %3").arg(a->id()).arg(a->LGetWikiArticleName(), findings(*a)));
    }
    // The summary goes to stderr, so stdout holds only the per-article lines.
    err(QStringLiteral("%1 articles, %2 titles, %3 with a newer version, %4 ms")
            .arg(articles.size())
            .arg(titles)
            .arg(newer)
            .arg(timer.elapsed()));
    return kExitOk;
}

// sync download [--server URL] ID...: takes the newer texts of the articles
// from the wiki into the home's cache files and prints what changed. An
// article whose download fails is left as it was; the exit code is then 1.
int runSyncDownload(const Invocation& inv, QStringList args) {
    const QString server = takeServer(inv, args);
    // Unlike check, download requires explicit ids.
    if (args.isEmpty()) throw CliError{kExitBadInput, QStringLiteral("usage: sync download [--server URL] ID...")};
    const auto corpus = loadHome(inv.home);
    corpus->ShowMessage = [](const QString& m) { err(m); };
    std::vector<TZvSearchArticle*> articles;
    for (const QString& arg : args) {
        bool ok = false;
        const qint32 id = arg.toInt(&ok);
        TZvSearchArticle* a = ok ? corpus->GetArticleByID(id) : nullptr;
        if (a == nullptr) throw CliError{kExitBadInput, QStringLiteral("no article with id '%1'").arg(arg)};
        articles.push_back(a);
    }
    TWikiSession session(server, std::make_unique<TCurlHttpClient>());
    if (!session.editorsload())
        throw CliError{kExitFailure, QStringLiteral("нет доступа к серверу %1").arg(server)};
    // A home with a word index gets the words of every taken text into it.
    TWordsIndex index;
    TReindexArticle reindex;
    // The index is loaded only when main.dat exists; otherwise reindex stays default-constructed.
    if (QFileInfo::exists(corpus->folders.idx() + QStringLiteral("main.dat"))) {
        index.LoadIndexFromDir(corpus->folders.idx());
        // The callback captures index by reference; index lives until every DownloadArticle call
        // below has returned.
        reindex = [&index](TZvSearchArticle& a) { ReindexArticle(index, a, true); };
    }
    int failed = 0;
    for (TZvSearchArticle* a : articles) {
        const TDownloadResult r = DownloadArticle(session, *corpus, *a, reindex);
        QString what;
        // A failed article is counted and reported, and the loop goes on to the rest; any failure
        // makes the exit code kExitFailure.
        if (!r.ok) {
            ++failed;
            what = QStringLiteral("ошибка загрузки, статья не изменена (%1)").arg(r.problem);
        } else if (r.changed.isEmpty()) {
            what = QStringLiteral("без изменений");
        } else {
            what = QStringLiteral("загружено: %1, версия от %2")
                       .arg(r.changed.join(QStringLiteral(", ")), DateTimeToStr(a->updateversiondate, true));
        }
        out(QStringLiteral("%1 %2: %3").arg(a->id()).arg(a->LGetWikiArticleName(), what));
    }
    return failed == 0 ? kExitOk : kExitFailure;
}

// The list page read against the home's selfdata/.
TBookmarkSets readSetList(const QString& server, const QString& selfdata) {
    TCurlHttpClient client;
    QString text, problem;
    // A failed fetch ends the command with kExitFailure and the fetcher's problem text.
    if (!FetchBookmarkSetList(client, server, text, &problem))
        throw CliError{kExitFailure, QStringLiteral("нет списка наборов закладок на %1 (%2)").arg(server, problem)};
    TBookmarkSets sets;
    sets.ReadList(text, selfdata);
    return sets;
}

// sync sets [--server URL]: the bookmark sets the wiki offers, as the grid
// shows them: number, file, description, author, time, status.
int runSyncSets(const Invocation& inv, QStringList args) {
    const QString server = takeServer(inv, args);
    if (!args.isEmpty()) throw CliError{kExitBadInput, QStringLiteral("usage: sync sets [--server URL]")};
    const auto corpus = loadHome(inv.home);
    const TBookmarkSets sets = readSetList(server, corpus->folders.selfdata());
    // Rows are numbered from 1. A dt that MysqlDateToDateTime cannot parse is printed as it came.
    for (size_t i = 0; i < sets.zakls.size(); ++i) {
        const TZaklInfo& z = sets.zakls[i];
        const QDateTime when = MysqlDateToDateTime(z.dt);
        out(QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6")
                .arg(i + 1)
                .arg(z.xml, z.descr, z.autor,
                     when.isValid() ? when.toString(QStringLiteral("dd.MM.yyyy H:mm:ss")) : z.dt,
                     sets.StatusText(int(i))));
    }
    return kExitOk;
}

// sync sets download [--server URL] [--category NAME] --new | FILE...: the
// sets into selfdata/, then into the category (made when missing) of the
// home's bookmark tree, which is saved.
int runSyncSetsDownload(const Invocation& inv, QStringList args) {
    const QString server = takeServer(inv, args);
    QString category = QStringLiteral("Импорт");
    bool onlyNew = false;
    QStringList names;
    // Unlike --server, --category is read in place. A --category with no value after it becomes a
    // file name.
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--category") && i + 1 < args.size())
            category = args[++i].trimmed();
        else if (args[i] == QLatin1String("--new"))
            onlyNew = true;
        else
            names << args[i];
    }
    // Exactly one of --new and file names is required: --new together with files, or neither, is a
    // usage error, as is a blank category.
    if (category.isEmpty() || (names.isEmpty() != onlyNew))
        throw CliError{kExitBadInput,
                       QStringLiteral("usage: sync sets download [--server URL] [--category NAME] --new | FILE...")};
    THomeBookmarks h(inv.home);
    const QString selfdata = h.corpus->folders.selfdata();
    if (onlyNew) {
        TBookmarkSets sets = readSetList(server, selfdata);
        sets.SelectNew();
        // The names of the rows SelectedRows gives after SelectNew are the ones downloaded.
        for (int row : sets.SelectedRows()) names << sets.zakls[size_t(row)].xml;
        if (names.isEmpty()) {
            out(QStringLiteral("Нет новых наборов закладок"));
            return kExitOk;
        }
    }
    TCurlHttpClient client;
    int failed = 0;
    QStringList fetched;
    // Each set is fetched into selfdata before any import; a failed fetch is reported on stderr
    // and skipped.
    for (const QString& name : names) {
        QString problem;
        if (DownloadBookmarkSet(client, server, selfdata, name, &problem)) {
            fetched << name;
        } else {
            ++failed;
            err(QStringLiteral("%1: ошибка загрузки (%2)").arg(name, problem));
        }
    }
    // When no set was fetched, the tree is neither changed nor saved.
    if (fetched.isEmpty()) return kExitFailure;
    // An existing import category of that name is reused; otherwise a new one is added.
    TBookmarkNode* target = FindImportCategory(h.tree, category);
    if (!target) target = AddCategoryToBookmarks(h.tree, category, nullptr, 1);
    // The target's isimport is cleared whether it was found or just made.
    target->record->isimport = false;
    for (const QString& name : fetched) {
        try {
            // Each fetched file is imported from selfdata into the target. A file that throws is
            // counted as failed, but the others are still imported.
            const int added = ImportBookmarkSet(h.tree, selfdata + name, target, h.articles, false);
            out(QStringLiteral("%1: %2 закладок и категорий").arg(name).arg(added));
        } catch (const EVelmarError& e) {
            ++failed;
            err(QStringLiteral("%1: не прочитан (%2)").arg(name, e.message()));
        }
    }
    // The tree is saved once, after all imports, even when some of them failed.
    h.file->Save();
    out(QStringLiteral("Выделенные закладки загружены в категорию ") + category);
    return failed == 0 ? kExitOk : kExitFailure;
}

// The editor's account: VELMAR_WIKI_LOGIN / VELMAR_WIKI_PASSWORD when the
// login is set there (for scripts), else "Login" / "Password" of [Main] in
// the home's settings.ini.
std::pair<QString, QString> editorAccount(const Invocation& inv) {
    // The environment account is used only when its login is non-empty. Its password then comes
    // from the environment even if it is empty.
    const QString login = qEnvironmentVariable("VELMAR_WIKI_LOGIN");
    if (!login.isEmpty()) return {login, qEnvironmentVariable("VELMAR_WIKI_PASSWORD")};
    const TIniFile ini(inv.home + QStringLiteral("settings.ini"));
    return {ini.ReadString(QStringLiteral("Main"), QStringLiteral("Login"), QString()),
            ini.ReadString(QStringLiteral("Main"), QStringLiteral("Password"), QString())};
}

// sync upload [--server URL] [--text-page] ID: writes the article's main page
// (its text page with --text-page; an article outside group 1 has only its
// text page) to the wiki under the editor's account,
// then takes the new revision's date as the article's version, and prints
// the page name and the text written.
int runSyncUpload(const Invocation& inv, QStringList args) {
    const QString server = takeServer(inv, args);
    // --text-page may appear anywhere and any number of times.
    const bool textPage = args.removeAll(QStringLiteral("--text-page")) > 0;
    if (args.size() != 1) throw CliError{kExitBadInput, QStringLiteral("usage: sync upload [--server URL] [--text-page] ID")};
    const auto corpus = loadHome(inv.home);
    corpus->ShowMessage = [](const QString& m) { err(m); };
    bool ok = false;
    const qint32 id = args[0].toInt(&ok);
    TZvSearchArticle* a = ok ? corpus->GetArticleByID(id) : nullptr;
    if (a == nullptr) throw CliError{kExitBadInput, QStringLiteral("no article with id '%1'").arg(args[0])};
    // The account is looked up only after the article id is validated, and an empty login stops
    // the command before any connection.
    const auto [login, password] = editorAccount(inv);
    if (login.isEmpty())
        throw CliError{kExitBadInput, QStringLiteral("no wiki account: set Login and Password in [Main] of settings.ini "
                                                     "or VELMAR_WIKI_LOGIN and VELMAR_WIKI_PASSWORD")};

    TWikiSession session(server, std::make_unique<TCurlHttpClient>());
    if (!session.editorsload())
        throw CliError{kExitFailure, QStringLiteral("нет доступа к серверу %1").arg(server)};
    // The session must reach the server before the account is set and the login is tried.
    session.SetAccount(login, password);
    if (!session.LoginToVelmarWiki())
        throw CliError{kExitFailure, QStringLiteral("вход в вики под именем %1 не удался").arg(login)};
    // The last argument selects the text page and is forced for any group other than 1; for
    // example, an article of group 3 writes its text page without --text-page.
    const TUploadResult r = SaveArticleToWiki(*corpus, *a, session, nullptr, textPage || a->id_group != 1);
    if (!r.ok) {
        err(QStringLiteral("%1 %2: не записано (%3)").arg(a->id()).arg(r.pageName, r.problem));
        return kExitFailure;
    }
    // versionUpdated chooses between the new version date and an unchanged note; a versionProblem
    // is appended in parentheses either way.
    QString version = r.versionUpdated ? QStringLiteral("версия статьи от %1").arg(DateTimeToStr(a->versiondate, true))
                                       : QStringLiteral("версия статьи не изменена");
    if (!r.versionProblem.isEmpty()) version += QStringLiteral(" (%1)").arg(r.versionProblem);
    out(QStringLiteral("%1 %2: записано под именем %3, %4").arg(a->id()).arg(r.pageName, r.edit.user, version));
    out(r.text);
    return kExitOk;
}

}  // namespace

int runSync(const Invocation& inv) {
    const QStringList args = inv.args.mid(1);
    if (!args.isEmpty() && args[0] == QLatin1String("check")) return runSyncCheck(inv, args.mid(1));
    if (!args.isEmpty() && args[0] == QLatin1String("download")) return runSyncDownload(inv, args.mid(1));
    if (!args.isEmpty() && args[0] == QLatin1String("upload")) return runSyncUpload(inv, args.mid(1));
    // This check comes before the plain "sets" listing so that "sets download" is caught first.
    if (args.size() >= 2 && args[0] == QLatin1String("sets") && args[1] == QLatin1String("download"))
        return runSyncSetsDownload(inv, args.mid(2));
    if (!args.isEmpty() && args[0] == QLatin1String("sets")) return runSyncSets(inv, args.mid(1));
    // Anything else, including no subcommand at all, is a usage error.
    throw CliError{kExitBadInput,
                   QStringLiteral("usage: sync check [--server URL] [ID...] | sync download [--server URL] ID... | "
                                  "sync upload [--server URL] [--text-page] ID | sync sets [--server URL] | sync sets download [--server URL] [--category NAME] "
                                  "--new | FILE...")};
}

}  // namespace velmar::cli
