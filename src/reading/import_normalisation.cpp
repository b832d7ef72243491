/*
 * Turns downloaded wiki page text into stored markup. StandartContentProcessing runs the steps in
 * a fixed order: entity decoding, category removal, then removal of three framing templates on a
 * copy, then either the framed-verse cleanup or the plain-form tidy, and finally
 * ChangeWikiLinks2IdLinks. That last step first turns pictures into img tags, then rewrites each
 * wiki link into an id link, creating index articles in the corpus where needed. The corpus serves
 * both as the lookup for link targets and as the channel for the error message.
 */
#include "reading/import_normalisation.h"

#include "corpus/corpus.h"
#include "reading/wiki_link.h"

namespace velmar {

QString RemoveCategories(const QString& s) {
    QString r = s;
    const QString prefixes[] = {QStringLiteral("[[Category:"), QStringLiteral("[[Категория:")};
    for (;;) {
        qsizetype begin = -1;
        // The English prefix is tried first, so every English category is deleted before any
        // Russian one is looked for.
        for (const QString& prefix : prefixes) {
            begin = r.indexOf(prefix);
            if (begin >= 0) break;
        }
        if (begin < 0) break;
        const qsizetype end = r.indexOf(QStringLiteral("]]"), begin);
        if (end < 0) break;  // an unclosed category is left; deleting on would never end
        r.remove(begin, end + 2 - begin);
    }
    return r;
}

namespace {

// Deletes every "{{name" … "}}"; false when one of them is not closed.
bool removeTemplate(QString& s, const QString& name) {
    const QString open = QStringLiteral("{{") + name;
    for (;;) {
        const qsizetype begin = s.indexOf(open);
        if (begin < 0) return true;
        // The first "}}" after the name ends the template, so a template nested inside it cuts the
        // deletion short and leaves the outer "}}" behind.
        const qsizetype end = s.indexOf(QStringLiteral("}}"), begin + open.size());
        // Templates already deleted stay deleted in s, which is why the caller works on a copy.
        if (end < 0) return false;
        s.remove(begin, end + 2 - begin);
    }
}

void removeFramedVerseForm(QString& s) {
    for (const char16_t* t : {u"{{OpenShloka}}", u"{{Opentagp}}", u"{{{1}}}", u"{{Closetagp}}", u"{{CloseShloka}}"})
        s.remove(QString::fromUtf16(t));
    // Drops up to two leading characters with codes below 15, then chops the final two characters
    // whatever they are (a shorter text ends up empty).
    for (int i = 0; i < 2 && !s.isEmpty() && s[0].unicode() < 15; ++i) s.remove(0, 1);
    s.chop(2);
}

void tidyPlainForm(QString& s) {
    // Everything from the first "{{PerevodStroki}}", or failing that from the "== {{PrimText}} =="
    // heading, is cut off.
    qsizetype cut = s.indexOf(QStringLiteral("{{PerevodStroki}}"));
    if (cut < 0) cut = s.indexOf(QStringLiteral("== {{PrimText}} =="));
    if (cut >= 0) s.truncate(cut);
    s.remove(QStringLiteral("<references/>"));
    s.remove(QStringLiteral("font-family:\"Courier New\";"));
    s.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    s.replace(QStringLiteral("&#37;"), QStringLiteral("%"));
    while (!s.isEmpty() && (s.back().unicode() < 21 || s.back() == u' ')) s.chop(1);
}

// "stem_12.jpg" → "12/stem.jpg", the place of a picture in the images folder.
QString pictureSource(const QString& file) {
    qsizetype dot = file.lastIndexOf(u'.');
    if (dot < 0) dot = file.size();
    const QString base = file.left(dot);
    const QString ext = file.mid(dot);
    const qsizetype bar = base.lastIndexOf(u'_');
    if (bar < 0) return file;  // no book id in the name: the picture lies in images/ itself
    // The last underscore splits the name, so "a_b_7.png" gives "7/a_b.png" and a name without a
    // dot such as "x_3" gives "3/x".
    return base.mid(bar + 1) + u'/' + base.left(bar) + ext;
}

void changePictures(QString& tx) {
    const QString prefix = QStringLiteral("[[Изображение:");
    qsizetype from = 0;
    for (;;) {
        const qsizetype begin = tx.indexOf(prefix, from);
        if (begin < 0) return;
        const qsizetype end = tx.indexOf(QStringLiteral("]]"), begin);
        if (end < 0) return;  // unclosed: left as it is
        const qsizetype nameBegin = begin + prefix.size();
        qsizetype nameEnd = nameBegin;
        // A "|" starts the picture's options (size, caption), not its name.
        while (nameEnd < end && tx[nameEnd] != u' ' && tx[nameEnd] != u']' && tx[nameEnd] != u'|') ++nameEnd;
        // For "[[Изображение:p_4.jpg|200px]]" the name is "p_4.jpg", and the whole bracket run,
        // options included, becomes "<img src=images/4/p.jpg >".
        const QString img = QStringLiteral("<img src=images/") +
                            pictureSource(tx.mid(nameBegin, nameEnd - nameBegin)) + QStringLiteral(" >");
        tx.replace(begin, end + 2 - begin, img);
        // Searching resumes after the inserted tag, so its text is never scanned again.
        from = begin + img.size();
    }
}

}  // namespace

void ChangeWikiLinks2IdLinks(QString& tx, TCorpus& corpus) {
    changePictures(tx);
    TWikiLink link;
    qsizetype from = 0;
    while (FindWikiLink(tx, from, link)) {
        if (link.target.startsWith(u'#') || link.target.endsWith(u'#')) {
            from = link.end;  // already in id form
            continue;
        }
        QString idForm;
        if (const TZvSearchArticle* a = corpus.GetArticleByWikiName(link.target)) {
            idForm = QStringLiteral("[[#artid%1#|%2]]").arg(a->Fid).arg(link.shown);
        } else {
            const TZvSearchArticle* ia = corpus.GetIndexArticleByName(link.target);
            // An unknown title becomes a new index article, so later links to it in the same text
            // find it.
            if (!ia) ia = corpus.InsertNewIndexArticle(link.target);
            idForm = QStringLiteral("[[#%1#|%2]]").arg(ia->Fid).arg(link.shown);
        }
        tx.replace(link.begin, link.end - link.begin, idForm);
        // Resumes after the replacement, so the id form just written is not parsed again.
        from = link.begin + idForm.size();
    }
}

bool TemplateBracesBalanced(const QString& s) {
    int depth = 0;
    for (qsizetype i = 0; i + 1 < s.size(); ++i) {
        if (s[i] == u'{' && s[i + 1] == u'{') {
            ++depth;
            ++i;
        } else if (s[i] == u'}' && s[i + 1] == u'}') {
            // Fails at once on a close with no open before it, so "}}{{" is unbalanced even though
            // the counts match.
            if (--depth < 0) return false;
            ++i;
        }
    }
    return depth == 0;
}

bool StandartContentProcessing(QString& s1, TCorpus& corpus, bool entitiesDecoded) {
    if (!entitiesDecoded) {
        // "&amp;" last, so that an escaped "&amp;lt;" stays the text "&lt;".
        s1.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
        s1.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
        s1.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    }
    s1 = RemoveCategories(s1);

    // If a template is unclosed the copy is dropped, and s1 keeps its decoded, category-free text.
    QString untemplated = s1;
    for (const char16_t* t : {u"ShlokaNext", u"BookPostEdit", u"LetterPostEdit"}) {
        if (!removeTemplate(untemplated, QString::fromUtf16(t))) {
            corpus.showMessage(QStringLiteral("ошибка! в тексте нарушен баланс скобок {{ }}"));
            return false;
        }
    }
    s1 = untemplated;

    // Only a page with the verse frame gets the verse cleanup; every other page is cut at its
    // footer markers and tidied.
    if (s1.contains(QStringLiteral("{{OpenShloka}}")))
        removeFramedVerseForm(s1);
    else
        tidyPlainForm(s1);
    ChangeWikiLinks2IdLinks(s1, corpus);
    return true;
}

}  // namespace velmar
