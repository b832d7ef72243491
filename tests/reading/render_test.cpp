// Stored markup to the HTML body of an article.

#include "reading/article_page.h"
#include "reading/article_render.h"

#include "reading_fixture.h"

using namespace velmar;
using namespace velmar::test;
using namespace Qt::StringLiterals;

namespace {

// Titles as addresses hold them: UTF-8, percent-encoded.
const QString kFirePath = u"%D0%9E%D0%B3%D0%BD%D0%B5%D0%BD%D0%BD%D1%8B%D0%B9_%D0%BF%D1%83%D1%82%D1%8C"_s;  // Огненный_путь
const QString kWikiPage = u"%D0%A1%D1%82%D1%80%D0%B0%D0%BD%D0%B8%D1%86%D0%B0_%D0%B2%D0%B8%D0%BA%D0%B8"_s;  // Страница_вики
const QString kBookOfLight2 = u"%D0%9A%D0%BD%D0%B8%D0%B3%D0%B0_%D0%A1%D0%B2%D0%B5%D1%82%D0%B0,_2"_s;  // Книга_Света,_2
const QString kOther = u"%D0%94%D1%80%D1%83%D0%B3%D0%BE%D0%B5"_s;  // Другое

// Article 12 is the target of corpus links and index title 7 resolves encyclopedia links. Article
// 40 in book 20 is the article whose text is rendered.
class RenderTest : public testing::Test, protected ReadingWorld {
protected:
    RenderTest() {
        letter = addArticle(12, 20, 2, u"Письмо о свете"_s);
        addIndexTitle(7, u"Огненный путь"_s);
        text = addArticle(40, 20, 3, u"Статья"_s);
    }
    // Passes deltgs, wiki, links and refs through in that order. By default deltgs, links and refs
    // are on and wiki is off.
    QString render(const QString& tx, bool deltgs = true, bool wiki = false, bool links = true, bool refs = true) {
        return StandartChangings(*text, ctx, tx, deltgs, wiki, links, refs);
    }
    TZvSearchArticle* letter = nullptr;
    TZvSearchArticle* text = nullptr;
};

// "#artidN#" links become internal "[artidx:N]" addresses. "#N#" links and plain links point to
// the wiki server, with the title percent-encoded and blanks as "_". An unknown index id leaves
// only the text, and hiding links leaves the shown text. With wiki set, ids turn back into page
// names; with deltgs off the markup is untouched.
TEST_F(RenderTest, LinksInTheirThreeForms) {
    struct Case {
        QString input;
        bool deltgs, wiki, links;
        QString expected;
        const char* label;
    };
    const Case cases[] = {
        {u"[[#artid12#|см]]"_s, true, false, true, u"<a href=\"[artidx:12]\">см</a>"_s, "corpus link shown"},
        {u"[[#artid12#|см]]"_s, true, false, false, u"см"_s, "corpus link hidden"},
        {u"[[#7#| путь ]]"_s, true, false, true,
         u"<a href=\"http://127.0.0.1:8080/index.php?title="_s + kFirePath + u"\"> путь </a>"_s,
         "encyclopedia link: blanks of the title as _"},
        {u"[[#7#|путь]]"_s, true, false, false, u"путь"_s, "encyclopedia link hidden"},
        {u"[[#99#|нет]]"_s, true, false, true, u"нет"_s, "unknown index title: plain text"},
        {u"[[Страница вики|тут]]"_s, true, false, true,
         u"<a href=\"http://127.0.0.1:8080/index.php?title="_s + kWikiPage + u"\">тут</a>"_s, "plain link shown"},
        {u"[[Страница вики]]"_s, true, false, false, u"Страница вики"_s, "plain link without bar, hidden"},
        {u"[[Стр \"1\"|к]]"_s, true, false, true,
         u"<a href=\"http://127.0.0.1:8080/index.php?title=%D0%A1%D1%82%D1%80_%221%22\">к</a>"_s,  // Стр_"1"
         "a quote cannot end the address"},
        {u"[[#7#|путь]]"_s, true, true, true, u"[[Огненный_путь|путь]]"_s, "encyclopedia link in wiki format"},
        {u"[[#artid12#|см]]"_s, true, true, true, u"[[Письмо о свете|см]]"_s, "corpus link in wiki format: its page"},
        {u"[[#7#|путь]]"_s, false, false, true, u"[[#7#|путь]]"_s, "tags kept"},
        {u"а [[#7#|б"_s, true, false, true, u"а [[#7#|б"_s, "unclosed link left"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(render(c.input, c.deltgs, c.wiki, c.links), c.expected);
    }
}

// ctx picks up the change made to params after it was built, and the server's trailing "/" is not
// doubled.
TEST_F(RenderTest, LinksFollowTheServerSetting) {
    params.WikiServer = u"https://wiki.example.org/"_s;
    EXPECT_EQ(render(u"[[#7#|п]]"_s),
              u"<a href=\"https://wiki.example.org/index.php?title="_s + kFirePath + u"\">п</a>"_s);
}

// Footnotes are numbered from 1 in order of appearance. Each becomes a superscript link to its
// note, and the notes follow the text under a separator heading with their surrounding blanks
// trimmed. With refs off the "<ref>" markup stays.
TEST_F(RenderTest, TwoFootnotes) {
    const QString out = render(u"А<ref> первая </ref> б<ref>вторая</ref>."_s);
    EXPECT_EQ(out,
              u"А<sup id=\"_ref-1\"><a href=\"#_note-1\" style=\"font-size: 87%;\">[1]</a></sup>"
              u" б<sup id=\"_ref-2\"><a href=\"#_note-2\" style=\"font-size: 87%;\">[2]</a></sup>."
              u"<h2 style=\"font-size: 15px; text-indent: 0px; \">___________________________</h2>"
              u"<li id=\"_note-1\"><span style=\"font-size: 14px\"><a href=\"#_ref-1\" >1.^</a> первая</span></li>"
              u"<li id=\"_note-2\"><span style=\"font-size: 14px\"><a href=\"#_ref-2\" >2.^</a> вторая</span></li>"_s);
    EXPECT_EQ(render(u"А<ref>x</ref>"_s, true, false, true, false), u"А<ref>x</ref>"_s) << "footnotes off";
}

// The first heading other than the notes heading is removed, together with every repetition of it.
// The notes heading keeps its wiki form. Other headings of two to six balanced signs, alone on
// their line, become h2 to h6 with blanks trimmed.
TEST_F(RenderTest, Headings) {
    struct Case {
        QString input;
        QString expected;
        const char* label;
    };
    const Case cases[] = {
        {u"== Глава ==\r\nТекст == Глава =="_s, u"\r\nТекст "_s, "every repetition of the first heading"},
        {u"Текст\r\n== {{PrimText}} ==\r\n== Вторая ==\r\nх"_s, u"Текст\r\n== {{PrimText}} ==\r\n\r\nх"_s,
         "the notes heading stays, the next heading goes"},
        {u"== {{PrimText}} ==\r\nа"_s, u"== {{PrimText}} ==\r\nа"_s, "only the notes heading"},
        {u"== Глава ==\r\n== Вторая ==\r\n=== Т ===\r\n==== Ч ====\r\n===== П =====\r\n====== Ш ======"_s,
         u"\r\n<h2>Вторая</h2>\r\n<h3>Т</h3>\r\n<h4>Ч</h4>\r\n<h5>П</h5>\r\n<h6>Ш</h6>"_s,
         "the headings after the first become HTML headings of their level"},
        {u"== Глава ==\r\nа\r\n  ===  Слово Огня  === \r\nб\n=== [[#7#|Путь]] ===\n"_s,
         u"\r\nа\r\n<h3>Слово Огня</h3>\r\nб\n<h3><a href=\"http://127.0.0.1:8080/index.php?title="_s + kFirePath +
             u"\">Путь</a></h3>\n"_s,
         "blanks around a heading, a bare LF, a link in a heading"},
        {u"== Глава ==\r\n=== Б ==\r\n== В ===\r\n======= Семь =======\r\n====\r\n== ==\r\nа == Г == б"_s,
         u"\r\n=== Б ==\r\n== В ===\r\n======= Семь =======\r\n====\r\n== ==\r\nа == Г == б"_s,
         "unbalanced signs, more than six, no text, or text beside it: left as they are"},
        {u"== Глава ==\r\nа\r\n== {{PrimText}} ==\r\nб\r\n=== Ещё ==="_s,
         u"\r\nа\r\n== {{PrimText}} ==\r\nб\r\n<h3>Ещё</h3>"_s, "the notes heading keeps its wiki form"},
        {u"=== Глава ===\r\nа\r\n=== Глава ==="_s, u"\r\nа\r\n"_s,
         "a first heading of three signs goes whole, with its repetition"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(render(c.input), c.expected);
    }
    // A wiki-format upload and a render with deltgs off both still remove the first heading but
    // convert no others.
    const QString second = u"== Глава ==\r\n=== Т ==="_s;
    EXPECT_EQ(render(second, true, true), u"\r\n=== Т ==="_s) << "an upload keeps the wiki headings";
    EXPECT_EQ(render(second, false), u"\r\n=== Т ==="_s) << "so does the view that shows the markup";
}

// Line breaks become "<br>\n" for book 15 but not for book 16, and a break inside a tag is left as
// it is.
TEST_F(RenderTest, LineBreaksOnlyForEarlyBooksAndOutsideTags) {
    const QString in = u"а\r\nб<p\r\nclass=x>в\r\n"_s;
    text->id_book = 15;
    EXPECT_EQ(render(in), u"а<br>\nб<p\r\nclass=x>в<br>\n"_s);
    text->id_book = 16;
    EXPECT_EQ(render(in), in);
}

TEST_F(RenderTest, PictureSourcesBecomeAbsolute) {
    // mid(1) drops the first character of the program path, since the base already ends in "/".
    const QString base = u"file://localhost/"_s + program().mid(1);
    EXPECT_EQ(render(u"<img src=images/12/р.jpg > и <img src=\"images/4/с.png\">"_s),
              u"<img src=\""_s + base + u"images/12/р.jpg\" > и <img src=\""_s + base + u"images/4/с.png\">"_s);
    EXPECT_TRUE(messages().isEmpty());

    const QString bad = u"<img src=\"http://x/y.png\"> <img src=images/1/a.jpg >"_s;
    EXPECT_EQ(render(bad), bad) << "images after the bad one are left";
    EXPECT_EQ(messages(), QStringList{u"Ошибка при обработке картинки"_s});
}

// Verse 50 in book 1 has no wiki title, so its title "Книга Света, 2" comes from bookname and
// newpname, and its page link uses that title.
TEST_F(RenderTest, ArticleBody) {
    auto* verse = addArticle(50, 1, 1, QString(), u"Стих [[#7#|путь]]"_s);
    verse->bookname = u"Книга Света"_s;
    verse->newpname = u"2"_s;
    const QString page = u"'http://127.0.0.1:8080/index.php?title="_s + kBookOfLight2 + u"'"_s;
    const QString link = u"<a href=\"http://127.0.0.1:8080/index.php?title="_s + kFirePath + u"\">путь</a>"_s;
    struct Case {
        TGenerateOptions o;
        QString expected;
        const char* label;
    };
    // Options are designated initialisers of TGenerateOptions. For book 1 the gap is "<br><br>"
    // after a linked title and "\r\n\r\n" after a plain one. In wiki format there is no gap, and
    // the title becomes "[[name]]" or bold text.
    const Case cases[] = {
        {{}, u"<body><a href="_s + page + u"><b><i>Книга Света, 2</i></b></a> <br><br>Стих "_s + link + u"</body>"_s,
         "title as link, gap of book 1 as line breaks"},
        {{.artnameislink = false}, u"<body><b><i>Книга Света, 2</i></b> \r\n\r\nСтих "_s + link + u"</body>"_s,
         "plain title"},
        {{.addtext = false}, u"<body><a href="_s + page + u"><b><i>Книга Света, 2</i></b></a> </body>"_s,
         "title only"},
        {{.ShowLinks = false, .wikiformat = true}, u"[[Книга Света, 2]] Стих путь"_s, "wiki format"},
        {{.artnameislink = false, .wikiformat = true}, u"<b>Книга Света, 2</b> Стих [[Огненный_путь|путь]]"_s,
         "wiki format, plain title"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(GenerateForWebBrowser(*verse, ctx, c.o), c.expected);
    }

    // Article 51 in book 5 gets no gap between title and text.
    auto* other = addArticle(51, 5, 3, u"Другое"_s, u"Т"_s);
    EXPECT_EQ(GenerateForWebBrowser(*other, ctx, {}),
              u"<body><a href='http://127.0.0.1:8080/index.php?title="_s + kOther +
                  u"'><b><i>Другое</i></b></a> Т</body>"_s)
        << "books 2 to 15 have no gap";
}

// The English text appears only with a context built with a third argument of true, and not when
// ispodborka is set. It follows a rule, each line indented by seven non-breaking blanks, with tabs
// dropped.
TEST_F(RenderTest, EnglishTextOnlyInEditorMode) {
    auto* verse = addArticle(50, 1, 1, QString(), u"Т"_s);
    verse->bookname = u"К"_s;
    verse->newpname = u"1"_s;
    verse->pareng = u"one\r\ntwo\r\n\tthree"_s;
    const QString nb = u"&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;"_s;
    const QString plain = GenerateForWebBrowser(*verse, ctx, {.artnameislink = false});
    EXPECT_FALSE(plain.contains(u"one"_s));

    TRenderContext editor{corpus(), params, true};
    EXPECT_EQ(GenerateForWebBrowser(*verse, editor, {.artnameislink = false}),
              plain + u"<br><br><hr>"_s + nb + u"one<br>"_s + nb + u"two<br>"_s + nb + u"three"_s);
    EXPECT_EQ(GenerateForWebBrowser(*verse, editor, {.artnameislink = false, .ispodborka = true}), plain);
}

// The page starts with a Windows-1251 meta line and a style taken from params. BgColor 0xE0F0FF
// appears as "#FFF0E0", with its first and last bytes swapped. The term matches regardless of
// case, is counted once and is listed with its count; with HighlightSearch off the count is 0.
TEST_F(RenderTest, ArticlePageHasTheViewHeadAndMarkedHits) {
    params.FontSize = 12;
    params.FontName = u"PT Serif"_s;
    params.BgColor = 0xE0F0FF;
    auto* a = addArticle(60, 20, 3, u"Огонь"_s, u"огонь горит"_s);
    const THighlightResult r = BuildArticlePage(*a, ctx, {u"ГОРИТ"_s}, true, true);
    EXPECT_TRUE(r.page.startsWith(
        u"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\"><style> body{ color:black; "
        u"font-size:12pt; font-family:PT Serif; background-color:#FFF0E0; }</style><body>"_s))
        << r.page.toStdString();
    EXPECT_EQ(r.count, 1);
    EXPECT_EQ(r.summary, u"ГОРИТ (1)  "_s);

    params.HighlightSearch = false;
    EXPECT_EQ(BuildArticlePage(*a, ctx, {u"ГОРИТ"_s}, true, true).count, 0) << "highlighting switched off";
}

}  // namespace
