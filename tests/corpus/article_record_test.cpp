// The article record in the cache layout: the program's writer against an
// independent one, every record version it must still read, and what it does
// with damaged bytes.

#include "common/errors.h"
#include "corpus/article.h"

#include "article_samples.h"
#include "raw_writer.h"

#include <gtest/gtest.h>

using namespace velmar;
using namespace velmar::test;

namespace {

// Serializes the record with the program's own writer into a fresh in-memory stream and returns
// the bytes, so each call sees only that record.
QByteArray writeByte(TZvSearchArticle& a) {
    TStream f;
    a.WriteByte(f);
    return f.data();
}

TEST(ArticleRecordWrite, MatchesTheIndependentWriterByteForByte) {
    auto a = fullSample();
    // Taken while the sample is still consistent, before the two fields are spoiled; the byte
    // comparison then shows that the writer ignored the spoiled values.
    const QByteArray expected = rawArticle(*a, 4);
    // The search text and the JO flag are derived at write time, whatever
    // the record held.
    a->parcontU = QStringLiteral("STALE");
    a->HasJO = true;
    // Comparing hex strings makes a mismatch print as readable byte pairs.
    EXPECT_EQ(writeByte(*a).toHex().toStdString(), expected.toHex().toStdString());
    // The derived values also stay in the record after the write, not only in the bytes.
    EXPECT_EQ(a->parcontU, expectedUpper(a->parcont1));
    EXPECT_FALSE(a->HasJO);
}

TEST(ArticleRecordWrite, GeneratedRecordsMatchTheIndependentWriter) {
    // A fixed seed makes the 300 records the same on every run, so the failing index named by the
    // trace can be reproduced.
    ArticleGenerator gen(20260117);
    for (int i = 0; i < 300; ++i) {
        SCOPED_TRACE(testing::Message() << "record " << i);
        auto a = gen.make();
        const QByteArray expected = rawArticle(*a, 4);
        // Emptied so that a match proves the writer fills the search text from parcont1 itself;
        // ASSERT stops at the first differing record.
        a->parcontU.clear();
        ASSERT_EQ(writeByte(*a), expected);
    }
}

// Each generated record is laid out by the independent writer in all four versions and read back
// by the program; the version, the exact end position and the fields that version carries must all
// agree.
TEST(ArticleRecordRead, GeneratedRecordsOfEveryVersionReadFieldByField) {
    ArticleGenerator gen(7771);
    for (int i = 0; i < 200; ++i) {
        auto expected = gen.make();
        for (int version = 1; version <= 4; ++version) {
            SCOPED_TRACE(testing::Message() << "record " << i << ", version " << version);
            const QByteArray bytes = rawArticle(*expected, version);
            TStream f(bytes);
            TZvSearchArticle a;
            a.ReadByte(f);
            EXPECT_EQ(a.SavedVersion, version);
            EXPECT_EQ(f.position(), bytes.size()) << "every byte of the record is consumed, no more";
            expectSameStoredFields(*expected, a, version);
            // Ends the test at the first failing record, keeping 800 reads from flooding the
            // output.
            if (HasFailure()) return;
        }
    }
}

// For version 1 the reader derives parcontU from parcont1: tags are dropped, then the text is
// upper-cased, so "<p>Мир <b>и</b> ёж</p> text" becomes "МИР И ЁЖ TEXT". From version 2 on, the
// stored value is kept even though it does not match parcont1.
TEST(ArticleRecordRead, Version1ComputesTheSearchTextAndVersion2KeepsTheStoredOne) {
    auto e = fullSample();
    e->parcont1 = QStringLiteral("<p>Мир <b>и</b> ёж</p> text");

    TZvSearchArticle v1;
    TStream f1(rawArticle(*e, 1));
    v1.ReadByte(f1);
    EXPECT_EQ(v1.parcontU, QStringLiteral("МИР И ЁЖ TEXT"));

    // Not the upper case of parcont1, so only reading the stored field can produce it.
    e->parcontU = QStringLiteral("КАК ХРАНИТСЯ");
    TZvSearchArticle v2;
    TStream f2(rawArticle(*e, 2));
    v2.ReadByte(f2);
    EXPECT_EQ(v2.parcontU, QStringLiteral("КАК ХРАНИТСЯ"));
}

TEST(ArticleRecordRead, OlderVersionsEndWhereTheirLayoutEnds) {
    // Two records in a row: reading one field too many or too few would
    // misplace the second.
    auto first = fullSample(1);
    auto second = fullSample(2);
    second->parcont1 = QStringLiteral("второй");
    second->parcontU = expectedUpper(second->parcont1);
    for (int version = 1; version <= 4; ++version) {
        SCOPED_TRACE(testing::Message() << "version " << version);
        // Both records go into one stream laid out in that version; the second compares equal only
        // if the first ended exactly at its boundary.
        TStream f(rawBookFile({first.get(), second.get()}, version));
        TRecordList<TZvSearchArticle> list;
        ReadByteList(f, list);
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(f.remaining(), 0);
        // Only the second record is checked, since any misalignment shows there.
        expectSameStoredFields(*second, *list[1], version);
    }
}

// A version 2 record carries no node kind or sub-records. The reader sets ArtType back to
// AT_ARTICLE even though the sample holds AT_TREENODE, and leaves the sub-record already in the
// target (id 99) where it is.
TEST(ArticleRecordRead, BeforeVersion3TheNodeKindResetsAndSubRecordsStay) {
    auto e = fullSample();
    TZvSearchArticle a;
    a.ArtType = AT_TREENODE;
    a.subarticles.push_back(std::make_unique<TZvSearchArticle>(99));
    TStream f(rawArticle(*e, 2));
    a.ReadByte(f);
    EXPECT_EQ(a.ArtType, AT_ARTICLE);
    ASSERT_EQ(a.subarticles.size(), 1u);
    EXPECT_EQ(a.subarticles[0]->id(), 99);
}

TEST(ArticleRecordRead, Version3ReadsNodeKindAndSubRecordsButNoJOFlag) {
    auto e = fullSample();
    const QByteArray bytes = rawArticle(*e, 3);
    // The trailing 0x01 byte would read as a true JO flag if version 3 read one; HasJO starting
    // false, together with the final position, shows that the byte stays unread.
    TStream f(bytes + QByteArray(1, '\x01'));
    TZvSearchArticle a;
    a.HasJO = false;
    a.ReadByte(f);
    EXPECT_EQ(a.ArtType, AT_TREENODE);
    ASSERT_EQ(a.subarticles.size(), 1u);
    expectSameStoredFields(*e->subarticles[0], *a.subarticles[0], 3);
    EXPECT_EQ(f.position(), bytes.size());
    EXPECT_FALSE(a.HasJO);
}

// The record's first two bytes hold its version, low byte first. Wrapped in a one-record list, the
// record starts at offset 4, right after the list's 4-byte count, and that is where the error must
// point and what its message must mention.
TEST(ArticleRecordRead, UnknownVersionsAreReadErrorsAtTheRecordStart) {
    auto e = fullSample();
    for (qint16 version : {qint16(0), qint16(5), qint16(-1), qint16(32767)}) {
        SCOPED_TRACE(testing::Message() << "version " << version);
        QByteArray record = rawArticle(*e, 4);
        record[0] = char(version & 0xFF);
        record[1] = char((version >> 8) & 0xFF);
        TStream f(RawWriter().i32(1).raw(record).bytes);
        TRecordList<TZvSearchArticle> list;
        try {
            ReadByteList(f, list);
            ADD_FAILURE() << "no error";
        } catch (const EReadError& err) {
            EXPECT_EQ(err.offset(), 4);
            EXPECT_TRUE(err.message().contains(QStringLiteral("4"))) << err.message().toStdString();
        }
    }
}

// Feeds every proper prefix of each version's record, from 0 bytes up to one byte short of the
// whole; each must fail with an offset no further than the bytes given, and the message must name
// that offset.
TEST(ArticleRecordRead, EveryTruncationIsAReadErrorInsideTheBytesGiven) {
    auto e = fullSample();
    for (int version = 1; version <= 4; ++version) {
        const QByteArray bytes = rawArticle(*e, version);
        for (qsizetype k = 0; k < bytes.size(); ++k) {
            SCOPED_TRACE(testing::Message() << "version " << version << ", first " << k << " bytes");
            TStream f(bytes.left(k));
            TZvSearchArticle a;
            try {
                a.ReadByte(f);
                ADD_FAILURE() << "no error";
            } catch (const EReadError& err) {
                EXPECT_LE(err.offset(), k);
                EXPECT_TRUE(err.message().contains(QString::number(err.offset())));
            }
            if (HasFailure()) return;
        }
    }
}

// Damaged bytes either read or give EReadError; anything else (another
// exception, a crash, an allocation the size of a hostile count) fails.
TEST(ArticleRecordRead, DamagedRecordsNeverFailOtherwiseThanWithAReadError) {
    // Seeded, so a failing record index reproduces; the damage below draws from the generator's
    // own stream.
    ArticleGenerator gen(4242);
    QRandomGenerator& rng = gen.rng();
    for (int i = 0; i < 3000; ++i) {
        auto e = gen.make();
        // A layout version from 1 to 4, picked at random.
        QByteArray bytes = rawArticle(*e, 1 + int(rng.bounded(4)));
        const int damage = 1 + int(rng.bounded(3));
        for (int d = 0; d < damage; ++d) {
            const qsizetype at = rng.bounded(int(bytes.size()));
            // Half the time, and always when fewer than 4 bytes follow the chosen position, one
            // byte gets a random value; otherwise four bytes are overwritten with one of the fixed
            // patterns, where a length or count may sit.
            if (rng.bounded(2) == 0 || at + 4 > bytes.size()) {
                bytes[at] = char(rng.bounded(256));
            } else {
                const char* counts[] = {"\xff\xff\xff\x7f", "\xff\xff\xff\xff", "\x00\x00\x00\x80", "\x01\x00\x00\x40"};
                bytes.replace(at, 4, QByteArray(counts[rng.bounded(4)], 4));
            }
        }
        TStream f(bytes);
        TZvSearchArticle a;
        try {
            // A successful read and an EReadError both pass; only another exception fails.
            a.ReadByte(f);
        } catch (const EReadError&) {
        } catch (const std::exception& ex) {
            // std::bad_alloc from an oversized allocation also derives from std::exception and
            // lands here; FAIL ends the test at the first such record.
            FAIL() << "record " << i << ": " << ex.what();
        }
    }
}

// Sub-records nest without limit in the layout, so a file of a few megabytes
// can ask for a hundred thousand levels; reading must refuse it rather than
// recurse until the stack runs out.
TEST(ArticleRecordRead, DeeplyNestedSubRecordsDoNotExhaustTheStack) {
    TZvSearchArticle empty;
    // The empty record gives the smallest possible level.
    const QByteArray record = rawArticle(empty, 4);
    // Everything up to the sub-record count; the record ends with that count
    // (4 bytes) and the JO flag (1 byte).
    const QByteArray head = record.left(record.size() - 5);
    // Each level declares exactly one sub-record, so the next level follows straight after as its
    // child.
    const QByteArray level = head + RawWriter().i32(1).bytes;
    const int depth = 100000;
    QByteArray bytes;
    // Reserves room for every level plus the tail, so 100000 appends do not keep reallocating.
    bytes.reserve(level.size() * (depth + 1) + depth + 8);
    for (int i = 0; i < depth; ++i) bytes += level;
    // The innermost level declares no sub-records; the depth + 1 zero bytes then supply the JO
    // flag of the innermost level and of each enclosing one as they close.
    bytes += head + RawWriter().i32(0).bytes + QByteArray(depth + 1, '\0');

    TStream f(bytes);
    TZvSearchArticle a;
    // Must end in a read error rather than a stack overflow.
    EXPECT_THROW(a.ReadByte(f), EReadError) << "nesting this deep is damage, not a record";
}

// Fields outside the layout (selfcomments, visible, intralinks) are set on the source to show that
// they do not travel, and the target starts with two sub-records to show that they are replaced
// rather than added to.
TEST(ArticleCopy, CopyHoldsEveryStoredFieldAndNothingElse) {
    auto src = fullSample();
    src->parcontU = QStringLiteral("STALE");
    src->selfcomments = QStringLiteral("мой комментарий");
    src->visible = false;
    src->intralinks.push_back(std::make_unique<TArticleLink>());

    TZvSearchArticle copy;
    copy.subarticles.push_back(std::make_unique<TZvSearchArticle>(1));
    copy.subarticles.push_back(std::make_unique<TZvSearchArticle>(2));
    // The copy must end with parcontU computed from parcont1, not with the STALE text the source
    // held.
    src->MakeCopy(copy);

    auto expected = fullSample();  // with the computed search text
    expectSameStoredFields(*expected, copy);
    EXPECT_TRUE(copy.selfcomments.isEmpty());
    EXPECT_TRUE(copy.intralinks.empty());
    // The source's visible is false, yet the copy keeps true.
    EXPECT_TRUE(copy.visible);

    // The copy shares nothing with the original.
    copy.scans << QStringLiteral("new.jpg");
    copy.wrds2[0] = -1;
    copy.subarticles[0]->parcont1 = QStringLiteral("изменено");
    copy.duplicateMarks[0] = QStringLiteral("9");
    // After the copy's lists, word ids and sub-record have been changed, the source must still
    // equal a fresh sample, parcontU included.
    expectSameStoredFields(*expected, *src);
}

TEST(ArticleWords, HasWordByIdSearchesTheSortedList) {
    TZvSearchArticle a;
    // An empty list finds nothing.
    EXPECT_FALSE(a.HasWordById(0));
    a.wrds2 = {1, 5, 9, 200, 70000};
    struct Case {
        qint32 word;
        bool found;
        const char* label;
    };
    // Probes both ends, the middle, a gap inside the range and either side of it.
    const Case cases[] = {
        {1, true, "first"},     {70000, true, "last"}, {9, true, "middle"}, {0, false, "below all"},
        {6, false, "between"}, {70001, false, "above all"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(a.HasWordById(c.word), c.found);
    }
}

}  // namespace

namespace {

// Stress marks: the record in memory holds the search text with them folded,
// the cache file keeps the text as it is written.
TEST(ArticleStressMarks, FoldedForTheSearchStoredAsWritten) {
    // Each case pairs an upper-cased plain text with what folding should leave. Only some
    // character references fold, as does a combining acute, whether plain or written as a
    // reference; a cut-short reference, other numbers and lone ampersands stay.
    struct Case {
        const char* upperPlain;
        const char* folded;
        const char* label;
    } cases[] = {
        {"ХВ&#243;ЩУЩЕЕ", "ХВОЩУЩЕЕ", "o as a character reference"},
        {"Д&#225;ЛЬ И СВ&#233;Т", "ДАЛЬ И СВЕТ", "a and e as character references"},
        {"ГО\u0301РИТ", "ГОРИТ", "a combining acute"},
        {"ГО&#769;РИТ", "ГОРИТ", "a combining acute as a reference"},
        {"&#243;", "О", "a reference alone"},
        {"&#24", "&#24", "a reference cut short stays"},
        {"&#244; &#2431;", "&#244; &#2431;", "other references stay"},
        {"&&#233;;", "&Е;", "a reference after an ampersand"},
        {"А & Б &#243;", "А & Б О", "a lone ampersand before a reference"},
        {"СЛОВО &", "СЛОВО &", "an ampersand at the end"},
        {"БЕЗ УДАРЕНИЙ", "БЕЗ УДАРЕНИЙ", "nothing to fold"},
        {"", "", "an empty text"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        EXPECT_EQ(TZvSearchArticle::FoldStressMarks(QString::fromUtf8(k.upperPlain)), QString::fromUtf8(k.folded));
    }
    const QString plain = QStringLiteral("БЕЗ УДАРЕНИЙ");
    // With nothing to fold, the same string data comes back rather than a copy, which the pointer
    // comparison checks.
    EXPECT_EQ(TZvSearchArticle::FoldStressMarks(plain).constData(), plain.constData()) << "shared, not copied";

    auto a = fullSample();
    a->parcont1 = QString::fromUtf8("<p>Хв&#243;щущее го\u0301рит</p>");
    a->parcontU = expectedUpper(a->parcont1);  // what the file holds
    const QByteArray expected = rawArticle(*a, 4);
    EXPECT_EQ(writeByte(*a), expected) << "the file keeps the marks";
    EXPECT_EQ(a->parcontU, QString::fromUtf8("ХВОЩУЩЕЕ ГОРИТ")) << "memory holds the search text";
    TZvSearchArticle back;
    TStream f(expected);
    // Reads the bytes just written, whose stored search text still holds the marks.
    back.ReadByte(f);
    EXPECT_EQ(back.parcontU, QString::fromUtf8("ХВОЩУЩЕЕ ГОРИТ")) << "folded when read";
    EXPECT_EQ(back.parcont1, a->parcont1) << "the stored text as it is";

    // Writing again keeps the search text the record already holds.
    const QChar* before = a->parcontU.constData();
    writeByte(*a);
    // Comparing data pointers rather than contents shows that parcontU was not reassigned.
    EXPECT_EQ(a->parcontU.constData(), before);
}

}  // namespace
