/*
 * Converts between Windows-1251 bytes and UTF-16 text, one character per byte in both directions.
 * Decoding looks up each high byte in kCp1251UpperHalf. Encoding goes through encodeOne, which
 * maps ASCII and the contiguous range U+0410..U+044F by arithmetic and searches the table only for
 * rows 0x80..0xBF. toCp1251 substitutes '?' for a character it cannot encode, while appendCp1251
 * and fitsCp1251 reject the whole text.
 */
#include "common/cp1251.h"

#include <array>

namespace velmar {

namespace {



// Returns the byte for c, or -1 when the code page has none.
int encodeOne(char16_t c) {
    if (c < 0x80) return c;
    // Characters U+0410..U+044F occupy bytes C0..FF in order: U+0416 gives 0xC0 + 6 = 0xC6.
    if (c >= 0x0410 && c <= 0x044F) return 0xC0 + (c - 0x0410);
    for (int i = 0; i < 0x40; ++i) {  // the rows 80..BF hold the rest
        if (kCp1251UpperHalf[i] == c) return 0x80 + i;
    }
    return -1;
}

}  // namespace

QString fromCp1251(QByteArrayView bytes) {
    QString out(bytes.size(), Qt::Uninitialized);
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        dst[i] = b < 0x80 ? char16_t(b) : kCp1251UpperHalf[b - 0x80];
    }
    return out;
}

QByteArray toCp1251(QStringView text) {
    QByteArray out(text.size(), Qt::Uninitialized);
    char* dst = out.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int b = encodeOne(text[i].unicode());
        dst[i] = static_cast<char>(b < 0 ? '?' : b);
    }
    return out;
}

// On the first character without a byte, the buffer is truncated back to its size before the call,
// so out never keeps a partial append.
bool appendCp1251(QByteArray& out, QStringView text) {
    const qsizetype start = out.size();
    out.resize(start + text.size());
    char* dst = out.data() + start;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int b = encodeOne(text[i].unicode());
        if (b < 0) {
            out.truncate(start);
            return false;
        }
        dst[i] = static_cast<char>(b);
    }
    return true;
}

bool fitsCp1251(QStringView text) {
    for (QChar c : text) {
        if (encodeOne(c.unicode()) < 0) return false;
    }
    return true;
}

}  // namespace velmar
