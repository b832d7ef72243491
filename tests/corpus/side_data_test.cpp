// The editorial side data: the tag extraction helper, the writer's exact text
// and the reader, including the older forms that stored data still holds.

#include "common/text_helpers.h"
#include "corpus/article.h"
#include "corpus/corpus.h"
#include "corpus/side_data.h"

#include "article_samples.h"
#include "home_fixture.h"

#include <gtest/gtest.h>

using namespace velmar;
using namespace velmar::test;

namespace {

// Turns a calendar date and time into the day count the stored dates use: whole days since 30
// December 1899 plus the elapsed part of the day. For example, at(1899, 12, 30) is 0, and a time
// of 12:00 adds 0.5. The "date 0 is the epoch" case below relies on 0 being written back as
// 30.12.1899.
double at(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0) {
    return double(QDate(1899, 12, 30).daysTo(QDate(y, m, d))) + (hh * 3600 + mm * 60 + ss) / 86400.0;
}

// GetTagContent looks for the first element whose opening tag starts with the given name, so
// "letterto" also matches "<lettertoaddr>" when that element comes first. It returns the inner
// text, or the whole element when withmaintag is set. When remove is set it cuts the element out
// of the source string, which is passed by reference. The source is left alone when the tag or its
// closing tag is missing.
TEST(TagContent, FirstElementWithPrefixMatchAndSelfClosingTags) {
    struct Case {
        const char* tag;
        const char* src;
        bool remove;
        bool withmaintag;
        const char* result;
        const char* srcAfter;
        const char* label;
    };
    // Each row gives the tag, the source, the two flags, the expected result, the source
    // afterwards and a label. In the self-closing rows the function stops at "<a/>" and never
    // reaches the later "<a>1</a>". With withmaintag set it returns the self-closing element
    // itself, and the source stays unchanged even though remove is set.
    const Case cases[] = {
        {"a", "x<a>1</a>y", false, false, "1", "x<a>1</a>y", "content"},
        {"a", "x<a>1</a>y", true, false, "1", "xy", "remove cuts the element"},
        {"a", "x<a>1</a>y", false, true, "<a>1</a>", "x<a>1</a>y", "with the main tag"},
        {"a", "x<a>1</a>y", true, true, "<a>1</a>", "xy", "remove with the main tag"},
        {"a", "<a>1</a><a>2</a>", true, false, "1", "<a>2</a>", "first of several"},
        {"a", "<a href=1>t</a>", false, false, "t", "<a href=1>t</a>", "attributes"},
        {"b", "<b><a>q</a></b>", false, false, "<a>q</a>", "<b><a>q</a></b>", "inner elements kept"},
        {"a", "<a></a>z", true, false, "", "z", "empty element is still removed"},
        {"a", "<b>1</b>", true, false, "", "<b>1</b>", "missing tag"},
        {"a", "<a>1", true, false, "", "<a>1", "missing closing tag"},
        {"a", "<a/>x<a>1</a>", true, false, "", "<a/>x<a>1</a>", "self-closing"},
        {"a", "<a x='1'/>", true, true, "<a x='1'/>", "<a x='1'/>", "self-closing with the main tag"},
        {"letterto", "<lettertoaddr>X</lettertoaddr><letterto>Y</letterto>", false, false, "X",
         "<lettertoaddr>X</lettertoaddr><letterto>Y</letterto>", "a longer tag with the same start matches"},
        {"letterto", "<letterto>Y</letterto><lettertoaddr>X</lettertoaddr>", false, false, "Y",
         "<letterto>Y</letterto><lettertoaddr>X</lettertoaddr>", "writer order finds the short tag"},
        {"c", "<c>2 &lt; 3</c>", false, false, "2 &lt; 3", "<c>2 &lt; 3</c>", "no unescaping"},
    };
    for (const Case& c : cases) {
        // The label is attached to any failure, so a broken row can be found in the table.
        SCOPED_TRACE(c.label);
        QString src = utf8(c.src);
        EXPECT_EQ(GetTagContent(utf8(c.tag), src, c.remove, c.withmaintag), utf8(c.result));
        // The source is checked after the call because remove edits it in place.
        EXPECT_EQ(src, utf8(c.srcAfter));
    }
}

// Dates are written as two-digit day and month plus a four-digit year. The time is added only when
// the value has a part of a day, with the hour unpadded and the minutes and seconds padded to two
// digits, as 9:05:03 shows.
TEST(ChangeDate, TimeIsLeftOutAtMidnight) {
    EXPECT_EQ(CombineChangeDate(at(2020, 12, 10, 14, 30, 15)),
              QStringLiteral("<changedate>10.12.2020 14:30:15</changedate>"));
    EXPECT_EQ(CombineChangeDate(at(2020, 12, 10)), QStringLiteral("<changedate>10.12.2020</changedate>"));
    EXPECT_EQ(CombineChangeDate(at(2021, 2, 1, 9, 5, 3)), QStringLiteral("<changedate>01.02.2021 9:05:03</changedate>"));
}

// A letter with every part of the side data.
std::unique_ptr<TZvSearchArticle> letterWithEverything() {
    // id_group 2 makes the writer emit the six letter elements; the "group 2" and "group 4" cases
    // below show that. The dates mix exact midnights and times of day, so both date forms appear
    // in the expected text.
    auto a = std::make_unique<TZvSearchArticle>(77);
    a->id_group = 2;
    a->comments = utf8("<p>комментарий</p>");
    a->commentsdate = at(2020, 12, 10, 14, 30, 15);
    a->fromsymphony = utf8("симфония");
    a->symdate = at(2021, 2, 1);
    a->fromletters = utf8("из писем");
    a->fromlettersdate = at(2019, 5, 6, 7, 8, 9);
    a->redactions = utf8("редакции");
    a->redactionssdate = at(2018, 1, 2);
    a->othersources = utf8("источники");
    a->othersourcesdate = at(2017, 3, 4, 23, 59, 59);
    a->correctionsdate = at(2016, 7, 8);
    // The "was" and "became" lists have equal lengths, so the writer pairs them index by index
    // into corritem elements.
    a->corr_bylo = {utf8("было1"), utf8("было2")};
    a->corr_stalo = {utf8("стало1"), utf8("стало2")};
    a->scans = {QStringLiteral("a.jpg"), QStringLiteral("b.jpg")};
    a->letterfrom = utf8("Иван");
    a->letterto = utf8("Мария");
    a->letterfromaddr = utf8("Москва");
    a->lettertoaddr = utf8("Рига");
    a->letterdate = QStringLiteral("01.02.1930");
    a->letterizd = utf8("Изд");
    // The four duplicate lists run in parallel: index i of each describes one duplicate, and it is
    // written as the numbered element <i>.
    a->duplicatenames = {utf8("первый"), utf8("второй")};
    a->duplicateIDs = {QStringLiteral("101"), QStringLiteral("102")};
    a->duplicatePercs = {QStringLiteral("90"), QStringLiteral("85")};
    a->duplicateMarks = {QStringLiteral("0"), QStringLiteral("1")};
    return a;
}

// This is the exact text the writer is expected to produce. Every section ends with CRLF, and the
// sections come in a fixed order whatever order the fields were set in. In the dated sections the
// changedate element comes first. Both the write and the read tests use this text.
const char* const kEverythingXml =
    "<comments><changedate>10.12.2020 14:30:15</changedate><p>комментарий</p></comments>\r\n"
    "<fromsymphony><changedate>01.02.2021</changedate>симфония</fromsymphony>\r\n"
    "<fromletters><changedate>06.05.2019 7:08:09</changedate>из писем</fromletters>\r\n"
    "<redactions><changedate>02.01.2018</changedate>редакции</redactions>\r\n"
    "<othersources><changedate>04.03.2017 23:59:59</changedate>источники</othersources>\r\n"
    "<corrections><changedate>08.07.2016</changedate><corritem><bylo>было1</bylo><stalo>стало1</stalo></corritem>"
    "<corritem><bylo>было2</bylo><stalo>стало2</stalo></corritem></corrections>\r\n"
    "<scans><scan>a.jpg</scan><scan>b.jpg</scan></scans>\r\n"
    "<letterfrom>Иван</letterfrom>\r\n"
    "<letterto>Мария</letterto>\r\n"
    "<letterfromaddr>Москва</letterfromaddr>\r\n"
    "<lettertoaddr>Рига</lettertoaddr>\r\n"
    "<letterdate>01.02.1930</letterdate>\r\n"
    "<letterizd>Изд</letterizd>\r\n"
    "<duplicates><0><name>первый</name><id>101</id><perc>90</perc><mark>0</mark></0>"
    "<1><name>второй</name><id>102</id><perc>85</perc><mark>1</mark></1></duplicates>\r\n";

TEST(SideDataWrite, EverySectionInWriterOrder) {
    // TempHome supplies an isolated home directory, since writing can touch files (see the
    // own-comment test). CorpusWithMessages records any messages the corpus emits.
    TempHome home;
    CorpusWithMessages c(home);
    EXPECT_EQ(letterWithEverything()->CombineXML(c.corpus), utf8(kEverythingXml));
    EXPECT_TRUE(c.messages.isEmpty());
}

// Every case starts from a bare article with id 30 and id_group 1, so only what the setup changes
// can show up. The cases show the following. Blank text and a bare "<p></p>" count as empty. A
// paragraph holding a space does not. A corrections date alone writes nothing. Group 2 writes the
// letter elements even when they are empty, and group 4 writes none.
TEST(SideDataWrite, WhatIsWrittenWhen) {
    struct Case {
        std::function<void(TZvSearchArticle&)> setup;
        const char* xml;
        const char* label;
    };
    const Case cases[] = {
        {[](TZvSearchArticle&) {}, "", "nothing set"},
        {[](TZvSearchArticle& a) { a.comments = QStringLiteral("<p></p>"); }, "", "empty paragraph"},
        {[](TZvSearchArticle& a) { a.comments = QStringLiteral(" \r\n<p></p>\r\n "); }, "",
         "empty paragraph among blanks"},
        {[](TZvSearchArticle& a) { a.othersources = QStringLiteral("  \t"); }, "", "blank section"},
        {[](TZvSearchArticle& a) { a.redactions = QStringLiteral("<p> </p>"); },
         "<redactions><changedate>30.12.1899</changedate><p> </p></redactions>\r\n",
         "a paragraph holding a blank is not empty; date 0 is the epoch"},
        {[](TZvSearchArticle& a) {
             a.corr_bylo = {};
             a.corr_stalo = {};
             a.correctionsdate = at(2020, 1, 1);
         },
         "", "no corrections"},
        {[](TZvSearchArticle& a) { a.scans = {QStringLiteral("x.png")}; },
         "<scans><scan>x.png</scan></scans>\r\n", "one scan"},
        {[](TZvSearchArticle& a) { a.id_group = 2; },
         "<letterfrom></letterfrom>\r\n<letterto></letterto>\r\n<letterfromaddr></letterfromaddr>\r\n"
         "<lettertoaddr></lettertoaddr>\r\n<letterdate></letterdate>\r\n<letterizd></letterizd>\r\n",
         "group 2 writes the six letter elements even when empty"},
        {[](TZvSearchArticle& a) {
             a.id_group = 4;
             a.letterfrom = QStringLiteral("x");
         },
         "", "group 4 writes no letter elements"},
        {[](TZvSearchArticle& a) {
             a.duplicatenames = {QString()};
             a.duplicateIDs = {QStringLiteral("5")};
             a.duplicatePercs = {QStringLiteral("70")};
             a.duplicateMarks = {QStringLiteral("0")};
         },
         "<duplicates><0><name></name><id>5</id><perc>70</perc><mark>0</mark></0></duplicates>\r\n",
         "one duplicate"},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.label);
        TempHome home;
        CorpusWithMessages c(home);
        TZvSearchArticle a(30);
        // Group 1 is set before the setup runs, so the letter elements stay out unless a case sets
        // group 2.
        a.id_group = 1;
        cs.setup(a);
        EXPECT_EQ(a.CombineXML(c.corpus), utf8(cs.xml));
        // None of these cases may produce a message; only unequal correction lists are expected to
        // raise one.
        EXPECT_TRUE(c.messages.isEmpty());
    }
}

// "Was" has two entries and "became" has one. The writer then drops the whole corrections section
// but still writes the comments and scans. It emits one message that ends with the article id.
TEST(SideDataWrite, UnequalCorrectionsAreLeftOutWithAMessage) {
    TempHome home;
    CorpusWithMessages c(home);
    TZvSearchArticle a(77);
    a.comments = QStringLiteral("c");
    a.commentsdate = at(2020, 1, 2);
    a.corr_bylo = {QStringLiteral("1"), QStringLiteral("2")};
    a.corr_stalo = {QStringLiteral("1")};
    a.scans = {QStringLiteral("s")};
    // The corrections section would come between comments and scans, and it is absent here.
    EXPECT_EQ(a.CombineXML(c.corpus), QStringLiteral("<comments><changedate>02.01.2020</changedate>c</comments>\r\n"
                                                     "<scans><scan>s</scan></scans>\r\n"));
    EXPECT_EQ(c.messages, QStringList{utf8("Что то с исправлениями: 77")});
}

// CombineXML also saves selfcomments to selfdata/sc<id>.txt in CP1251, keeping the surrounding
// spaces. A blank value deletes the file made by the first call.
TEST(SideDataWrite, StoresTheOwnCommentAsASideEffect) {
    TempHome home;
    CorpusWithMessages c(home);
    TZvSearchArticle a(77);
    a.selfcomments = utf8(" мой комментарий ");
    a.CombineXML(c.corpus);
    EXPECT_EQ(home.readBytes(QStringLiteral("selfdata/sc77.txt")), toCp1251(utf8(" мой комментарий ")));
    a.selfcomments = QStringLiteral(" \r\n");
    a.CombineXML(c.corpus);
    EXPECT_FALSE(home.exists(QStringLiteral("selfdata/sc77.txt")));
}

TEST(SideDataRead, FieldsOfEverySection) {
    TZvSearchArticle a(77);
    // ReadSideData parses the writer's text back into the separate fields.
    a.ReadSideData(utf8(kEverythingXml));
    auto e = letterWithEverything();
    EXPECT_EQ(a.comments, e->comments);
    EXPECT_EQ(a.commentsdate, e->commentsdate);
    EXPECT_EQ(a.fromsymphony, e->fromsymphony);
    EXPECT_EQ(a.symdate, e->symdate);
    EXPECT_EQ(a.fromletters, e->fromletters);
    EXPECT_EQ(a.fromlettersdate, e->fromlettersdate);
    EXPECT_EQ(a.redactions, e->redactions);
    EXPECT_EQ(a.redactionssdate, e->redactionssdate);
    EXPECT_EQ(a.othersources, e->othersources);
    EXPECT_EQ(a.othersourcesdate, e->othersourcesdate);
    EXPECT_EQ(a.corr_bylo, e->corr_bylo);
    EXPECT_EQ(a.corr_stalo, e->corr_stalo);
    EXPECT_EQ(a.correctionsdate, e->correctionsdate);
    EXPECT_EQ(a.scans, e->scans);
    EXPECT_EQ(a.letterfrom, e->letterfrom);
    EXPECT_EQ(a.letterto, e->letterto);
    EXPECT_EQ(a.letterfromaddr, e->letterfromaddr);
    EXPECT_EQ(a.lettertoaddr, e->lettertoaddr);
    EXPECT_EQ(a.letterdate, e->letterdate);
    EXPECT_EQ(a.letterizd, e->letterizd);
    EXPECT_EQ(a.duplicatenames, e->duplicatenames);
    EXPECT_EQ(a.duplicateIDs, e->duplicateIDs);
    EXPECT_EQ(a.duplicatePercs, e->duplicatePercs);
    // Each field must equal its source value, including the dates, which pass through the text
    // form and are compared as exact doubles.
    EXPECT_EQ(a.duplicateMarks, e->duplicateMarks);
    // The corrections leave the stored text; everything else stays in it.
    EXPECT_FALSE(a.otherdataxml.contains(QStringLiteral("corr")));
    // otherdataxml keeps the read text and starts with the comments section just as it was
    // written.
    EXPECT_TRUE(a.otherdataxml.startsWith(utf8("<comments><changedate>10.12.2020 14:30:15</changedate>")));
    // The corrections element is cut out, but the CRLF that followed it stays, which leaves two
    // CRLFs between othersources and scans.
    EXPECT_TRUE(a.otherdataxml.contains(QStringLiteral("</othersources>\r\n\r\n<scans>")));
}

// Reading does not depend on element order, and writing always restores the writer's order. In the
// shuffled text each short letter tag still comes before its longer namesake, since matching is by
// prefix.
TEST(SideDataRead, ReadThenWriteGivesWriterOrder) {
    // The same elements in another order, as an editor may have stored them.
    const QString shuffled = utf8(
        "<duplicates><0><name>первый</name><id>101</id><perc>90</perc><mark>0</mark></0>"
        "<1><name>второй</name><id>102</id><perc>85</perc><mark>1</mark></1></duplicates>\r\n"
        "<letterizd>Изд</letterizd><letterdate>01.02.1930</letterdate>"
        "<letterto>Мария</letterto><lettertoaddr>Рига</lettertoaddr>"
        "<letterfrom>Иван</letterfrom><letterfromaddr>Москва</letterfromaddr>\r\n"
        "<scans><scan>a.jpg</scan><scan>b.jpg</scan></scans>"
        "<othersources><changedate>04.03.2017 23:59:59</changedate>источники</othersources>"
        "<corrections><changedate>08.07.2016</changedate><corritem><bylo>было1</bylo><stalo>стало1</stalo></corritem>"
        "<corritem><bylo>было2</bylo><stalo>стало2</stalo></corritem></corrections>"
        "<redactions><changedate>02.01.2018</changedate>редакции</redactions>"
        "<fromletters><changedate>06.05.2019 7:08:09</changedate>из писем</fromletters>"
        "<fromsymphony><changedate>01.02.2021</changedate>симфония</fromsymphony>"
        "<comments><changedate>10.12.2020 14:30:15</changedate><p>комментарий</p></comments>");
    TempHome home;
    CorpusWithMessages c(home);
    TZvSearchArticle a(77);
    // Group 2 is needed so that the letter elements read in are written out again.
    a.id_group = 2;
    a.ReadSideData(shuffled);
    EXPECT_EQ(a.CombineXML(c.corpus), utf8(kEverythingXml));
    // and the writer's text is a fixed point
    TZvSearchArticle b(77);
    b.id_group = 2;
    b.ReadSideData(utf8(kEverythingXml));
    EXPECT_EQ(b.CombineXML(c.corpus), utf8(kEverythingXml));
}

// The cases show the following. With id 16 both the numbered form and the older flat form are
// read; the older form yields empty marks. With ids 15 and 10 the section is ignored. A repeated
// id keeps only its first entry. An empty name reads as "без имени". An entry with an empty id
// ends the list. Older entries without a percentage yield nothing.
TEST(SideDataRead, Duplicates) {
    struct Case {
        qint32 id;
        const char* xml;
        QStringList names, ids, percs, marks;
        const char* label;
    };
    const QStringList none;
    const Case cases[] = {
        {16,
         "<duplicates><0><name>a</name><id>5</id><perc>90</perc><mark>0</mark></0>"
         "<1><name>b</name><id>6</id><perc>80</perc><mark>2</mark></1></duplicates>",
         {utf8("a"), utf8("b")}, {utf8("5"), utf8("6")}, {utf8("90"), utf8("80")}, {utf8("0"), utf8("2")},
         "numbered form"},
        {16,
         "<duplicates><name>a</name><id>5</id><perc>90</perc><name>b</name><id>6</id><perc>80</perc></duplicates>",
         {utf8("a"), utf8("b")}, {utf8("5"), utf8("6")}, {utf8("90"), utf8("80")}, {QString(), QString()},
         "older form without numbers or marks"},
        {15, "<duplicates><0><name>a</name><id>5</id><perc>90</perc><mark>0</mark></0></duplicates>", none,
         none, none, none, "id 15 ignores the section"},
        {10, "<duplicates><name>a</name><id>5</id><perc>90</perc></duplicates>", none, none, none, none,
         "id 10 ignores the older form too"},
        {16,
         "<duplicates><0><name>a</name><id>5</id><perc>90</perc><mark>0</mark></0>"
         "<1><name>b</name><id>5</id><perc>80</perc><mark>1</mark></1>"
         "<2><name>c</name><id>6</id><perc>70</perc><mark>2</mark></2></duplicates>",
         {utf8("a"), utf8("c")}, {utf8("5"), utf8("6")}, {utf8("90"), utf8("70")}, {utf8("0"), utf8("2")},
         "a repeated id is skipped"},
        {16, "<duplicates><0><name></name><id>5</id><perc>90</perc><mark>0</mark></0></duplicates>",
         {utf8("без имени")}, {utf8("5")}, {utf8("90")}, {utf8("0")}, "empty name"},
        {16,
         "<duplicates><0><name>a</name><id>5</id><perc>1</perc><mark>0</mark></0>"
         "<1><name>b</name><id></id><perc>2</perc><mark>0</mark></1>"
         "<2><name>c</name><id>7</id><perc>3</perc><mark>0</mark></2></duplicates>",
         {utf8("a")}, {utf8("5")}, {utf8("1")}, {utf8("0")}, "an entry without id ends the list"},
        {16, "<duplicates></duplicates>", none, none, none, none, "empty section"},
        {16, "<duplicates><name>a</name><id>5</id></duplicates>", none, none, none, none,
         "older form without a percentage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The article gets the case's id because whether duplicates are read at all depends on it.
        TZvSearchArticle a(c.id);
        a.ReadSideData(utf8(c.xml));
        EXPECT_EQ(a.duplicatenames, c.names);
        EXPECT_EQ(a.duplicateIDs, c.ids);
        EXPECT_EQ(a.duplicatePercs, c.percs);
        EXPECT_EQ(a.duplicateMarks, c.marks);
    }
}

// Whatever duplicate list the writer produces, the reader gets back, also
// past ten entries, where "<1" is a prefix of "<10".
TEST(SideDataRead, GeneratedDuplicateListsRoundTrip) {
    TempHome home;
    CorpusWithMessages c(home);
    QRandomGenerator rng(99);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        // The ids start at 16, so every round uses an id that the Duplicates cases show being
        // read.
        TZvSearchArticle a(16 + round);
        // There are 0 to 24 entries, so many rounds pass ten entries and test the "<1" versus
        // "<10" prefix clash.
        const int n = int(rng.bounded(25));
        for (int i = 0; i < n; ++i) {
            QString name;
            const int len = 1 + int(rng.bounded(12));
            for (int k = 0; k < len; ++k)
                name += rng.bounded(2) ? QChar(char16_t(0x0430 + rng.bounded(32))) : QChar(char16_t(u'0' + rng.bounded(10)));
            a.duplicatenames << name;
            // Entry i gets an id from 1000+7i to 1006+7i, so the ids rise strictly and never
            // repeat. For example, i=0 gives 1000 to 1006 and i=1 gives 1007 to 1013. A repeat
            // would be skipped by the reader and break the comparison.
            a.duplicateIDs << QString::number(1000 + i * 7 + int(rng.bounded(7)));
            a.duplicatePercs << QString::number(rng.bounded(101));
            a.duplicateMarks << QString::number(rng.bounded(3));
        }
        TZvSearchArticle b(a.id());
        b.ReadSideData(a.CombineXML(c.corpus));
        // ASSERT ends the test at the first mismatch, so only the first failing round is reported.
        ASSERT_EQ(b.duplicatenames, a.duplicatenames);
        ASSERT_EQ(b.duplicateIDs, a.duplicateIDs);
        ASSERT_EQ(b.duplicatePercs, a.duplicatePercs);
        ASSERT_EQ(b.duplicateMarks, a.duplicateMarks);
    }
}

// Each date is read from a redactions section. Days or hours that do not exist, text that is not a
// date, an empty element and a missing element all give 0. The short form of earlier versions,
// "1.2.2020 9:05", is still accepted.
TEST(SideDataRead, ChangeDates) {
    struct Case {
        const char* date;
        double expected;
        const char* label;
    };
    const Case cases[] = {
        {"<changedate>10.12.2020 14:30:15</changedate>", at(2020, 12, 10, 14, 30, 15), "writer's form"},
        {"<changedate>10.12.2020</changedate>", at(2020, 12, 10), "date only"},
        {"<changedate>1.2.2020 9:05</changedate>", at(2020, 2, 1, 9, 5), "short form of earlier versions"},
        {"<changedate>31.02.2020</changedate>", 0, "no such day"},
        {"<changedate>abc</changedate>", 0, "not a date"},
        {"<changedate></changedate>", 0, "empty"},
        {"<changedate>10.12.2020 25:00</changedate>", 0, "no such hour"},
        {"", 0, "no date element"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TZvSearchArticle a(20);
        // "text" follows the date element directly, which checks that the date is always stripped
        // from the section content.
        a.ReadSideData(QStringLiteral("<redactions>") + utf8(c.date) + QStringLiteral("text</redactions>"));
        EXPECT_EQ(a.redactionssdate, c.expected);
        EXPECT_EQ(a.redactions, QStringLiteral("text"));
    }
}

// Reading first resets the fields. Text with no closing tags then leaves the comments, the scan
// and correction lists and the corrections date empty or zero rather than keeping the old values.
TEST(SideDataRead, MissingAndMalformedElementsReadAsEmpty) {
    TZvSearchArticle a(20);
    a.comments = QStringLiteral("old");
    a.scans = {QStringLiteral("old")};
    a.corr_bylo = {QStringLiteral("old")};
    a.corr_stalo = {QStringLiteral("old")};
    a.ReadSideData(QStringLiteral("<comments>no end <scans><scan>x</scan>"));
    EXPECT_EQ(a.comments, QString());
    EXPECT_TRUE(a.scans.isEmpty());
    EXPECT_TRUE(a.corr_bylo.isEmpty());
    EXPECT_TRUE(a.corr_stalo.isEmpty());
    EXPECT_EQ(a.correctionsdate, 0);
}

}  // namespace
