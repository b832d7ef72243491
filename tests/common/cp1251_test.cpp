/*
 * Checks the project's Windows-1251 codec against an independent decoder and against itself. Every
 * byte must decode as Qt's codec or iconv decodes it, and every byte must survive a round trip.
 * Across all 65536 UTF-16 units, the fit test, the encoder and the decoder must agree that exactly
 * 256 units have a byte. Units that do not fit are written as '?', one per UTF-16 unit, so a
 * surrogate pair becomes two. Each TEST builds its own input and shares no state.
 */
#include "common/cp1251.h"

#include "common/qstring_printer.h"

#include <QStringDecoder>
#include <gtest/gtest.h>
#include <iconv.h>

#include <optional>

using namespace velmar;
using namespace Qt::StringLiterals;

namespace {

// The code page as an independent decoder sees it: Qt's (ICU) codec when this
// build has one, else glibc's iconv. nullopt for a byte the reference leaves
// undefined.
std::optional<char16_t> referenceDecode(unsigned char b) {
    const char byte = char(b);
    // A new decoder is built on each call, so no state carries from one byte to the next. An
    // invalid decoder means this Qt build lacks the codec, and the iconv path below is used
    // instead.
    QStringDecoder dec("windows-1251");
    if (dec.isValid()) {
        const QString s = dec(QByteArrayView(&byte, 1));
        // A byte the codec leaves undefined shows up as an error or as the replacement character;
        // either way there is no reference value.
        if (dec.hasError() || s.size() != 1 || s[0] == QChar::ReplacementCharacter) return std::nullopt;
        return s[0].unicode();
    }
    iconv_t cd = iconv_open("UTF-16LE", "WINDOWS-1251");
    if (cd == iconv_t(-1)) ADD_FAILURE() << "no Windows-1251 reference decoder";
    char in[1] = {byte};
    char out[4] = {};
    char* inp = in;
    char* outp = out;
    size_t inLeft = 1;
    size_t outLeft = sizeof out;
    const size_t rc = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    iconv_close(cd);
    // With four bytes of room, two left over means exactly one UTF-16 unit was written for the one
    // input byte.
    if (rc == size_t(-1) || outLeft != 2) return std::nullopt;
    // UTF-16LE stores the low byte first, so out[0] is the low half of the unit and out[1] the
    // high half.
    return char16_t(uchar(out[0]) | uchar(out[1]) << 8);
}

TEST(Cp1251, DecodesEveryByteAsTheReferenceCodecDoes) {
    for (int b = 0; b < 256; ++b) {
        if (b == 0x98) continue;  // undefined in the code page; ours keeps it as U+0098
        SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << b);
        const char byte = char(b);
        const QString ours = fromCp1251(QByteArrayView(&byte, 1));
        const auto ref = referenceDecode(uchar(b));
        // Every byte except 0x98 must have a reference value, so a gap in the reference fails here
        // instead of being skipped.
        ASSERT_TRUE(ref.has_value());
        ASSERT_EQ(ours.size(), 1);
        EXPECT_EQ(ours[0].unicode(), *ref);
    }
}

TEST(Cp1251, UndefinedByte98MapsToU0098AndBack) {
    const QByteArray bytes("a\x98z", 3);
    const QString text = fromCp1251(bytes);
    EXPECT_EQ(text, u"a\u0098z"_s);
    // The fit check accepts U+0098, so the undefined byte passes through decoding and encoding
    // unchanged.
    EXPECT_TRUE(fitsCp1251(text));
    EXPECT_EQ(toCp1251(text), bytes);
}

TEST(Cp1251, EveryByteSurvivesARoundTrip) {
    QByteArray all;
    for (int b = 0; b < 256; ++b) all.append(char(b));
    const QString text = fromCp1251(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_TRUE(fitsCp1251(text));
    EXPECT_EQ(toCp1251(text), all);
}

TEST(Cp1251, EncoderAgreesWithDecoderOverTheWholeBmp) {
    // Every UTF-16 unit either has its own byte (and decodes back to itself)
    // or does not fit and is written as '?'.
    int fitting = 0;
    for (int u = 0; u <= 0xFFFF; ++u) {
        // Each unit is tested on its own, lone surrogates included, so the encoder must always
        // write exactly one byte for it.
        const QChar one[1] = {QChar(char16_t(u))};
        const QStringView v(one, 1);
        const bool fits = fitsCp1251(v);
        const QByteArray enc = toCp1251(v);
        ASSERT_EQ(enc.size(), 1) << "unit " << u;
        if (fits) {
            ++fitting;
            ASSERT_EQ(fromCp1251(enc), v.toString()) << "unit " << u;
        } else {
            ASSERT_EQ(enc, QByteArray("?")) << "unit " << u;
        }
    }
    // 256 fitting units, each with a one-byte round trip, means decoding the 256 bytes is
    // one-to-one.
    EXPECT_EQ(fitting, 256);  // one character per byte, no more
}

TEST(Cp1251, KnownCharacters) {
    struct Case {
        const char16_t* text;
        const char* bytes;
        const char* label;
    };
    const Case cases[] = {
        {u"Привет", "\xCF\xF0\xE8\xE2\xE5\xF2", "Cyrillic letters"},
        {u"Ёё", "\xA8\xB8", "yo outside the main block"},
        {u"€№«»—", "\x88\xB9\xAB\xBB\x97", "punctuation of the upper half"},
        {u"Ґґ", "\xA5\xB4", "Ukrainian ghe"},
        {u"abc 123\r\n", "abc 123\r\n", "ASCII unchanged"},
        {u"a中b", "a?b", "character outside the code page"},
        {u"\u00E9", "?", "Latin-1 letter not in the code page"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QString text = QString::fromUtf16(c.text);
        // Only the encoding direction is checked here; the last two cases show characters with no
        // byte becoming '?'.
        EXPECT_EQ(toCp1251(text), QByteArray(c.bytes));
    }
}

TEST(Cp1251, SurrogatePairDoesNotFit) {
    const QString emoji = QString::fromUtf8("x\xF0\x9F\x98\x80");
    EXPECT_FALSE(fitsCp1251(emoji));
    // The emoji is two UTF-16 units, and each becomes its own '?'.
    EXPECT_EQ(toCp1251(emoji), QByteArray("x??"));
    EXPECT_TRUE(fitsCp1251(u""_s));
}

}  // namespace
