/*
 * Builds and keeps one program folder's corpus. Book cache files are read on up to two threads
 * into TBookFileRead values. takeBook then moves their records into allarticles in catalogue
 * order, and records in m_unreadableBooks each book whose file was damaged. SaveBook later refuses
 * those books and rewrites the others by filtering allarticles on id_book. When HasDBMode and a
 * database are set, book ids, index titles and article refreshes come from the database; otherwise
 * they come from files under the data folder. Lookups by id or name are linear scans over the
 * loaded lists.
 */
#include "corpus/corpus.h"

#include "common/errors.h"
#include "common/text_file.h"
#include "common/text_helpers.h"
#include "corpus/editorial_database.h"
#include "corpus/sqlite_database.h"

#include <QDir>
#include <QFileInfo>
#include <QtDebug>

#include <atomic>
#include <future>
#include <system_error>

namespace velmar {

TCorpus::TCorpus(const QString& programFolder) { folders.program = normalizeFolder(programFolder); }

TCorpus::~TCorpus() = default;

void TCorpus::showMessage(const QString& text) const {
    if (ShowMessage)
        ShowMessage(text);
    else
        qWarning().noquote() << text;
}

QString TCorpus::bookCacheFile(qint32 idb) const {
    // For example, book 7 maps to "book_7.zvbook" in the data folder.
    return folders.data() + QStringLiteral("book_%1.zvbook").arg(idb);
}

QStringList TCorpus::LoadAllBooks(const std::function<void()>& meanwhile) {
    // Everything a previous load filled is reset, so calling this again does not duplicate
    // articles or keep stale unreadable marks.
    allarticles.clear();
    all_index_articles.clear();
    MaxArticleID = 0;
    m_unreadableBooks.clear();

    QStringList problems;
    const bool db = HasDBMode && database;
    const QList<qint32> ids = db ? database->BookIdsToLoad() : combo2idbook;
    std::vector<TBookFileRead> read = ReadBookFiles(ids, meanwhile);
    // The total record count is summed first, so allarticles grows once instead of once per book.
    size_t total = 0;
    for (const TBookFileRead& r : read) total += r.list.size();
    allarticles.reserve(total);
    // read has exactly one entry per id, in ids order, so the books are taken in catalogue order.
    for (qsizetype i = 0; i < ids.size(); ++i) {
        const QString problem = takeBook(ids[i], std::move(read[size_t(i)]));
        if (!problem.isEmpty()) problems << problem;
    }

    if (db) {
        // Index titles get id_book -1, the same as the rows loaded from artlist.txt.
        for (const TEditorialDatabase::IndexRow& r : database->IndexArticles()) {
            auto a = std::make_unique<TZvSearchArticle>(r.id);
            a->wikititle = r.artname;
            a->id_par = r.artstatus;
            a->parname = r.shablon;
            a->id_book = -1;
            all_index_articles.push_back(std::move(a));
        }
    } else {
        const QString problem = loadIndexArticlesFromFile();
        if (!problem.isEmpty()) problems << problem;
    }
    return problems;
}

TBookFileRead ReadBookFile(const QString& file, QByteArray& buffer) {
    TBookFileRead r;
    // A missing file gives exists false, no records and no problem, and takeBook then adds
    // nothing.
    if (!QFileInfo::exists(file)) return r;
    r.exists = true;
    try {
        readFileInto(file, buffer);
        // The records copy what they keep; the buffer serves the next book.
        TStream f(QByteArray::fromRawData(buffer.constData(), buffer.size()));
        try {
            ReadByteList(f, r.list);
        } catch (const EReadError&) {
            if (!r.list.empty()) r.list.pop_back();  // the record being read is incomplete
            throw;
        }
    } catch (const EVelmarError& e) {
        // r.list still holds the records read whole before the damage; takeBook keeps them and
        // marks the book unreadable.
        r.problem = QStringLiteral("%1: %2").arg(file, e.message());
    }
    return r;
}

std::vector<TBookFileRead> TCorpus::ReadBookFiles(const QList<qint32>& ids,
                                                  const std::function<void()>& meanwhile) const {
    std::vector<TBookFileRead> read(size_t(ids.size()));
    // Both threads take the next book not yet taken; each book is read by
    // one of them into its own place, so the order is the list's.
    std::atomic<qsizetype> next = 0;
    auto work = [&] {
        QByteArray buffer;
        for (qsizetype i; (i = next++) < ids.size();) read[size_t(i)] = ReadBookFile(bookCacheFile(ids[i]), buffer);
    };
    std::future<void> helper;
    // With a single book and no meanwhile, a second thread would sit idle, so this thread reads
    // alone.
    if (ids.size() > 1 || meanwhile) {
        try {
            // If the thread cannot be started, helper stays invalid and work below reads every
            // book.
            helper = std::async(std::launch::async, work);
        } catch (const std::system_error&) {
            // No second thread: this one reads them all.
        }
    }
    try {
        if (meanwhile) meanwhile();
        work();
    } catch (...) {
        next = ids.size();  // the helper stops after its current book
        if (helper.valid()) helper.wait();
        throw;
    }
    if (helper.valid()) helper.get();  // rethrows what the helper met (out of memory)
    return read;
}

namespace {

// Short fields repeat from article to article (book title, publisher, editor,
// letter writers); sharing one copy keeps the loaded corpus small. Comparing
// with the neighbour is enough for the order in which books are kept.
void shareRepeatedStrings(TZvSearchArticle& a, const TZvSearchArticle* prev, const TZvSearchBook* b) {
    // Assigning the equal book string makes both QStrings share one buffer; the text itself does
    // not change.
    if (b && a.bookname == b->bookname) a.bookname = b->bookname;
    if (b && a.izdat == b->bookizd) a.izdat = b->bookizd;
    if (!prev) return;
    for (QString TZvSearchArticle::*field :
         {&TZvSearchArticle::bookname, &TZvSearchArticle::izdat, &TZvSearchArticle::username,
          &TZvSearchArticle::letterfrom, &TZvSearchArticle::letterto, &TZvSearchArticle::letterfromaddr,
          &TZvSearchArticle::lettertoaddr, &TZvSearchArticle::letterizd}) {
        QString& s = a.*field;
        const QString& p = prev->*field;
        // The equality test runs only for non-empty fields not already shared, so a run of
        // articles from one editor ends up with one copy of the name.
        if (!s.isEmpty() && !s.isSharedWith(p) && s == p) s = p;
    }
}

}  // namespace

QString TCorpus::LoadBook(qint32 idb) {
    QByteArray buffer;
    return takeBook(idb, ReadBookFile(bookCacheFile(idb), buffer));
}

QString TCorpus::takeBook(qint32 idb, TBookFileRead&& read) {
    const QString file = bookCacheFile(idb);
    // The old mark is dropped first, so reloading a book whose file is now whole makes it savable
    // again.
    m_unreadableBooks.remove(idb);
    if (!read.exists) return {};

    TRecordList<TZvSearchArticle> list = std::move(read.list);
    QString problem = std::move(read.problem);
    // A damaged file still contributes the records read whole, but the mark makes SaveBook refuse
    // to overwrite the file.
    if (!problem.isEmpty()) m_unreadableBooks.insert(idb);

    const TZvSearchArticle* prev = nullptr;
    for (const auto& a : list) {
        const TZvSearchBook* b = book(a->id_book);
        // An article of a book the catalogue does not list keeps its stored group.
        if (b) a->id_group = b->id_group;
        // MaxArticleID grows across all books taken since the last LoadAllBooks reset.
        MaxArticleID = std::max(MaxArticleID, a->Fid);
        shareRepeatedStrings(*a, prev, b);
        prev = a.get();
    }

    // Files of the first format are upgraded at once, with exactly the
    // records read from them.
    if (problem.isEmpty() && !list.empty() && list.back()->SavedVersion == 1) {
        try {
            SaveListToFileByte(file, list);
        } catch (const EVelmarError& e) {
            problem = QStringLiteral("%1: could not upgrade the file: %2").arg(file, e.message());
        }
    }

    allarticles.reserve(allarticles.size() + list.size());
    for (auto& a : list) allarticles.push_back(std::move(a));
    return problem;
}

void TCorpus::SaveBook(qint32 idb, TZvSearchArticle* replacement) {
    const QString file = bookCacheFile(idb);
    // Writing such a file would keep only the loaded records and drop the ones that could not be
    // read.
    if (m_unreadableBooks.contains(idb))
        throw EFileError(QStringLiteral("%1 was not read completely at start; it is left as it is "
                                        "so that the articles not loaded are not lost")
                             .arg(file));
    // The replacement stands in by Fid, so its id_book decides which book it is written to.
    auto stored = [replacement](TZvSearchArticle* a) {
        return replacement && a->Fid == replacement->Fid ? replacement : a;
    };
    // The book's records found in one pass over the corpus.
    std::vector<TZvSearchArticle*> records;
    for (const auto& a : allarticles)
        if (TZvSearchArticle* r = stored(a.get()); r->id_book == idb) records.push_back(r);
    TStream f;
    // The count is written before the records.
    WriteInteger(f, qint32(records.size()));
    for (TZvSearchArticle* r : records) r->WriteByte(f);
    QDir().mkpath(folders.data());
    // The file is written as a whole, so an interrupted save leaves the previous file.
    writeFileAtomically(file, f.data());
}

void TCorpus::SaveAllBooks() {
    // Every book that can be saved is saved; the ones refused are named after.
    QStringList refused;
    for (qint32 id : combo2idbook) {
        // Ids of 0 or below are skipped.
        if (id <= 0) continue;
        try {
            SaveBook(id);
        } catch (const EVelmarError& e) {
            refused << e.message();
        }
    }
    // Each refusal message takes one line of the thrown message.
    if (!refused.isEmpty()) throw EFileError(refused.join(u'\n'));
}

// A linear scan; the first article with this Fid wins.
TZvSearchArticle* TCorpus::GetArticleByID(qint32 id) const {
    for (const auto& a : allarticles)
        if (a->Fid == id) return a.get();
    return nullptr;
}

std::unique_ptr<TZvSearchArticle> TCorpus::GetArticleCopyByID(qint32 id) const {
    TZvSearchArticle* shared = GetArticleByID(id);
    return shared ? CopyOfArticle(*shared) : nullptr;
}

std::unique_ptr<TZvSearchArticle> TCorpus::CopyOfArticle(TZvSearchArticle& shared) {
    auto copy = std::make_unique<TZvSearchArticle>();
    shared.MakeCopy(*copy);
    copy->selfcomments = shared.selfcomments;  // not in the cache encoding
    return copy;
}

void TCorpus::ReplaceArticle(TZvSearchArticle& shared, TZvSearchArticle&& fresh) {
    // Without this check, a self-move assignment could leave the record empty.
    if (&shared == &fresh) return;
    shared = std::move(fresh);
}

TZvSearchArticle* TCorpus::GetArticleByWikiName(const QString& wikiname) {
    // The name is trimmed and its spaces become underscores, e.g. " Foo bar " becomes "Foo_bar".
    QString name = wikiname.trimmed();
    name.replace(u' ', u'_');
    const QString quote = QStringLiteral("%22");
    for (const auto& a : allarticles) {
        // The normalised title is computed once and cached on the article.
        if (a->realWikiArticleName.isEmpty()) {
            a->realWikiArticleName = a->wikititle.trimmed();
            a->realWikiArticleName.replace(u' ', u'_');
        }
        // An encoded quote is decoded before comparing, e.g. "A%22B%22" becomes A"B".
        if (a->realWikiArticleName.contains(quote)) a->realWikiArticleName.replace(quote, QStringLiteral("\""));
        if (a->realWikiArticleName == name) return a.get();
    }
    return nullptr;
}

QString TCorpus::getwikiarticleWWWname(qint32 id) const {
    const TZvSearchArticle* a = GetArticleByID(id);
    return a ? a->GetWikiArticleName(false) : QString();
}

void TCorpus::RefreshArticle(qint32 id) {
    TZvSearchArticle* a = GetArticleByID(id);
    if (!a) return;
    // Without a database, the loaded record is already current, so only its book's file is
    // rewritten.
    if (!HasDBMode || !database) {
        SaveBook(a->id_book);
        return;
    }
    // The row is loaded into a copy, so a missing row throws before the loaded record changes.
    std::unique_ptr<TZvSearchArticle> fresh = GetArticleCopyByID(id);
    if (!database->LoadArticle(*fresh))
        throw EDatabaseError(QStringLiteral("Статьи %1 нет в базе данных.").arg(id));
    const qint32 oldBook = a->id_book;
    // The database is the master copy: the record follows it even when the
    // cache file cannot be written.
    ReplaceArticle(*a, std::move(*fresh));
    // If the article moved to another book, the old book is rewritten too; SaveBook filters by
    // id_book, so the article drops out of the old file.
    if (a->id_book != oldBook) SaveBook(oldBook);
    SaveBook(a->id_book);
}

void TCorpus::UpdateTextToDB(TZvSearchArticle& a) {
    // The database is written first, because RefreshArticle then reloads the article from it.
    if (HasDBMode && database) database->UpdateText(a.Fid, a.parcont1, a.versiondate, a.CombineXML(*this));
    RefreshArticle(a.Fid);
}

void TCorpus::UpdateXMLToDB(TZvSearchArticle& a) {
    if (HasDBMode && database) database->UpdateXML(a.Fid, a.CombineXML(*this));
    // The link file is rewritten only from links read from it; one that
    // cannot be read is reported and left as it is.
    if (a.EnsureIntraLinks(*this)) a.UpdateLinksToFile(*this);
    RefreshArticle(a.Fid);
}

bool SetDupeMarks(TCorpus& corpus, qint32 id, qint32 dupid, const QString& dupval) {
    TZvSearchArticle* a = corpus.GetArticleByID(id);
    if (!a) {
        corpus.showMessage(QStringLiteral("Действие отменено. Статья %1 не найдена.").arg(id));
        return false;
    }
    TZvSearchArticle* dup = corpus.GetArticleByID(dupid);
    // Both link files are read before either article changes, so a refusal
    // never leaves one of the two marked.
    if (!a->EnsureIntraLinks(corpus) || (dup && !dup->EnsureIntraLinks(corpus))) return false;
    // dup is marked before a; if marking dup fails, a is left unchanged.
    if (dup && !dup->SetDupeForID(corpus, QString::number(id), dupval)) return false;
    return a->SetDupeForID(corpus, QString::number(dupid), dupval);
}

// --- index articles ---

namespace {

// Only ASCII a to z are raised, so "wiki" becomes "WIKI" but other letters, Cyrillic included,
// keep their case. Name lookups therefore ignore case only for Latin letters.
QString latinUpper(QString s) {
    for (QChar& c : s)
        if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - 0x20);
    return s;
}

// The same header is written back by SaveAllIndexArticles.
const QString kArtlistHeader = QStringLiteral("id;artname;artstatus;shablon");

}  // namespace

QString TCorpus::loadIndexArticlesFromFile() {
    const QString file = folders.data() + QStringLiteral("artlist.txt");
    QStringList lines;
    try {
        lines = loadStringList(file);
    } catch (const EFileError& e) {
        return e.message() + QStringLiteral(" (the list of encyclopedia titles stays empty)");
    }
    QStringList problems;
    // Starting at 1 skips the header line.
    for (int i = 1; i < lines.size(); ++i) {
        QString rest = lines[i];
        if (rest.trimmed().isEmpty()) continue;
        bool ok = false;
        // Successive calls on rest take the fields in order: id, title, status, template.
        const QString idText = GetNextCSVVal(rest);
        const qint32 id = idText.trimmed().toInt(&ok);
        if (!ok) {
            // i + 1 turns the list index into a 1-based line number of the file.
            problems << QStringLiteral("%1, line %2: '%3' is not a valid id; the line is skipped")
                            .arg(file)
                            .arg(i + 1)
                            .arg(idText);
            continue;
        }
        auto a = std::make_unique<TZvSearchArticle>(id);
        a->id_book = -1;
        a->wikititle = GetNextCSVVal(rest);
        a->id_par = GetNextCSVVal(rest);
        a->parname = GetNextCSVVal(rest);
        all_index_articles.push_back(std::move(a));
    }
    return problems.join(u'\n');
}

TZvSearchArticle* TCorpus::GetIndexArticleByName(const QString& s) const {
    const QString key = latinUpper(s);
    for (const auto& a : all_index_articles)
        if (latinUpper(a->wikititle) == key) return a.get();
    return nullptr;
}

TZvSearchArticle* TCorpus::GetIndexArticleByID(qint32 id) const {
    for (const auto& a : all_index_articles)
        if (a->Fid == id) return a.get();
    return nullptr;
}

qint32 TCorpus::GetMaxIndexArticle() const {
    qint32 m = 0;
    for (const auto& a : all_index_articles) m = std::max(m, a->Fid);
    return m;
}

TZvSearchArticle* TCorpus::InsertNewIndexArticle(const QString& s) {
    const bool db = HasDBMode && database;
    // Without a database the id is one above the highest loaded, e.g. 41 gives 42.
    auto a = std::make_unique<TZvSearchArticle>(db ? database->InsertIndexArticle(s) : GetMaxIndexArticle() + 1);
    a->id_book = -1;
    a->wikititle = s;
    // Status 1 and template flag 0, the same values the database insertion uses.
    a->id_par = QStringLiteral("1");
    a->parname = QStringLiteral("0");
    all_index_articles.push_back(std::move(a));
    // In file mode, artlist.txt is rewritten in full on every insertion.
    if (!db) SaveAllIndexArticles();
    return all_index_articles.back().get();
}

void TCorpus::UpdateIndexArticle(TZvSearchArticle& art) {
    if (HasDBMode && database)
        database->UpdateIndexArticle(art.Fid, art.wikititle, art.id_par);
    else
        SaveAllIndexArticles();
}

void TCorpus::SaveAllIndexArticles() const {
    QStringList lines{kArtlistHeader};
    for (const auto& a : all_index_articles)
        lines << QString::number(a->Fid) + u';' + a->wikititle + u';' + a->id_par + u';' + a->parname;
    QDir().mkpath(folders.data());
    // The folder is created first, so a fresh home can be saved.
    saveStringList(lines, folders.data() + QStringLiteral("artlist.txt"));
}

// --- link types ---

void TCorpus::LoadLinkTypes() {
    const QString file = folders.selfdata() + QStringLiteral("linktypes.txt");
    if (!QFileInfo::exists(file)) {
        // Type numbers start at 1, so entry 0 is an empty placeholder; the file is created at once
        // with that one entry.
        linktypes = QStringList{QString()};
        SaveLinkTypes();
        return;
    }
    linktypes = loadStringList(file);
    // An empty file gets the same placeholder, so existing type numbers keep their indexes.
    if (linktypes.isEmpty()) linktypes << QString();  // type numbers start at 1
}

void TCorpus::SaveLinkTypes() const {
    QDir().mkpath(folders.selfdata());
    saveStringList(linktypes, folders.selfdata() + QStringLiteral("linktypes.txt"));
}

}  // namespace velmar
