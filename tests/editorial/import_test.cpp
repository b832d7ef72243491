// What an import of a prepared-text corpus leaves in a home's data/ folder.

#include "editorial_fixture.h"

#include "corpus/side_data.h"

using namespace velmar;
using namespace velmar::test;

namespace {

// Every test gets a fresh temporary folder with the full corpus written to source/. home is only a
// path: SetUp creates nothing there.
class ImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        // ASSERT inside SetUp stops the test before any path is built on an invalid temporary
        // folder.
        ASSERT_TRUE(tmp.isValid());
        source = tmp.path() + u"/source"_s;
        home = tmp.path() + u"/home"_s;
        writeFiles(source, fullCorpus());
    }
    // Gives the path of an output file under the home's data/ folder, where the import writes
    // everything it produces.
    QString data(const QString& rel) const { return home + u"/data/"_s + rel; }

    QTemporaryDir tmp;
    QString source;
    QString home;
};

// The counts match the full corpus: 4 groups, 4 books, 6 articles and 3 index titles. Of the
// reindex message, only its opening text is checked.
TEST_F(ImportTest, ReportsTheCountsOfWhatItImported) {
    const TImportReport r = ImportPreparedCorpus(source, home);
    EXPECT_EQ(r.groups, 4);
    EXPECT_EQ(r.books, 4);
    EXPECT_EQ(r.articles, 6);
    EXPECT_EQ(r.indexTitles, 3);
    EXPECT_GT(r.words, 20);
    EXPECT_TRUE(r.reindexMessage.startsWith(u8("Переиндексация завершена!"))) << r.reindexMessage.toStdString();
}

TEST_F(ImportTest, CatalogueAndArticleListsLoadAsTheProgramReadsThem) {
    ImportPreparedCorpus(source, home);
    LoadedHome h(home);
    EXPECT_TRUE(h.problems.isEmpty()) << h.problems.join(u'\n').toStdString();
    const TCorpus& c = h.corpus;

    // groups[2] is the third group read back, and its id is 3.
    ASSERT_EQ(c.groups.size(), 4);
    EXPECT_EQ(c.groups[2].id, 3);
    EXPECT_EQ(c.groups[2].name, u8("Другие книги"));
    EXPECT_EQ(c.groups[2].short_, u8("ИРС"));

    // File order, not the order numbers.
    EXPECT_EQ(c.combo2idbook, (QList<qint32>{2, 7, 12, 30}));
    // book() returns null for an unknown id, so each lookup is asserted before it is dereferenced.
    const TZvSearchBook* kp = c.book(2);
    ASSERT_NE(kp, nullptr);
    EXPECT_EQ(kp->bookname, u8("Книга Пути"));
    EXPECT_EQ(kp->shortname, u8("КП"));
    EXPECT_EQ(kp->bookizd, u8("Издательство «Свет», 2001"));
    EXPECT_EQ(kp->book_order, 2);
    EXPECT_EQ(kp->id_group, 1);
    // An article without id_par is listed under its linktoscan.
    EXPECT_EQ(kp->slist, (QStringList{u"1.2"_s, u"1.3"_s, u"p19"_s}));
    // sparids holds article ids in the same order as slist, so article 19 pairs with the entry
    // p19.
    EXPECT_EQ(kp->sparids, (QStringList{u"17"_s, u"18"_s, u"19"_s}));
    ASSERT_NE(c.book(7), nullptr);
    // Book 7 gives no publisher, so bookizd reads back as an empty string rather than failing to
    // load.
    EXPECT_EQ(c.book(7)->bookizd, QString());
    EXPECT_EQ(c.book(7)->sparids, (QStringList{u"40"_s, u"41"_s}));
    ASSERT_NE(c.book(12), nullptr);
    EXPECT_EQ(c.book(12)->bookname, u8("Семейные письма Ω"));
    ASSERT_NE(c.book(30), nullptr);
    // Book 30 has no articles; it is still listed in combo2idbook and keeps an empty id list.
    EXPECT_TRUE(c.book(30)->sparids.isEmpty());

    // artlist.txt is written with its header row first, then one row per index title.
    const QStringList artlist = loadStringList(data(u"artlist.txt"_s));
    ASSERT_FALSE(artlist.isEmpty());
    EXPECT_EQ(artlist[0], u"id;artname;artstatus;shablon"_s);
    ASSERT_EQ(c.all_index_articles.size(), 3u);
    // Index-title articles carry the string "0" in id_par and parname, not an empty string.
    const TZvSearchArticle& t = *c.all_index_articles[2];
    EXPECT_EQ(t.Fid, 5);
    EXPECT_EQ(t.wikititle, u8("Тарвен, Анна"));
    EXPECT_EQ(t.id_par, u"0"_s);
    EXPECT_EQ(t.parname, u"0"_s);
}

TEST_F(ImportTest, ArticlesGetEveryFieldTheTextGivesOrImplies) {
    ImportPreparedCorpus(source, home);
    LoadedHome h(home);
    const TCorpus& c = h.corpus;
    ASSERT_EQ(c.allarticles.size(), 6u);

    // Article 17 uses every field the book-file format offers, so each one is checked after the
    // round trip through data/.
    const TZvSearchArticle* a = c.GetArticleByID(17);
    ASSERT_NE(a, nullptr);
    // Inside a text block, lines that look like separators, bracketed headers, backslash escapes
    // or comments stay as text. Lines come back joined with CR LF, with no break after the last
    // one.
    EXPECT_EQ(a->parcont1, u8("<p>Не торопись: река не станет течь быстрее от крика.</p>\r\n"
                              "--- это строка текста, а не разделитель\r\n"
                              "[это тоже текст]\r\n"
                              "\\обратная черта в начале\r\n"
                              "\r\n"
                              "<p>Вторая строка после пустой.</p>\r\n"
                              "# не комментарий, а текст"));
    EXPECT_EQ(a->pareng, u"<p>Do not hurry: the river will not flow faster for shouting.</p>\r\n[in brackets]"_s);
    EXPECT_EQ(a->id_par, u"1.2"_s);
    EXPECT_EQ(a->newpname, u8("Ч.1.2"));
    EXPECT_EQ(a->parname, u8("О реке"));
    EXPECT_EQ(a->wikititle, u8("Книга Пути, 1-2"));
    EXPECT_EQ(a->linktoscan, u"p12"_s);
    EXPECT_EQ(a->linktoscan1, u"p12a"_s);
    EXPECT_EQ(a->linktoscan2, u"p12b"_s);
    EXPECT_EQ(a->linktoscan3, u"p12c"_s);
    // at() builds a TDateTime from year, month, day and optional hour, minute and second. Omitted
    // parts are zero.
    EXPECT_EQ(a->versiondate, at(2009, 3, 1, 14, 35, 7));
    EXPECT_EQ(a->lastcheck, at(2012, 2, 2, 8));
    EXPECT_EQ(a->updateversiondate, at(2013, 3, 3));
    EXPECT_EQ(a->correctionsdate, at(2011, 6, 1));
    EXPECT_EQ(a->username, u8("Редактор"));
    EXPECT_EQ(a->idwikiedit, 4711);
    EXPECT_EQ(a->slovex, 3);
    EXPECT_EQ(a->scans, (QStringList{u"kp-012.jpg"_s, u"kp-013.jpg"_s}));
    EXPECT_EQ(a->corr_bylo, (QStringList{u8("быстрей"), u8("река")}));
    EXPECT_EQ(a->corr_stalo, (QStringList{u8("быстрее"), u8("Река")}));
    EXPECT_EQ(a->comments, u8("<p>См. также стих 1.1.</p>"));
    EXPECT_EQ(a->commentsdate, at(2010, 1, 5, 12));
    EXPECT_EQ(a->fromsymphony, u8("<p>Из симфонии.</p>"));
    EXPECT_EQ(a->symdate, at(2010, 1, 6));
    EXPECT_EQ(a->fromletters, u8("<p>Из писем.</p>\r\n<p>Вторая строка.</p>"));
    EXPECT_EQ(a->fromlettersdate, at(2010, 1, 7, 7, 7, 7));
    EXPECT_EQ(a->redactions, u8("<p>Редакции.</p>"));
    EXPECT_EQ(a->redactionssdate, at(2010, 1, 8));
    EXPECT_EQ(a->othersources, u8("<p>Другие источники.</p>"));
    EXPECT_EQ(a->othersourcesdate, at(2010, 1, 9, 23, 59, 59));
    // Article 17 sets the article and comments flags, and SomethingNeedsUpdate is true. Article 18
    // below sets the four side-text flags but SomethingNeedsUpdate stays false.
    EXPECT_TRUE(a->articleNeedUpdate);
    EXPECT_TRUE(a->commentsneedUpdate);
    EXPECT_TRUE(a->SomethingNeedsUpdate);
    EXPECT_FALSE(a->symneedUpdate);
    EXPECT_FALSE(a->fromlettersNeedUpdate);
    EXPECT_FALSE(a->redactionsNeedUpdate);
    EXPECT_FALSE(a->othersourcesNeedUpdate);
    // Place and titles come from the catalogue.
    EXPECT_EQ(a->id_book, 2);
    EXPECT_EQ(a->id_group, 1);
    EXPECT_EQ(a->book_order, 2);
    EXPECT_EQ(a->bookname, u8("Книга Пути"));
    EXPECT_EQ(a->izdat, u8("Издательство «Свет», 2001"));
    // realWikiArticleName is wikititle with its spaces turned into underscores.
    EXPECT_EQ(a->realWikiArticleName, u8("Книга_Пути,_1-2"));
    // A dtletter of 0 marks an article outside the letter groups.
    EXPECT_EQ(a->dtletter, 0);
    EXPECT_FALSE(a->wrds2.isEmpty());

    const TZvSearchArticle* b = c.GetArticleByID(18);
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(b->articleNeedUpdate);
    EXPECT_FALSE(b->commentsneedUpdate);
    EXPECT_FALSE(b->SomethingNeedsUpdate);
    EXPECT_TRUE(b->symneedUpdate);
    EXPECT_TRUE(b->fromlettersNeedUpdate);
    EXPECT_TRUE(b->redactionsNeedUpdate);
    EXPECT_TRUE(b->othersourcesNeedUpdate);
    // Article 18 has no side texts, so nothing is written to otherdataxml.
    EXPECT_EQ(b->otherdataxml, QString()) << "no side data";

    // Article 19 has an empty text block. It is still imported, with no words indexed.
    const TZvSearchArticle* empty = c.GetArticleByID(19);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->parcont1, QString());
    EXPECT_TRUE(empty->wrds2.isEmpty());
}

// id_order is the 1-based position of an article inside its own book file. Numbering restarts for
// each book, as books 7 and 12 show.
TEST_F(ImportTest, ArticlesAreOrderedAsInTheirBookFile) {
    ImportPreparedCorpus(source, home);
    LoadedHome h(home);
    struct Case {
        qint32 id;
        qint32 book;
        qint32 order;
        const char* label;
    };
    const Case cases[] = {
        {17, 2, 1, "first of its book"},  {18, 2, 2, "second"},          {19, 2, 3, "third, without text"},
        {40, 7, 1, "first letter"},       {41, 7, 2, "second letter"},   {100, 12, 1, "only article of its book"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        const TZvSearchArticle* a = h.corpus.GetArticleByID(k.id);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->id_book, k.book);
        EXPECT_EQ(a->id_order, k.order);
    }
}

// For groups 2 and 4, dtletter comes from id_par. Article 41's id_par has a two-digit year and
// still gives 1925. Article 18 is in neither group and gets 0.
TEST_F(ImportTest, LettersGetTheirDateFromIdPar) {
    ImportPreparedCorpus(source, home);
    LoadedHome h(home);
    struct Case {
        qint32 id;
        TDateTime dtletter;
        const char* label;
    };
    const Case cases[] = {
        {40, at(1925, 3, 12), "group 2, four-digit year"},
        {41, at(1925, 3, 12), "group 2, two-digit year lands in the last century"},
        {100, at(1931, 1, 1), "group 4 holds letters too"},
        {18, 0, "not a letter"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        const TZvSearchArticle* a = h.corpus.GetArticleByID(k.id);
        ASSERT_NE(a, nullptr);
        // On failure, the actual date is printed in ISO form.
        EXPECT_EQ(a->dtletter, k.dtletter) << DateTimeToIsoText(a->dtletter).toStdString();
    }
}

// otherdataxml written by the import is read into a fresh article with the same id. Every side
// field must come back equal to the loaded article's field.
TEST_F(ImportTest, SideDataTextReadsBackIntoTheSameFields) {
    ImportPreparedCorpus(source, home);
    LoadedHome h(home);

    const TZvSearchArticle* a = h.corpus.GetArticleByID(17);
    ASSERT_NE(a, nullptr);
    // The fresh article has only its id set, so every matching field below comes from
    // otherdataxml.
    TZvSearchArticle back(17);
    back.ReadSideData(a->otherdataxml);
    EXPECT_EQ(back.comments, a->comments);
    EXPECT_EQ(back.commentsdate, a->commentsdate);
    EXPECT_EQ(back.fromsymphony, a->fromsymphony);
    EXPECT_EQ(back.symdate, a->symdate);
    EXPECT_EQ(back.fromletters, a->fromletters);
    EXPECT_EQ(back.fromlettersdate, a->fromlettersdate);
    EXPECT_EQ(back.redactions, a->redactions);
    EXPECT_EQ(back.othersources, a->othersources);
    EXPECT_EQ(back.othersourcesdate, a->othersourcesdate);
    EXPECT_EQ(back.scans, a->scans);
    EXPECT_EQ(back.corr_bylo, a->corr_bylo);
    EXPECT_EQ(back.corr_stalo, a->corr_stalo);
    EXPECT_EQ(back.correctionsdate, a->correctionsdate);

    // A letter's side data holds sender, address, date text and publisher. It also holds four
    // lists with one entry per duplicate: id, percentage, mark and name.
    const TZvSearchArticle* letter = h.corpus.GetArticleByID(40);
    ASSERT_NE(letter, nullptr);
    TZvSearchArticle lb(40);
    lb.ReadSideData(letter->otherdataxml);
    EXPECT_EQ(lb.letterfrom, u8("Анна Тарвен"));
    EXPECT_EQ(lb.lettertoaddr, u8("Москва"));
    EXPECT_EQ(lb.letterdate, u8("12 марта 1925"));
    EXPECT_EQ(lb.letterizd, u8("Издательство 2"));
    EXPECT_EQ(lb.duplicateIDs, QStringList{u"41"_s});
    EXPECT_EQ(lb.duplicatePercs, QStringList{u"87"_s});
    EXPECT_EQ(lb.duplicateMarks, QStringList{u"0"_s});
    EXPECT_EQ(lb.duplicatenames, QStringList{u8("Письмо от 12.03.1925 (копия)")});
}

TEST_F(ImportTest, WritesIndexEnglishTextsAndCopiesFiles) {
    ImportPreparedCorpus(source, home);

    EXPECT_FALSE(readFile(data(u"idx/main.dat"_s)).isEmpty());
    // One .zvbook file is written per catalogue book, book 30 without articles included.
    for (qint32 id : {2, 7, 12, 30}) EXPECT_TRUE(QFileInfo::exists(data(u"book_%1.zvbook"_s.arg(id)))) << id;

    // The English text of each article goes to eng/<id>.txt.
    EXPECT_EQ(MyReadFile(data(u"eng/17.txt"_s)),
              u"<p>Do not hurry: the river will not flow faster for shouting.</p>\r\n[in brackets]"_s);
    // A character outside Windows-1251 must survive too.
    EXPECT_EQ(MyReadFile(data(u"eng/100.txt"_s)), u8("<p>Happy New Year, naïve one!</p>"));
    // Article 18 has no English text, so no file is written for it.
    EXPECT_FALSE(QFileInfo::exists(data(u"eng/18.txt"_s)));

    const FileSet src = fullCorpus();
    // soder.tv is copied byte for byte. Files under the source's files/ folder land directly under
    // data/ with their subfolders, so files/pictures/p.png becomes data/pictures/p.png.
    EXPECT_EQ(readFile(data(u"soder.tv"_s)), src.at(u"soder.tv"_s));
    EXPECT_EQ(readFile(data(u"aboutsrch.htm"_s)), src.at(u"files/aboutsrch.htm"_s));
    EXPECT_EQ(readFile(data(u"shablon1.txt"_s)), src.at(u"files/shablon1.txt"_s));
    EXPECT_EQ(readFile(data(u"pictures/p.png"_s)), src.at(u"files/pictures/p.png"_s));
}

// Source and home are given as relative paths resolved against the current folder. The folder is
// restored right after the import, so later tests run where they started.
TEST_F(ImportTest, ASourceGivenRelativeToTheCurrentFolderCopiesItsFilesToTheSamePlaces) {
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(tmp.path()));
    ImportPreparedCorpus(u"source"_s, u"home"_s);
    QDir::setCurrent(before);

    const FileSet src = fullCorpus();
    EXPECT_EQ(readFile(data(u"aboutsrch.htm"_s)), src.at(u"files/aboutsrch.htm"_s));
    EXPECT_EQ(readFile(data(u"pictures/p.png"_s)), src.at(u"files/pictures/p.png"_s));
    // No folder named after the relative source path may appear under data/.
    EXPECT_FALSE(QFileInfo::exists(data(u"source"_s))) << "no copy of the source's own path under data/";
}

TEST_F(ImportTest, ReplacesOldDataButKeepsMorphologyAndTheReadersOwnFiles) {
    const FileSet kept = {
        {u"data/morph/dict.bin"_s, QByteArray("compiled\0dictionary", 19)},
        {u"data/morph/sub/rules.dat"_s, "rules"},
        {u"selfdata/lnk17.txt"_s, "<ilinks>\r\n</ilinks>\r\n"},
        {u"selfdata/sc17.txt"_s, "my own comment"},
        {u"settings.ini"_s, "[Main]\r\nfont=12\r\n"},
    };
    // These files sit in data/morph/ (with a subfolder, and a binary file with an embedded NUL, 19
    // bytes), in selfdata/ and in the home root. Each must survive byte for byte.
    writeFiles(home, kept);
    // Stale files in data/ and in its eng/ and idx/ subfolders must be removed by the import.
    writeFiles(home, {{u"data/old.txt"_s, "stale"},
                      {u"data/book_99.zvbook"_s, "stale"},
                      {u"data/eng/999.txt"_s, "stale"},
                      {u"data/idx/stale.dat"_s, "stale"}});

    ImportPreparedCorpus(source, home);

    for (const auto& [rel, bytes] : kept) EXPECT_EQ(readFile(home + u'/' + rel), bytes) << rel.toStdString();
    // After the import the home holds exactly data, selfdata and settings.ini, hidden entries
    // included.
    for (const char* gone : {"data/old.txt", "data/book_99.zvbook", "data/eng/999.txt", "data/idx/stale.dat"})
        EXPECT_FALSE(QFileInfo::exists(home + u'/' + QString::fromUtf8(gone))) << gone;
    // Nothing of the staging is left behind.
    EXPECT_EQ(QDir(home).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{u"data"_s, u"selfdata"_s, u"settings.ini"_s}));
}

// A second import of the same source must leave the home byte-identical to the first.
TEST_F(ImportTest, ImportingAgainGivesTheSameData) {
    ImportPreparedCorpus(source, home);
    const FileSet first = snapshot(home);
    ImportPreparedCorpus(source, home);
    EXPECT_EQ(diffSnapshots(first, snapshot(home)), QString());
}

TEST(ImportOptionalParts, IndexTitlesSoderAndFilesMayBeAbsent) {
    QTemporaryDir tmp;
    const QString source = tmp.path() + u"/source"_s;
    const QString home = tmp.path() + u"/home"_s;
    FileSet files = smallCorpus();
    // Without artlist.txt the import still succeeds with 0 index titles and writes artlist.txt
    // with only its header row. No soder.tv is expected in data/ either.
    files.erase(u"artlist.txt"_s);
    writeFiles(source, files);

    const TImportReport r = ImportPreparedCorpus(source, home);
    EXPECT_EQ(r.articles, 3);
    EXPECT_EQ(r.indexTitles, 0);
    EXPECT_EQ(loadStringList(home + u"/data/artlist.txt"_s), QStringList{u"id;artname;artstatus;shablon"_s});
    EXPECT_FALSE(QFileInfo::exists(home + u"/data/soder.tv"_s));
    LoadedHome h(home);
    EXPECT_TRUE(h.problems.isEmpty()) << h.problems.join(u'\n').toStdString();
    EXPECT_EQ(h.corpus.allarticles.size(), 3u);
}

TEST(ImportNames, CatalogueNamesWithSemicolonsAreKeptOrRefusedAtTheirLine) {
    // The catalogue files of data/ separate fields with ";".
    struct Case {
        const char* from;
        const char* to;
        const char* label;
    };
    const Case cases[] = {
        {"name: Учение", "name: Учение; часть первая", "group name"},
        {"short: ЗВ", "short: З;В", "group short name"},
        {"name: Книга\n", "name: Книга; том 1\n", "book name"},
        {"publisher: Изд\norder: 1", "publisher: Изд; Москва\norder: 1", "publisher"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        QTemporaryDir tmp;
        const QString source = tmp.path() + u"/source"_s;
        const QString home = tmp.path() + u"/home"_s;
        FileSet files = smallCorpus();
        // A reference into the map, so the edit changes the catalogue that writeFiles writes out.
        QByteArray& cat = files[u"catalogue.txt"_s];
        ASSERT_TRUE(cat.contains(k.from));
        // Only the first occurrence of from is replaced.
        cat.replace(cat.indexOf(k.from), qsizetype(qstrlen(k.from)), k.to);
        writeFiles(source, files);
        // value is the text after the first colon, up to the line's end, trimmed. For example,
        // "name: Учение; часть первая" gives "Учение; часть первая".
        const QString value = QString::fromUtf8(k.to).section(u':', 1).section(u'\n', 0, 0).trimmed();
        // Either outcome passes. The import may refuse with an error at the edited line and leave
        // no data/, or import with the semicolon name intact.
        try {
            ImportPreparedCorpus(source, home);
        } catch (const EVelmarError& e) {
            // The expected prefix is the native path, a colon, the line holding the first line of
            // to, and another colon.
            const QString expected = QDir::toNativeSeparators(source + u"/catalogue.txt:"_s) +
                                     QString::number(lineOf(cat, QByteArray(k.to).split('\n').first())) + u':';
            EXPECT_TRUE(e.message().startsWith(expected)) << e.message().toStdString();
            // This home is new, so a refused import must not create data/ at all.
            EXPECT_FALSE(QFileInfo::exists(home + u"/data"_s));
            continue;
        }
        LoadedHome h(home);
        QStringList names;
        for (const TGroupItem& g : h.corpus.groups) names << g.name << g.short_;
        for (qint32 id : h.corpus.combo2idbook) names << h.corpus.book(id)->bookname << h.corpus.book(id)->bookizd;
        EXPECT_TRUE(names.contains(value)) << names.join(u" / ").toStdString();
    }
}

}  // namespace
