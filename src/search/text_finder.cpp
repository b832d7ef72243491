#include "search/text_finder.h"

#include <cstring>

#if defined(__x86_64__) || defined(_M_X64)
#include <immintrin.h>
#define VELMAR_FINDER_X86 1
#endif

namespace velmar {

namespace {

// How rare a code unit is in upper-case Russian text: letters ranked by their
// frequency in Russian, the blank as the commonest of all, anything else
// (digits, punctuation, Latin) taken as fairly rare.
int rarity(char16_t c) {
    static constexpr char16_t byFrequency[] = u" ОЕАИНТСРВЛКМДПУЯЫЬГЗБЧЙХЖШЮЦЩЭФЪЁ";
    for (int i = 0; byFrequency[i]; ++i)
        if (byFrequency[i] == c) return i;
    return 20;
}

struct Scan {
    const char16_t* text;
    qsizetype size;
    const char16_t* needle;
    qsizetype length;
    qsizetype first;
    qsizetype second;

    bool matchesAt(qsizetype p) const {
        return std::memcmp(text + p, needle, size_t(length) * sizeof(char16_t)) == 0;
    }

    // The places the vector loops leave over.
    qsizetype tail(qsizetype p) const {
        const char16_t a = needle[first], b = needle[second];
        for (const qsizetype last = size - length; p <= last; ++p)
            if (text[p + first] == a && text[p + second] == b && matchesAt(p)) return p;
        return -1;
    }

    // A compare mask has two bits per code unit, one pair per starting place
    // from q on: the first place whose pair is set and where the needle
    // really stands, or -1.
    qsizetype firstMatchInMask(qsizetype q, unsigned mask) const {
        while (mask) {
            const int bit = __builtin_ctz(mask);
            if (matchesAt(q + bit / 2)) return q + bit / 2;
            mask &= ~(3u << bit);
        }
        return -1;
    }
};

#ifdef VELMAR_FINDER_X86

qsizetype scanSse2(const Scan& s, qsizetype p) {
    const __m128i a = _mm_set1_epi16(short(s.needle[s.first]));
    const __m128i b = _mm_set1_epi16(short(s.needle[s.second]));
    // Eight starting places at a time; the last one must leave room for the
    // needle. The places left over are covered by one more vector ending at
    // the last place, its places already seen masked off.
    const qsizetype last = s.size - s.length;
    auto candidates = [&](qsizetype q) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.text + q + s.first));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.text + q + s.second));
        return unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(x, a), _mm_cmpeq_epi16(y, b))));
    };
    auto verify = [&](qsizetype q, unsigned mask) { return s.firstMatchInMask(q, mask); };
    for (; p + 7 <= last; p += 8)
        if (const qsizetype found = verify(p, candidates(p)); found >= 0) return found;
    if (p > last) return -1;
    if (last < 7) return s.tail(p);
    const qsizetype q = last - 7;
    return verify(q, candidates(q) & ~((1u << (2 * (p - q))) - 1));
}

__attribute__((target("avx2"))) qsizetype scanAvx2(const Scan& s, qsizetype p) {
    const __m256i a = _mm256_set1_epi16(short(s.needle[s.first]));
    const __m256i b = _mm256_set1_epi16(short(s.needle[s.second]));
    const qsizetype last = s.size - s.length;
    auto candidates = [&](qsizetype q) __attribute__((target("avx2"))) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s.text + q + s.first));
        const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s.text + q + s.second));
        return unsigned(_mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi16(x, a), _mm256_cmpeq_epi16(y, b))));
    };
    auto verify = [&](qsizetype q, unsigned mask) { return s.firstMatchInMask(q, mask); };
    for (; p + 15 <= last; p += 16)
        if (const qsizetype found = verify(p, candidates(p)); found >= 0) return found;
    if (p > last) return -1;
    if (last < 15) return scanSse2(s, p);
    const qsizetype q = last - 15;
    // p - q is below 16, so the shift stays below 32.
    return verify(q, candidates(q) & ~((1u << (2 * (p - q))) - 1));
}

bool hasAvx2() {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}

#endif

}  // namespace

TTextFinder::TTextFinder(QStringView needle) : m_needle(needle.toString()) {
    int best = -1, next = -1;
    for (qsizetype i = 0; i < needle.size(); ++i) {
        const int r = rarity(needle[i].unicode());
        if (r > best) {
            next = best;
            m_second = m_first;
            best = r;
            m_first = i;
        } else if (r > next) {
            next = r;
            m_second = i;
        }
    }
    if (needle.size() == 1) m_second = m_first;
}

qsizetype TTextFinder::indexIn(QStringView text, qsizetype from) const {
    if (from < 0) from = 0;
    if (m_needle.isEmpty()) return from <= text.size() ? from : -1;
    if (from + m_needle.size() > text.size()) return -1;
    const Scan s{reinterpret_cast<const char16_t*>(text.data()),
                 text.size(),
                 reinterpret_cast<const char16_t*>(m_needle.constData()),
                 m_needle.size(),
                 m_first,
                 m_second};
#ifdef VELMAR_FINDER_X86
    return hasAvx2() ? scanAvx2(s, from) : scanSse2(s, from);
#else
    return s.tail(from);
#endif
}

}  // namespace velmar
