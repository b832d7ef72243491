/*
 * Runs CheckArticlesForUpdates against the test wiki, one article per case. An article whose
 * newest revision is by someone on the editors list gets both update flags and that revision's
 * time; the others get neither. The editors list is loaded into the session first, and the
 * returned count is checked against the titles asked for.
 */
#include "common/qstring_printer.h"
#include "sync/curl_http_client.h"
#include "sync/update_check.h"
#include "sync/wiki_session.h"
#include "test_wiki.h"

#include <gtest/gtest.h>

using namespace velmar;
using namespace Qt::StringLiterals;

namespace {

class UpdateCheckTest : public test::WikiTest {};

TEST_F(UpdateCheckTest, OnlyEditorsRevisionsCount) {
    TWikiSession session(server, std::make_unique<TCurlHttpClient>());
    // The check runs only after the editors list has loaded.
    ASSERT_TRUE(session.editorsload());
    struct Case {
        const char* label;
        QString wikititle;
        // flagged is the expected value of both flags; revision is compared only when flagged is
        // set.
        bool flagged;
        QDateTime revision;
    } cases[] = {
        {"newest revision by someone off the list", u"Проверка обновлений"_s, false, {}},
        {"newest revision by an editor", u"Правка редактора"_s, true, QDateTime(QDate(2012, 5, 6), QTime(7, 8, 9), Qt::UTC)},
        {"a title with an ampersand", u"A &amp; B"_s, true, QDateTime(QDate(2013, 1, 1), QTime(12, 0), Qt::UTC)},
        {"no such page", u"Нет такой страницы"_s, false, {}},
    };
    std::vector<std::unique_ptr<TZvSearchArticle>> owned;
    std::vector<TZvSearchArticle*> articles;
    for (const Case& c : cases) {
        // Ids follow position from 1. owned keeps the articles alive, while articles holds the raw
        // pointers the call takes.
        auto a = std::make_unique<TZvSearchArticle>(static_cast<qint32>(owned.size() + 1));
        a->id_group = 2;
        a->id_book = 30;
        a->wikititle = c.wikititle;
        // Every article has the same group, book and parname, which is why they share a single
        // corrections title.
        a->parname = u"x"_s;
        a->versiondate = DateToDateTime(QDate(2009, 1, 1));
        articles.push_back(a.get());
        owned.push_back(std::move(a));
    }
    // Each article's page, and the corrections title they share (same book and name) once.
    EXPECT_EQ(CheckArticlesForUpdates(session, articles), qsizetype(std::size(cases)) + 1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(articles[i]->SomethingNeedsUpdate, cases[i].flagged) << cases[i].label;
        EXPECT_EQ(articles[i]->articleNeedUpdate, cases[i].flagged) << cases[i].label;
        if (cases[i].flagged) {
            EXPECT_EQ(DateTimeToQDateTime(articles[i]->updateversiondate), cases[i].revision) << cases[i].label;
        }
    }
}

}  // namespace
