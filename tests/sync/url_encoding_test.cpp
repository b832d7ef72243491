/*
 * Pins down two percent-encoders: EncodeURL for a whole address and EncodeURLComponent for one
 * query value. Both are tested through tables of inputs and expected outputs and through generated
 * texts. Both write non-ASCII as UTF-8 bytes and keep a valid %XX escape as written. Both escape a
 * percent that does not start such an escape and leave their own output unchanged. They differ in
 * which reserved characters survive.
 */
#include "common/qstring_printer.h"
#include "sync/url_encoding.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QRandomGenerator>
#include <QRegularExpression>

using namespace velmar;
using namespace Qt::StringLiterals;

namespace {

// One table row; its label is streamed with a failure so the message names the row.
struct Case {
    const char* label;
    QString input;
    QString expected;
};

// For a whole URL, the characters that shape it (delimiters of scheme, host, path, query and
// fragment) stay, while blanks, pipes, quotes, braces, controls and non-ASCII are escaped. In "%Д"
// the percent becomes %25 because Д is not a hex digit, then Д becomes its two UTF-8 bytes %D0%94.
TEST(UrlEncoding, WholeUrlTable) {
    const Case cases[] = {
        {"a plain address stays", u"http://h:8080/api.php?action=query&titles=A&format=xml"_s,
         u"http://h:8080/api.php?action=query&titles=A&format=xml"_s},
        {"the title separator is escaped", u"/api.php?titles=A|B"_s, u"/api.php?titles=A%7CB"_s},
        {"a blank is escaped", u"/index.php?title=Main Page"_s, u"/index.php?title=Main%20Page"_s},
        {"Cyrillic as UTF-8 bytes", u"/w?t=Шаблон"_s, u"/w?t=%D0%A8%D0%B0%D0%B1%D0%BB%D0%BE%D0%BD"_s},
        {"yo as UTF-8 bytes", u"ё"_s, u"%D1%91"_s},
        {"outside the basic plane", QString::fromUcs4(U"\U0001F600"), u"%F0%9F%98%80"_s},
        {"an existing escape is kept", u"/w?t=%D0%90"_s, u"/w?t=%D0%90"_s},
        {"lower-case escape kept as written", u"/w?t=%d0%b0"_s, u"/w?t=%d0%b0"_s},
        {"escaped and raw mixed", u"%D0%90Б"_s, u"%D0%90%D0%91"_s},
        {"a lone percent", u"50%"_s, u"50%25"_s},
        {"percent with one hex digit", u"%4"_s, u"%254"_s},
        {"percent with non-hex", u"%zz"_s, u"%25zz"_s},
        {"percent before Cyrillic", u"%Д"_s, u"%25%D0%94"_s},
        {"characters a URL cannot hold", u"\"<>\\^`{}"_s, u"%22%3C%3E%5C%5E%60%7B%7D"_s},
        {"control characters", u"a\tb\nc"_s, u"a%09b%0Ac"_s},
        {"URL shape characters stay", u":/?#[]@!$&'()*+,;="_s, u":/?#[]@!$&'()*+,;="_s},
    };
    for (const Case& c : cases) EXPECT_EQ(EncodeURL(c.input), c.expected) << c.label;
}

// For a component, everything but letters, digits and -._~ is escaped, so & = + / : # ? cannot
// split or reshape the query. A valid escape is still kept, so an already encoded title passes
// through unchanged.
TEST(UrlEncoding, ComponentTable) {
    const Case cases[] = {
        {"ampersand cannot split the query", u"A & B"_s, u"A%20%26%20B"_s},
        {"equals sign", u"a=b"_s, u"a%3Db"_s},
        {"plus is not a blank", u"1+1"_s, u"1%2B1"_s},
        {"separator", u"x|y"_s, u"x%7Cy"_s},
        {"slash and colon", u"Шаблон:a/b"_s, u"%D0%A8%D0%B0%D0%B1%D0%BB%D0%BE%D0%BD%3Aa%2Fb"_s},
        {"hash and question mark", u"a#b?c"_s, u"a%23b%3Fc"_s},
        {"unreserved stay", u"Az09-._~"_s, u"Az09-._~"_s},
        {"a lone percent", u"50%"_s, u"50%25"_s},
        {"an encoded title is not encoded again", u"%D0%90%D0%91"_s, u"%D0%90%D0%91"_s},
    };
    for (const Case& c : cases) EXPECT_EQ(EncodeURLComponent(c.input), c.expected) << c.label;
}

// Generated texts over an alphabet rich in the hard characters: the result is
// plain ASCII, encoding it again changes nothing, and when the text had no
// valid escape of its own, decoding gives back its UTF-8 bytes.
TEST(UrlEncoding, GeneratedTextsRoundTrip) {
    // The alphabet mixes escape-like pieces (%, hex letters D F d f), reserved characters,
    // Cyrillic, controls and one character outside the basic plane held as a surrogate pair.
    const QString alphabet = u"aZ09-_.~ %|&=+/:?#Ж ёЁ\"<>{}\t"_s + QString::fromUcs4(U"\U0001F600") + u"DFdf"_s;
    // A fixed seed yields the same 3000 texts on every run, so any failure can be reproduced.
    QRandomGenerator rng(16);
    for (int n = 0; n < 3000; ++n) {
        QString text;
        const int length = rng.bounded(12);
        for (int i = 0; i < length; ++i) {
            const int k = rng.bounded(alphabet.size());
            // A high surrogate takes its low half along so the text stays valid UTF-16. Picking a
            // lone low half inserts x instead, for the same reason.
            if (alphabet[k].isHighSurrogate()) {
                text += alphabet.mid(k, 2);
            } else if (alphabet[k].isLowSurrogate()) {
                text += u'x';
            } else {
                text += alphabet[k];
            }
        }
        for (bool whole : {true, false}) {
            const QString once = whole ? EncodeURL(text) : EncodeURLComponent(text);
            // Output must be ASCII below 0x7F, which excludes the DEL control character.
            for (QChar ch : once) ASSERT_LT(ch.unicode(), 0x7F) << text.toStdString();
            // Encoding a second time must change nothing, since the first pass leaves only kept
            // characters and valid escapes.
            EXPECT_EQ(whole ? EncodeURL(once) : EncodeURLComponent(once), once) << text.toStdString();
            // A text with a valid escape of its own is not decoded back, because that escape was
            // kept and decoding would turn it into a single byte.
            const bool hadEscape = text.contains(QRegularExpression(u"%[0-9A-Fa-f]{2}"_s));
            if (!hadEscape) {
                EXPECT_EQ(QByteArray::fromPercentEncoding(once.toLatin1()), text.toUtf8()) << text.toStdString();
            }
        }
    }
}

}  // namespace
