// Primitive encodings of the record framework and the checked reads that
// protect the loader from short or hostile files.

#include "common/errors.h"
#include "corpus/article.h"
#include "corpus/base_item.h"
#include "corpus/book.h"
#include "corpus/stream.h"

#include "article_samples.h"
#include "home_fixture.h"
#include "raw_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace velmar;
using namespace velmar::test;

namespace {

// Lets every expected encoding be written as hex digits; the empty literal gives an empty array,
// which the error cases use as a tail that leaves nothing after the prefix.
QByteArray hex(const char* h) { return QByteArray::fromHex(h); }

// Each writer runs on a fresh stream, and the whole stream must equal the expected bytes. For
// "abc" the count 06000000 is a little-endian byte count: three UTF-16 units of two bytes each. It
// is followed by 61 00 62 00 63 00. A null string and an empty string both write a zero count, so
// a reader cannot tell them apart.
TEST(StreamEncoding, PrimitivesHaveTheDocumentedBytes) {
    struct Case {
        // A std::function lets lambdas that call different writers sit in one array.
        std::function<void(TStream&)> write;
        QByteArray expected;
        const char* label;
    };
    const Case cases[] = {
        {[](TStream& f) { WriteString(f, QStringLiteral("abc")); }, hex("06000000610062006300"), "abc"},
        {[](TStream& f) { WriteString(f, QString()); }, hex("00000000"), "null string"},
        {[](TStream& f) { WriteString(f, QStringLiteral("")); }, hex("00000000"), "empty string"},
        {[](TStream& f) { WriteString(f, utf8("Жё")); }, hex("0400000016045104"), "Cyrillic as UTF-16LE"},
        {[](TStream& f) { WriteString(f, utf8("\xF0\x9F\x98\x80")); }, hex("040000003dd800de"),
         "surrogate pair counts two units"},
        {[](TStream& f) { WriteInteger(f, -2); }, hex("feffffff"), "negative integer"},
        {[](TStream& f) { WriteInteger(f, 0x01020304); }, hex("04030201"), "little-endian integer"},
        {[](TStream& f) { WriteVersion(f, 4); }, hex("0400"), "version word"},
        {[](TStream& f) { WriteVersion(f, -2); }, hex("feff"), "signed version word"},
        {[](TStream& f) { WriteBoolean(f, true); }, hex("01"), "true"},
        {[](TStream& f) { WriteBoolean(f, false); }, hex("00"), "false"},
        {[](TStream& f) { WriteEnum(f, 5); }, hex("05"), "enumeration"},
        {[](TStream& f) { WriteDateTime(f, 1.5); }, hex("000000000000f83f"), "date 1.5 as IEEE double"},
        {[](TStream& f) { WriteDateTime(f, -693593.0); }, hex("00000000b22a25c1"), "negative date"},
        {[](TStream& f) { WriteByteStringList(f, {}); }, hex("00000000"), "empty string list"},
        {[](TStream& f) { WriteByteStringList(f, {QStringLiteral("a"), QString()}); },
         hex("02000000" "0200000061" "00" "00000000"), "string list"},
        {[](TStream& f) { WriteByteIntArray(f, {}); }, hex("00000000"), "empty integer array"},
        {[](TStream& f) { WriteByteIntArray(f, {1, -1}); }, hex("02000000" "01000000" "ffffffff"),
         "integer array"},
        {[](TStream& f) { WriteByteBooleanArray(f, {}); }, hex("00000000"), "empty boolean array"},
        {[](TStream& f) { WriteByteBooleanArray(f, {true, false, true}); }, hex("03000000010001"),
         "boolean array"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TStream f;
        c.write(f);
        // Comparing hex text instead of raw bytes makes a failure print readable digits.
        EXPECT_EQ(f.data().toHex().toStdString(), c.expected.toHex().toStdString());
    }
}

// RawWriter lays down the bytes on its own, without the writers under test. The readers then take
// them back in the same order, so each reader must consume exactly the width its value was written
// with.
TEST(StreamEncoding, RawBytesReadBackAsTheirValues) {
    RawWriter w;
    w.i16(-3).i32(-123456).boolean(true).u8(2).dbl(43831.75).str(utf8("Привет")).str(QString());
    w.strList({QStringLiteral("x"), utf8("ё")}).intArray({5, -6, 7}).boolArray({false, true});

    TStream f(w.bytes);
    EXPECT_EQ(ReadVersion(f), -3);
    EXPECT_EQ(ReadInteger(f), -123456);
    EXPECT_TRUE(ReadBoolean(f));
    EXPECT_EQ(ReadEnum(f), 2);
    EXPECT_EQ(ReadDateTime(f), 43831.75);
    EXPECT_EQ(ReadString(f), utf8("Привет"));
    // The target starts non-empty, so a zero-count string must replace the old text rather than
    // leave it.
    QString empty = QStringLiteral("stale");
    ReadString(f, empty);
    EXPECT_TRUE(empty.isEmpty());
    // The list holds more items than the stream, so the read must replace the whole list.
    // Appending, or overwriting only the first two items, would leave extra entries and fail the
    // comparison.
    QStringList sl{QStringLiteral("old"), QStringLiteral("old2"), QStringLiteral("old3")};
    ReadByteStringList(f, sl);
    EXPECT_EQ(sl, (QStringList{QStringLiteral("x"), utf8("ё")}));
    // Five old values against three read ones: the array must shrink to the stream's count.
    TIntArray ints{9, 9, 9, 9, 9};
    ReadByteIntArray(f, ints);
    EXPECT_EQ(ints, (TIntArray{5, -6, 7}));
    TBoolArray bools{true, true, true};
    ReadByteBooleanArray(f, bools);
    EXPECT_EQ(bools, (TBoolArray{false, true}));
    // Nothing left over proves no reader took more or fewer bytes than were written.
    EXPECT_EQ(f.remaining(), 0);
}

// The count 5 is odd. The reader takes two whole UTF-16 units, "ab", and stops at offset 8 (4
// count bytes + 4 text bytes). The fifth byte, 7f, stays in the stream and is read next as an
// enumeration.
TEST(StreamEncoding, OddStringByteCountLeavesItsLastByteUnread) {
    TStream f(hex("05000000" "61006200" "7f"));
    EXPECT_EQ(ReadString(f), QStringLiteral("ab"));
    EXPECT_EQ(f.position(), 8);
    EXPECT_EQ(ReadEnum(f), 0x7f);
}

// Hostile or short input: each read must throw EReadError naming the offset
// at which the bad value starts, never crash or allocate what the count says.
TEST(StreamReadErrors, ThrowWithTheOffsetOfTheBadValue) {
    // 13 bytes of good values in front, so the offset in the message is not a
    // number that could appear by chance.
    RawWriter prefix;
    // Three 4-byte integers and a 1-byte boolean make 13 bytes, so every bad value starts at
    // offset 13.
    prefix.i32(1).i32(2).i32(3).boolean(true);
    const qint64 at = prefix.size();

    struct Case {
        QByteArray tail;
        std::function<void(TStream&)> read;
        const char* label;
    };
    // The expected offset is the value's start even when the fault shows up later. For "string
    // shorter than its count", the count 6 is read before the missing byte is found, yet the
    // offset must still be 13. For counts such as 7fffffff the read must throw before allocating
    // anything that size.
    const Case cases[] = {
        {hex("010203"), [](TStream& f) { ReadInteger(f); }, "integer cut short"},
        {hex("01"), [](TStream& f) { ReadVersion(f); }, "version word cut short"},
        {hex(""), [](TStream& f) { ReadBoolean(f); }, "boolean at end"},
        {hex("00000000"), [](TStream& f) { ReadDateTime(f); }, "date cut short"},
        {hex("06000000" "6100" "62"), [](TStream& f) { ReadString(f); }, "string shorter than its count"},
        {hex("ffffff7f"), [](TStream& f) { ReadString(f); }, "string count near 2^31"},
        {hex("feffffff" "61006100"), [](TStream& f) { ReadString(f); }, "negative string count"},
        {hex("0000"), [](TStream& f) { ReadString(f); }, "string count cut short"},
        {hex("ffffff7f"), [](TStream& f) { QStringList l; ReadByteStringList(f, l); }, "huge string list"},
        {hex("ffffffff"), [](TStream& f) { QStringList l; ReadByteStringList(f, l); }, "negative string list"},
        {hex("02000000" "00000000"), [](TStream& f) { QStringList l; ReadByteStringList(f, l); },
         "string list missing an item"},
        {hex("ffffff7f"), [](TStream& f) { TIntArray a; ReadByteIntArray(f, a); }, "huge integer array"},
        {hex("ffffffff"), [](TStream& f) { TIntArray a; ReadByteIntArray(f, a); }, "negative integer array"},
        {hex("02000000" "01000000"), [](TStream& f) { TIntArray a; ReadByteIntArray(f, a); },
         "integer array cut short"},
        {hex("ffffff7f"), [](TStream& f) { TBoolArray a; ReadByteBooleanArray(f, a); }, "huge boolean array"},
        {hex("00000080"), [](TStream& f) { TBoolArray a; ReadByteBooleanArray(f, a); },
         "most negative boolean array"},
        {hex("ffffff7f"), [](TStream& f) { TRecordList<TZvSearchArticle> l; ReadByteList(f, l); },
         "huge record list"},
        {hex("ffffffff"), [](TStream& f) { TRecordList<TZvSearchArticle> l; ReadByteList(f, l); },
         "negative record list"},
    };
    // The prefix is read again for each case, so the bad read starts exactly at offset 13.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TStream f(prefix.bytes + c.tail);
        ReadInteger(f);
        ReadInteger(f);
        ReadInteger(f);
        ReadBoolean(f);
        try {
            c.read(f);
            // If the read returns normally, the case fails. Only EReadError is caught, so any
            // other exception escapes and fails the test too.
            ADD_FAILURE() << "no error";
        } catch (const EReadError& e) {
            EXPECT_EQ(e.offset(), at);
            // The offset must appear both as a field and inside the message text.
            EXPECT_TRUE(e.message().contains(QString::number(at))) << e.message().toStdString();
        }
    }
}

// The list starts with three records and the stream holds one, so after the read only the record
// with id 7 may remain.
TEST(StreamLists, ReadingIntoAFilledListReplacesItsRecords) {
    TRecordList<TZvSearchArticle> list;
    for (int i = 0; i < 3; ++i) list.push_back(std::make_unique<TZvSearchArticle>(100 + i));

    TZvSearchArticle one(7);
    one.parcontU = expectedUpper(one.parcont1);
    // A count of 1 followed by one article encoded at record version 4.
    TStream f(RawWriter().i32(1).raw(rawArticle(one, 4)).bytes);
    ReadByteList(f, list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->id(), 7);
}

TEST(StreamLists, BookRecordWritesOnlyItsVersionWord) {
    TZvSearchBook b;
    b.id = 5;
    b.bookname = QStringLiteral("x");
    // The book's stream holds only its version word, 1; neither the id nor the name is written.
    EXPECT_EQ(b.CreateStreamAndSaveToStream(), hex("0100"));
}

TEST(StreamFiles, RecordAndListFilesRoundTripAndMissingFilesThrow) {
    TempHome home;
    const QString one = home.file(QStringLiteral("one.bin"));
    const QString many = home.file(QStringLiteral("many.bin"));

    auto a = fullSample(11);
    a->SaveToFileByte(one);
    // The record file is exactly the version-4 encoding of the record, with nothing before or
    // after it.
    EXPECT_EQ(home.readBytes(QStringLiteral("one.bin")), rawArticle(*a, 4));
    TZvSearchArticle back;
    back.LoadFromFileByte(one);
    expectSameStoredFields(*a, back);

    TRecordList<TZvSearchArticle> list;
    list.push_back(fullSample(1));
    list.push_back(fullSample(2));
    SaveListToFileByte(many, list);
    // The list file must be byte-for-byte the book-file layout for both records in order.
    EXPECT_EQ(home.readBytes(QStringLiteral("many.bin")), rawBookFile({list[0].get(), list[1].get()}, 4));
    TRecordList<TZvSearchArticle> read;
    LoadListFromFileByte(many, read);
    ASSERT_EQ(read.size(), 2u);
    // Checking the second record shows that reading the first one stopped at the right byte.
    expectSameStoredFields(*list[1], *read[1]);

    TZvSearchArticle none;
    // missing.bin is never created, so both the record loader and the list loader must throw
    // EFileError.
    EXPECT_THROW(none.LoadFromFileByte(home.file(QStringLiteral("missing.bin"))), EFileError);
    EXPECT_THROW(LoadListFromFileByte(home.file(QStringLiteral("missing.bin")), read), EFileError);
}

}  // namespace
