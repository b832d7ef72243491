// The dictionary folder data/morph/: the input is cut at each "\n--8<--\n"
// into common_aut, predict_aut, morph_data and gramtab, then the words to
// look up (one a line, Windows-1251). Any files load or are refused with an
// error naming the file; every lookup gives forms or throws an error, never
// crashes or loops.
#include "common/cp1251.h"
#include "common/errors.h"
#include "fuzz_support.h"
#include "search/morphology.h"

using namespace velmar;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString dir = fuzz::freshFolder("morph");
    const QList<QByteArray> parts = fuzz::cutParts(fuzz::bytesOf(data, size));
    const char* const names[] = {"common_aut.ru_ru.bin", "predict_aut.ru_ru.bin", "morph_data.ru_ru.bin",
                                 "gramtab.ru_ru.bin"};
    for (qsizetype i = 0; i < parts.size() && i < 4; ++i) fuzz::putFile(dir + QLatin1String(names[i]), parts[i]);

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
