/*
 * Generates a synthetic home that comes out the same for the same seed. It writes groups.txt,
 * books.txt and an artlist.txt holding only its header into the data folder, then fills one cache
 * file per book with generated articles until a size limit is reached. TextMaker holds the only
 * random generator and is seeded once. Every draw, from building the vocabulary to each article's
 * field values, therefore comes from one sequence in a fixed order, and adding, removing or
 * reordering a draw changes all output that follows for a given seed. The returned result adds up
 * articles, text characters and the real sizes of the written cache files.
 */
#include "tools/synthetic_corpus.h"

#include "common/text_file.h"
#include "corpus/corpus.h"
#include "corpus/side_data.h"

#include <QDir>
#include <QFileInfo>

#include <limits>
#include <random>

namespace velmar::cli {

namespace {

// Used both as the number of books and as the divisor that shares the size limits evenly among
// them.
constexpr int kBooks = 60;

// Produces random words and marked-up paragraphs; all methods advance the same generator, so call
// order decides the output.
class TextMaker {
public:
    // The vocabulary is built from the seeded generator before any other draw, so it differs
    // between seeds but not between runs with the same seed.
    explicit TextMaker(quint32 seed) : m_rng(seed) {
        // A vocabulary drawn with Zipf's law, as words are in real text.
        static const char16_t* kSyllables[] = {u"ра", u"зу", u"ме", u"ни", u"по", u"ст", u"ве", u"ли",
                                               u"ко", u"го", u"сло", u"во", u"же", u"ёт", u"да", u"ны",
                                               u"при", u"ход", u"свет", u"мир", u"ка", u"ту", u"об", u"ще"};
        constexpr int kVocabulary = 120000;
        m_vocabulary.reserve(kVocabulary);
        m_cumulative.reserve(kVocabulary);
        double sum = 0;
        // Words are drawn independently and may repeat, so the same spelling can sit at several
        // ranks and add up their weights.
        for (int i = 0; i < kVocabulary; ++i) {
            QString w;
            // Each word has 1 to 5 syllables; the upper bound 23 is the last index of the 24-entry
            // syllable table and must change with it.
            for (int k = uniform(1, 5); k > 0; --k) w += QString::fromUtf16(kSyllables[uniform(0, 23)]);
            m_vocabulary.push_back(w);
            // m_cumulative holds running sums of 1/(rank+1), so the first three entries are 1, 1.5
            // and about 1.833.
            sum += 1.0 / (i + 1);
            m_cumulative.push_back(sum);
        }
    }

    // Both bounds are inclusive, so uniform(1, 5) can return 1 or 5.
    int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }
    bool chance(double p) { return std::bernoulli_distribution(p)(m_rng); }

    QString word() {
        // x is uniform over [0, total weight), where the total weight is the last running sum.
        const double x = std::uniform_real_distribution<double>(0, m_cumulative.back())(m_rng);
        // lower_bound finds the first running sum not below x. With sums 1, 1.5 and 1.833, x = 1.2
        // picks index 1.
        const auto it = std::lower_bound(m_cumulative.begin(), m_cumulative.end(), x);
        // The clamp keeps the index in range if lower_bound reaches the end.
        return m_vocabulary[size_t(std::min<std::ptrdiff_t>(it - m_cumulative.begin(), m_cumulative.size() - 1))];
    }

    // About `chars` characters of paragraphs with the markup of real articles.
    QString paragraph(int chars) {
        QString s = QStringLiteral("<p>");
        bool sentenceStart = true;
        // The length is checked before each word, so the result overshoots chars by up to one word
        // with its markup and the closing tag. For chars of 3 or less the loop never runs and the
        // result is "<p></p>".
        while (s.size() < chars) {
            QString w = word();
            // Every vocabulary word has at least one syllable, so w[0] always exists.
            if (sentenceStart) w[0] = w[0].toUpper();
            sentenceStart = false;
            // Bold is applied before the link brackets, so one word can become [[<b>Word</b>]],
            // and an appended ref sits outside both.
            if (chance(0.03)) w = QStringLiteral("<b>") + w + QStringLiteral("</b>");
            if (chance(0.01)) w = QStringLiteral("[[") + w + QStringLiteral("]]");
            if (chance(0.005)) w += QStringLiteral("<ref>") + word() + QStringLiteral("</ref>");
            s += w;
            if (chance(0.1)) {
                s += QStringLiteral(". ");
                sentenceStart = true;
            } else {
                s += u' ';
            }
            // A paragraph break follows the separator, so the trailing space or ". " stays inside
            // the closed paragraph.
            if (chance(0.01)) s += QStringLiteral("</p>\r\n<p>");
        }
        return s + QStringLiteral("</p>");
    }

private:
    std::mt19937 m_rng;
    std::vector<QString> m_vocabulary;
    std::vector<double> m_cumulative;
};

}  // namespace

// A limit of zero in size means no limit on that measure. The generator is created before any file
// is written, so the output depends only on the seed and the limits.
SyntheticResult writeSyntheticHome(const QString& home, SyntheticSize size, quint32 seed) {
    TCorpus corpus(home);
    // Creates the data folder and any missing parents before the first save.
    QDir().mkpath(corpus.folders.data());
    TextMaker text(seed);

    QStringList groups{QStringLiteral("id;name;short")};
    const char16_t* kShort[] = {u"ЗВ", u"ПТ", u"ИРС", u"ЛСТ", u"ПМ", u"УчХ"};
    for (int g = 1; g <= 6; ++g)
        groups << QStringLiteral("%1;Группа %1;%2").arg(g).arg(QString::fromUtf16(kShort[g - 1]));
    // The groups get ids 1 to 6, and kShort[g - 1] supplies each short name.
    saveStringList(groups, corpus.folders.data() + QStringLiteral("groups.txt"));

    QStringList books{QStringLiteral("id;bookname;shortname;publisher;book_order;id_group")};
    for (int b = 1; b <= kBooks; ++b)
        books << QStringLiteral("%1;Книга %1;К%1;Издательство;%1;%2").arg(b).arg((b - 1) % 6 + 1);
    saveStringList(books, corpus.folders.data() + QStringLiteral("books.txt"));

    // Limits are shared per book by integer division, and a zero limit becomes the qint64 maximum.
    // For example, 6 000 000 cache bytes allow 100 000 per book.
    const qint64 bytesPerBook = size.cacheBytes > 0 ? size.cacheBytes / kBooks : std::numeric_limits<qint64>::max();
    const qint64 charsPerBook = size.textChars > 0 ? size.textChars / kBooks : std::numeric_limits<qint64>::max();
    SyntheticResult result;
    qint32 nextId = 1;
    for (int b = 1; b <= kBooks; ++b) {
        TRecordList<TZvSearchArticle> list;
        TStream f;
        const int group = (b - 1) % 6 + 1;
        // bookBytes does not start at zero, so a per-book byte share of 4 or less yields no
        // articles for that book.
        qint64 bookBytes = 4;
        qint64 bookChars = 0;
        // Both limits are checked before each article is added, so a book stops at the first
        // article that reaches either one and can exceed it by that article.
        for (int order = 1; bookBytes < bytesPerBook && bookChars < charsPerBook; ++order) {
            // nextId is not reset per book, so article ids run 1, 2, 3... across the whole home.
            auto a = std::make_unique<TZvSearchArticle>(nextId++);
            a->id_book = b;
            a->id_order = order;
            a->id_group = group;
            a->bookname = QStringLiteral("Книга %1").arg(b);
            a->newpname = QString::number(order);
            // Groups 2 and 4 get a date-like id_par of day.month.19yy, for example "5.11.1937";
            // the other groups reuse the order number.
            a->id_par = group == 2 || group == 4
                            ? QStringLiteral("%1.%2.19%3").arg(text.uniform(1, 28)).arg(text.uniform(1, 12)).arg(text.uniform(10, 99))
                            : QString::number(order);
            a->wikititle = QStringLiteral("Книга %1, %2").arg(b).arg(order);
            a->realWikiArticleName = a->GetWikiArticleName(false);
            a->parcont1 = text.paragraph(text.uniform(200, 1000));
            a->versiondate = 39000 + text.uniform(0, 3000);
            a->izdat = QStringLiteral("Издательство");
            a->username = QStringLiteral("Редактор%1").arg(text.uniform(1, 5));
            a->lastcheck = 44000 + text.uniform(0, 900);
            if (group == 2 || group == 4) {
                a->letterfrom = QStringLiteral("Анна Тарвен");
                a->letterto = QStringLiteral("Мария Тарвен");
                // The letter date copies id_par, so it is date-like only for those two groups.
                a->letterdate = a->id_par;
            }
            // About one article in five gets a comment, and the same text is also embedded in
            // otherdataxml.
            if (text.chance(0.2)) {
                a->comments = text.paragraph(120);
                a->commentsdate = 40000.5;
                a->otherdataxml = QStringLiteral("<comments>") + CombineChangeDate(a->commentsdate) +
                                  a->comments + QStringLiteral("</comments>\r\n");
            }
            // wrds2 gets 20 to 120 strictly increasing ids, each 1 to 50 above the previous one.
            for (int w = 0, n = text.uniform(20, 120), id = 0; w < n; ++w)
                a->wrds2 << (id += text.uniform(1, 50));
            // f is never saved. Each article is written into it only to measure its serialized
            // size, and f keeps growing within the book.
            const qint64 before = f.size();
            a->WriteByte(f);
            bookBytes += f.size() - before;
            // Only the main text counts toward the character limit; comments do not.
            bookChars += a->parcont1.size();
            list.push_back(std::move(a));
        }
        result.articles += qint64(list.size());
        result.textChars += bookChars;
        SaveListToFileByte(corpus.bookCacheFile(b), list);
        // The reported byte count comes from the file on disk, not from the bookBytes estimate
        // used for stopping.
        result.cacheBytes += QFileInfo(corpus.bookCacheFile(b)).size();
    }
    saveStringList({QStringLiteral("id;artname;artstatus;shablon")}, corpus.folders.data() + QStringLiteral("artlist.txt"));
    return result;
}

}  // namespace velmar::cli
