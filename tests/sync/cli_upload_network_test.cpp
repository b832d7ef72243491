// velmar-cli sync upload against the test wiki, on a copy of the sample home.

#include "common/qstring_printer.h"
#include "corpus/corpus.h"
#include "support/test_home.h"
#include "sync/curl_http_client.h"
#include "sync/edit_form.h"
#include "sync/wiki_api.h"
#include "sync/wiki_session.h"
#include "test_wiki.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace velmar;
using namespace Qt::StringLiterals;

namespace {

// Each test gets a fresh copy of the sample home. The copied system environment loses the login
// and password variables, so only what a test inserts, or settings.ini, supplies an account.
// upload always puts the home, "sync upload" and the test server before the arguments.
class CliUploadTest : public test::WikiTest {
protected:
    void SetUp() override {
        test::WikiTest::SetUp();
        qputenv("VELMAR_TEST_DATA", VELMAR_TEST_DATA_DIR);
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(test::copySampleHome(dir.path()));
        env.remove(u"VELMAR_WIKI_LOGIN"_s);
        env.remove(u"VELMAR_WIKI_PASSWORD"_s);
    }
    test::CliRun upload(const QStringList& args) {
        return test::runCli(QStringList{u"--home"_s, dir.path(), u"sync"_s, u"upload"_s, u"--server"_s, server} + args, env);
    }
    // Reads the page back through a separate session, asking for timestamp, user and content. If
    // the page or its newest revision is missing, it returns an empty TRevisionItem, so the checks
    // that follow fail instead of dereferencing null.
    TRevisionItem newest(const QString& pageName) {
        TWikiSession session(server, std::make_unique<TCurlHttpClient>());
        const QString title = TitleOfPageName(pageName);
        const TWikAPIPages pages = LoadPages(session, {title}, u"timestamp|user|content"_s);
        const TWikiApiPage* page = pages.FindPageByTitle(title);
        return page && page->GetNewestRevision() ? *page->GetNewestRevision() : TRevisionItem{};
    }
    QTemporaryDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
};

// Uploads article 30 with an account from the environment only. The first output line names the
// id, the page, the user and a version date. The rest of the output is the uploaded text. The
// password never appears.
TEST_F(CliUploadTest, LetterWithTheAccountFromTheEnvironment) {
    env.insert(u"VELMAR_WIKI_LOGIN"_s, u"Editor"_s);
    env.insert(u"VELMAR_WIKI_PASSWORD"_s, u"EditorPass-12345"_s);
    const test::CliRun run = upload({u"30"_s});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString header = u"30 Письмо_от_12.03.1931: записано под именем Editor, версия статьи от "_s;
    ASSERT_TRUE(run.text().startsWith(header)) << run.text().toStdString();
    EXPECT_FALSE(run.text().contains(u"EditorPass"_s));

    // What was printed is what the page holds, and the home's cache file has its date.
    const TRevisionItem rev = newest(u"Письмо_от_12.03.1931"_s);
    EXPECT_EQ(rev.user, u"Editor"_s);
    // Takes everything after the first newline, with the final line end removed. It must equal the
    // stored revision content exactly.
    QString printed = run.text().mid(run.text().indexOf(u'\n') + 1);
    printed.chop(1);  // the line end after the text
    EXPECT_EQ(printed, rev.content);
    EXPECT_TRUE(printed.startsWith(u"{{LetterInfo|"_s)) << printed.toStdString();
    // Reloads the home from disk to check that the article's versiondate now holds the new
    // revision's timestamp.
    TCorpus home(dir.path());
    home.LoadData2ComboBook();
    home.LoadAllBooks();
    const TZvSearchArticle* a = home.GetArticleByID(30);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->versiondate, rev.timestamp);
}

// settings.ini holds Editor's correct password. The wrong-password case still fails, which shows
// that environment variables take precedence over settings.ini when they are set. A text page
// without a name is refused, and an unknown id exits with code 2.
TEST_F(CliUploadTest, AccountsAndRefusals) {
    QFile ini(dir.path() + u"/settings.ini"_s);
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Main]\r\nLogin=Editor\r\nPassword=EditorPass-12345\r\n");
    ini.close();
    struct Case {
        const char* label;
        QString login;  // through the environment; "" uses settings.ini
        QString password;
        QStringList args;
        int exitCode;
        QString inOutput;  // stdout on success, stderr otherwise
    } cases[] = {
        {"the account of settings.ini, a verse's main page", {}, {}, {u"1"_s}, 0,
         u"1 Книга_Света,_1: записано под именем Editor"_s},
        {"a wrong password from the environment", u"Editor"_s, u"Wrong-Secret-987"_s, {u"1"_s}, 1,
         u"вход в вики под именем Editor не удался"_s},
        {"a text page without a name", {}, {}, {u"--text-page"_s, u"1"_s}, 1, u"no wiki page name"_s},
        {"an unknown id", {}, {}, {u"999999"_s}, 2, u"999999"_s},
    };
    for (const Case& c : cases) {
        // Cleared at the start of each case, so one case's account cannot leak into the next.
        env.remove(u"VELMAR_WIKI_LOGIN"_s);
        env.remove(u"VELMAR_WIKI_PASSWORD"_s);
        if (!c.login.isEmpty()) {
            env.insert(u"VELMAR_WIKI_LOGIN"_s, c.login);
            env.insert(u"VELMAR_WIKI_PASSWORD"_s, c.password);
        }
        const test::CliRun run = upload(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.label << ": " << run.err.toStdString();
        EXPECT_TRUE((c.exitCode == 0 ? run.text() : run.err).contains(c.inOutput))
            << c.label << ": " << run.text().toStdString() << run.err.toStdString();
        // Neither password may appear on either stream, whatever the case's outcome.
        for (const QString& secret : {u"EditorPass-12345"_s, u"Wrong-Secret-987"_s})
            EXPECT_FALSE(run.text().contains(secret) || run.err.contains(secret)) << c.label << ": a password printed";
    }

    // Without any account the command refuses before it connects.
    ASSERT_TRUE(QFile::remove(dir.path() + u"/settings.ini"_s));
    // With neither settings.ini nor environment variables, the run exits with code 2.
    const test::CliRun run = upload({u"1"_s});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains(u"no wiki account"_s)) << run.err.toStdString();
}

}  // namespace
