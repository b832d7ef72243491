// The letter box and the HTML of the section panels.

#include "reading/letter_box.h"
#include "reading/section_pages.h"
#include "reading/section_text.h"

#include "reading_fixture.h"

using namespace velmar;
using namespace velmar::test;
using namespace Qt::StringLiterals;

namespace {

class SectionsTest : public testing::Test, protected ReadingWorld {
protected:
    SectionsTest() {
        a = addArticle(12, 3, 2, u"Письмо о свете"_s);
        addArticle(13, 3, 2, u"Письмо второе"_s);
        addIndexTitle(7, u"Огненный путь"_s);
    }
    TZvSearchArticle* a = nullptr;
};

// The head stops before the closing '>' of the table tag, so the LetterBox test can put "
// width=300" between kBoxHead and kBoxTop when duplicates are listed.
const QString kBoxHead = u"<table class=\"collapsible\" style=\"margin:0 0 .5em .5em; border:1px solid #aaa;\" align=\"right\""_s;
const QString kBoxTop =
    u"><tr><th style=\"background: #E7EDF9; text-align:left; font-weight:normal; color:#000099;\"> <b>Информация о письме</b>"
    u"</th></tr><tr><td style=\"text-align:left; font-weight:normal; color:#000099; margin:0 0 0 0;\"><ul>"_s;

// An article with none of the letter fields gives an empty string, so no box is drawn at all.
TEST_F(SectionsTest, LetterBox) {
    EXPECT_EQ(LetterInfoGenerateWWW(*a, params), QString()) << "no metadata, no box";

    a->letterfrom = u"Анна"_s;
    a->letterdate = u"1931"_s;
    EXPECT_EQ(LetterInfoGenerateWWW(*a, params),
              kBoxHead + kBoxTop + u"<li><b>От кого</b>: Анна</li><li><b>Дата</b>: 1931</li></ul></td></tr></table>"_s);

    // These four parallel lists give one duplicate per index: name, id, likeness and mark. "80,4"
    // shows as 80%, with the comma taken as the decimal sign. "5" is padded to " 5%". The mark "1"
    // turns the link into UnsetDupe with "д" and a green colour. The unmarked "10.0" and the
    // non-numeric "много" fall below minpercent and are left out.
    a->duplicatenames = {u"Первое"_s, u"Второе"_s, u"Третье"_s, u"Четвёртое"_s};
    a->duplicateIDs = {u"20"_s, u"21"_s, u"22"_s, u"23"_s};
    a->duplicatePercs = {u"80,4"_s, u"5"_s, u"10.0"_s, u"много"_s};
    a->duplicateMarks = {u"0"_s, u"1"_s, u""_s, u"0"_s};
    const QString dupes =
        u"<li> <b>Похожие письма:</b> <br></li>"
        u"<li><a href=\"[SetDupe:20]\">п</a>&nbsp<a href=\"[artid:20]\"  >Первое (80%)</a></li>"
        u"<li><a href=\"[UnsetDupe:21]\">д</a>&nbsp<a href=\"[artid:21]\" style=\"color:#008800;\" >Второе ( 5%)</a></li>"_s;
    EXPECT_EQ(LetterInfoGenerateWWW(*a, params),
              kBoxHead + u" width=300"_s + kBoxTop + u"<li><b>От кого</b>: Анна</li><li><b>Дата</b>: 1931</li>"_s +
                  dupes + u"</ul></td></tr></table>"_s)
        << "listed: at least minpercent or marked; a likeness that is not a number counts as none";

    // Raising minpercent to 100 drops the unmarked 80% duplicate. The marked one stays, and with
    // showpercent off its bracketed percentage goes too.
    params.showpercent = false;
    params.minpercent = 100;
    const QString box = LetterInfoGenerateWWW(*a, params);
    EXPECT_FALSE(box.contains(u"Первое"_s));
    EXPECT_TRUE(box.contains(u">Второе</a>"_s)) << "a marked duplicate without its percentage";

    a->letterto = u"Ивану"_s;
    a->letterizd = u"Изд"_s;
    a->letterfromaddr = u"Москва"_s;
    a->lettertoaddr = u"Киев"_s;
    // The wiki template takes its fields in this order: from, to, date, publisher, sender's
    // address, addressee's address.
    EXPECT_EQ(LetterInfoGenerate(*a), u"{{LetterInfo|Анна|Ивану|1931|Изд|Москва|Киев}}"_s);
}

TEST_F(SectionsTest, SectionTextLinks) {
    struct Case {
        QString input;
        bool show;
        QString expected;
        const char* label;
    };
    // The page-name case resolves to article 13 through the title given in the fixture. The
    // index-title case goes to a local wiki URL with the title's blank turned into '_' and the
    // UTF-8 bytes percent-encoded.
    const Case cases[] = {
        {u"[[#artid13#|тут]]"_s, true, u"<a href=\"[artidx:13]\">тут</a>"_s, "corpus link"},
        {u"[[#7#|путь]]"_s, true,
         u"<a href=\"http://127.0.0.1:8080/index.php?title="  // Огненный_путь, percent-encoded
         u"%D0%9E%D0%B3%D0%BD%D0%B5%D0%BD%D0%BD%D1%8B%D0%B9_%D0%BF%D1%83%D1%82%D1%8C\">путь</a>"_s,
         "index title"},
        {u"[[Письмо второе|п]]"_s, true, u"<a href=\"[artidx:13]\">п</a>"_s, "page name of a corpus article"},
        {u"[[#99#|нет]]"_s, true, u"нет"_s, "unknown index title: no dangling </a>"},
        {u"[[#7#|путь]] [[Письмо второе]]"_s, false, u"путь Письмо второе"_s, "links off"},
        {u"[http://example.org/a Пример сайта] и [http://b.org]"_s, true,
         u"<a href=\"http://example.org/a\">Пример сайта</a> и <a href=\"http://b.org\">http://b.org</a>"_s,
         "external links, one without text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        params.ShowWikiLinks = c.show;
        QString tx = c.input;
        // UpdateLinksToWWW rewrites tx in place. With ShowWikiLinks off, wiki links are reduced to
        // their visible text.
        UpdateLinksToWWW(tx, corpus(), params);
        EXPECT_EQ(tx, c.expected);
    }
}

// With no corrections the panel is empty. Otherwise every row paints both of its cells the same
// colour, which gives the pairs below. The first pair comes before the three correction rows, and
// those rows then alternate fff, EBEEF2, fff.
TEST_F(SectionsTest, CorrectionsAlternateTheirColours) {
    EXPECT_EQ(HTMLCorrections(*a), QString());
    a->corr_bylo = {u"а"_s, u"б"_s, u"в"_s};
    a->corr_stalo = {u"А"_s, u"Б"_s, u"В"_s};
    const QString html = HTMLCorrections(*a);
    QStringList colours;
    // The offset 12 is the length of "background:#", so each colour runs from there up to the next
    // ';'.
    for (qsizetype p = html.indexOf(u"background:#"_s); p >= 0; p = html.indexOf(u"background:#"_s, p + 1))
        colours << html.mid(p + 12, html.indexOf(u';', p) - p - 12);
    EXPECT_EQ(colours, (QStringList{u"ced7df"_s, u"ced7df"_s, u"fff"_s, u"fff"_s, u"EBEEF2"_s, u"EBEEF2"_s, u"fff"_s,
                                    u"fff"_s}));
    EXPECT_TRUE(html.contains(u";\">б</td><td style=\"padding:0 5px; text-align:center; background:#EBEEF2;\">Б</td></tr>"_s));
    EXPECT_TRUE(html.endsWith(u"</table>"_s));
}

TEST_F(SectionsTest, IntraLinks) {
    EXPECT_EQ(HTMLIntraLinks(*a, corpus()), QString());
    // Index 1 of linktypes names the link type. A link whose link_id is -1 shows the same name
    // "поясняет".
    corpus().linktypes = {QString(), u"поясняет"_s};
    auto link = [](qint32 to, qint32 type, const QString& name, const QString& comment) {
        auto l = std::make_unique<TArticleLink>();
        l->art_id = to;
        l->link_id = type;
        l->linkname = name;
        l->comment = comment;
        return l;
    };
    const QString images = u"file://localhost/"_s + program().mid(1) + u"images/"_s;
    // A link with a negative type is shown bare: no edit or remove icons and no trailing <br>.
    a->intralinks.push_back(link(13, -1, u"Второе"_s, u"к"_s));
    EXPECT_EQ(HTMLIntraLinks(*a, corpus()),
              u"<p><a href=\"[artid:13]\">Второе</a> тип связи: <b>поясняет</b> <br>к</p>"_s)
        << "mirror links only: the second list alone";

    a->intralinks.clear();
    // A link with a positive type gets edit and remove icons that carry the target id, plus a
    // closing <br>.
    a->intralinks.push_back(link(13, 1, u"Второе"_s, u"к"_s));
    EXPECT_EQ(HTMLIntraLinks(*a, corpus()),
              u"<p><a href=\"[artid:13]\">Второе</a>  тип связи: <b>поясняет</b> <a href=\"[editlink:13]\">"
              u"<img style=\"border: none;\" alt=\"Редактировать связь\" src=\""_s +
                  images + u"pencil.png\"></a> <a href=\"[remlink:13]\"><img style=\"border: none;\" alt=\"Удалить связь\" src=\""_s +
                  images + u"cross.png\"></a><br>к</p><br>"_s)
        << "own links only: no second list";
}

// Only scan names whose files exist under images/scans/3 are turned into images, each followed by
// a blank. "missing.jpg" is skipped, and an empty list gives an empty string.
TEST_F(SectionsTest, ScansOnDiskOnly) {
    a->scans = {u"s1.jpg"_s, u"missing.jpg"_s, u"s2.jpg"_s};
    home.writeBytes(u"images/scans/3/s1.jpg"_s, "x");
    home.writeBytes(u"images/scans/3/s2.jpg"_s, "x");
    const QString base = u"file://localhost/"_s + program().mid(1) + u"images/scans/3/"_s;
    EXPECT_EQ(HTMLScans(*a, corpus()),
              u"<img src=\""_s + base + u"s1.jpg\"> <img src=\""_s + base + u"s2.jpg\"> "_s);
    a->scans.clear();
    EXPECT_EQ(HTMLScans(*a, corpus()), QString());
}

TEST_F(SectionsTest, CorrectionsTemplatePage) {
    a->parname = u"Ч.1.2"_s;
    // Worked example: the part name "Ч.1.2" becomes the template page "Исправления3.1.2".
    EXPECT_EQ(GetIspravlTemplatePage(*a), u"Template:Исправления3.1.2"_s);
}

}  // namespace
