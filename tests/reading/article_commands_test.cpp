// The commands on an open article without a window: the link dialog's
// rules, adding, editing and deleting links, link types, the own comment,
// template addresses and the link text of the bookmark editor.

#include "reading/article_commands.h"
#include "reading_fixture.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace velmar;
using namespace velmar::test;

namespace {

// Four articles (ids 1 to 4) share one world, and a test's commands act on the corpus held in it,
// so the link files it reads show what each command wrote.
class ArticleCommands : public testing::Test {
protected:
    // Link type numbers index this list, and slot 0 is blank, so types 1, 2 and 3 are the named
    // ones; saving here makes linktypes.txt exist before any command runs.
    ArticleCommands() {
        for (int id = 1; id <= 4; ++id) w.addArticle(id, 1, 1, QStringLiteral("Статья %1").arg(id));
        w.corpus().linktypes = {QString(), QStringLiteral("родство"), QStringLiteral("поясняет"),
                                QStringLiteral("противоречит")};
        w.corpus().SaveLinkTypes();
    }
    TCorpus& corpus() { return w.corpus(); }
    // The bytes of one article's link file in the test home; a test compares them before and after
    // a command to show that nothing was written.
    QByteArray linkFile(int id) const { return w.home.readBytes(QStringLiteral("selfdata/lnk%1.txt").arg(id)); }
    TZvSearchArticle* art(int id) { return corpus().GetArticleByID(id); }

    ReadingWorld w;
};

}  // namespace

// The cases run in order on one corpus, all from article 1: the first adds the link to 2, which is
// why the fourth case ({2, 2}) is a duplicate.
TEST_F(ArticleCommands, AddingALinkChecksTargetAndTypeFirst) {
    struct Case {
        TLinkDialogValues values;
        bool added;
        QString message;
        const char* label;
    };
    const Case cases[] = {
        {{2, 1, QStringLiteral("см. также")}, true, QString(), "a target and a type"},
        {{-1, 1, QStringLiteral("текст")}, false, QStringLiteral("Не указана статья для связи."), "no target"},
        {{3, -1, QStringLiteral("мой комментарий")}, false, QStringLiteral("Не указан тип связи."), "no type"},
        {{2, 2, QString()}, false, QStringLiteral("Действие отменено. Связь с данной статьей уже существует."),
         "the same target again"},
        {{1, 1, QString()}, false, QStringLiteral("Действие отменено. Статья связывается с собой."), "itself"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        w.c.messages.clear();
        // The dialog's own check sees only a target above 0 and a type of 0 or more, so the
        // duplicate and self cases pass it and are refused by AddArticleLink.
        EXPECT_EQ(LinkDialogRefusal(c.values).isEmpty(), c.values.target > 0 && c.values.type >= 0);
        // Article 3 is the target of the "no type" case, so its file is watched as well as the
        // source's.
        const QByteArray before1 = linkFile(1), before3 = linkFile(3);
        EXPECT_EQ(AddArticleLink(corpus(), 1, c.values), c.added);
        // value(0) gives an empty string when no message was shown, which is what the accepted
        // case expects.
        EXPECT_EQ(w.messages().value(0), c.message);
        if (!c.added) {
            EXPECT_EQ(linkFile(1), before1) << "a refusal changes nothing";
            EXPECT_EQ(linkFile(3), before3);
        }
    }
    // Only the first case was taken: the mirror on article 2 carries the negated type, so type 1
    // shows as link_id -1.
    ASSERT_NE(art(1)->GetLinkTo(2), nullptr);
    EXPECT_EQ(art(1)->GetLinkTo(2)->comment, QStringLiteral("см. также"));
    ASSERT_NE(art(2)->GetBackLinkTo(1), nullptr);
    EXPECT_EQ(art(2)->GetBackLinkTo(1)->link_id, -1);
    EXPECT_EQ(art(3)->GetBackLinkTo(1), nullptr);
}

// Three links of three types: 1→2 type 1, 1→3 type 2, 4→1 type 3; the edits below act on 1→2 only.
TEST_F(ArticleCommands, EditingALink) {
    ASSERT_TRUE(AddArticleLink(corpus(), 1, {2, 1, QStringLiteral("первый")}));
    ASSERT_TRUE(AddArticleLink(corpus(), 1, {3, 2, QStringLiteral("второй")}));
    ASSERT_TRUE(AddArticleLink(corpus(), 4, {1, 3, QStringLiteral("к первой")}));
    const QByteArray f1 = linkFile(1), f2 = linkFile(2), f3 = linkFile(3);

    // The dialog's OK with the values it was opened with: nothing is written.
    const TLinkDialogValues same = LinkValues(corpus(), 1, 2);
    // LinkValues fills the dialog from the stored link 1→2: target 2, type 1 and its comment.
    EXPECT_EQ(same, (TLinkDialogValues{2, 1, QStringLiteral("первый")}));
    EXPECT_TRUE(EditArticleLink(corpus(), 1, 2, same));
    EXPECT_EQ(linkFile(1), f1);
    EXPECT_EQ(linkFile(2), f2);

    // Blank type: refused, both files as they were.
    EXPECT_FALSE(EditArticleLink(corpus(), 1, 2, {2, -1, QStringLiteral("x")}));
    EXPECT_EQ(linkFile(1), f1);
    EXPECT_EQ(linkFile(2), f2);

    // Type and comment: the link keeps its place; the mirror follows.
    EXPECT_TRUE(EditArticleLink(corpus(), 1, 2, {2, 3, QStringLiteral("изменён")}));
    ASSERT_NE(art(1)->GetLinkTo(2), nullptr);
    // The edit changes the link in place, so it stays first in article 1's list rather than moving
    // to the end.
    EXPECT_EQ(art(1)->intralinks.front()->art_id, 2) << "still the first link";
    EXPECT_EQ(art(1)->GetLinkTo(2)->link_id, 3);
    // The mirror follows the new type 3 with its sign negated, and takes the new comment too.
    EXPECT_EQ(art(2)->GetBackLinkTo(1)->link_id, -3);
    EXPECT_EQ(art(2)->GetBackLinkTo(1)->comment, QStringLiteral("изменён"));
    EXPECT_EQ(linkFile(3), f3) << "the other article of the list is not touched";

    // A new target that already has a link from here: refused, the old link back.
    EXPECT_FALSE(EditArticleLink(corpus(), 1, 2, {3, 1, QString()}));
    ASSERT_NE(art(1)->GetLinkTo(2), nullptr) << "the old link is back";
    EXPECT_EQ(art(1)->GetLinkTo(2)->link_id, 3);
    EXPECT_NE(art(2)->GetBackLinkTo(1), nullptr);
    EXPECT_EQ(art(1)->GetLinkTo(3)->link_id, 2);

    // A free new target: moved.
    EXPECT_TRUE(EditArticleLink(corpus(), 1, 2, {4, 1, QStringLiteral("к четвёртой")}));
    EXPECT_EQ(art(1)->GetLinkTo(2), nullptr);
    EXPECT_EQ(art(2)->GetBackLinkTo(1), nullptr);
    EXPECT_EQ(art(1)->GetLinkTo(4)->comment, QStringLiteral("к четвёртой"));
    // Article 4 already links to 1; the back link from 1 is a separate entry beside that forward
    // link.
    EXPECT_NE(art(4)->GetBackLinkTo(1), nullptr);
}

// With its only link gone, each article's link file is removed, not left empty, and a second
// removal finds nothing and returns false.
TEST_F(ArticleCommands, DeletingALinkRemovesItsMirror) {
    ASSERT_TRUE(AddArticleLink(corpus(), 1, {2, 1, QString()}));
    ASSERT_FALSE(linkFile(2).isEmpty());
    EXPECT_TRUE(RemoveArticleLink(corpus(), 1, 2));
    EXPECT_EQ(art(1)->GetLinkTo(2), nullptr);
    EXPECT_EQ(art(2)->GetBackLinkTo(1), nullptr);
    EXPECT_FALSE(w.home.exists(QStringLiteral("selfdata/lnk1.txt")));
    EXPECT_FALSE(w.home.exists(QStringLiteral("selfdata/lnk2.txt")));
    EXPECT_FALSE(RemoveArticleLink(corpus(), 1, 2)) << "nothing left to remove";
}

TEST_F(ArticleCommands, LinkTypesKeepTheirNumbers) {
    ASSERT_TRUE(AddArticleLink(corpus(), 1, {2, 3, QString()}));

    // Deleting blanks the slot instead of shifting the list, so type 3 keeps its number and the
    // 1→2 link still shows "противоречит".
    EXPECT_TRUE(DeleteLinkType(corpus(), 2));
    EXPECT_EQ(corpus().linktypes,
              (QStringList{QString(), QStringLiteral("родство"), QString(), QStringLiteral("противоречит")}));
    // The file holds one CRLF line per slot in CP1251, the blank slot 0 and the deleted slot 2
    // included.
    EXPECT_EQ(w.home.readBytes(QStringLiteral("selfdata/linktypes.txt")),
              toCp1251(QStringLiteral("\r\nродство\r\n\r\nпротиворечит\r\n")));
    // Entries skip blank slots and pair each name with its slot number: 1 and 3 here.
    const auto entries = LinkTypeEntries(corpus().linktypes);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].second, 1);
    EXPECT_EQ(entries[1].second, 3);
    EXPECT_EQ(art(1)->GetLinkTo(2)->LinkTypeName(corpus().linktypes), QStringLiteral(" тип связи: <b>противоречит</b>"));

    // Blank names are refused for adding and renaming; nothing is saved.
    const QByteArray saved = w.home.readBytes(QStringLiteral("selfdata/linktypes.txt"));
    EXPECT_EQ(AddLinkType(corpus(), QStringLiteral("   ")), -1);
    EXPECT_FALSE(RenameLinkType(corpus(), 1, QString()));
    EXPECT_FALSE(RenameLinkType(corpus(), 2, QStringLiteral("удалённый")));
    EXPECT_EQ(w.home.readBytes(QStringLiteral("selfdata/linktypes.txt")), saved);
    // Only the two blank names give this message; renaming the deleted slot 2 is refused without
    // it.
    EXPECT_EQ(w.messages().count(QStringLiteral("Название связи не может быть пустым.")), 2);

    // The new name is stored trimmed.
    EXPECT_TRUE(RenameLinkType(corpus(), 3, QStringLiteral("  спорит  ")));
    EXPECT_EQ(corpus().linktypes[3], QStringLiteral("спорит"));

    // The last type deleted and the program started again: a new type does
    // not take its number, so old links of that type get no new name.
    EXPECT_TRUE(DeleteLinkType(corpus(), 3));
    TCorpus restarted(w.home.path());
    restarted.LoadLinkTypes();
    EXPECT_EQ(restarted.linktypes.size(), 4);
    EXPECT_EQ(AddLinkType(restarted, QStringLiteral("новый")), 4);
    // A new corpus reads the file again, showing that the added type was saved and not only held
    // in memory.
    TCorpus again(w.home.path());
    again.LoadLinkTypes();
    EXPECT_EQ(again.linktypes.value(4), QStringLiteral("новый"));
    EXPECT_TRUE(again.linktypes.value(3).isEmpty());
}

TEST_F(ArticleCommands, OwnCommentRoundTripAndDelete) {
    // The proposal joins the old comment and the selection with one blank; when either is empty,
    // the other is returned alone.
    EXPECT_EQ(SelfCommentProposal(QString(), QStringLiteral("выделено")), QStringLiteral("выделено"));
    EXPECT_EQ(SelfCommentProposal(QStringLiteral("было"), QStringLiteral("выделено")),
              QStringLiteral("было выделено"));
    EXPECT_EQ(SelfCommentProposal(QStringLiteral("было"), QString()), QStringLiteral("было"));

    ASSERT_TRUE(SetSelfComment(corpus(), 2, QStringLiteral("Мой комментарий\r\nвторая строка")));
    // A new article object reads the comment from disk, so this shows it was written with its CRLF
    // kept.
    TZvSearchArticle fresh(2);
    fresh.LoadSelfComments(corpus());
    EXPECT_EQ(fresh.selfcomments, QStringLiteral("Мой комментарий\r\nвторая строка"));
    EXPECT_TRUE(w.home.exists(QStringLiteral("selfdata/sc2.txt")));

    ASSERT_TRUE(DeleteSelfComment(corpus(), 2));
    EXPECT_FALSE(w.home.exists(QStringLiteral("selfdata/sc2.txt")));
    EXPECT_TRUE(art(2)->selfcomments.isEmpty());
    EXPECT_FALSE(SetSelfComment(corpus(), 99, QStringLiteral("x"))) << "no such article";
}

// The shortcut table has a fixed order, and each template name is a UTF-16 string.
TEST(ArticleCommandTexts, TemplateAddressesAndLinks) {
    TZvParameters params;
    params.WikiServer = QStringLiteral("http://wiki.example/");
    const QStringList templates = {QStringLiteral("Symphony"), QStringLiteral("LettersSection"),
                                   QStringLiteral("CitesSection"), QStringLiteral("RedSection"),
                                   QStringLiteral("CommSection")};
    ASSERT_EQ(TemplateShortcuts().size(), templates.size());
    for (int i = 0; i < templates.size(); ++i)
        EXPECT_EQ(QString::fromUtf16(TemplateShortcuts()[i].templ), templates[i]);
    // The template name and the number are joined with no separator: RedSection + 42 gives
    // Template:RedSection42.
    EXPECT_EQ(TemplateEditAddress(params, QStringLiteral("RedSection"), 42),
              QStringLiteral("http://wiki.example/index.php?title=Template:RedSection42&action=edit"));

    struct Case {
        TEditLinkPage page;
        QString wiki, typed, url, name, expected;
        const char* label;
    };
    // Each page uses only its own inputs: Internal the chosen article, Encyclopedia the typed
    // name, External the address and the name; the rest stay empty.
    const Case cases[] = {
        {TEditLinkPage::Internal, QStringLiteral("ЗВ_1.2"), {}, {}, {}, QStringLiteral("[[ЗВ_1.2]]"), "an article"},
        {TEditLinkPage::Internal, {}, {}, {}, {}, QString(), "no article chosen"},
        {TEditLinkPage::Encyclopedia, {}, QStringLiteral("Свет"), {}, {}, QStringLiteral("[[Свет]]"), "a page"},
        {TEditLinkPage::Encyclopedia, {}, QStringLiteral("A<b>\"x"), {}, {},
         QStringLiteral("[[A&lt;b&gt;&quot;x]]"), "markup in a page name"},
        {TEditLinkPage::External, {}, {}, QStringLiteral("http://e.org/?a=1&b=2"), QStringLiteral("Сайт"),
         QStringLiteral("<a href=\"http://e.org/?a=1&amp;b=2\">Сайт</a>"), "an address with a query"},
        {TEditLinkPage::External, {}, {}, QStringLiteral("http://e.org/\" onclick=\"x()"),
         QStringLiteral("<script>alert(1)</script>"),
         QStringLiteral("<a href=\"http://e.org/&quot; onclick=&quot;x()\">&lt;script&gt;alert(1)&lt;/script&gt;</a>"),
         "a quote cannot end the attribute, a name holds no markup"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(GetLink(c.page, c.wiki, c.typed, c.url, c.name), c.expected);
    }
}
