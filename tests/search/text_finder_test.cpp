// The fast text search against plain restatements on generated texts: the
// finder against QStringView::indexOf, the form matcher against a scan of
// every place and every form.

#include "common/qstring_printer.h"
#include "search/form_matcher.h"
#include "search/text_finder.h"
#include "search/word_chars.h"

#include <gtest/gtest.h>

#include <random>

namespace velmar {
namespace {

using namespace Qt::StringLiterals;

// Texts over a small alphabet, so that needles occur often and near misses
// (a needle with one unit changed) are common; lengths around the vector
// widths and the needle's.
struct Generator {
    std::mt19937 rng{20261212};
    QString alphabet = u"ОЕАБЩ ,1"_s;

    QString text(qsizetype maxLength) {
        QString s;
        const qsizetype n = qsizetype(rng() % quint32(maxLength + 1));
        for (qsizetype i = 0; i < n; ++i) s += alphabet[qsizetype(rng() % quint32(alphabet.size()))];
        return s;
    }
    // A piece of the text, or a made-up string.
    QString needle(const QString& text) {
        if (!text.isEmpty() && rng() % 3) {
            const qsizetype from = qsizetype(rng() % quint32(text.size()));
            const qsizetype length = 1 + qsizetype(rng() % quint32(std::min<qsizetype>(text.size() - from, 20)));
            QString s = text.mid(from, length);
            if (rng() % 4 == 0) s[qsizetype(rng() % quint32(s.size()))] = u'Б';
            return s;
        }
        return this->text(6) + u'О';
    }
};

TEST(TextFinder, AgreesWithIndexOf) {
    Generator g;
    int found = 0;
    for (int round = 0; round < 20000; ++round) {
        const QString text = g.text(round % 2 ? 90 : 20);
        const QString needle = g.needle(text);
        const TTextFinder finder(needle);
        const qsizetype from = text.isEmpty() ? 0 : qsizetype(g.rng() % quint32(text.size() + 2));
        const qsizetype expected = QStringView(text).indexOf(needle, from);
        ASSERT_EQ(finder.indexIn(text, from), expected)
            << needle.toStdString() << " in " << text.toStdString() << " from " << from;
        found += expected >= 0;
    }
    EXPECT_GT(found, 5000) << "the generator should place needles often";
}

TEST(TextFinder, EdgesOfTheText) {
    // Long enough for every vector width, the needle at the very start and end.
    const QString body = QString(100, u'А');
    struct Case {
        QString text;
        QString needle;
        qsizetype from;
        qsizetype expected;
        const char* label;
    } cases[] = {
        {u"ЩЮ"_s + body, u"ЩЮ"_s, 0, 0, "at the start"},
        {body + u"ЩЮ"_s, u"ЩЮ"_s, 0, 100, "at the very end"},
        {body + u"ЩЮ"_s, u"ЩЮ"_s, 100, 100, "from the match itself"},
        {body + u"ЩЮ"_s, u"ЩЮ"_s, 101, -1, "from after its start"},
        {body + u"Щ"_s, u"ЩЮ"_s, 0, -1, "cut off by the end"},
        {body + u"Ю"_s, u"Ю"_s, 0, 100, "one unit"},
        {body, u"АА"_s, 99, -1, "too little left"},
        {body, QString(), 5, 5, "empty needle"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(TTextFinder(c.needle).indexIn(c.text, c.from), c.expected);
    }
}

// The earliest place at or after from where some form matches with the
// boundaries asked for; of several forms there, the first listed.
TFormMatcher::Hit plainFind(const QString& text, const QStringList& forms, bool start, bool end, qsizetype from) {
    auto word = [](QChar c) { return IsWorkingSymbol(c); };
    for (qsizetype p = std::max<qsizetype>(from, 0); p < text.size(); ++p)
        for (qsizetype f = 0; f < forms.size(); ++f) {
            const QString& form = forms[f];
            if (form.isEmpty() || !QStringView(text).mid(p).startsWith(form)) continue;
            const qsizetype after = p + form.size();
            if (start && p > 0 && word(text[p - 1])) continue;
            if (end && after < text.size() && word(text[after])) continue;
            return {p, f};
        }
    return {};
}

TEST(FormMatcher, AgreesWithPlainScan) {
    Generator g;
    g.alphabet = u"АБВГ -"_s;
    const QStringList pool = u"АБВГ АБВ АБВГА АБВГБ АБ А ГА БА ББББ ВГ АБВГАБ ГАБВ "_s.split(u' ');
    int found = 0;
    for (int round = 0; round < 5000; ++round) {
        QStringList forms;
        const int n = 1 + int(g.rng() % 5);
        for (int i = 0; i < n; ++i) forms << pool[qsizetype(g.rng() % quint32(pool.size()))];
        const bool start = g.rng() % 2, end = g.rng() % 2;
        const TFormMatcher m(forms, start, end);
        const QString text = g.text(40);
        const qsizetype from = qsizetype(g.rng() % 8);
        const TFormMatcher::Hit expected = plainFind(text, forms, start, end, from);
        const TFormMatcher::Hit got = m.find(text, from);
        const auto where = [&] {
            return (forms.join(u',') + u" in «"_s + text + u"» from "_s + QString::number(from)).toStdString();
        };
        ASSERT_EQ(got.position, expected.position) << where();
        ASSERT_EQ(got.form, expected.form) << where();
        ASSERT_EQ(m.foundIn(text), plainFind(text, forms, start, end, 0).position >= 0) << where();
        std::vector<TFormMatcher::Hit> all;
        m.findAll(text, all);
        size_t k = 0;
        for (TFormMatcher::Hit h = plainFind(text, forms, start, end, 0); h.position >= 0;
             h = plainFind(text, forms, start, end, h.position + 1), ++k) {
            ASSERT_LT(k, all.size()) << where();
            ASSERT_EQ(all[k].position, h.position) << where();
            ASSERT_EQ(all[k].form, h.form) << where();
        }
        ASSERT_EQ(k, all.size()) << where();
        found += expected.position >= 0;
    }
    EXPECT_GT(found, 1000);
    EXPECT_LT(found, 4000);
}

}  // namespace
}  // namespace velmar
