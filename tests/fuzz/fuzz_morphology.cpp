// The dictionary folder data/morph/: the input is cut at each "\n--8<--\n"
// into common_aut, predict_aut, morph_data and gramtab, then the words to
// look up (one a line, Windows-1251). Any files load or are refused with an
// error naming the file; every lookup gives forms or throws an error, never
// crashes or loops. The common automaton's root lies 3 MB into its file,
// behind cells that a small dictionary leaves unused from the 1024th on: the
// input leaves those out (its part is the 1024-byte header, cells 0 to 1023,
// then the cells from the root on) and they are put back before the file is
// written.
#include "common/cp1251.h"
#include "common/errors.h"
#include "fuzz_support.h"
#include "search/morphology.h"

#include <cstring>
#include <memory>

using namespace velmar;

namespace {

// The cells left out of the input, each 0x200 ("unused"), little-endian as
// the file stores them.
const QByteArray& unusedCells() {
    static const QByteArray cells = [] {
        QByteArray c(qsizetype((TphpMorphy::kCommonRoot >> 10) - 1024) * 4, '\0');
        const quint32 unused = 0x200;
        for (qsizetype at = 0; at < c.size(); at += 4) std::memcpy(c.data() + at, &unused, 4);
        return c;
    }();
    return cells;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString dir = fuzz::freshFolder("morph");
    const QList<QByteArray> parts = fuzz::cutParts(fuzz::bytesOf(data, size));
    const char* const names[] = {"common_aut.ru_ru.bin", "predict_aut.ru_ru.bin", "morph_data.ru_ru.bin",
                                 "gramtab.ru_ru.bin"};
    for (qsizetype i = 0; i < parts.size() && i < 4; ++i) {
        QByteArray file = parts[i];
        const qsizetype kept = TphpMorphy::kCellBase + 4 * 1024;
        if (i == 0 && file.size() >= kept) file.insert(kept, unusedCells());
        fuzz::putFile(dir + QLatin1String(names[i]), file);
    }

    QStringList words{QStringLiteral("ДОРОГА"), QStringLiteral("ИЩЕТ"), QStringLiteral("СВЕТЛЫЙ"), QStringLiteral("Ё")};
    if (parts.size() > 4)
        for (const QByteArray& w : parts[4].split('\n').mid(0, 8)) words << fromCp1251(w);
    std::unique_ptr<TphpMorphy> morphy;
    try {
        morphy = std::make_unique<TphpMorphy>(dir);
    } catch (const EVelmarError&) {
        return 0;
    }
    for (const QString& w : words) {
        try {
            morphy->isDictionaryWord(w);
            GetMorphListForWord(morphy.get(), w);
        } catch (const EVelmarError&) {
        }
    }
    return 0;
}
