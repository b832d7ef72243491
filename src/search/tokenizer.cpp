#include "search/tokenizer.h"

#include "common/text_helpers.h"
#include "search/letters.h"

#include <algorithm>

namespace velmar {

namespace {

struct Entity {
    const char16_t* from;
    char16_t to;
};

// Entities of the stored markup that stand for something the tokenizer must
// see: dashes and hyphens join words, stress marks become the plain vowel,
// Greek letters and quotes become "*" (no word character outside queries).
constexpr Entity kEntities[] = {
    {u"&#151;", 0x2014},  {u"&#8211;", 0x2014}, {u"&#8212;", 0x2014}, {u"&#8213;", 0x2014},
    {u"&#8209;", u'-'},   {u"&#8216;", u'*'},   {u"&#8217;", u'*'},   {u"&#8219;", u'*'},
    {u"&#900;", u'*'},    {u"&#171;", u' '},    {u"&#187;", u' '},    {u"&#225;", u'а'},
    {u"&#233;", u'е'},    {u"&#243;", u'о'},    {u"&#733;", u' '},    {u"&#902;", u'*'},
    {u"&#904;", u'*'},    {u"&#905;", u'*'},    {u"&#906;", u'*'},    {u"&#911;", u'*'},
    {u"&#912;", u'*'},    {u"&#953;", u'*'},    {u"&#970;", u'*'},    {u"&#940;", u'*'},
    {u"&#945;", u'*'},    {u"&#941;", u'*'},    {u"&#949;", u'*'},    {u"&#942;", u'*'},
    {u"&#943;", u'*'},    {u"&#948;", u'*'},    {u"&#952;", u'*'},    {u"&#955;", u'*'},
    {u"&#956;", u'*'},    {u"&#957;", u'*'},    {u"&#959;", u'*'},    {u"&#972;", u'*'},
    {u"&#960;", u'*'},    {u"&#963;", u'*'},    {u"&#964;", u'*'},    {u"&#962;", u'*'},
    {u"&#965;", u'*'},    {u"&#971;", u'*'},    {u"&#973;", u'*'},    {u"&#967;", u'*'},
    {u"&#968;", u'*'},    {u"&#974;", u'*'},    {u"&quot;", u'"'},
};

bool startsAt(QStringView text, qsizetype i, QStringView what) {
    return text.size() - i >= what.size() && text.sliced(i, what.size()) == what;
}

// Stage 1. None of the replacements can produce another pattern, so one pass
// gives what replacing each pattern in turn over the whole text gives.
QString replaceEntities(const QString& text) {
    if (!text.contains(u'&') && !text.contains(QLatin1String("ref>"))) return text;
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = text[i];
        if (c == u'<') {
            if (startsAt(text, i, u"<ref>")) {
                out += u' ';
                i += 5;
                continue;
            }
            if (startsAt(text, i, u"</ref>")) {
                out += u' ';
                i += 6;
                continue;
            }
        } else if (c == u'&') {
            bool replaced = false;
            for (const Entity& e : kEntities) {
                const QStringView from(e.from);
                if (startsAt(text, i, from)) {
                    out += QChar(e.to);
                    i += from.size();
                    replaced = true;
                    break;
                }
            }
            if (replaced) continue;
        }
        out += c;
        ++i;
    }
    return out;
}

// Stage 2: "[[target|shown]]" keeps only "shown]]"; the first link without
// "|" ends the stage.
void dropLinkTargets(QString& s) {
    qsizetype from = 0;
    for (;;) {
        const qsizetype open = s.indexOf(QLatin1String("[["), from);
        if (open < 0) return;
        const qsizetype close = s.indexOf(QLatin1String("]]"), open);
        const qsizetype bar = s.indexOf(u'|', open);
        if (close < 0 || bar < 0 || bar > close) return;
        s.remove(open, bar - open + 1);
        from = open;
    }
}

enum class Kind { None, Letter, Number };

int letterRank(char16_t c) {
    if (c == u'Ё') return u'Е' * 2 + 1;  // between Е and Ж
    return c * 2;
}

}  // namespace

bool wordLess(const QString& a, const QString& b) {
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const int ra = letterRank(a[i].unicode()), rb = letterRank(b[i].unicode());
        if (ra != rb) return ra < rb;
    }
    return a.size() < b.size();
}

QStringList GetWords(const QString& input, TGetWordsFlags flags) {
    QString text = replaceEntities(input);
    dropLinkTargets(text);
    text += u' ';

    QStringList words;
    QString word;
    bool inTag = false;
    Kind kind = Kind::None;
    bool onlyStars = false;  // the word so far is only query "*"s

    const char16_t* p = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i];
        if (inTag) {
            if (c == u'>') inTag = false;
            continue;
        }
        if (c == u'<') {
            inTag = true;
            continue;
        }
        const bool bracket = IsBraces(c);
        const bool bracketLetter = !flags.ignore_braces && bracket;
        const bool letter = IsAnyBukva(c) || bracketLetter;
        const bool digit = IsDigit(c);
        // A query word that starts with "*" stays open for what follows.
        const bool fresh = word.isEmpty() || onlyStars;

        bool joins = false;
        if (letter && (fresh || kind != Kind::None))
            joins = true;
        else if (digit && (fresh || kind == Kind::Number))
            joins = true;
        else if (IsDefis(c) && !word.isEmpty())
            joins = true;
        else if (bracket)
            joins = true;
        else if (flags.useForSearch && c == u'*')
            joins = true;
        else if ((c == u'.' || c == u',' || c == u' ') && !flags.useForSearch && kind == Kind::Number &&
                 !word.isEmpty() && IsDigit(p[i + 1]))  // the text ends in an added blank
            joins = true;

        if (joins) {
            if (fresh && (letter || digit)) kind = letter ? Kind::Letter : Kind::Number;
            if (!(bracket && flags.ignore_braces)) {
                word += QChar(c);
                onlyStars = (word.size() == 1 || onlyStars) && c == u'*';
            }
            continue;
        }

        if (!word.isEmpty() && word != QLatin1String("nbsp") && word != QLatin1String("PrimText"))
            words << (flags.casesensitive ? word : upperCaseSimple(word));
        word.clear();
        onlyStars = false;
    }

    if (flags.dup) {
        std::sort(words.begin(), words.end(), wordLess);
        words.erase(std::unique(words.begin(), words.end()), words.end());
    }
    return words;
}

}  // namespace velmar
