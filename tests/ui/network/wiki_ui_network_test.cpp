// The main window with the encyclopedia connection, against the test wiki
// (tests/wiki, fixture "wiki") and against a small server of the test's own
// that is stopped and started again.

#include "../ui_test_support.h"
#include "../window_fixture.h"
#include "network_support.h"
#include "common/ole_date.h"
#include "common/qstring_printer.h"
#include "platform/html_view.h"
#include "sync/curl_http_client.h"
#include "support/list_server.h"
#include "sync/wiki_session.h"
#include "ui/account_dialog.h"
#include "ui/wiki_ui.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QThread>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace velmar;
using namespace Qt::StringLiterals;

namespace {

using test::fileBytes;
using test::wikiUrl;

// Texts of status panel 4 that the tests wait on to know whether the server answered.
const QString kReachable = u"Есть доступ к серверу"_s;
const QString kUnreachable = u"Нет доступа к серверу"_s;

// A folder of its own holding the editors list (a base, so that it exists
// before the server is given its path).
struct ListFolder {
    // Writes bureaucrats.txt with a "1.90" line and an "Editor" line, separated by CRLF, into the
    // temporary folder.
    ListFolder() {
        QFile f(dir.path() + u"/bureaucrats.txt"_s);
        if (f.open(QIODevice::WriteOnly)) f.write("1.90\r\nEditor\r\n");
    }
    QTemporaryDir dir;
};

// ListFolder is listed first, so its folder and file exist before test::ListServer is built; base
// classes are constructed in declaration order.
class ListServer : private ListFolder, public test::ListServer {
public:
    // ListFolder::dir is already constructed here, so its path is valid when handed to the server.
    ListServer() : test::ListServer(ListFolder::dir.path()) {}
};

// When SetUp fails its ASSERT, gtest does not run the test body, so every test here needs the
// running test wiki.
class WikiWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        server = wikiUrl();
        ASSERT_FALSE(server.isEmpty()) << "the test wiki is not running (fixture wiki_start)";
    }
    // Panel 4 carries the reachability text shown beside the yes/no images.
    static QString indicator(const test::WindowFixture& f) { return f.window->statusPanels[4]->text(); }

    QString server;
};

// A letter article (group 2) of the sample home pointed at a wiki page whose
// newest revision is an editor's, with an older stored version; saved, so
// its cache file is the baseline.
TZvSearchArticle& pointAtWikiPage(TSession& session, const QString& title) {
    TZvSearchArticle* found = nullptr;
    for (const auto& a : session.corpus->allarticles)
        if (a->id_group == 2) {
            found = a.get();
            break;
        }
    EXPECT_NE(found, nullptr);
    found->wikititle = title;
    // The old text and a 2009-01-01 version date make the wiki's revision the newer one; the bar
    // text expects "текущая от 01.01.2009".
    found->parcont1 = u"Старая запись"_s;
    found->versiondate = DateToDateTime(QDate(2009, 1, 1));
    // Saving writes the book's cache file, so the baseline the tests read already holds these
    // values.
    session.corpus->SaveBook(found->id_book);
    return *found;
}

TEST_F(WikiWindowTest, ANewerVersionShowsTheBarAndLoadReplacesTheText) {
    test::WindowFixture f({u"WikiServer="_s + server, u"autocheck=1"_s, u"autoreload=0"_s});
    f.window->show();
    ui::TWikiUi& wiki = *f.window->wikiUi;
    ASSERT_TRUE(test::spinUntil([&] { return indicator(f) == kReachable; }));
    EXPECT_TRUE(wiki.acLoad->isEnabled());
    EXPECT_TRUE(wiki.acOpenInWiki->isEnabled());
    // The version announced in the test wiki's data, 1.90, reaches the session.
    EXPECT_EQ(f.session->loadvers, u"1.90"_s) << "the announced version reaches the new-version notice";

    TZvSearchArticle& a = pointAtWikiPage(*f.session, u"Правка редактора"_s);
    const QString cacheFile = f.session->corpus->bookCacheFile(a.id_book);
    const QByteArray baseline = fileBytes(cacheFile);
    ASSERT_FALSE(baseline.isEmpty());

    // With autocheck=1, opening the article starts an update check, announced in status panel 1.
    f.window->FindAndOpen(a.id());
    ui::TShlokaFrame* frame = f.window->GetCurrentFrame();
    EXPECT_EQ(f.window->statusPanels[1]->text(), u"Проверка обновления ..."_s);
    ASSERT_TRUE(test::spinUntil([&] { return frame->IsNewVersionPanelShown(); }));
    EXPECT_TRUE(f.window->statusPanels[1]->text().isEmpty());
    EXPECT_EQ(frame->newVersionLabel()->text(),
              u"Есть новая версия от "_s + DateTimeToStr(a.updateversiondate) + u", текущая от 01.01.2009"_s);
    // updateversiondate is filled in by the check from the wiki's newest revision and is fixed by
    // the test wiki's data.
    EXPECT_EQ(DateTimeToStr(a.updateversiondate), u"06.05.2012 7:08:09"_s);
    EXPECT_EQ(fileBytes(cacheFile), baseline) << "a check stores nothing";
    EXPECT_TRUE(a.parcont1.contains(u"Старая запись"_s));

    ASSERT_TRUE(frame->loadNewVersionButton()->isEnabled());
    frame->loadNewVersionButton()->click();
    // The button stays disabled while the download it started runs, so a second click cannot queue
    // another.
    EXPECT_FALSE(frame->loadNewVersionButton()->isEnabled()) << "the button that started the download";
    EXPECT_EQ(f.window->statusPanels[1]->text(), u"Загрузка обновления ..."_s);
    ASSERT_TRUE(test::spinUntil([&] { return frame->mainView().PageSource().contains(u"Текст редактора"_s); }));
    EXPECT_FALSE(frame->IsNewVersionPanelShown());
    EXPECT_TRUE(f.window->statusPanels[1]->text().isEmpty());
    EXPECT_EQ(a.parcont1, u"Текст редактора"_s);
    EXPECT_NE(fileBytes(cacheFile), baseline) << "the cache file holds the new text";

    // Read back from disk: the stored text is the wiki's.
    TCorpus reread(f.home());
    // A separate corpus loaded from the home folder proves the new text reached disk and not only
    // memory.
    reread.LoadData2ComboBook();
    reread.LoadAllBooks();
    const TZvSearchArticle* again = reread.GetArticleByID(a.id());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->parcont1, u"Текст редактора"_s);
}

TEST_F(WikiWindowTest, AutoreloadDownloadsOnOpeningAndAFailedDownloadChangesNothing) {
    struct Case {
        const char* label;
        QString server;  // "" for the test wiki itself
        QString text;    // the stored text afterwards
        bool cacheChanged;
    } cases[] = {
        {"a good answer is taken", QString(), u"Текст редактора"_s, true},
        {"status 500", u"/fault.php/500"_s, u"Старая запись"_s, false},
        {"an answer cut off mid-transfer", u"/fault.php/stopped"_s, u"Старая запись"_s, false},
        {"unbalanced braces", u"/fault.php/unbalanced"_s, u"Старая запись"_s, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // For the fault cases a path is appended to the wiki's address so that server answers with
        // the chosen fault; the first case uses the wiki as is.
        test::WindowFixture f({u"WikiServer="_s + server + c.server, u"autoreload=1"_s});
        f.window->show();
        ASSERT_TRUE(test::spinUntil([&] { return indicator(f) == kReachable; }));
        TZvSearchArticle& a = pointAtWikiPage(*f.session, u"Правка редактора"_s);
        const QString cacheFile = f.session->corpus->bookCacheFile(a.id_book);
        const QByteArray baseline = fileBytes(cacheFile);
        int handled = 0;
        // Only this article's tasks count: opening a first tab may download its start page too.
        QObject::connect(f.window->wikiUi, &ui::TWikiUi::taskHandled, [&](const TTaskOutcome& o) {
            if (o.id == a.id()) ++handled;
        });
        f.window->FindAndOpen(a.id());
        EXPECT_EQ(f.window->statusPanels[1]->text(), u"Загрузка обновления ..."_s);
        // Exactly one task for this article must finish, whatever its outcome.
        ASSERT_TRUE(test::spinUntil([&] { return handled == 1; }));
        EXPECT_TRUE(f.window->statusPanels[1]->text().isEmpty());
        EXPECT_EQ(a.parcont1.contains(c.text), true) << a.parcont1.toStdString();
        // Only the good answer may change the cache file; every failed download leaves it byte for
        // byte as before.
        EXPECT_EQ(fileBytes(cacheFile) != baseline, c.cacheChanged);
        // Reloading the views after the download checks nothing again.
        test::spinUntil([] { return false; }, 300);
        EXPECT_EQ(handled, 1);
    }
}

// Two downloads of the same article, queued one right after the other, run
// side by side on the task manager's workers while the article's view
// renders; each answer is applied on the UI thread, so the book's cache file
// ends whole with the new text and the view shows it.
TEST_F(WikiWindowTest, TwoDownloadsOfOneArticleLeaveAConsistentCacheFile) {
    // With checks and reloads off, opening queues nothing, so the only two load tasks are the ones
    // queued below.
    test::WindowFixture f({u"WikiServer="_s + server, u"autocheck=0"_s, u"autoreload=0"_s});
    f.window->show();
    ASSERT_TRUE(test::spinUntil([&] { return indicator(f) == kReachable; }));
    TZvSearchArticle& a = pointAtWikiPage(*f.session, u"Правка редактора"_s);
    const QString cacheFile = f.session->corpus->bookCacheFile(a.id_book);
    const QByteArray baseline = fileBytes(cacheFile);
    int handled = 0, failed = 0;
    QObject::connect(f.window->wikiUi, &ui::TWikiUi::taskHandled, [&](const TTaskOutcome& o) {
        if (o.id != a.id() || o.kind != TTaskType::TT_LOAD_ARTICLE) return;
        ++handled;
        failed += o.failed;
    });
    f.window->FindAndOpen(a.id());
    ASSERT_TRUE(QueueArticleTask(*f.session, TTaskType::TT_LOAD_ARTICLE, a.id()));
    ASSERT_TRUE(QueueArticleTask(*f.session, TTaskType::TT_LOAD_ARTICLE, a.id()));
    ui::TShlokaFrame* frame = f.window->GetCurrentFrame();
    ASSERT_TRUE(test::spinUntil([&] { return handled == 2; }));
    EXPECT_EQ(failed, 0);
    // ProcessCount1 at zero: both tasks have left the manager.
    EXPECT_EQ(f.session->tasks->ProcessCount1(), 0);
    EXPECT_EQ(a.parcont1, u"Текст редактора"_s);
    EXPECT_NE(fileBytes(cacheFile), baseline);
    ASSERT_TRUE(test::spinUntil([&] { return frame->mainView().PageSource().contains(u"Текст редактора"_s); }));

    // Read back from disk: the whole book, with the new text.
    TCorpus reread(f.home());
    reread.LoadData2ComboBook();
    reread.LoadAllBooks();
    const TZvSearchArticle* again = reread.GetArticleByID(a.id());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->parcont1, u"Текст редактора"_s);
    EXPECT_EQ(again->versiondate, a.versiondate);
    // Counting the book's articles in memory and after the reread catches a torn or half-written
    // cache file, which would load fewer articles.
    int inBook = 0, inBookAgain = 0;
    for (const auto& x : f.session->corpus->allarticles) inBook += x->id_book == a.id_book;
    for (const auto& x : reread.allarticles) inBookAgain += x->id_book == a.id_book;
    EXPECT_EQ(inBookAgain, inBook);
}

TEST_F(WikiWindowTest, TheIndicatorFollowsTheServer) {
    ListServer list;
    ASSERT_TRUE(list.start());
    test::WindowFixture f({u"WikiServer="_s + list.url()});
    f.window->show();
    ui::TWikiUi& wiki = *f.window->wikiUi;
    // Before the first check has answered, the indicator reads unreachable.
    EXPECT_EQ(indicator(f), kUnreachable) << "before the first pass";
    ASSERT_TRUE(test::spinUntil([&] { return indicator(f) == kReachable; }, 5000));
    EXPECT_TRUE(wiki.imgYes->isVisibleTo(f.window.get()));
    EXPECT_FALSE(wiki.imgNo->isVisibleTo(f.window.get()));
    EXPECT_TRUE(wiki.acLoad->isEnabled());

    // The port is kept so the restarted server answers at the address the window already uses.
    const int port = list.port();
    list.stop();
    ASSERT_TRUE(test::spinUntil([&] { return indicator(f) == kUnreachable; }, 5000));
    EXPECT_FALSE(wiki.imgYes->isVisibleTo(f.window.get()));
    EXPECT_TRUE(wiki.imgNo->isVisibleTo(f.window.get()));
    EXPECT_FALSE(wiki.acLoad->isEnabled());
    EXPECT_FALSE(wiki.acOpenInWiki->isEnabled());
    // A new-version bar shown meanwhile offers no download while the server is away.
    ui::TShlokaFrame* frame = f.window->GetCurrentFrame();
    // The frame was taken before opening, and ShownArticleID gives the article it ended up
    // showing.
    f.window->FindAndOpen(1);
    const TZvSearchArticle* a = f.session->corpus->GetArticleByID(frame->ShownArticleID());
    ASSERT_NE(a, nullptr);
    // The bar is shown directly while the server is down; its download button must stay disabled.
    frame->EnableNewVersionPanel(*a);
    EXPECT_FALSE(frame->loadNewVersionButton()->isEnabled());

    ASSERT_TRUE(list.start(port));
    ASSERT_TRUE(test::spinUntil([&] { return indicator(f) == kReachable; }, 5000));
    EXPECT_TRUE(wiki.acOpenInWiki->isEnabled());
    // Reachable again, the same bar offers its download.
    EXPECT_TRUE(frame->loadNewVersionButton()->isEnabled());
}

TEST_F(WikiWindowTest, TheAccountWindowConnectsAndTheSessionLogsIn) {
    struct Case {
        const char* label;
        QString login, password;
        QString message;
    } cases[] = {
        {"the editor's account", u"Editor"_s, u"EditorPass-12345"_s, u"Подключение прошло успешно"_s},
        {"a wrong password", u"Editor"_s, u"wrong"_s,
         u"Подключение не состоялось. Возможно у Вас нет доступа в интернет, либо неверная пара Логин-Пароль"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        test::WindowFixture f({u"WikiServer="_s + server});
        ui::TWikiUi& wiki = *f.window->wikiUi;
        // The stub connects with the case's pair and accepts, so the account and password go into
        // the settings.
        wiki.RunAccountWindow = [&](ui::TForm2& dlg) {
            dlg.edLogin->setText(c.login);
            dlg.edPassword->setText(c.password);
            dlg.btnConnect->click();
            return int(QDialog::Accepted);
        };
        wiki.acBotSettings->trigger();
        ASSERT_EQ(f.messages.size(), 1);
        EXPECT_EQ(f.messages[0], c.message);
        for (const QString& m : f.messages) EXPECT_FALSE(m.contains(c.password));
        EXPECT_EQ(f.session->account.login, c.login);
        EXPECT_EQ(f.settings().ReadString(u"Main"_s, u"Password"_s, QString()), c.password);
        // settings.ini holds the password just read back, so group and other users may neither
        // read nor write it.
        EXPECT_EQ(QFile::permissions(f.home() + u"settings.ini"_s) &
                      (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                       QFileDevice::WriteOther),
                  QFileDevice::Permissions());
    }
}

}  // namespace

namespace {

TEST_F(WikiWindowTest, ScansAreFetchedWhenTheArticleOpensAndItsPageOpensInTheBrowser) {
    test::WindowFixture f({u"WikiServer="_s + server, u"autoloadscan=1"_s});
    f.window->show();
    ui::TWikiUi& wiki = *f.window->wikiUi;
    ASSERT_TRUE(test::spinUntil([&] { return indicator(f) == kReachable; }));
    TZvSearchArticle& a = pointAtWikiPage(*f.session, u"Правка редактора"_s);
    // A Latin and a Cyrillic name the wiki holds, and one it does not.
    a.scans = {u"scan_page_1.png"_s, u"Скан страницы 2.png"_s, u"Нет такого скана.png"_s};
    // Scans are stored in a folder named by the book's id under the scans folder.
    const QString folder = f.session->folders.scans() + QString::number(a.id_book) + u'/';
    // The seed images the test wiki serves; downloads must match them byte for byte.
    const QString seed = QFileInfo(QStringLiteral(VELMAR_WIKI_DIR) + u"/images-seed/"_s).absoluteFilePath();

    f.window->FindAndOpen(a.id());
    ui::TShlokaFrame* frame = f.window->GetCurrentFrame();
    for (const char* name : {"scan_page_1.png", "Скан страницы 2.png"}) {
        const QString n = QString::fromUtf8(name);
        SCOPED_TRACE(name);
        ASSERT_TRUE(QFileInfo::exists(folder + n));
        EXPECT_EQ(fileBytes(folder + n), fileBytes(seed + n));
    }
    EXPECT_FALSE(QFileInfo::exists(folder + u"Нет такого скана.png"_s));
    // A scan the wiki lacks is reported in status panel 0 as "error " followed by its name, while
    // the others are still fetched.
    EXPECT_EQ(f.window->statusPanels[0]->text(), u"error Нет такого скана.png"_s);
    EXPECT_TRUE(frame->IsSectionShown(u"ScanCopies"_s));
    EXPECT_TRUE(frame->SectionPage(u"ScanCopies"_s).contains(u"scan_page_1.png"_s));

    // "Открыть статью в онлайн-энциклопедии": the article's page on the server.
    QStringList opened;
    // The stub records the address instead of starting a browser.
    frame->OpenExternally = [&](const QString& url) {
        opened << url;
        return true;
    };
    ASSERT_TRUE(wiki.acOpenInWiki->isEnabled());
    wiki.acOpenInWiki->trigger();
    ASSERT_EQ(opened.size(), 1);
    // The article's page is opened through index.php on the configured server.
    EXPECT_TRUE(opened[0].startsWith(server + u"/index.php?title="_s)) << opened[0].toStdString();
}

}  // namespace
