/*
 * Writes a synthetic corpus into a folder: a catalogue of six groups and the requested books, an
 * artlist of 500 index titles, and one prepared-text file per book. All randomness comes from one
 * seeded Mersenne Twister shared through Random, so the order of every draw is part of the output,
 * and moving or adding a draw changes the files. WordSource picks words with Zipf weights from the
 * given vocabulary or from made-up syllable words. TextMaker builds sentences and paragraphs with
 * markup and links from those words. GenerateCorpus splits the character budget evenly over the
 * books and writes articles until each book's share is met.
 */
#include "editorial/corpus_generator.h"

#include "common/text_file.h"
#include "common/errors.h"

#include <QDir>

#include <cmath>
#include <random>

namespace velmar {

namespace {

// Distributions of our own, so the output is the same with any standard library.
class Random {
public:
    explicit Random(quint32 seed) : m_rng(seed) {}
    quint32 next() { return quint32(m_rng()); }
    // Both ends are included: uniform(1, 4) takes next() % 4 and adds 1.
    int uniform(int lo, int hi) { return lo + int(next() % quint32(hi - lo + 1)); }
    // Dividing by 2^32 gives a value in [0, 1), so chance(p) is true for about a fraction p of the
    // draws.
    double unit() { return double(next()) / 4294967296.0; }
    bool chance(double p) { return unit() < p; }

private:
    std::mt19937 m_rng;
};

class WordSource {
public:
    // With no vocabulary it makes 60000 words of one to four syllables from the sixteen listed
    // ones. Duplicates are kept as separate entries.
    WordSource(QStringList vocabulary, Random& rng) : m_rng(rng) {
        if (vocabulary.isEmpty()) {
            static const char16_t* kSyllables[] = {u"ра", u"зу", u"ме", u"ни", u"по", u"ст", u"ве", u"ли",
                                                   u"ко", u"го", u"сло", u"во", u"же", u"ёт", u"да", u"ны"};
            for (int i = 0; i < 60000; ++i) {
                QString w;
                for (int k = rng.uniform(1, 4); k > 0; --k) w += QString::fromUtf16(kSyllables[rng.uniform(0, 15)]);
                vocabulary << w;
            }
        }
        // The most frequent words are a random few, not the lexicon's first lines.
        for (qsizetype i = vocabulary.size() - 1; i > 0; --i) vocabulary.swapItemsAt(i, qsizetype(rng.next() % quint32(i + 1)));
        m_words = vocabulary;
        double sum = 0;
        m_cumulative.reserve(size_t(m_words.size()));
        // Rank i has weight 1/(i+1), and the running sums are stored. Three words give 1, 1.5 and
        // 1.833, so the first word is drawn over half the time.
        for (qsizetype i = 0; i < m_words.size(); ++i) m_cumulative.push_back(sum += 1.0 / double(i + 1));
    }

    QString word() {
        // x lies in [0, total). lower_bound finds the first sum not below x: with 1, 1.5 and
        // 1.833, an x of 1.2 picks the second word.
        const double x = m_rng.unit() * m_cumulative.back();
        const auto it = std::lower_bound(m_cumulative.begin(), m_cumulative.end(), x);
        return m_words[qsizetype(std::min<std::ptrdiff_t>(it - m_cumulative.begin(), m_words.size() - 1))].toLower();
    }

private:
    Random& m_rng;
    QStringList m_words;
    std::vector<double> m_cumulative;
};

// Lines that begin like the format's own markers ("--- ", "[") or with a backslash get a backslash
// in front.
QString escapeLine(const QString& line) {
    return (line.startsWith(QStringLiteral("--- ")) || line.startsWith(u'[') || line.startsWith(u'\\')) ? u'\\' + line : line;
}

class TextMaker {
public:
    // indexTitles bounds the targets of the index-title links that sentence writes.
    TextMaker(WordSource& words, Random& rng, int indexTitles) : m_words(words), m_rng(rng), m_titles(indexTitles) {}

    QString sentence(qint32 maxArticle) {
        QString s;
        const int n = m_rng.uniform(4, 18);
        for (int i = 0; i < n; ++i) {
            QString w = m_words.word();
            if (i == 0 && !w.isEmpty()) w[0] = w[0].toUpper();
            // The markup choices form a chain: a later one is tried only when the earlier ones
            // fail, so at most one applies to a word.
            if (m_rng.chance(0.02)) w = QStringLiteral("<b>") + w + QStringLiteral("</b>");
            else if (m_rng.chance(0.015)) w = QStringLiteral("<i>") + w + QStringLiteral("</i>");
            else if (m_rng.chance(0.01)) w = QStringLiteral("[[#%1#|%2]]").arg(m_rng.uniform(1, m_titles)).arg(w);
            else if (m_rng.chance(0.003) && maxArticle > 1) w = QStringLiteral("[[#artid%1#|%2]]").arg(m_rng.uniform(1, maxArticle)).arg(w);
            else if (m_rng.chance(0.005)) w.replace(u'о', QStringLiteral("&#243;"));  // a stress mark
            s += w;
            if (i + 1 < n) s += m_rng.chance(0.004) ? QStringLiteral("&nbsp;") : m_rng.chance(0.06) ? QStringLiteral(", ") : m_rng.chance(0.01) ? QStringLiteral(" &#8212; ") : QStringLiteral(" ");
        }
        // About one sentence in a hundred gets a two-word footnote before its final mark.
        if (m_rng.chance(0.01)) s += QStringLiteral("<ref>") + m_words.word() + u' ' + m_words.word() + QStringLiteral("</ref>");
        return s + (m_rng.chance(0.1) ? u'!' : u'.');
    }

    // Paragraphs of a few sentences until about `chars` characters.
    QStringList article(int chars, qint32 maxArticle) {
        QStringList lines;
        // The rare heading line is not counted towards `chars`.
        if (m_rng.chance(0.05)) lines << QStringLiteral("== ") + m_words.word() + u' ' + m_words.word() + QStringLiteral(" ==");
        qsizetype size = 0;
        while (size < chars) {
            QString p = QStringLiteral("<p>");
            // The loop test holds on the first pass because size < chars, so every paragraph gets
            // at least one sentence.
            for (int k = m_rng.uniform(1, 4); k > 0 && size + p.size() < chars + 40; --k) p += sentence(maxArticle) + u' ';
            p = p.trimmed() + QStringLiteral("</p>");
            size += p.size();
            lines << p;
        }
        return lines;
    }

private:
    WordSource& m_words;
    Random& m_rng;
    int m_titles;
};

}  // namespace

TGeneratorReport GenerateCorpus(const TGeneratorOptions& o, const QString& folder) {
    // The character budget must be positive and the book count must lie from 1 to 100.
    if (o.chars <= 0 || o.books < 1 || o.books > 100) throw EVelmarError(QStringLiteral("nothing to generate"));
    Random rng(o.seed);
    WordSource words(o.vocabulary, rng);
    constexpr int kIndexTitles = 500;
    TextMaker text(words, rng, kIndexTitles);
    const QDir dir(folder);
    QDir().mkpath(dir.filePath(QStringLiteral("books")));

    static const char16_t* kShort[] = {u"ЗВ", u"ПТ", u"ИРС", u"ЛСТ", u"ПМ", u"УчХ"};
    QStringList cat;
    for (int g = 1; g <= 6; ++g)
        cat << QStringLiteral("[group]") << QStringLiteral("id: %1").arg(g) << QStringLiteral("name: Группа %1").arg(g)
            << QStringLiteral("short: ") + QString::fromUtf16(kShort[g - 1]) << QString();
    // The publisher cycles 1 to 5 and the group cycles 1 to 6: book 7 gets publisher 3 and group
    // 1.
    for (int b = 1; b <= o.books; ++b)
        cat << QStringLiteral("[book]") << QStringLiteral("id: %1").arg(b) << QStringLiteral("name: Книга %1").arg(b)
            << QStringLiteral("short: К%1").arg(b) << QStringLiteral("publisher: Издательство %1").arg(b % 5 + 1)
            << QStringLiteral("order: %1").arg(b) << QStringLiteral("group: %1").arg((b - 1) % 6 + 1) << QString();
    writeFileAtomically(dir.filePath(QStringLiteral("catalogue.txt")), cat.join(u'\n').toUtf8());

    QStringList artlist;
    // Each index title is a line "id;word word;1;0", with ids 1 to 500.
    for (int i = 1; i <= kIndexTitles; ++i) artlist << QStringLiteral("%1;%2 %3;1;0").arg(i).arg(words.word(), words.word());
    writeFileAtomically(dir.filePath(QStringLiteral("artlist.txt")), (artlist.join(u'\n') + u'\n').toUtf8());

    TGeneratorReport report;
    report.books = o.books;
    // Integer division drops the remainder: 30,000,000 characters over 60 books gives 500,000
    // each.
    const qint64 perBook = o.chars / o.books;
    qint32 nextId = 1;
    for (int b = 1; b <= o.books; ++b) {
        const int group = (b - 1) % 6 + 1;
        // Only books of groups 2 and 4 hold letters with sender, recipient and date fields.
        const bool letters = group == 2 || group == 4;
        QStringList out{QStringLiteral("[book]"), QStringLiteral("id: %1").arg(b)};
        qint64 chars = 0;
        qsizetype pendingPair = -1;  // the duplicate line of a letter whose pair is still to come
        // Articles are added until the counted characters reach the book's share, so a book can go
        // slightly over it.
        for (int order = 1; chars < perBook; ++order) {
            const qint32 id = nextId++;
            // The last article of a book takes only what is left of its share.
            const int length = int(std::min<qint64>(rng.uniform(100, 900), std::max<qint64>(40, perBook - chars)));
            // Passing id - 1 lets artid links point only at articles already written.
            const QStringList body = text.article(length, id - 1);
            out << QString() << QStringLiteral("[article]") << QStringLiteral("id: %1").arg(id);
            if (letters) {
                // The date is dd.mm.19yy with a two-digit day and month, for example 07.03.1925.
                const QString date = QStringLiteral("%1.%2.19%3")
                                         .arg(rng.uniform(1, 28), 2, 10, QLatin1Char('0'))
                                         .arg(rng.uniform(1, 12), 2, 10, QLatin1Char('0'))
                                         .arg(rng.uniform(20, 39));
                out << QStringLiteral("id_par: ") + date << QStringLiteral("letterfrom: Анна Тарвен")
                    << QStringLiteral("letterto: Мария Тарвен") << QStringLiteral("letterdate: ") + date
                    << QStringLiteral("letterizd: Издательство %1").arg(b % 5 + 1)
                    << QStringLiteral("wikititle: Письмо от %1 (%2)").arg(date).arg(id);
                // Every tenth letter is printed twice: the pair lists each other.
                if (order % 10 == 1) {
                    // The index of the first letter's duplicate line is kept so the line can be
                    // removed if its partner never comes.
                    pendingPair = out.size();
                    // Orders 1 and 2, 11 and 12, and so on pair up. The first lists id + 1 with
                    // flag 0, the second lists id - 1 with flag 1, and each has a random score
                    // from 75 to 98.
                    out << QStringLiteral("duplicate: %1 | %2 | 0 | Письмо %1").arg(id + 1).arg(rng.uniform(75, 98));
                }
                if (order % 10 == 2) {
                    out << QStringLiteral("duplicate: %1 | %2 | 1 | Письмо %1").arg(id - 1).arg(rng.uniform(75, 98));
                    pendingPair = -1;
                }
            } else {
                // Articles that are not letters use their position in the book as both id_par and
                // newpname.
                out << QStringLiteral("id_par: %1").arg(order) << QStringLiteral("newpname: %1").arg(order);
            }
            out << QStringLiteral("versiondate: %1.%2.20%3")
                       .arg(rng.uniform(1, 28), 2, 10, QLatin1Char('0'))
                       .arg(rng.uniform(1, 12), 2, 10, QLatin1Char('0'))
                       .arg(rng.uniform(8, 16), 2, 10, QLatin1Char('0'));
            out << QStringLiteral("--- text");
            for (const QString& l : body) {
                out << escapeLine(l);
                // Each line counts as its unescaped length plus two towards the book's share.
                chars += l.size() + 2;
            }
            // About one article in ten gets a comment section with a fixed timestamp and one
            // sentence.
            if (rng.chance(0.1)) {
                out << QStringLiteral("--- comments 05.01.2010 12:00:00") << QStringLiteral("<p>") + text.sentence(id) + QStringLiteral("</p>");
            }
            ++report.articles;
        }
        // The pair is dropped when the book ended after the first letter of a pair, so no
        // duplicate points outside its book.
        if (pendingPair >= 0) out.removeAt(pendingPair);  // the book ended before the pair: letters pair within a book
        // The report adds up the counted characters, not the size of the written files.
        report.chars += chars;
        // Book files are named with a three-digit zero-padded number, for example
        // books/book-007.txt.
        writeFileAtomically(dir.filePath(QStringLiteral("books/book-%1.txt").arg(b, 3, 10, QLatin1Char('0'))),
                            (out.join(u'\n') + u'\n').toUtf8());
    }
    return report;
}

}  // namespace velmar
