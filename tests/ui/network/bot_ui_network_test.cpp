// The "Бот" menu against the test wiki: "Синонимы" writes one redirect per
// title through the bot's channels, and "Подключиться" of the account window
// logs the bot in without touching the session's login.

#include "../ui_test_support.h"
#include "../window_fixture.h"
#include "common/qstring_printer.h"
#include "network_support.h"
#include "sync/bot.h"
#include "sync/synonyms.h"
#include "sync/wiki_api.h"
#include "sync/wiki_session.h"
#include "ui/account_dialog.h"
#include "ui/bot_ui.h"
#include "ui/bot_window.h"
#include "ui/synonyms_window.h"
#include "ui/wiki_ui.h"

#include <QAction>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace velmar;
using namespace Qt::StringLiterals;

namespace {

using test::wikiUrl;

// The settings log the session in as Editor, and three titles are added, the third differing from
// the first only in the case of its first letter; the test expects two redirects written, each a
// single revision by Editor that points at the target.
TEST(BotUiNetwork, SynonymsWriteRedirectsToTheTarget) {
    const QString server = wikiUrl();
    ASSERT_FALSE(server.isEmpty()) << "the test wiki is not running (fixture wiki_start)";
    test::WindowFixture f({u"WikiServer="_s + server, u"Login=Editor"_s, u"Password=EditorPass-12345"_s,
                           u"autocheck=0"_s, u"buttonaccesscode=vetum"_s, u"maxprocesses=2"_s});
    f.window->show();
    ui::TBotUi& botUi = *f.window->botUi;
    // A 10 ms pause step keeps the bot's waits between edits from stretching the run.
    botUi.editOptions.pauseStep = std::chrono::milliseconds(10);
    // The bot acts only once the session holds a session id, i.e. the settings' login has
    // finished.
    ASSERT_TRUE(test::spinUntil([&] { return !f.session->wiki->session_id().isEmpty(); }));
    // A timestamp down to milliseconds gives each run fresh titles, so pages from earlier runs on
    // the same wiki cannot exist, and the one-revision check further down depends on that.
    const QString s = QDateTime::currentDateTimeUtc().toString(u"yyyyMMddHHmmsszzz"_s);
    const QString target = u"Статья для синонимов "_s + s;
    const QStringList titles = {u"Синоним А "_s + s, u"Синоним Б "_s + s, u"синоним А "_s + s};

    // The log of the bot window follows the tasks.
    botUi.RunBotWindow = [](ui::TForm4&) { return int(QDialog::Accepted); };
    botUi.acBotWindow->trigger();
    // The stub types the target, then clicks Add once per title while AskTitle hands out a copy of
    // the titles in order, and confirms with OK.
    botUi.RunSynonymsWindow = [&](ui::TForm5& w) {
        w.edTarget->setText(target);
        QStringList answers = titles;
        w.AskTitle = [&](QString& t) {
            t = answers.takeFirst();
            return true;
        };
        for (int i = 0; i < titles.size(); ++i) w.btnAdd->click();
        w.btnOk->click();
        return w.result();
    };
    // Both start at -1 so the wait can tell that synonymsFinished arrived even when it reports
    // zero.
    int written = -1, failed = -1;
    QObject::connect(&botUi, &ui::TBotUi::synonymsFinished, [&](int w, int fl) {
        written = w;
        failed = fl;
    });
    botUi.acSynonyms->trigger();
    // Right after the trigger only two tasks are pending although three titles were added, so the
    // duplicate is dropped when queueing.
    EXPECT_EQ(botUi.pending(), 2) << "the repeated title is queued once";
    ASSERT_TRUE(test::spinUntil([&] { return written >= 0; }, 120000));
    EXPECT_EQ(written, 2) << f.messages.join(u'\n').toStdString();
    EXPECT_EQ(failed, 0);
    EXPECT_TRUE(f.window->statusPanels[1]->text().endsWith(u"\" сохранена в энциклопедию"_s));
    // Each written redirect adds one ": готово" line to the bot window's log.
    EXPECT_EQ(botUi.botWindow->memo->toPlainText().count(u": готово"_s), 2);

    // A separate client reads back what the bot wrote; only the first two titles are checked,
    // since the third collapses into the first.
    auto client = f.session->wiki->NewClient(true);
    for (const QString& title : titles.mid(0, 2)) {
        SCOPED_TRACE(title.toStdString());
        EXPECT_EQ(RedirectTargetOf(*client, server, title), target);
        const TWikAPIPages pages = LoadPages(*client, server, {title}, u"timestamp|user"_s);
        ASSERT_TRUE(pages.FindPageByTitle(title));
        EXPECT_EQ(pages.FindPageByTitle(title)->revisions.size(), 1);
        EXPECT_EQ(pages.FindPageByTitle(title)->revisions.value(0).user, u"Editor"_s);
    }
}

TEST(BotUiNetwork, ConnectLogsTheBotInAndLeavesTheSessionAlone) {
    const QString server = wikiUrl();
    ASSERT_FALSE(server.isEmpty()) << "the test wiki is not running (fixture wiki_start)";
    test::WindowFixture f({u"WikiServer="_s + server, u"Login=Editor"_s, u"Password=EditorPass-12345"_s,
                           u"autocheck=0"_s, u"buttonaccesscode=vetum"_s});
    f.window->show();
    ASSERT_TRUE(test::spinUntil([&] { return !f.session->wiki->session_id().isEmpty(); }));
    const QString sessionCookie = f.session->wiki->session_id();
    TBotClass& bot = *f.session->bot;
    // Each case pairs the password typed into the account window with the bot's expected
    // connectstatus after Connect.
    struct Case {
        const char* label;
        QString password;
        int status;
    } cases[] = {
        {"a wrong password", u"Wrong-Pass-777"_s, 0},
        {"the editor's password", u"EditorPass-12345"_s, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Cleared per case so the message count below covers only this case's connection attempt.
        f.messages.clear();
        // The checks run inside the stub, while the dialog is still open; returning Rejected is
        // the cancel that the check after the loop relies on.
        f.window->wikiUi->RunAccountWindow = [&](ui::TForm2& dlg) {
            dlg.edPassword->setText(c.password);
            dlg.btnConnect->click();
            EXPECT_EQ(bot.connectstatus(), c.status);
            // A failed login must not echo the typed password in the bot's problem text.
            EXPECT_FALSE(bot.lastProblem().contains(c.password));
            return int(QDialog::Rejected);
        };
        f.window->wikiUi->acBotSettings->trigger();
        ASSERT_EQ(f.messages.size(), 1);
        EXPECT_EQ(f.messages[0], c.status ? u"Подключение прошло успешно"_s
                                          : u"Подключение не состоялось. Возможно у Вас нет доступа в интернет, "
                                            u"либо неверная пара Логин-Пароль"_s);
        EXPECT_FALSE(f.messages[0].contains(c.password));
        // The unchanged session id shows the bot logged in on its own channels rather than through
        // the session.
        EXPECT_EQ(f.session->wiki->session_id(), sessionCookie) << "the session's login is the watch's";
        EXPECT_EQ(f.session->wiki->connectstatus(), 1);
        // Cancel: the bot's copy is the settings' again.
        EXPECT_EQ(bot.params().passw, u"EditorPass-12345"_s);
    }
}

}  // namespace
