// A book cache file: any bytes are read or refused with an error; the
// articles read write back to bytes that read again to the same articles.
#include "common/errors.h"
#include "corpus/article.h"
#include "corpus/base_item.h"
#include "corpus/stream.h"
#include "fuzz_support.h"

using namespace velmar;

namespace {

QByteArray written(const TRecordList<TZvSearchArticle>& list) {
    TStream f;
    WriteByteList(f, list);
    return f.data();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TRecordList<TZvSearchArticle> list;
    try {
        TStream f(fuzz::bytesOf(data, size));
        ReadByteList(f, list);
    } catch (const EVelmarError&) {
        return 0;
    }
    const QByteArray first = written(list);
    TRecordList<TZvSearchArticle> again;
    try {
        TStream f(first);
        ReadByteList(f, again);
    } catch (const EVelmarError&) {
        fuzz::roundTripBroken("the written book does not read");
    }
    if (written(again) != first) fuzz::roundTripBroken("book cache write, read, write");
    return 0;
}
