#pragma once

#include <QChar>

#include <array>

namespace velmar {

// The characters that make up words for the query's bracket boundaries:
// digits, Russian and basic Latin letters.
inline constexpr char16_t working_syms[] =
    u"0123456789абвгдеёжзийклмнопрстуфхцчшщъыьэюяАБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ"
    u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

using TWorkingSymbols = std::array<bool, 65536>;

// The table over every UTF-16 code unit, true exactly for working_syms. Built
// once on first use and never changed afterwards.
const TWorkingSymbols& working_symbols();

inline bool IsWorkingSymbol(QChar c) { return working_symbols()[c.unicode()]; }

// What separates the tokens of a nearness window: blanks, CRs and LFs. A
// token is a maximal run of other characters, so a word never spans two.
inline bool IsWindowGap(QChar c) { return c == u' ' || c == u'\r' || c == u'\n'; }

}  // namespace velmar
