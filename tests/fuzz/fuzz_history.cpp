// The one-line-per-entry lists of the home: history.txt and shistory.txt
// (the reading and search histories) and selfdata/linktypes.txt. Any file
// loads; the lines read save, load again to the same lines and save to the
// same bytes.
#include "common/errors.h"
#include "common/text_file.h"
#include "corpus/corpus.h"
#include "fuzz_support.h"

using namespace velmar;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString home = fuzz::freshFolder("history");
    const QString file = home + QStringLiteral("history.txt");
    fuzz::putFile(file, fuzz::bytesOf(data, size));
    const QStringList lines = loadStringList(file);
    saveStringList(lines, file);
    const QByteArray first = readFileBytes(file);
    if (loadStringList(file) != lines) fuzz::roundTripBroken("history save, load");
    saveStringList(loadStringList(file), file);
    if (readFileBytes(file) != first) fuzz::roundTripBroken("history save, load, save");

    // The link types: type numbers are line numbers, so a save keeps every line.
    TCorpus corpus(home);
    QDir().mkpath(corpus.folders.selfdata());
    fuzz::putFile(corpus.folders.selfdata() + QStringLiteral("linktypes.txt"), fuzz::bytesOf(data, size));
    corpus.LoadLinkTypes();
    const QStringList types = corpus.linktypes;
    if (types.isEmpty()) fuzz::roundTripBroken("no type 0 in the link types");
    corpus.SaveLinkTypes();
    corpus.LoadLinkTypes();
    if (corpus.linktypes != types) fuzz::roundTripBroken("link types save, load");
    return 0;
}
