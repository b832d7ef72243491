#pragma once

#include "corpus/article.h"
#include "corpus/book.h"
#include "corpus/home_folders.h"

#include <QList>
#include <QSet>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace velmar {

class TEditorialDatabase;

// One book's cache file as read, before the corpus takes its articles.
struct TBookFileRead {
    bool exists = false;                 // a missing file loads nothing
    TRecordList<TZvSearchArticle> list;  // the records read whole
    QString problem;                     // names the file and the offset of the damage; empty when read whole
};
// Reads a cache file through buffer (kept for the next file: its memory is
// then ready); touches nothing else, so books can be read on several threads
// at once, each with its own buffer.
TBookFileRead ReadBookFile(const QString& file, QByteArray& buffer);

// The corpus of one program folder: the catalogue of groups and books, every
// loaded article, the index articles and the link types. They are members of
// one object rather than globals so that tests can build several independent
// corpora.
class TCorpus {
public:
    explicit TCorpus(const QString& programFolder);
    ~TCorpus();
    TCorpus(const TCorpus&) = delete;
    TCorpus& operator=(const TCorpus&) = delete;

    THomeFolders folders;

    // Catalogue.
    std::array<std::unique_ptr<TZvSearchBook>, 101> books;  // by id; 0 and unlisted ids empty
    QList<qint32> combo2idbook;                             // book ids in catalogue order
    QList<TGroupItem> groups;                               // group k is groups[k - 1]
    qint32 MaxBookID = 0;

    // Articles.
    TRecordList<TZvSearchArticle> allarticles;
    TRecordList<TZvSearchArticle> all_index_articles;
    qint32 MaxArticleID = 0;

    QStringList linktypes;  // index = link type number; "" marks a deleted type

    // Editors' database; null for a reader's installation.
    bool HasDBMode = false;
    TEditorialDatabase* database = nullptr;
    std::unique_ptr<TEditorialDatabase> ownedDatabase;  // the one opened at start, when the corpus owns it

    // Shows a message to the user (a message box in the desktop program).
    std::function<void(const QString&)> ShowMessage;

    // --- catalogue ---
    // Fills groups and books from groups.txt and books.txt (or the database)
    // and each book's article lists. Throws EConvertError naming the file and
    // line for a malformed line; the catalogue stays as far as it got.
    void LoadData2ComboBook();
    TZvSearchBook* book(qint32 id) const;
    // Position of book id in catalogue order; 0 when not listed.
    int idbook2combo(qint32 id) const;
    // A random article id; 1 when that fails.
    qint32 GetRandomArticleID() const;
    // Gives every listed book the rank of the last publisher in izdorder that
    // its publisher text contains; unmatched books keep their rank.
    void ApplyPublisherOrder(const QStringList& izdorder);

    // --- articles ---
    // Loads every listed book and the index articles. Loading goes on past a
    // book that cannot be read; the returned messages name each problem.
    // The cache files are read on two threads; the articles are taken in
    // the catalogue's order, as one by one. meanwhile, when given, runs on
    // this thread while the other reads, before this one joins in.
    QStringList LoadAllBooks(const std::function<void()>& meanwhile = {});
    // Loads one book's cache file; a missing file loads nothing. Returns the
    // problem met, or an empty string.
    QString LoadBook(qint32 idb);
    // Writes the articles of book idb, in allarticles order, to its cache
    // file. Refuses (EFileError) a book whose file could not be read whole,
    // so the articles that were not loaded are never lost. A replacement
    // stands in for the loaded article of its id (the file is then written
    // as it will be once that article is replaced).
    void SaveBook(qint32 idb, TZvSearchArticle* replacement = nullptr);
    // Saves every listed book; throws EFileError naming the books it could
    // not save, after saving the others.
    void SaveAllBooks();
    QString bookCacheFile(qint32 idb) const;
    bool bookUnreadable(qint32 idb) const { return m_unreadableBooks.contains(idb); }

    TZvSearchArticle* GetArticleByID(qint32 id) const;
    // A copy the caller owns (MakeCopy, and the reader's comment), or null.
    std::unique_ptr<TZvSearchArticle> GetArticleCopyByID(qint32 id) const;
    // The same copy of a record already at hand.
    static std::unique_ptr<TZvSearchArticle> CopyOfArticle(TZvSearchArticle& shared);
    // Gives the loaded record shared the contents of fresh. The record stays
    // where it is, so whoever holds it (views, results) sees the new contents.
    void ReplaceArticle(TZvSearchArticle& shared, TZvSearchArticle&& fresh);
    TZvSearchArticle* GetArticleByWikiName(const QString& wikiname);
    QString getwikiarticleWWWname(qint32 id) const;

    // Reloads an article from the database (editor mode) and rewrites its
    // book's cache file. The row is read whole into a copy before the loaded
    // record is replaced; a missing row throws EDatabaseError and changes
    // nothing.
    void RefreshArticle(qint32 id);
    // Store an edited article: the database when there is one, then the
    // cache file of its book.
    void UpdateTextToDB(TZvSearchArticle& a);
    void UpdateXMLToDB(TZvSearchArticle& a);

    // --- index articles ---
    TZvSearchArticle* GetIndexArticleByName(const QString& s) const;
    TZvSearchArticle* GetIndexArticleByID(qint32 id) const;
    qint32 GetMaxIndexArticle() const;
    TZvSearchArticle* InsertNewIndexArticle(const QString& s);
    void UpdateIndexArticle(TZvSearchArticle& art);
    void SaveAllIndexArticles() const;

    // --- link types ---
    // Loads selfdata/linktypes.txt, creating it with one empty line when missing.
    void LoadLinkTypes();
    void SaveLinkTypes() const;

    void showMessage(const QString& text) const;

private:
    QString loadIndexArticlesFromFile();
    // The books' cache files, read on this thread and one more; in ids' order.
    std::vector<TBookFileRead> ReadBookFiles(const QList<qint32>& ids, const std::function<void()>& meanwhile) const;
    // Appends a book's articles as read, in their order; returns the problem.
    QString takeBook(qint32 idb, TBookFileRead&& read);

    QSet<qint32> m_unreadableBooks;
};

// The letter box's duplicate marks: sets dupval ("1" a duplicate, "0" not)
// for dupid in the duplicates of article id and for id in those of article
// dupid (when it is loaded), and stores both. False, with a message, when
// article id is not loaded or a link file of the two cannot be read; nothing
// changes then.
bool SetDupeMarks(TCorpus& corpus, qint32 id, qint32 dupid, const QString& dupval);

// Appends text to the accumulator of the book's group (1 to 6); a book of
// another group adds nothing.
void CollectByBookId(const TCorpus& corpus, qint32 idbook, const QString& text,
                     std::array<QString, 6>& byGroup);

}  // namespace velmar
