// The catalogue of groups and books read from the data folder's text files.

#include "common/errors.h"
#include "corpus/corpus.h"

#include "article_samples.h"
#include "home_fixture.h"

#include <gtest/gtest.h>

#include <set>

using namespace velmar;
using namespace velmar::test;

namespace {

// Book lines follow a header line as id;name;short;publisher;order;group. Blank and space-only
// lines are skipped, so the five lines written give three books.
TEST(Catalogue, LoadsGroupsBooksAndArticleListsInFileOrder) {
    TempHome home;
    home.writeCatalogue({utf8("5;Книга пятая;К5;Изд А;20;1"), QString(), utf8("2;Письма Тарвен;ПТ;Изд Б;10;2"),
                         QStringLiteral("  "), utf8("17;Другая;Д;;30;3")});
    home.writeLines(QStringLiteral("data/book5.lst"), {utf8("Глава 1"), utf8("Глава 2")});
    home.writeLines(QStringLiteral("data/ids5.lst"), {QStringLiteral("501"), QStringLiteral("502")});
    home.writeLines(QStringLiteral("data/book17.lst"), {utf8("Только имена")});

    TCorpus corpus(home.path());
    corpus.LoadData2ComboBook();

    ASSERT_EQ(corpus.groups.size(), 6);
    EXPECT_EQ(corpus.groups[0].id, 1);
    EXPECT_EQ(corpus.groups[0].name, utf8("Учение"));
    EXPECT_EQ(corpus.groups[3].short_, utf8("ПС"));

    // In file order, not sorted by id.
    EXPECT_EQ(corpus.combo2idbook, (QList<qint32>{5, 2, 17}));
    EXPECT_EQ(corpus.MaxBookID, 17);
    // Every id slot up to 100 that no line named stays empty.
    for (int id = 0; id <= 100; ++id) {
        if (id != 5 && id != 2 && id != 17) {
            EXPECT_EQ(corpus.books[size_t(id)], nullptr) << id;
        }
    }

    const TZvSearchBook* b = corpus.book(5);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->id, 5);
    EXPECT_EQ(b->bookname, utf8("Книга пятая"));
    EXPECT_EQ(b->shortname, utf8("К5"));
    EXPECT_EQ(b->bookizd, utf8("Изд А"));
    EXPECT_EQ(b->book_order, 20);
    EXPECT_EQ(b->id_group, 1);
    EXPECT_EQ(b->slist, (QStringList{utf8("Глава 1"), utf8("Глава 2")}));
    EXPECT_EQ(b->sparids, (QStringList{QStringLiteral("501"), QStringLiteral("502")}));
    EXPECT_FALSE(b->IsLetter());
    // Book 2, in group 2, is expected to be a letter; book 5, in group 1, is not.
    EXPECT_TRUE(corpus.book(2)->IsLetter());
    // No book2.lst exists, so its name list stays empty.
    EXPECT_TRUE(corpus.book(2)->slist.isEmpty());
    EXPECT_EQ(corpus.book(17)->bookizd, QString());
    EXPECT_EQ(corpus.book(17)->slist, QStringList{utf8("Только имена")});
    // Name and id lists load independently: book 17 has names but no ids file.
    EXPECT_TRUE(corpus.book(17)->sparids.isEmpty());

    EXPECT_EQ(corpus.idbook2combo(5), 0);
    EXPECT_EQ(corpus.idbook2combo(2), 1);
    EXPECT_EQ(corpus.idbook2combo(17), 2);
    EXPECT_EQ(corpus.idbook2combo(3), 0) << "an unlisted id gives the first position";
}

// A reload must drop everything from the previous load, MaxBookID included.
TEST(Catalogue, HeaderOnlyGivesAnEmptyCatalogueAndReloadClearsTheOldOne) {
    TempHome home;
    home.writeCatalogue({utf8("5;Книга;К;И;1;1")});
    TCorpus corpus(home.path());
    corpus.LoadData2ComboBook();
    ASSERT_EQ(corpus.combo2idbook.size(), 1);

    home.writeCatalogue({});
    corpus.LoadData2ComboBook();
    EXPECT_TRUE(corpus.combo2idbook.isEmpty());
    EXPECT_EQ(corpus.MaxBookID, 0);
    EXPECT_EQ(corpus.book(5), nullptr);
    // With no books, the random pick falls back to 1.
    EXPECT_EQ(corpus.GetRandomArticleID(), 1);
}

TEST(Catalogue, BadLinesAreConversionErrorsNamingFileAndLine) {
    struct Case {
        QStringList books;
        const char* fileName;
        int line;
        const char* label;
    };
    const Case cases[] = {
        {{utf8("x;Книга;К;И;1;1")}, "books.txt", 2, "non-numeric id"},
        {{utf8("1;Книга;К;И;1;1"), utf8("2;Книга;К;И;второй;1")}, "books.txt", 3, "non-numeric order"},
        {{utf8("1;Книга;К;И;1;первая")}, "books.txt", 2, "non-numeric group"},
        {{utf8("1;Книга;К;И;1;")}, "books.txt", 2, "empty group"},
        {{utf8("1;Книга;К;И;1")}, "books.txt", 2, "five fields"},
        {{QString(), utf8("1;Книга")}, "books.txt", 3, "two fields after a blank line"},
        {{utf8("0;Книга;К;И;1;1")}, "books.txt", 2, "id 0"},
        {{utf8("101;Книга;К;И;1;1")}, "books.txt", 2, "id 101"},
        {{utf8("-4;Книга;К;И;1;1")}, "books.txt", 2, "negative id"},
        {{utf8("7;Книга;К;И;1;1"), utf8("7;Снова;С;И;2;1")}, "books.txt", 3, "duplicate id"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempHome home;
        home.writeCatalogue(c.books);
        TCorpus corpus(home.path());
        try {
            corpus.LoadData2ComboBook();
            ADD_FAILURE() << "no error";
        } catch (const EConvertError& e) {
            const std::string m = e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QLatin1String(c.fileName))) << m;
            EXPECT_TRUE(e.message().contains(QStringLiteral("line %1").arg(c.line))) << m;
        }
    }
}

TEST(Catalogue, BadGroupLineNamesGroupsFile) {
    TempHome home;
    home.writeCatalogue({});
    home.writeLines(QStringLiteral("data/groups.txt"),
                    {QStringLiteral("id;name;short"), utf8("1;Учение;У"), utf8("два;Письма;П")});
    TCorpus corpus(home.path());
    try {
        corpus.LoadData2ComboBook();
        ADD_FAILURE() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("groups.txt"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("line 3"))) << e.message().toStdString();
    }
}

// A load stopped by a bad line keeps the books read before it.
TEST(Catalogue, StaysAsFarAsItGotBeforeABadLine) {
    TempHome home;
    home.writeCatalogue({utf8("3;Первая;П;И;1;1"), utf8("4;Вторая;В;И;2;1"), utf8("z;Плохая;П;И;3;1")});
    TCorpus corpus(home.path());
    EXPECT_THROW(corpus.LoadData2ComboBook(), EConvertError);
    EXPECT_EQ(corpus.combo2idbook, (QList<qint32>{3, 4}));
    EXPECT_NE(corpus.book(4), nullptr);
}

TEST(Catalogue, RandomArticleComesFromAnIdsList) {
    TempHome home;
    home.writeCatalogue({utf8("1;Без списка;Б;И;1;1")});
    TCorpus corpus(home.path());
    corpus.LoadData2ComboBook();
    // A book without an ids file gives 1.
    EXPECT_EQ(corpus.GetRandomArticleID(), 1) << "a book without ids list";

    home.writeCatalogue({utf8("1;Со списком;С;И;1;1")});
    home.writeLines(QStringLiteral("data/ids1.lst"), {QStringLiteral("42"), QStringLiteral("43"), QStringLiteral("44")});
    corpus.LoadData2ComboBook();
    std::set<qint32> seen;
    // 200 draws from three ids: the chance of missing one of them is about 3·(2/3)^200, far too
    // small to matter.
    for (int i = 0; i < 200; ++i) seen.insert(corpus.GetRandomArticleID());
    EXPECT_EQ(seen, (std::set<qint32>{42, 43, 44}));
}

// A book's rank is the index of the last list entry that its publisher text contains. With [Изд А,
// Изд Б], "Изд А и Изд Б" matches both entries and gets 1, while "Изд А" alone gets 0.
TEST(Catalogue, PublisherRankIsTheLastMatchingEntry) {
    TempHome home;
    home.writeCatalogue({utf8("1;К1;К;Изд А и Изд Б;1;1"), utf8("2;К2;К;только Изд Б;2;1"),
                         utf8("3;К3;К;никакое;3;1"), utf8("4;К4;К;Изд А;4;1")});
    TCorpus corpus(home.path());
    corpus.LoadData2ComboBook();
    corpus.book(3)->PublishOrderID = 7;

    corpus.ApplyPublisherOrder({utf8("Изд А"), utf8("Изд Б")});
    EXPECT_EQ(corpus.book(1)->PublishOrderID, 1) << "both entries: the later wins";
    EXPECT_EQ(corpus.book(2)->PublishOrderID, 1);
    EXPECT_EQ(corpus.book(3)->PublishOrderID, 7) << "no match keeps the previous rank";
    EXPECT_EQ(corpus.book(4)->PublishOrderID, 0);

    // Reversed, with an empty entry between: "Изд А" now sits at index 2.
    corpus.ApplyPublisherOrder({utf8("Изд Б"), QString(), utf8("Изд А")});
    EXPECT_EQ(corpus.book(1)->PublishOrderID, 2);
    EXPECT_EQ(corpus.book(2)->PublishOrderID, 0);
    EXPECT_EQ(corpus.book(3)->PublishOrderID, 7) << "an empty entry matches nothing";
    EXPECT_EQ(corpus.book(4)->PublishOrderID, 2);
}

// Each book's text is appended to the slot of its group, group 1 in slot 0 through group 6 in slot
// 5; group 7 and an unlisted book add nothing.
TEST(Catalogue, CollectByBookIdSortsTextsByGroup) {
    TempHome home;
    home.writeCatalogue({utf8("1;К1;К;И;1;1"), utf8("2;К2;К;И;2;6"), utf8("3;К3;К;И;3;7"), utf8("4;К4;К;И;4;2")});
    TCorpus corpus(home.path());
    corpus.LoadData2ComboBook();
    std::array<QString, 6> byGroup;
    CollectByBookId(corpus, 1, QStringLiteral("a"), byGroup);
    CollectByBookId(corpus, 2, QStringLiteral("b"), byGroup);
    CollectByBookId(corpus, 3, QStringLiteral("c"), byGroup);  // group 7: nowhere
    CollectByBookId(corpus, 4, QStringLiteral("d"), byGroup);
    CollectByBookId(corpus, 1, QStringLiteral("e"), byGroup);
    CollectByBookId(corpus, 55, QStringLiteral("f"), byGroup);  // not listed
    // Books 1 and 4, in groups 1 and 2, fill slots 0 and 1 ("a" with "e" appended, then "d"); book
    // 2, in group 6, fills slot 5.
    EXPECT_EQ(byGroup, (std::array<QString, 6>{QStringLiteral("ae"), QStringLiteral("d"), QString(), QString(),
                                                QString(), QStringLiteral("b")}));
}

// The file starts with a UTF-8 byte order mark and uses CR LF line ends; the book name must come
// through with its "ё" intact.
TEST(Catalogue, FilesWithAByteOrderMarkAreReadAsUnicode) {
    TempHome home;
    home.writeCatalogue({});
    home.writeBytes(QStringLiteral("data/books.txt"),
                    QByteArray("\xEF\xBB\xBF") + utf8("id;x\r\n9;Книга ё;К;И;1;3\r\n").toUtf8());
    TCorpus corpus(home.path());
    corpus.LoadData2ComboBook();
    ASSERT_NE(corpus.book(9), nullptr);
    EXPECT_EQ(corpus.book(9)->bookname, utf8("Книга ё"));
}

}  // namespace
