#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <future>
#include <memory>
#include <vector>

namespace velmar {

class TStartGate;

class TCorpus;
class TSearchElement;
class TSrchWord;

// A set of articles, each named by its place in the corpus's article list.
class TArticleSet {
public:
    TArticleSet() = default;
    TArticleSet(size_t count, bool all);

    size_t size() const { return m_count; }
    bool has(size_t i) const { return i < m_count && (m_bits[i >> 6] >> (i & 63)) & 1; }
    void add(size_t i) {
        if (i < m_count) m_bits[i >> 6] |= quint64(1) << (i & 63);
    }
    bool empty() const;
    size_t countSet() const;
    TArticleSet& operator&=(const TArticleSet& o);
    TArticleSet& operator|=(const TArticleSet& o);
    TArticleSet& subtract(const TArticleSet& o);
    void invert();

    // Calls f(place) for every member, in ascending order.
    template <class F>
    void forEach(F&& f) const {
        for (size_t w = 0; w < m_bits.size(); ++w)
            for (quint64 bits = m_bits[w]; bits; bits &= bits - 1) f((w << 6) + size_t(__builtin_ctzll(bits)));
    }

private:
    void clearTail();
    size_t m_count = 0;
    std::vector<quint64> m_bits;
};

// One place of a term in an article: the token that holds it (the runs of
// characters between blanks, CRs and LFs, numbered from 0) and which of the
// terms asked about it is.
struct TTermOccurrence {
    quint32 token = 0;
    quint32 term = 0;
};

// What the term index can tell about one criterion: every article in `sure`
// matches it and no article outside `maybe` does; the articles in between
// must be checked against their text.
struct TCandidates {
    TArticleSet sure;
    TArticleSet maybe;

    static TCandidates all(size_t count) { return {TArticleSet(count, true), TArticleSet(count, true)}; }
    static TCandidates none(size_t count) { return {TArticleSet(count, false), TArticleSet(count, false)}; }
    // Nothing known: everything is to be checked.
    static TCandidates unknown(size_t count) { return {TArticleSet(count, false), TArticleSet(count, true)}; }
    TCandidates& operator&=(const TCandidates& o);
    TCandidates& operator|=(const TCandidates& o);
    void negate();
};

// The term index: the distinct maximal runs of word characters (the search's
// word-character table) of every article's search text, each with the
// ascending list of the articles that hold it, stored delta- and
// varint-compressed. Word queries become lookups in the sorted term list
// (prefixes, equality) or in a trigram table over it (substrings, endings)
// followed by unions and intersections of posting lists; anything the terms
// cannot decide exactly comes back as candidates to check against the text.
//
// For every article of a term's list the file also holds the tokens (runs
// between blanks, CRs and LFs) in which the term occurs, so that nearness,
// which is counted in tokens, is decided without reading the text (see
// nearByTokens).
//
// The file (data/idx/terms.dat) records for every article its id, the length
// and a hash of the text it was made from; an article whose text differs is
// never answered from the index but checked against its text, and an index
// made for a different article list, or a damaged file, is rebuilt.
class TTermIndex {
public:
    static constexpr quint32 kVersion = 2;
    static QString fileName(const QString& folder);

    // The folder of terms.dat; empty: the index is kept in memory only.
    QString folder;

    // What the index is made from: every article's id and search text, in
    // list order. Copies share the texts, so a copy taken on one thread can
    // be read on another while the corpus goes on changing.
    struct TSource {
        std::vector<qint32> ids;
        std::vector<QString> texts;
    };
    static TSource sourceOf(const TCorpus& corpus);

    TTermIndex() = default;
    TTermIndex(TTermIndex&&) = default;
    TTermIndex& operator=(TTermIndex&&) = default;
    ~TTermIndex();

    // Waits for preparing in the background, if any, and empties the index.
    void clear();
    // Makes the index from every loaded article's search text (parcontU).
    void Build(const TCorpus& corpus);
    void Build(const TSource& source);
    // Loads or builds the index from folder in another thread, from the
    // articles as they are now; Prepare waits for it and then checks the
    // articles as they are then. With a gate the thread begins once the gate
    // is opened; Prepare and clear open it, the destructor calls it off.
    void StartPreparing(const TCorpus& corpus, std::shared_ptr<TStartGate> gate = {});
    // Writes terms.dat in folder atomically; throws EFileError.
    void Save(const QString& folder) const;
    // Reads terms.dat: false when it is missing or was made from another list
    // of articles (ids or count differ). Throws EReadError naming the file
    // and byte offset when the bytes are damaged; the index is then empty.
    bool Load(const QString& folder, const TCorpus& corpus);
    bool Load(const QString& folder, const TSource& source);
    // The index ready for the corpus as it is now: taken as it is, loaded
    // from folder or rebuilt from the articles (and saved to folder) when it
    // is missing, damaged or too far out of step. changed receives the
    // articles whose text differs from the one indexed. False when the index
    // cannot serve (the caller then scans).
    bool Prepare(const TCorpus& corpus, TArticleSet& changed);
    bool ready() const { return m_ready; }
    // Preparing in the background has not finished yet (Prepare would wait);
    // never waits.
    bool preparing() const {
        return m_pending.valid() && m_pending.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
    }

    TCandidates forElement(const TSearchElement& e) const;
    TCandidates forWord(const TSrchWord& w) const;
    // Some string of the list occurs in the text (empty strings never do).
    TCandidates forAny(const QStringList& strings) const;
    // s occurs in the text; wordStart (wordEnd): with a word boundary
    // before (after) it.
    TCandidates forString(QStringView s, bool wordStart = false, bool wordEnd = false) const;

    size_t termCount() const { return m_termStart.empty() ? 0 : m_termStart.size() - 1; }
    QStringView term(size_t t) const {
        return QStringView(m_chars.data() + m_termStart[t], qsizetype(m_termStart[t + 1] - m_termStart[t]));
    }
    size_t articleCount() const { return m_ids.size(); }
    // The articles (places) of term t, ascending.
    std::vector<quint32> postings(size_t t) const;

    // The terms holding a match of w (of one of its forms, with its
    // brackets), ascending; false when a form holds a character outside
    // words, so that a match could reach across terms.
    bool termsOfWord(const TSrchWord& w, std::vector<quint32>& out) const;
    // Where the given terms occur in the articles that have a rank
    // (rankOf[place] < ranks): those of rank k are out[begin[k], begin[k + 1]),
    // in token order, each naming its term by its index in terms.
    void occurrencesIn(const std::vector<quint32>& terms, const std::vector<quint32>& rankOf, size_t ranks,
                       std::vector<quint32>& begin, std::vector<TTermOccurrence>& out) const;

    // The bytes of terms.dat; deserialize checks every field and throws
    // EReadError naming the file and offset at the first fault.
    QByteArray serialize() const;
    void deserialize(const QByteArray& bytes, const QString& fileName);

    // 64-bit hashes, the same on every machine: of a text, and of bytes
    // (the file's checksum).
    static quint64 textHash(QStringView s);
    static quint64 hashBytes(const void* data, size_t n);

private:
    // The terms where a member of a nearness group matches: a word's, or
    // the union of those of alternatives of words; false for other members
    // and words the terms cannot place.
    bool termsOfMember(const TSearchElement& e, std::vector<quint32>& out) const;
    // Narrows the candidates of a nearness group to the articles where its
    // members lie near one another, by their tokens; leaves them as they are
    // when some member's terms are not known.
    void nearByTokens(const TSearchElement& e, TCandidates& c) const;
    // Calls f(term) for every term holding s as asked; s is made of word characters only.
    template <class F>
    void eachTerm(QStringView s, bool wordStart, bool wordEnd, F&& f) const;
    // Every article of term t into set.
    void addPostings(size_t t, TArticleSet& set) const;
    void buildTrigrams();
    bool textsCurrent(const TCorpus& corpus, TArticleSet& changed) const;
    void takePrepared();

    std::future<std::unique_ptr<TTermIndex>> m_pending;
    std::shared_ptr<TStartGate> m_gate;  // the one m_pending's thread waits at, if any

    bool m_ready = false;
    size_t m_places = 0;  // the articles of the corpus the last Prepare saw
    std::vector<char16_t> m_chars;     // every term, in sorted order, back to back
    std::vector<quint32> m_termStart;  // term t is m_chars[m_termStart[t], m_termStart[t+1])
    std::vector<quint32> m_postStart;  // postings of term t are m_post[m_postStart[t], m_postStart[t+1])
    std::vector<quint8> m_post;
    // Per article of a term's list, in the same order: how many times the
    // term occurs there, then the tokens (the first, then gaps), varints.
    std::vector<quint32> m_posStart;  // the positions of term t start at m_pos[m_posStart[t]]
    std::vector<quint8> m_pos;
    std::vector<qint32> m_ids;        // per article place: its id,
    std::vector<quint32> m_lengths;   // the length of its text
    std::vector<quint64> m_hashes;    // and the hash of its text
    std::vector<QString> m_texts;     // the texts indexed (shared, so a change shows as a new buffer)
    std::vector<quint8> m_stale;      // per place: the text differed when the file was loaded
    std::vector<quint32> m_triKeys;   // sorted distinct trigram keys,
    std::vector<quint32> m_triStart;  // and for each the range of
    std::vector<quint32> m_triTerms;  // the terms holding it, ascending
};

}  // namespace velmar
