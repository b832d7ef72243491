// Answers of the wiki's query interface: any text is parsed or refused with
// an error, never crashes or loops.
#include "common/errors.h"
#include "fuzz_support.h"
#include "sync/wiki_api.h"

using namespace velmar;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const TWikAPIPages pages = ParseAPIXML(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
        for (const auto& p : pages.pages) pages.FindPageByTitle(p.title);
    } catch (const EVelmarError&) {
    }
    return 0;
}
