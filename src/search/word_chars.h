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

}  // namespace velmar
