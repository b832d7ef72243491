// The editorial side data of an article: the tag-delimited text kept in
// otherdataxml, written by CombineXML and read by ReadSideData.
#include "corpus/side_data.h"

#include "common/text_helpers.h"
#include "corpus/article.h"
#include "corpus/corpus.h"

namespace velmar {

namespace {

// Ends each top-level element that SideDataText writes, so every section, list and letter field
// sits on its own line.
const QString kCrLf = QStringLiteral("\r\n");

// Content goes in without escaping, so section texts keep their own markup; element("scan",
// "p1.jpg") gives "<scan>p1.jpg</scan>".
QString element(const QString& tag, const QString& content) {
    return u'<' + tag + u'>' + content + QStringLiteral("</") + tag + u'>';
}

// Pointers to members tie a tag to an article text and its date, so one table drives both
// SideDataText and ReadSideData.
struct Section {
    const char16_t* tag;
    QString TZvSearchArticle::*text;
    TDateTime TZvSearchArticle::*date;
};

// The order of the entries is the order in which the sections are written.
constexpr Section kSections[] = {
    {u"comments", &TZvSearchArticle::comments, &TZvSearchArticle::commentsdate},
    {u"fromsymphony", &TZvSearchArticle::fromsymphony, &TZvSearchArticle::symdate},
    {u"fromletters", &TZvSearchArticle::fromletters, &TZvSearchArticle::fromlettersdate},
    {u"redactions", &TZvSearchArticle::redactions, &TZvSearchArticle::redactionssdate},
    {u"othersources", &TZvSearchArticle::othersources, &TZvSearchArticle::othersourcesdate},
};

struct LetterField {
    const char16_t* tag;
    QString TZvSearchArticle::*value;
};

constexpr LetterField kLetterFields[] = {
    {u"letterfrom", &TZvSearchArticle::letterfrom},
    {u"letterto", &TZvSearchArticle::letterto},
    {u"letterfromaddr", &TZvSearchArticle::letterfromaddr},
    {u"lettertoaddr", &TZvSearchArticle::lettertoaddr},
    {u"letterdate", &TZvSearchArticle::letterdate},
    {u"letterizd", &TZvSearchArticle::letterizd},
};

// An index past the end gives an empty string, so a duplicate with shorter id, percentage or mark
// lists still gets all four tags, some of them empty.
QString at(const QStringList& l, qsizetype i) { return i < l.size() ? l[i] : QString(); }

// Takes the changedate element out of text, leaving only the section's content; an absent or
// unparsable date gives 0.
TDateTime takeChangeDate(QString& text) {
    const QString d = GetTagContent(u"changedate", text, /*remove=*/true);
    return d.isEmpty() ? 0 : StrToDateTimeDef(d, 0);  // most sections have none
}

}  // namespace

QString CombineChangeDate(TDateTime dt) {
    return element(QStringLiteral("changedate"), DateTimeToStr(dt));
}

// The text is built before UpdateSelfComments runs; a correction mismatch is shown through the
// corpus's messages.
QString TZvSearchArticle::CombineXML(TCorpus& corpus) const {
    const QString xml = SideDataText([&corpus](const QString& m) { corpus.showMessage(m); });
    UpdateSelfComments(corpus);
    return xml;
}

// A non-empty section comes out as "<comments><changedate>…</changedate>text</comments>" followed
// by CRLF, with the date first, which is where takeChangeDate strips it on reading.
QString TZvSearchArticle::SideDataText(const std::function<void(const QString&)>& warn) const {
    QString xml;
    for (const Section& s : kSections) {
        const QString& text = this->*s.text;
        if (IsEmptyPP(text)) continue;
        xml += element(QString::fromUtf16(s.tag), CombineChangeDate(this->*s.date) + text) + kCrLf;
    }

    // The two correction lists are parallel. When their sizes differ, no corrections element is
    // written, and only the warning with the article id reports it.
    if (corr_bylo.size() != corr_stalo.size()) {
        if (warn) warn(QStringLiteral("Что то с исправлениями: ") + QString::number(Fid));
    } else if (!corr_bylo.isEmpty()) {
        QString items = CombineChangeDate(correctionsdate);
        for (qsizetype i = 0; i < corr_bylo.size(); ++i)
            items += element(QStringLiteral("corritem"), element(QStringLiteral("bylo"), corr_bylo[i]) +
                                                             element(QStringLiteral("stalo"), corr_stalo[i]));
        xml += element(QStringLiteral("corrections"), items) + kCrLf;
    }

    if (!scans.isEmpty()) {
        QString items;
        for (const QString& name : scans) items += element(QStringLiteral("scan"), name);
        xml += element(QStringLiteral("scans"), items) + kCrLf;
    }

    // Only for id_group 2 are all six letter fields written, each one even when it is empty.
    if (id_group == 2) {
        for (const LetterField& l : kLetterFields)
            xml += element(QString::fromUtf16(l.tag), this->*l.value) + kCrLf;
    }

    if (!duplicatenames.isEmpty()) {
        QString items;
        for (qsizetype i = 0; i < duplicatenames.size(); ++i) {
            // Each duplicate is wrapped in a tag named by its index, "<0>…</0>", then "<1>…</1>",
            // which ReadSideData looks up in the same order.
            items += element(QString::number(i),
                             element(QStringLiteral("name"), duplicatenames[i]) +
                                 element(QStringLiteral("id"), at(duplicateIDs, i)) +
                                 element(QStringLiteral("perc"), at(duplicatePercs, i)) +
                                 element(QStringLiteral("mark"), at(duplicateMarks, i)));
        }
        xml += element(QStringLiteral("duplicates"), items) + kCrLf;
    }
    return xml;
}

void TZvSearchArticle::ReadSideData(const QString& xml) {
    otherdataxml = xml;

    scans.clear();
    QString scanList = GetTagContent(QStringLiteral("scans"), otherdataxml);
    // Each pass removes one scan from scanList. An unchanged size, for a "<scan" with no complete
    // element, stops the loop instead of repeating forever.
    while (scanList.contains(QStringLiteral("<scan"))) {
        const qsizetype before = scanList.size();
        const QString name = GetTagContent(QStringLiteral("scan"), scanList, /*remove=*/true);
        if (scanList.size() == before) break;
        scans << name;
    }

    // The section texts still hold their changedate here; the dates are split off further down.
    for (const Section& s : kSections) this->*s.text = GetTagContent(s.tag, std::as_const(otherdataxml));

    if (Fid > 15) {
        // Articles with ids up to 15 keep no duplicate list.
        ClearDuplicates();
        QString dups = GetTagContent(QStringLiteral("duplicates"), otherdataxml);
        // The loop ends once dups is used up, since each piece is removed from it, or at a break.
        for (int i = 0; !dups.isEmpty(); ++i) {
            QString piece = GetTagContent(QString::number(i), dups, /*remove=*/true);
            if (piece.isEmpty()) {  // the older form, without numbered wrappers
                const qsizetype from = dups.indexOf(QStringLiteral("<name>"));
                const qsizetype to = dups.indexOf(QStringLiteral("</perc>"));
                if (from < 0 || to < 0 || to < from) break;
                // 7 is the length of "</perc>", so an older-form piece ends after the closing perc
                // tag, and a mark placed after it stays out, leaving that mark empty.
                const qsizetype end = to + 7;
                piece = dups.mid(from, end - from);
                dups.remove(from, end - from);
            }
            const QString id = GetTagContent(QStringLiteral("id"), piece);
            // A piece without an id stops the reading of all later duplicates.
            if (id.isEmpty()) break;
            // A repeated id keeps only its first entry, and the four lists stay the same length.
            if (duplicateIDs.contains(id)) continue;
            const QString name = GetTagContent(QStringLiteral("name"), piece);
            duplicatenames << (name.isEmpty() ? QStringLiteral("без имени") : name);
            duplicateIDs << id;
            duplicatePercs << GetTagContent(QStringLiteral("perc"), piece);
            duplicateMarks << GetTagContent(QStringLiteral("mark"), piece);
        }
    }

    for (const LetterField& l : kLetterFields) this->*l.value = GetTagContent(l.tag, std::as_const(otherdataxml));

    for (const Section& s : kSections) this->*s.date = takeChangeDate(this->*s.text);

    // Read with removal, so the corrections element leaves otherdataxml itself; the earlier reads
    // saw the full text.
    QString corrections = GetTagContent(QStringLiteral("corrections"), otherdataxml, /*remove=*/true);
    correctionsdate = takeChangeDate(corrections);
    corr_bylo.clear();
    corr_stalo.clear();
    while (corrections.contains(QStringLiteral("<corritem"))) {
        const qsizetype before = corrections.size();
        const QString item = GetTagContent(QStringLiteral("corritem"), corrections, /*remove=*/true);
        // This is the same shrink guard as for scans.
        if (corrections.size() == before) break;
        corr_bylo << GetTagContent(QStringLiteral("bylo"), item);
        corr_stalo << GetTagContent(QStringLiteral("stalo"), item);
    }
}

}  // namespace velmar
