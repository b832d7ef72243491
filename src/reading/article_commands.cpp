/*
 * Carries out the reader's link, link-type, own-comment and template commands on a TCorpus, with
 * no window involved. Each link command looks up the source article by id, loads its links with
 * EnsureIntraLinks, then changes them through AddLink, RemoveLink or the records themselves, and
 * writes link files with UpdateLinksToFile. LinkDialogRefusal is the first check of both
 * AddArticleLink and EditArticleLink; LinkRefusal adds the checks a dialog can make before
 * anything is stored. Link types live in corpus.linktypes, indexed by their number, with slot 0 an
 * empty placeholder. Every change to them is saved with SaveLinkTypes.
 */
#include "reading/article_commands.h"

#include "corpus/article.h"
#include "corpus/corpus.h"
#include "settings/parameters.h"

namespace velmar {

namespace {

// Shared by AddLinkType and RenameLinkType, the two places that refuse a blank name.
const QString kBlankTypeName = QStringLiteral("Название связи не может быть пустым.");

// A type exists only above placeholder 0, inside the list, and with a non-blank name, so a deleted
// (emptied) type can be neither renamed nor deleted again.
bool typeExists(const TCorpus& corpus, int type) {
    return type > 0 && type < corpus.linktypes.size() && !corpus.linktypes[type].trimmed().isEmpty();
}

}  // namespace

// Type 0 passes here; only a negative type counts as missing, while a target must be 1 or more.
QString LinkDialogRefusal(const TLinkDialogValues& v) {
    if (v.target < 1) return QStringLiteral("Не указана статья для связи.");
    if (v.type < 0) return QStringLiteral("Не указан тип связи.");
    return QString();
}

// The checks run in order and the first refusal wins; for example from = 5 with v.target = 5 gives
// the self-link message before any article is looked up.
QString LinkRefusal(TCorpus& corpus, int from, const TLinkDialogValues& v, int editedTarget) {
    if (QString r = LinkDialogRefusal(v); !r.isEmpty()) return r;
    if (v.target == from) return QStringLiteral("Действие отменено. Статья связывается с собой.");
    if (!corpus.GetArticleByID(v.target))
        return QStringLiteral("Действие отменено. Статья %1 не найдена.").arg(v.target);
    // A source article that is not loaded passes. The duplicate check is skipped for editedTarget,
    // so editing a link without changing its target is not refused against itself.
    TZvSearchArticle* a = corpus.GetArticleByID(from);
    // A link file that cannot be read is reported when the link is stored.
    if (a && v.target != editedTarget && a->EnsureIntraLinks(corpus) && a->GetLinkTo(v.target))
        return QStringLiteral("Действие отменено. Связь с данной статьей уже существует.");
    return QString();
}

// The number stays the list index, so blanks drop out without renumbering: {"", "см.", "", "ср."}
// gives ("см.", 1) and ("ср.", 3).
QList<QPair<QString, int>> LinkTypeEntries(const QStringList& linktypes) {
    QList<QPair<QString, int>> out;
    for (int i = 0; i < linktypes.size(); ++i)
        if (!linktypes[i].trimmed().isEmpty()) out.append({linktypes[i], i});
    return out;
}

// Only the dialog refusals are shown here; a source article that is not loaded gives a silent
// false. The link record's ownership passes to the article.
bool AddArticleLink(TCorpus& corpus, int from, const TLinkDialogValues& v) {
    if (const QString refusal = LinkDialogRefusal(v); !refusal.isEmpty()) {
        corpus.showMessage(refusal);
        return false;
    }
    TZvSearchArticle* a = corpus.GetArticleByID(from);
    if (!a) return false;
    auto lnk = std::make_unique<TArticleLink>();
    lnk->art_id = v.target;
    lnk->link_id = v.type;
    lnk->comment = v.comment;
    return a->AddLink(corpus, std::move(lnk));
}

// Only a forward link (GetLinkTo) is found. A missing source, unreadable links or no link all give
// the default values, with target -1 and type -1.
TLinkDialogValues LinkValues(TCorpus& corpus, int from, int to) {
    TZvSearchArticle* a = corpus.GetArticleByID(from);
    if (!a || !a->EnsureIntraLinks(corpus)) return {};
    const TArticleLink* l = a->GetLinkTo(to);
    if (!l) return {};
    return {to, l->link_id, l->comment};
}

// The link is looked up before the values are checked, so a missing link returns false without any
// message.
bool EditArticleLink(TCorpus& corpus, int from, int to, const TLinkDialogValues& v) {
    TZvSearchArticle* a = corpus.GetArticleByID(from);
    if (!a || !a->EnsureIntraLinks(corpus)) return false;
    TArticleLink* old = a->GetLinkTo(to);
    if (!old) return false;
    if (const QString refusal = LinkDialogRefusal(v); !refusal.isEmpty()) {
        corpus.showMessage(refusal);
        return false;
    }
    // Unchanged values return true before anything is written, so neither link file is rewritten.
    if (TLinkDialogValues{to, old->link_id, old->comment} == v) return true;

    if (v.target == to) {
        // The same pair of articles: both records change where they stand.
        TZvSearchArticle* other = corpus.GetArticleByID(to);
        // The target's links are loaded before either record changes, so a failure here leaves
        // both articles as they were.
        if (other && !other->EnsureIntraLinks(corpus)) return false;
        old->link_id = v.type;
        old->comment = v.comment;
        a->UpdateLinksToFile(corpus);
        if (other) {
            if (TArticleLink* mirror = other->GetBackLinkTo(from)) {
                // The mirror stores the negated type: type 3 on this side is -3 in the target's
                // back link.
                mirror->link_id = -v.type;
                mirror->comment = v.comment;
            }
            other->UpdateLinksToFile(corpus);
        }
        return true;
    }

    // Another target: the old link goes, the new one comes, and when the new
    // one is refused the old one is put back.
    const TArticleLink saved = *old;
    // The record was copied by value into saved first, so the restore below does not read through
    // old after RemoveLink.
    if (!a->RemoveLink(corpus, old)) return false;
    if (AddArticleLink(corpus, from, v)) return true;
    // The result of the restore is not checked; the edit reports false either way.
    a->AddLink(corpus, std::make_unique<TArticleLink>(saved));
    return false;
}

bool RemoveArticleLink(TCorpus& corpus, int from, int to) {
    TZvSearchArticle* a = corpus.GetArticleByID(from);
    if (!a || !a->EnsureIntraLinks(corpus)) return false;
    const TArticleLink* l = a->GetLinkTo(to);
    // Falling back to a back link lets a link made from the other article be removed from this
    // side too.
    if (!l) l = a->GetBackLinkTo(to);
    return l && a->RemoveLink(corpus, l);
}

int AddLinkType(TCorpus& corpus, const QString& name) {
    const QString n = name.trimmed();
    if (n.isEmpty()) {
        corpus.showMessage(kBlankTypeName);
        return -1;
    }
    // The placeholder goes in only when the list is empty: {} becomes {"", n}, and the new type
    // gets number 1.
    if (corpus.linktypes.isEmpty()) corpus.linktypes << QString();  // numbers start at 1
    corpus.linktypes << n;
    corpus.SaveLinkTypes();
    return int(corpus.linktypes.size() - 1);
}

bool RenameLinkType(TCorpus& corpus, int type, const QString& name) {
    if (!typeExists(corpus, type)) return false;
    const QString n = name.trimmed();
    if (n.isEmpty()) {
        corpus.showMessage(kBlankTypeName);
        return false;
    }
    corpus.linktypes[type] = n;
    corpus.SaveLinkTypes();
    return true;
}

bool DeleteLinkType(TCorpus& corpus, int type) {
    if (!typeExists(corpus, type)) return false;
    // The name is cleared rather than removed, so later types keep their numbers and links that
    // use them still point to the right slot.
    corpus.linktypes[type].clear();
    corpus.SaveLinkTypes();
    return true;
}

// The selection is tested trimmed but added untrimmed. Examples: ("abc", "  ") gives "abc", ("",
// "x") gives "x", and ("abc", "x") gives "abc x".
QString SelfCommentProposal(const QString& current, const QString& selection) {
    QStringList parts;
    if (!current.isEmpty()) parts << current;
    if (!selection.trimmed().isEmpty()) parts << selection;
    return parts.join(u' ');
}

bool SetSelfComment(TCorpus& corpus, int id, const QString& text) {
    TZvSearchArticle* a = corpus.GetArticleByID(id);
    if (!a) return false;
    a->selfcomments = text;
    a->UpdateSelfComments(corpus);
    return true;
}

bool DeleteSelfComment(TCorpus& corpus, int id) { return SetSelfComment(corpus, id, QString()); }

const QList<TTemplateShortcut>& TemplateShortcuts() {
    // A function-local static, built once on first use, so the returned reference stays valid.
    static const QList<TTemplateShortcut> list = {
        {u"Сим", u"Симфония", u"Symphony"},
        {u"ПТ", u"Из Писем семьи Тарвен", u"LettersSection"},
        {u"Ист", u"Из других Источников", u"CitesSection"},
        {u"Ред", u"Редакция в различных изданиях", u"RedSection"},
        {u"Ком", u"Комментарии", u"CommSection"},
    };
    return list;
}

QString TemplateEditAddress(const TZvParameters& params, const QString& templ, int id) {
    QString server = params.WikiServer;
    while (server.endsWith(u'/')) server.chop(1);
    return server + QStringLiteral("/index.php?title=Template:") + templ + QString::number(id) +
           QStringLiteral("&action=edit");
}

QString GetLink(TEditLinkPage page, const QString& wikiName, const QString& typedName, const QString& url,
                const QString& linkName) {
    switch (page) {
    case TEditLinkPage::Internal:
        // An empty typed name below is not refused the same way and gives "[[]]".
        return wikiName.isEmpty() ? QString() : QStringLiteral("[[") + wikiName + QStringLiteral("]]");
    case TEditLinkPage::Encyclopedia: {
        QString name = typedName;
        name.replace(u'<', QStringLiteral("&lt;"));
        name.replace(u'>', QStringLiteral("&gt;"));
        name.replace(u'"', QStringLiteral("&quot;"));
        return QStringLiteral("[[") + name + QStringLiteral("]]");
    }
    case TEditLinkPage::External:
        return QStringLiteral("<a href=\"") + url.toHtmlEscaped() + QStringLiteral("\">") + linkName.toHtmlEscaped() +
               QStringLiteral("</a>");
    }
    // Reached only for a value outside the three enumerators.
    return QString();
}

}  // namespace velmar
