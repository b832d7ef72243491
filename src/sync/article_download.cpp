/*
 * Takes a wiki answer for one article into the stored record. CheckForUpdatesFromXML validates
 * every page the article is made of, then converts each trusted newest revision and writes what
 * differs into the article, naming the changed parts. ApplyDownloadedPages runs it on a copy,
 * commits the fields to the stored record, then to the editor database, word index and book cache,
 * and restores the record if any of those throws. DownloadArticle fetches the pages and feeds them
 * in.
 */
#include "sync/article_download.h"

#include "corpus/corpus.h"
#include "corpus/editorial_database.h"
#include "reading/import_normalisation.h"
#include "sync/update_check.h"
#include "sync/wiki_session.h"

#include <QDate>

#include <optional>

namespace velmar {

namespace {

const QString kBraceMessage = QStringLiteral("ошибка! в тексте нарушен баланс скобок {{ }}");

// One page that holds a text of the article: its title, the text, its date
// and flag, and its name for the report.
struct TPart {
    QString title;
    // The three members point into TZvSearchArticle, so one loop can read and write any part's
    // text, date and update flag.
    QString TZvSearchArticle::*text;
    TDateTime TZvSearchArticle::*date;
    bool TZvSearchArticle::*flag;
    const char16_t* name;
    bool required;  // the article's own text: an empty one is a broken answer
};

QList<TPart> partsOf(const TZvSearchArticle& a) {
    // Side sections are template pages named by section and article id: for id 42,
    // "Шаблон:CommSection42".
    const auto section = [&a](const char16_t* n) {
        return QStringLiteral("Шаблон:") + QString::fromUtf16(n) + QString::number(a.id());
    };
    QList<TPart> parts{{ArticlePageTitle(a), &TZvSearchArticle::parcont1, &TZvSearchArticle::versiondate,
                        &TZvSearchArticle::articleNeedUpdate, u"текст", true}};
    // Only the main text is required; articles of group 1 add five optional sections.
    if (a.id_group == 1) {
        parts.append({section(u"CommSection"), &TZvSearchArticle::comments, &TZvSearchArticle::commentsdate,
                      &TZvSearchArticle::commentsneedUpdate, u"комментарии", false});
        parts.append({section(u"LettersSection"), &TZvSearchArticle::fromletters, &TZvSearchArticle::fromlettersdate,
                      &TZvSearchArticle::fromlettersNeedUpdate, u"из писем", false});
        parts.append({section(u"Symphony"), &TZvSearchArticle::fromsymphony, &TZvSearchArticle::symdate,
                      &TZvSearchArticle::symneedUpdate, u"симфония", false});
        parts.append({section(u"RedSection"), &TZvSearchArticle::redactions, &TZvSearchArticle::redactionssdate,
                      &TZvSearchArticle::redactionsNeedUpdate, u"редакции", false});
        parts.append({section(u"CitesSection"), &TZvSearchArticle::othersources, &TZvSearchArticle::othersourcesdate,
                      &TZvSearchArticle::othersourcesNeedUpdate, u"другие источники", false});
    }
    return parts;
}

// The corrections text as pairs: "{{a}}{{b}}{{c}}{{d}}" gives a→b and c→d; an
// odd last template is dropped.
void readCorrections(QString text, QStringList& bylo, QStringList& stalo) {
    for (const char16_t* t : {u"{{{1}}}", u"{{{2}}}", u"{{{3}}}", u"IspravlRowBylo||", u"IspravlRowStalo||"})
        text.remove(QString::fromUtf16(t));
    const auto takeTemplate = [&text]() -> std::optional<QString> {
        // Each call takes the first {{...}} and removes it from text, so the next call finds the
        // following one; with "{{a}}{{b}}{{c}}" the loop pairs a→b and stops when c has no
        // partner.
        const qsizetype begin = text.indexOf(QStringLiteral("{{"));
        if (begin < 0) return std::nullopt;
        const qsizetype end = text.indexOf(QStringLiteral("}}"), begin + 2);
        if (end < 0) return std::nullopt;  // cannot happen in a balanced text; ends the loop all the same
        const QString inner = text.mid(begin + 2, end - begin - 2);
        text.remove(begin, end + 2 - begin);
        return inner;
    };
    for (;;) {
        const std::optional<QString> first = takeTemplate();
        if (!first) return;
        const std::optional<QString> second = takeTemplate();
        if (!second) return;
        bylo.append(*first);
        stalo.append(*second);
    }
}

// Cuts the LetterInfo template out of a letter's text; its fields, or none
// when the text has no complete one.
std::optional<QStringList> cutLetterInfo(QString& text) {
    const qsizetype begin = text.indexOf(QStringLiteral("{{LetterInfo"));
    if (begin < 0) return std::nullopt;
    // Fields run from the first bar after the template's name to the next "}}":
    // "{{LetterInfo|A|B}}Dear" gives A and B and leaves "Dear".
    const qsizetype bar = text.indexOf(u'|', begin);
    if (bar < 0) return std::nullopt;
    const qsizetype end = text.indexOf(QStringLiteral("}}"), bar + 1);
    if (end < 0) return std::nullopt;
    const QStringList fields = text.mid(bar + 1, end - bar - 1).split(u'|');
    text.remove(begin, end + 2 - begin);
    return fields;
}

// The letter fields in LetterInfo's order.
constexpr QString TZvSearchArticle::*kLetterFields[] = {
    &TZvSearchArticle::letterfrom, &TZvSearchArticle::letterto,       &TZvSearchArticle::letterdate,
    &TZvSearchArticle::letterizd,  &TZvSearchArticle::letterfromaddr, &TZvSearchArticle::lettertoaddr,
};

// True when the fields (more than five of them) differ from the letter's.
bool letterFieldsDiffer(const TZvSearchArticle& a, const QStringList& fields) {
    // Fewer than six fields count as no change, which also keeps setLetterFields from reading past
    // the list.
    if (fields.size() <= 5) return false;
    for (int i = 0; i < 6; ++i)
        if (a.*kLetterFields[i] != fields[i]) return true;
    return false;
}

void setLetterFields(TZvSearchArticle& a, const QStringList& fields) {
    // Called only after letterFieldsDiffer returned true, so at least six fields exist; fields
    // beyond the sixth are ignored.
    for (int i = 0; i < 6; ++i) a.*kLetterFields[i] = fields[i];
    a.dtletter = ParseLetterDate(a.letterdate);
}

// Copies what a download may change from one record into another.
void takeDownloadedFields(TZvSearchArticle& to, const TZvSearchArticle& from) {
    // Used both ways, to commit the converted copy and to restore the saved state on failure, so
    // every field a download changes has to be listed here or a rollback would leave it new.
    for (QString TZvSearchArticle::*s :
         {&TZvSearchArticle::parcont1, &TZvSearchArticle::parcontU, &TZvSearchArticle::comments, &TZvSearchArticle::fromletters,
          &TZvSearchArticle::fromsymphony, &TZvSearchArticle::redactions, &TZvSearchArticle::othersources,
          &TZvSearchArticle::otherdataxml, &TZvSearchArticle::letterfrom, &TZvSearchArticle::letterto,
          &TZvSearchArticle::letterdate, &TZvSearchArticle::letterizd, &TZvSearchArticle::letterfromaddr,
          &TZvSearchArticle::lettertoaddr})
        to.*s = from.*s;
    for (TDateTime TZvSearchArticle::*d :
         {&TZvSearchArticle::versiondate, &TZvSearchArticle::updateversiondate, &TZvSearchArticle::commentsdate,
          &TZvSearchArticle::fromlettersdate, &TZvSearchArticle::symdate, &TZvSearchArticle::redactionssdate,
          &TZvSearchArticle::othersourcesdate, &TZvSearchArticle::correctionsdate, &TZvSearchArticle::dtletter})
        to.*d = from.*d;
    for (bool TZvSearchArticle::*f :
         {&TZvSearchArticle::articleNeedUpdate, &TZvSearchArticle::SomethingNeedsUpdate,
          &TZvSearchArticle::commentsneedUpdate, &TZvSearchArticle::fromlettersNeedUpdate,
          &TZvSearchArticle::symneedUpdate, &TZvSearchArticle::redactionsNeedUpdate,
          &TZvSearchArticle::othersourcesNeedUpdate})
        to.*f = from.*f;
    // wrds2 is restored too, so a rollback after reindexing returns its old value.
    to.wrds2 = from.wrds2;
    to.corr_bylo = from.corr_bylo;
    to.corr_stalo = from.corr_stalo;
}

}  // namespace

QStringList CheckForUpdatesFromXML(TZvSearchArticle& a, const TWikAPIPages& pages, const TIsTrustedEditor& trusted,
                                   TCorpus& corpus) {
    const QList<TPart> parts = partsOf(a);
    // Corrections are a separate page, looked up once and validated with the parts.
    const TRevisionItem* corrections = TrustedNewestRevision(pages, CorrectionsTitle(a), trusted);

    // Every text is checked before anything is converted: the conversion may
    // add index titles, and a broken answer must leave no trace.
    for (const TPart& p : parts) {
        const TRevisionItem* rev = TrustedNewestRevision(pages, p.title, trusted);
        if (rev == nullptr) continue;
        // A required text that is blank after trimming marks the whole answer broken; a missing
        // revision is allowed and skipped.
        if (p.required && rev->content.trimmed().isEmpty())
            throw EWikiAnswerError(QStringLiteral("the page \"%1\" came without text").arg(p.title));
        if (!TemplateBracesBalanced(rev->content)) {
            corpus.showMessage(kBraceMessage);
            throw EWikiAnswerError(QStringLiteral("unbalanced {{ }} in \"%1\"").arg(p.title));
        }
    }
    if (corrections != nullptr && !TemplateBracesBalanced(corrections->content)) {
        corpus.showMessage(kBraceMessage);
        throw EWikiAnswerError(QStringLiteral("unbalanced {{ }} in the corrections"));
    }

    QStringList changed;
    bool sideDataChanged = false;
    for (const TPart& p : parts) {
        // Each part's flag is cleared even when its page is absent or unchanged: this answer
        // counts as the check for all of them.
        a.*p.flag = false;
        const TRevisionItem* rev = TrustedNewestRevision(pages, p.title, trusted);
        if (rev == nullptr || rev->content.isEmpty()) continue;  // a section without text: nothing fetched
        QString text = rev->content;
        // This can still throw after earlier parts were written into a; ApplyDownloadedPages
        // passes a copy, so the stored record is unaffected.
        if (!StandartContentProcessing(text, corpus, /*entitiesDecoded=*/true))
            throw EWikiAnswerError(QStringLiteral("unbalanced {{ }} in \"%1\"").arg(p.title));
        // A letter's text carries its data in front; stored, the two are apart.
        const std::optional<QStringList> letterInfo =
            p.required && (a.id_group == 2 || a.id_group == 4) ? cutLetterInfo(text) : std::nullopt;
        // LetterInfo is cut only from the main text of group 2 or 4 articles, and counts as a
        // change only with six or more fields, at least one of the first six differing.
        const bool letterChanged = letterInfo && letterFieldsDiffer(a, *letterInfo);
        const bool textChanged = text != a.*p.text;
        const bool dateChanged = !SameRevisionTime(rev->timestamp, a.*p.date);
        // A part is rewritten when text, revision time or letter data differ; a change of the
        // letter data alone adds "данные письма" but not the part's name.
        if (!textChanged && !dateChanged && !letterChanged) continue;
        a.*p.text = text;
        a.*p.date = rev->timestamp;
        // updateversiondate keeps the newest time of any part: with the text at 10:00 and comments
        // at 12:00 it ends at 12:00 unless it was later already.
        a.updateversiondate = qMax(a.updateversiondate, rev->timestamp);
        if (textChanged || dateChanged) changed.append(QString::fromUtf16(p.name));
        if (!p.required) sideDataChanged = true;
        if (letterChanged) {
            setLetterFields(a, *letterInfo);
            changed.append(QStringLiteral("данные письма"));
            sideDataChanged = true;
        }
    }

    if (corrections != nullptr && !corrections->content.isEmpty()) {
        QString text = corrections->content;
        StandartContentProcessing(text, corpus, /*entitiesDecoded=*/true);
        QStringList bylo;
        QStringList stalo;
        readCorrections(text, bylo, stalo);
        // The corrections count as changed when either list or their revision time differs.
        if (bylo != a.corr_bylo || stalo != a.corr_stalo || !SameRevisionTime(corrections->timestamp, a.correctionsdate)) {
            a.corr_bylo = bylo;
            a.corr_stalo = stalo;
            a.correctionsdate = corrections->timestamp;
            changed.append(QStringLiteral("исправления"));
            sideDataChanged = true;
        }
    }

    // otherdataxml is rebuilt with SideDataText only when a side section, the letter data or the
    // corrections changed; a main-text change alone leaves it.
    if (sideDataChanged) a.otherdataxml = a.SideDataText({});
    // The check is done, so the overall flag is cleared even when nothing changed.
    a.SomethingNeedsUpdate = false;
    return changed;
}

TDownloadResult ApplyDownloadedPages(TCorpus& corpus, TZvSearchArticle& stored, const TWikAPIPages& pages,
                                     const TIsTrustedEditor& trusted, const TReindexArticle& reindex) {
    TDownloadResult result;
    TZvSearchArticle copy;
    // All conversion happens on the copy: a throwing answer returns with problem set and the
    // stored record untouched.
    stored.MakeCopy(copy);
    try {
        result.changed = CheckForUpdatesFromXML(copy, pages, trusted, corpus);
    } catch (const EVelmarError& e) {
        result.problem = e.message();
        return result;
    }
    // An answer equal to the stored one is a success with an empty changed list and no write.
    if (result.changed.isEmpty()) {
        result.ok = true;
        return result;
    }
    TZvSearchArticle before;
    // before holds the stored state so any later failure can put the fields back.
    stored.MakeCopy(before);
    takeDownloadedFields(stored, copy);
    try {
        // In editor mode the database is the master copy: it takes the text
        // first, and a refusal there leaves everything as it was.
        if (corpus.HasDBMode && corpus.database)
            corpus.database->UpdateText(stored.Fid, stored.parcont1, stored.versiondate, stored.SideDataText({}));
        // The word index is touched only when the main text changed and a reindex was given.
        if (reindex && result.changed.contains(QStringLiteral("текст"))) reindex(stored);
        corpus.SaveBook(stored.id_book);
    } catch (const EVelmarError& e) {
        // The fields are restored and changed cleared, so the caller sees no update.
        takeDownloadedFields(stored, before);
        result.problem = e.message();
        result.changed.clear();
        return result;
    }
    result.ok = true;
    return result;
}

TDownloadResult DownloadArticle(const TWikiSession& session, TCorpus& corpus, TZvSearchArticle& stored,
                                const TReindexArticle& reindex) {
    TWikAPIPages pages;
    try {
        // Asks for each revision's time, author and text: the author decides trust, the text is
        // converted and the time is compared with the stored dates.
        pages = LoadPages(session, MakeTitleForCheck(stored), QStringLiteral("timestamp|user|content"));
    } catch (const EVelmarError& e) {
        TDownloadResult failed;
        failed.problem = e.message();
        return failed;
    }
    const auto trusted = [&session](const QString& user) { return session.IsTrustedEditor(user); };
    return ApplyDownloadedPages(corpus, stored, pages, trusted, reindex);
}

}  // namespace velmar
