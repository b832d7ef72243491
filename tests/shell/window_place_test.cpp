// Where the main window goes on a screen, and how the side panels share a
// row that is too narrow for the widths they want.

#include "shell/layout_settings.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>

using namespace velmar;

namespace {

// Writes a place as "x,y WxH" for failure messages.
std::string show(const TWindowPlace& p) {
    return std::to_string(p.pos.x()) + "," + std::to_string(p.pos.y()) + " " + std::to_string(p.size.width()) + "x" +
           std::to_string(p.size.height());
}

// A title bar above and thin borders.
const QMargins kFrame(1, 30, 1, 1);
// 1366×768 less a task bar of 40.
const QRect kLaptop(0, 0, 1366, 728);
// The least client size of the window, frame not included.
const QSize kLeast(600, 400);

// With kFrame the frame adds 2 to the width and 31 to the height. On kLaptop the largest client
// size is therefore 1366-2 by 728-31, that is 1364x697. A place 800 wide at x 900 ends at 1702, so
// it moves to 1366-800-2 = 564. One 600 high at y 300 moves to 728-600-31 = 97.
TEST(WindowPlace, SavedPlacesAreBroughtOntoTheScreen) {
    struct Case {
        const char* label;
        TWindowPlace saved;
        QRect available;
        QSize minimum;
        TWindowPlace expected;
    };
    const Case cases[] = {
        {"a place that fits is kept", {{10, 10}, {1000, 600}}, kLaptop, kLeast, {{10, 10}, {1000, 600}}},
        {"1370x870 from a larger screen is cut to the area less the frame", {{10, 10}, {1370, 870}}, kLaptop, kLeast,
         {{0, 0}, {1364, 697}}},
        {"a size saved on 1920x1080 on a 1024x768 screen", {{0, 0}, {1890, 1050}}, QRect(0, 0, 1024, 768), kLeast,
         {{0, 0}, {1022, 737}}},
        {"past the right edge moves left just enough", {{900, 50}, {800, 600}}, kLaptop, kLeast, {{564, 50}, {800, 600}}},
        {"past the bottom moves up just enough", {{10, 300}, {800, 600}}, kLaptop, kLeast, {{10, 97}, {800, 600}}},
        {"above and left of the area moves to its corner", {{-200, -50}, {800, 600}}, kLaptop, kLeast,
         {{0, 0}, {800, 600}}},
        {"a second screen to the right of the first", {{10, 10}, {800, 600}}, QRect(1920, 0, 1366, 728), kLeast,
         {{1920, 10}, {800, 600}}},
        {"no size saved takes the whole area", {{10, 10}, {0, 0}}, kLaptop, kLeast, {{0, 0}, {1364, 697}}},
        {"smaller than the window can be grows to its least size", {{10, 10}, {300, 200}}, kLaptop, kLeast,
         {{10, 10}, {600, 400}}},
        {"a least size beyond the area: that size, at the area's corner", {{300, 300}, {800, 600}}, kLaptop,
         QSize(1400, 800), {{0, 0}, {1400, 800}}},
    };
    for (const Case& c : cases) {
        // pos is the outer corner of the frame, and size is the client size inside it.
        const TWindowPlace got = FitWindowOntoScreen(c.saved, c.available, kFrame, c.minimum);
        EXPECT_EQ(got, c.expected) << c.label << ": got " << show(got) << ", expected " << show(c.expected);
    }
}

// Generated places on generated screens: the whole frame lands on the area
// whenever the least size lets it, nothing grows but to the least size, and
// a place that already fits is left alone.
TEST(WindowPlace, GeneratedPlacesLandOnTheArea) {
    // A fixed seed makes any failing case repeat on every run, and in() draws from the closed
    // range lo..hi.
    std::mt19937 rng(20240613);
    auto in = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int n = 0; n < 5000; ++n) {
        // Areas may start at negative coordinates, like a screen left of or above the primary.
        const QRect area(in(-2000, 2000), in(-500, 500), in(640, 3000), in(480, 2000));
        const QMargins frame(in(0, 8), in(0, 40), in(0, 8), in(0, 8));
        const QSize least(in(100, 1200), in(100, 900));
        // Sizes reach down to -10, so empty and negative saved sizes are generated too.
        const TWindowPlace saved{{in(-4000, 5000), in(-3000, 3000)}, {in(-10, 3500), in(-10, 2500)}};
        const TWindowPlace got = FitWindowOntoScreen(saved, area, frame, least);
        const std::string what = show(saved) + " on " + std::to_string(area.x()) + "," + std::to_string(area.y()) +
                                 " " + std::to_string(area.width()) + "x" + std::to_string(area.height());
        const QRect outer(got.pos, got.size.grownBy(frame));
        ASSERT_TRUE(got.size.width() >= least.width() && got.size.height() >= least.height()) << what;
        // Containment is only required when the least size plus the frame fits the area. Otherwise
        // the least size wins and the window overhangs.
        if (least.grownBy(frame).width() <= area.width() && least.grownBy(frame).height() <= area.height()) {
            ASSERT_TRUE(area.contains(outer)) << what << " -> " << show(got);
        }
        // An empty saved size takes the whole area, so the no-growth bound applies only to a real
        // saved size.
        if (!saved.size.isEmpty()) {
            ASSERT_LE(got.size.width(), std::max(saved.size.width(), least.width())) << what;
            ASSERT_LE(got.size.height(), std::max(saved.size.height(), least.height())) << what;
        }
        const QRect savedOuter(saved.pos, saved.size.grownBy(frame));
        // A saved place that already fits, frame included, and is at least the least size must
        // come back unchanged.
        if (!saved.size.isEmpty() && area.contains(savedOuter) && saved.size.width() >= least.width() &&
            saved.size.height() >= least.height()) {
            ASSERT_EQ(got, saved) << what;
        }
    }
}

// rest is the index of the panel that takes whatever the row has left. Take "the rest first": at
// 800, the rest's least of 400 and the others' 300+300 need 1000, which is 200 too many. The
// others hold 50 and 200 above their least, so they give up 40 and 160, ending at 260 and 140. A
// hidden panel has wanted and least 0 and gets 0.
TEST(PanelSizes, PanelsGiveWayInProportionToWhatTheyHaveAboveTheirLeast) {
    struct Case {
        const char* label;
        int total;
        QList<int> wanted, minimum;
        qsizetype rest;
        QList<int> expected;
    };
    const Case cases[] = {
        {"room for every wanted width", 1000, {210, 0, 240}, {110, 300, 200}, 1, {210, 550, 240}},
        {"too narrow: the others give up what they have above their least, in proportion", 700, {210, 0, 240},
         {110, 300, 200}, 1, {175, 300, 225}},
        {"narrower than all the least widths: every panel at its least", 500, {210, 0, 240}, {110, 300, 200}, 1,
         {110, 300, 200}},
        {"a wanted width below the least is raised", 1000, {50, 0, 240}, {100, 300, 200}, 1, {100, 660, 240}},
        {"hidden panels take nothing", 1000, {0, 0, 240}, {0, 300, 200}, 1, {0, 760, 240}},
        {"the rest first in the row", 800, {0, 300, 300}, {400, 250, 100}, 0, {400, 260, 140}},
        {"the rest last: a column of two", 600, {500, 0}, {100, 100}, 1, {500, 100}},
        {"the rest asks for room too: everyone gives way in proportion", 700, {210, 400, 240}, {110, 300, 200}, 1,
         {148, 338, 214}},
        {"the rest gets more than it asks for when there is room", 1000, {210, 400, 240}, {110, 300, 200}, 1,
         {210, 550, 240}},
        {"one pixel over", 851, {210, 0, 254, 240}, {150, 150, 120, 220}, 1, {210, 150, 253, 238}},
    };
    // The expected widths always sum to total, unless the least widths alone exceed it.
    for (const Case& c : cases) EXPECT_EQ(FitPanelSizes(c.total, c.wanted, c.minimum, c.rest), c.expected) << c.label;
}

// Generated rows: every panel at least at its least width, none above what
// it wanted, and the row filled exactly whenever the least widths fit.
TEST(PanelSizes, GeneratedRowsFillTheRowAndKeepTheLeastWidths) {
    // The seed is fixed so a failing row can be found again by its case number.
    std::mt19937 rng(7);
    auto in = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int n = 0; n < 5000; ++n) {
        const int count = in(1, 5);
        QList<int> wanted, minimum;
        for (int i = 0; i < count; ++i) {
            // About one panel in six is hidden, with wanted and least both 0.
            const bool hidden = in(0, 5) == 0;
            wanted << (hidden ? 0 : in(0, 600));
            minimum << (hidden ? 0 : in(0, 400));
        }
        // Any index can be the rest, including the first or the last panel.
        const qsizetype rest = in(0, count - 1);
        const int total = in(0, 2500);
        const QList<int> got = FitPanelSizes(total, wanted, minimum, rest);
        ASSERT_EQ(got.size(), count);
        const int least = std::accumulate(minimum.begin(), minimum.end(), 0);
        for (int i = 0; i < count; ++i) {
            ASSERT_GE(got[i], minimum[i]) << "panel " << i << " of case " << n;
            // The rest is left out of the wanted cap, because it receives all room the others
            // leave.
            if (i != rest) {
                ASSERT_LE(got[i], std::max(wanted[i], minimum[i])) << "panel " << i << " of case " << n;
            }
        }
        // When the least widths fit, the widths sum exactly to total. When they don't, each panel
        // sits at its least and the row overflows.
        if (least <= total) {
            ASSERT_EQ(std::accumulate(got.begin(), got.end(), 0), total) << "case " << n;
        } else {
            ASSERT_EQ(got, minimum) << "case " << n;
        }
    }
}

}  // namespace
