/*
 * Answers article lookups in two ways: a fixed table that is scanned directly, and the loaded
 * corpus through two hash tables that are filled on first use. Both compare page names only after
 * NormalWikiName, so blanks and underscores match.
 */
#include "bookmarks/article_lookup.h"

#include "corpus/corpus.h"

namespace velmar {

// Trimming first keeps outer blanks from turning into underscores: " Foo bar " becomes "Foo_bar".
QString NormalWikiName(QString name) {
    name = name.trimmed();
    name.replace(u' ', u'_');
    name.replace(u'"', QStringLiteral("%22"));
    name.replace(u'&', QStringLiteral("%26"));
    return name;
}

std::optional<TArticleFacts> TTableArticles::Facts(int id) const {
    const auto it = articles.constFind(id);
    if (it == articles.constEnd()) return std::nullopt;
    return *it;
}

// Each stored name is normalized on every call, in one linear pass; when several names match, the
// hash order decides which id is returned.
int TTableArticles::ArticleIdByWikiName(const QString& wikiName) const {
    const QString want = NormalWikiName(wikiName);
    for (auto it = articles.constBegin(); it != articles.constEnd(); ++it)
        if (NormalWikiName(it->wikiName) == want) return it.key();
    return 0;
}

void TCorpusArticles::build() const {
    // A non-empty id table means the build is done. An empty corpus leaves both tables empty, so
    // each call checks again.
    if (!m_byId.isEmpty() || m_corpus.allarticles.empty()) return;
    m_byId.reserve(qsizetype(m_corpus.allarticles.size()));
    int i = 0;
    for (const auto& a : m_corpus.allarticles) {
        m_byId.insert(a->Fid, i);
        // A later article with the same normalized name overwrites the earlier one's id.
        m_byName.insert(NormalWikiName(a->GetWikiArticleName(false)), a->Fid);
        ++i;
    }
}

std::optional<TArticleFacts> TCorpusArticles::Facts(int id) const {
    build();
    const auto it = m_byId.constFind(id);
    if (it == m_byId.constEnd()) return std::nullopt;
    const TZvSearchArticle& a = *m_corpus.allarticles[size_t(*it)];
    return TArticleFacts{a.GetWikiArticleName(false), a.id_book, a.id_order};
}

int TCorpusArticles::ArticleIdByWikiName(const QString& wikiName) const {
    build();
    return m_byName.value(NormalWikiName(wikiName), 0);
}

QString TCorpusArticles::BookName(int idbook) const {
    const TZvSearchBook* b = m_corpus.book(idbook);
    return b ? b->bookname : QString();
}

}  // namespace velmar
