/*
 * Builds, on first call, the lookup table behind IsWorkingSymbol, marking each working_syms code
 * unit.
 */
#include "search/word_chars.h"

namespace velmar {

const TWorkingSymbols& working_symbols() {
    static const TWorkingSymbols table = [] {
        TWorkingSymbols t{};
        for (const char16_t* p = working_syms; *p; ++p) t[*p] = true;
        return t;
    }();
    return table;
}

}  // namespace velmar
