// Text files of the program: any bytes decode; what they decode to encodes
// and decodes back to the same text, and splits into the same lines.
#include "common/text_file.h"
#include "fuzz_support.h"

using namespace velmar;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = fuzz::bytesOf(data, size);
    for (const QString& text : {decodeText(bytes), decodeTextPreferUtf8(bytes)}) {
        const QByteArray again = encodeText(text);
        if (decodeText(again) != text) fuzz::roundTripBroken("decodeText(encodeText(text))");
        if (splitLines(decodeText(again)) != splitLines(text)) fuzz::roundTripBroken("splitLines");
    }
    return 0;
}
