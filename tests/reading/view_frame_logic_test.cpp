// What an article view decides without its widgets: the links of its pages,
// its back/forward history, hit numbers, section sizes and history pages.

#include "common/errors.h"
#include "reading/frame_pages.h"
#include "reading/section_layout.h"
#include "reading/view_history.h"
#include "reading/view_links.h"

#include "reading_fixture.h"

using namespace velmar;
using namespace velmar::test;
using namespace Qt::StringLiterals;

namespace {

using K = TViewLinkKind;

// The marker is found anywhere in the URL after the base location. It gives a link kind plus a
// number or, for srchtxt, the text. Every kind except None cancels the view's own navigation.
TEST(ViewLinks, MainProtocol) {
    struct Case {
        const char* label;
        QString url;
        K kind;
        int number;
        QString text;
    };
    const QString base = u"file:///home/r/temp/"_s;
    const Case cases[] = {
        {"marker after the base location", base + u"[artidx:12]"_s, K::ArtIdx, 12, {}},
        {"artid is not artidx", base + u"[artid:7]"_s, K::ArtId, 7, {}},
        {"marker alone", u"[showres:3]"_s, K::ShowRes, 3, {}},
        {"search text keeps blanks and Cyrillic", base + u"[srchtxt:огонь и вода]"_s, K::SrchTxt, 0,
         u"огонь и вода"_s},
        {"empty search text", u"[srchtxt:]"_s, K::SrchTxt, 0, u""_s},
        {"reading history", base + u"[action:DeleteHistory]"_s, K::DeleteHistory, 0, {}},
        {"search history", base + u"[action:DeleteSrchHistory]"_s, K::DeleteSrchHistory, 0, {}},
        {"set duplicate", base + u"[SetDupe:40]"_s, K::SetDupe, 40, {}},
        {"unset is not set", base + u"[UnsetDupe:40]"_s, K::UnsetDupe, 40, {}},
        {"edit link", base + u"[editlink:5]"_s, K::EditLink, 5, {}},
        {"remove link", base + u"[remlink:5]"_s, K::RemLink, 5, {}},
        {"http goes out even with a marker inside", u"http://x.org/[artid:5]"_s, K::External, 0,
         u"http://x.org/[artid:5]"_s},
        {"https too", u"https://x.org/a"_s, K::External, 0, u"https://x.org/a"_s},
        {"an ordinary file is the view's own", base + u"page.html"_s, K::None, 0, {}},
        {"bookmark links are not the main view's", base + u"[editbmk:3]"_s, K::None, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const TViewLink l = ParseMainViewLink(c.url);
        EXPECT_EQ(l.kind, c.kind);
        EXPECT_EQ(l.number, c.number);
        // Cases with {} carry a null QString and skip the text check. The empty search text is
        // u""_s, which is not null, so it is checked.
        if (!c.text.isNull()) EXPECT_EQ(l.text, c.text);
        EXPECT_EQ(l.cancelsNavigation(), c.kind != K::None);
    }
}

TEST(ViewLinks, NumberIsTheTextUpToTheLastCharacter) {
    // The number is cut by position, not by the closing bracket: anything
    // after the bracket makes it non-numeric, and that is an error.
    const QString bad[] = {u"[artidx:abc]"_s, u"[artidx:]"_s, u"[artid:12]/"_s, u"[SetDupe:1x]"_s,
                           u"[remlink:"_s};
    for (const QString& url : bad) {
        SCOPED_TRACE(url.toStdString());
        EXPECT_THROW(ParseMainViewLink(url), EConvertError);
    }
    // The last character is dropped whatever it is, so ')' closes the number here just as ']'
    // would.
    EXPECT_EQ(ParseMainViewLink(u"[artid:123)"_s).number, 123) << "whatever the last character is";
}

// The section view knows only external links, artid and editbmk. Main-view markers such as artidx,
// SetDupe and actions give None there.
TEST(ViewLinks, SectionProtocol) {
    EXPECT_EQ(ParseSectionViewLink(u"https://wiki/x"_s).kind, K::External);
    const TViewLink a = ParseSectionViewLink(u"file:///t/[artid:8]"_s);
    EXPECT_EQ(a.kind, K::ArtId);
    EXPECT_EQ(a.number, 8);
    const TViewLink b = ParseSectionViewLink(u"file:///t/[editbmk:17]"_s);
    EXPECT_EQ(b.kind, K::EditBmk);
    EXPECT_EQ(b.number, 17);
    for (const QString& other : {u"[artidx:3]"_s, u"[SetDupe:3]"_s, u"[action:DeleteHistory]"_s})
        EXPECT_EQ(ParseSectionViewLink(other).kind, K::None) << other.toStdString();
    EXPECT_THROW(ParseSectionViewLink(u"[editbmk:x]"_s), EConvertError);
}

// The ids helper lists the entry ids in history order, so the tests can compare the whole list at
// once.
QList<int> ids(const TViewHistory& h) {
    QList<int> r;
    for (const THistoryItem& i : h.items()) r << i.id;
    return r;
}

TEST(ViewHistory, NewEntryAfterBackDropsTheForwardEntries) {
    // An empty history can go neither back nor forward.
    TViewHistory h;
    EXPECT_FALSE(h.Back());
    EXPECT_FALSE(h.Forward());
    for (int id : {1, 2, 3}) EXPECT_TRUE(h.AddToHistory(id, {}));
    EXPECT_TRUE(h.Back());
    EXPECT_TRUE(h.Back());
    EXPECT_FALSE(h.Back()) << "never past the first entry";
    EXPECT_EQ(h.current()->id, 1);
    EXPECT_TRUE(h.CanGoForward());
    // Adding after going back truncates the entries ahead of the current one. {1,2,3} at entry 1
    // becomes {1,9}, and cur_history_id is then 1, the zero-based index of 9.
    EXPECT_TRUE(h.AddToHistory(9, {}));
    EXPECT_EQ(ids(h), (QList<int>{1, 9}));
    EXPECT_FALSE(h.CanGoForward());
    EXPECT_FALSE(h.Forward()) << "never past the last entry";
    EXPECT_EQ(h.cur_history_id, 1);
}

TEST(ViewHistory, SamePageAgainAddsNothing) {
    TViewHistory h;
    // A new entry is refused only when it equals the current one: the same id, or for id -1 (a
    // file page) the same file.
    EXPECT_TRUE(h.AddToHistory(5, {}));
    EXPECT_FALSE(h.AddToHistory(5, {})) << "the same article twice in a row";
    EXPECT_TRUE(h.AddToHistory(-1, u"/t/a.html"_s));
    EXPECT_FALSE(h.AddToHistory(-1, u"/t/a.html"_s));
    EXPECT_TRUE(h.AddToHistory(-1, u"/t/b.html"_s)) << "other pages differ by their file";
    EXPECT_EQ(ids(h), (QList<int>{5, -1, -1}));
    // Going back to an article and opening it again (as back does) keeps the
    // forward entries.
    h.Back();
    h.Back();
    // After two Backs the current entry is 5, so opening 5 again adds nothing and the forward
    // entries survive.
    EXPECT_FALSE(h.AddToHistory(5, {}));
    EXPECT_EQ(h.items().size(), 3);
    EXPECT_TRUE(h.CanGoForward());
}

TEST(HitNumbers, WrapAround) {
    // Both functions wrap within 1..max. An index of 0, or one above max, counts as a fresh start,
    // and max 0 always gives 0.
    struct Case {
        int idx, max, next, prev;
    };
    const Case cases[] = {
        {0, 3, 1, 3},  // fresh page: next is the first, previous the last
        {1, 3, 2, 3},  // previous before the first is the last
        {2, 3, 3, 1},
        {3, 3, 1, 2},  // next after the last is the first
        {1, 1, 1, 1},
        {0, 0, 0, 0},  // no hits: nowhere to go
        {7, 3, 1, 3},  // a number beyond the page (it changed) starts over
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.idx << " of " << c.max);
        EXPECT_EQ(NextHitNumber(c.idx, c.max), c.next);
        EXPECT_EQ(PrevHitNumber(c.idx, c.max), c.prev);
    }
}

TEST(HitNumbers, PositionText) {
    // The text is "idx из max". An index above max shows as 0, and a page without hits shows an
    // empty string.
    struct Case {
        int idx, max;
        const char16_t* text;
        const char* label;
    };
    const Case cases[] = {
        {1, 3, u"1 из 3", "the first hit"},
        {3, 3, u"3 из 3", "the last hit"},
        {0, 3, u"0 из 3", "no jump yet"},
        {5, 3, u"0 из 3", "a number beyond the page is no hit"},
        {0, 0, u"", "a page without hits shows nothing"},
        {2, 0, u"", "a stale number on a page without hits"},
        {12, 250, u"12 из 250", "many hits"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(HitPositionText(c.idx, c.max), QString::fromUtf16(c.text));
    }
}

TEST(SectionSizes, StartAndEnlarge) {
    // Comments and Cites start at 170 pixels, while IntraLinks starts at the given header height
    // of 20. Enlarge amounts and captions are looked up by section name.
    EXPECT_EQ(SectionNames().size(), 10);
    EXPECT_EQ(InitialSectionHeight(u"Comments"_s, 20), 170);
    EXPECT_EQ(InitialSectionHeight(u"Cites"_s, 20), 170);
    EXPECT_EQ(InitialSectionHeight(u"IntraLinks"_s, 20), 20);
    EXPECT_EQ(SectionEnlargeAmount(u"ScanCopies"_s), 510);
    EXPECT_EQ(SectionEnlargeAmount(u"EncData"_s), 150);
    EXPECT_EQ(SectionCaption(u"EncData"_s), u"Из писем семьи Тарвен"_s);
    EXPECT_EQ(SectionCaption(u"IntraLinks"_s), u"Связи"_s);
}

TEST(SectionSizes, TallSectionsShrinkByTenPercentUntilTheTextHasRoom) {
    // Four tall sections over 800 pixels leave nothing for the text; a hidden
    // panel keeps its height.
    std::vector<TSectionPanelSize> p = {{300, 20, true}, {300, 20, true}, {250, 20, true}, {200, 20, true},
                                        {400, 20, false}};
    const int rounds = ShrinkSectionsToFit(p, 800);
    EXPECT_GE(FreeSpace(800, p), MinMainViewHeight);
    EXPECT_EQ(p[4].height, 400);
    // One round less would still have been too much: the loop stops at once.
    std::vector<TSectionPanelSize> q = {{300, 20, true}, {300, 20, true}, {250, 20, true}, {200, 20, true}};
    // Replaying one round fewer on the same visible panels shows the state just before the last
    // round still lacked room.
    for (int r = 0; r < rounds - 1; ++r)
        for (auto& s : q) s.height = std::max(s.headerHeight, qRound(s.height * 0.9));
    EXPECT_LT(FreeSpace(800, q), MinMainViewHeight);
    EXPECT_EQ(rounds, 4);  // 1050 → 945 → 851 → 765 → 689 (each rounded per panel)
    EXPECT_EQ(p[0].height, 197);  // 300 → 270 → 243 → 219 → 197
}

TEST(SectionSizes, HeadersStayAndTheRoundsEnd) {
    // Not even the headers fit: every panel ends at its header, after the
    // last allowed round.
    std::vector<TSectionPanelSize> p = {{500, 20, true}, {60, 20, true}};
    EXPECT_EQ(ShrinkSectionsToFit(p, 110), MaxShrinkRounds);
    EXPECT_EQ(p[0].height, 20);
    EXPECT_EQ(p[1].height, 20);

    // A layout that already fits takes zero rounds and keeps its heights.
    std::vector<TSectionPanelSize> roomy = {{100, 20, true}};
    EXPECT_EQ(ShrinkSectionsToFit(roomy, 800), 0);
    EXPECT_EQ(roomy[0].height, 100);
}

class FramePagesTest : public testing::Test, protected ReadingWorld {};

TEST_F(FramePagesTest, ReadingHistoryLine) {
    // The time is written as dd.MM.yyyy with an hour that has no leading zero. Title and part are
    // joined by a blank inside the artid link.
    const QDateTime when(QDate(2024, 3, 5), QTime(9, 7, 5));
    EXPECT_EQ(ArtHistoryLine(when, 12, u"Книга огня"_s, u"Глава 1"_s),
              u"<b>05.03.2024 9:07:05</b> <a href=\"[artid:12]\">Книга огня Глава 1</a>"_s);
}

TEST_F(FramePagesTest, SectionPageHiddenWhenEmpty) {
    // Null text, an empty paragraph and blanks all count as empty, and the panel page then comes
    // out empty.
    for (const QString& empty : {QString(), u"<p></p>"_s, u"  "_s})
        EXPECT_TRUE(SectionPageText(empty, corpus(), params).isEmpty()) << empty.toStdString();

    // Non-empty text is wrapped in a windows-1251 page. Wiki '' becomes <i>, and CRLF becomes
    // <br>.
    const QString page = SectionPageText(u"''курсив''\r\nстрока"_s, corpus(), params);
    EXPECT_TRUE(page.startsWith(u"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">"
                                u"<html><body bgcolor=\"white\" style=\"font-size:14pt; color:black; font-family:Times New Roman;\">"
                                u"<font color=\"black\">"_s))
        << page.toStdString();
    EXPECT_TRUE(page.endsWith(u"<i>курсив</i><br>строка</font></body></html>"_s)) << page.toStdString();
}

TEST_F(FramePagesTest, ClearingTheHistoryKeepsTheLastLine) {
    QStringList h = {u"a"_s, u"b"_s, u"c"_s};
    // Clearing keeps only the last line, and an empty history stays empty.
    ClearReadingHistory(h);
    EXPECT_EQ(h, QStringList{u"c"_s});
    QStringList none;
    ClearReadingHistory(none);
    EXPECT_TRUE(none.isEmpty());

    // The history page lists the last line first and carries the delete action link. The search
    // history page carries its own delete link even when empty.
    const QString page = ReadingHistoryPage({u"first"_s, u"second"_s}, params);
    EXPECT_TRUE(page.contains(u"[action:DeleteHistory]"_s));
    EXPECT_LT(page.indexOf(u"second"_s), page.indexOf(u"first"_s)) << "newest first";
    EXPECT_TRUE(SearchHistoryPage({}, params).contains(u"[action:DeleteSrchHistory]"_s));
}

}  // namespace
