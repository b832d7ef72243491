// The wiki texts made from article records: the text page, the main page,
// navigation, contents and the scan page numbers.

#include "common/qstring_printer.h"
#include "corpus/corpus.h"
#include "sync/article_upload.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace velmar;
using namespace Qt::StringLiterals;

namespace {

// A small corpus: book 1 (canon), book 30 and 31 (letters), book 88, book 5
// (group 3), book 60 (group 6); index titles 2 and 7.
class UploadCorpus : public ::testing::Test {
protected:
    // Each test gets its own corpus in a fresh temporary directory. Two index titles, 2 and 7, are
    // registered in all_index_articles so that the link markers [[#2#]] and [[#7#]] in article
    // text have something to resolve to.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        corpus = std::make_unique<TCorpus>(dir.path());
        auto title = [&](qint32 id, const QString& name) {
            auto t = std::make_unique<TZvSearchArticle>(id);
            // An index title belongs to no book, so id_book is -1. These records go to
            // all_index_articles, never to allarticles, so they take no part in navigation or
            // contents.
            t->id_book = -1;
            t->wikititle = name;
            corpus->all_index_articles.push_back(std::move(t));
        };
        title(2, u"Путь"_s);
        // The ampersand checks that a title is put into a link as raw text, with no entity
        // encoding.
        title(7, u"Огонь & свет"_s);
    }

    // Builds one article record, hands ownership to corpus->allarticles and returns a reference to
    // it. The record lives behind a unique_ptr, so a reference taken from an earlier add stays
    // valid when later calls make the vector grow. Empty newpname and wikititle mean "none", as
    // used for letters and book texts.
    TZvSearchArticle& add(qint32 id, qint32 book, qint32 group, qint32 order, const QString& bookname,
                          const QString& newpname = {}, const QString& wikititle = {}) {
        auto a = std::make_unique<TZvSearchArticle>(id);
        a->id_book = book;
        a->id_group = group;
        a->id_order = order;
        a->bookname = bookname;
        a->newpname = newpname;
        a->wikititle = wikititle;
        corpus->allarticles.push_back(std::move(a));
        return *corpus->allarticles.back();
    }

    // Declared before corpus on purpose: members are destroyed in reverse order, so the corpus
    // goes before its directory is removed.
    QTemporaryDir dir;
    std::unique_ptr<TCorpus> corpus;
};

// A group 1 article of book 1 is a verse. Its text is wrapped in OpenShloka/CloseShloka, each
// non-empty line becomes an Opentagp…Closetagp paragraph, and only the first paragraph carries the
// {{{1}}} parameter.
TEST_F(UploadCorpus, VerseTextPage) {
    struct Case {
        const char* label;
        QString text;
        QString expected;
    } cases[] = {
        {"two lines: the first carries the parameter",
         u"a\r\nb"_s,
         u"{{OpenShloka}}\r\n{{Opentagp}}{{{1}}}a{{Closetagp}}\r\n{{Opentagp}}b{{Closetagp}}\r\n{{CloseShloka}}"_s},
        {"a trailing line end adds no paragraph", u"a\r\n"_s,
         u"{{OpenShloka}}\r\n{{Opentagp}}{{{1}}}a{{Closetagp}}\r\n{{CloseShloka}}"_s},
        {"empty lines vanish", u"a\r\n\r\n\r\nb"_s,
         u"{{OpenShloka}}\r\n{{Opentagp}}{{{1}}}a{{Closetagp}}\r\n{{Opentagp}}b{{Closetagp}}\r\n{{CloseShloka}}"_s},
        {"&amp; becomes &, &quot; a quote, percent stays single", u"A &amp; B &quot;50%&quot;"_s,
         u"{{OpenShloka}}\r\n{{Opentagp}}{{{1}}}A & B \"50%\"{{Closetagp}}\r\n{{CloseShloka}}"_s},
        {"a picture of the canon lives under Book0_", u"<IMG src=\"images/0/lotus.gif\" width=10>"_s,
         u"{{OpenShloka}}\r\n{{Opentagp}}{{{1}}}[[Изображение:Book0_lotus.gif]]{{Closetagp}}\r\n{{CloseShloka}}"_s},
    };
    // One record serves every case; only parcont1 changes between conversions, so neighbours and
    // titles stay fixed.
    TZvSearchArticle& a = add(10, 1, 1, 1, u"Книга Света"_s, u"1.1"_s, u"КС 1.1"_s);
    for (const Case& c : cases) {
        a.parcont1 = c.text;
        // The label streamed after the check names the failing case in the test output.
        EXPECT_EQ(ConvertArticleToWiki(a, *corpus), c.expected) << c.label;
    }
}

// Group 4 takes no verse wrapping, so these cases isolate the steps that run for every group: link
// resolution, tag cleanup and percent handling.
TEST_F(UploadCorpus, CommonStepsOnAnyGroup) {
    TZvSearchArticle& a = add(20, 9, 4, 1, u"Письма разных лет"_s, {}, u"Письмо 1"_s);  // group 4: text as it is
    // Article 21 is the target of the [[#artid21#|…]] marker, which resolves to its wikititle.
    add(21, 1, 1, 1, u"Книга Света"_s, u"1.1"_s, u"КС 1.1"_s);
    struct Case {
        const char* label;
        QString text;
        QString expected;
    } cases[] = {
        {"a link to a title", u"[[#2#|пути]]"_s, u"[[Путь|пути]]"_s},
        {"a link to a title with &", u"[[#7#]]"_s, u"[[Огонь & свет]]"_s},
        {"a link to an article", u"см. [[#artid21#|стих]]"_s, u"см. [[КС 1.1|стих]]"_s},
        {"an unknown id stays", u"[[#999#|x]] [[#2#]]"_s, u"[[#999#|x]] [[Путь]]"_s},
        {"an anchor link stays", u"[[#Примечания|прим.]] и [[#2#|п]]"_s, u"[[#Примечания|прим.]] и [[Путь|п]]"_s},
        {"anchors become spans, Word tags go", u"<a href=x>y</a><o:p></o:p>"_s, u"<span href=x>y</span>"_s},
        {"a picture without a source stays", u"<img alt=x>"_s, u"<img alt=x>"_s},
        {"percent signs are never doubled", u"50% и 100%%"_s, u"50% и 100%%"_s},
    };
    // The same record is reused, so each case sees the same corpus, with article 21 and both index
    // titles present.
    for (const Case& c : cases) {
        a.parcont1 = c.text;
        EXPECT_EQ(ConvertArticleToWiki(a, *corpus), c.expected) << c.label;
    }
}

// Book 30 letters get a LetterInfo header, a footnote block and several categories. Article 29
// (order 5) is the previous letter. Article 31, with order 10000000, is excluded from being next,
// so the next slot in LetterPostEdit stays empty.
TEST_F(UploadCorpus, LetterOfBook30HasItsCategories) {
    add(29, 30, 2, 5, u"Письма 1931 года"_s, {}, u"Письмо 0"_s);
    TZvSearchArticle& a = add(30, 30, 2, 10, u"Письма 1931 года"_s, {}, u"Письмо 1"_s);
    add(31, 30, 2, 10000000, u"Письма 1931 года"_s, {}, u"Приложение"_s);  // never a next article
    // The body tags are stripped from the output. The <ref> makes the converter append
    // PerevodStroki, a PrimText heading and <references/>.
    a.parcont1 = u"<body>Текст<ref>прим</ref></body>"_s;
    // linktoscan1 becomes a category of its own, the last but one in the expected text.
    a.linktoscan1 = u"1931"_s;
    a.letterfrom = u"А"_s;
    a.letterto = u"Б"_s;
    a.letterdate = u"1.1.1931"_s;
    a.letterizd = u"Изд"_s;
    a.letterfromaddr = u"Москва"_s;
    a.lettertoaddr = u"Рига"_s;
    // LetterInfo takes its fields in this order: from, to, date, publisher, sender's address,
    // addressee's address. In the navigation the previous title has spaces turned into
    // underscores, and the contents link is "bookname, Оглавление".
    EXPECT_EQ(ConvertArticleToWiki(a, *corpus),
              u"{{LetterInfo|А|Б|1.1.1931|Изд|Москва|Рига}}Текст<ref>прим</ref>\r\n{{PerevodStroki}}\r\n"
              "== {{PrimText}} ==\r\n<references/>"
              "{{LetterPostEdit|Письмо_0|Письма 1931 года, Оглавление|}}\r\n"
              "\r\n[[Категория:Источники]]\r\n[[Категория:Письма семьи Тарвен]]\r\n[[Категория:1931]]\r\n"
              "[[Категория:Письма Л.С.Тарвена]]\r\n[[Категория:Письма 1931 года]]"_s);

    // With the footnote heading already there, only the list is added.
    a.parcont1 = u"Текст<ref>прим</ref>{{PrimText}}"_s;
    // A linktoscan1 value containing pipes must not produce a category.
    a.linktoscan1 = u"|empty date|"_s;
    const QString text = ConvertArticleToWiki(a, *corpus);
    // When the text already has the PrimText heading, an empty line takes the heading's place
    // before <references/>.
    EXPECT_TRUE(text.contains(u"{{PrimText}}\r\n{{PerevodStroki}}\r\n\r\n<references/>{{LetterPostEdit"_s)) << text.toStdString();
    EXPECT_FALSE(text.contains(u"[[Категория:|empty date|]]"_s)) << text.toStdString();
}

// Each case checks the end of a page: which navigation template is used, whether the family
// category appears, the author category for the book, and the category named after bookname.
TEST_F(UploadCorpus, CategoriesByBook) {
    struct Case {
        const char* label;
        qint32 book;
        qint32 group;
        QString author;  // "" when none
        bool family;
    } cases[] = {
        {"a letter of another book", 31, 2, u"[[Категория:Письма А.О.Тарвен]]"_s, true},
        {"book 37", 37, 2, u"[[Категория:Письма Д.Л.Тарвена]]"_s, true},
        {"book 40 is a book text", 40, 3, u"[[Категория:Тайная Доктрина]]"_s, false},
        {"books 42 to 44 have no author", 43, 5, {}, false},
    };
    for (const Case& c : cases) {
        // Ids of 100 plus the book number keep records distinct across cases. Each article is
        // alone in its book, so both navigation slots are empty.
        TZvSearchArticle& a = add(100 + c.book, c.book, c.group, 1, u"Книга"_s, {}, u"Стр"_s);
        a.parcont1 = u"Т"_s;
        const QString text = ConvertArticleToWiki(a, *corpus);
        const QString nav = c.family ? u"{{LetterPostEdit||Книга, Оглавление|}}"_s : u"{{BookPostEdit||Книга, Оглавление|}}"_s;
        // With no author, the author line is empty, which leaves two line ends in a row before the
        // bookname category.
        const QString tail = u"\r\n\r\n[[Категория:Источники]]\r\n"_s +
                             (c.family ? u"[[Категория:Письма семьи Тарвен]]"_s : QString()) + u"\r\n"_s + c.author +
                             u"\r\n[[Категория:Книга]]"_s;
        EXPECT_TRUE(text.endsWith(nav + tail)) << c.label << ": " << text.toStdString();
    }
}

// A letter's picture under images/31/ gets the Book31_ prefix, and the single-quoted src attribute
// is still recognized.
TEST_F(UploadCorpus, LetterPictureOfItsBook) {
    TZvSearchArticle& a = add(40, 31, 2, 1, u"Письма"_s, {}, u"П"_s);
    a.parcont1 = u"до <img src='images/31/p1.jpg'> после"_s;
    EXPECT_TRUE(ConvertArticleToWiki(a, *corpus).contains(u"до [[Изображение:Book31_p1.jpg]] после"_s));
}

// Book 1 holds orders 5, 7, 20, 9 and 10000001, added out of order. Neighbours must be picked by
// nearest id_order within the same book. Titles are "bookname, newpname" with spaces turned into
// underscores.
TEST_F(UploadCorpus, Navigation) {
    TZvSearchArticle& first = add(1, 1, 1, 5, u"Книга Света"_s, u"1.1"_s, u"КС 1.1"_s);
    TZvSearchArticle& middle = add(2, 1, 1, 7, u"Книга Света"_s, u"1.2"_s, u"КС 1.2"_s);
    add(3, 1, 1, 20, u"Книга Света"_s, u"1.4"_s, u"КС 1.4"_s);
    add(4, 1, 1, 9, u"Книга Света"_s, u"1.3"_s, u"КС 1.3"_s);
    add(5, 2, 1, 6, u"Книга Пути"_s, u"1"_s, u"КП 1"_s);  // another book: never a neighbour
    // Even above the 10000000 mark this article has a previous one: the nearest lower order is 20,
    // which is 1.4.
    TZvSearchArticle& last = add(6, 1, 1, 10000001, u"Книга Света"_s, u"прил"_s, u"КС прил"_s);
    TZvSearchArticle& contents88 = add(7, 88, 1, 1, u"Хроника"_s, u"1"_s, u"Х 1"_s);

    EXPECT_EQ(GetPreviousArticleTitle(first, *corpus), QString());
    EXPECT_EQ(GetNextArticleTitle(first, *corpus), u"Книга_Света,_1.2"_s);
    EXPECT_EQ(GetPreviousArticleTitle(middle, *corpus), u"Книга_Света,_1.1"_s);
    EXPECT_EQ(GetNextArticleTitle(middle, *corpus), u"Книга_Света,_1.3"_s) << "the nearest order, not the list order";
    EXPECT_EQ(GetPreviousArticleTitle(last, *corpus), u"Книга_Света,_1.4"_s);
    EXPECT_EQ(GetNextArticleTitle(last, *corpus), QString());
    // BookPostEdit takes previous, contents and next. The first article has no previous, so the
    // first slot is empty.
    EXPECT_EQ(GetNavigPaneForWiki(first, *corpus), u"{{BookPostEdit||Книга Света, Оглавление|Книга_Света,_1.2}}"_s);
    // Book 88's contents title uses ". Оглавление", where other books use ", Оглавление".
    EXPECT_EQ(GetWikiOglavlenieTitle(contents88), u"Хроника. Оглавление"_s);

    // Called on the middle article, it lists the whole book sorted by id_order: 5, 7, 9, 20,
    // 10000001 gives 1.1, 1.2, 1.3, 1.4, прил. Each line is a numbered wiki item ending in a space
    // and CRLF. Book 2's article is left out.
    EXPECT_EQ(GenerateContentsForBook(middle, *corpus),
              u"# [[Книга_Света,_1.1|Книга Света, 1.1]] \r\n# [[Книга_Света,_1.2|Книга Света, 1.2]] \r\n"
              "# [[Книга_Света,_1.3|Книга Света, 1.3]] \r\n# [[Книга_Света,_1.4|Книга Света, 1.4]] \r\n"
              "# [[Книга_Света,_прил|Книга Света, прил]] \r\n"_s);
}

TEST_F(UploadCorpus, MainPageOfAVerse) {
    add(1, 1, 1, 1, u"Книга Света"_s, u"1.1"_s, u"КС 1.1"_s);
    TZvSearchArticle& a = add(2, 1, 1, 2, u"Книга Света"_s, u"1.2"_s, u"КС 1.2"_s);
    // With id_order 2 the article has article 1 as its previous and no next, which is the p string
    // below.
    a.parname = u"1.2"_s;
    const QString p = u"Книга_Света,_1.1|Книга Света, Оглавление|"_s;
    const QString head = u"{{TocOrNot}} {{ShlokaPageHeader|"_s + p + u"}}{{TitleImage|1}}\r\n"
                         "{{ShlokaPreEdit}}{{КС_1.2|}}{{ShlokaPostEdit|"_s + p + u"}}\r\n"_s;
    const QString foot = u"{{ShlokaPageFooter|"_s + p + u"}}\r\n[[Category:Учение]]\r\n[[Category:Книга Света]]"_s;

    // Sections that are empty, or only an empty paragraph, are left out.
    a.comments = u"<p></p>"_s;
    a.fromletters = u"  "_s;
    EXPECT_EQ(CreateShlokaMainPage(a, *corpus), head + foot);

    // Scan captions take their page numbers from the file names. For book 1 the Zov prefix is
    // dropped and the leading zeros are kept: Zov012.gif becomes стр.012.
    a.scans = QStringList{u"Zov012.gif"_s, u"Zov013.jpg"_s};
    a.corr_bylo = QStringList{u"было"_s};
    a.fromsymphony = u"с"_s;
    a.fromletters = u"п"_s;
    a.othersources = u"ц"_s;
    a.redactions = u"р"_s;
    a.comments = u"к"_s;
    // The sections appear in a fixed order, whatever order the fields were set in: scans,
    // corrections, symphony, letters, cites, redactions, comments. Each section ends with an empty
    // line.
    EXPECT_EQ(CreateShlokaMainPage(a, *corpus),
              head +
                  u"== {{ScanSectionName|1}} ==\r\n{{Pagescansbegin}}\r\n"
                  "{{PagescanList|Zov012.gif|Книга Света, стр.012}}{{PagescanList|Zov013.jpg|Книга Света, стр.013}}"
                  "\r\n{{Pagescansend}}\r\n"
                  "== {{IsprSectionName}} ==\r\n{{IspravlHeader}}\r\n{{Исправления1.2|fff|EBEEF2}}\r\n{{IspravlFooter}}\r\n\r\n"
                  "== {{SymSectionName}} ==\r\n{{OpenSym}}{{Symphony2}}{{CloseSym}}\r\n\r\n"
                  "== {{LettersSectionName}} ==\r\n{{LettersSectionHeader}}{{LettersSection2}}{{LettersSectionFooter}}\r\n\r\n"
                  "== {{CitesSectionName}} ==\r\n{{CitesSectionHeader}}{{CitesSection2}}{{CitesSectionFooter}}\r\n\r\n"
                  "== {{RedactionSectionName}} ==\r\n{{RedactionSectionHeader}}{{RedactionSection2}}{{RedactionSectionFooter}}\r\n\r\n"
                  "== {{CommentsSectionName}} ==\r\n{{CommentsSectionHeader}}{{CommSection2}}{{CommentsSectionFooter}}\r\n\r\n"_s +
                  foot);

    // Outside the canon only scans and corrections count, and no categories follow.
    TZvSearchArticle& other = add(3, 5, 3, 1, u"Разъяснения"_s, {}, u"Р 1"_s);
    // A comment on a group 3 article in book 5 must not yield a comment section.
    other.comments = u"к"_s;
    const QString page = CreateShlokaMainPage(other, *corpus);
    EXPECT_FALSE(page.contains(u"CommSection"_s)) << page.toStdString();
    // The page ends with the footer itself: empty neighbours and no category lines after it.
    EXPECT_TRUE(page.endsWith(u"{{ShlokaPageFooter||Разъяснения, Оглавление|}}"_s)) << page.toStdString();
}

// ArticleWikiText picks what an upload sends. Its bool chooses the text page or the main page,
// except for group 6, whose single page is the text between two navigation panes.
TEST_F(UploadCorpus, WhatAnUploadWrites) {
    TZvSearchArticle& a = add(1, 60, 6, 1, u"Хрестоматия"_s, {}, u"Урок 1"_s);
    a.parcont1 = u"Урок"_s;
    EXPECT_EQ(ArticleWikiText(a, *corpus, false), u"{{BookPostEdit||Хрестоматия, Оглавление|}}Урок{{BookPostEdit||Хрестоматия, Оглавление|}}"_s);
    EXPECT_EQ(ArticleWikiText(a, *corpus, true), ArticleWikiText(a, *corpus, false)) << "group 6 has one page";
    TZvSearchArticle& v = add(2, 1, 1, 1, u"Книга Света"_s, u"1.1"_s, u"КС 1.1"_s);
    v.parcont1 = u"a"_s;
    // For a verse, true gives the text page and false gives the main page.
    EXPECT_EQ(ArticleWikiText(v, *corpus, true), ConvertArticleToWiki(v, *corpus));
    EXPECT_EQ(ArticleWikiText(v, *corpus, false), CreateShlokaMainPage(v, *corpus));
}

// Books 1 to 14 each have a file-name prefix, and the page number is what follows it. For books 5
// and 9 the prefix includes the volume and hyphen, so Bespr1-44.gif gives 44.
TEST(ScanPages, PrefixTable) {
    struct Case {
        qint32 book;
        QString file;
        QString page;
    } cases[] = {
        {1, u"Zov012.gif"_s, u"012"_s},     {2, u"Ozar7.jpg"_s, u"7"_s},      {3, u"Ob10.gif"_s, u"10"_s},
        {4, u"Zv3.gif"_s, u"3"_s},          {5, u"Bespr1-44.gif"_s, u"44"_s}, {6, u"Bespr2-1.gif"_s, u"1"_s},
        {7, u"Ierar5.gif"_s, u"5"_s},       {8, u"Serdze9.jpg"_s, u"9"_s},    {9, u"MO1-100.gif"_s, u"100"_s},
        {10, u"MO2-2.gif"_s, u"2"_s},       {11, u"MO3-3.gif"_s, u"3"_s},     {12, u"Aum12.gif"_s, u"12"_s},
        {13, u"Brat8.gif"_s, u"8"_s},       {14, u"Sm_5.jpg"_s, u"5"_s},
        // Beyond the table: the digits at the end.
        {31, u"Book31_p12.jpg"_s, u"12"_s}, {15, u"titul.gif"_s, u"titul"_s},
    };
    // With no prefix and no trailing digits, the name without its extension is returned, as titul
    // shows.
    for (const Case& c : cases) EXPECT_EQ(ScanPageNumber(c.book, c.file), c.page) << c.book;
    EXPECT_EQ(ScanPrefixForBook(0), QString());
    EXPECT_EQ(ScanPrefixForBook(15), QString());
}

}  // namespace

namespace {

// A file that cannot be opened reads as an empty array, so a missing file and an empty one compare
// equal.
QByteArray bytesOf(const QString& name) {
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ApplyArticleUpload must move both version dates forward, clear articleNeedUpdate and save the
// book, but only when the upload succeeded, a checked revision time came back and the book's cache
// file can be written. Otherwise the record and the file stay as they were.
TEST_F(UploadCorpus, OnlyAWrittenAndCheckedPageChangesTheVersion) {
    const TDateTime oldVersion = DateToDateTime(QDate(2009, 1, 1));
    // The added quarter day gives the new version a time of day, so the save and reload must keep
    // the fraction.
    const TDateTime newVersion = DateToDateTime(QDate(2026, 12, 13)) + 0.25;
    struct Case {
        const char* label;
        bool ok;
        TDateTime checked;
        bool unreadableBook;  // the cache file was not read whole, so it must not be written
        bool updated;
    } cases[] = {
        {"written and checked", true, newVersion, false, true},
        {"rejected", false, newVersion, false, false},
        {"written, but the check found no trusted revision", true, 0, false, false},
        {"written, but the cache file may not be written", true, newVersion, true, false},
    };
    for (const Case& c : cases) {
        // A fresh home per case keeps one case's cache file from reaching the next.
        QTemporaryDir home;
        TCorpus corpus(home.path());
        auto a = std::make_unique<TZvSearchArticle>(7);
        a->id_book = 30;
        a->id_group = 2;
        a->versiondate = a->updateversiondate = oldVersion;
        a->articleNeedUpdate = true;
        corpus.allarticles.push_back(std::move(a));
        // Writes the book cache whose bytes the untouched-file check compares against.
        corpus.SaveBook(30);
        if (c.unreadableBook) {
            QFile f(corpus.bookCacheFile(30));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // The cache is overwritten with bytes that LoadBook cannot read whole, which marks the
            // book unreadable.
            f.write("\x05\x00\x00\x00 broken");
            f.close();
            corpus.LoadBook(30);
            ASSERT_TRUE(corpus.bookUnreadable(30));
            // The list is rebuilt so the target is again a single record with the old dates,
            // whatever LoadBook left in it.
            corpus.allarticles.clear();
            auto again = std::make_unique<TZvSearchArticle>(7);
            again->id_book = 30;
            again->versiondate = again->updateversiondate = oldVersion;
            again->articleNeedUpdate = true;
            corpus.allarticles.push_back(std::move(again));
        }
        TZvSearchArticle& target = *corpus.allarticles.back();
        // A snapshot taken before the call, to prove that the failure paths leave the file byte
        // for byte the same.
        const QByteArray before = bytesOf(corpus.bookCacheFile(30));
        TUploadResult r;
        r.ok = c.ok;
        r.checkedVersion = c.checked;
        // r is passed in and filled in place: versionUpdated and versionProblem are read back from
        // it.
        ApplyArticleUpload(corpus, target, r);
        EXPECT_EQ(r.versionUpdated, c.updated) << c.label;
        EXPECT_EQ(target.versiondate, c.updated ? newVersion : oldVersion) << c.label;
        EXPECT_EQ(target.updateversiondate, c.updated ? newVersion : oldVersion) << c.label;
        EXPECT_EQ(target.articleNeedUpdate, !c.updated) << c.label;
        if (c.updated) {
            // A second corpus over the same home reads the book from disk, proving the new date
            // was saved and not just set in memory.
            TCorpus reread(home.path());
            reread.LoadBook(30);
            ASSERT_NE(reread.GetArticleByID(7), nullptr) << c.label;
            EXPECT_EQ(reread.GetArticleByID(7)->versiondate, newVersion) << c.label;
        } else {
            EXPECT_EQ(bytesOf(corpus.bookCacheFile(30)), before) << c.label << ": the cache file is untouched";
        }
        if (c.unreadableBook) {
            // A write refused for an unreadable book must say why.
            EXPECT_FALSE(r.versionProblem.isEmpty()) << c.label;
        }
    }
}

}  // namespace
