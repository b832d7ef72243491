// The collection list, its file and the documents made of it.

#include "bookmarks/bookmark_ops.h"
#include "bookmarks/bookmark_xml.h"
#include "bookmarks/podborka.h"
#include "bookmarks/podborka_maker.h"
#include "common/cp1251.h"
#include "common/errors.h"
#include "common/text_file.h"

#include "reading/reading_fixture.h"

#include <QDir>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>

using namespace velmar;
using namespace velmar::test;
using namespace Qt::StringLiterals;

namespace {

// Three books: group 1, group 2 and group 9 (outside the six groups), an
// article in each, and a collection over them.
class Podborka : public testing::Test, protected ReadingWorld {
protected:
    Podborka() {
        book(3, 3, u"Книга Света"_s);
        book(4, 2, u"Письма"_s);
        book(9, 9, u"Чужая книга"_s);
        addArticle(10, 3, 3, u"Свет и тьма"_s, u"Первый абзац о <i>свете</i>."_s);
        addArticle(20, 4, 2, u"Письмо о пути"_s, u"Текст письма о пути."_s);
        addArticle(30, 9, 9, u"Чужая статья"_s, u"Текст чужой статьи."_s);
        params.WikiServer = u"http://w"_s;
    }
    void book(int id, int group, const QString& name) {
        auto b = std::make_unique<TZvSearchBook>();
        b->id = id;
        b->id_group = group;
        b->bookname = name;
        // The book is stored under its own id, so articles find it by id_book.
        corpus().books[size_t(id)] = std::move(b);
    }
    // The book id comes from the article when it exists and is 0 otherwise, as for article 77; the
    // name is "Имя " plus the id.
    TBookmarkItem* add(int id, const QString& cite = {}, const QString& comment = {}) {
        const TZvSearchArticle* a = corpus().GetArticleByID(id);
        return list.AddItem2Podborka(id, a ? a->id_book : 0, QString(), comment, cite, u"Имя "_s + QString::number(id));
    }
    // askparams is false so no dialog runs; the maker's notes and both counters are copied to
    // fields for the test to check.
    QString make(bool fulltext, bool cites, bool comments, bool wiki, const std::vector<TBookmarkItem*>& items) {
        TPodborkaMaker m(corpus(), params);
        m.askparams = false;
        m.addfulltext = fulltext;
        m.addcites = cites;
        m.addcomments = comments;
        m.wikiformat = wiki;
        m.items = items;
        m.MakePodborka();
        lastNotes = m.Notes();
        lastOutside = m.outsideGroups;
        lastMissing = m.missingItems;
        return m.podborkaTxt;
    }

    // Members initialize in declaration order: records and lookup must exist before list, which is
    // built over both.
    TBookmarkRecords records;
    TCorpusArticles lookup{corpus()};
    TPodborka list{records, lookup};
    QString lastNotes;
    int lastOutside = 0, lastMissing = 0;
};

// Each case adds article 10 with cite "цитата" and comment "к", then adds it again with the case's
// cite and comment.
TEST_F(Podborka, DuplicatesRefusedOrAllowed) {
    struct Case {
        const char* label;
        bool allow;
        QString cite2, comment2;
        int expected;
    } cases[] = {
        {"refused: the second add of an article returns the first item", false, u"другая"_s, QString(), 1},
        {"allowed: another cite makes a second item", true, u"другая"_s, QString(), 2},
        {"allowed: another comment makes a second item", true, QString(), u"мысль"_s, 2},
        {"allowed: the same cite and comment is still one item", true, u"цитата"_s, u"к"_s, 1},
    };
    for (const Case& c : cases) {
        // Cleared each case so the first add always makes a new item.
        list.Clear();
        list.allowduplicatePodborkas = c.allow;
        bool added = false;
        TBookmarkItem* first = list.AddItem2Podborka(10, 1, QString(), u"к"_s, u"цитата"_s, u"a"_s, &added);
        EXPECT_TRUE(added) << c.label;
        TBookmarkItem* second = list.AddItem2Podborka(10, 1, QString(), c.comment2, c.cite2, u"b"_s, &added);
        EXPECT_EQ(list.count(), c.expected) << c.label;
        EXPECT_EQ(added, c.expected == 2) << c.label;
        if (c.expected == 1) {
            EXPECT_EQ(second, first) << c.label;
        }
        // Even when the second add is refused, its other cite does not overwrite the first item.
        EXPECT_EQ(first->cite, u"цитата"_s) << c.label << ": an existing item is returned unchanged";
    }
}

TEST_F(Podborka, NewItemTakesTheArticlesTitleAndIsChecked) {
    TBookmarkItem* r = add(10);
    // The wiki name is the article's title with spaces turned into underscores: "Свет и тьма"
    // becomes "Свет_и_тьма".
    EXPECT_EQ(r->FWikiArtName, u"Свет_и_тьма"_s);
    EXPECT_TRUE(list.isChecked(0));
    EXPECT_EQ(records.FindBookmarkByUID(r->uid), r) << "a page can find the item by its uid";
    // Deleting from the list also drops the record, so the uid no longer finds it.
    list.DeleteItemFromPodborka(0);
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(records.FindBookmarkByUID(r->uid), nullptr);
}

TEST_F(Podborka, BranchIntoCollectionDepthFirstWithDuplicates) {
    TBookmarkRecords own;
    // The tree uses its own record list, apart from the collection's records.
    TBookmarkTree tree(own);
    TBookmarkNode* f = AddCategoryToBookmarks(tree, u"F"_s, nullptr, 1);
    AddBookmarkToBookmarks(tree, lookup, u"a"_s, f, u"ц1"_s, 10, 1, 1, 1, 1, QString());
    TBookmarkNode* g = AddCategoryToBookmarks(tree, u"G"_s, f, 1);
    AddBookmarkToBookmarks(tree, lookup, u"b"_s, g, QString(), 20, 1, 2, 1, 1, QString());
    // Item c is article 10 again, like a, but with another cite.
    AddBookmarkToBookmarks(tree, lookup, u"c"_s, f, u"ц2"_s, 10, 1, 1, 1, 1, QString());
    // Depth first: a, then b inside G, then c; all three are added even though a and c share an
    // article.
    EXPECT_EQ(list.Tree2Podborka(tree, f), 3);
    QStringList names;
    for (const auto& e : list.entries()) names << e.item->name;
    EXPECT_EQ(names, (QStringList{u"a"_s, u"b"_s, u"c"_s}));
    // Tree2Podborka lets duplicates in while it runs, yet the switch is false afterwards, as
    // before.
    EXPECT_FALSE(list.allowduplicatePodborkas) << "the switch is restored";
}

TEST_F(Podborka, CopyToNewBookmarkFolderFillsThatFolder) {
    TBookmarkTree tree(records);
    tree.SetUseZaklRoot(true);
    AddBookmarkToBookmarks(tree, lookup, u"old"_s, nullptr, QString(), 20, 1, 2, 1, 1, QString());
    add(10, u"ц"_s, u"к"_s);
    add(20);
    // The unchecked second item is left out of CheckedItems, so only article 10 is copied.
    list.setChecked(1, false);
    TBookmarkNode* folder = AddCategoryToBookmarks(tree, u"Новая"_s, nullptr, 1);
    EXPECT_EQ(AddPodborkaToBookmarks(tree, lookup, list.CheckedItems(), folder), 1);
    ASSERT_EQ(folder->children.size(), 1u);
    const TBookmarkItem& r = *folder->children[0]->record;
    EXPECT_EQ(r.shlokaid, 10);
    EXPECT_EQ(r.cite, u"ц"_s);
    EXPECT_EQ(r.comment, u"к"_s);
    // The copy goes into the new folder only, adding nothing else under the root.
    EXPECT_EQ(tree.ZaklRootNode->children.size(), 2u) << "the old bookmark and the folder, nothing beside it";
}

TEST_F(Podborka, FileHoldsOneTempFolderAndLoadsBack) {
    add(10, u"ц"_s);
    add(20);
    // The written XML holds the items inside one folder named "temp".
    const QByteArray xml = PodborkaToXml(list.CheckedItems(), lookup);
    EXPECT_TRUE(xml.contains("<item name=\"temp\"")) << xml.constData();
    TPodborka other(records, lookup);
    // The other list already has article 10, but with cite "другая".
    other.AddItem2Podborka(10, 3, QString(), QString(), u"другая"_s, u"x"_s);
    EXPECT_EQ(LoadPodborkaXml(other, xml), 2) << "an article already there with another cite is added again";
    EXPECT_EQ(other.count(), 3);
    EXPECT_EQ(other.item(1)->cite, u"ц"_s);
    EXPECT_EQ(other.item(1)->FWikiArtName, u"Свет_и_тьма"_s);
    // Loading the same bytes again finds every item equal in article, cite and comment, so none is
    // added.
    EXPECT_EQ(LoadPodborkaXml(other, xml), 0) << "items equal in article, cite and comment are not repeated";
    EXPECT_THROW(LoadPodborkaXml(other, "<ZvSearchBookmarksTree><item name=\"a\""), EConvertError);
    // The damaged XML throws before adding anything.
    EXPECT_EQ(other.count(), 3) << "a damaged file adds nothing";
}

// The flag table: full text, cites and comments, each alone and together,
// in both formats.
TEST_F(Podborka, MakerFlagTable) {
    // The cite has a CRLF line break and the comment has markup and an ampersand, to test line
    // breaks and escaping in each format.
    add(10, u"Строка один\r\nстрока два"_s, u"Мой <b>взгляд</b> & тень"_s);
    add(20);
    const auto items = list.CheckedItems();
    const QString title10 = u"<b><i>Свет и тьма</i></b>"_s;
    // In HTML a <br> goes before the CRLF of each line break in the cite.
    const QString cite = u"Строка один<br>\r\nстрока два"_s;
    // In wiki format the same break is written as the escaped text "&#60;br&#62;" with a space on
    // each side.
    const QString wcite = u"Строка один &#60;br&#62; \r\nстрока два"_s;
    // The comment's markup and ampersand come out as HTML entities, not as tags.
    const QString comment = u"Мой &lt;b&gt;взгляд&lt;/b&gt; &amp; тень"_s;
    struct Case {
        const char* label;
        bool full, cites, comments, wiki;
        QStringList has, hasNot;
    } cases[] = {
        {"html, full text only", true, false, false, false,
         {u"<p><a href='http://w/index.php?title="_s, u"Первый абзац о <i>свете</i>.<br></p>"_s,
          u"Текст письма о пути."_s},
         {u"Строка один"_s, u"взгляд"_s}},
        {"html, cites only: title and cite in one paragraph", false, true, false, false,
         {u"<p><a href='http://w/index.php?title="_s, u"</a> "_s + cite + u"<br></p>"_s},
         {u"Первый абзац"_s, u"взгляд"_s, u" <hr> "_s}},
        {"html, full text and cites: a rule before the cite", true, true, false, false,
         {u".<br></p> <hr> <p>"_s + cite + u"<br></p>"_s}, {u"взгляд"_s}},
        {"html, comments only: appended directly, escaped", false, false, true, false,
         {u"</a> "_s + comment}, {u"Строка один"_s, u"<p>"_s}},
        {"html, cites and comments", false, true, true, false,
         {cite + u"<br></p> <hr> <p>"_s + comment + u"<br></p>"_s}, {u"Первый абзац"_s}},
        {"html, all three", true, true, true, false,
         {u"Первый абзац"_s, u" <hr> <p>"_s + cite, u" <hr> <p>"_s + comment}, {}},
        {"wiki, full text: source shown, headings by group, categories", true, false, false, true,
         {u"== Из Писем семьи Тарвен == <br>[[Письмо о пути]] Текст письма о пути. &#60;br&#62; <br><br>"_s
          u"== Из Тайной Доктрины == <br>[[Свет и тьма]] "_s,
          u"Первый абзац о &#60;i&#62;свете&#60;/i&#62;. &#60;br&#62; "_s,
          u"<br><br>[[Категория:Статьи]]<br>[[Категория:Словарь Вельмар]]"_s},
         {u"<p>"_s, u"Чужая"_s}},
        {"wiki, cites only", false, true, false, true, {u"[[Свет и тьма]] "_s + wcite + u" &#60;br&#62; "_s},
         {u"Первый абзац"_s, u"<hr>"_s}},
        {"wiki, full text and comments", true, false, true, true,
         {u" &#60;hr&#62; "_s + comment + u" &#60;br&#62; "_s}, {u"Строка один"_s}},
    };
    for (const Case& c : cases) {
        const QString doc = make(c.full, c.cites, c.comments, c.wiki, items);
        // Every document begins with the windows-1251 meta tag and <body>, whatever the flags.
        EXPECT_TRUE(doc.startsWith(
            u"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\"><body>"_s))
            << c.label;
        EXPECT_TRUE(doc.endsWith(u"</body>"_s)) << c.label;
        for (const QString& s : c.has) EXPECT_TRUE(doc.contains(s)) << c.label << ": " << s.toStdString() << "\n" << doc.toStdString();
        for (const QString& s : c.hasNot) EXPECT_FALSE(doc.contains(s)) << c.label << ": " << s.toStdString() << "\n" << doc.toStdString();
        // In HTML the bold italic title appears exactly once in every case.
        if (!c.wiki) {
            EXPECT_EQ(doc.count(title10), 1) << c.label << ": the title, always, once";
        }
    }
}

TEST_F(Podborka, WikiLeavesOutBooksOutsideTheGroupsAndSaysHowMany) {
    add(10);
    add(30);
    // Article 77 is missing: it counts in missingItems in both formats.
    add(77);  // no such article
    const QString html = make(true, false, false, false, list.CheckedItems());
    // The HTML keeps book 9, so nothing counts as outside the groups there.
    EXPECT_TRUE(html.contains(u"Текст чужой статьи"_s)) << "HTML keeps every book";
    EXPECT_EQ(lastMissing, 1);
    EXPECT_EQ(lastOutside, 0);
    // The wiki document drops book 9's article and counts it in outsideGroups; the notes report
    // both counts.
    const QString wiki = make(true, false, false, true, list.CheckedItems());
    EXPECT_FALSE(wiki.contains(u"Текст чужой статьи"_s));
    EXPECT_EQ(lastOutside, 1);
    EXPECT_EQ(lastMissing, 1);
    EXPECT_TRUE(lastNotes.contains(u"1–6: 1"_s)) << lastNotes.toStdString();
    EXPECT_TRUE(lastNotes.contains(u"больше нет: 1"_s)) << lastNotes.toStdString();
}

TEST_F(Podborka, NothingCheckedProducesNothingAndAsksNothing) {
    add(10);
    // With the only item unchecked there is nothing to make, so the dialog must not even be asked.
    list.setChecked(0, false);
    TPodborkaMaker m(corpus(), params);
    int asked = 0;
    m.ParamsDialog = [&](TPodborkaChoices&) { return ++asked, true; };
    m.items = list.CheckedItems();
    m.MakePodborka();
    EXPECT_TRUE(m.podborkaTxt.isEmpty());
    EXPECT_EQ(asked, 0);
    // A cancelled dialog produces nothing either.
    m.items = list.CheckedItems();
    list.setChecked(0, true);
    m.items = list.CheckedItems();
    // A dialog returning false cancels, leaving the text empty.
    m.ParamsDialog = [](TPodborkaChoices&) { return false; };
    m.MakePodborka();
    EXPECT_TRUE(m.podborkaTxt.isEmpty());
    // Only missing items: nothing either, with the note.
    TBookmarkItem gone;
    gone.shlokaid = 555;
    m.items = {&gone};
    m.askparams = false;
    m.MakePodborka();
    EXPECT_TRUE(m.podborkaTxt.isEmpty());
    // Only missing items leave the text empty, yet they are still counted.
    EXPECT_EQ(m.missingItems, 1);
}

TEST_F(Podborka, TwoLineCiteAndForeignCharacterSurviveTheFileAndTheDocument) {
    // A Latin letter with a macron and an emoji, neither of which Windows-1251 can store.
    const QString foreign = u"ā 😀"_s;  // neither is in Windows-1251
    add(10, u"первая\nвторая "_s + foreign);
    QTemporaryDir dir;
    const QString file = dir.filePath(u"p.xml"_s);
    SavePodborkaXml(list.CheckedItems(), file, lookup);
    TPodborka loaded(records, lookup);
    ASSERT_EQ(LoadPodborkaXmlFile(loaded, file), 1);
    // The XML keeps both characters, and the cite's bare LF comes back as CRLF.
    EXPECT_EQ(loaded.item(0)->cite, u"первая\r\nвторая "_s + foreign);
    const QString doc = make(false, true, false, false, loaded.CheckedItems());
    EXPECT_TRUE(doc.contains(u"первая<br>\r\nвторая "_s + foreign)) << doc.toStdString();

    const QString html = dir.filePath(u"p.html"_s);
    SavePodborkaHtml(doc, html);
    const QByteArray bytes = readFileBytes(html);
    // The saved HTML writes them as numeric character references: U+0101 is 257 and U+1F600 is
    // 128512.
    EXPECT_TRUE(bytes.contains(toCp1251(u"вторая &#257; &#128512;"_s))) << bytes.constData();
    EXPECT_TRUE(fromCp1251(bytes).contains(u"первая<br>\r\nвторая"_s));
}

// The search word "абзац" appears in article 10's text; the "_srch1" marker shows up only when
// both settings are on.
TEST_F(Podborka, HighlightsSearchWordsOnlyWhenBothSettingsAreOn) {
    add(10);
    struct Case {
        bool highlight, inExport;
        bool marked;
    } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
    for (const Case& c : cases) {
        params.HighlightSearch = c.highlight;
        params.highlightPodborkaExport = c.inExport;
        TPodborkaMaker m(corpus(), params);
        m.askparams = false;
        m.srchString = u"абзац"_s;
        m.items = list.CheckedItems();
        m.MakePodborka();
        EXPECT_EQ(m.podborkaTxt.contains(u"_srch1"_s), c.marked) << c.highlight << c.inExport;
    }
}

TEST_F(Podborka, FailedExportLeavesTheBookmarkTreeAndTheOldFile) {
    TBookmarkTree tree(records);
    tree.SetUseZaklRoot(true);
    AddBookmarkToBookmarks(tree, lookup, u"b"_s, nullptr, QString(), 20, 1, 2, 1, 1, QString());
    const quint64 revision = tree.revision;
    const int nodes = tree.NodeCount();
    // Sixty cites over a hundred characters each make the XML far larger than the 4096-byte limit
    // set below.
    for (int i = 0; i < 60; ++i) {
        // Set before every add so each one makes its own item instead of being refused.
        list.allowduplicatePodborkas = true;
        add(10, QString(100, u'ж') + QString::number(i));
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(u"p.xml"_s);
    const QByteArray old = "<old/>";
    writeFileAtomically(file, old);

    // A file size limit makes the write fail part way, as a full disk does.
    struct rlimit saved {};
    // The current limits are saved so they can be restored after the write.
    getrlimit(RLIMIT_FSIZE, &saved);
    // SIGXFSZ is ignored so that going over the limit makes the write fail with an error instead
    // of killing the test process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    bool failed = false;
    try {
        SavePodborkaXml(list.CheckedItems(), file, lookup);
    } catch (const EFileError&) {
        failed = true;
    }
    // Limit and signal handler are restored before any check, so a failed check cannot leave the
    // small limit in place.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_TRUE(failed);
    // The failed save leaves the old bytes in place, and only p.xml is in the folder, so no
    // leftover temporary file.
    EXPECT_EQ(readFileBytes(file), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{u"p.xml"_s});
    // Saving the collection must not touch the bookmark tree: same revision, same node count.
    EXPECT_EQ(tree.revision, revision);
    EXPECT_EQ(tree.NodeCount(), nodes);
}

TEST_F(Podborka, TextAndCsvForOtherPrograms) {
    // The cite holds a semicolon, double quotes and a CRLF, to test CSV quoting.
    add(10, u"ц; \"в кавычках\"\r\nвторая"_s, u"мысль"_s);
    add(77);
    int missing = 0;
    const QString csv = PodborkaToCsv(list.CheckedItems(), corpus(), &missing);
    // Missing article 77 is counted and not written as a row.
    EXPECT_EQ(missing, 1);
    const QStringList lines = csv.split(u"\r\n"_s);
    EXPECT_EQ(lines[0], u"Статья;Книга;Энциклопедия;Цитата;Комментарий;Дата добавления"_s);
    // A field with a semicolon or a quote is enclosed in quotes, and each quote inside is doubled.
    EXPECT_TRUE(lines[1].startsWith(u"Имя 10;Книга Света;Свет и тьма;\"ц; \"\"в кавычках\"\""_s)) << lines[1].toStdString();
    // The CRLF inside the quoted cite is kept, so splitting on CRLF cuts the row and the next
    // piece goes on with the cite.
    EXPECT_EQ(lines[2], u"вторая\";мысль;"_s + CreatedText(*list.item(0)));

    TPodborkaChoices choices;
    choices.addcites = true;
    choices.addcomments = false;
    // The plain text has the name, then book and title in parentheses, then the cite in «», then
    // the full text with its markup removed; comments are off here.
    const QString text = PodborkaToText(list.CheckedItems(), corpus(), choices);
    EXPECT_TRUE(text.startsWith(u"Имя 10\r\n(Книга Света; Свет и тьма)\r\n«ц; \"в кавычках\"\r\nвторая»\r\nПервый абзац о свете.\r\n"_s))
        << text.toStdString();
    EXPECT_FALSE(text.contains(u"мысль"_s));
}

}  // namespace

namespace {

TEST_F(Podborka, PersonalCommentsPageAndImport) {
    QTemporaryDir dir;
    const QString selfdata = dir.path() + u"/selfdata"_s;
    // An "old" subfolder checks that comment files in subfolders are found too.
    QDir().mkpath(selfdata + u"/old"_s);
    const struct {
        QString file;
        QByteArray bytes;
    } files[] = {
        {u"/sc10.txt"_s, toCp1251(u"Мой <взгляд>\r\nвторая"_s)},
        {u"/old/sc20.txt"_s, toCp1251(u"О письме"_s)},
        {u"/sc77.txt"_s, toCp1251(u"статьи нет"_s)},   // no such article
        {u"/scx.txt"_s, toCp1251(u"не номер"_s)},      // id does not parse
        {u"/sc30.txt"_s, "  \r\n"},                   // blank
        {u"/lnk10.txt"_s, "<x/>"},                     // not a comment file
    };
    // Files are named sc plus an article id; the other names check the cases that must be skipped
    // or left out.
    for (const auto& f : files) writeFileAtomically(selfdata + f.file, f.bytes);

    const QString page = SelfCommentsPage(selfdata, lookup);
    EXPECT_TRUE(page.startsWith(
        u"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\"><body>"_s));
    // Each entry links to its article through "[artid:id]" with the article title, escapes < and
    // >, and turns line breaks into <br>.
    EXPECT_TRUE(page.contains(u"<a href=\"[artid:10]\">Свет и тьма</a><br>Мой &lt;взгляд&gt;<br>вторая<br><br>"_s))
        << page.toStdString();
    EXPECT_TRUE(page.contains(u"<a href=\"[artid:20]\">Письмо о пути</a><br>О письме<br><br>"_s));
    // A file whose id does not parse is left off the page.
    EXPECT_FALSE(page.contains(u"не номер"_s));
    EXPECT_FALSE(page.contains(u"Личных комментариев нет."_s));
    EXPECT_TRUE(page.endsWith(u"</body>"_s));
    // A folder with no comment files gives a page with the "no comments" text.
    EXPECT_TRUE(SelfCommentsPage(dir.path() + u"/nothing"_s, lookup).contains(u"Личных комментариев нет."_s))
        << "a folder without comments says so";

    // Only articles 10 and 20 exist, so the comments for 77 and the other files are not imported.
    EXPECT_EQ(SelfCommentsToPodborka(list, selfdata), 2) << "comments of missing articles are left out";
    ASSERT_EQ(list.count(), 2);
    QStringList got;
    for (const auto& e : list.entries()) got << e.item->name + u'=' + e.item->comment + u'/' + e.item->cite;
    // "/old/sc20.txt" sorts before "/sc10.txt", so the letter comes first; comments keep their
    // CRLF as read, and the cite stays empty.
    EXPECT_EQ(got, (QStringList{u"Письмо о пути=О письме/"_s, u"Свет и тьма=Мой <взгляд>\r\nвторая/"_s}))
        << "in path order, comments as read, no cite";
    // The book id is taken from the article, book 3 for article 10.
    EXPECT_EQ(list.item(1)->idbook, 3);
}

}  // namespace
