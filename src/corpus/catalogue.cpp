// The catalogue of groups and books: groups.txt, books.txt and the per-book
// article lists, or the editors' database.
#include "common/errors.h"
#include "common/text_file.h"
#include "common/text_helpers.h"
#include "corpus/corpus.h"
#include "corpus/editorial_database.h"

#include <QFileInfo>
#include <QRandomGenerator>

namespace velmar {

namespace {

// One ";"-separated catalogue line, cut into fields with line-aware errors.
class CsvLine {
public:
    CsvLine(QString text, QString file, int lineNo)
        : m_rest(std::move(text)), m_file(std::move(file)), m_line(lineNo) {}

    // The call that finds no ";" left in the rest marks the line done, so any later call throws
    // with file and line; e.g. a books.txt line of four fields fails on the book order.
    QString text() {
        if (m_done) fail(QStringLiteral("too few fields"));
        m_done = !m_rest.contains(u';');
        return GetNextCSVVal(m_rest);
    }
    qint32 integer(const char* what) {
        const QString v = text();
        bool ok = false;
        // Spaces around the number are accepted; an empty or non-numeric field throws quoting the
        // raw text.
        const qint32 n = v.trimmed().toInt(&ok);
        if (!ok) fail(QStringLiteral("'%1' is not a valid %2").arg(v, QLatin1String(what)));
        return n;
    }
    [[noreturn]] void fail(const QString& why) const {
        throw EConvertError(QStringLiteral("%1, line %2: %3").arg(m_file).arg(m_line).arg(why));
    }

private:
    QString m_rest;
    bool m_done = false;
    QString m_file;
    int m_line;
};

// Reads the book's display names and ids from book<id>.lst and ids<id>.lst in the data folder; a
// missing file leaves that list as it was.
void loadArticleLists(TZvSearchBook& b, const QString& dataFolder) {
    const QString names = dataFolder + QStringLiteral("book%1.lst").arg(b.id);
    const QString ids = dataFolder + QStringLiteral("ids%1.lst").arg(b.id);
    if (QFileInfo::exists(names)) b.slist = loadStringList(names);
    if (QFileInfo::exists(ids)) b.sparids = loadStringList(ids);
}

}  // namespace

TZvSearchBook* TCorpus::book(qint32 id) const {
    // Ids 0..100 index the fixed table directly; any other id, or an empty slot, gives null.
    return (id >= 0 && id <= 100) ? books[size_t(id)].get() : nullptr;
}

void TCorpus::LoadData2ComboBook() {
    // Everything is cleared first, so a reload drops books and groups no longer listed.
    combo2idbook.clear();
    groups.clear();
    for (auto& b : books) b.reset();
    MaxBookID = 0;

    // Refuses ids outside 1..100 and repeated ids before storing; both callers pass a fail that
    // throws, so a refused book never reaches the table or combo2idbook.
    auto addBook = [this](std::unique_ptr<TZvSearchBook> b, const std::function<void(const QString&)>& fail) {
        if (b->id < 1 || b->id > 100) fail(QStringLiteral("book id %1 is outside 1..100").arg(b->id));
        if (books[size_t(b->id)]) fail(QStringLiteral("book id %1 is listed twice").arg(b->id));
        combo2idbook.append(b->id);
        MaxBookID = std::max(MaxBookID, b->id);
        loadArticleLists(*b, folders.data());
        books[size_t(b->id)] = std::move(b);
    };

    // Database mode never reads groups.txt or books.txt, though the article lists still come from
    // the data folder.
    if (HasDBMode && database) {
        for (const TGroupItem& g : database->ActiveGroups())
            groups.append(TGroupItem{g.id, g.name, g.short_.trimmed()});
        for (const TEditorialDatabase::BookRow& r : database->ActiveBooks()) {
            auto b = std::make_unique<TZvSearchBook>();
            b->id = r.id;
            b->bookname = r.bookname;
            b->id_group = r.id_group;
            b->book_order = r.id_order;
            b->shortname = r.shortname.trimmed();
            b->bookizd = r.izdname;
            addBook(std::move(b), [](const QString& why) { throw EConvertError(why); });
        }
        return;
    }

    const QString groupsFile = folders.data() + QStringLiteral("groups.txt");
    const QStringList groupLines = loadStringList(groupsFile);
    for (int i = 1; i < groupLines.size(); ++i) {
        if (groupLines[i].trimmed().isEmpty()) continue;
        CsvLine line(groupLines[i], QStringLiteral("groups.txt"), i + 1);
        TGroupItem g;
        g.id = line.integer("group id");
        g.name = line.text();
        g.short_ = line.text();
        groups.append(g);
    }

    const QStringList bookLines = loadStringList(folders.data() + QStringLiteral("books.txt"));
    for (int i = 1; i < bookLines.size(); ++i) {
        if (bookLines[i].trimmed().isEmpty()) continue;
        CsvLine line(bookLines[i], QStringLiteral("books.txt"), i + 1);
        auto b = std::make_unique<TZvSearchBook>();
        b->id = line.integer("book id");
        b->bookname = line.text();
        b->shortname = line.text();
        b->bookizd = line.text();
        b->book_order = line.integer("book order");
        b->id_group = line.integer("group id");
        addBook(std::move(b), [&line](const QString& why) { line.fail(why); });
    }
}

// An unknown id maps to combo index 0.
int TCorpus::idbook2combo(qint32 id) const {
    const qsizetype i = combo2idbook.indexOf(id);
    return i < 0 ? 0 : int(i);
}

qint32 TCorpus::GetRandomArticleID() const {
    // Returns 1 whenever no id can be picked: no books, a book with no ids, or an id that is not a
    // number.
    if (combo2idbook.isEmpty()) return 1;
    auto* rng = QRandomGenerator::global();
    const TZvSearchBook* b = book(combo2idbook[rng->bounded(int(combo2idbook.size()))]);
    if (!b || b->sparids.isEmpty()) return 1;
    bool ok = false;
    const qint32 id = b->sparids[rng->bounded(int(b->sparids.size()))].trimmed().toInt(&ok);
    return ok ? id : 1;
}

void TCorpus::ApplyPublisherOrder(const QStringList& izdorder) {
    for (qint32 id : combo2idbook) {
        TZvSearchBook* b = book(id);
        if (!b) continue;
        // Scans from the end, so a book matching several publisher names gets the last index; e.g.
        // order [A, B] and bookizd "A B" give 1. A book matching none keeps its old value.
        for (qsizetype i = izdorder.size() - 1; i >= 0; --i) {
            if (!izdorder[i].isEmpty() && b->bookizd.contains(izdorder[i])) {
                b->PublishOrderID = qint32(i);
                break;
            }
        }
    }
}

void CollectByBookId(const TCorpus& corpus, qint32 idbook, const QString& text,
                     std::array<QString, 6>& byGroup) {
    const TZvSearchBook* b = corpus.book(idbook);
    // Groups 1..6 map to slots 0..5; unknown books and other groups add nothing.
    if (b && b->id_group >= 1 && b->id_group <= 6) byGroup[size_t(b->id_group - 1)] += text;
}

}  // namespace velmar
