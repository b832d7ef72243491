#include "search/local_data.h"

#include "common/errors.h"
#include "common/text_helpers.h"
#include "corpus/corpus.h"
#include "search/form_matcher.h"
#include "search/morphology.h"
#include "search/term_index.h"
#include "search/tokenizer.h"
#include "search/word_index.h"

#include <QRegularExpression>

namespace velmar {

TLocalData::TLocalData(TCorpus& corpus, const TZvParameters& params, const TWordsIndex* WordIndex,
                       const TphpMorphy* phm)
    : m_corpus(corpus),
      m_params(params),
      m_index(WordIndex),
      m_phm(phm),
      m_terms(WordIndex ? &WordIndex->terms : nullptr) {}

// --- query ---

void TLocalData::AddMorphology(QStringList& list) const {
    if (!MorphSearch) return;
    QStringList forms;
    for (const QString& entry : list) forms += GetMorphListForWord(m_phm, entry.trimmed());
    list += forms;
    sortUniqueWords(list);
}

void TLocalData::SetAllWordsSrch(const QString& value) {
    FSearchAllWords = value;
    QStringList typed = GetWords(value.trimmed(), {.dup = false, .ignore_braces = false});
    QStringList list = typed;
    AddMorphology(list);
    // The first typed word keeps a leading blank when the query began with one.
    if (!typed.isEmpty() && value.startsWith(u' ')) {
        list.removeAll(typed.first());
        list << u' ' + typed.first();
    }
    sortUniqueWords(list);
    SearchAllWordsList = list;
}

void TLocalData::SetAnyWords(const QString& value) {
    FSearchAnyWords = value;
    SearchAnyWordsList = GetWords(value.trimmed(), {.dup = false, .ignore_braces = true});
    AddMorphology(SearchAnyWordsList);
}

void TLocalData::SetExceptWords(const QString& value) {
    FSearchExceptWords = value;
    SearchExceptWordsList = GetWords(value.trimmed(), {.dup = false, .ignore_braces = true});
    AddMorphology(SearchExceptWordsList);
}

void TLocalData::SetExactPhrase(const QString& value) {
    FSearchExactPhraseOriginal = value;
    // Compared with the upper-case text, so upper-cased too; quotation marks
    // stay as typed.
    QString phrase = value;
    phrase.remove(u'%');
    phrase.remove(u'[');
    FSearchExactPhrase = upperCaseSimple(phrase);
}

// --- search ---

void TLocalData::PreSearchInit() {
    m_unmarked.clear();
    if (m_index && !m_index->loaded()) {
        // The word index is still being read beside the start-up. The
        // search does not need it, only the marks of its words do: they are
        // sized when first asked for (MarkUsedWords, GetIDWords), which waits.
        WordIsUsed.clear();
        m_marked.clear();
        m_markedKnown = true;
        m_wordsUnsized = true;
    } else {
        sizeWordMarks();
    }
    // The largest article id. The corpus keeps MaxArticleID as articles are
    // added; the list itself, whose records lie apart in memory, is gone
    // through only when it is not the list the last search saw.
    const auto& list = m_corpus.allarticles;
    const TArticleListSeen seen{list.data(), list.size(), m_corpus.MaxArticleID};
    if (!(seen == m_listSeen)) {
        m_maxArticle = m_corpus.MaxArticleID;
        for (size_t i = 0; i < list.size(); ++i) {
            if (i + 16 < list.size()) __builtin_prefetch(&list[i + 16]->Fid);
            m_maxArticle = std::max(m_maxArticle, list[i]->Fid);
        }
        m_listSeen = seen;
    }
    const qint32 maxArticle = m_maxArticle;
    qint32 maxBook = m_corpus.MaxBookID;
    for (qint32 id : m_corpus.combo2idbook) maxBook = std::max(maxBook, id);
    ArticleIsUsed = TBoolArray(std::max(maxArticle, 0) + 1, false);
    BookIsUsed = TBoolArray(std::max(maxBook, 0) + 1, false);
}

void TLocalData::ClearSearchResults() {
    // The records are kept for the next search's results: tens of thousands
    // of small allocations and frees per search would cost more than the
    // search itself.
    m_spare.reserve(m_spare.size() + searchresults.size());
    for (auto& r : searchresults) m_spare.push_back(std::move(r));
    searchresults.clear();
    MorphSummaryList.clear();
    sortedtype = -1;
}

void TLocalData::ReadBookIDInformation(const QList<qint32>& bookIds) {
    BookIsUsed.fill(false);
    QStringList ids;
    for (qint32 id : bookIds) {
        if (id < 0 || id >= BookIsUsed.size() || !m_corpus.book(id) || BookIsUsed[id]) continue;
        BookIsUsed[id] = true;
        ids << QString::number(id);
    }
    Fidbooks = ids.isEmpty() ? QString() : u'(' + ids.join(QStringLiteral(", ")) + u')';
}

bool TLocalData::bookSearched(qint32 id) const { return id >= 0 && id < BookIsUsed.size() && BookIsUsed[id]; }

void TLocalData::setArticleUsed(qint32 id, bool used) {
    if (id < 0) return;
    if (id >= ArticleIsUsed.size()) ArticleIsUsed.resize(id + 1, false);
    ArticleIsUsed[id] = used;
}

namespace {

// The words of the articles found, a bit per word of the index while the
// search runs, handed to WordIsUsed at its end: a bit set of the whole
// index stays in the cache, where the far larger records of WordIsUsed,
// written at random, would not.
class WordMarks {
public:
    explicit WordMarks(size_t words) : m_words(words), m_seen((words + 63) / 64, 0) {}

    void mark(const TZvSearchArticle& a) {
        if (m_seen.empty()) return;  // no word index
        for (qint32 w : a.wrds2)
            if (w >= 0 && size_t(w) < m_words) m_seen[size_t(w) >> 6] |= quint64(1) << (w & 63);
    }

    // Also lists the words it marks.
    void applyTo(std::vector<TWordUsingInfo>& words, std::vector<qint32>& marked) const {
        for (size_t k = 0; k < m_seen.size(); ++k)
            for (quint64 bits = m_seen[k]; bits; bits &= bits - 1) {
                const size_t i = (k << 6) + size_t(__builtin_ctzll(bits));
                if (i >= words.size()) continue;
                words[i].used = true;
                marked.push_back(qint32(i));
            }
    }

private:
    size_t m_words;
    std::vector<quint64> m_seen;
};

}  // namespace

bool TLocalData::ExecuteSearchOverContent() {
    SrchElement = std::make_unique<TSearchElement>();
    SrchElement->FillSrchElement(FSearchAllWords, m_phm, MorphSearch);

    const QString expression = RegExpSearchString.trimmed();
    if (!expression.isEmpty()) {
        const QRegularExpression re(expression);
        if (!re.isValid())
            throw EVelmarError(QStringLiteral("Ошибка в регулярном выражении: %1").arg(re.errorString()));
        for (const auto& a : m_corpus.allarticles) {
            if (!bookSearched(a->id_book)) continue;
            const QRegularExpressionMatch m = re.match(a->parcont1);
            if (!m.hasMatch() || m.capturedLength(0) == 0) continue;
            for (int i = 0; i <= m.lastCapturedIndex() && !m.captured(i).isEmpty(); ++i)
                SearchAllWordsList << m.captured(i);
            AddToSearchResultAYS(a.get());
            m_unmarked.push_back(a.get());
        }
        sortUniqueWords(SearchAllWordsList);
        return true;
    }

    anysearch = !SearchAnyWordsList.isEmpty();
    allsearch = !SearchAllWordsList.isEmpty();
    exceptsearch = !SearchExceptWordsList.isEmpty();
    exactsearch = !FSearchExactPhrase.isEmpty();
    if (!anysearch && !allsearch && !exceptsearch && !exactsearch) return false;

    const TFormMatcher anyWords(SearchAnyWordsList, false, false);
    const TFormMatcher exceptWords(SearchExceptWordsList, false, false);
    const TTextFinder exactPhrase(FSearchExactPhrase);
    const auto matches = [&](const QString& T) {
        bool found = true;
        if (allsearch) found = SrchElement->MatchToText(T);
        if (anysearch && found) found = anyWords.foundIn(T);
        if (exceptsearch && found) found = !exceptWords.foundIn(T);
        if (exactsearch && found) found = exactPhrase.containedIn(T);
        return found;
    };

    TArticleSet changed;
    if (m_terms && m_terms->Prepare(m_corpus, changed)) {
        // The index settles most articles; the rest, and every article whose
        // text changed since it was indexed, are checked as the scan does.
        const size_t n = m_corpus.allarticles.size();
        TCandidates c = TCandidates::all(n);
        if (allsearch) c &= m_terms->forElement(*SrchElement);
        if (anysearch) c &= m_terms->forAny(SearchAnyWordsList);
        if (exceptsearch) {
            TCandidates e = m_terms->forAny(SearchExceptWordsList);
            e.negate();
            c &= e;
        }
        if (exactsearch) c &= m_terms->forString(FSearchExactPhrase);
        c.sure.subtract(changed);
        c.maybe |= changed;
        std::vector<quint32> places;
        places.reserve(c.maybe.countSet());
        c.maybe.forEach([&](size_t i) { places.push_back(quint32(i)); });
        searchresults.reserve(searchresults.size() + places.size());
        m_unmarked.reserve(places.size());
        // With many results the time goes into fetching each article's
        // record from memory (its id and its place in the books lie on two
        // cache lines): ask for them a few articles ahead.
        const auto& list = m_corpus.allarticles;
        constexpr size_t kAhead = 12;
        for (size_t k = 0; k < places.size(); ++k) {
            if (k + kAhead < places.size()) {
                const TZvSearchArticle* later = list[places[k + kAhead]].get();
                __builtin_prefetch(&later->Fid);
                __builtin_prefetch(&later->id_book);
            }
            const size_t i = places[k];
            TZvSearchArticle* a = list[i].get();
            if (!bookSearched(a->id_book)) continue;
            if (!c.sure.has(i) && !matches(a->parcontU)) continue;
            AddToSearchResultAYS(a);
            m_unmarked.push_back(a);
        }
    } else {
        for (const auto& a : m_corpus.allarticles) {
            if (!bookSearched(a->id_book) || !matches(a->parcontU)) continue;
            AddToSearchResultAYS(a.get());
            m_unmarked.push_back(a.get());
        }
    }
    // The article views highlight every word the search looked for.
    SearchAllWordsList += SearchAnyWordsList;
    if (exactsearch) SearchAllWordsList << FSearchExactPhrase;
    sortUniqueWords(SearchAllWordsList);
    return true;
}

TZvSearchResult* TLocalData::AddToSearchResultAYS(TZvSearchArticle* article, std::unique_ptr<TZvSearchResult> result) {
    sortedtype = -1;
    if (!result && !m_spare.empty()) {
        result = std::move(m_spare.back());
        m_spare.pop_back();
        *result = TZvSearchResult();
    }
    if (!result) result = std::make_unique<TZvSearchResult>();
    result->hidden_as_duplicate = false;
    result->setArticle(article);
    if (article) {
        setArticleUsed(article->Fid, true);
        result->makeCaptionFrom(&m_corpus);
    }
    searchresults.push_back(std::move(result));
    return searchresults.back().get();
}

void TLocalData::sizeWordMarks() {
    if (m_index) m_index->WaitLoaded();
    m_wordsUnsized = false;
    const size_t words = size_t(m_index ? m_index->wordCount() : 0);
    if (WordIsUsed.size() == words && m_markedKnown) {
        // The panel searches again and again with one index: only the words
        // the last search marked need clearing, not an array of the index's size.
        for (qint32 id : m_marked) WordIsUsed[size_t(id)] = TWordUsingInfo{};
    } else {
        WordIsUsed.assign(words, TWordUsingInfo{});
    }
    m_marked.clear();
    m_markedKnown = true;
}

void TLocalData::MarkUsedWords() {
    if (m_wordsUnsized) sizeWordMarks();
    if (m_unmarked.empty()) return;
    WordMarks marks(WordIsUsed.size());
    for (const TZvSearchArticle* a : m_unmarked) marks.mark(*a);
    marks.applyTo(WordIsUsed, m_marked);
    m_unmarked.clear();
}

TZvSearchArticle* TLocalData::articleOf(TZvSearchResult& r) const { return r.article(m_corpus); }

// --- variants ---

namespace {

// Whether a dictionary word holds some entry of a list as a substring. Most
// words hold none: an entry is compared only where the word holds its first
// three characters (its first two, or its one, for shorter entries), found
// through bit tables and then a sorted table of the entries' beginnings.
class EntryFilter {
public:
    explicit EntryFilter(const QStringList& list) : m_bits(kBits / 64, 0) {
        QStringList entries;
        for (const QString& e : list)
            if (!e.isEmpty()) entries << e;
        // An entry that holds another entry adds nothing.
        for (qsizetype i = 0; i < entries.size(); ++i) {
            bool redundant = false;
            for (qsizetype j = 0; j < entries.size() && !redundant; ++j)
                redundant = j != i && entries[i].contains(entries[j]) && (entries[i] != entries[j] || j < i);
            if (!redundant) m_entries << entries[i];
        }
        for (qsizetype i = 0; i < m_entries.size(); ++i) {
            const QString& e = m_entries[i];
            const int len = int(std::min<qsizetype>(e.size(), 3));
            m_lengths |= 1 << len;
            const quint32 key = keyOf(QStringView(e).left(len));
            m_bits[key >> 6] |= quint64(1) << (key & 63);
            m_starts.emplace_back(key, int(i));
        }
        std::sort(m_starts.begin(), m_starts.end());
    }

    bool holds(QStringView word) const {
        if (m_entries.isEmpty()) return false;
        for (qsizetype k = 0; k < word.size(); ++k)
            for (int len = 1; len <= 3 && k + len <= word.size(); ++len) {
                if (!(m_lengths & (1 << len))) continue;
                const quint32 key = keyOf(word.mid(k, len));
                if (!((m_bits[key >> 6] >> (key & 63)) & 1)) continue;
                auto it = std::lower_bound(m_starts.begin(), m_starts.end(), std::pair<quint32, int>(key, -1));
                for (; it != m_starts.end() && it->first == key; ++it)
                    if (word.mid(k).startsWith(m_entries[it->second])) return true;
            }
        return false;
    }

private:
    static constexpr quint32 kBits = 1u << 16;  // 8 KB: stays in the first-level cache
    // The first one to three characters, hashed; the length counts too.
    static quint32 keyOf(QStringView s) {
        quint32 h = quint32(s.size());
        for (QChar c : s) h = h * 0x9E3779B1u + c.unicode();
        return (h ^ (h >> 15)) & (kBits - 1);
    }

    QStringList m_entries;
    int m_lengths = 0;              // bit n: some entry begins with n characters looked up (n = 1..3)
    std::vector<quint64> m_bits;    // the keys of the entries' beginnings
    std::vector<std::pair<quint32, int>> m_starts;  // (key, entry), sorted
};

}  // namespace

// The variants: of the words marked used, those that hold an entry of w, each
// with the found articles (in list order) that hold it. The words of the
// found articles are filtered by w as they are marked, and only the words
// marked can be used or have articles listed, so neither the whole
// dictionary nor the articles' other words are gone through.
void TLocalData::GetIDWords(const QStringList& w) {
    if (m_index) m_index->WaitLoaded();
    if (m_wordsUnsized) sizeWordMarks();
    idwords.clear();
    const QStringList* words = m_index ? &m_index->words_array : nullptr;
    const size_t count = WordIsUsed.size();
    auto wordAt = [&](size_t i) { return words ? words->value(qsizetype(i)) : QString(); };
    const EntryFilter filter(w);

    if (!m_markedKnown) {
        // A loaded saved search: any word may be marked.
        MarkUsedWords();
        for (size_t i = 0; i < count; ++i) {
            TWordUsingInfo& info = WordIsUsed[i];
            info.shlokarray.clear();
            if (info.used) info.used = filter.holds(wordAt(i));
        }
    } else {
        for (qint32 id : m_marked) {
            TWordUsingInfo& info = WordIsUsed[size_t(id)];
            info.shlokarray.clear();
            if (info.used) info.used = filter.holds(wordAt(size_t(id)));
        }
    }

    // Which words hold an entry. With many articles to go through, every
    // word of the dictionary is tested once, in order, into a bit set that
    // stays in the cache; with few, each word met is tested when first met.
    // Either way WordIsUsed, far larger, is touched only for words that pass.
    const size_t articles = m_unmarked.empty() ? searchresults.size() : m_unmarked.size();
    const bool scanned = words && articles * 64 > count;
    std::vector<quint64> passing;
    std::vector<quint8> verdict;  // 0 not yet tested, 1 holds no entry, 2 holds one
    if (scanned) {
        passing.assign((count + 63) / 64, 0);
        for (size_t i = 0; i < count && i < size_t(words->size()); ++i)
            if (filter.holds(words->at(qsizetype(i)))) passing[i >> 6] |= quint64(1) << (i & 63);
    } else {
        verdict.assign(count, 0);
    }
    auto passes = [&](size_t id) {
        if (scanned) return bool((passing[id >> 6] >> (id & 63)) & 1);
        quint8& v = verdict[id];
        if (!v) v = filter.holds(wordAt(id)) ? 2 : 1;
        return v == 2;
    };
    // After the filtering above a word is used only if it passes: marked
    // now, it is used exactly when it passes.
    auto markIfPasses = [&](size_t id) {
        if (!passes(id)) return false;
        TWordUsingInfo& info = WordIsUsed[id];
        if (!info.used) {
            info.used = true;
            m_marked.push_back(qint32(id));
        }
        return true;
    };

    // Right after a search the results are the articles found, in the same
    // order: one pass marks the words and lists the articles.
    bool onePass = !m_unmarked.empty() && m_unmarked.size() == searchresults.size();
    for (size_t k = 0; onePass && k < m_unmarked.size(); ++k) onePass = searchresults[k]->Fay == m_unmarked[k];
    if (onePass) {
        // The time goes into fetching every found article's word ids: the
        // records and then the arrays are asked for ahead of their turn.
        constexpr size_t kAhead = 6;
        const size_t n = m_unmarked.size();
        for (size_t k = 0; k < n; ++k) {
            if (k + 2 * kAhead < n) __builtin_prefetch(&m_unmarked[k + 2 * kAhead]->wrds2);
            if (k + kAhead < n) {
                const TIntArray& later = m_unmarked[k + kAhead]->wrds2;
                const char* from = reinterpret_cast<const char*>(later.constData());
                const char* to = reinterpret_cast<const char*>(later.constData() + later.size());
                for (const char* p = from; p < to && p < from + 512; p += 64) __builtin_prefetch(p);
            }
            const TZvSearchArticle* a = m_unmarked[k];
            for (qint32 id : a->wrds2)
                if (id >= 0 && size_t(id) < count && markIfPasses(size_t(id)))
                    WordIsUsed[size_t(id)].shlokarray << a->Fid;
        }
    } else {
        for (const TZvSearchArticle* a : m_unmarked)
            for (qint32 id : a->wrds2)
                if (id >= 0 && size_t(id) < count) markIfPasses(size_t(id));
        for (const auto& r : searchresults) {
            const TZvSearchArticle* a = articleOf(*r);
            if (!a) continue;
            for (qint32 id : a->wrds2)
                if (id >= 0 && size_t(id) < count && passes(size_t(id)) && WordIsUsed[size_t(id)].used)
                    WordIsUsed[size_t(id)].shlokarray << a->Fid;
        }
    }
    m_unmarked.clear();

    if (!m_markedKnown) {
        for (size_t i = 0; i < count; ++i)
            if (WordIsUsed[i].used) idwords.push_back(TSearchVar{qint32(i), wordAt(i), true, false});
        return;
    }
    std::sort(m_marked.begin(), m_marked.end());
    m_marked.erase(std::unique(m_marked.begin(), m_marked.end()), m_marked.end());
    for (qint32 id : m_marked)
        if (WordIsUsed[size_t(id)].used) idwords.push_back(TSearchVar{id, wordAt(size_t(id)), true, false});
}

void TLocalData::ConstructWordVarList() {
    QList<std::pair<QString, int>> entries;
    for (size_t i = 0; i < idwords.size(); ++i)
        if (idwords[i].visible) entries.append({idwords[i].wrd, int(i)});
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return wordLess(a.first, b.first); });
    wordvarlist.clear();
    wordvarlistVars.clear();
    for (const auto& [word, index] : entries) {
        wordvarlist << word;
        wordvarlistVars << index;
    }
}

void TLocalData::SetResultVisibilityByVariants() {
    ArticleIsUsed.fill(false);
    for (const TSearchVar& v : idwords) {
        if (!v.checked || !v.visible || v.id < 0 || size_t(v.id) >= WordIsUsed.size()) continue;
        for (qint32 art : WordIsUsed[size_t(v.id)].shlokarray) setArticleUsed(art, true);
    }
}

int TLocalData::GetSearchVarIdByVisibilityOrder(int n) const {
    for (size_t i = 0; i < idwords.size(); ++i)
        if (idwords[i].visible && --n == 0) return int(i);
    return -1;
}

}  // namespace velmar
