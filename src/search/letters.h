#pragma once

#include <QChar>

namespace velmar {

// Character classes of the tokenizer and the search code. Each looks at one
// UTF-16 code unit.
constexpr bool IsBukvaRus(char16_t c) {
    return (c >= u'А' && c <= u'я') || c == u'ё' || c == u'Ё';
}
constexpr bool IsBukvaEng(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
constexpr bool IsAnyBukva(char16_t c) { return IsBukvaRus(c) || IsBukvaEng(c); }
constexpr bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
constexpr bool IsDot(char16_t c) { return c == u'.'; }
constexpr bool IsComma(char16_t c) { return c == u','; }
constexpr bool IsProbel(char16_t c) { return c == u' '; }
// The marks that join the parts of a word: hyphen, dashes, apostrophes, soft hyphen.
constexpr bool IsDefis(char16_t c) {
    return c == u'-' || c == 0x2013 || c == u'\'' || c == 0x2014 || c == u'`' || c == 0x2018 ||
           c == 0x2019 || c == 0x00AD;
}
constexpr bool IsBraces(char16_t c) { return c == u'[' || c == u']'; }
constexpr bool IsKvBraces(char16_t c) { return c == u'[' || c == u']'; }

inline bool IsBukvaRus(QChar c) { return IsBukvaRus(c.unicode()); }
inline bool IsBukvaEng(QChar c) { return IsBukvaEng(c.unicode()); }
inline bool IsAnyBukva(QChar c) { return IsAnyBukva(c.unicode()); }
inline bool IsDigit(QChar c) { return IsDigit(c.unicode()); }
inline bool IsDefis(QChar c) { return IsDefis(c.unicode()); }

}  // namespace velmar
