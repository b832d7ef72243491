// Loading and saving the book cache files and the index list, with the cache
// files built by the independent writer.

#include "common/errors.h"
#include "corpus/corpus.h"
#include "corpus/editorial_database.h"

#include "article_samples.h"
#include "home_fixture.h"
#include "raw_writer.h"

#include <QRegularExpression>

#include <thread>

#include <gtest/gtest.h>

using namespace velmar;
using namespace velmar::test;

namespace {

// The header is the first line of every index list. In the data lines, artstatus goes to id_par
// and shablon goes to parname, so "3;Мир;2;1" gives id_par "2" and parname "1".
const QString kArtlistHeader = QStringLiteral("id;artname;artstatus;shablon");

std::unique_ptr<TZvSearchArticle> article(qint32 id, qint32 book, qint32 storedGroup) {
    auto a = std::make_unique<TZvSearchArticle>(id);
    a->id_book = book;
    a->id_group = storedGroup;
    a->parcont1 = QStringLiteral("<b>Текст</b> статьи %1").arg(id);
    // parcontU is set the way expectedUpper derives it from parcont1, so a record written here
    // compares equal to one the loader has read.
    a->parcontU = expectedUpper(a->parcont1);
    a->wikititle = QStringLiteral("Статья %1").arg(id);
    a->duplicatenames = {QStringLiteral("d%1").arg(id)};
    return a;
}

// ids keeps list order, and the assertions compare order as well as content.
QList<qint32> ids(const TRecordList<TZvSearchArticle>& list) {
    QList<qint32> out;
    for (const auto& a : list) out << a->id();
    return out;
}

// Books 2 (group 2), 1 (group 1) and 3 (group 3), in that catalogue order.
class LoaderTest : public testing::Test {
protected:
    LoaderTest() : c(home) {
        home.writeCatalogue({utf8("2;Письма;П;И;1;2"), utf8("1;Учение;У;И;2;1"), utf8("3;Другие;Д;И;3;3")});
        // An index list with only its header keeps LoadAllBooks from reporting a missing index.
        // LoadData2ComboBook reads the catalogue, which must be done before any load.
        home.writeLines(QStringLiteral("data/artlist.txt"), {kArtlistHeader});
        c.corpus.LoadData2ComboBook();
    }

    // Book caches are data/book_<id>.zvbook under the home.
    static QString cacheName(int book) { return QStringLiteral("data/book_%1.zvbook").arg(book); }
    void writeBook(int book, const QByteArray& bytes) { home.writeBytes(cacheName(book), bytes); }
    QByteArray bookBytes(int book) const { return home.readBytes(cacheName(book)); }

    TempHome home;
    CorpusWithMessages c;
};

TEST_F(LoaderTest, BooksLoadInCatalogueOrderAndTakeTheirBooksGroup) {
    // Every article is stored with group 9 or 8. After loading, the articles of listed books take
    // their book's group, so 201 gets group 2 and 101 gets group 1. Article 102 (book 77) and
    // article 103 (book 150) keep their stored groups 9 and 8.
    auto a201 = article(201, 2, 9);
    auto a101 = article(101, 1, 9);
    auto a102 = article(102, 77, 9);   // a book the catalogue does not list
    auto a103 = article(103, 150, 8);  // beyond the catalogue's ids
    // wrds2 gives a stored list field that holds values, so the comparison covers it.
    a101->wrds2 = {3, 8};
    writeBook(2, rawBookFile({a201.get()}, 4));
    const QByteArray book1 = rawBookFile({a101.get(), a102.get(), a103.get()}, 4);
    writeBook(1, book1);
    // book 3 has no cache file: nothing, and no error

    EXPECT_EQ(c.corpus.LoadAllBooks(), QStringList());
    // Articles come in catalogue order, book 2's file first, and in record order within a file.
    // Each record stays in the file that stores it, whatever its id_book.
    EXPECT_EQ(ids(c.corpus.allarticles), (QList<qint32>{201, 101, 102, 103}));
    // MaxArticleID is the largest id loaded.
    EXPECT_EQ(c.corpus.MaxArticleID, 201);

    a201->id_group = 2;
    a101->id_group = 1;
    const TZvSearchArticle* expected[] = {a201.get(), a101.get(), a102.get(), a103.get()};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(testing::Message() << "article " << expected[i]->id());
        expectSameStoredFields(*expected[i], *c.corpus.allarticles[i]);
    }
    // A version-4 file that loads without trouble is not written again.
    EXPECT_EQ(bookBytes(1), book1) << "a current file is not rewritten";
    EXPECT_FALSE(home.exists(cacheName(3)));

    // A second load starts afresh.
    EXPECT_EQ(c.corpus.LoadAllBooks(), QStringList());
    // A second load replaces the list instead of adding to it, so there are still four articles.
    EXPECT_EQ(c.corpus.allarticles.size(), 4u);
}

// Damaged cache files: the other books still load, the records read whole
// before the damage stay, and the file is neither rewritten nor overwritten
// by a later save.
TEST_F(LoaderTest, DamagedCacheFileIsReportedAndKept) {
    auto a101 = article(101, 1, 1);
    auto a102 = article(102, 1, 1);
    auto a103 = article(103, 1, 1);
    const QByteArray good = rawBookFile({a101.get(), a102.get(), a103.get()}, 4);
    // The first record starts after the 4-byte count. Each later record starts where the raw bytes
    // of the one before it end.
    const qint64 rec1 = 4;
    const qint64 rec2 = rec1 + rawArticle(*a101, 4).size();
    const qint64 rec3 = rec2 + rawArticle(*a102, 4).size();

    // The buffer is taken by value, so good stays whole. setInt overwrites four bytes at pos with
    // the writer's encoding of v.
    auto setInt = [](QByteArray b, qint64 pos, qint32 v) {
        const QByteArray bytes = RawWriter().i32(v).bytes;
        b.replace(pos, 4, bytes);
        return b;
    };
    // A record starts with a 2-byte version word, and setVersion overwrites that word.
    auto setVersion = [](QByteArray b, qint64 pos, qint16 v) {
        b.replace(pos, 2, RawWriter().i16(v).bytes);
        return b;
    };

    struct Case {
        QByteArray bytes;
        QList<qint32> loaded;
        qint64 offset;
        const char* label;
    };
    // Each case gives book 1's bytes, the ids that must still load from it and the offset the
    // problem must report. The offset is where the damaged field starts: the text length field for
    // a bad length, the record start for a bad version, the end of the file when the count
    // promises too much, and 0 for a bad or truncated count. Records read whole before the damage
    // stay; the damaged record and all records after it are dropped.
    const Case cases[] = {
        {good.left(rec3 + 7 + 4 + 3), {101, 102}, parcont1Offset(rec3), "cut inside the third record's text"},
        {good.left(rec3 + 1), {101, 102}, rec3, "cut inside the third record's version word"},
        {setInt(good, parcont1Offset(rec2), 0x100000), {101}, parcont1Offset(rec2),
         "text length beyond the file in the second record"},
        {setInt(good, parcont1Offset(rec2), -2), {101}, parcont1Offset(rec2), "negative text length"},
        {setVersion(good, rec2, 9), {101}, rec2, "unknown version of the second record"},
        {setVersion(good, rec2, 0), {101}, rec2, "version 0"},
        {setInt(good, 0, 5), {101, 102, 103}, good.size(), "count promises more records than there are"},
        {setInt(good, 0, -1), {}, 0, "negative count"},
        {setInt(good, 0, 0x7FFFFFFF), {}, 0, "huge count"},
        {good.left(2), {}, 0, "cut inside the count"},
        {QByteArray(), {}, 0, "empty file"},
    };
    auto a301 = article(301, 3, 3);
    auto a201 = article(201, 2, 2);
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.label);
        // Books 2 and 3 are rewritten intact in every round, so book 1 is the only damaged book.
        writeBook(2, rawBookFile({a201.get()}, 4));
        writeBook(1, cs.bytes);
        writeBook(3, rawBookFile({a301.get()}, 4));

        const QStringList problems = c.corpus.LoadAllBooks();
        // The list holds book 2's article, then what survived of book 1, then book 3's.
        EXPECT_EQ(ids(c.corpus.allarticles), QList<qint32>{201} + cs.loaded + QList<qint32>{301});
        ASSERT_EQ(problems.size(), 1) << problems.join(u'\n').toStdString();
        const QString file = c.corpus.bookCacheFile(1);
        EXPECT_TRUE(problems[0].contains(file)) << problems[0].toStdString();
        QString rest = problems[0];
        // The file name is cut out before the offset is searched, so digits in the path cannot
        // match. The word boundaries keep 4 from matching inside 40.
        rest.remove(file);
        EXPECT_TRUE(rest.contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(cs.offset))))
            << "offset " << cs.offset << " in: " << problems[0].toStdString();
        EXPECT_TRUE(c.corpus.bookUnreadable(1));
        EXPECT_FALSE(c.corpus.bookUnreadable(3));

        EXPECT_EQ(bookBytes(1), cs.bytes) << "the damaged file is left as it is";
        // An unreadable book cannot be saved, alone or with the others, and its file keeps the
        // damaged bytes. A readable book still saves.
        EXPECT_THROW(c.corpus.SaveBook(1), EFileError);
        EXPECT_THROW(c.corpus.SaveAllBooks(), EFileError);
        EXPECT_EQ(bookBytes(1), cs.bytes);
        EXPECT_NO_THROW(c.corpus.SaveBook(3));
        EXPECT_EQ(c.corpus.MaxArticleID, 301);
    }

    // Once the file is mended, the next load may save the book again.
    writeBook(1, good);
    // A clean load clears the unreadable flag, and saving book 1 then writes the same bytes as the
    // mended file.
    EXPECT_EQ(c.corpus.LoadAllBooks(), QStringList());
    EXPECT_FALSE(c.corpus.bookUnreadable(1));
    EXPECT_NO_THROW(c.corpus.SaveBook(1));
    EXPECT_EQ(bookBytes(1), good);
}

// The cache files are read on two threads: whichever thread reads a book,
// the articles come in catalogue order and each problem names its own book,
// as when the books are loaded one by one.
TEST(LoaderThreads, ManyBooksLoadAsOneByOne) {
    TempHome home;
    // Catalogue order 12, 3, 7, 1, ..., unlike the ids' order.
    const QList<qint32> order = {12, 3, 7, 1, 9, 4, 11, 2, 10, 5, 8, 6};
    QStringList lines;
    for (int i = 0; i < order.size(); ++i)
        lines << QStringLiteral("%1;Книга %1;К%1;И;%2;%3").arg(order[i]).arg(i + 1).arg(1 + order[i] % 6);
    home.writeCatalogue(lines);
    home.writeLines(QStringLiteral("data/artlist.txt"), {kArtlistHeader});

    QList<qint32> expected;  // the ids that must load, in order
    std::vector<std::unique_ptr<TZvSearchArticle>> keep;
    for (qint32 book : order) {
        if (book == 9) continue;  // no cache file
        QList<const TZvSearchArticle*> records;
        // Each book holds 1 + book % 4 records, with ids book * 100 + k; book 3, for example,
        // holds 300 to 303. Book 4 holds an empty list.
        const int count = book == 4 ? 0 : 1 + book % 4;
        for (int k = 0; k < count; ++k) {
            // Book 2 also holds an article of book 5, which stays where it is stored.
            keep.push_back(article(book * 100 + k, book == 2 && k == 1 ? 5 : book, 9));
            records.push_back(keep.back().get());
        }
        // Book 10 is written in version 1, so the upgrade also runs while loading on threads.
        QByteArray bytes = rawBookFile(records, book == 10 ? 1 : 4);
        if (book == 7) {
            // Cut inside the last record: the ones before it load.
            bytes.chop(3);
            // The cut record is dropped from the expected ids.
            records.pop_back();
        }
        for (const TZvSearchArticle* a : records) expected << a->id();
        home.writeBytes(QStringLiteral("data/book_%1.zvbook").arg(book), bytes);
    }

    CorpusWithMessages c(home);
    c.corpus.LoadData2ComboBook();
    // combo2idbook holds the book ids in catalogue order.
    ASSERT_EQ(c.corpus.combo2idbook, order);
    const QStringList problems = c.corpus.LoadAllBooks();
    EXPECT_EQ(ids(c.corpus.allarticles), expected);
    ASSERT_EQ(problems.size(), 1) << problems.join(u'\n').toStdString();
    // The only problem begins with book 7's cache file path.
    EXPECT_TRUE(problems[0].startsWith(c.corpus.bookCacheFile(7))) << problems[0].toStdString();
    for (qint32 book : order) EXPECT_EQ(c.corpus.bookUnreadable(book), book == 7) << "book " << book;
    EXPECT_EQ(c.corpus.MaxArticleID, *std::max_element(expected.begin(), expected.end()));
    // Every article carries its own book's group. That includes article 201, which belongs to book
    // 5 but is stored in book 2's file.
    for (const auto& a : c.corpus.allarticles)
        EXPECT_EQ(a->id_group, c.corpus.book(a->id_book)->id_group) << "article " << a->id();
    // Bytes 4 and 5 are the first record's version word, right after the count, and now read 4.
    EXPECT_EQ(home.readBytes(QStringLiteral("data/book_10.zvbook")).mid(4, 2), RawWriter().i16(4).bytes)
        << "the version-1 file was upgraded";

    // One by one, in a corpus of its own: the same list.
    CorpusWithMessages single(home);
    single.corpus.LoadData2ComboBook();
    QStringList singleProblems;
    // Books loaded one at a time with LoadBook must give the same articles and the same problem
    // texts, in the same order, as the threaded load.
    for (qint32 book : order)
        if (const QString p = single.corpus.LoadBook(book); !p.isEmpty()) singleProblems << p;
    EXPECT_EQ(ids(single.corpus.allarticles), expected);
    EXPECT_EQ(singleProblems, problems);

    // Work done meanwhile runs once, on the loading thread, and changes nothing.
    for (const QList<qint32>& catalogue : {order, QList<qint32>{12}, QList<qint32>{}}) {
        SCOPED_TRACE(catalogue.size());
        CorpusWithMessages again(home);
        again.corpus.LoadData2ComboBook();
        // Overriding combo2idbook limits which books load. With only book 12 the result is article
        // 1200, since that book holds 1 + 12 % 4 = 1 record.
        again.corpus.combo2idbook = catalogue;
        int calls = 0;
        std::thread::id where;
        // The callback runs exactly once, on the calling thread, even when there is one book or
        // none to load.
        again.corpus.LoadAllBooks([&] {
            ++calls;
            where = std::this_thread::get_id();
        });
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(where, std::this_thread::get_id());
        EXPECT_EQ(ids(again.corpus.allarticles), catalogue.size() == 1 ? QList<qint32>{1200} : catalogue.isEmpty() ? QList<qint32>{} : expected);
    }
}

TEST_F(LoaderTest, Version1FileIsRewrittenAsVersion4WithExactlyItsRecords) {
    auto a101 = article(101, 1, 9);
    a101->parcont1 = utf8("<p>Живое <i>слово</i></p> ёж");
    // Version 1 stores no parcontU. On load it is derived from parcont1 with the tags stripped and
    // the letters upper-cased, so this value is never seen.
    a101->parcontU = QStringLiteral("never written in version 1");
    auto a102 = article(102, 3, 9);  // stored in book 1's file, belongs to book 3
    auto a103 = article(103, 1, 9);
    writeBook(1, rawBookFile({a101.get(), a102.get(), a103.get()}, 1));

    EXPECT_EQ(c.corpus.LoadAllBooks(), QStringList());
    EXPECT_EQ(ids(c.corpus.allarticles), (QList<qint32>{101, 102, 103}));
    EXPECT_EQ(c.corpus.GetArticleByID(101)->parcontU, utf8("ЖИВОЕ СЛОВО ЁЖ"));

    // The upgraded file must match a version-4 file with the same records in the same order.
    // Article 102 stays in book 1's file although it belongs to book 3. The records carry the
    // derived parcontU, their book's group, ArtType AT_ARTICLE and HasJO false.
    for (auto* a : {a101.get(), a102.get(), a103.get()}) {
        a->parcontU = expectedUpper(a->parcont1);
        a->id_group = c.corpus.book(a->id_book)->id_group;
        a->ArtType = AT_ARTICLE;
        a->HasJO = false;
    }
    // Comparing hex strings gives a readable difference when the bytes differ.
    EXPECT_EQ(bookBytes(1).toHex().toStdString(),
              rawBookFile({a101.get(), a102.get(), a103.get()}, 4).toHex().toStdString());

    // The upgraded file loads as it is from then on.
    const QByteArray upgraded = bookBytes(1);
    // From now on the file loads as version 4 and is not rewritten.
    EXPECT_EQ(c.corpus.LoadAllBooks(), QStringList());
    EXPECT_EQ(c.corpus.GetArticleByID(103)->SavedVersion, 4);
    EXPECT_EQ(bookBytes(1), upgraded);
}

TEST_F(LoaderTest, Version3FileIsReadAndLeftAsItIs) {
    auto a101 = fullSample(101);
    a101->id_book = 1;
    a101->id_group = 1;
    const QByteArray bytes = rawBookFile({a101.get()}, 3);
    writeBook(1, bytes);
    EXPECT_EQ(c.corpus.LoadAllBooks(), QStringList());
    ASSERT_EQ(c.corpus.allarticles.size(), 1u);
    // A version-3 file is read with the fields that version stores and is left as it is.
    expectSameStoredFields(*a101, *c.corpus.allarticles[0], 3);
    EXPECT_EQ(bookBytes(1), bytes);
}

TEST_F(LoaderTest, SaveBookWritesItsArticlesInListOrder) {
    auto& all = c.corpus.allarticles;
    all.push_back(article(3, 1, 1));
    all.push_back(article(50, 2, 2));
    all.push_back(article(1, 1, 1));
    all.push_back(fullSample(2));
    all.back()->id_book = 1;
    all.back()->parcontU = QStringLiteral("stale");

    // SaveBook writes only the articles whose id_book matches, in allarticles order: 3, 1 and 2.
    // Article 50 of book 2 is skipped.
    c.corpus.SaveBook(1);
    auto expected2 = fullSample(2);
    expected2->id_book = 1;
    // The record for article 2 matches a sample whose parcontU was never changed, so the stale
    // value is not written.
    EXPECT_EQ(bookBytes(1), rawBookFile({all[0].get(), all[2].get(), expected2.get()}, 4));

    c.corpus.SaveBook(3);
    // A book with no articles is written as a count of zero, four zero bytes.
    EXPECT_EQ(bookBytes(3), QByteArray(4, '\0')) << "a book without articles is an empty list";

    c.corpus.SaveAllBooks();
    EXPECT_EQ(bookBytes(2), rawBookFile({all[1].get()}, 4));

    EXPECT_EQ(c.corpus.LoadAllBooks(), QStringList());
    // Reloading follows catalogue order: book 2's article 50, then book 1's 3, 1 and 2.
    EXPECT_EQ(ids(c.corpus.allarticles), (QList<qint32>{50, 3, 1, 2}));
}

TEST_F(LoaderTest, SharedArticleAndOwnedCopy) {
    writeBook(1, rawBookFile({fullSample(101).get()}, 4));
    c.corpus.LoadAllBooks();
    // GetArticleByID returns a pointer into the list, the same on every call, and null for an id
    // that is not loaded.
    TZvSearchArticle* shared = c.corpus.GetArticleByID(101);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(c.corpus.GetArticleByID(101), shared);
    EXPECT_EQ(c.corpus.GetArticleByID(102), nullptr);
    EXPECT_EQ(c.corpus.GetArticleCopyByID(102), nullptr);

    // GetArticleCopyByID returns an owned copy. Changing and destroying it leaves the shared
    // article's text, scans and subarticles as they were.
    auto copy = c.corpus.GetArticleCopyByID(101);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy.get(), shared);
    expectSameStoredFields(*shared, *copy);
    copy->parcont1 = QStringLiteral("изменённая копия");
    copy->scans.clear();
    copy->subarticles.clear();
    copy.reset();
    EXPECT_EQ(shared->parcont1, fullSample(101)->parcont1);
    EXPECT_EQ(shared->scans.size(), 2);
    EXPECT_EQ(shared->subarticles.size(), 1u);
}

TEST_F(LoaderTest, ArticleByWikiName) {
    auto& all = c.corpus.allarticles;
    all.push_back(article(1, 1, 1));
    all.back()->wikititle = utf8("  Имя  статьи ");
    all.push_back(article(2, 1, 1));
    all.back()->realWikiArticleName = utf8("Книга_%22Свет%22");
    all.push_back(article(3, 1, 1));
    all.back()->realWikiArticleName = utf8("Другое");

    struct Case {
        const char* query;
        qint32 found;  // 0: none
        const char* label;
    };
    // Both the query and the title are trimmed, and each blank counts as one underscore. The title
    // "  Имя  статьи " therefore matches "Имя__статьи" but not "Имя статьи". The match is
    // case-sensitive, %22 in a stored name matches a double quote, and an empty query finds
    // nothing.
    const Case cases[] = {
        {"Имя  статьи", 1, "blanks stand for underscores"},
        {"  Имя__статьи ", 1, "trimmed, underscores as given"},
        {"Имя статьи", 0, "two blanks are two underscores"},
        {"Книга \"Свет\"", 2, "%22 matches a double quote"},
        {"Книга_\"Свет\"", 2, "again, after the stored name changed"},
        {"другое", 0, "case-sensitive"},
        {"Другое", 3, "exact"},
        {"", 0, "empty"},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.label);
        TZvSearchArticle* a = c.corpus.GetArticleByWikiName(utf8(cs.query));
        EXPECT_EQ(a ? a->id() : 0, cs.found);
    }
    // The lookup rewrote the stored name with %22 decoded to a double quote.
    EXPECT_EQ(all[1]->realWikiArticleName, utf8("Книга_\"Свет\""));
}

TEST_F(LoaderTest, WwwNameOfAnArticle) {
    c.corpus.allarticles.push_back(article(5, 3, 3));
    c.corpus.allarticles.back()->wikititle = utf8("Статья \"пять\"");
    // Blanks become underscores and double quotes become %22. An id that is not loaded gives an
    // empty string.
    EXPECT_EQ(c.corpus.getwikiarticleWWWname(5), utf8("Статья_%22пять%22"));
    EXPECT_EQ(c.corpus.getwikiarticleWWWname(6), QString());
}

TEST_F(LoaderTest, RefreshArticleRewritesItsBook) {
    c.corpus.allarticles.push_back(article(5, 3, 3));
    // Refreshing an id that is not loaded writes nothing.
    c.corpus.RefreshArticle(6);
    EXPECT_FALSE(home.exists(cacheName(3)));
    // Refreshing a loaded article rewrites its book's cache file.
    c.corpus.RefreshArticle(5);
    EXPECT_EQ(bookBytes(3), rawBookFile({c.corpus.allarticles[0].get()}, 4));
}

// --- the index list ---

TEST_F(LoaderTest, MissingIndexListIsAProblemAndLeavesTheIndexEmpty) {
    QFile::remove(home.file(QStringLiteral("data/artlist.txt")));
    // A missing index list is one problem naming artlist.txt. The index stays empty, and its
    // largest id is 0.
    const QStringList problems = c.corpus.LoadAllBooks();
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].contains(QStringLiteral("artlist.txt"))) << problems[0].toStdString();
    EXPECT_TRUE(c.corpus.all_index_articles.empty());
    EXPECT_EQ(c.corpus.GetMaxIndexArticle(), 0);
}

TEST_F(LoaderTest, IndexListLinesAndBadLines) {
    home.writeLines(QStringLiteral("data/artlist.txt"),
                    {kArtlistHeader, utf8("1;Abc Def;1;0"), utf8("x;Плохая;1;0"), QString(), utf8("3;Мир;2;1")});
    const QStringList problems = c.corpus.LoadAllBooks();
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].contains(QStringLiteral("line 3"))) << problems[0].toStdString();

    const auto& index = c.corpus.all_index_articles;
    ASSERT_EQ(ids(index), (QList<qint32>{1, 3}));
    EXPECT_EQ(index[1]->wikititle, utf8("Мир"));
    EXPECT_EQ(index[1]->id_par, QStringLiteral("2"));
    EXPECT_EQ(index[1]->parname, QStringLiteral("1"));
    // Index articles carry id_book -1.
    EXPECT_EQ(index[1]->id_book, -1);
    EXPECT_EQ(c.corpus.GetMaxIndexArticle(), 3);
    EXPECT_EQ(c.corpus.GetIndexArticleByID(3), index[1].get());
    EXPECT_EQ(c.corpus.GetIndexArticleByID(2), nullptr);

    struct Case {
        const char* name;
        qint32 found;
        const char* label;
    };
    // Names match whole, with Latin letters in any case and Cyrillic letters exactly.
    const Case cases[] = {
        {"Abc Def", 1, "exact"},         {"aBC dEF", 1, "Latin letters in any case"},
        {"Мир", 3, "Cyrillic exact"},    {"мир", 0, "Cyrillic case matters"},
        {"МИР", 0, "Cyrillic upper"},    {"Abc", 0, "no prefix match"},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.label);
        const TZvSearchArticle* a = c.corpus.GetIndexArticleByName(utf8(cs.name));
        EXPECT_EQ(a ? a->id() : 0, cs.found);
    }
}

TEST_F(LoaderTest, NewIndexArticleInAnEmptyListGetsId1AndRewritesTheList) {
    c.corpus.LoadAllBooks();
    // In an empty list the new article gets id 1, status "1" and shablon "0". The whole list is
    // rewritten in Windows-1251 with CR LF line ends.
    TZvSearchArticle* a = c.corpus.InsertNewIndexArticle(utf8("Новая статья"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->id(), 1);
    EXPECT_EQ(a->wikititle, utf8("Новая статья"));
    EXPECT_EQ(a->id_par, QStringLiteral("1"));
    EXPECT_EQ(a->parname, QStringLiteral("0"));
    EXPECT_EQ(a->id_book, -1);
    EXPECT_EQ(home.readBytes(QStringLiteral("data/artlist.txt")),
              toCp1251(utf8("id;artname;artstatus;shablon\r\n1;Новая статья;1;0\r\n")));

    EXPECT_EQ(c.corpus.InsertNewIndexArticle(QStringLiteral("Second"))->id(), 2);
    c.corpus.GetIndexArticleByID(1)->id_par = QStringLiteral("3");
    // UpdateIndexArticle rewrites the whole list with the changed status, keeping the other row.
    c.corpus.UpdateIndexArticle(*c.corpus.GetIndexArticleByID(1));
    EXPECT_EQ(home.readBytes(QStringLiteral("data/artlist.txt")),
              toCp1251(utf8("id;artname;artstatus;shablon\r\n1;Новая статья;3;0\r\n2;Second;1;0\r\n")));

    // and the list reads back
    c.corpus.LoadAllBooks();
    ASSERT_EQ(ids(c.corpus.all_index_articles), (QList<qint32>{1, 2}));
    EXPECT_EQ(c.corpus.all_index_articles[0]->id_par, QStringLiteral("3"));
}

TEST_F(LoaderTest, NewIndexArticleFollowsTheLargestId) {
    home.writeLines(QStringLiteral("data/artlist.txt"), {kArtlistHeader, utf8("9;А;1;0"), utf8("4;Б;1;0")});
    c.corpus.LoadAllBooks();
    // A new id is the largest id + 1, whatever the line order: 9 and 4 give 10.
    EXPECT_EQ(c.corpus.InsertNewIndexArticle(utf8("В"))->id(), 10);
}

// --- editor mode ---

class FakeDatabase : public TEditorialDatabase {
public:
    std::vector<TGroupItem> ActiveGroups() override {
        // The short names carry blanks, so the test can check that they are trimmed.
        return {TGroupItem{1, utf8("Учение"), utf8("  У ")}, TGroupItem{2, utf8("Письма"), utf8("П")}};
    }
    std::vector<BookRow> ActiveBooks() override {
        return {BookRow{3, utf8("Третья"), 2, 1, utf8(" Т  "), QString()},
                BookRow{1, utf8("Первая"), 1, 2, utf8("П"), utf8("Изд")}};
    }
    // The database gives this order, and it overrides the catalogue order when books are loaded.
    QList<qint32> BookIdsToLoad() override { return {1, 3}; }
    std::vector<IndexRow> IndexArticles() override {
        return {IndexRow{5, utf8("Пять"), QStringLiteral("1"), QStringLiteral("0")}};
    }
    // Inserts are recorded and always get id 77, so the test can check that the database's id is
    // used.
    qint32 InsertIndexArticle(const QString& title) override {
        inserted << title;
        return 77;
    }
    void UpdateIndexArticle(qint32 id, const QString& title, const QString& status) override {
        updated << QStringLiteral("%1|%2|%3").arg(id).arg(title, status);
    }
    bool LoadArticle(TZvSearchArticle& a) override {
        a.parcont1 = QStringLiteral("из базы");
        loaded << a.id();
        return true;
    }
    void UpdateText(qint32 id, const QString&, double, const QString&) override { updated << QString::number(id); }
    void UpdateXML(qint32 id, const QString&) override { updated << QString::number(id); }
    void SaveEditedText(qint32 id, const QString&, double, const QString&, const QList<qint32>&) override {
        updated << QString::number(id);
    }

    QStringList inserted, updated;
    QList<qint32> loaded;
};

TEST(EditorMode, CatalogueBooksAndIndexComeFromTheDatabase) {
    TempHome home;
    TCorpus corpus(home.path());
    FakeDatabase db;
    // Setting HasDBMode and database makes the catalogue and the index come from the database.
    // combo2idbook then follows ActiveBooks order (3, 1), short names are trimmed, and an empty
    // izd stays empty.
    corpus.HasDBMode = true;
    corpus.database = &db;

    corpus.LoadData2ComboBook();
    ASSERT_EQ(corpus.groups.size(), 2);
    EXPECT_EQ(corpus.groups[0].short_, utf8("У"));
    EXPECT_EQ(corpus.combo2idbook, (QList<qint32>{3, 1}));
    EXPECT_EQ(corpus.book(3)->shortname, utf8("Т"));
    EXPECT_EQ(corpus.book(3)->id_group, 2);
    EXPECT_EQ(corpus.book(3)->book_order, 1);
    EXPECT_EQ(corpus.book(3)->bookizd, QString());
    EXPECT_EQ(corpus.book(1)->bookizd, utf8("Изд"));

    auto a1 = article(11, 1, 1);
    auto a3 = article(31, 3, 2);
    home.writeBytes(QStringLiteral("data/book_1.zvbook"), rawBookFile({a1.get()}, 4));
    home.writeBytes(QStringLiteral("data/book_3.zvbook"), rawBookFile({a3.get()}, 4));
    // The cache files are still read from disk, in BookIdsToLoad order, book 1 then book 3.
    EXPECT_EQ(corpus.LoadAllBooks(), QStringList());
    EXPECT_EQ(ids(corpus.allarticles), (QList<qint32>{11, 31})) << "the database's book order";
    ASSERT_EQ(ids(corpus.all_index_articles), QList<qint32>{5});
    EXPECT_EQ(corpus.all_index_articles[0]->wikititle, utf8("Пять"));
    EXPECT_EQ(corpus.all_index_articles[0]->id_book, -1);

    // The new title goes to the database as it stands, the database's id is used, and no
    // artlist.txt is written.
    EXPECT_EQ(corpus.InsertNewIndexArticle(utf8("Новая \"с кавычкой\""))->id(), 77);
    EXPECT_EQ(db.inserted, QStringList{utf8("Новая \"с кавычкой\"")});
    EXPECT_FALSE(home.exists(QStringLiteral("data/artlist.txt")));
    corpus.all_index_articles[0]->id_par = QStringLiteral("2");
    // An update passes the id, title and status to the database.
    corpus.UpdateIndexArticle(*corpus.all_index_articles[0]);
    EXPECT_EQ(db.updated, QStringList{utf8("5|Пять|2")});

    // Refreshing loads the article's text from the database and rewrites book 3's cache, which is
    // then read back directly.
    corpus.RefreshArticle(31);
    EXPECT_EQ(db.loaded, QList<qint32>{31});
    EXPECT_EQ(corpus.GetArticleByID(31)->parcont1, QStringLiteral("из базы"));
    TRecordList<TZvSearchArticle> saved;
    LoadListFromFileByte(home.file(QStringLiteral("data/book_3.zvbook")), saved);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0]->parcont1, QStringLiteral("из базы"));
}

}  // namespace
