// terms.dat, the term index beside the word index: any bytes load, are
// refused as made from other articles, or throw an error naming the file; an
// index that loaded saves to bytes that load and save to the same bytes.
// Inputs of even length are given a valid checksum first, so that the checks
// behind it (counts, sizes, order, postings, positions) are reached; odd
// ones are taken as they are.
#include "common/errors.h"
#include "common/text_file.h"
#include "fuzz_support.h"
#include "search/term_index.h"

#include <QFile>

using namespace velmar;

namespace {

// The articles the seeds were made from (tests/fuzz/fuzz_term_index/).
TTermIndex::TSource source() {
    return {{1, 2, 3, 7},
            {QStringLiteral("КТО ИЩЕТ ДОРОГУ, ТОТ НАЙДЁТ ЕЁ"), QStringLiteral("ДОРОГА И ШАГИ"),
             QStringLiteral("ПИСЬМО О ДОРОГЕ 1910"), QString()}};
}

QByteArray savedBytes(const TTermIndex& index, const QString& dir) {
    index.Save(dir);
    return readFileBytes(dir + QStringLiteral("/terms.dat"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {  // the seed itself, for a fresh seed folder
        TTermIndex index;
        index.Build(source());
        const QString dir = fuzz::scratchFile("seed");
        QDir().mkpath(dir);
        index.Save(dir);
        return 0;
    }
    const QString dir = fuzz::scratchFile("terms");
    const QString again = fuzz::scratchFile("terms-again");
    QDir().mkpath(dir);
    QDir().mkpath(again);
    {
        QFile f(dir + QStringLiteral("/terms.dat"));
        if (!f.open(QIODevice::WriteOnly)) return 0;
        QByteArray bytes = fuzz::bytesOf(data, size);
        if (bytes.size() >= 16 && bytes.size() % 2 == 0) {
            const quint64 h = TTermIndex::hashBytes(bytes.constData(), size_t(bytes.size() - 8));
            for (int k = 0; k < 8; ++k) bytes[bytes.size() - 8 + k] = char((h >> (8 * k)) & 0xFF);
        }
        f.write(bytes);
    }
    const TTermIndex::TSource src = source();
    TTermIndex index;
    try {
        if (!index.Load(dir, src)) return 0;
    } catch (const EVelmarError&) {
        return 0;
    }
    const QByteArray first = savedBytes(index, again);
    TTermIndex reread;
    try {
        if (!reread.Load(again, src)) fuzz::roundTripBroken("the saved term index is refused");
    } catch (const EVelmarError&) {
        fuzz::roundTripBroken("the saved term index does not load");
    }
    if (savedBytes(reread, again) != first) fuzz::roundTripBroken("term index save, load, save");
    return 0;
}
