/*
 * Text transformations behind the article editor's commands, working on plain strings with no
 * editor state. They are tag stripping repeated until the text stops changing, the index's word
 * list, and the finding and removal of soft-hyphenated words.
 */
#include "reading/article_edit_text.h"

#include "reading/text_processing.h"
#include "search/tokenizer.h"

#include <QRegularExpression>

namespace velmar {

namespace {
constexpr QChar kSoftHyphen(0x00AD);
}  // namespace

// A round runs RemoveSpans for all four tags, since stripping one can leave an empty element of
// another. The round that changes nothing is counted, so a text needing no change reports 1.
// RemoveSpans' err is not read.
QString RemoveAllSpans(const QString& text, int maxRounds, int* rounds) {
    static const QString kTags[] = {QStringLiteral("span"), QStringLiteral("i"), QStringLiteral("b"),
                                    QStringLiteral("p")};
    QString s = text;
    int n = 0;
    while (n < maxRounds) {
        ++n;
        const QString before = s;
        for (const QString& tag : kTags) {
            int err = 0;
            RemoveSpans(s, tag, /*removeempty=*/true, err);
        }
        if (s == before) break;
    }
    if (rounds) *rounds = n;
    return s;
}

QString WordListText(const QString& text) {
    return GetWords(text, {.dup = true, .ignore_braces = true}).join(QStringLiteral("\r\n"));
}

QStringList SoftHyphenWords(const QString& text) {
    // The soft hyphen sits inside the character class so that a word it splits stays one match;
    // Unicode properties make \w match Cyrillic letters.
    static const QRegularExpression word(QStringLiteral("[\\w\\x{00AD}]+"),
                                         QRegularExpression::UseUnicodePropertiesOption);
    QStringList out;
    for (auto it = word.globalMatch(text); it.hasNext();) {
        const QString w = it.next().captured();
        if (w.contains(kSoftHyphen) && !out.contains(w)) out << w;
    }
    return out;
}

// Replacement is by plain substring, in list order, so an occurrence inside a longer word is
// changed too.
QString RemoveSoftHyphens(QString text, const QStringList& words) {
    for (const QString& w : words) {
        if (w.isEmpty()) continue;
        QString plain = w;
        plain.remove(kSoftHyphen);
        text.replace(w, plain);
    }
    return text;
}

}  // namespace velmar
