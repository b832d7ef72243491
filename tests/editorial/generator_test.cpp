// The synthetic corpus: reproducible, importable, of the size asked for.

#include "editorial_fixture.h"

#include "common/text_helpers.h"
#include "editorial/corpus_generator.h"

#include <QRegularExpression>

using namespace velmar;
using namespace velmar::test;

namespace {

TGeneratorOptions options(qint64 chars, int books, quint32 seed = 1) {
    TGeneratorOptions o;
    o.chars = chars;
    o.books = books;
    o.seed = seed;
    return o;
}

// Two runs with identical options into sibling folders a and b must give equal snapshots
// (diffSnapshots yields an empty string when nothing differs) and equal reported article and
// character counts.
TEST(Generator, SameOptionsGiveByteIdenticalFolders) {
    QTemporaryDir tmp;
    const TGeneratorReport r1 = GenerateCorpus(options(60'000, 12, 7), tmp.path() + u"/a"_s);
    const TGeneratorReport r2 = GenerateCorpus(options(60'000, 12, 7), tmp.path() + u"/b"_s);
    const FileSet a = snapshot(tmp.path() + u"/a"_s);
    // At least 14 files must be present, so that two empty or near-empty folders cannot pass the
    // comparison by matching trivially.
    ASSERT_GE(a.size(), 14u);
    EXPECT_EQ(diffSnapshots(a, snapshot(tmp.path() + u"/b"_s)), QString());
    EXPECT_EQ(r1.articles, r2.articles);
    EXPECT_EQ(r1.chars, r2.chars);
}

// Only the seed differs (1 against 2), so any difference between the two outputs comes from the
// seed alone.
TEST(Generator, AnotherSeedGivesAnotherText) {
    QTemporaryDir tmp;
    GenerateCorpus(options(30'000, 6, 1), tmp.path() + u"/a"_s);
    GenerateCorpus(options(30'000, 6, 2), tmp.path() + u"/b"_s);
    const FileSet a = snapshot(tmp.path() + u"/a"_s);
    const FileSet b = snapshot(tmp.path() + u"/b"_s);
    for (const char* book : {"books/book-001.txt", "books/book-002.txt"}) {
        const QString rel = QString::fromUtf8(book);
        // ASSERT returns from the test if either snapshot lacks the file, so at() below is never
        // reached with a missing key.
        ASSERT_TRUE(a.count(rel) && b.count(rel)) << book;
        EXPECT_NE(a.at(rel), b.at(rel)) << book;
    }
}

// Each case generates a corpus into source/, imports it into a separate home and checks the import
// report against the generator's report.
TEST(Generator, OutputImportsWithTheReportedCounts) {
    struct Case {
        qint64 chars;
        int books;
        quint32 seed;
        const char* label;
    };
    // Group count (6) and index-title count (500) are expected to be the same in every case. The
    // label of the 6-book case shows that 6 books give one book to each of the 6 groups.
    const Case cases[] = {
        {200'000, 10, 1, "ten books"},
        {300'000, 60, 3, "sixty books"},
        {40'000, 6, 5, "one book per group"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        QTemporaryDir tmp;
        const QString source = tmp.path() + u"/source"_s;
        const QString home = tmp.path() + u"/home"_s;
        const TGeneratorReport g = GenerateCorpus(options(k.chars, k.books, k.seed), source);
        EXPECT_EQ(g.books, k.books);

        TImportReport r;
        // An import exception becomes a test failure that carries its message. FAIL() returns from
        // the test, so the checks below never see a default-constructed report.
        try {
            r = ImportPreparedCorpus(source, home);
        } catch (const EVelmarError& e) {
            FAIL() << e.message().toStdString();
        }
        EXPECT_EQ(r.groups, 6);
        EXPECT_EQ(r.books, k.books);
        EXPECT_EQ(r.articles, g.articles);
        EXPECT_EQ(r.indexTitles, 500);
        EXPECT_GT(r.words, 100);

        // Loading the home back checks what the program reads from disk, not only what the report
        // claims. problems collects the loader's complaints and must stay empty.
        LoadedHome h(home);
        EXPECT_TRUE(h.problems.isEmpty()) << h.problems.join(u'\n').toStdString();
        EXPECT_EQ(qint64(h.corpus.allarticles.size()), g.articles);
        EXPECT_EQ(h.corpus.combo2idbook.size(), k.books);
        // Each article with an empty wrds2 adds 1 (the bool converts to 0 or 1), so the total must
        // be 0 for every article to have indexed words.
        qint64 withoutWords = 0;
        for (const auto& a : h.corpus.allarticles) withoutWords += a->wrds2.isEmpty();
        EXPECT_EQ(withoutWords, 0);
    }
}

// Articles of groups 2 and 4 count as letters. A non-letter must list no duplicates, and a letter
// needs a nonzero dtletter. Every duplicate a letter lists must be an existing article of the same
// book that lists it back.
TEST(Generator, LettersHaveDatesAndDuplicatesThatPointAtEachOther) {
    struct Case {
        qint64 chars;
        int books;
        quint32 seed;
        const char* label;
    };
    // The 6,000-character case gives books of only one or two articles, yet at least one mutual
    // pair is still required below.
    const Case cases[] = {
        {400'000, 12, 1, "several letters per book"},
        {400'000, 12, 9, "another seed"},
        {6'000, 6, 1, "books of one or two articles"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        QTemporaryDir tmp;
        const QString source = tmp.path() + u"/source"_s;
        const QString home = tmp.path() + u"/home"_s;
        GenerateCorpus(options(k.chars, k.books, k.seed), source);
        ASSERT_NO_THROW(ImportPreparedCorpus(source, home));
        LoadedHome h(home);

        int letters = 0, paired = 0;
        QStringList wrong;
        for (const auto& a : h.corpus.allarticles) {
            const bool letter = a->id_group == 2 || a->id_group == 4;
            if (!letter) {
                if (!a->duplicateIDs.isEmpty()) wrong << u"%1 is no letter but lists duplicates"_s.arg(a->Fid);
                continue;
            }
            ++letters;
            if (a->dtletter == 0) wrong << u"%1 has no letter date"_s.arg(a->Fid);
            for (const QString& d : a->duplicateIDs) {
                // Duplicate ids are stored as strings and looked up as integers. A null result
                // means the listed id names no article.
                const TZvSearchArticle* other = h.corpus.GetArticleByID(d.toInt());
                if (!other) {
                    wrong << u"%1 lists %2, which does not exist"_s.arg(a->Fid).arg(d);
                    continue;
                }
                if (other->id_book != a->id_book) wrong << u"%1 lists %2 of another book"_s.arg(a->Fid).arg(d);
                // A mutual pair is counted once from each side, so one pair of letters adds 2 to
                // paired.
                if (!other->duplicateIDs.contains(QString::number(a->Fid)))
                    wrong << u"%1 lists %2, which does not list it back"_s.arg(a->Fid).arg(d);
                else
                    ++paired;
            }
        }
        // Both counters must be positive, so a corpus with no letters or no duplicates cannot pass
        // merely by having nothing to check.
        EXPECT_GT(letters, 0);
        EXPECT_GT(paired, 0);
        EXPECT_TRUE(wrong.isEmpty()) << wrong.join(u'\n').toStdString();
    }
}

// Both the generator's own count and the summed text length after import must lie within ±10% of
// the request. For 200,000 requested, anything from 180,000 to 220,000 passes.
TEST(Generator, TextSizeIsWithinTenPercentOfTheRequest) {
    struct Case {
        qint64 chars;
        int books;
        const char* label;
    };
    // The last case asks for about 1,000 characters in each of 60 books.
    const Case cases[] = {
        {200'000, 10, "ten books"},
        {600'000, 60, "sixty books"},
        {1'000'000, 100, "a hundred books"},
        {60'000, 60, "a thousand characters a book"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        QTemporaryDir tmp;
        const QString source = tmp.path() + u"/source"_s;
        const QString home = tmp.path() + u"/home"_s;
        const TGeneratorReport g = GenerateCorpus(options(k.chars, k.books), source);
        EXPECT_NEAR(double(g.chars), double(k.chars), 0.1 * double(k.chars));

        ImportPreparedCorpus(source, home);
        LoadedHome h(home);
        qint64 text = 0;
        // parcont1 is measured as stored, markup included, in UTF-16 code units.
        for (const auto& a : h.corpus.allarticles) text += a->parcont1.size();
        EXPECT_NEAR(double(text), double(k.chars), 0.1 * double(k.chars));
    }
}

// With a four-word vocabulary, the set of distinct words across all article texts must be exactly
// those four: no filler words and none missing.
TEST(Generator, DrawsWordsFromTheGivenVocabulary) {
    QTemporaryDir tmp;
    const QString source = tmp.path() + u"/source"_s;
    const QString home = tmp.path() + u"/home"_s;
    TGeneratorOptions o = options(20'000, 6);
    o.vocabulary = QStringList{u8("альфа"), u8("бета"), u8("гамма"), u8("дельта")};
    GenerateCorpus(o, source);
    ImportPreparedCorpus(source, home);
    LoadedHome h(home);

    // Markup, links and entities are not words.
    static const QRegularExpression markup(u"<[^>]*>|&[#a-z0-9]+;|\\[\\[#[^|]*\\||\\]\\]"_s);
    // Markup is replaced by a space rather than removed, so words on either side of a tag do not
    // merge. The split then drops every run of non-letters, digits included.
    static const QRegularExpression nonLetters(u"[^\\p{L}]+"_s);
    QSet<QString> seen;
    for (const auto& a : h.corpus.allarticles) {
        QString t = a->parcont1;
        t.replace(markup, u" "_s);
        // Lowercasing lets a capitalised word at the start of a sentence count as the same
        // vocabulary word.
        for (const QString& w : t.split(nonLetters, Qt::SkipEmptyParts)) seen.insert(w.toLower());
    }
    EXPECT_EQ(seen, (QSet<QString>{u8("альфа"), u8("бета"), u8("гамма"), u8("дельта")}));
}

// Options that can produce nothing must throw rather than write an empty corpus.
TEST(Generator, RefusesOptionsThatGiveNothing) {
    struct Case {
        qint64 chars;
        int books;
        const char* label;
    };
    // 100 books is accepted in the text-size test, so 101 is the first count refused as more books
    // than ids.
    const Case cases[] = {{0, 6, "no characters"}, {1000, 0, "no books"}, {1000, 101, "more books than ids"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        QTemporaryDir tmp;
        EXPECT_THROW(GenerateCorpus(options(k.chars, k.books), tmp.path() + u"/g"_s), EVelmarError);
    }
}

}  // namespace
