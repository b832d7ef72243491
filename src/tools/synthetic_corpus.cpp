#include "tools/synthetic_corpus.h"

#include "common/text_file.h"
#include "corpus/corpus.h"
#include "corpus/side_data.h"

#include <QDir>
#include <QFileInfo>

#include <random>

namespace velmar::cli {

namespace {

constexpr int kBooks = 60;

class TextMaker {
public:
    explicit TextMaker(quint32 seed) : m_rng(seed) {}

    int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }
    bool chance(double p) { return std::bernoulli_distribution(p)(m_rng); }

    QString word() {
        static const char16_t* kSyllables[] = {u"ра", u"зу", u"ме", u"ни", u"по", u"ст", u"ве",
                                               u"ли", u"ко", u"го", u"сло", u"во", u"же", u"ёт",
                                               u"да", u"ны", u"при", u"ход", u"свет", u"мир"};
        QString w;
        const int n = uniform(1, 4);
        for (int i = 0; i < n; ++i) w += QString::fromUtf16(kSyllables[uniform(0, 19)]);
        return w;
    }

    // About `chars` characters of paragraphs with the markup of real articles.
    QString paragraph(int chars) {
        QString s = QStringLiteral("<p>");
        bool sentenceStart = true;
        while (s.size() < chars) {
            QString w = word();
            if (sentenceStart) w[0] = w[0].toUpper();
            sentenceStart = false;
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
            if (chance(0.01)) s += QStringLiteral("</p>\r\n<p>");
        }
        return s + QStringLiteral("</p>");
    }

private:
    std::mt19937 m_rng;
};

}  // namespace

qint64 writeSyntheticHome(const QString& home, qint64 targetBytes, quint32 seed) {
    TCorpus corpus(home);
    QDir().mkpath(corpus.folders.data());
    TextMaker text(seed);

    QStringList groups{QStringLiteral("id;name;short")};
    const char16_t* kShort[] = {u"ЗВ", u"ПТ", u"ИРС", u"ЛСТ", u"ПМ", u"УчХ"};
    for (int g = 1; g <= 6; ++g)
        groups << QStringLiteral("%1;Группа %1;%2").arg(g).arg(QString::fromUtf16(kShort[g - 1]));
    saveStringList(groups, corpus.folders.data() + QStringLiteral("groups.txt"));

    QStringList books{QStringLiteral("id;bookname;shortname;publisher;book_order;id_group")};
    for (int b = 1; b <= kBooks; ++b)
        books << QStringLiteral("%1;Книга %1;К%1;Издательство;%1;%2").arg(b).arg((b - 1) % 6 + 1);
    saveStringList(books, corpus.folders.data() + QStringLiteral("books.txt"));

    const qint64 perBook = targetBytes / kBooks;
    qint64 total = 0;
    qint32 nextId = 1;
    for (int b = 1; b <= kBooks; ++b) {
        TRecordList<TZvSearchArticle> list;
        TStream f;
        const int group = (b - 1) % 6 + 1;
        qint64 bookBytes = 4;
        for (int order = 1; bookBytes < perBook; ++order) {
            auto a = std::make_unique<TZvSearchArticle>(nextId++);
            a->id_book = b;
            a->id_order = order;
            a->id_group = group;
            a->bookname = QStringLiteral("Книга %1").arg(b);
            a->newpname = QString::number(order);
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
                a->letterdate = a->id_par;
            }
            if (text.chance(0.2)) {
                a->comments = text.paragraph(120);
                a->commentsdate = 40000.5;
                a->otherdataxml = QStringLiteral("<comments>") + CombineChangeDate(a->commentsdate) +
                                  a->comments + QStringLiteral("</comments>\r\n");
            }
            for (int w = 0, n = text.uniform(20, 120), id = 0; w < n; ++w)
                a->wrds2 << (id += text.uniform(1, 50));
            const qint64 before = f.size();
            a->WriteByte(f);
            bookBytes += f.size() - before;
            list.push_back(std::move(a));
        }
        SaveListToFileByte(corpus.bookCacheFile(b), list);
        total += QFileInfo(corpus.bookCacheFile(b)).size();
    }
    return total;
}

}  // namespace velmar::cli
