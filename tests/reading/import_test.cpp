// Downloaded wiki text to stored markup.

#include "reading/import_normalisation.h"

#include "common/text_file.h"
#include "reading_fixture.h"

using namespace velmar;
using namespace velmar::test;
using namespace Qt::StringLiterals;

namespace {

class ContentImportTest : public testing::Test, protected ReadingWorld {
protected:
    // Article 12 and index title 7 are the names that the link cases turn into "#artid12#" and
    // "#7#". With 7 as the only index id, a title created later gets id 8.
    ContentImportTest() {
        addArticle(12, 3, 3, u"Письмо о свете"_s);
        addIndexTitle(7, u"Огненный путь"_s);
    }
    // Processes a copy in place and returns it. The boolean result is dropped, so cases that must
    // check for failure call StandartContentProcessing directly.
    QString import(QString s) {
        StandartContentProcessing(s, corpus());
        return s;
    }
};

TEST_F(ContentImportTest, Normalisation) {
    struct Case {
        QString input;
        QString expected;
        const char* label;
    };
    // Each row is checked on its own. For example, "&amp;lt;b&amp;gt;" ends as "&lt;b&gt;" while
    // "&lt;i&gt;" ends as "<i>": references are decoded once, so a doubly escaped tag stays text.
    // The verse case cuts at the translation template and then drops the remaining "\r\n".
    const Case cases[] = {
        {u"Текст [[Category:Книги]]ещё[[Категория:Письма]]"_s, u"Текст ещё"_s, "categories of both languages"},
        {u"{{ShlokaNext|1}}А{{BookPostEdit}}Б{{LetterPostEdit|x}}"_s, u"АБ"_s, "framing templates"},
        {u"Стих\r\n{{PerevodStroki}}\r\nперевод"_s, u"Стих"_s, "cut before the translation, trailing line end gone"},
        {u"Текст<ref>сн</ref>\r\n== {{PrimText}} ==\r\n<references/>"_s, u"Текст<ref>сн</ref>"_s,
         "cut before the notes heading"},
        {u"&quot;а&quot; 5&#37; <span style='font-family:\"Courier New\";'>к</span> \t "_s,
         u"\"а\" 5% <span style=''>к</span>"_s, "quotes, percent, the Courier font, trailing blanks and controls"},
        {u"a &amp;lt;b&amp;gt; &lt;i&gt;"_s, u"a &lt;b&gt; <i>"_s, "an escaped entity stays text, not a tag"},
        {u"\u0001\u0002{{OpenShloka}}{{Opentagp}}{{{1}}}Стих{{Closetagp}}{{CloseShloka}}\r\n"_s, u"Стих"_s,
         "framed verse: five frame templates, two leading controls and the last two characters"},
        {u"см. [[Письмо о свете|письмо]] и [[Огненный путь]]"_s, u"см. [[#artid12#|письмо]] и [[#7#|Огненный путь]]"_s,
         "links to a corpus article and to a known index title"},
        {u"[[#artid3#|уже]] [[#5#|тоже]]"_s, u"[[#artid3#|уже]] [[#5#|тоже]]"_s, "links in id form stay"},
        {u"[[Изображение:рисунок_12.jpg]] и [[Изображение:схема_4.png|мини|Подпись]]"_s,
         u"<img src=images/12/рисунок.jpg > и <img src=images/4/схема.png >"_s, "pictures, options after the name"},
    };
    // SCOPED_TRACE adds the row's label to any failure, so the failing row can be told apart.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(import(c.input), c.expected);
    }
    // None of the rows may leave an error message with the corpus.
    EXPECT_TRUE(messages().isEmpty());
}

// Passing entitiesDecoded as true declares the references already decoded. Escaped markup and
// "&amp;" are then kept as given, while categories are still removed.
TEST_F(ContentImportTest, DecodedTextIsNotDecodedAgain) {
    // The API reader decodes the answer's references once; the wiki text
    // "&lt;b&gt;" then stays literal, it never becomes a tag.
    struct Case {
        QString input;
        QString expected;
        const char* label;
    };
    const Case cases[] = {
        {u"a &lt;b&gt; и 50%"_s, u"a &lt;b&gt; и 50%"_s, "escaped markup stays text"},
        {u"x &amp; y &amp;lt;"_s, u"x &amp; y &amp;lt;"_s, "an escaped ampersand stays"},
        {u"<b>жирный</b> [[Category:К]]"_s, u"<b>жирный</b>"_s, "real markup stays, categories go"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QString s = c.input;
        // Every input here has balanced braces, so the call returns true.
        EXPECT_TRUE(StandartContentProcessing(s, corpus(), /*entitiesDecoded=*/true));
        EXPECT_EQ(s, c.expected);
    }
}

// Only double braces are counted, so "{{{1}}}" passes and single braces or "{|" "|}" table markup
// are ignored. A closing pair before its opening pair, an extra closing pair, or a missing one
// fails.
TEST(TemplateBraces, Balance) {
    struct Case {
        QString text;
        bool balanced;
    };
    const Case cases[] = {
        {u""_s, true},
        {u"{{a}} {{b|{{c}}}}"_s, true},
        {u"{{{1}}}"_s, true},
        {u"{{LetterInfo|a|b"_s, false},
        {u"}}{{"_s, false},
        {u"{{a}}}}"_s, false},
        {u"{ } {| таблица |}"_s, true},
    };
    for (const Case& c : cases) EXPECT_EQ(TemplateBracesBalanced(c.text), c.balanced) << c.text.toStdString();
}

// The first link to an unknown name adds an index title with the next free id. The second link to
// the same name finds that title instead of making another.
TEST_F(ContentImportTest, LinkToAnUnknownPageCreatesAnIndexTitle) {
    const QString text = import(u"Смотри [[Новая страница|здесь]] и снова [[Новая страница]]"_s);
    const TZvSearchArticle* created = corpus().GetIndexArticleByName(u"Новая страница"_s);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->Fid, 8) << "the next free index id";
    EXPECT_EQ(text, u"Смотри [[#8#|здесь]] и снова [[#8#|Новая страница]]"_s)
        << "the second link finds the title made by the first";
    // Two index titles are expected: the fixture's id 7 and the new id 8.
    EXPECT_EQ(corpus().all_index_articles.size(), 2u);
    // The new title is also written to data/artlist.txt under the home folder, as a
    // semicolon-separated line starting with its id and title.
    const QStringList saved = loadStringList(home.file(u"data/artlist.txt"_s));
    EXPECT_TRUE(saved.contains(u"8;Новая страница;1;0"_s)) << saved.join(u'|').toStdString();
}

// An unbalanced template makes the call return false and leave one error message. Categories are
// stripped before the check, so they are gone, but templates and links stay unprocessed.
TEST_F(ContentImportTest, UnbalancedTemplateLeavesTheTextAsBeforeAndSaysSo) {
    QString s = u"[[Category:X]]{{ShlokaNext|1}}Текст {{BookPostEdit|без конца [[Огненный путь]]"_s;
    EXPECT_FALSE(StandartContentProcessing(s, corpus()));
    EXPECT_EQ(messages(), QStringList{u"ошибка! в тексте нарушен баланс скобок {{ }}"_s});
    EXPECT_EQ(s, u"{{ShlokaNext|1}}Текст {{BookPostEdit|без конца [[Огненный путь]]"_s)
        << "categories were already gone; the templates and links are untouched";
}

// An element with no closing "]]" stays as written and ends its pass. A complete link before it is
// still converted, but nothing after it is scanned.
TEST_F(ContentImportTest, UnclosedElementsEndTheirLoops) {
    struct Case {
        QString input;
        QString expected;
        const char* label;
    };
    const Case cases[] = {
        {u"а [[Category:Книги"_s, u"а [[Category:Книги"_s, "unclosed category"},
        {u"а [[Category:X]] б [[Категория:Y"_s, u"а  б [[Категория:Y"_s, "closed then unclosed category"},
        {u"а [[Изображение:р_1.jpg"_s, u"а [[Изображение:р_1.jpg"_s, "unclosed picture"},
        {u"а [[Огненный путь]] [[без конца"_s, u"а [[#7#|Огненный путь]] [[без конца"_s, "unclosed link ends the scan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(import(c.input), c.expected);
    }
    // RemoveCategories on its own also returns an unclosed category unchanged.
    EXPECT_EQ(RemoveCategories(u"x[[Category:a"_s), u"x[[Category:a"_s);
}

}  // namespace
