/*
 * Answers morphology queries from four binary dictionary files: a common automaton of known words,
 * a predict automaton keyed on reversed words, morph data holding affix areas, and a grammar table
 * that is loaded whole. TphpMorphy walks the common automaton byte by byte in Windows-1251. A
 * fully walked word that ends on an annotated state yields its dictionary forms, while a word the
 * walk cannot finish has its forms predicted from its longest known ending. Each annotation record
 * says how to cut the word into a prefix and a base, and points into morph data at pairs of prefix
 * and ending. FormBuilder glues those pieces back into forms and drops repeats, and
 * GetMorphListForWord wraps all this for search terms, keeping brackets and always including the
 * word itself.
 */
#include "search/morphology.h"

#include "common/cp1251.h"
#include "common/errors.h"
#include "common/text_file.h"
#include "common/text_helpers.h"
#include "search/tokenizer.h"

#include <QDir>
#include <QtDebug>

#include <algorithm>
#include <cstring>

namespace velmar {

namespace {

constexpr int kHeaderSize = 60;
constexpr int kAnnotOffsetField = 5 * 4;  // the sixth 32-bit field of the header
// Bytes 0-3 hold the morph data offset, and bytes 4-9 and 12-17 hold the lengths and counts;
// readRecord reads no other bytes.
constexpr int kCommonRecordSize = 22;
constexpr int kPredictRecordSize = 24;  // the record and its 16-bit frequency
// Bounds both loops over predict tree cells.
constexpr int kMaxTreeSteps = 256;

const QByteArray kSeparator("\0\0", 2);

// These read little-endian values; the caller must already have checked that the bytes lie inside
// the file, as bytes() does.
quint16 u16(const uchar* p) { return quint16(p[0] | p[1] << 8); }
qint16 s16(const uchar* p) { return qint16(u16(p)); }
quint32 u32(const uchar* p) { return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24; }

struct AnnotRecord {
    quint32 offset;
    int cplen, plen, flen;
    int forms_count, packed_forms_count, affixes_size;
};

// The 32-bit offset is at byte 0, and signed 16-bit values are at 4, 6, 8, 12, 14 and 16; bytes 10
// and 11 are skipped.
AnnotRecord readRecord(const uchar* p) {
    return AnnotRecord{u32(p), s16(p + 4), s16(p + 6), s16(p + 8), s16(p + 12), s16(p + 14), s16(p + 16)};
}

}  // namespace

// Follows PHP substr: a negative start counts from the end, and a negative len drops that many
// bytes from the end. Out-of-range requests give an empty array. For ABCDE, start 1 with len -1
// gives end 4, so BCD; start -2 becomes 3, giving DE.
QByteArray phpsubstr(const QByteArray& s, int start, int len) {
    const int size = int(s.size());
    if (start < 0) start = std::max(0, size + start);
    if (start >= size) return {};
    int end = len >= 0 ? std::min(size, start + len) : size + len;
    if (end <= start) return {};
    return s.mid(start, end - start);
}

// Splits at every separator and removes zero bytes left inside a piece, so A, three zero bytes, B
// splits on a two-zero separator into A and B. An empty separator returns the whole string, and a
// trailing separator yields a final empty piece.
QList<QByteArray> explode(const QByteArray& separator, const QByteArray& s) {
    QList<QByteArray> pieces;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = separator.isEmpty() ? -1 : s.indexOf(separator, from);
        QByteArray piece = s.mid(from, at < 0 ? -1 : at - from);
        piece.replace('\0', QByteArray());
        pieces << piece;
        if (at < 0) break;
        from = at + separator.size();
    }
    return pieces;
}

// The first cplen bytes are a common prefix kept for every form. The base skips cplen+plen bytes
// and, when flen is positive, also the last flen bytes. For ABCDE with cplen 1, plen 1 and flen 2,
// the prefix is A and the base is C.
TBaseAndPrefix GetBaseAndPrefix(const QByteArray& word, int cplen, int plen, int flen) {
    TBaseAndPrefix r;
    if (flen > 0)
        r.base = phpsubstr(word, cplen + plen, -flen);
    else if (cplen > 0 || plen > 0)
        r.base = word.mid(std::min<qsizetype>(cplen + plen, word.size()));
    else
        r.base = word;
    if (cplen > 0) r.prefix = word.left(cplen);
    return r;
}

// The two automata must be at least kCellBase bytes long, so the header field read below lies
// inside the data.
TphpMorphy::TphpMorphy(const QString& folder) : m_folder(folder) {
    const QDir dir(folder);
    auto load = [&dir](File& f, const char* name, bool automaton) {
        f.name = dir.filePath(QLatin1String(name));
        f.data = readFileBytes(f.name);
        if (automaton) {
            if (f.data.size() < kCellBase)
                throw EFileError(QStringLiteral("%1 is too short for a dictionary automaton").arg(f.name));
            // The header's sixth field is where the annotation blocks start; annotation() adds
            // each index to it.
            f.annotOffset = u32(reinterpret_cast<const uchar*>(f.data.constData()) + kAnnotOffsetField);
        }
    };
    load(m_common, "common_aut.ru_ru.bin", true);
    load(m_predict, "predict_aut.ru_ru.bin", true);
    load(m_morphData, "morph_data.ru_ru.bin", false);
    m_gramtab = readFileBytes(dir.filePath(QStringLiteral("gramtab.ru_ru.bin")));
    static_assert(kHeaderSize <= kCellBase);
}

// Every access to file data goes through here, directly or via cell(). A damaged offset therefore
// becomes an EReadError naming the file rather than a read beyond the buffer.
const uchar* TphpMorphy::bytes(const File& f, qint64 offset, qint64 count) const {
    if (offset < 0 || count < 0 || offset + count > f.data.size())
        throw EReadError(QStringLiteral("%1 is damaged: %2 bytes at offset %3 lie outside the file")
                             .arg(f.name)
                             .arg(count)
                             .arg(offset),
                         offset);
    return reinterpret_cast<const uchar*>(f.data.constData()) + offset;
}

// Cells are 32-bit little-endian words counted from kCellBase. The index is widened before
// multiplying so that a large index cannot wrap.
quint32 TphpMorphy::cell(const File& f, quint32 index) const {
    return u32(bytes(f, kCellBase + 4 * qint64(index), 4));
}

// A transition cell keeps its destination state in the bits above 10. The transition on byte c
// sits at cell destination + c + 1, which leaves cell destination itself for the state's
// annotation. A 0x200 bit, or a low byte other than c, means there is no such transition. The last
// state reached is returned even when complete is false.
qint64 TphpMorphy::walkCommon(const QByteArray& word, bool& complete) const {
    quint32 trans = kCommonRoot;
    complete = true;
    for (char ch : word) {
        const quint32 c = uchar(ch);
        const quint32 next = cell(m_common, (trans >> 10) + c + 1);
        if ((next & 0x200) || (next & 0xFF) != c) {
            complete = false;
            break;
        }
        trans = next;
    }
    return qint64(trans >> 10);
}

bool TphpMorphy::isDictionaryWord(const QString& word) const {
    bool complete = false;
    const qint64 state = walkCommon(toCp1251(word), complete);
    // Bit 0x100 on the state's own cell marks the end of a dictionary word.
    return complete && (cell(m_common, quint32(state)) & 0x100);
}

// Collects forms in one buffer, straight from the 8-bit pieces (dropping the
// zero bytes the format allows inside a piece); only distinct forms become
// strings of their own.
class FormBuilder {
public:
    // Converts the nonzero bytes to UTF-16 directly into m_chars and computes an FNV-1a hash over
    // those same bytes. A repeated form is rolled back by cutting m_chars to its old size, so only
    // new forms keep their characters.
    void add(std::initializer_list<QByteArrayView> parts) {
        const size_t start = m_chars.size();
        size_t total = 0;
        for (QByteArrayView p : parts) total += size_t(p.size());
        m_chars.resize(start + total);
        char16_t* out = m_chars.data() + start;
        size_t hash = 1469598103934665603ull;
        for (QByteArrayView p : parts)
            for (char c : p)
                if (c != '\0') {
                    *out++ = cp1251Char(uchar(c));
                    hash = (hash ^ uchar(c)) * 1099511628211ull;
                }
        m_chars.resize(size_t(out - m_chars.data()));
        const size_t n = m_chars.size() - start;
        // An empty form, for example one whose parts are all empty, takes no span and no slot.
        if (n == 0) return;
        // Candidates of a prediction repeat each other's forms: keep each once.
        if ((m_spans.size() + 1) * 2 > m_slots.size()) rehash();
        const QStringView form(m_chars.data() + start, qsizetype(n));
        const size_t mask = m_slots.size() - 1;
        for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
            const qint32 at = m_slots[slot].index;
            if (at < 0) {
                m_slots[slot] = {qint32(m_spans.size()), hash};
                m_spans.emplace_back(start, n);
                return;
            }
            // The stored hash screens out most mismatches before any characters are compared.
            if (m_slots[slot].hash == hash && view(size_t(at)) == form) {
                m_chars.resize(start);
                return;
            }
        }
    }

    // Hands views of the distinct forms to sortUniqueViews, and only then copies each view into
    // its own QString.
    QStringList sortedUnique() const {
        std::vector<QStringView> views;
        views.reserve(m_spans.size());
        for (const auto& [start, n] : m_spans) views.emplace_back(m_chars.data() + start, qsizetype(n));
        sortUniqueViews(views);
        QStringList out;
        out.reserve(qsizetype(views.size()));
        for (QStringView v : views) out.append(v.toString());
        return out;
    }

private:
    // An index of -1 marks an empty slot; the hash is kept so rehash can place entries without
    // rereading their characters.
    struct Slot {
        qint32 index = -1;
        size_t hash = 0;
    };
    QStringView view(size_t i) const {
        return QStringView(m_chars.data() + m_spans[i].first, qsizetype(m_spans[i].second));
    }
    // Doubles the table, to at least 64 slots, and reinserts each used slot by its stored hash;
    // spans and characters stay where they are.
    void rehash() {
        std::vector<Slot> old = std::move(m_slots);
        m_slots.assign(std::max<size_t>(64, old.size() * 2), Slot{});
        const size_t mask = m_slots.size() - 1;
        for (const Slot& o : old) {
            if (o.index < 0) continue;
            size_t slot = o.hash & mask;
            while (m_slots[slot].index >= 0) slot = (slot + 1) & mask;
            m_slots[slot] = o;
        }
    }

    // Holds all forms back to back; m_spans keeps the start and length of each distinct form,
    // indexed by Slot::index.
    std::u16string m_chars;
    std::vector<std::pair<size_t, size_t>> m_spans;
    std::vector<Slot> m_slots;
};

namespace {

// The pieces of a text area separated by two zero bytes, left to right.
// Calls f(prefix, ending) for each pair of pieces of an affix area.
template <class F>
void forEachAffixPair(QByteArrayView area, F&& f) {
    // A null area, which affixes() returns when there are no affixes, yields no pairs.
    if (area.isNull()) return;
    const char* p = area.data();
    const qsizetype n = area.size();
    // A piece ends at the next two zero bytes or at the end of the area. For AB, two zeros, CD:
    // the first piece is AB and from becomes 4, the second is CD and from becomes 8, which exceeds
    // n and ends the loop with the single pair (AB, CD). A trailing separator yields a final empty
    // piece, and a piece left without a partner is ignored.
    auto nextPiece = [&](qsizetype& from, QByteArrayView& piece) {
        if (from > n) return false;
        qsizetype end = from;
        while (end + 1 < n && !(p[end] == '\0' && p[end + 1] == '\0')) ++end;
        if (end + 1 >= n) end = n;  // the last piece runs to the end
        piece = QByteArrayView(p + from, end - from);
        from = end + 2;
        return true;
    };
    qsizetype from = 0;
    QByteArrayView prefix, ending;
    while (nextPiece(from, prefix) && nextPiece(from, ending)) f(prefix, ending);
}

// There is always at least one piece, and a separator at the very end yields an empty last piece.
QList<QByteArrayView> splitPieces(QByteArrayView area) {
    QList<QByteArrayView> pieces;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = area.indexOf(QByteArrayView("\0\0", 2), from);
        pieces << area.sliced(from, (at < 0 ? area.size() : at) - from);
        if (at < 0) return pieces;
        from = at + 2;
    }
}

}  // namespace

// The area follows a 20-byte header plus two bytes per form and per packed form. For example,
// offset 100 with 3 forms and 2 packed forms starts it at 130. Only affixesSize - 2 bytes are
// taken, and a size under 2 gives a null view.
QByteArrayView TphpMorphy::affixes(quint32 offset, int formsCount, int packedFormsCount, int affixesSize) const {
    if (affixesSize < 2) return {};
    const qint64 at = qint64(offset) + 20 + 2 * qint64(formsCount) + 2 * qint64(packedFormsCount);
    const uchar* p = bytes(m_morphData, at, affixesSize - 2);
    return QByteArrayView(reinterpret_cast<const char*>(p), affixesSize - 2);
}

// A block is a length byte followed by that many bytes: a 32-bit record count, then the records,
// then any text. Length 0 means there is no annotation. Otherwise the count must fit: length 50
// with 22-byte records allows at most (50 - 4) / 22 = 2.
TphpMorphy::AnnotBlock TphpMorphy::annotation(const File& f, quint32 index, int recordSize) const {
    const qint64 at = qint64(f.annotOffset) + index;
    const int length = *bytes(f, at, 1);
    if (length == 0) return {};
    const uchar* block = bytes(f, at + 1, length);
    const quint32 count = length >= 4 ? u32(block) : 0;
    if (length < 4 || count > quint32(length - 4) / quint32(recordSize))
        throw EReadError(QStringLiteral("%1 is damaged: annotation at offset %2").arg(f.name).arg(at), at);
    return AnnotBlock{block, length, count};
}

// Each record cuts the word in its own way, and every prefix and ending pair in its affix area is
// glued around that base to make one form.
void TphpMorphy::dictionaryForms(const QByteArray& word, quint32 annotIndex, FormBuilder& forms) const {
    const auto [block, length, count] = annotation(m_common, annotIndex, kCommonRecordSize);
    for (quint32 i = 0; i < count; ++i) {
        const AnnotRecord r = readRecord(block + 4 + i * kCommonRecordSize);
        const TBaseAndPrefix bp = GetBaseAndPrefix(word, r.cplen, r.plen, r.flen);
        forEachAffixPair(affixes(r.offset, r.forms_count, r.packed_forms_count, r.affixes_size),
                         [&](QByteArrayView prefix, QByteArrayView ending) { forms.add({bp.prefix, prefix, bp.base, ending}); });
    }
}

// The walk follows the word backwards from its last letter, with destinations in the bits above
// 11. It stops at the first letter without a transition, leaving the state of the longest known
// ending.
void TphpMorphy::predictedForms(const QByteArray& word, FormBuilder& forms) const {    QByteArray reversed(word);
    std::reverse(reversed.begin(), reversed.end());

    quint32 trans = kPredictRoot;
    for (char ch : reversed) {
        const quint32 c = uchar(ch);
        quint32 pos = trans >> 11;
        const quint32 first = cell(m_predict, pos);
        // A first cell with bit 0x100 is the state's annotation, so the transition tree starts one
        // cell later.
        if (first & 0x100) {
            if ((first & 0x600) == 0x600) break;  // a state without transitions
            ++pos;
        }
        // The transitions: a binary search tree in breadth-first order.
        quint32 number = 1;
        bool found = false;
        // Node n is at cell pos + n - 1, with children 2n and 2n + 1. A 0x200 bit means there is
        // no left child and 0x400 no right child, so a missing branch ends the search with found
        // false.
        for (int steps = 0;; ++steps) {
            const quint32 node = cell(m_predict, pos + number - 1);
            if (steps >= kMaxTreeSteps) {
                qWarning("invalid recusion");
                trans = node;
                found = true;
                break;
            }
            const quint32 label = node & 0xFF;
            if (label == c) {
                trans = node;
                found = true;
                break;
            }
            if (c < label) {
                if (node & 0x200) break;
                number = 2 * number;
            } else {
                if (node & 0x400) break;
                number = 2 * number + 1;
            }
        }
        // An unmatched letter ends the walk, and trans keeps the last transition taken, or the
        // root if none was taken.
        if (!found) break;
    }

    // The state reached: its annotation cell, else the cells of its tree.
    const quint32 state = trans >> 11;
    quint32 annot = cell(m_predict, state);
    // The scan stops at a cell that has both 0x200 and 0x400 set; if no cell has the annotation
    // bit, nothing is predicted.
    if (!(annot & 0x100)) {
        bool terminal = false;
        for (quint32 number = 1; number <= quint32(kMaxTreeSteps) && !terminal; ++number) {
            annot = cell(m_predict, state + number - 1);
            terminal = annot & 0x100;
            if ((annot & 0x600) == 0x600) break;
        }
        if (!terminal) return;
    }
    // The low byte supplies the top bits of the index and the bits above 11 supply the rest, so
    // cell 0x1903 gives (3 << 21) | 3.
    const quint32 index = ((annot & 0xFF) << 21) | (annot >> 11);
    const auto [block, length, count] = annotation(m_predict, index, kPredictRecordSize);
    if (!block) return;
    // After the 24-byte records come text pieces, two per record, holding the prefix and ending of
    // that record's own form; this form is added before the affix forms. texts.value gives an
    // empty view for a missing piece.
    const qsizetype textStart = 4 + qsizetype(count) * kPredictRecordSize;
    const QList<QByteArrayView> texts =
        splitPieces(QByteArrayView(reinterpret_cast<const char*>(block) + textStart, length - textStart));
    for (quint32 i = 0; i < count; ++i) {
        const AnnotRecord r = readRecord(block + 4 + i * kPredictRecordSize);
        const TBaseAndPrefix bp = GetBaseAndPrefix(word, r.cplen, r.plen, r.flen);
        forms.add({bp.prefix, texts.value(2 * i), bp.base, texts.value(2 * i + 1)});
        forEachAffixPair(affixes(r.offset, r.forms_count, r.packed_forms_count, r.affixes_size),
                         [&](QByteArrayView prefix, QByteArrayView ending) { forms.add({bp.prefix, prefix, bp.base, ending}); });
    }
}

QStringList TphpMorphy::GetAllMorphs(const QString& word) const {
    const QByteArray w = toCp1251(word);
    if (w.contains('\0')) return {};  // no dictionary word holds it, and byte 0 would match terminal cells
    FormBuilder forms;
    bool complete = false;
    const qint64 state = walkCommon(w, complete);
    if (!complete) {
        // Also when only the last letter is missing: the word is not in the
        // dictionary, so its forms are predicted from its ending.
        predictedForms(w, forms);
    } else {
        // A fully walked word whose state lacks bit 0x100 gets no forms at all, not predicted
        // ones.
        const quint32 annot = cell(m_common, quint32(state));
        // The common automaton uses a 10-bit shift, so for example cell 0xD00 has the bit set and
        // gives index 0xD00 >> 10 = 3.
        if (annot & 0x100) dictionaryForms(w, ((annot & 0xFF) << 22) | (annot >> 10), forms);
    }
    return forms.sortedUnique();
}

// A leading '[' is stripped and later put around every form, along with a closing ']' when there
// is one; a ']' without '[' stays part of the word. The upper-cased word is inserted at its sorted
// place if it is absent, so a null phm or an unknown word still gives one entry.
QStringList GetMorphListForWord(const TphpMorphy* phm, const QString& word) {
    QString w = word;
    QString left, right;
    if (w.startsWith(u'[')) {
        left = QStringLiteral("[");
        w.remove(0, 1);
        if (w.endsWith(u']')) {
            right = QStringLiteral("]");
            w.chop(1);
        }
    }
    const QString upper = upperCaseSimple(w);
    QStringList forms = phm ? phm->GetAllMorphs(upper) : QStringList();
    const auto at = std::lower_bound(forms.begin(), forms.end(), upper, wordLess);
    if (at == forms.end() || *at != upper) forms.insert(at, upper);
    if (!left.isEmpty() || !right.isEmpty())
        for (QString& f : forms) f = left + f + right;  // wrapping keeps the order
    return forms;
}

// The dictionary files are looked up in the morph subfolder, and the constructor throws if an
// automaton file is too short.
std::unique_ptr<TphpMorphy> InitMorphology(const QString& dataFolder) {
    return std::make_unique<TphpMorphy>(QDir(dataFolder).filePath(QStringLiteral("morph")));
}

}  // namespace velmar
