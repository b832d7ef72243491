#pragma once

#include <QHash>
#include <QString>

#include <optional>

namespace velmar {

class TCorpus;

// What the bookmarks need to know of an article.
struct TArticleFacts {
    QString wikiName;  // encyclopedia page name (GetWikiArticleName(false): "_" for blanks, %22, %26)
    int idbook = 0;
    int idorder = 0;
};

// Article and book lookups for the bookmark code; the corpus answers them in
// the program, a table in tests.
class TArticleLookup {
public:
    virtual ~TArticleLookup() = default;
    // The article's facts; empty when no article has this id.
    virtual std::optional<TArticleFacts> Facts(int articleId) const = 0;
    // The article whose encyclopedia page name is wikiName (blanks or "_"), or 0.
    virtual int ArticleIdByWikiName(const QString& wikiName) const = 0;
    // The name of a book; empty for an unknown id.
    virtual QString BookName(int idbook) const = 0;
};

// No articles at all: every bookmark's article is missing.
class TNoArticles : public TArticleLookup {
public:
    std::optional<TArticleFacts> Facts(int) const override { return std::nullopt; }
    int ArticleIdByWikiName(const QString&) const override { return 0; }
    QString BookName(int) const override { return {}; }
};

// A fixed table (tests, detached trees).
class TTableArticles : public TArticleLookup {
public:
    QHash<int, TArticleFacts> articles;
    QHash<int, QString> books;

    std::optional<TArticleFacts> Facts(int id) const override;
    int ArticleIdByWikiName(const QString& wikiName) const override;
    QString BookName(int idbook) const override { return books.value(idbook); }
};

// The loaded corpus; the id table is built on first use, so a tree of many
// bookmarks costs one pass over the articles, not one per bookmark.
class TCorpusArticles : public TArticleLookup {
public:
    explicit TCorpusArticles(const TCorpus& corpus) : m_corpus(corpus) {}
    std::optional<TArticleFacts> Facts(int id) const override;
    int ArticleIdByWikiName(const QString& wikiName) const override;
    QString BookName(int idbook) const override;
    // Forget the tables (articles were added or renamed).
    void Reset() {
        m_byId.clear();
        m_byName.clear();
    }

private:
    void build() const;
    const TCorpus& m_corpus;
    mutable QHash<int, int> m_byId;  // article id -> index in allarticles
    mutable QHash<QString, int> m_byName;
};

// The page name in the form used for comparisons: blanks as "_", quotes as %22.
QString NormalWikiName(QString name);

}  // namespace velmar
