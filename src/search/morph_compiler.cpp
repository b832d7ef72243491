// Compiles a plain-text lexicon into the phpMorphy dictionary files read by
// TphpMorphy: a minimal automaton of all forms whose terminal states point at
// annotation blocks, a paradigm file of (prefix, ending) tables, and a
// prediction automaton over reversed word endings.
#include "search/morph_compiler.h"

#include "common/cp1251.h"
#include "common/errors.h"
#include "common/text_file.h"
#include "common/text_helpers.h"
#include "search/morphology.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <numeric>
#include <unordered_map>

namespace velmar {

namespace {

// The base of the dictionary automaton's root state: TphpMorphy's root cell value with its low 10
// bits dropped.
constexpr quint32 kCommonRootBase = TphpMorphy::kCommonRoot >> 10;  // 783350
// The filler for every cell that no state occupies.
constexpr quint32 kUnusedCell = 0x200;
constexpr int kMaxRecords = 9;            // a block's length is one byte
constexpr int kMaxAffixBlock = 32000;     // affixes_size is a signed 16-bit field
constexpr quint32 kAnnotLimit = 1u << 22; // keeps the low byte of terminal cells zero
// Prediction cells carry a 21-bit destination, so the layout must stay below 2^21 cells; past
// that, buildPredict returns no cells.
constexpr quint32 kPredictCellLimit = 1u << 21;
// The most candidate paradigms one prediction state can carry.
constexpr int kPredictCandidates = 4;
// The paradigm file starts with this many zero bytes, so the first paradigm's offset is 96.
constexpr int kMorphDataHeader = 96;

using Bytes = QByteArray;

// Little-endian 16-bit write; only the low 16 bits of v are kept.
void put16(Bytes& b, int v) {
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}
void put32(Bytes& b, quint32 v) {
    for (int i = 0; i < 4; ++i) b.append(char((v >> (8 * i)) & 0xFF));
}

// --- paradigms ---

struct Paradigm {
    quint32 offset = 0;
    int formsCount = 0;
    int affixesSize = 0;
    Bytes lemmaPrefix, lemmaEnding;
};

// Appends each distinct paradigm to data once, numbering paradigms in the order they first appear.
// An identical affix block returns the existing id.
class ParadigmStore {
public:
    ParadigmStore() { data.fill('\0', kMorphDataHeader); }

    // The id of the paradigm with these (prefix, ending) pairs, stored once.
    quint32 add(const std::vector<std::pair<Bytes, Bytes>>& pairs) {
        Bytes block;
        // Each pair is stored as prefix, two zero bytes, ending, two zero bytes, and this block is
        // also the deduplication key. Example: the pair ("", "А") takes 1 + 4 = 5 bytes.
        for (const auto& [prefix, ending] : pairs) block += prefix + Bytes("\0\0", 2) + ending + Bytes("\0\0", 2);
        if (block.size() > kMaxAffixBlock || pairs.size() > 32767)
            throw EVelmarError(QStringLiteral("a paradigm of %1 forms is too large").arg(pairs.size()));
        const auto it = m_ids.constFind(block);
        if (it != m_ids.cend()) return *it;
        Paradigm p;
        p.offset = quint32(data.size());
        p.formsCount = int(pairs.size());
        p.affixesSize = int(block.size());
        // The first pair is the lemma, which predictBlock writes after each prediction record.
        p.lemmaPrefix = pairs.front().first;
        p.lemmaEnding = pairs.front().second;
        data.append(Bytes(20 + 2 * p.formsCount, '\0'));  // header and grammar codes, not read
        data.append(block);
        const quint32 id = quint32(list.size());
        list.push_back(p);
        m_ids.insert(block, id);
        return id;
    }

    Bytes data;
    std::vector<Paradigm> list;

private:
    QHash<Bytes, quint32> m_ids;
};

// The stem and per-form prefixes of a lexeme: the longest common part after
// the optional form prefixes "ПО" and "НАИ".
std::vector<std::pair<Bytes, Bytes>> splitLexeme(const std::vector<Bytes>& forms) {
    static const Bytes kPo = toCp1251(u"ПО");
    static const Bytes kNai = toCp1251(u"НАИ");
    // Bit 0 of mode strips "ПО" and bit 1 strips "НАИ". With both bits set, "НАИ" is tested first.
    auto strip = [&](const Bytes& f, int mode) -> Bytes {
        if ((mode & 2) && f.startsWith(kNai)) return kNai;
        if ((mode & 1) && f.startsWith(kPo)) return kPo;
        return {};
    };
    // Tries all four modes and keeps the one with the longest common stem. A tie keeps the earlier
    // mode, since only a strictly longer stem replaces it.
    int bestMode = 0;
    qsizetype bestLen = -1;
    for (int mode = 0; mode < 4; ++mode) {
        qsizetype lcp = -1;
        const Bytes first = forms[0].mid(strip(forms[0], mode).size());
        for (const Bytes& f : forms) {
            const Bytes rest = f.mid(strip(f, mode).size());
            qsizetype n = 0;
            // The stem length can only shrink, to the common prefix with each form in turn; for
            // the first form it starts at that form's own length.
            const qsizetype limit = std::min(rest.size(), lcp < 0 ? first.size() : lcp);
            while (n < limit && rest[n] == first[n]) ++n;
            lcp = n;
        }
        if (lcp > bestLen) {
            bestLen = lcp;
            bestMode = mode;
        }
    }
    std::vector<std::pair<Bytes, Bytes>> pairs;
    pairs.reserve(forms.size());
    for (const Bytes& f : forms) {
        const Bytes prefix = strip(f, bestMode);
        // Each form becomes the pair (its stripped prefix, whatever follows prefix and stem).
        // Example: "ДОМ" and "ДОМА" give stem length 3 and the pairs ("", "") and ("", "А"). A
        // single form gets an empty ending.
        pairs.emplace_back(prefix, f.mid(prefix.size() + bestLen));
    }
    return pairs;
}

// --- annotation blocks ---

struct Record {
    // plen and flen are the byte lengths of the form's prefix and ending.
    quint32 paradigm;
    int plen, flen;
    quint16 freq = 0;
};

// Writes one record as a 32-bit paradigm offset followed by ten 16-bit fields, 24 bytes in all,
// with the fields marked in comments written as zero. withFreq adds a frequency field, making 26
// bytes.
Bytes recordBytes(const Record& r, const Paradigm& p, bool withFreq) {
    Bytes b;
    put32(b, p.offset);
    put16(b, 0);  // cplen
    put16(b, r.plen);
    put16(b, r.flen);
    put16(b, 0);  // common_ancode
    put16(b, p.formsCount);
    put16(b, 0);  // packed_forms_count
    put16(b, p.affixesSize);
    put16(b, 0);  // form_no
    put16(b, 0);  // pos_id
    if (withFreq) put16(b, r.freq);
    return b;
}

// Collects distinct annotation blocks into one byte area and returns each block's offset. Equal
// blocks share one offset, and no block gets offset 0, which is the empty block.
class AnnotationArea {
public:
    AnnotationArea(const char* what, quint32 limit) : m_what(what), m_limit(limit) {
        data.append('\0');  // offset 0: an empty block
    }

    quint32 add(const Bytes& block) {
        // A block's first byte is its length, so a block holds at most 255 body bytes plus that
        // byte.
        if (block.size() > 256) throw EVelmarError(QStringLiteral("an annotation block is too long"));
        const auto it = m_offsets.constFind(block);
        if (it != m_offsets.cend()) return *it;
        // Every block starts at an even offset.
        if (data.size() % 2) data.append('\0');
        const quint32 offset = quint32(data.size());
        data.append(block);
        // The area must end below m_limit; for the dictionary area, that limit is kAnnotLimit.
        if (quint32(data.size()) >= m_limit)
            throw EVelmarError(QStringLiteral("the %1 annotations exceed %2 bytes").arg(QLatin1String(m_what)).arg(m_limit));
        m_offsets.insert(block, offset);
        return offset;
    }

    Bytes data;

private:
    const char* m_what;
    quint32 m_limit;
    QHash<Bytes, quint32> m_offsets;
};

// A length byte, then a record count, one record per entry and four zero bytes per record.
// Example: one record gives 4 + 24 + 4 = 32 body bytes and a 33-byte block.
Bytes commonBlock(const std::vector<Record>& records, const ParadigmStore& store) {
    Bytes body;
    put32(body, quint32(records.size()));
    for (const Record& r : records) body += recordBytes(r, store.list[r.paradigm], false);
    for (size_t i = 0; i < records.size(); ++i) body += Bytes(4, '\0');  // empty base prefix and suffix
    return char(body.size()) + body;
}

// Like commonBlock, but each record carries its frequency, and the records are followed by each
// paradigm's lemma prefix and ending, each followed by two zero bytes.
Bytes predictBlock(const std::vector<Record>& records, const ParadigmStore& store) {
    Bytes body;
    put32(body, quint32(records.size()));
    for (const Record& r : records) body += recordBytes(r, store.list[r.paradigm], true);
    for (const Record& r : records) {
        const Paradigm& p = store.list[r.paradigm];
        body += p.lemmaPrefix + Bytes("\0\0", 2) + p.lemmaEnding + Bytes("\0\0", 2);
    }
    return char(body.size()) + body;
}

// --- files ---

Bytes automatonFile(const std::vector<quint32>& cells, const Bytes& annotations, bool tree) {
    // A header zero-padded to 1024 bytes, then the cells as 32-bit little-endian words, then the
    // annotations right after the cells. Example: 1000 cells put the annotations at 1024 + 4000 =
    // 5024.
    Bytes f;
    const quint32 annotOffset = quint32(1024 + 4 * cells.size());
    f.append("meal", 4);                           // fourcc
    put32(f, 3);                                   // ver
    put32(f, tree ? 1 : 0);                        // flags: tree or sparse layout
    put32(f, 0);                                   // alphabet_offset
    put32(f, 1024);                                // fsa_offset
    put32(f, annotOffset);                         // annot_offset
    put32(f, 256);                                 // alphabet_size
    put32(f, quint32(cells.size()));               // transes_count
    put32(f, 1);                                   // annot_length_size
    put32(f, quint32(annotations.size()));         // annot_chunk_size
    put32(f, 1);                                   // annot_chunks_count
    put32(f, 1);                                   // char_size
    put32(f, 0);                                   // padding_size
    put32(f, tree ? 3 : 3);                        // dest_size
    put32(f, 0);                                   // hash_size
    // Pads the header fields up to fsa_offset.
    f.append(Bytes(1024 - f.size(), '\0'));
    f.reserve(annotOffset + annotations.size());
    for (quint32 c : cells) put32(f, c);
    f.append(annotations);
    return f;
}

// --- the dictionary automaton ---

struct DState {
    quint32 out = 0;  // annotation offset + 1; 0 for a state where no word ends
    std::vector<std::pair<uchar, quint32>> tr;
};

// Builds a minimal acyclic automaton incrementally from sorted words. Only the last word's path is
// unfinished; when the next word diverges, each state below the shared prefix is either replaced
// by an equal registered state or registered itself.
class MinimalAutomaton {
public:
    MinimalAutomaton() { states.emplace_back(); }

    // Words must come in ascending byte order, each once.
    void add(const Bytes& word, quint32 out) {
        // The length of the prefix shared with the previous word; states deeper than it can no
        // longer change, so they are minimized now.
        qsizetype common = 0;
        while (common < word.size() && common < m_prev.size() && word[common] == m_prev[common]) ++common;
        minimizeFrom(common);
        for (qsizetype i = common; i < word.size(); ++i) {
            const quint32 s = quint32(states.size());
            states.emplace_back();
            // Because words ascend, the new transition is always the last one of its parent, which
            // minimizeFrom relies on when it rewires tr.back().
            states[m_path.back()].tr.emplace_back(uchar(word[i]), s);
            m_path.push_back(s);
        }
        states[m_path.back()].out = out;
        m_prev = word;
    }
    void finish() { minimizeFrom(0); }

    std::vector<DState> states;  // 0 is the root; replaced states stay unreachable

private:
    // Two states are equal when their out values and all transitions (character and target) match.
    // The key is those raw bytes in host byte order and is only used in memory.
    static std::string key(const DState& s) {
        std::string k(reinterpret_cast<const char*>(&s.out), 4);
        for (const auto& [c, t] : s.tr) {
            k.push_back(char(c));
            k.append(reinterpret_cast<const char*>(&t), 4);
        }
        return k;
    }
    // Pops the path down to depth. Each popped child is either registered or replaced by an equal
    // registered state through its parent's last transition; a replaced state stays in states,
    // unreachable.
    void minimizeFrom(qsizetype depth) {
        while (qsizetype(m_path.size()) > depth + 1) {
            const quint32 child = m_path.back();
            m_path.pop_back();
            const auto [it, inserted] = m_register.try_emplace(key(states[child]), child);
            if (!inserted) states[m_path.back()].tr.back().second = it->second;
        }
    }

    // The states of the previous word's path, from the root; at first, just the root.
    std::vector<quint32> m_path{0};
    Bytes m_prev;
    std::unordered_map<std::string, quint32> m_register;
};

// Places the states first-fit at even bases (the root at its fixed base) so
// that state d has its annotation cell at d and its transition on c at d+c+1.
std::vector<quint32> placeCommon(const std::vector<DState>& states, qint64& stateCount) {
    // States in breadth-first order from the root. Only reachable states get a base, so replaced
    // states are left out.
    std::vector<quint32> order{0};
    std::vector<qint64> base(states.size(), -1);
    base[0] = kCommonRootBase;
    for (size_t i = 0; i < order.size(); ++i)
        for (const auto& [c, t] : states[order[i]].tr)
            if (base[t] == -1) {
                base[t] = -2;  // queued
                order.push_back(t);
            }
    // stateCount reports only the reachable states.
    stateCount = qint64(order.size());

    // Free cells are found through a union-find "next free cell" chain, so
    // the search skips runs of occupied cells at once.
    std::vector<char> used, baseTaken;
    // nextFree[i] == i marks cell i as free. An occupied cell points further on, and findFree
    // follows these links.
    std::vector<qint64> nextFree;
    // When n exceeds the arrays, grows all three to 1.5 times n plus 1024. New cells are free and
    // each points to itself.
    auto ensure = [&](qint64 n) {
        if (qint64(used.size()) >= n) return;
        const size_t old = used.size();
        used.resize(size_t(n) * 3 / 2 + 1024, 0);
        baseTaken.resize(used.size(), 0);
        nextFree.resize(used.size());
        for (size_t i = old; i < nextFree.size(); ++i) nextFree[i] = qint64(i);
    };
    // Returns the first free cell at or after p by following links to a self-pointing cell, then
    // points every cell on the way straight at it, so later searches jump there at once.
    auto findFree = [&](qint64 p) {
        ensure(p + 1);
        qint64 root = p;
        while (nextFree[size_t(root)] != root) {
            root = nextFree[size_t(root)];
            ensure(root + 1);
        }
        while (nextFree[size_t(p)] != root) {
            const qint64 up = nextFree[size_t(p)];
            nextFree[size_t(p)] = root;
            p = up;
        }
        return root;
    };
    // An occupied cell points to the next cell, so findFree walks past it.
    auto take = [&](qint64 cellIndex) {
        used[size_t(cellIndex)] = 1;
        nextFree[size_t(cellIndex)] = cellIndex + 1;
    };
    // Marks the base as taken, the annotation cell at d when the state ends a word, and d+c+1 for
    // each transition. ensure(d + 260) covers the largest offset, d + 256.
    auto occupy = [&](quint32 s, qint64 d) {
        ensure(d + 260);
        baseTaken[size_t(d)] = 1;
        if (states[s].out) take(d);
        for (const auto& [c, t] : states[s].tr) take(d + c + 1);
    };
    occupy(0, kCommonRootBase);

    for (size_t i = 1; i < order.size(); ++i) {
        const quint32 s = order[i];
        const DState& st = states[s];
        // The first cell the state needs, relative to its base.
        const qint64 lowest = st.out || st.tr.empty() ? 0 : st.tr.front().first + 1;
        // lowest is the first cell the state needs relative to its base. It is the annotation cell
        // (0) when the state ends a word or has no transitions, and otherwise the cell of its
        // smallest character, since transitions were added in ascending order. A free cell p then
        // proposes base p − lowest.
        qint64 p = findFree(lowest);
        qint64 d = 0;
        for (;; p = findFree(p + 1)) {
            d = p - lowest;
            // Only even bases are used.
            if (d % 2) continue;
            ensure(d + 260);
            // No two states may share a base, and a state that ends a word needs its annotation
            // cell free.
            if (baseTaken[size_t(d)] || (st.out && used[size_t(d)])) continue;
            bool fits = true;
            for (const auto& [c, t] : st.tr)
                if (used[size_t(d + c + 1)]) {
                    fits = false;
                    break;
                }
            if (fits) break;
        }
        base[s] = d;
        occupy(s, d);
    }

    qint64 maxBase = 0;
    for (quint32 s : order) maxBase = std::max(maxBase, base[s]);
    // Every base must fit the 22-bit field above bit 10 in a transition cell.
    if (maxBase >= (qint64(1) << 22)) throw EVelmarError(QStringLiteral("the dictionary automaton exceeds 2^22 cells"));
    // Leaves 257 cells past the largest base: its annotation cell and all 256 possible
    // transitions.
    std::vector<quint32> cells(size_t(maxBase + 257), kUnusedCell);
    for (quint32 s : order) {
        const qint64 d = base[s];
        if (states[s].out) {
            const quint32 idx = states[s].out - 1;
            // An annotation cell sets bit 8, puts the offset's low 22 bits from bit 10 and any
            // higher bits in the low byte. Below kAnnotLimit the low byte stays zero.
            cells[size_t(d)] = 0x100 | ((idx >> 22) & 0xFF) | ((idx & 0x3FFFFF) << 10);
        }
        // A transition cell holds its character in the low byte and the target's base from bit 10.
        for (const auto& [c, t] : states[s].tr) cells[size_t(d + c + 1)] = c | (quint32(base[t]) << 10);
    }
    return cells;
}

// --- the prediction automaton ---

struct PNode {
    std::vector<std::pair<uchar, quint32>> children;  // sorted by character once built
    quint32 annot = 0;                                // annotation offset (0: the empty block)
    int depth = 0;
};

// Gives the heap positions 1..k their in-order ranks, so slot[j] is the sorted child stored at
// position j; a sorted list becomes an implicit binary search tree. Example: k = 3 gives slot[1] =
// 1, slot[2] = 0, slot[3] = 2.
void fillTree(size_t j, size_t k, size_t& next, std::vector<size_t>& slot) {
    if (j > k) return;
    fillTree(2 * j, k, next, slot);
    slot[j] = next++;
    fillTree(2 * j + 1, k, next, slot);
}

struct PredictResult {
    std::vector<quint32> cells;
    Bytes annotations;
    qint64 states = 0;
};

struct FormRef {
    quint32 lexeme;
    quint32 paradigm;
    int flen;
};

PredictResult buildPredict(const std::vector<std::vector<Bytes>>& lexemes, const std::vector<quint32>& lexParadigm,
                           const std::vector<std::vector<std::pair<Bytes, Bytes>>>& lexPairs,
                           const ParadigmStore& store, int depth) {
    std::vector<PNode> nodes(1);
    std::vector<quint64> entries;  // node << 32 | paradigm << 8 | flen
    for (size_t l = 0; l < lexemes.size(); ++l) {
        for (size_t i = 0; i < lexemes[l].size(); ++i) {
            const auto& [prefix, ending] = lexPairs[l][i];
            if (!prefix.isEmpty()) continue;  // endings are learnt from forms without a form prefix
            const Bytes& w = lexemes[l][i];
            quint32 node = 0;
            // Walks the form's last characters, up to depth of them, from the end, building a trie
            // of reversed endings.
            for (int k = 1; k <= depth && k <= w.size(); ++k) {
                const uchar c = uchar(w[w.size() - k]);
                auto& ch = nodes[node].children;
                auto it = std::find_if(ch.begin(), ch.end(), [c](const auto& p) { return p.first == c; });
                quint32 next;
                if (it == ch.end()) {
                    next = quint32(nodes.size());
                    ch.emplace_back(c, next);
                    nodes.emplace_back();
                    nodes.back().depth = k;
                } else {
                    next = it->second;
                }
                node = next;
                // From depth 2 on, a node records the lexeme's paradigm and ending length whenever
                // the ending fits inside the suffix walked so far. Example: a 3-byte ending is
                // recorded at depths 3 up to depth, and a 1-byte ending from depth 2.
                if (k >= 2 && ending.size() <= k)
                    entries.push_back(quint64(node) << 32 | quint64(lexParadigm[l]) << 8 | quint64(ending.size()));
            }
        }
    }
    // Sorting groups the entries by node and puts identical (paradigm, ending) entries next to
    // each other for counting.
    std::sort(entries.begin(), entries.end());

    AnnotationArea area("prediction", 1u << 29);  // 8 + 21 bits of index
    std::vector<quint32> own(nodes.size(), 0);
    for (size_t i = 0; i < entries.size();) {
        const quint32 node = quint32(entries[i] >> 32);
        std::vector<std::pair<quint32, quint32>> counted;  // count, candidate
        // Turns each run of equal entries in this node's group into one candidate with its count.
        while (i < entries.size() && quint32(entries[i] >> 32) == node) {
            size_t j = i;
            while (j < entries.size() && entries[j] == entries[i]) ++j;
            counted.emplace_back(quint32(j - i), quint32(entries[i] & 0xFFFFFFFF));
            i = j;
        }
        // The most frequent candidates come first, and ties go to the smaller candidate value, so
        // the choice is deterministic.
        std::sort(counted.begin(), counted.end(), [](const auto& a, const auto& b) {
            return a.first != b.first ? a.first > b.first : a.second < b.second;
        });
        std::vector<Record> records;
        for (const auto& [count, cand] : counted) {
            // Keeps at most kPredictCandidates records, and fewer if the block would exceed 256
            // bytes. Each frequency is capped at 0xFFFF.
            if (int(records.size()) == kPredictCandidates) break;
            records.push_back(Record{cand >> 8, 0, int(cand & 0xFF), quint16(std::min<quint32>(count, 0xFFFF))});
            if (predictBlock(records, store).size() > 256) {
                records.pop_back();
                break;
            }
        }
        // area.add never returns 0, which is the empty block, so own 0 means the node has no
        // candidates.
        if (!records.empty()) own[node] = area.add(predictBlock(records, store));
    }
    // A state without candidates of its own speaks with its nearest ancestor's.
    std::vector<quint32> bfs{0};
    for (size_t i = 0; i < bfs.size(); ++i) {
        PNode& n = nodes[bfs[i]];
        // Each node's children are sorted here, before the merge and the layout that depend on
        // their order.
        std::sort(n.children.begin(), n.children.end());
        if (own[bfs[i]]) n.annot = own[bfs[i]];
        for (const auto& [c, t] : n.children) {
            // A depth-1 node gets the empty block. A deeper node takes its parent's annotation,
            // which its own replaces when it is visited.
            nodes[t].annot = nodes[t].depth >= 2 ? n.annot : 0;
            bfs.push_back(t);
        }
    }

    // Merge equal subtrees, children first.
    std::vector<quint32> canon(nodes.size());
    std::unordered_map<std::string, quint32> registry;
    // Walking bfs backwards visits children before parents, so canon[t] is final by the time a
    // parent's key is built.
    for (size_t i = bfs.size(); i-- > 0;) {
        const quint32 id = bfs[i];
        std::string key(reinterpret_cast<const char*>(&nodes[id].annot), 4);
        for (const auto& [c, t] : nodes[id].children) {
            key.push_back(char(c));
            key.append(reinterpret_cast<const char*>(&canon[t]), 4);
        }
        // The first node with a given key becomes the canonical node for all equal nodes.
        canon[id] = registry.try_emplace(key, id).first->second;
    }

    // Lay the distinct states out breadth-first from cell 1.
    std::vector<quint32> order{canon[0]};
    std::vector<qint64> pos(nodes.size(), -1);
    pos[canon[0]] = 1;
    // Each state takes one annotation cell plus one cell per child. The root takes cells 1 to 1+k,
    // and the next state starts after that; cell 0 keeps the filler.
    qint64 next = 1 + 1 + qint64(nodes[canon[0]].children.size());
    for (size_t i = 0; i < order.size(); ++i)
        for (const auto& [c, t] : nodes[order[i]].children) {
            const quint32 ct = canon[t];
            if (pos[ct] >= 0) continue;
            pos[ct] = next;
            next += 1 + qint64(nodes[ct].children.size());
            order.push_back(ct);
        }
    PredictResult r;
    r.states = qint64(order.size());
    if (next >= kPredictCellLimit) return r;  // too large: the caller tries a smaller depth

    r.cells.assign(size_t(next), kUnusedCell);
    for (quint32 s : order) {
        const PNode& n = nodes[s];
        const size_t at = size_t(pos[s]);
        const size_t k = n.children.size();
        const quint32 idx = n.annot;
        // The state cell sets bit 8 and splits the annotation offset into 21 low bits from bit 11
        // and the higher bits in the low byte. A leaf also sets bits 9 and 10.
        r.cells[at] = 0x100 | ((idx >> 21) & 0xFF) | ((idx & 0x1FFFFF) << 11) | (k == 0 ? 0x600 : 0);
        std::vector<size_t> slot(k + 1);
        size_t counter = 0;
        fillTree(1, k, counter, slot);
        for (size_t j = 1; j <= k; ++j) {
            const auto& [c, t] = n.children[slot[j]];
            // Child cells in heap order: the character in the low byte, the destination position
            // from bit 11, bit 9 when heap node j has no left child (2j > k) and bit 10 when it
            // has no right child.
            r.cells[at + j] = quint32(c) | (quint32(pos[canon[t]]) << 11) | (2 * j > k ? 0x200 : 0) |
                              (2 * j + 1 > k ? 0x400 : 0);
        }
    }
    r.annotations = area.data;
    return r;
}

// Writes the file through writeFileAtomically and adds its name and size to the report.
void writeFile(const QString& folder, const char* name, const Bytes& data, TMorphCompileReport& report) {
    writeFileAtomically(QDir(folder).filePath(QLatin1String(name)), data);
    report.files << QStringLiteral("%1: %2 bytes").arg(QLatin1String(name)).arg(data.size());
}

}  // namespace

// One lexeme per line, forms split on whitespace, upper-cased and kept once each in first-seen
// order. A line with no forms yields no lexeme.
std::vector<QStringList> ReadLexicon(const QString& lexiconFile) {
    const QString text = QString::fromUtf8(readFileBytes(lexiconFile));
    std::vector<QStringList> lexemes;
    for (const QString& line : splitLines(text)) {
        QStringList forms;
        for (const QString& f : line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
            const QString up = upperCaseSimple(f.trimmed());
            if (!up.isEmpty() && !forms.contains(up)) forms << up;
        }
        if (!forms.isEmpty()) lexemes.push_back(forms);
    }
    return lexemes;
}

TMorphCompileReport CompileMorphologyFile(const QString& lexiconFile, const QString& outFolder) {
    return CompileMorphology(ReadLexicon(lexiconFile), outFolder);
}

// Encodes the forms, stores one paradigm per lexeme, and groups every occurrence by form into
// annotation blocks. It then builds and places the minimal dictionary automaton, builds the
// prediction automaton at the deepest depth from 6 down to 2 that fits, and writes four files.
TMorphCompileReport CompileMorphology(const std::vector<QStringList>& input, const QString& outFolder) {
    TMorphCompileReport report;

    // Forms as the dictionary stores them: Windows-1251, upper case.
    std::vector<std::vector<Bytes>> lexemes;
    lexemes.reserve(input.size());
    for (const QStringList& l : input) {
        std::vector<Bytes> forms;
        for (const QString& f : l) {
            if (f.isEmpty()) continue;  // an empty form would make the empty word a dictionary word
            // A form outside Windows-1251, longer than 200 characters or containing a space is
            // counted as skipped. The 200 limit keeps plen and flen within the byte fields they
            // are packed into below.
            if (!fitsCp1251(f) || f.size() > 200 || f.contains(u' ')) {
                ++report.skippedForms;
                continue;
            }
            Bytes b = toCp1251(upperCaseSimple(f));
            // Forms that are equal after upper-casing are kept once, at their first occurrence.
            if (std::find(forms.begin(), forms.end(), b) == forms.end()) forms.push_back(b);
        }
        if (!forms.empty()) lexemes.push_back(std::move(forms));
    }
    report.lexemes = qint64(lexemes.size());
    if (lexemes.empty()) throw EVelmarError(QStringLiteral("the lexicon holds no word"));

    ParadigmStore store;
    std::vector<quint32> lexParadigm(lexemes.size());
    std::vector<std::vector<std::pair<Bytes, Bytes>>> lexPairs(lexemes.size());
    for (size_t l = 0; l < lexemes.size(); ++l) {
        lexPairs[l] = splitLexeme(lexemes[l]);
        lexParadigm[l] = store.add(lexPairs[l]);
    }

    // Every (form, lexeme, record) occurrence, grouped by form.
    struct Occurrence {
        const Bytes* form;
        quint32 lexeme;
        quint64 record;  // paradigm << 16 | plen << 8 | flen
    };
    std::vector<Occurrence> occ;
    for (size_t l = 0; l < lexemes.size(); ++l)
        for (size_t i = 0; i < lexemes[l].size(); ++i)
            occ.push_back({&lexemes[l][i], quint32(l),
                           quint64(lexParadigm[l]) << 16 | quint64(lexPairs[l][i].first.size()) << 8 |
                               quint64(lexPairs[l][i].second.size())});
    // Orders forms byte-wise, a shorter form first when it is a prefix of another, which is the
    // ascending order MinimalAutomaton::add needs. Within one form, records come in ascending
    // order.
    std::sort(occ.begin(), occ.end(), [](const Occurrence& a, const Occurrence& b) {
        const int c = std::memcmp(a.form->constData(), b.form->constData(),
                                  size_t(std::min(a.form->size(), b.form->size())));
        if (c != 0) return c < 0;
        if (a.form->size() != b.form->size()) return a.form->size() < b.form->size();
        return a.record < b.record;
    });

    AnnotationArea commonArea("dictionary", kAnnotLimit);
    MinimalAutomaton automaton;
    for (size_t i = 0; i < occ.size();) {
        size_t j = i;
        std::vector<Record> records;
        std::vector<quint32> lexemesOfForm;
        // Collects all occurrences of one form. Equal records are adjacent after the sort, so each
        // is kept once.
        while (j < occ.size() && *occ[j].form == *occ[i].form) {
            const quint64 r = occ[j].record;
            const Record rec{quint32(r >> 16), int((r >> 8) & 0xFF), int(r & 0xFF)};
            if (records.empty() || records.back().paradigm != rec.paradigm || records.back().plen != rec.plen ||
                records.back().flen != rec.flen)
                records.push_back(rec);
            lexemesOfForm.push_back(occ[j].lexeme);
            ++j;
        }
        const Bytes& form = *occ[i].form;
        if (records.size() > size_t(kMaxRecords)) {
            // A form of many lexemes: one paradigm of all their forms, split
            // where a paradigm would grow too large, with an empty stem.
            std::vector<Bytes> all;
            // The form's own lexemes give all their forms, sorted and each kept once.
            for (quint32 l : lexemesOfForm) all.insert(all.end(), lexemes[l].begin(), lexemes[l].end());
            std::sort(all.begin(), all.end());
            all.erase(std::unique(all.begin(), all.end()), all.end());
            records.clear();
            std::vector<std::pair<Bytes, Bytes>> chunk;
            qsizetype chunkBytes = 0;
            auto flush = [&] {
                if (chunk.empty()) return;
                // A chunk's pairs have empty prefixes, so its record has plen 0 and the whole form
                // as ending (flen is the form's length).
                records.push_back(Record{store.add(chunk), 0, int(form.size())});
                chunk.clear();
                chunkBytes = 0;
            };
            for (const Bytes& f : all) {
                // Starts a new paradigm before the next form would push the chunk past
                // kMaxAffixBlock. Each form adds its length plus 6 to the running size.
                if (chunkBytes + f.size() + 4 > kMaxAffixBlock) flush();
                chunk.emplace_back(Bytes(), f);
                chunkBytes += f.size() + 4 + 2;
            }
            flush();
            if (records.size() > size_t(kMaxRecords))
                throw EVelmarError(QStringLiteral("the form %1 has too many forms to store").arg(fromCp1251(form)));
        }
        // The offset plus one is stored, so that 0 can mean no word ends at a state.
        automaton.add(form, commonArea.add(commonBlock(records, store)) + 1);
        ++report.forms;
        i = j;
    }
    automaton.finish();
    const std::vector<quint32> commonCells = placeCommon(automaton.states, report.commonStates);
    report.commonCells = qint64(commonCells.size());
    report.annotationBytes = commonArea.data.size();
    report.paradigms = qint64(store.list.size());

    PredictResult predict;
    // Depth 6 is tried first; a smaller depth gives a smaller trie that is more likely to fit.
    for (int depth = 6; depth >= 2; --depth) {
        predict = buildPredict(lexemes, lexParadigm, lexPairs, store, depth);
        if (!predict.cells.empty()) {
            report.predictDepth = depth;
            break;
        }
    }
    if (predict.cells.empty()) throw EVelmarError(QStringLiteral("the prediction automaton does not fit"));
    report.predictStates = predict.states;
    report.predictCells = qint64(predict.cells.size());

    // Creates the output folder if it is missing.
    QDir().mkpath(outFolder);
    writeFile(outFolder, "common_aut.ru_ru.bin", automatonFile(commonCells, commonArea.data, false), report);
    writeFile(outFolder, "predict_aut.ru_ru.bin", automatonFile(predict.cells, predict.annotations, true), report);
    writeFile(outFolder, "morph_data.ru_ru.bin", store.data, report);
    // The grammar table is a fixed one-line text.
    writeFile(outFolder, "gramtab.ru_ru.bin", Bytes("velmar gramtab 1\n"), report);
    return report;
}

}  // namespace velmar
