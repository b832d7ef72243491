#include "search/tokenizer.h"

#include "search/letters.h"

#include <QVarLengthArray>

#include <algorithm>
#include <array>

namespace velmar {

void dropLinkTargets(QString& s) {
    qsizetype from = 0;
    for (;;) {
        const qsizetype open = s.indexOf(u"[[", from);
        if (open < 0) return;
        const qsizetype close = s.indexOf(u"]]", open);
        const qsizetype bar = s.indexOf(u'|', open);
        if (close < 0 || bar < 0 || bar > close) return;
        s.remove(open, bar - open + 1);
        from = open;
    }
}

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
    const qsizetype first = [&text] {
        const char16_t* p = reinterpret_cast<const char16_t*>(text.constData());
        for (qsizetype i = 0, n = text.size(); i < n; ++i)
            if (p[i] == u'&' || (p[i] == u'<' && (startsAt(text, i, u"<ref>") || startsAt(text, i, u"</ref>"))))
                return i;
        return qsizetype(-1);
    }();
    if (first < 0) return text;
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    qsizetype copied = 0;  // text before this position is in out already
    auto replaceAt = [&](qsizetype i, qsizetype length, QChar by) {
        out.append(QStringView(text).mid(copied, i - copied));
        out.append(by);
        copied = i + length;
    };
    for (qsizetype i = first; i < n;) {
        const QChar c = text[i];
        if (c == u'<') {
            if (startsAt(text, i, u"<ref>")) {
                replaceAt(i, 5, u' ');
                i += 5;
                continue;
            }
            if (startsAt(text, i, u"</ref>")) {
                replaceAt(i, 6, u' ');
                i += 6;
                continue;
            }
        } else if (c == u'&') {
            const Entity* found = nullptr;
            for (const Entity& e : kEntities)
                if (startsAt(text, i, QStringView(e.from))) {
                    found = &e;
                    break;
                }
            if (found) {
                const qsizetype length = QStringView(found->from).size();
                replaceAt(i, length, QChar(found->to));
                i += length;
                continue;
            }
        }
        ++i;
    }
    out.append(QStringView(text).mid(copied));
    return out;
}

enum class Kind { None, Letter, Number };

enum : quint8 {
    kLetter = 1,      // Russian or basic Latin letter
    kDigit = 2,
    kDefis = 4,       // joins the parts of a word
    kBracket = 8,     // "[" or "]"
    kNumberGlue = 16, // "." "," or blank
    kOpenTag = 32,
    kCloseTag = 64,
};

// The classes of the characters below U+0460; the joining dashes and quotes
// above it are looked at one by one.
constexpr std::array<quint8, 0x460> kClasses = [] {
    std::array<quint8, 0x460> t{};
    for (char16_t c = 0; c < 0x460; ++c) {
        quint8 k = 0;
        if (IsAnyBukva(c)) k |= kLetter;
        if (IsDigit(c)) k |= kDigit;
        if (IsDefis(c)) k |= kDefis;
        if (IsBraces(c)) k |= kBracket;
        if (c == u'.' || c == u',' || c == u' ') k |= kNumberGlue;
        if (c == u'<') k |= kOpenTag;
        if (c == u'>') k |= kCloseTag;
        t[c] = k;
    }
    return t;
}();

inline quint8 charClass(char16_t c) {
    if (c < kClasses.size()) return kClasses[c];
    return IsDefis(c) ? kDefis : 0;
}

inline int letterRank(char16_t c) {
    if (c == u'Ё') return u'Е' * 2 + 1;  // between Е and Ж
    return c * 2;
}

}  // namespace

namespace {

inline bool wordLessInline(QStringView a, QStringView b) {
    const qsizetype n = std::min(a.size(), b.size());
    const char16_t* pa = reinterpret_cast<const char16_t*>(a.constData());
    const char16_t* pb = reinterpret_cast<const char16_t*>(b.constData());
    for (qsizetype i = 0; i < n; ++i) {
        if (pa[i] != pb[i]) return letterRank(pa[i]) < letterRank(pb[i]);
    }
    return a.size() < b.size();
}

// Four letters' ranks from position `from` packed into one number, so that
// most comparisons of the sort are one integer comparison.
quint64 sortKey(QStringView w, qsizetype from) {
    quint64 key = 0;
    const char16_t* p = reinterpret_cast<const char16_t*>(w.constData());
    for (qsizetype i = from; i < from + 4; ++i) {
        const quint64 rank = i < w.size() ? quint64(std::min(letterRank(p[i]), 0xFFFF)) : 0;
        key = key << 16 | rank;
    }
    return key;
}

// Sorts in wordLess order and drops repeats. The keys start after the part
// that all words share (the stem of a word's forms), where they differ.
void sortUnique(QStringList& words) {
    if (words.size() < 2) return;
    const QString& first = words.constFirst();
    qsizetype common = first.size();
    for (const QString& w : std::as_const(words)) {
        const qsizetype n = std::min(common, w.size());
        const QChar* a = w.constData();
        const QChar* b = first.constData();
        qsizetype k = 0;
        while (k < n && a[k] == b[k]) ++k;
        common = k;
    }
    struct Item {
        quint64 key;
        QString* word;
    };
    std::vector<Item> items;
    items.reserve(size_t(words.size()));
    for (QString& w : words) items.push_back({sortKey(w, common), &w});
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        return a.key != b.key ? a.key < b.key : wordLessInline(*a.word, *b.word);
    });
    QStringList sorted;
    sorted.reserve(words.size());
    for (const Item& item : items)
        if (sorted.isEmpty() || sorted.constLast() != *item.word) sorted.append(std::move(*item.word));
    words = std::move(sorted);
}

}  // namespace

bool wordLess(const QString& a, const QString& b) { return wordLessInline(a, b); }

void sortUniqueWords(QStringList& words) { sortUnique(words); }

void sortUniqueViews(std::vector<QStringView>& words) {
    if (words.size() < 2) return;
    const QStringView first = words.front();
    qsizetype common = first.size();
    for (QStringView w : words) {
        const qsizetype n = std::min(common, w.size());
        qsizetype k = 0;
        while (k < n && w[k] == first[k]) ++k;
        common = k;
    }
    std::vector<std::pair<quint64, QStringView>> items;
    items.reserve(words.size());
    for (QStringView w : words) items.emplace_back(sortKey(w, common), w);
    std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : wordLessInline(a.second, b.second);
    });
    words.clear();
    for (const auto& item : items)
        if (words.empty() || words.back() != item.second) words.push_back(item.second);
}

QStringList GetWords(const QString& input, TGetWordsFlags flags) {
    QString text = replaceEntities(input);
    dropLinkTargets(text);
    text += u' ';  // closes the last word (unless it is inside an unclosed tag)

    QStringList words;
    words.reserve(text.size() / 6 + 4);  // about one word in six characters of real text
    QVarLengthArray<char16_t, 128> word;
    bool inTag = false;
    Kind kind = Kind::None;
    bool onlyStars = false;  // the word so far is only query "*"s

    const auto finishWord = [&] {
        const QStringView w(word.data(), word.size());
        const bool discarded = (w.size() == 4 && w == u"nbsp") || (w.size() == 8 && w == u"PrimText");
        if (!w.isEmpty() && !discarded) {
            if (!flags.casesensitive) {
                for (char16_t& c : word) {
                    if (c >= u'a' && c <= u'z') c = char16_t(c - 0x20);
                    else if (c >= 0x0430 && c <= 0x044F) c = char16_t(c - 0x20);
                    else if (c == u'ё') c = u'Ё';
                }
            }
            words.append(QString(reinterpret_cast<const QChar*>(word.data()), word.size()));
        }
        word.clear();
        onlyStars = false;
    };

    const char16_t* p = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i];
        const quint8 cls = charClass(c);
        if (inTag) {
            if (cls & kCloseTag) inTag = false;
            continue;
        }
        if (cls & kOpenTag) {
            inTag = true;
            continue;
        }
        const bool bracket = cls & kBracket;
        const bool letter = (cls & kLetter) || (bracket && !flags.ignore_braces);
        const bool digit = cls & kDigit;
        // A query word that starts with "*" stays open for what follows.
        const bool fresh = word.isEmpty() || onlyStars;

        bool joins = false;
        if (letter)
            joins = fresh || kind != Kind::None;
        else if (digit)
            joins = fresh || kind == Kind::Number;
        if (!joins) {
            if ((cls & kDefis) && !word.isEmpty())
                joins = true;
            else if (bracket)
                joins = true;
            else if (c == u'*')
                joins = flags.useForSearch;
            else if (cls & kNumberGlue)  // ".", "," or blank inside a number: «1.5», «12,5», «1 000»
                joins = !flags.useForSearch && kind == Kind::Number && !word.isEmpty() &&
                        (charClass(p[i + 1]) & kDigit);  // p[n] is the string's terminating zero
        }

        if (joins) {
            if (fresh && (letter || digit)) kind = letter ? Kind::Letter : Kind::Number;
            if (!(bracket && flags.ignore_braces)) {
                onlyStars = (word.isEmpty() || onlyStars) && c == u'*';
                word.append(c);
            }
            continue;
        }
        finishWord();
    }

    if (flags.dup) sortUnique(words);
    return words;
}

}  // namespace velmar
