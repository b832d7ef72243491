/*
 * Tests the offline parsing of wiki API answers and the markup helpers beneath it. It uses answers
 * recorded from the wiki, read from the folder named in VELMAR_TEST_DATA. ParseAPIXML must read
 * three answer layouts alike and map asked titles to normalised ones. It must also throw
 * EWikiAnswerError on any malformed, cut or error answer rather than return an empty one. Further
 * tables cover timestamp parsing, title normalisation, entity decoding, attribute reading and tag
 * scanning with removal.
 */
#include "common/qstring_printer.h"
#include "common/text_file.h"
#include "sync/markup_scan.h"
#include "sync/wiki_api.h"

#include <gtest/gtest.h>

using namespace velmar;
using namespace Qt::StringLiterals;

namespace {

// Reads a recorded answer as UTF-8 from the sync subfolder of the folder named by
// VELMAR_TEST_DATA.
QString recorded(const QString& name) {
    return QString::fromUtf8(readFileBytes(qEnvironmentVariable("VELMAR_TEST_DATA") + u"/sync/"_s + name));
}

// Builds a UTC TDateTime to the second, for comparison with parsed rev timestamps.
TDateTime stamp(int y, int mo, int d, int h, int mi, int s) {
    return QDateTimeToDateTime(QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC));
}

TEST(WikiApiParse, RecordedAnswersOfTheWiki) {
    // The same six titles asked three ways: content in slots, the older
    // form with content in the rev element, and without content (<rev/>).
    for (const QString& file : {u"slots_content.xml"_s, u"legacy_content.xml"_s, u"no_content.xml"_s}) {
        SCOPED_TRACE(file.toStdString());
        // no_content.xml was asked without content, so every revision's content must be an empty
        // QString while user and time still match.
        const bool withContent = file != u"no_content.xml"_s;
        const TWikAPIPages answer = ParseAPIXML(recorded(file));
        // Six pages: the five cases below plus the missing one.
        ASSERT_EQ(answer.pages.size(), 6);
        struct Case {
            QString asked;
            QString title;
            int ns;
            QString user;
            TDateTime time;
            QString content;
        } cases[] = {
            {u"Проверка обновлений"_s, u"Проверка обновлений"_s, 0, u"Stranger"_s, stamp(2011, 3, 1, 10, 0, 0), u"Чужая правка"_s},
            {u"A & B"_s, u"A & B"_s, 0, u"Editor"_s, stamp(2013, 1, 1, 12, 0, 0), u"Текст с &lt;b&gt; и 50%"_s},
            {u"a=b"_s, u"A=b"_s, 0, u"Editor"_s, stamp(2013, 1, 2, 12, 0, 0), u"Равенство a=b &amp; \"кавычки\""_s},
            {u"яблоко"_s, u"Яблоко"_s, 0, u"Editor"_s, stamp(2013, 1, 3, 12, 0, 0), u"Плод"_s},
            {u"Template:Пример"_s, u"Шаблон:Пример"_s, 10, u"Admin"_s, stamp(2013, 1, 4, 12, 0, 0), u"Шаблон"_s},
        };
        for (const Case& c : cases) {
            const TWikiApiPage* page = answer.FindPageByTitle(c.asked);
            ASSERT_NE(page, nullptr) << c.asked.toStdString();
            EXPECT_EQ(page->title, c.title);
            EXPECT_EQ(page->ns, c.ns);
            EXPECT_FALSE(page->missing);
            EXPECT_GT(page->pageid, 0);
            const TRevisionItem* rev = page->GetNewestRevision();
            ASSERT_NE(rev, nullptr);
            EXPECT_EQ(rev->user, c.user);
            EXPECT_EQ(rev->timestamp, c.time);
            EXPECT_EQ(rev->content, withContent ? c.content : QString());
        }
        // The missing page is still a page in the answer, flagged missing and without a revision.
        // A title the answer does not hold gives nullptr.
        const TWikiApiPage* missing = answer.FindPageByTitle(u"Missing_page"_s);
        ASSERT_NE(missing, nullptr);
        EXPECT_TRUE(missing->missing);
        EXPECT_EQ(missing->GetNewestRevision(), nullptr);
        EXPECT_EQ(answer.FindPageByTitle(u"Другая"_s), nullptr);
    }
}

// In the older server's answer, the revision content keeps its line breaks, markup and template
// text. The missing page there has pageid 0.
TEST(WikiApiParse, OlderServerAnswer) {
    const TWikAPIPages answer = ParseAPIXML(recorded(u"old_server.xml"_s));
    ASSERT_EQ(answer.pages.size(), 2);
    const TRevisionItem* rev = answer.pages[0].GetNewestRevision();
    ASSERT_NE(rev, nullptr);
    EXPECT_EQ(rev->timestamp, stamp(2009, 11, 5, 8, 30, 0));
    EXPECT_EQ(rev->content, u"Первая строка\nВторая строка с <b>разметкой</b> и &amp;\n{{Шаблон|a=b}}"_s);
    EXPECT_TRUE(answer.pages[1].missing);
    EXPECT_EQ(answer.pages[1].pageid, 0);
}

// Each malformed or error answer must throw EWikiAnswerError, so a caller never mistakes a broken
// answer for one with no pages. The DOCTYPE case must throw instead of expanding the entities it
// declares.
TEST(WikiApiParse, FailuresAreNeverAnEmptyAnswer) {
    const QString full = recorded(u"slots_content.xml"_s);
    struct Case {
        const char* label;
        QString text;
    } cases[] = {
        {"too many titles (status 200)", recorded(u"too_many_titles.xml"_s)},
        {"an HTML page", u"<!DOCTYPE html><html><body>Ошибка сервера</body></html>"_s},
        {"empty", u""_s},
        {"unclosed page", u"<api><query><pages><page title=\"A\"><revisions></revisions></pages></query></api>"_s},
        {"unclosed rev", u"<api><query><pages><page title=\"A\"><revisions><rev user=\"x\">text</revisions></page></pages></query></api>"_s},
        {"start tag cut", u"<api><query><pages><page title=\"A"_s},
        {"entities declared by the answer",
         u"<!DOCTYPE api [<!ENTITY a \"ха\"><!ENTITY b \"&a;&a;\">]><api><query><pages><page title=\"A\"><revisions>"
         "<rev user=\"x\" timestamp=\"2020-01-01T00:00:00Z\">&b;</rev></revisions></page></pages></query></api>"_s},
    };
    for (const Case& c : cases) EXPECT_THROW(ParseAPIXML(c.text), EWikiAnswerError) << c.label;
    // Every cut of a real answer before its end fails; none loops or crashes.
    const qsizetype end = full.lastIndexOf(u"</api>"_s);
    for (qsizetype cut = 0; cut < end; ++cut)
        EXPECT_THROW(ParseAPIXML(full.left(cut)), EWikiAnswerError) << cut;
}

// Only the exact form yyyy-MM-ddTHH:mm:ssZ is read. An impossible date such as 30 February,
// another layout, empty text or garbage all give 0.
TEST(WikiApiParse, TimeStamps) {
    struct Case {
        QString text;
        TDateTime expected;
    } cases[] = {
        {u"2010-02-21T14:05:09Z"_s, stamp(2010, 2, 21, 14, 5, 9)},
        {u"1999-12-31T23:59:59Z"_s, stamp(1999, 12, 31, 23, 59, 59)},
        {u"2010-02-30T14:05:09Z"_s, 0},
        {u"2010-02-21 14:05:09"_s, 0},
        {u""_s, 0},
        {u"garbage"_s, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(StrStampToNormal(c.text), c.expected) << c.text.toStdString();
}

// Normalisation trims, folds underscores and runs of blanks into one blank, and raises the first
// letter, ё included. Template and Image prefixes in any case map to Шаблон and Файл, with the
// letter after the prefix raised too. A colon after an unknown prefix is left alone.
TEST(WikiApiParse, TitleNormalisation) {
    const struct {
        QString title;
        QString expected;
    } cases[] = {
        {u"Main_Page"_s, u"Main Page"_s},
        {u"  a  b_ c "_s, u"A b c"_s},
        {u"яблоко"_s, u"Яблоко"_s},
        {u"ёлка"_s, u"Ёлка"_s},
        {u"Template:пример"_s, u"Шаблон:Пример"_s},
        {u"template:Пример"_s, u"Шаблон:Пример"_s},
        {u"шаблон:Пример"_s, u"Шаблон:Пример"_s},
        {u"Image:Скан_1.jpg"_s, u"Файл:Скан 1.jpg"_s},
        {u"a=b"_s, u"A=b"_s},
        {u"Нечто: подзаголовок"_s, u"Нечто: подзаголовок"_s},
    };
    for (const auto& c : cases) EXPECT_EQ(NormalizeTitle(c.title), c.expected) << c.title.toStdString();
}

// Entities are decoded once, so &amp;lt; becomes &lt; and not <. Named, decimal and hex references
// are decoded. Unknown names, a reference without its semicolon, and code points 0, a lone
// surrogate or above 0x10FFFF are left as written.
TEST(MarkupScan, EntitiesAreDecodedOnce) {
    const struct {
        QString text;
        QString expected;
    } cases[] = {
        {u"&amp;lt;b&amp;gt;"_s, u"&lt;b&gt;"_s},
        {u"&lt;b&gt;"_s, u"<b>"_s},
        {u"&quot;&apos;&#1046;&#x416;"_s, u"\"'ЖЖ"_s},
        {u"50% & more"_s, u"50% & more"_s},
        {u"&unknown; &amp"_s, u"&unknown; &amp"_s},
        {u"&#0; &#xD800; &#x110000;"_s, u"&#0; &#xD800; &#x110000;"_s},
    };
    for (const auto& c : cases) EXPECT_EQ(DecodeEntities(c.text), c.expected) << c.text.toStdString();
}

// Names match whole, so "tle" is found in neither title nor subtitle. Values in double or single
// quotes are entity-decoded. An empty value and a bare name both set present, which separates them
// from an absent attribute with the same empty result.
TEST(MarkupScan, AttributesReadWhole) {
    const QString attributes = u" _idx=\"5\" title=\"a=b &amp; c\" subtitle=\"no\" ns='10' missing=\"\" flag"_s;
    const struct {
        QString name;
        QString value;
        bool present;
    } cases[] = {
        {u"title"_s, u"a=b & c"_s, true},
        {u"ns"_s, u"10"_s, true},
        {u"missing"_s, u""_s, true},
        {u"flag"_s, u""_s, true},
        {u"tle"_s, u""_s, false},
        {u"pageid"_s, u""_s, false},
    };
    for (const auto& c : cases) {
        bool present = false;
        EXPECT_EQ(GetParamVal(c.name, attributes, &present), c.value) << c.name.toStdString();
        EXPECT_EQ(present, c.present) << c.name.toStdString();
    }
}

TEST(MarkupScan, ExactTagNamesAndRemoval) {
    QString source = u"<revisions><rev a=\"1\" /><rev a=\"2\">x</rev></revisions>"_s;
    QString attributes, content;
    // The self-closing rev is found by its exact name, not as the start of revisions, and yields
    // empty content.
    EXPECT_EQ(GetTagContentAdv(u"rev"_s, source, &attributes, &content), TTagScan::Found);
    EXPECT_EQ(attributes.trimmed(), u"a=\"1\""_s);
    EXPECT_EQ(content, u""_s);
    QString inner;
    ASSERT_EQ(GetTagContentAdv(u"revisions"_s, source, nullptr, &inner), TTagScan::Found);
    QStringList seen;
    // With the last argument true, each found rev is cut out of inner, so the loop visits them in
    // order and stops once none remain, leaving inner empty.
    while (GetTagContentAdv(u"rev"_s, inner, &attributes, &content, false, true) == TTagScan::Found)
        seen.append(GetParamVal(u"a"_s, attributes) + u':' + content);
    EXPECT_EQ(seen, (QStringList{u"1:"_s, u"2:x"_s}));
    EXPECT_EQ(inner, u""_s);
    QString withTag = u"<p><b>t</b></p>"_s;
    // With the fifth argument true, the returned content includes the tag itself.
    EXPECT_EQ(GetTagContentAdv(u"b"_s, withTag, nullptr, &content, true), TTagScan::Found);
    EXPECT_EQ(content, u"<b>t</b>"_s);
}

}  // namespace
