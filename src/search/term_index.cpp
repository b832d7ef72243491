#include "search/term_index.h"

#include "common/errors.h"
#include "common/start_gate.h"
#include "common/text_file.h"
#include "common/thread_priority.h"
#include "corpus/corpus.h"
#include "search/search_element.h"
#include "search/word_chars.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <system_error>
#include <cstring>
#include <string_view>

namespace velmar {

// --- TArticleSet, TCandidates ---

TArticleSet::TArticleSet(size_t count, bool all) : m_count(count), m_bits((count + 63) / 64, all ? ~quint64(0) : 0) {
    clearTail();
}

void TArticleSet::clearTail() {
    if (m_count % 64) m_bits.back() &= (quint64(1) << (m_count % 64)) - 1;
}

bool TArticleSet::empty() const {
    return std::all_of(m_bits.begin(), m_bits.end(), [](quint64 w) { return w == 0; });
}

size_t TArticleSet::countSet() const {
    size_t n = 0;
    for (quint64 w : m_bits) n += size_t(__builtin_popcountll(w));
    return n;
}

TArticleSet& TArticleSet::operator&=(const TArticleSet& o) {
    for (size_t i = 0; i < m_bits.size(); ++i) m_bits[i] &= i < o.m_bits.size() ? o.m_bits[i] : 0;
    return *this;
}

TArticleSet& TArticleSet::operator|=(const TArticleSet& o) {
    for (size_t i = 0; i < m_bits.size() && i < o.m_bits.size(); ++i) m_bits[i] |= o.m_bits[i];
    clearTail();
    return *this;
}

TArticleSet& TArticleSet::subtract(const TArticleSet& o) {
    for (size_t i = 0; i < m_bits.size() && i < o.m_bits.size(); ++i) m_bits[i] &= ~o.m_bits[i];
    return *this;
}

void TArticleSet::invert() {
    for (quint64& w : m_bits) w = ~w;
    clearTail();
}

TCandidates& TCandidates::operator&=(const TCandidates& o) {
    sure &= o.sure;
    maybe &= o.maybe;
    return *this;
}

TCandidates& TCandidates::operator|=(const TCandidates& o) {
    sure |= o.sure;
    maybe |= o.maybe;
    return *this;
}

void TCandidates::negate() {
    // Not matching is sure where matching was impossible, and possible
    // where matching was not sure.
    std::swap(sure, maybe);
    sure.invert();
    maybe.invert();
}

// --- helpers ---

namespace {

constexpr char kMagic[4] = {'V', 'T', 'I', 'X'};

// Word characters numbered 0 to 127, seven bits each, for trigram keys of
// 21 bits; only word characters are ever given a key.
const std::array<quint8, 65536>& wordCodes() {
    static const std::array<quint8, 65536> codes = [] {
        std::array<quint8, 65536> c{};
        quint8 next = 0;
        for (const char16_t* p = working_syms; *p; ++p) c[*p] = next++;
        return c;
    }();
    return codes;
}

static_assert(std::size(working_syms) - 1 <= 128, "seven bits per word character");

quint32 trigramKey(const char16_t* p) {
    const auto& c = wordCodes();
    return quint32(c[p[0]]) << 14 | quint32(c[p[1]]) << 7 | quint32(c[p[2]]);
}

std::u16string_view u16(QStringView s) { return {reinterpret_cast<const char16_t*>(s.data()), size_t(s.size())}; }

bool allWordChars(QStringView s) {
    const auto& table = working_symbols();
    for (QChar c : s)
        if (!table[c.unicode()]) return false;
    return true;
}

void putVarint(QByteArray& out, quint32 v) {
    while (v >= 0x80) {
        out.append(char(v | 0x80));
        v >>= 7;
    }
    out.append(char(v));
}

// Little-endian values appended to a byte array.
struct Writer {
    QByteArray b;
    void u32(quint32 v) {
        for (int k = 0; k < 4; ++k) b.append(char((v >> (8 * k)) & 0xFF));
    }
    void u64(quint64 v) {
        for (int k = 0; k < 8; ++k) b.append(char((v >> (8 * k)) & 0xFF));
    }
};

// Bounds-checked reading; every fault is an EReadError naming the file and offset.
struct Reader {
    const QByteArray& b;
    const QString& file;
    qint64 pos = 0;
    qint64 end = 0;

    [[noreturn]] void fail(const QString& what) const {
        throw EReadError(QStringLiteral("%1: %2 at byte offset %3").arg(file, what).arg(pos), pos);
    }
    void need(qint64 n, const char* what) const {
        if (n < 0 || end - pos < n) fail(QStringLiteral("the file ends inside %1").arg(QLatin1String(what)));
    }
    quint32 u32(const char* what) {
        need(4, what);
        quint32 v = 0;
        for (int k = 0; k < 4; ++k) v |= quint32(quint8(b[pos + k])) << (8 * k);
        pos += 4;
        return v;
    }
    quint64 u64(const char* what) {
        need(8, what);
        quint64 v = 0;
        for (int k = 0; k < 8; ++k) v |= quint64(quint8(b[pos + k])) << (8 * k);
        pos += 8;
        return v;
    }
    // A base-128 varint of at most five bytes at p, within [p, end) of a
    // block read from the file's current position on (base is the block's
    // start); a cut or over-long one fails at its offset.
    quint64 varint(const quint8*& p, const quint8* end, const quint8* base, const char* what) {
        quint64 v = 0;
        for (int shift = 0;; shift += 7) {
            if (p == end || shift > 28) {
                pos += qint64(p - base);
                fail(QLatin1String(what));
            }
            const quint8 byte = *p++;
            v |= quint64(byte & 0x7F) << shift;
            if (!(byte & 0x80)) return v;
        }
    }
    // A count of items of itemBytes each that must fit in what is left.
    quint32 count(qint64 itemBytes, const char* what) {
        const quint32 n = u32(what);
        need(qint64(n) * itemBytes, what);
        return n;
    }
};

// Calls f with every article place of a posting list: gaps as base-128
// varints, the one-byte gap (the common case) read without the loop.
template <class F>
void decodePostings(const quint8* p, const quint8* end, F&& f) {
    quint32 value = 0;
    while (p < end) {
        quint32 gap = *p++;
        if (gap & 0x80) {
            gap &= 0x7F;
            int shift = 7;
            quint8 byte = 0x80;
            while ((byte & 0x80) && p < end) {
                byte = *p++;
                gap |= quint32(byte & 0x7F) << shift;
                shift += 7;
            }
        }
        value += gap;
        f(value);
    }
}


// One base-128 varint of a list already checked when the file was read.
inline quint32 readVarint(const quint8*& p) {
    quint32 v = *p++;
    if (!(v & 0x80)) return v;
    v &= 0x7F;
    for (int shift = 7;; shift += 7) {
        const quint8 byte = *p++;
        v |= quint32(byte & 0x7F) << shift;
        if (!(byte & 0x80)) return v;
    }
}

}  // namespace

// Eight bytes at a time, multiply and fold: good enough to tell an edited
// text from the one indexed, or a damaged file, and fast over the corpus.
quint64 TTermIndex::hashBytes(const void* data, size_t n) {
    constexpr quint64 k = 0x9E3779B97F4A7C15ull;
    const char* p = static_cast<const char*>(data);
    quint64 h = 0x243F6A8885A308D3ull ^ (quint64(n) * k);
    while (n >= 8) {
        quint64 w;
        std::memcpy(&w, p, 8);
        h = (h ^ w) * k;
        h ^= h >> 29;
        p += 8;
        n -= 8;
    }
    quint64 w = 0;
    if (n > 0) std::memcpy(&w, p, n);  // an empty text may have no bytes at all (a null pointer)
    h = (h ^ w ^ (quint64(n) << 56)) * k;
    h ^= h >> 32;
    h *= k;
    h ^= h >> 29;
    return h;
}

namespace {

// The terms of one text with the token each lies in: maximal runs of word
// characters, and the number of the run of non-gap characters (blanks, CRs,
// LFs; counted from 0) that holds it.
template <class F>
void eachRunInToken(QStringView text, F&& f) {
    const auto& table = working_symbols();
    const char16_t* p = reinterpret_cast<const char16_t*>(text.data());
    const qsizetype n = text.size();
    qint64 token = -1;
    bool inToken = false;
    qsizetype i = 0;
    while (i < n) {
        const QChar c(p[i]);
        if (IsWindowGap(c)) {
            inToken = false;
            ++i;
            continue;
        }
        if (!inToken) {
            inToken = true;
            ++token;
        }
        if (!table[p[i]]) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < n && table[p[i]]) ++i;  // word characters are never gaps
        f(p + start, size_t(i - start), quint32(token));
    }
}

// Term ids by their text while the index is built: open addressing over
// views into an arena of characters.
class TermTable {
public:
    TermTable() : m_slots(1 << 16, kEmpty) {}

    quint32 idOf(const char16_t* s, size_t n) {
        const quint64 h = TTermIndex::hashBytes(s, n * 2);
        size_t mask = m_slots.size() - 1;
        for (size_t i = size_t(h) & mask;; i = (i + 1) & mask) {
            const quint32 id = m_slots[i];
            if (id == kEmpty) break;
            if (m_hash[id] == h && length(id) == n && std::memcmp(chars.data() + start[id], s, n * 2) == 0) return id;
        }
        const quint32 id = quint32(m_hash.size());
        m_hash.push_back(h);
        start.push_back(quint32(chars.size()));
        chars.insert(chars.end(), s, s + n);
        if (m_hash.size() * 2 > m_slots.size()) grow();
        mask = m_slots.size() - 1;
        size_t i = size_t(h) & mask;
        while (m_slots[i] != kEmpty) i = (i + 1) & mask;
        m_slots[i] = id;
        return id;
    }
    size_t size() const { return m_hash.size(); }
    size_t length(quint32 id) const { return (id + 1 < start.size() ? start[id + 1] : chars.size()) - start[id]; }
    std::u16string_view text(quint32 id) const { return {chars.data() + start[id], length(id)}; }

    std::vector<char16_t> chars;
    std::vector<quint32> start;

private:
    static constexpr quint32 kEmpty = ~quint32(0);
    void grow() {
        std::vector<quint32> slots(m_slots.size() * 2, kEmpty);
        const size_t mask = slots.size() - 1;
        for (quint32 id = 0; id < m_hash.size(); ++id) {
            size_t i = size_t(m_hash[id]) & mask;
            while (slots[i] != kEmpty) i = (i + 1) & mask;
            slots[i] = id;
        }
        m_slots = std::move(slots);
    }
    std::vector<quint32> m_slots;
    std::vector<quint64> m_hash;
};

}  // namespace

quint64 TTermIndex::textHash(QStringView s) { return hashBytes(s.data(), size_t(s.size()) * 2); }

QString TTermIndex::fileName(const QString& folder) { return QDir(folder).filePath(QStringLiteral("terms.dat")); }

TTermIndex::~TTermIndex() {
    // Nobody will ask for what a held thread would make.
    if (m_gate) m_gate->CallOff();
    if (m_pending.valid()) m_pending.wait();
}

void TTermIndex::clear() {
    // Opened, not called off: the gate may be the word index's too.
    if (m_gate) m_gate->Open();
    if (m_pending.valid()) m_pending.wait();  // and its result is dropped
    const QString keep = folder;
    *this = TTermIndex{};
    folder = keep;
}

TTermIndex::TSource TTermIndex::sourceOf(const TCorpus& corpus) {
    TSource s;
    s.ids.reserve(corpus.allarticles.size());
    s.texts.reserve(corpus.allarticles.size());
    for (const auto& a : corpus.allarticles) {
        s.ids.push_back(a->Fid);
        s.texts.push_back(a->parcontU);
    }
    return s;
}

void TTermIndex::StartPreparing(const TCorpus& corpus, std::shared_ptr<TStartGate> gate) {
    clear();
    if (folder.isEmpty()) return;
    try {
        m_pending = std::async(std::launch::async, [source = sourceOf(corpus), dir = folder, gate] {
            if (gate && !gate->Wait()) return std::unique_ptr<TTermIndex>();
            LowerThisThreadPriority();
            auto t = std::make_unique<TTermIndex>();
            t->folder = dir;
            try {
                if (t->Load(dir, source)) {
                    const size_t stale = size_t(std::count(t->m_stale.begin(), t->m_stale.end(), quint8(1)));
                    if (stale * 16 <= source.ids.size() + 16) return t;
                }
            } catch (const EVelmarError&) {
                // made again below
            }
            t->Build(source);
            try {
                t->Save(dir);
            } catch (const EVelmarError&) {
            }
            return t;
        });
        m_gate = std::move(gate);
    } catch (const std::system_error&) {
        // No thread: the first search makes the index ready itself.
    }
}

void TTermIndex::takePrepared() {
    if (!m_pending.valid()) return;
    if (m_gate) m_gate->Open();
    std::unique_ptr<TTermIndex> t = m_pending.get();
    if (t) *this = std::move(*t);
}

// --- building ---

void TTermIndex::Build(const TCorpus& corpus) { Build(sourceOf(corpus)); }

void TTermIndex::Build(const TSource& source) {
    clear();
    const size_t n = source.ids.size();
    TermTable table;
    // Every run of every text: its term and its token, article after article.
    std::vector<quint32> runTerm, runToken;
    std::vector<size_t> firstRun(n + 1, 0);
    m_ids.reserve(n);
    m_texts.reserve(n);
    for (size_t place = 0; place < n; ++place) {
        const QString& text = source.texts[place];
        m_ids.push_back(source.ids[place]);
        m_lengths.push_back(quint32(text.size()));
        m_hashes.push_back(textHash(text));
        m_texts.push_back(text);
        eachRunInToken(text, [&](const char16_t* s, size_t len, quint32 token) {
            runTerm.push_back(table.idOf(s, len));
            runToken.push_back(token);
        });
        firstRun[place + 1] = runTerm.size();
    }

    // Terms in code-unit order.
    const size_t terms = table.size();
    std::vector<quint32> order(terms);
    for (quint32 i = 0; i < terms; ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](quint32 a, quint32 b) { return table.text(a) < table.text(b); });
    std::vector<quint32> rank(terms);
    for (quint32 r = 0; r < terms; ++r) rank[order[r]] = r;

    // The runs grouped by term; within a term they come by article, then by token.
    std::vector<size_t> first(terms + 1, 0);
    for (quint32 id : runTerm) ++first[rank[id] + 1];
    for (size_t r = 0; r < terms; ++r) first[r + 1] += first[r];
    std::vector<size_t> fill(first.begin(), first.end() - 1);
    std::vector<quint32> runPlace(runTerm.size()), tokens(runTerm.size());
    for (size_t place = 0; place < n; ++place)
        for (size_t k = firstRun[place]; k < firstRun[place + 1]; ++k) {
            const size_t slot = fill[rank[runTerm[k]]]++;
            runPlace[slot] = quint32(place);
            tokens[slot] = runToken[k];
        }
    runTerm = {};
    runToken = {};

    QByteArray post, pos;
    m_termStart.reserve(terms + 1);
    m_postStart.reserve(terms + 1);
    m_posStart.reserve(terms + 1);
    for (quint32 r = 0; r < terms; ++r) {
        m_termStart.push_back(quint32(m_chars.size()));
        const std::u16string_view t = table.text(order[r]);
        m_chars.insert(m_chars.end(), t.begin(), t.end());
        m_postStart.push_back(quint32(post.size()));
        m_posStart.push_back(quint32(pos.size()));
        quint32 previous = 0;
        for (size_t k = first[r]; k < first[r + 1];) {
            const quint32 place = runPlace[k];
            putVarint(post, place - previous);  // the first as it is, then the gaps
            previous = place;
            size_t end = k;
            while (end < first[r + 1] && runPlace[end] == place) ++end;
            putVarint(pos, quint32(end - k));  // how many times, then the tokens as the first and gaps
            for (size_t j = k; j < end; ++j) putVarint(pos, tokens[j] - (j > k ? tokens[j - 1] : 0));
            k = end;
        }
    }
    m_termStart.push_back(quint32(m_chars.size()));
    m_postStart.push_back(quint32(post.size()));
    m_posStart.push_back(quint32(pos.size()));
    m_post.assign(post.begin(), post.end());
    m_pos.assign(pos.begin(), pos.end());
    m_stale.assign(n, 0);
    m_places = n;
    buildTrigrams();
    m_ready = true;
}

void TTermIndex::buildTrigrams() {
    // Counted by key, then laid out key after key; the terms are visited in
    // ascending order, so each key's list comes out ascending, each term once.
    constexpr size_t kKeys = size_t(1) << 21;
    const size_t terms = termCount();
    std::vector<quint32> count(kKeys + 1, 0);
    std::vector<quint32> keys;
    auto distinctKeys = [&](size_t t) {
        keys.clear();
        const QStringView s = term(t);
        const char16_t* p = reinterpret_cast<const char16_t*>(s.data());
        for (qsizetype i = 0; i + 3 <= s.size(); ++i) keys.push_back(trigramKey(p + i));
        if (keys.size() > 1) {
            std::sort(keys.begin(), keys.end());
            keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        }
    };
    for (size_t t = 0; t < terms; ++t) {
        distinctKeys(t);
        for (quint32 k : keys) ++count[k + 1];
    }
    for (size_t k = 0; k < kKeys; ++k) count[k + 1] += count[k];
    m_triTerms.assign(count[kKeys], 0);
    std::vector<quint32> fill(count.begin(), count.end() - 1);
    for (size_t t = 0; t < terms; ++t) {
        distinctKeys(t);
        for (quint32 k : keys) m_triTerms[fill[k]++] = quint32(t);
    }
    m_triKeys.clear();
    m_triStart.clear();
    for (size_t k = 0; k < kKeys; ++k) {
        if (count[k + 1] == count[k]) continue;
        m_triKeys.push_back(quint32(k));
        m_triStart.push_back(count[k]);
    }
    m_triStart.push_back(count[kKeys]);
}

// --- the file ---

QByteArray TTermIndex::serialize() const {
    Writer w;
    w.b.append(kMagic, 4);
    w.u32(kVersion);
    w.u32(quint32(m_ids.size()));
    for (size_t i = 0; i < m_ids.size(); ++i) {
        w.u32(quint32(m_ids[i]));
        w.u32(m_lengths[i]);
        w.u64(m_hashes[i]);
    }
    w.u32(quint32(termCount()));
    for (size_t t = 0; t < termCount(); ++t) w.u32(m_termStart[t + 1] - m_termStart[t]);
    w.u32(quint32(m_chars.size()));
    w.b.append(reinterpret_cast<const char*>(m_chars.data()), qsizetype(m_chars.size() * 2));
    w.u32(quint32(m_post.size()));
    for (size_t t = 0; t < termCount(); ++t) w.u32(m_postStart[t + 1] - m_postStart[t]);
    w.b.append(reinterpret_cast<const char*>(m_post.data()), qsizetype(m_post.size()));
    w.u32(quint32(m_pos.size()));
    w.b.append(reinterpret_cast<const char*>(m_pos.data()), qsizetype(m_pos.size()));
    w.u64(hashBytes(w.b.constData(), size_t(w.b.size())));
    return w.b;
}

void TTermIndex::deserialize(const QByteArray& bytes, const QString& file) {
    clear();
    Reader r{bytes, file, 0, bytes.size()};
    r.need(4, "the file mark");
    if (std::memcmp(bytes.constData(), kMagic, 4) != 0) r.fail(QStringLiteral("not a term index"));
    r.pos = 4;
    const quint32 version = r.u32("the version");
    if (version != kVersion) r.fail(QStringLiteral("unknown version %1").arg(version));
    // The checksum covers everything before it.
    if (bytes.size() < 16) r.fail(QStringLiteral("the file is too short"));
    r.end = bytes.size() - 8;
    {
        Reader tail{bytes, file, r.end, bytes.size()};
        const quint64 stored = tail.u64("the checksum");
        if (stored != hashBytes(bytes.constData(), size_t(r.end))) {
            r.pos = r.end;
            r.fail(QStringLiteral("the checksum does not match"));
        }
    }

    const quint32 articles = r.count(16, "the article list");
    m_ids.resize(articles);
    m_lengths.resize(articles);
    m_hashes.resize(articles);
    for (quint32 i = 0; i < articles; ++i) {
        m_ids[i] = qint32(r.u32("an article id"));
        m_lengths[i] = r.u32("a text length");
        m_hashes[i] = r.u64("a text hash");
    }

    const quint32 terms = r.count(4, "the term lengths");
    m_termStart.resize(size_t(terms) + 1);
    quint64 sum = 0;
    m_termStart[0] = 0;
    for (quint32 t = 0; t < terms; ++t) {
        const quint32 len = r.u32("a term length");
        if (len == 0) r.fail(QStringLiteral("an empty term"));
        sum += len;
        if (sum > quint64(r.end)) r.fail(QStringLiteral("term lengths beyond the file"));
        m_termStart[t + 1] = quint32(sum);
    }
    const quint32 chars = r.count(2, "the term characters");
    if (chars != sum) r.fail(QStringLiteral("term lengths disagree with the characters"));
    m_chars.resize(chars);
    if (chars > 0) std::memcpy(m_chars.data(), bytes.constData() + r.pos, size_t(chars) * 2);  // no terms: no buffer
    {
        const auto& table = working_symbols();
        for (quint32 t = 0; t < terms; ++t) {
            const QStringView s = term(t);
            for (QChar c : s)
                if (!table[c.unicode()]) r.fail(QStringLiteral("a term holds a character outside words"));
            if (t > 0 && !(u16(term(t - 1)) < u16(s))) r.fail(QStringLiteral("terms out of order"));
        }
    }
    r.pos += qint64(chars) * 2;

    const quint32 postBytes = r.u32("the postings size");
    r.need(qint64(terms) * 4, "the posting sizes");
    m_postStart.resize(size_t(terms) + 1);
    sum = 0;
    for (quint32 t = 0; t < terms; ++t) {
        const quint32 len = r.u32("a posting size");
        if (len == 0) r.fail(QStringLiteral("an empty posting list"));
        sum += len;
        if (sum > postBytes) r.fail(QStringLiteral("posting sizes beyond the postings"));
        m_postStart[t + 1] = quint32(sum);
    }
    if (sum != postBytes) r.fail(QStringLiteral("posting sizes disagree with the postings"));
    r.need(postBytes, "the postings");
    m_post.assign(bytes.constData() + r.pos, bytes.constData() + r.pos + postBytes);
    // Every list: well-formed varints, strictly ascending, within the articles.
    for (quint32 t = 0; t < terms; ++t) {
        quint64 value = 0;
        bool firstValue = true;
        const quint8* p = m_post.data() + m_postStart[t];
        const quint8* end = m_post.data() + m_postStart[t + 1];
        while (p < end) {
            const quint64 gap = r.varint(p, end, m_post.data(), "a broken posting list");
            if (!firstValue && gap == 0) r.fail(QStringLiteral("a posting list out of order"));
            value += gap;
            firstValue = false;
            if (value >= articles) r.fail(QStringLiteral("a posting beyond the articles"));
        }
    }
    r.pos += postBytes;

    // The positions: for every posting the number of runs, at least one,
    // then their tokens, never decreasing; a text of n characters has
    // fewer than n tokens and at most n runs.
    const quint32 posBytes = r.u32("the positions size");
    r.need(posBytes, "the positions");
    m_pos.assign(bytes.constData() + r.pos, bytes.constData() + r.pos + posBytes);
    m_posStart.resize(size_t(terms) + 1);
    {
        const quint8* p = m_pos.data();
        const quint8* end = p + m_pos.size();
        const auto varint = [&]() -> quint32 {
            const quint64 v = r.varint(p, end, m_pos.data(), "broken positions");
            if (v > 0xFFFFFFFFu) r.fail(QStringLiteral("broken positions"));
            return quint32(v);
        };
        for (quint32 t = 0; t < terms; ++t) {
            m_posStart[t] = quint32(p - m_pos.data());
            decodePostings(m_post.data() + m_postStart[t], m_post.data() + m_postStart[t + 1], [&](quint32 place) {
                const quint32 count = varint();
                if (count == 0 || count > m_lengths[place]) r.fail(QStringLiteral("a broken position count"));
                quint64 token = 0;
                for (quint32 k = 0; k < count; ++k) {
                    token += varint();
                    if (token >= m_lengths[place]) r.fail(QStringLiteral("a position beyond its text"));
                }
            });
        }
        m_posStart[terms] = quint32(p - m_pos.data());
        if (p != end) r.fail(QStringLiteral("positions left over"));
    }
    r.pos += posBytes;
    if (r.pos != r.end) r.fail(QStringLiteral("bytes after the positions"));
    m_stale.assign(articles, 0);
    buildTrigrams();
}

void TTermIndex::Save(const QString& dir) const {
    QDir().mkpath(dir);
    writeFileAtomically(fileName(dir), serialize());
}

bool TTermIndex::Load(const QString& dir, const TCorpus& corpus) { return Load(dir, sourceOf(corpus)); }

bool TTermIndex::Load(const QString& dir, const TSource& source) {
    clear();
    const QString file = fileName(dir);
    if (!QFileInfo::exists(file)) return false;
    try {
        deserialize(readFileBytes(file), file);
    } catch (...) {
        clear();
        throw;
    }
    // Made for this list of articles? Texts that differ are only marked:
    // those articles are checked against their text.
    const size_t n = source.ids.size();
    if (n != m_ids.size() || source.ids != m_ids) {
        clear();
        return false;
    }
    m_texts = source.texts;
    for (size_t i = 0; i < n; ++i)
        m_stale[i] = quint32(m_texts[i].size()) != m_lengths[i] || textHash(m_texts[i]) != m_hashes[i];
    m_places = n;
    m_ready = true;
    return true;
}

bool TTermIndex::textsCurrent(const TCorpus& corpus, TArticleSet& changed) const {
    const size_t n = corpus.allarticles.size();
    changed = TArticleSet(n, false);
    size_t count = 0;
    const auto& list = corpus.allarticles;
    for (size_t i = 0; i < n; ++i) {
        if (i + 16 < n) __builtin_prefetch(&list[i + 16]->parcontU);  // the records lie apart in memory
        const QString& now = list[i]->parcontU;
        if (i >= m_texts.size() || m_stale[i] || now.constData() != m_texts[i].constData() ||
            now.size() != m_texts[i].size()) {
            changed.add(i);
            ++count;
        }
    }
    // Beyond a sixteenth of the corpus, rebuilding pays.
    return count * 16 <= n + 16;
}

bool TTermIndex::Prepare(const TCorpus& corpus, TArticleSet& changed) {
    takePrepared();
    if (m_ready && textsCurrent(corpus, changed)) {
        m_places = corpus.allarticles.size();
        return true;
    }
    if (!m_ready && !folder.isEmpty()) {
        try {
            if (Load(folder, corpus) && textsCurrent(corpus, changed)) {
                m_places = corpus.allarticles.size();
                return true;
            }
        } catch (const EVelmarError&) {
            // A damaged file is made again below.
        }
    }
    Build(corpus);
    if (!folder.isEmpty()) {
        try {
            Save(folder);
        } catch (const EVelmarError&) {
            // A read-only home: the index serves from memory.
        }
    }
    m_places = corpus.allarticles.size();
    return textsCurrent(corpus, changed);
}

// --- queries ---

std::vector<quint32> TTermIndex::postings(size_t t) const {
    std::vector<quint32> out;
    decodePostings(m_post.data() + m_postStart[t], m_post.data() + m_postStart[t + 1],
                   [&](quint32 place) { out.push_back(place); });
    return out;
}

void TTermIndex::addPostings(size_t t, TArticleSet& set) const {
    // Places beyond the corpus are ignored by the set.
    decodePostings(m_post.data() + m_postStart[t], m_post.data() + m_postStart[t + 1],
                   [&](quint32 place) { set.add(place); });
}

template <class F>
void TTermIndex::eachTerm(QStringView s, bool wordStart, bool wordEnd, F&& f) const {
    const std::u16string_view needle = u16(s);
    const size_t terms = termCount();
    auto text = [&](size_t t) { return u16(term(t)); };
    if (wordStart) {
        // Terms beginning with s sort together, from the first not below s.
        size_t lo = 0, hi = terms;
        while (lo < hi) {
            const size_t mid = (lo + hi) / 2;
            if (text(mid) < needle) lo = mid + 1;
            else hi = mid;
        }
        for (size_t t = lo; t < terms; ++t) {
            const std::u16string_view x = text(t);
            if (x.substr(0, needle.size()) != needle) break;
            if (!wordEnd || x.size() == needle.size()) f(t);
            if (wordEnd) break;
        }
        return;
    }
    auto holds = [&](size_t t) {
        const std::u16string_view x = text(t);
        if (wordEnd) return x.size() >= needle.size() && x.substr(x.size() - needle.size()) == needle;
        return x.find(needle) != std::u16string_view::npos;
    };
    if (needle.size() < 3) {
        for (size_t t = 0; t < terms; ++t)
            if (holds(t)) f(t);
        return;
    }
    // The rarest trigram of s names the terms worth comparing.
    const char16_t* p = needle.data();
    size_t bestFrom = 0, bestTo = 0;
    bool found = false;
    for (size_t i = 0; i + 3 <= needle.size(); ++i) {
        const quint32 key = trigramKey(p + i);
        const auto it = std::lower_bound(m_triKeys.begin(), m_triKeys.end(), key);
        if (it == m_triKeys.end() || *it != key) return;  // no term holds this trigram
        const size_t k = size_t(it - m_triKeys.begin());
        if (!found || m_triStart[k + 1] - m_triStart[k] < bestTo - bestFrom) {
            bestFrom = m_triStart[k];
            bestTo = m_triStart[k + 1];
            found = true;
        }
    }
    for (size_t k = bestFrom; k < bestTo; ++k)
        if (holds(m_triTerms[k])) f(m_triTerms[k]);
}

TCandidates TTermIndex::forString(QStringView s, bool wordStart, bool wordEnd) const {
    const size_t n = m_places;
    if (s.isEmpty()) return TCandidates::none(n);
    if (allWordChars(s)) {
        // Every occurrence of s lies inside one maximal run of word
        // characters, that is inside a term, and a word boundary is a
        // term's edge: the terms answer exactly.
        TCandidates c = TCandidates::none(n);
        eachTerm(s, wordStart, wordEnd, [&](size_t t) { addPostings(t, c.sure); });
        c.maybe = c.sure;
        return c;
    }
    // The runs of word characters inside s must be terms, or end or begin
    // terms, of the text; the text decides the rest.
    TCandidates c = TCandidates::unknown(n);
    const auto& table = working_symbols();
    qsizetype i = 0;
    while (i < s.size()) {
        while (i < s.size() && !table[s[i].unicode()]) ++i;
        const qsizetype start = i;
        while (i < s.size() && table[s[i].unicode()]) ++i;
        if (i == start) break;
        const bool before = start > 0 || wordStart;
        const bool after = i < s.size() || wordEnd;
        TArticleSet run(n, false);
        eachTerm(s.mid(start, i - start), before, after, [&](size_t t) { addPostings(t, run); });
        c.maybe &= run;
    }
    return c;
}

TCandidates TTermIndex::forAny(const QStringList& strings) const {
    TCandidates c = TCandidates::none(m_places);
    for (const QString& s : strings)
        if (!s.isEmpty()) c |= forString(s);
    return c;
}

TCandidates TTermIndex::forWord(const TSrchWord& w) const {
    // As TSrchWord::FoundInText: without brackets the main word counts
    // besides the forms (a form inside it makes no difference); with them
    // only the forms, at word boundaries.
    TCandidates c = TCandidates::none(m_places);
    if (!w.HardMode) {
        if (!w.mainword.isEmpty()) c |= forString(w.mainword);
        for (const QString& f : w.morphos)
            if (!f.isEmpty()) c |= forString(f);
        return c;
    }
    const bool wordStart = !w.v1.isEmpty(), wordEnd = !w.v2.isEmpty();
    for (const QString& f : w.morphos)
        if (!f.isEmpty()) c |= forString(f, wordStart, wordEnd);
    return c;
}

TCandidates TTermIndex::forElement(const TSearchElement& e) const {
    const size_t n = m_places;
    switch (e.operation) {
    case SEO_NOOP:
        return e.srchword ? forWord(*e.srchword) : TCandidates::none(n);
    case SEO_AND:
    case SEO_STRICT_AND: {
        if (e.srchelements.empty()) return TCandidates::none(n);
        TCandidates c = TCandidates::all(n);
        for (const auto& m : e.srchelements) c &= forElement(*m);
        // Nearness needs every member on its own, and then their places.
        if (e.operation == SEO_STRICT_AND) {
            c.sure = TArticleSet(n, false);
            nearByTokens(e, c);
        }
        return c;
    }
    case SEO_OR: {
        TCandidates c = TCandidates::none(n);
        for (const auto& m : e.srchelements) c |= forElement(*m);
        return c;
    }
    }
    return TCandidates::unknown(n);
}

bool TTermIndex::termsOfWord(const TSrchWord& w, std::vector<quint32>& out) const {
    out.clear();
    // As the word's matcher: the forms only, brackets only with HardMode.
    const bool wordStart = w.HardMode && !w.v1.isEmpty(), wordEnd = w.HardMode && !w.v2.isEmpty();
    for (const QString& f : w.morphos)
        if (!f.isEmpty() && !allWordChars(f)) return false;
    for (const QString& f : w.morphos)
        if (!f.isEmpty()) eachTerm(f, wordStart, wordEnd, [&](size_t t) { out.push_back(quint32(t)); });
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return true;
}

void TTermIndex::occurrencesIn(const std::vector<quint32>& terms, const std::vector<quint32>& rankOf, size_t ranks,
                               std::vector<quint32>& begin, std::vector<TTermOccurrence>& out) const {
    struct Raw {
        quint32 rank, token, term;
    };
    std::vector<Raw> raw;
    for (quint32 local = 0; local < terms.size(); ++local) {
        const quint32 t = terms[local];
        const quint8* q = m_pos.data() + m_posStart[t];
        decodePostings(m_post.data() + m_postStart[t], m_post.data() + m_postStart[t + 1], [&](quint32 place) {
            const quint32 count = readVarint(q);
            const quint32 rank = place < rankOf.size() ? rankOf[place] : quint32(ranks);
            if (rank >= ranks) {
                for (quint32 k = 0; k < count; ++k) readVarint(q);
                return;
            }
            quint32 token = 0;
            for (quint32 k = 0; k < count; ++k) {
                token += readVarint(q);
                raw.push_back({rank, token, local});
            }
        });
    }
    // Grouped by article, keeping each term's order; articles holding
    // several of the terms are then put in token order.
    begin.assign(ranks + 1, 0);
    for (const Raw& r : raw) ++begin[r.rank + 1];
    for (size_t k = 0; k < ranks; ++k) begin[k + 1] += begin[k];
    out.resize(raw.size());
    std::vector<quint32> fill(begin.begin(), begin.end() - 1);
    for (const Raw& r : raw) out[fill[r.rank]++] = TTermOccurrence{r.token, r.term};
    const auto byToken = [](const TTermOccurrence& a, const TTermOccurrence& b) {
        return a.token != b.token ? a.token < b.token : a.term < b.term;
    };
    for (size_t k = 0; k < ranks; ++k) {
        const auto from = out.begin() + begin[k], to = out.begin() + begin[k + 1];
        if (!std::is_sorted(from, to, byToken)) std::sort(from, to, byToken);
    }
}

bool TTermIndex::termsOfMember(const TSearchElement& e, std::vector<quint32>& out) const {
    out.clear();
    if (e.operation == SEO_NOOP) return !e.srchword || termsOfWord(*e.srchword, out);
    if (e.operation != SEO_OR) return false;
    std::vector<quint32> part;
    for (const auto& m : e.srchelements) {
        if (!termsOfMember(*m, part)) return false;
        out.insert(out.end(), part.begin(), part.end());
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return true;
}

void TTermIndex::nearByTokens(const TSearchElement& e, TCandidates& c) const {
    const size_t members = e.srchelements.size();
    std::vector<std::vector<quint32>> terms(members);
    for (size_t i = 0; i < members; ++i)
        if (!termsOfMember(*e.srchelements[i], terms[i])) return;

    // As for every answer of the index, articles whose text changed since
    // it was indexed are the caller's to check against their text; those
    // added since are left as candidates.
    const size_t indexed = m_ids.size();
    std::vector<quint32> places;
    TArticleSet unknown(c.maybe.size(), false);
    c.maybe.forEach([&](size_t i) {
        if (i < indexed) places.push_back(quint32(i));
        else unknown.add(i);
    });
    const size_t ranks = places.size();
    std::vector<quint32> rankOf(indexed, quint32(ranks));
    for (size_t k = 0; k < ranks; ++k) rankOf[places[k]] = quint32(k);

    std::vector<std::vector<quint32>> begin(members);
    std::vector<std::vector<TTermOccurrence>> found(members);
    for (size_t i = 0; i < members; ++i) occurrencesIn(terms[i], rankOf, ranks, begin[i], found[i]);
    TArticleSet near(c.maybe.size(), false);
    std::vector<std::vector<qint32>> tokens(members);
    for (size_t k = 0; k < ranks; ++k) {
        for (size_t i = 0; i < members; ++i) {
            tokens[i].clear();
            for (quint32 j = begin[i][k]; j < begin[i][k + 1]; ++j) tokens[i].push_back(qint32(found[i][j].token));
        }
        if (NearInTokens(tokens)) near.add(places[k]);
    }
    c.sure = near;
    c.maybe = near;
    c.maybe |= unknown;
}

}  // namespace velmar
