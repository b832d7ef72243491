// The editors' "Сохранить шлоку в вики" against the test wiki: the page is
// written under the account off the UI thread, the article takes the new
// version and its cache file is written; with a wrong password nothing of
// the article changes.

#include "../ui_test_support.h"
#include "../window_fixture.h"
#include "network_support.h"
#include "common/ole_date.h"
#include "corpus/corpus.h"
#include "sync/wiki_api.h"
#include "sync/wiki_session.h"
#include "ui/wiki_upload_ui.h"

#include <QAction>
#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QMenu>

#include <gtest/gtest.h>

using namespace velmar;
using namespace Qt::StringLiterals;

namespace {

using test::fileBytes;
using test::wikiUrl;

TEST(WikiUploadWindow, SaveShlokaWritesThePageAndTakesTheNewVersion) {
    const QString server = wikiUrl();
    ASSERT_FALSE(server.isEmpty()) << "the test wiki is not running (fixture wiki_start)";
    struct Case {
        const char* label;
        QString password;
        bool ok;
    } cases[] = {
        {"the editor's account", u"EditorPass-12345"_s, true},
        {"a wrong password", u"wrong-password"_s, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        test::WindowFixture f({u"WikiServer="_s + server, u"Login=Editor"_s, u"Password="_s + c.password,
                               u"autocheck=0"_s});
        f.window->show();
        ui::TWikiUploadUi& upload = *f.window->uploadUi;
        upload.editOptions.pauseStep = std::chrono::milliseconds(10);
        // The menu is the editors': hidden without editor mode.
        ASSERT_TRUE(upload.pmAdmin);
        EXPECT_FALSE(upload.pmAdmin->menuAction()->isVisible());
        if (c.ok) {
            ASSERT_TRUE(test::spinUntil([&] { return !f.session->wiki->session_id().isEmpty(); }));
        }

        TZvSearchArticle* a = nullptr;
        for (const auto& x : f.session->corpus->allarticles)
            if (x->id_group == 2) {
                a = x.get();
                break;
            }
        ASSERT_NE(a, nullptr);
        // A page of its own each time: an unchanged page would take any submit as a null edit.
        const QString stamp = QDateTime::currentDateTimeUtc().toString(u"yyyyMMddHHmmsszzz"_s);
        a->wikititle = u"Запись из окна %1"_s.arg(stamp);
        a->parcont1 = u"Письмо, записанное %1"_s.arg(stamp);
        a->versiondate = DateToDateTime(QDate(2009, 1, 1));
        f.session->corpus->SaveBook(a->id_book);
        const QString cache = f.session->corpus->bookCacheFile(a->id_book);
        const QByteArray before = fileBytes(cache);
        f.window->FindAndOpen(a->id());

        bool done = false, ok = false;
        QObject::connect(&upload, &ui::TWikiUploadUi::uploadFinished, [&](bool good, const QString&) {
            done = true;
            ok = good;
        });
        upload.acSaveShlokaToWiki->trigger();
        EXPECT_TRUE(upload.busy());
        ASSERT_TRUE(test::spinUntil([&] { return done; }, 60000));
        EXPECT_EQ(ok, c.ok) << f.messages.join(u'\n').toStdString();
        ASSERT_FALSE(f.messages.isEmpty());
        EXPECT_TRUE(f.messages.last().startsWith(c.ok ? u"Статья записана в вики"_s : u"Статья не записана"_s))
            << f.messages.last().toStdString();
        if (c.ok) {
            EXPECT_GT(a->versiondate, DateToDateTime(QDate(2020, 1, 1)));
            EXPECT_NE(fileBytes(cache), before);
        } else {
            EXPECT_EQ(a->versiondate, DateToDateTime(QDate(2009, 1, 1)));
            EXPECT_EQ(fileBytes(cache), before);
        }
    }
}

// "Создать статью на основе шаблона": the page is made from data/shablon1.txt
// once; asked again for the same title, the wiki's page is left alone. The
// index article of the title is there afterwards.
TEST(WikiUploadWindow, TheTemplateArticleIsCreatedOnceAndNeverOverwritten) {
    const QString server = wikiUrl();
    ASSERT_FALSE(server.isEmpty()) << "the test wiki is not running (fixture wiki_start)";
    test::WindowFixture f({u"WikiServer="_s + server, u"Login=Editor"_s, u"Password=EditorPass-12345"_s,
                           u"autocheck=0"_s});
    {
        QFile t(f.home() + u"data/shablon1.txt"_s);
        ASSERT_TRUE(t.open(QIODevice::WriteOnly));
        t.write("{{NewArticle}}\r\n50% \xd2\xe5\xea\xf1\xf2\r\n");  // Windows-1251 "Текст"
    }
    f.window->show();
    ui::TWikiUploadUi& upload = *f.window->uploadUi;
    upload.editOptions.pauseStep = std::chrono::milliseconds(10);
    ASSERT_TRUE(test::spinUntil([&] { return !f.session->wiki->session_id().isEmpty(); }));
    const QString title = u"Статья из шаблона %1"_s.arg(QDateTime::currentDateTimeUtc().toString(u"yyyyMMddHHmmsszzz"_s));
    upload.AskTemplateTitle = [&](QString& t) {
        t = u"  "_s + title + u" "_s;
        return true;
    };
    auto run = [&] {
        bool done = false, ok = false;
        auto c = QObject::connect(&upload, &ui::TWikiUploadUi::uploadFinished, [&](bool good, const QString&) {
            done = true;
            ok = good;
        });
        upload.acCreateTemplateArticle->trigger();
        EXPECT_TRUE(test::spinUntil([&] { return done; }, 60000));
        QObject::disconnect(c);
        return ok;
    };
    ASSERT_TRUE(run()) << f.messages.join(u'\n').toStdString();
    EXPECT_EQ(f.window->statusPanels[1]->text(), u"Статья \"%1\" сохранена в энциклопедию"_s.arg(title));
    const TWikAPIPages pages = LoadPages(*f.session->wiki, {title}, u"timestamp|user|content"_s);
    const TWikiApiPage* page = pages.FindPageByTitle(title);
    ASSERT_TRUE(page && !page->missing);
    ASSERT_EQ(page->revisions.size(), 1);
    EXPECT_EQ(page->revisions[0].content, u"{{NewArticle}}\r\n50% Текст"_s) << "the text as the template file holds it";
    const TZvSearchArticle* index = f.session->corpus->GetIndexArticleByName(title);
    ASSERT_NE(index, nullptr);

    // The same title again: nothing is written over the page.
    const TDateTime first = page->revisions[0].timestamp;
    ASSERT_TRUE(run());
    const TWikAPIPages again = LoadPages(*f.session->wiki, {title}, u"timestamp|user"_s);
    ASSERT_TRUE(again.FindPageByTitle(title));
    EXPECT_EQ(again.FindPageByTitle(title)->GetNewestRevision()->timestamp, first);
}

}  // namespace
