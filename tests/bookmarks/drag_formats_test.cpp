// What the program's own drags carry onto the bookmark tree: results and a
// contents node survive the trip, and damaged or stale data is refused.

#include "bookmarks/contents_tree.h"
#include "bookmarks/drag_formats.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace velmar {
namespace {

TEST(DragFormats, ResultsRoundTripAndDamagedBytesAreRefused) {
    TResultDrag drag;
    drag.fromTree = true;
    drag.groups.push_back({u"Книга «Заветы» & <письма>"_s, {{17, 2, u"Стих 17"_s}, {18, 2, u"Стих 18"_s}}});
    drag.groups.push_back({QString(), {{5, 1, QString()}}});
    const QByteArray bytes = EncodeResultDrag(drag);

    const std::optional<TResultDrag> back = DecodeResultDrag(bytes);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->fromTree);
    ASSERT_EQ(back->groups.size(), 2u);
    EXPECT_EQ(back->groups[0].caption, drag.groups[0].caption);
    ASSERT_EQ(back->groups[0].results.size(), 2u);
    EXPECT_EQ(back->groups[0].results[1].articleId, 18);
    EXPECT_EQ(back->groups[0].results[1].idbook, 2);
    EXPECT_EQ(back->groups[0].results[1].caption, u"Стих 18"_s);
    EXPECT_TRUE(back->groups[1].caption.isEmpty());
    EXPECT_EQ(back->groups[1].results[0].articleId, 5);

    // Every cut of the bytes, a changed version and trailing bytes are refused.
    for (int len = 0; len < bytes.size(); ++len)
        EXPECT_FALSE(DecodeResultDrag(bytes.left(len))) << "cut at " << len;
    QByteArray version = bytes;
    version[0] = char(2);
    EXPECT_FALSE(DecodeResultDrag(version));
    EXPECT_FALSE(DecodeResultDrag(bytes + "x"));
    // A count far beyond any list is damage, not a reason to allocate.
    QByteArray huge = bytes.left(2);
    huge.append("\xff\xff\xff\xff", 4);
    EXPECT_FALSE(DecodeResultDrag(huge));
}

TEST(DragFormats, AContentsNodeIsFoundByItsPathAndAStalePathFindsNothing) {
    const QChar sep(1);
    TContentsTree tree;
    TBookmarkRecords records;
    LoadContentsTree({u"A"_s + sep + u"1"_s, u"\tB"_s + sep + u"2"_s, u"\tC"_s + sep + u"3"_s,
                      u"\t\tD"_s + sep + u"4"_s, u"E"_s + sep + u"5"_s},
                     tree, records);
    const TContentsNode* d = tree.BmkBackIndex.value(4);
    const TContentsNode* e = tree.BmkBackIndex.value(5);
    ASSERT_TRUE(d && e);
    EXPECT_EQ(DecodeContentsDrag(tree, EncodeContentsDrag(tree, d)), d);
    EXPECT_EQ(DecodeContentsDrag(tree, EncodeContentsDrag(tree, e)), e);

    // The same path in a tree that no longer has that shape finds nothing.
    const QByteArray pathToD = EncodeContentsDrag(tree, d);
    TContentsTree smaller;
    LoadContentsTree({u"A"_s + sep + u"1"_s, u"\tB"_s + sep + u"2"_s}, smaller, records);
    EXPECT_EQ(DecodeContentsDrag(smaller, pathToD), nullptr);
    for (int len = 0; len < pathToD.size(); ++len)
        EXPECT_EQ(DecodeContentsDrag(tree, pathToD.left(len)), nullptr) << "cut at " << len;
    EXPECT_EQ(DecodeContentsDrag(tree, EncodeContentsDrag(tree, nullptr)), nullptr);
}

}  // namespace
}  // namespace velmar
