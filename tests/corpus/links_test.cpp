// Links between articles and the user's own files per article: link files,
// comments, English texts and link type names.

#include "common/errors.h"
#include "corpus/article.h"
#include "corpus/corpus.h"

#include "article_samples.h"
#include "home_fixture.h"

#include <gtest/gtest.h>

using namespace velmar;
using namespace velmar::test;

namespace {

// The fixture sets up articles 10, 20 and 30 in one corpus. Their titles hold a double quote and
// an ampersand, and the expected link files show these written into the name field without
// escaping.
class LinksTest : public testing::Test {
protected:
    LinksTest() : c(home) {
        a10 = add(10, utf8("Статья десять"));
        a20 = add(20, utf8("Статья \"двадцать\""));
        a30 = add(30, utf8("Тридцать & три"));
    }

    // The corpus's allarticles owns each new article. The returned pointer refers to the article
    // inside that list.
    TZvSearchArticle* add(qint32 id, const QString& title) {
        auto a = std::make_unique<TZvSearchArticle>(id);
        a->id_group = 3;
        a->id_book = 3;
        a->wikititle = title;
        c.corpus.allarticles.push_back(std::move(a));
        return c.corpus.allarticles.back().get();
    }

    // link builds one outgoing link. art_id is the target and link_id the type. The mirrored side
    // stored on the target carries the type negated.
    static std::unique_ptr<TArticleLink> link(qint32 to, qint32 type, const QString& comment = QString()) {
        auto l = std::make_unique<TArticleLink>();
        l->art_id = to;
        l->link_id = type;
        l->comment = comment;
        return l;
    }

    // Link files are selfdata/lnk<id>.txt under the home.
    QByteArray linkFile(qint32 id) const { return home.readBytes(QStringLiteral("selfdata/lnk%1.txt").arg(id)); }
    bool hasLinkFile(qint32 id) const { return home.exists(QStringLiteral("selfdata/lnk%1.txt").arg(id)); }

    TempHome home;
    CorpusWithMessages c;
    TZvSearchArticle* a10 = nullptr;
    TZvSearchArticle* a20 = nullptr;
    TZvSearchArticle* a30 = nullptr;
};

TEST_F(LinksTest, AddLinkStoresBothDirectionsAndWritesBothFiles) {
    // AddLink takes the new link and also stores a mirror on the target with the type negated, 3
    // becoming -3. It fills each side's linkname from the other article's wikititle, copies the
    // comment to both sides and writes both articles' files.
    ASSERT_TRUE(a10->AddLink(c.corpus, link(20, 3, utf8("пояснение"))));
    EXPECT_TRUE(c.messages.isEmpty());

    ASSERT_EQ(a10->intralinks.size(), 1u);
    EXPECT_EQ(a10->intralinks[0]->art_id, 20);
    EXPECT_EQ(a10->intralinks[0]->link_id, 3);
    EXPECT_EQ(a10->intralinks[0]->linkname, utf8("Статья \"двадцать\""));
    EXPECT_EQ(a10->intralinks[0]->comment, utf8("пояснение"));
    ASSERT_EQ(a20->intralinks.size(), 1u);
    EXPECT_EQ(a20->intralinks[0]->art_id, 10);
    EXPECT_EQ(a20->intralinks[0]->link_id, -3);
    EXPECT_EQ(a20->intralinks[0]->linkname, utf8("Статья десять"));
    EXPECT_EQ(a20->intralinks[0]->comment, utf8("пояснение"));
    // The mirror on 20 is reached through GetBackLinkTo; GetLinkTo on 20 for 10 finds nothing.
    EXPECT_EQ(a10->GetLinkTo(20), a10->intralinks[0].get());
    EXPECT_EQ(a20->GetBackLinkTo(10), a20->intralinks[0].get());
    EXPECT_EQ(a20->GetLinkTo(10), nullptr);

    // A link file is Windows-1251 with CR LF line ends. It has one ilink line per link inside
    // ilinks, with the fields id, name, idl and cmnt in that order.
    EXPECT_EQ(linkFile(10), toCp1251(utf8("<ilinks>\r\n"
                                          "<ilink><id>20</id><name>Статья \"двадцать\"</name><idl>3</idl>"
                                          "<cmnt>пояснение</cmnt></ilink>\r\n"
                                          "</ilinks>\r\n")));
    EXPECT_EQ(linkFile(20), toCp1251(utf8("<ilinks>\r\n"
                                          "<ilink><id>10</id><name>Статья десять</name><idl>-3</idl>"
                                          "<cmnt>пояснение</cmnt></ilink>\r\n"
                                          "</ilinks>\r\n")));
}

TEST_F(LinksTest, LinkFilesReadBackAsWritten) {
    ASSERT_TRUE(a10->AddLink(c.corpus, link(20, 3, utf8("первая"))));
    // a character the code page lacks must not be lost
    ASSERT_TRUE(a10->AddLink(c.corpus, link(30, 0, utf8("знак ✓ 中"))));
    // Each article's file is read into a fresh article and compared field by field, in list order,
    // with the list in memory.
    for (TZvSearchArticle* written : {a10, a20, a30}) {
        SCOPED_TRACE(testing::Message() << "article " << written->id());
        TZvSearchArticle fresh(written->id());
        fresh.LoadIntraLinks(c.corpus);
        ASSERT_EQ(fresh.intralinks.size(), written->intralinks.size());
        for (size_t i = 0; i < fresh.intralinks.size(); ++i) {
            EXPECT_EQ(fresh.intralinks[i]->art_id, written->intralinks[i]->art_id);
            EXPECT_EQ(fresh.intralinks[i]->link_id, written->intralinks[i]->link_id);
            EXPECT_EQ(fresh.intralinks[i]->linkname, written->intralinks[i]->linkname);
            EXPECT_EQ(fresh.intralinks[i]->comment, written->intralinks[i]->comment);
        }
    }
    // Article 30 only received the mirror of 10's link. Article 10's second link follows the order
    // in which the links were added.
    EXPECT_EQ(a30->intralinks[0]->linkname, utf8("Статья десять"));
    EXPECT_EQ(a10->intralinks[1]->linkname, utf8("Тридцать & три"));
}

TEST_F(LinksTest, RefusedLinksChangeNothing) {
    ASSERT_TRUE(a10->AddLink(c.corpus, link(20, 3)));
    // Here article 10 already has link 3 to 20. Every refused case below must leave both files
    // byte for byte as they are and create no file for 30.
    const QByteArray file10 = linkFile(10), file20 = linkFile(20);
    c.messages.clear();

    struct Case {
        qint32 from;
        qint32 to;
        qint32 type;
        // The cases refuse a link from an article to itself, a second link of any type to an
        // already linked article, and the same link again. An untyped link (type 0) beside a typed
        // one is refused with no message.
        const char* message;  // nullptr: refused without a message
        const char* label;
    };
    const Case cases[] = {
        {30, 30, 1, "Действие отменено. Статья связывается с собой.", "link to itself"},
        {10, 20, 5, "Действие отменено. Связь с данной статьей уже существует.", "second typed link"},
        {10, 20, 3, "Действие отменено. Связь с данной статьей уже существует.", "same link again"},
        {10, 20, 0, nullptr, "an untyped link beside a typed one is refused silently"},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.label);
        c.messages.clear();
        TZvSearchArticle* from = c.corpus.GetArticleByID(cs.from);
        EXPECT_FALSE(from->AddLink(c.corpus, link(cs.to, cs.type)));
        if (cs.message)
            EXPECT_EQ(c.messages, QStringList{utf8(cs.message)});
        else
            EXPECT_TRUE(c.messages.isEmpty());
        EXPECT_EQ(a10->intralinks.size(), 1u);
        EXPECT_EQ(a20->intralinks.size(), 1u);
        EXPECT_TRUE(a30->intralinks.empty());
        EXPECT_EQ(linkFile(10), file10);
        EXPECT_EQ(linkFile(20), file20);
        EXPECT_FALSE(hasLinkFile(30));
    }
}

TEST_F(LinksTest, LinkToAnArticleThatIsNotLoadedIsRefused) {
    // A target that is not in allarticles is refused with one message, and no file is written for
    // either article.
    EXPECT_FALSE(a10->AddLink(c.corpus, link(99, 2)));
    EXPECT_EQ(c.messages.size(), 1);
    EXPECT_TRUE(a10->intralinks.empty());
    EXPECT_FALSE(hasLinkFile(10));
    EXPECT_FALSE(hasLinkFile(99));
}

TEST_F(LinksTest, RemoveLinkRemovesBothSidesAndTheirFiles) {
    ASSERT_TRUE(a10->AddLink(c.corpus, link(20, 3)));
    ASSERT_TRUE(a10->AddLink(c.corpus, link(30, 4)));

    // A link object that the list does not hold is refused, and the list is left as it is.
    TArticleLink stranger;
    EXPECT_FALSE(a10->RemoveLink(c.corpus, &stranger));
    EXPECT_EQ(a10->intralinks.size(), 2u);

    // Removing a link also removes its mirror on 20. Because 20's list is then empty, its file is
    // deleted rather than written empty. Article 10's file is rewritten with the one remaining
    // link, where an empty comment gives an empty cmnt element.
    ASSERT_TRUE(a10->RemoveLink(c.corpus, a10->GetLinkTo(20)));
    EXPECT_TRUE(a20->intralinks.empty());
    EXPECT_FALSE(hasLinkFile(20));
    ASSERT_EQ(a10->intralinks.size(), 1u);
    EXPECT_EQ(linkFile(10), toCp1251(utf8("<ilinks>\r\n"
                                          "<ilink><id>30</id><name>Тридцать & три</name><idl>4</idl>"
                                          "<cmnt></cmnt></ilink>\r\n"
                                          "</ilinks>\r\n")));

    // Removing the last link deletes the files of both sides.
    ASSERT_TRUE(a10->RemoveLink(c.corpus, a10->GetLinkTo(30)));
    EXPECT_TRUE(a10->intralinks.empty());
    EXPECT_TRUE(a30->intralinks.empty());
    EXPECT_FALSE(hasLinkFile(10));
    EXPECT_FALSE(hasLinkFile(30));
}

TEST_F(LinksTest, UnreadableLinkFilesAreConversionErrorsAndAreNeverWritten) {
    struct Case {
        const char* text;
        const char* label;
    };
    // Each case is a file that LoadIntraLinks must reject as a whole: a non-numeric id, a
    // non-numeric type, an empty id, a truncated record, a list with no closing tag, and text with
    // no list at all.
    const Case cases[] = {
        {"<ilinks>\r\n<ilink><id>x</id><name>n</name><idl>3</idl><cmnt></cmnt></ilink>\r\n</ilinks>\r\n",
         "article id"},
        {"<ilinks>\r\n<ilink><id>20</id><name>n</name><idl>три</idl><cmnt></cmnt></ilink>\r\n</ilinks>\r\n",
         "link type"},
        {"<ilinks>\r\n<ilink><id></id><name>n</name><idl>3</idl><cmnt></cmnt></ilink>\r\n</ilinks>\r\n",
         "empty id"},
        // Cut short: reading on would give fewer links, and writing them back
        // would lose the rest.
        {"<ilinks>\r\n<ilink><id>20</id><name>n</name><idl>3</idl><cmnt></cmnt></ilink>\r\n<ilink><id>30</id><na",
         "a link cut short"},
        {"<ilinks>\r\n<ilink><id>20</id><name>n</name><idl>3</idl><cmnt></cmnt></ilink>\r\n", "list without its end"},
        {"garbage\r\n", "no link list at all"},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.label);
        const QByteArray bytes = toCp1251(utf8(cs.text));
        home.writeBytes(QStringLiteral("selfdata/lnk10.txt"), bytes);
        TZvSearchArticle a(10);
        // A link put into the list before loading shows that a failed load still clears the list.
        a.intralinks.push_back(link(20, 1));
        EXPECT_THROW(a.LoadIntraLinks(c.corpus), EConvertError);
        EXPECT_TRUE(a.intralinks.empty());
        EXPECT_FALSE(a.IntraLinksLoaded());
        // After the failed load the list holds a link again but is still not marked as loaded, so
        // UpdateLinksToFile refuses to write it and the file keeps its bytes.
        a.intralinks.push_back(link(30, 2));
        EXPECT_FALSE(a.UpdateLinksToFile(c.corpus)) << "a list not read from the file is not written";
        EXPECT_EQ(linkFile(10), bytes);
    }
}

TEST_F(LinksTest, RemovingFromAListNotReadRemovesFromTheFilesList) {
    // The file holds two links; the list in memory was never read from it.
    home.writeBytes(QStringLiteral("selfdata/lnk10.txt"),
                    toCp1251(utf8("<ilinks>\r\n"
                                  "<ilink><id>20</id><name>Статья \"двадцать\"</name><idl>3</idl><cmnt></cmnt></ilink>\r\n"
                                  "<ilink><id>30</id><name>Тридцать & три</name><idl>4</idl><cmnt>к</cmnt></ilink>\r\n"
                                  "</ilinks>\r\n")));
    // The in-memory list holds only the link to 20, so the link to 30 exists only in the file.
    a10->intralinks.push_back(link(20, 3));
    ASSERT_TRUE(a10->RemoveLink(c.corpus, a10->intralinks[0].get()));
    EXPECT_EQ(linkFile(10),
              toCp1251(utf8("<ilinks>\r\n"
                            "<ilink><id>30</id><name>Тридцать & три</name><idl>4</idl><cmnt>к</cmnt></ilink>\r\n"
                            "</ilinks>\r\n")));
    // After the removal the memory list is the file's remaining list, so link 30 is there even
    // though it was never added in memory.
    ASSERT_EQ(a10->intralinks.size(), 1u);
    EXPECT_EQ(a10->intralinks[0]->art_id, 30);
}

TEST_F(LinksTest, DuplicateMarksRefusedByAnUnreadableLinkFileMarkNeitherArticle) {
    for (TZvSearchArticle* a : {a10, a20}) {
        // Each of articles 10 and 20 lists the other as a duplicate with mark "0".
        a->duplicateIDs = {QString::number(a == a10 ? 20 : 10)};
        a->duplicateMarks = {QStringLiteral("0")};
    }
    const QByteArray bad = toCp1251(utf8("<ilinks>\r\n<ilink><id>x</id></ilink>\r\n</ilinks>\r\n"));
    home.writeBytes(QStringLiteral("selfdata/lnk20.txt"), bad);

    // Article 20's link file cannot be read, so setting both marks to "1" fails before anything
    // changes. The marks stay "0", one message names lnk20.txt, the bad file keeps its bytes, no
    // link file is made for 10 and book 3's cache is not saved.
    EXPECT_FALSE(SetDupeMarks(c.corpus, 10, 20, QStringLiteral("1")));
    EXPECT_EQ(a10->duplicateMarks, QStringList{QStringLiteral("0")});
    EXPECT_EQ(a20->duplicateMarks, QStringList{QStringLiteral("0")});
    ASSERT_EQ(c.messages.size(), 1);
    EXPECT_TRUE(c.messages[0].contains(QStringLiteral("lnk20.txt"))) << c.messages[0].toStdString();
    EXPECT_EQ(linkFile(20), bad);
    EXPECT_FALSE(hasLinkFile(10));
    EXPECT_FALSE(home.exists(QStringLiteral("data/book_3.zvbook"))) << "nothing stored";
}

TEST_F(LinksTest, LoadingWithoutAFileClearsTheLinks) {
    a10->intralinks.push_back(link(20, 1));
    // With no link file, loading empties the list and does not throw.
    a10->LoadIntraLinks(c.corpus);
    EXPECT_TRUE(a10->intralinks.empty());
}

TEST(LinkTypeName, NamedAndNumberedTypes) {
    // A type number is an index into this list; entries 0 and 2 are empty.
    const QStringList types{QString(), utf8("родство"), QString(), utf8("цитата")};
    struct Case {
        qint32 type;
        const char* expected;
        const char* label;
    };
    // LinkTypeName looks up the absolute value of link_id, so -3 shows the name of type 3. Type 0,
    // whose entry is empty, and types 4 and 7, beyond the last index 3, get the numbered form
    // instead.
    const Case cases[] = {
        {3, " тип связи: <b>цитата</b>", "named type"},
        {-3, " тип связи: <b>цитата</b>", "mirror uses the absolute type"},
        {0, " тип №0", "untyped"},
        {4, " тип №4", "beyond the list"},
        {-7, " тип №7", "mirror beyond the list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TArticleLink l;
        l.link_id = c.type;
        EXPECT_EQ(l.LinkTypeName(types), utf8(c.expected));
    }
}

TEST(OwnFiles, OwnTextsOutsideTheCodePageReadBackWhole) {
    TempHome home;
    TCorpus corpus(home.path());
    TZvSearchArticle a(10);
    // The comment and the English text both hold characters outside Windows-1251, and each must
    // come back whole through a fresh article.
    a.selfcomments = utf8("заметка ✓ 中");
    a.UpdateSelfComments(corpus);
    a.pareng = utf8("naïve “quotes” ✓");
    a.UpdateEng(corpus);
    TZvSearchArticle b(10);
    b.LoadSelfComments(corpus);
    b.LoadEng(corpus);
    EXPECT_EQ(b.selfcomments, a.selfcomments);
    EXPECT_EQ(b.pareng, a.pareng);
}

TEST(OwnFiles, SelfCommentsAreWrittenUntrimmedAndDeletedWhenBlank) {
    TempHome home;
    TCorpus corpus(home.path());
    TZvSearchArticle a(10);
    // With no comment file the comment loads as empty.
    a.LoadSelfComments(corpus);
    EXPECT_TRUE(a.selfcomments.isEmpty());

    a.selfcomments = utf8("  мой текст\r\n");
    // The comment is written as it stands, leading blanks and final CR LF included, in
    // Windows-1251 under selfdata/sc<id>.txt.
    a.UpdateSelfComments(corpus);
    EXPECT_EQ(home.readBytes(QStringLiteral("selfdata/sc10.txt")), toCp1251(utf8("  мой текст\r\n")));
    TZvSearchArticle b(10);
    b.LoadSelfComments(corpus);
    EXPECT_EQ(b.selfcomments, utf8("  мой текст\r\n"));

    // A comment made only of whitespace deletes the file instead of writing it.
    a.selfcomments = QStringLiteral(" \t\r\n");
    a.UpdateSelfComments(corpus);
    EXPECT_FALSE(home.exists(QStringLiteral("selfdata/sc10.txt")));
}

TEST(OwnFiles, EnglishTextIsTrimmedAndDeletedWhenBlank) {
    TempHome home;
    TCorpus corpus(home.path());
    TZvSearchArticle a(12);
    a.pareng = QStringLiteral("  Living word.\r\n");
    // UpdateEng trims pareng in place and writes the trimmed text to data/eng/<id>.txt, which lies
    // under data/ and not under selfdata/.
    a.UpdateEng(corpus);
    EXPECT_EQ(a.pareng, QStringLiteral("Living word."));
    EXPECT_EQ(home.readBytes(QStringLiteral("data/eng/12.txt")), QByteArray("Living word."));
    TZvSearchArticle b(12);
    b.LoadEng(corpus);
    EXPECT_EQ(b.pareng, QStringLiteral("Living word."));

    // A blank text deletes the file. Calling UpdateEng again when no file is left does not fail.
    a.pareng = QStringLiteral("   ");
    a.UpdateEng(corpus);
    EXPECT_FALSE(home.exists(QStringLiteral("data/eng/12.txt")));
    a.UpdateEng(corpus);  // nothing to delete is no error
}

TEST(LinkTypes, MissingFileIsCreatedWithOneEmptyLine) {
    TempHome home;
    TCorpus corpus(home.path());
    // With no link type file, the list becomes one empty entry and a file holding one CR LF is
    // created. The second load reads that file back to the same list.
    corpus.LoadLinkTypes();
    EXPECT_EQ(corpus.linktypes, QStringList{QString()});
    EXPECT_EQ(home.readBytes(QStringLiteral("selfdata/linktypes.txt")), QByteArray("\r\n"));
    corpus.LoadLinkTypes();
    EXPECT_EQ(corpus.linktypes, QStringList{QString()});
}

TEST(LinkTypes, ExistingFileIsReadInTheCodePage) {
    TempHome home;
    // Empty lines keep their places, since a type's number is its line's index.
    home.writeLines(QStringLiteral("selfdata/linktypes.txt"), {QString(), utf8("родство"), QString(), utf8("ещё")});
    TCorpus corpus(home.path());
    corpus.LoadLinkTypes();
    EXPECT_EQ(corpus.linktypes, (QStringList{QString(), utf8("родство"), QString(), utf8("ещё")}));
}

}  // namespace
