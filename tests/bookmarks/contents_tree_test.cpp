/*
 * Checks how LoadContentsTree turns indented lines into a tree of nodes, each with its own
 * bookmark record, and how it fills the back index from article id to node. Each line is an
 * indent, a caption and an optional value after a separator; the indent picks the depth and the
 * value picks the kind of node. The tests also check the errors raised for a bad depth or a bad
 * value, and that a real contents file loads.
 */
#include "bookmarks/contents_tree.h"

#include "common/errors.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace velmar {
namespace {

// Character code 1 separates a line's caption from its value.
const QChar kSep(1);

// A null value adds no separator, so the line has a caption only; an empty but non-null value
// would still add the separator.
QString line(const char* indent, const QString& caption, const QString& value = QString()) {
    return QString::fromLatin1(indent) + caption + (value.isNull() ? QString() : kSep + value);
}

// "name(children...)" so that one string shows the whole shape.
QString shape(const TContentsNode& n) {
    // Recurses through the children, so a root A holding B (which holds C) and D prints
    // "A(B(C),D)".
    QString s = n.record->name;
    if (!n.children.empty()) {
        s += u'(';
        for (size_t i = 0; i < n.children.size(); ++i) s += (i ? QStringLiteral(",") : QString()) + shape(*n.children[i]);
        s += u')';
    }
    return s;
}

// Roots are joined by spaces, so two roots give "A(B(C),D) E".
QString shape(const TContentsTree& t) {
    QStringList parts;
    for (const auto& r : t.roots) parts << shape(*r);
    return parts.join(u' ');
}

// The second case shows one space counts as one level, like one tab, and the last shows a null
// line is skipped without breaking the parent link.
TEST(ContentsTree, LevelsBuildSiblingsChildrenAndClimbBack) {
    struct Case {
        QStringList lines;
        const char* expected;
    } cases[] = {
        {{line("", u"A"_s), line("\t", u"B"_s), line("\t\t", u"C"_s), line("\t", u"D"_s), line("", u"E"_s)},
         "A(B(C),D) E"},
        {{line("", u"A"_s), line(" ", u"B"_s), line("  ", u"C"_s), line("", u"D"_s)}, "A(B(C)) D"},
        // Levels compare with depths in the tree: an indented first line is
        // still at depth 0, so one tab after it makes a child.
        {{line("\t\t", u"A"_s), line("\t", u"B"_s), line("", u"C"_s)}, "A(B) C"},
        {{line("", u"A"_s), QString(), line("\t", u"B"_s)}, "A(B)"},
    };
    for (const Case& c : cases) {
        // A fresh tree and record list for each case, so no case sees nodes from the one before.
        TContentsTree tree;
        TBookmarkRecords records;
        LoadContentsTree(c.lines, tree, records);
        EXPECT_EQ(shape(tree), QString::fromLatin1(c.expected)) << c.lines.join(u'|').toStdString();
    }
}

// "|g3" gives a group node with value 3 and no article, a plain number is an article id with book
// 1, "|a42" is article 42, and a line without a value becomes a folder.
TEST(ContentsTree, ValuesGiveArticlesAndGroups) {
    TContentsTree tree;
    TBookmarkRecords records;
    LoadContentsTree({line("", u"Заветы"_s, u"|g3"_s), line("\t", u"Стих"_s, u"17"_s),
                      line("\t", u"Другой"_s, u"|a42"_s), line("\t", u"Папка"_s)},
                     tree, records);
    ASSERT_EQ(tree.roots.size(), 1u);
    const TBookmarkItem& g = *tree.roots[0]->record;
    EXPECT_TRUE(g.IsSoderGroupNode());
    EXPECT_EQ(g.GetSoderGroupNodeValue(), 3);
    EXPECT_EQ(g.shlokaid, 0);
    EXPECT_EQ(g.name, u"Заветы"_s);

    const auto& kids = tree.roots[0]->children;
    ASSERT_EQ(kids.size(), 3u);
    EXPECT_EQ(kids[0]->record->shlokaid, 17);
    EXPECT_EQ(kids[0]->record->idbook, 1);
    EXPECT_EQ(kids[1]->record->shlokaid, 42);
    EXPECT_TRUE(kids[2]->record->IsFolder());

    // Only article nodes enter the back index; the group's article id of 0 is not a key.
    EXPECT_EQ(tree.BmkBackIndex.value(17), kids[0].get());
    EXPECT_EQ(tree.BmkBackIndex.value(42), kids[1].get());
    EXPECT_FALSE(tree.BmkBackIndex.contains(0));
    // Every node got its own record with a fresh id.
    EXPECT_EQ(records.bmks.size(), 4u);
    // Uids follow line order from 1, so uid 2 is the record of the second line, "Стих".
    EXPECT_EQ(records.bmks.front()->uid, 1);
    EXPECT_EQ(records.FindBookmarkByUID(2), kids[0]->record);
}

// After depth 1, three tabs ask for depth 3, deeper than one below the last line; loading stops
// there, so C is never read and A(B) stays.
TEST(ContentsTree, TooDeepLineIsAnErrorAndKeepsWhatWasBuilt) {
    TContentsTree tree;
    TBookmarkRecords records;
    try {
        LoadContentsTree({line("", u"A"_s), line("\t", u"B"_s), line("\t\t\t", u"Глубоко"_s), line("", u"C"_s)},
                         tree, records);
        FAIL() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.message(), u"Invalid level (3) for item \"Глубоко\""_s);
    }
    EXPECT_EQ(shape(tree), u"A(B)"_s);
}

TEST(ContentsTree, BadNumberIsAnError) {
    TContentsTree tree;
    TBookmarkRecords records;
    // "x1" is neither a number nor a "|" form, and "|" alone has nothing after it to read.
    EXPECT_THROW(LoadContentsTree({line("", u"A"_s, u"x1"_s)}, tree, records), EConvertError);
    EXPECT_THROW(LoadContentsTree({line("", u"A"_s, u"|"_s)}, tree, records), EConvertError);
}

TEST(ContentsTree, DemoFileLoads) {
    TContentsTree tree;
    TBookmarkRecords records;
    // The demo corpus folder comes from the build macro; the file must start with a group and
    // index more than a hundred articles.
    MyLoadTreeFromFile(QStringLiteral(VELMAR_DEMO_CORPUS "/soder.tv"), tree,
                       records);
    ASSERT_FALSE(tree.IsEmpty());
    EXPECT_TRUE(tree.roots[0]->record->IsSoderGroupNode());
    EXPECT_GT(tree.BmkBackIndex.size(), 100);
}

}  // namespace
}  // namespace velmar
