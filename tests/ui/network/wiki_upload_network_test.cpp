// The editors' "Сохранить шлоку в вики" against the test wiki: the page is
// written under the account off the UI thread, the article takes the new
// version and its cache file is written; with a wrong password nothing of
// the article changes.

#include "../ui_test_support.h"
#include "../window_fixture.h"
#include "common/ole_date.h"
#include "sync/wiki_session.h"
#include "ui/wiki_upload_ui.h"

#include <QAction>
#include <QDateTime>
#include <QFile>
#include <QMenu>

#include <gtest/gtest.h>

using namespace velmar;
using namespace Qt::StringLiterals;

namespace {

QString wikiUrl() {
    QFile file(QStringLiteral(VELMAR_WIKI_DIR) + u"/url"_s);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).trimmed();
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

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
        if (c.ok) ASSERT_TRUE(test::spinUntil([&] { return !f.session->wiki->session_id().isEmpty(); }));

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

}  // namespace
