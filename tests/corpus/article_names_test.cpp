// Encyclopedia page names of articles, and the dates an article derives from
// its fields.

#include "corpus/article.h"

#include "article_samples.h"
#include "home_fixture.h"

#include <gtest/gtest.h>

using namespace velmar;
using namespace velmar::test;

namespace {

// Day count on the OLE Automation date scale: the epoch day gives 0 and the next day 1.
double serial(int y, int m, int d) { return double(QDate(1899, 12, 30).daysTo(QDate(y, m, d))); }

TEST(WikiNames, PageNameKavAndDisplayForms) {
    struct Case {
        int group;
        int book;
        const char* bookname;
        const char* newpname;
        const char* wikititle;
        bool templatename;
        const char* name;
        const char* kav;
        const char* display;  // nullptr: not checked (it always uses the non-template name)
        const char* label;
    };
    // The page name escapes double quotes as %22 and '&' or "&amp;" as %26. The "Kav" form keeps
    // the quotes. Group 6 keeps quotes in both forms. In group 1, book 2 builds the name from
    // newpname with "Ч." dropped and dots turned into dashes.
    const Case cases[] = {
        {1, 2, "Книга Вельмар", "Ч.1.2", "ignored", false, "Книга_Вельмар,_1-2", "Книга_Вельмар,_1-2",
         "Книга Вельмар, 1-2", "book 2 drops Ч. and turns dots into dashes"},
        {1, 2, "Книга Вельмар", "3.4.5", "ignored", false, "Книга_Вельмар,_3-4-5", "Книга_Вельмар,_3-4-5",
         "Книга Вельмар, 3-4-5", "book 2 without the part prefix"},
        {1, 5, "Беседы о главном", "Ч.3.4", "ignored", false, "Беседы_о_главном,_Ч.3.4",
         "Беседы_о_главном,_Ч.3.4", "Беседы о главном, Ч.3.4", "other books of group 1 keep newpname as is"},
        {1, 5, "Беседы", "1", "  Статья \"Свет\"  ", true, "Статья_%22Свет%22", "Статья_\"Свет\"", nullptr,
         "template name is the trimmed title"},
        {3, 40, "x", "1", "Письмо \"А\" & ответ", false, "Письмо_%22А%22_%26_ответ", "Письмо_\"А\"_%26_ответ",
         "Письмо \"А\" & ответ", "other groups use the title, escaped"},
        {3, 40, "x", "1", "A &amp; B&C", false, "A_%26_B%26C", "A_%26_B%26C", "A & B&C",
         "&amp; and & both become %26"},
        {6, 60, "x", "1", "Цитата \"да\"", false, "Цитата_\"да\"", "Цитата_\"да\"", "Цитата \"да\"",
         "group 6 keeps double quotes"},
        {2, 2, "Письма", "Ч.1.2", "Письмо от 01.02.1930", false, "Письмо_от_01.02.1930",
         "Письмо_от_01.02.1930", "Письмо от 01.02.1930", "letters of book 2 still use the title"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TZvSearchArticle a(1);
        a.id_group = c.group;
        a.id_book = c.book;
        a.bookname = utf8(c.bookname);
        a.newpname = utf8(c.newpname);
        a.wikititle = utf8(c.wikititle);
        EXPECT_EQ(a.GetWikiArticleName(c.templatename), utf8(c.name));
        EXPECT_EQ(a.GetWikiArticleNameKav(c.templatename), utf8(c.kav));
        if (c.display) {
            EXPECT_EQ(a.LGetWikiArticleName(), utf8(c.display));
        }
    }
}

TEST(ArticleDates, MaxDateDependsOnTheBook) {
    struct Case {
        int book;
        double expected;
        const char* label;
    };
    // Only books 46 and 49 have their own limit; every other book, 47 included, shares one.
    const Case cases[] = {
        {46, serial(2009, 2, 15), "book 46"},
        {49, serial(2010, 2, 21), "book 49"},
        {1, serial(2008, 8, 20), "any other book"},
        {47, serial(2008, 8, 20), "neighbour of 46"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TZvSearchArticle a;
        a.id_book = c.book;
        EXPECT_EQ(a.maxdate(), c.expected);
    }
}

TEST(ArticleDates, LetterDateMovesLostCenturiesBack) {
    struct Case {
        const char* id_par;
        int currentYear;
        double expected;
        const char* label;
    };
    // A year after 2000 is moved back 100 years, so "35" or "2035" gives 1935, while the first day
    // of 2000 itself is kept. Text that is not a whole valid day, month and year gives 0.
    const Case cases[] = {
        {"05.03.2035", 2026, serial(1935, 3, 5), "four-digit year after 2000"},
        {"05.03.35", 2026, serial(1935, 3, 5), "two-digit year"},
        {"5.3.35", 2026, serial(1935, 3, 5), "no leading zeros"},
        {"12.07.1999", 2026, serial(1999, 7, 12), "1999 stays"},
        {"01.01.2000", 2026, serial(2000, 1, 1), "exactly 01.01.2000 is kept"},
        {"02.01.2000", 2026, serial(1900, 1, 2), "the day after is moved"},
        {"28.02.1899", 2026, serial(1899, 2, 28), "before the date epoch"},
        {"abc", 2026, 0, "not a date"},
        {"", 2026, 0, "empty"},
        {"31.02.1930", 2026, 0, "no such day"},
        {"12.1930", 2026, 0, "month and year only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(ParseLetterDate(utf8(c.id_par), c.currentYear), c.expected);
    }
}

}  // namespace
