/*
 * Checks Color2HTML, which turns a colour packed with red in the low byte, green in the next and
 * blue in the third into an HTML colour name or an upper-case "#RRGGBB" string. The reference is
 * the sorted list of the 140 HTML names, resolved through QColor. windowsOrder packs a QColor in
 * that same way. firstNames maps each packed value to the alphabetically first name that has it,
 * which is the name Color2HTML is expected to return. Fixed cases cover byte order, shared values
 * and out-of-range input, and a seeded random sweep compares other values with Qt's own hex form.
 */
#include "settings/color2html.h"

#include "common/qstring_printer.h"

#include <QColor>
#include <QHash>
#include <QSet>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace velmar;
using namespace Qt::StringLiterals;

namespace {

// The HTML colour names, "gray" and "lightgrey" spelled so, alphabetical.
// Their values come from Qt, not from us.
const char* const kNames[] = {
    "aliceblue", "antiquewhite", "aqua", "aquamarine", "azure", "beige", "bisque", "black",
    "blanchedalmond", "blue", "blueviolet", "brown", "burlywood", "cadetblue", "chartreuse",
    "chocolate", "coral", "cornflowerblue", "cornsilk", "crimson", "cyan", "darkblue", "darkcyan",
    "darkgoldenrod", "darkgray", "darkgreen", "darkkhaki", "darkmagenta", "darkolivegreen",
    "darkorange", "darkorchid", "darkred", "darksalmon", "darkseagreen", "darkslateblue",
    "darkslategray", "darkturquoise", "darkviolet", "deeppink", "deepskyblue", "dimgray",
    "dodgerblue", "firebrick", "floralwhite", "forestgreen", "fuchsia", "gainsboro", "ghostwhite",
    "gold", "goldenrod", "gray", "green", "greenyellow", "honeydew", "hotpink", "indianred",
    "indigo", "ivory", "khaki", "lavender", "lavenderblush", "lawngreen", "lemonchiffon",
    "lightblue", "lightcoral", "lightcyan", "lightgoldenrodyellow", "lightgreen", "lightgrey",
    "lightpink", "lightsalmon", "lightseagreen", "lightskyblue", "lightslategray",
    "lightsteelblue", "lightyellow", "lime", "limegreen", "linen", "magenta", "maroon",
    "mediumaquamarine", "mediumblue", "mediumorchid", "mediumpurple", "mediumseagreen",
    "mediumslateblue", "mediumspringgreen", "mediumturquoise", "mediumvioletred", "midnightblue",
    "mintcream", "mistyrose", "moccasin", "navajowhite", "navy", "oldlace", "olive", "olivedrab",
    "orange", "orangered", "orchid", "palegoldenrod", "palegreen", "paleturquoise",
    "palevioletred", "papayawhip", "peachpuff", "peru", "pink", "plum", "powderblue", "purple",
    "red", "rosybrown", "royalblue", "saddlebrown", "salmon", "sandybrown", "seagreen",
    "seashell", "sienna", "silver", "skyblue", "slateblue", "slategray", "snow", "springgreen",
    "steelblue", "tan", "teal", "thistle", "tomato", "turquoise", "violet", "wheat", "white",
    "whitesmoke", "yellow", "yellowgreen",
};

// Packs red into bits 0-7, green into 8-15 and blue into 16-23, so QColor("red") gives 255 and
// QColor("blue") gives 16711680.
qint64 windowsOrder(const QColor& c) { return c.red() + 256 * c.green() + 65536 * c.blue(); }

// Reverses windowsOrder for values within 24 bits, masking away any higher bits; 0x010203 gives
// red 3, green 2, blue 1.
QColor fromWindowsOrder(qint64 v) { return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF)); }

// Windows-order value -> the first name with that value.
QHash<qint64, QString> firstNames() {
    QHash<qint64, QString> m;
    for (const char* n : kNames) {
        const QColor c(QString::fromLatin1(n));
        // Only the first name seen for a value is kept. Because kNames is alphabetical, the
        // earlier spelling wins: aqua over cyan, fuchsia over magenta.
        if (!m.contains(windowsOrder(c))) m.insert(windowsOrder(c), QString::fromLatin1(n));
    }
    return m;
}

TEST(Color2HTML, EveryNameItGivesIsAnHtmlNameOfThatColour) {
    // The reference list itself: the 140 HTML names, sorted, each known to Qt.
    ASSERT_EQ(std::size(kNames), 140u);
    // The strcmp order check matters because firstNames relies on list order to decide which of
    // two equal-valued names is the expected one.
    ASSERT_TRUE(std::is_sorted(std::begin(kNames), std::end(kNames),
                               [](const char* a, const char* b) { return std::strcmp(a, b) < 0; }));
    QSet<QString> names;
    for (const char* n : kNames) names.insert(QString::fromLatin1(n));
    // Every named colour comes back as a name of the list whose value is the
    // colour's own, so the program's table holds no misspelt name or value.
    QSet<QString> given;
    for (const char* n : kNames) {
        SCOPED_TRACE(n);
        const QColor c(QString::fromLatin1(n));
        ASSERT_TRUE(c.isValid());
        // For a shared value either name of the pair passes here; the test only demands a listed
        // name of the same colour, and the later tests pin down which one.
        const QString back = Color2HTML(windowsOrder(c));
        EXPECT_TRUE(names.contains(back)) << back.toStdString();
        EXPECT_EQ(QColor(back), c);
        given.insert(back);
    }
    // 140 names, 138 values: aqua/cyan and fuchsia/magenta share theirs.
    EXPECT_EQ(given.size(), 138);
}

TEST(Color2HTML, KnownValues) {
    struct Case {
        qint64 color;
        const char16_t* expected;
        const char* label;
    };
    // Traced arithmetic: 18 + 256*52 + 65536*86 has red 0x12, green 0x34 and blue 0x56, hence
    // "#123456"; 0x010203 reads with its bytes reversed as "#030201". Every case outside
    // 0..0xFFFFFF, negatives included, expects "#000000".
    const Case cases[] = {
        {255, u"red", "pure red"},
        {18 + 256 * 52 + 65536 * 86, u"#123456", "no name: hash and RGB"},
        {0xEFCDAB, u"#ABCDEF", "hex digits in upper case"},
        {0x010203, u"#030201", "byte order swapped"},
        {256 * 255 + 65536 * 255, u"aqua", "aqua before cyan"},
        {255 + 65536 * 255, u"fuchsia", "fuchsia before magenta"},
        {0, u"black", "black"},
        {0xFFFFFF, u"white", "white"},
        {0x808080, u"gray", "gray spelled with a"},
        {0xD3D3D3, u"lightgrey", "lightgrey spelled with e"},
        {0xDB7093, u"mediumpurple", "the doubled row"},
        {33023, u"#FF8000", "default priority colour 2"},
        {8388736, u"purple", "default priority colour 4"},
        {16711680, u"blue", "default priority colour 5"},
        {32768, u"green", "default priority colour 6"},
        {0x1000000, u"#000000", "beyond 24 bits"},
        {-1, u"#000000", "negative"},
        {-16777211, u"#000000", "system colour constant"},
        {qint64(1) << 40, u"#000000", "far out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Color2HTML(c.color), QString::fromUtf16(c.expected));
    }
}

TEST(Color2HTML, EveryNamedColourGivesItsFirstName) {
    const QHash<qint64, QString> first = firstNames();
    for (const char* n : kNames) {
        SCOPED_TRACE(n);
        const qint64 v = windowsOrder(QColor(QString::fromLatin1(n)));
        // first.value(v) is the alphabetically first name sharing v, so a duplicated value holds
        // Color2HTML to that one spelling.
        EXPECT_EQ(Color2HTML(v), first.value(v));
    }
}

TEST(Color2HTML, OtherValuesAgreeWithQtHexForm) {
    const QHash<qint64, QString> first = firstNames();
    // A fixed seed draws the same 20000 values on every run, so a failure can be reproduced from
    // the printed value.
    std::mt19937 rng(1251);
    std::uniform_int_distribution<qint64> dist(0, 0xFFFFFF);
    for (int i = 0; i < 20000; ++i) {
        const qint64 v = dist(rng);
        // QColor::name() gives "#rrggbb" in lower case, and upper-casing it matches Color2HTML's
        // hex form; values that have a name expect the name instead.
        const QString expected = first.contains(v) ? first.value(v) : fromWindowsOrder(v).name().toUpper();
        // ASSERT rather than EXPECT stops at the first mismatch instead of reporting thousands of
        // them.
        ASSERT_EQ(Color2HTML(v), expected) << "value " << v;
    }
}

}  // namespace
