/*
 * Checks how the update check decides, from a parsed API answer, which parts of an article to mark
 * for refresh. Each test builds an article record and a small XML answer with answer(). That
 * answer goes through the same ParseAPIXML the network code uses. Both are then passed to
 * CheckForUpdatesFromPages with a predicate that trusts only "Editor". The flags and update date
 * are compared per case, and the stored text, dates and corrections must come out unchanged.
 */
#include "common/qstring_printer.h"
#include "sync/update_check.h"

#include <gtest/gtest.h>

using namespace velmar;
using namespace Qt::StringLiterals;

namespace {

// Builds a UTC TDateTime on a whole hour, noon by default, so two cases built from the same
// arguments compare exactly equal.
TDateTime at(int y, int mo, int d, int h = 12) {
    return QDateTimeToDateTime(QDateTime(QDate(y, mo, d), QTime(h, 0), Qt::UTC));
}

// Formats a time as the rev timestamp attribute carries it, in ISO-8601 with a trailing Z, so the
// parsed timestamp maps back to the same TDateTime.
QString stampText(TDateTime t) { return DateTimeToQDateTime(t).toString(u"yyyy-MM-ddTHH:mm:ssZ"_s); }

// An answer with one page per (title, user, time); a null time: a missing page.
TWikAPIPages answer(const QList<std::tuple<QString, QString, TDateTime>>& pages) {
    QString xml = u"<api><query><pages>"_s;
    for (const auto& [title, user, time] : pages) {
        // The title goes into an XML attribute, where a bare ampersand is not well-formed, so
        // "Письмо & ответ" must be written with &amp; for the answer to parse.
        const QString t = QString(title).replace(u"&"_s, u"&amp;"_s);
        // A zero time stands for a page that does not exist: it is written with the missing
        // attribute and no revisions.
        if (time == 0) {
            xml += u"<page ns=\"0\" title=\"%1\" missing=\"\" />"_s.arg(t);
        } else {
            // Every present page gets the same pageid; the cases differ only in title, user and
            // timestamp.
            xml += u"<page pageid=\"1\" ns=\"0\" title=\"%1\"><revisions><rev user=\"%2\" timestamp=\"%3\" /></revisions></page>"_s
                       .arg(t, user, stampText(time));
        }
    }
    return ParseAPIXML(xml + u"</pages></query></api>"_s);
}

// The wikititle holds an escaped ampersand and surrounding blanks, while the answer names the page
// "Письмо & ответ". The first article case flags only if the check matches the two after decoding
// and trimming. versiondate 2012-01-01 is the stored revision the cases compare against.
TZvSearchArticle letter() {
    TZvSearchArticle a(501);
    a.id_group = 2;
    a.id_book = 30;
    // parname and id_book together form the corrections title, e.g. 30 and "Письмо 5" give
    // Template:Исправления30.Письмо 5.
    a.parname = u"Письмо 5"_s;
    a.wikititle = u" Письмо &amp; ответ "_s;
    a.versiondate = at(2012, 1, 1);
    return a;
}

// Only the exact name "Editor" is trusted, so revisions by "Stranger" never raise a flag.
bool editors(const QString& user) { return user == u"Editor"_s; }

// A trusted revision flags when its time differs from versiondate by more than a fraction of a
// second and is not before a baseline. The baseline lies between 2007-06-01 and 2011-01-01. A
// revision older than the stored one still flags, because it is a different revision from the
// local copy.
TEST(UpdateCheck, ArticlePageTable) {
    const QString page = u"Письмо & ответ"_s;
    struct Case {
        const char* label;
        QString user;
        TDateTime time;
        bool flagged;
    } cases[] = {
        {"newer by an editor", u"Editor"_s, at(2013, 5, 6), true},
        {"newer by someone else", u"Stranger"_s, at(2013, 5, 6), false},
        {"the stored revision", u"Editor"_s, at(2012, 1, 1), false},
        {"the stored revision, a fraction of a second off", u"Editor"_s, at(2012, 1, 1) + 0.1 / 86400, false},
        {"older than stored but after the baseline: a different revision", u"Editor"_s, at(2011, 1, 1), true},
        {"before the baseline", u"Editor"_s, at(2007, 6, 1), false},
        {"missing page", u""_s, 0, false},
    };
    // A fresh article per case keeps flags set by one case from carrying into the next.
    for (const Case& c : cases) {
        TZvSearchArticle a = letter();
        // Corrections are filled in only to prove that a check leaves them as they were.
        a.corr_bylo = {u"было"_s};
        a.corr_stalo = {u"стало"_s};
        CheckForUpdatesFromPages(a, answer({{page, c.user, c.time}}), editors);
        EXPECT_EQ(a.articleNeedUpdate, c.flagged) << c.label;
        EXPECT_EQ(a.SomethingNeedsUpdate, c.flagged) << c.label;
        // updateversiondate takes the found revision's time when flagged and stays 0 otherwise.
        EXPECT_EQ(a.updateversiondate, c.flagged ? c.time : 0.0) << c.label;
        // A check never touches the stored text, dates or corrections.
        EXPECT_EQ(a.versiondate, at(2012, 1, 1)) << c.label;
        EXPECT_EQ(a.corr_bylo, QStringList{u"было"_s}) << c.label;
        EXPECT_EQ(a.corr_stalo, QStringList{u"стало"_s}) << c.label;
    }
}

// The corrections title is built with the Template: prefix, while the answer returns it under
// Шаблон:. Matching therefore depends on title normalisation treating the two prefixes as one.
TEST(UpdateCheck, Corrections) {
    TZvSearchArticle a = letter();
    EXPECT_EQ(CorrectionsTitle(a), u"Template:Исправления30.Письмо 5"_s);
    const QString corrections = u"Шаблон:Исправления30.Письмо 5"_s;
    struct Case {
        const char* label;
        QString user;
        TDateTime time;
        bool flagged;
    } cases[] = {
        {"new corrections by an editor", u"Editor"_s, at(2010, 1, 1), true},
        {"by someone else", u"Stranger"_s, at(2010, 1, 1), false},
        {"before 12.05.2007", u"Editor"_s, at(2007, 5, 1), false},
        {"the stored ones", u"Editor"_s, at(2009, 9, 9), false},
    };
    for (const Case& c : cases) {
        TZvSearchArticle b = letter();
        // correctionsdate is the stored corrections revision, so the case with the same time is
        // not new.
        b.correctionsdate = at(2009, 9, 9);
        // The article page itself is at its stored date, so any flag comes from the corrections
        // page alone. New corrections raise articleNeedUpdate rather than a flag of their own.
        CheckForUpdatesFromPages(b, answer({{u"Письмо & ответ"_s, u"Editor"_s, at(2012, 1, 1)},
                                            {corrections, c.user, c.time}}),
                                 editors);
        EXPECT_EQ(b.articleNeedUpdate, c.flagged) << c.label;
        EXPECT_EQ(b.SomethingNeedsUpdate, c.flagged) << c.label;
    }
}

// MakeTitleForCheck asks for the article's own title, then five section templates keyed by the
// article id 77, then the corrections page built from id_book and the processed parname.
TEST(UpdateCheck, CanonSections) {
    TZvSearchArticle a(77);
    a.id_group = 1;
    a.id_book = 1;
    a.parname = u"1.1"_s;
    a.wikititle = u"Шаблон:Стих1.1"_s;
    a.commentsdate = at(2012, 1, 1);
    const QStringList titles = MakeTitleForCheck(a);
    EXPECT_EQ(titles, (QStringList{u"Шаблон:Стих1.1"_s, u"Шаблон:LettersSection77"_s, u"Шаблон:CitesSection77"_s,
                                   u"Шаблон:RedSection77"_s, u"Шаблон:CommSection77"_s, u"Шаблон:Symphony77"_s,
                                   u"Template:Исправления1."_s + ProceedParname(u"1.1"_s)}));

    // No activity: nothing flagged.
    CheckForUpdatesFromPages(a, answer({}), editors);
    // With an empty answer every title is absent, so the overall flag stays unset.
    EXPECT_FALSE(a.SomethingNeedsUpdate);

    // A newer comment section alone marks the article, not its text.
    CheckForUpdatesFromPages(a, answer({{u"Шаблон:CommSection77"_s, u"Editor"_s, at(2013, 1, 1)},
                                        {u"Шаблон:Symphony77"_s, u"Stranger"_s, at(2013, 1, 1)}}),
                             editors);
    // Only the comment section was edited by a trusted user; the Stranger's Symphony edit leaves
    // symneedUpdate unset. The overall flag is raised, and updateversiondate takes the section's
    // time although the article text is not flagged.
    EXPECT_TRUE(a.commentsneedUpdate);
    EXPECT_FALSE(a.symneedUpdate);
    EXPECT_FALSE(a.articleNeedUpdate);
    EXPECT_TRUE(a.SomethingNeedsUpdate);
    EXPECT_EQ(a.updateversiondate, at(2013, 1, 1));
}

}  // namespace
