/*
 * Decides, from a wiki answer without page content, which parts of an article have newer
 * revisions. MakeTitleForCheck lists the titles to ask for and LoadPages fetches their revisions.
 * CheckForUpdatesFromPages then matches each title back to its page through TrustedNewestRevision
 * and raises the article's flags. Only the newest revision of a page counts, and only when a
 * trusted editor made it.
 */
#include "sync/update_check.h"

#include "sync/wiki_session.h"

#include <QDate>

namespace velmar {

// Half a second as a fraction of a day is 0.5 / 86400, about 5.8e-6, and the difference is taken
// in either direction.
bool SameRevisionTime(TDateTime a, TDateTime b) { return qAbs(a - b) < 0.5 / 86400.0; }

const TRevisionItem* TrustedNewestRevision(const TWikAPIPages& pages, const QString& title,
                                           const TIsTrustedEditor& trusted) {
    // The title is trimmed so that a stored title with blanks still matches; an untrusted newest
    // revision hides every older one, trusted or not.
    const TWikiApiPage* page = pages.FindPageByTitle(title.trimmed());
    if (page == nullptr) return nullptr;
    const TRevisionItem* rev = page->GetNewestRevision();
    if (rev == nullptr || !trusted(rev->user)) return nullptr;
    return rev;
}

namespace {

void checkPage(TZvSearchArticle& a, const QString& title, const TWikAPIPages& pages, bool& flag,
               TDateTime storedDate, const TIsTrustedEditor& trusted) {
    const TRevisionItem* rev = TrustedNewestRevision(pages, title, trusted);
    if (rev == nullptr) return;
    // The flag is only ever raised here, so callers reset it first; updateversiondate ends up with
    // the date of the last qualifying page checked, not the latest of them.
    if (!SameRevisionTime(rev->timestamp, storedDate) && rev->timestamp > a.maxdate()) {
        flag = true;
        a.updateversiondate = rev->timestamp;
    }
}

QString sectionTitle(const char16_t* name, const TZvSearchArticle& a) {
    // For instance, the name CommSection and an article id of 12 give "Шаблон:CommSection12".
    return QStringLiteral("Шаблон:") + QString::fromUtf16(name) + QString::number(a.id());
}

}  // namespace

QString ArticlePageTitle(const TZvSearchArticle& a) {
    QString title = a.wikititle.trimmed();
    title.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return title;
}

QString CorrectionsTitle(const TZvSearchArticle& a) {
    return QStringLiteral("Template:Исправления") + QString::number(a.id_book) + u'.' +
           ProceedParname(a.parname).trimmed();
}

QStringList MakeTitleForCheck(const TZvSearchArticle& a) {
    QStringList titles;
    // An article without a page title is asked only for its templates; the corrections template is
    // always added last.
    if (!ArticlePageTitle(a).isEmpty()) titles.append(ArticlePageTitle(a));
    if (a.id_group == 1) {
        for (const char16_t* name : {u"LettersSection", u"CitesSection", u"RedSection", u"CommSection", u"Symphony"})
            titles.append(sectionTitle(name, a));
    }
    titles.append(CorrectionsTitle(a));
    return titles;
}

void CheckForUpdatesFromPages(TZvSearchArticle& a, const TWikAPIPages& pages, const TIsTrustedEditor& trusted) {
    a.SomethingNeedsUpdate = false;
    a.articleNeedUpdate = false;
    checkPage(a, ArticlePageTitle(a), pages, a.articleNeedUpdate, a.versiondate, trusted);

    if (const TRevisionItem* rev = TrustedNewestRevision(pages, CorrectionsTitle(a), trusted)) {
        // The corrections template is measured against this fixed baseline instead of maxdate(),
        // and it raises articleNeedUpdate without moving updateversiondate.
        const TDateTime baseline = DateToDateTime(QDate(2007, 5, 12));
        if (!SameRevisionTime(rev->timestamp, a.correctionsdate) && rev->timestamp > baseline) a.articleNeedUpdate = true;
    }
    a.SomethingNeedsUpdate = a.articleNeedUpdate;

    // Articles outside group 1 keep their section flags as they were; only the article flags are
    // reset for them.
    if (a.id_group != 1) return;
    a.commentsneedUpdate = a.fromlettersNeedUpdate = a.symneedUpdate = false;
    a.redactionsNeedUpdate = a.othersourcesNeedUpdate = false;
    checkPage(a, sectionTitle(u"CommSection", a), pages, a.commentsneedUpdate, a.commentsdate, trusted);
    checkPage(a, sectionTitle(u"LettersSection", a), pages, a.fromlettersNeedUpdate, a.fromlettersdate, trusted);
    checkPage(a, sectionTitle(u"Symphony", a), pages, a.symneedUpdate, a.symdate, trusted);
    checkPage(a, sectionTitle(u"RedSection", a), pages, a.redactionsNeedUpdate, a.redactionssdate, trusted);
    checkPage(a, sectionTitle(u"CitesSection", a), pages, a.othersourcesNeedUpdate, a.othersourcesdate, trusted);
    a.SomethingNeedsUpdate = a.SomethingNeedsUpdate || a.commentsneedUpdate || a.fromlettersNeedUpdate ||
                             a.symneedUpdate || a.redactionsNeedUpdate || a.othersourcesNeedUpdate;
}

}  // namespace velmar

namespace velmar {

qsizetype CheckArticlesForUpdates(const TWikiSession& session, const std::vector<TZvSearchArticle*>& articles) {
    QStringList titles;
    for (const TZvSearchArticle* a : articles) titles.append(MakeTitleForCheck(*a));
    // Articles that share a template ask for it once, and the count returned is taken after
    // duplicates are removed.
    titles.removeDuplicates();
    const TWikAPIPages pages = LoadPages(session, titles, QStringLiteral("timestamp|user"));
    const auto trusted = [&session](const QString& user) { return session.IsTrustedEditor(user); };
    for (TZvSearchArticle* a : articles) CheckForUpdatesFromPages(*a, pages, trusted);
    return titles.size();
}

}  // namespace velmar
