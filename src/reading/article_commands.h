#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace velmar {

class TCorpus;
class TZvParameters;

// What the link dialog "Внутренняя связь" gives: the target article, the
// link type (-1 none) and the comment.
struct TLinkDialogValues {
    int target = -1;
    int type = -1;
    QString comment;

    bool operator==(const TLinkDialogValues&) const = default;
};

// Why the dialog may not close with these values ("" when it may): no
// target article, or no type. The dialog stays open with what was typed.
QString LinkDialogRefusal(const TLinkDialogValues& v);

// The refusals of a link from article from with these values that can be
// told before anything is stored, so that the dialog stays open: those of
// LinkDialogRefusal, a link of an article to itself, a target that is not
// loaded, and a link to a target that article from already links to (other
// than editedTarget, the link being edited). "" when none.
QString LinkRefusal(TCorpus& corpus, int from, const TLinkDialogValues& v, int editedTarget = -1);

// The types the dialog lists: every type with a name, with its number.
QList<QPair<QString, int>> LinkTypeEntries(const QStringList& linktypes);

// "Добавить связь": a link from article from to the dialog's target, with
// its type and comment, and its mirror in the target. False (nothing
// changed) when refused: the dialog's refusals (shown through the corpus's
// message hook) and those of TZvSearchArticle::AddLink.
bool AddArticleLink(TCorpus& corpus, int from, const TLinkDialogValues& v);

// The current values of the link from article from to article to; the
// target is -1 when there is no such link.
TLinkDialogValues LinkValues(TCorpus& corpus, int from, int to);

// Gives the link from article from to article to the dialog's values (the
// target may change too). Values equal to the link's own change nothing,
// so both link files stay as they are; a change that is refused (a link to
// the new target exists already, a link file cannot be read) puts the old
// link back as it was. True when the link now has the values.
bool EditArticleLink(TCorpus& corpus, int from, int to, const TLinkDialogValues& v);

// Removes the link of article from to article to (made from either side)
// and its mirror. False when there is none or a link file cannot be read.
bool RemoveArticleLink(TCorpus& corpus, int from, int to);

// Link types. A blank name (after trimming) is refused with a message and
// changes nothing; each change saves the link-type file.
// "Добавить тип связи": the new type's number, -1 when refused.
int AddLinkType(TCorpus& corpus, const QString& name);
// "Редактировать тип связи": false when refused or there is no such type.
bool RenameLinkType(TCorpus& corpus, int type, const QString& name);
// "Удалить тип связи": the name becomes empty; other types keep their numbers.
bool DeleteLinkType(TCorpus& corpus, int type);

// The own comment. The text the dialog "Личные комментарии" opens with: the
// current comment, a blank and the selected text (the parts that are not
// empty).
QString SelfCommentProposal(const QString& current, const QString& selection);
// Stores text as the comment of article id (an empty text deletes the
// file); false when the article is not loaded.
bool SetSelfComment(TCorpus& corpus, int id, const QString& text);
bool DeleteSelfComment(TCorpus& corpus, int id);

// The five template shortcuts of the editor bar.
struct TTemplateShortcut {
    const char16_t* button;    // "Сим"
    const char16_t* hint;      // "Симфония"
    const char16_t* templ;     // "Symphony"
};
const QList<TTemplateShortcut>& TemplateShortcuts();
// The edit page of a template of article id on the encyclopedia:
// server + "/index.php?title=Template:" + templ + id + "&action=edit".
QString TemplateEditAddress(const TZvParameters& params, const QString& templ, int id);

// "Создание ссылки": the three kinds of link it makes.
enum class TEditLinkPage { Internal, Encyclopedia, External };
// GetLink: "[[" + wikiName + "]]" (empty without an article) for an article
// of the corpus; "[[" + name + "]]" for a typed encyclopedia page, with the
// characters that cannot be in a page name ("<", ">", '"') escaped for HTML;
// '<a href="' + url + '">' + name + "</a>" for an external link, the address
// and the name escaped for HTML.
QString GetLink(TEditLinkPage page, const QString& wikiName, const QString& typedName, const QString& url,
                const QString& linkName);

}  // namespace velmar
