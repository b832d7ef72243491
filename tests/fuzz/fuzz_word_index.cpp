// The word index folder data/idx/: the input is cut at each "\n--8<--\n" into
// main.dat, words.dat, work.dat and then the letter files in the order of the
// letters main.dat names. Any files load or are refused with an error; an
// index that loaded saves and loads again to the same words.
#include "common/errors.h"
#include "corpus/stream.h"
#include "fuzz_support.h"
#include "search/word_index.h"

#include <QFile>

using namespace velmar;

namespace {

void put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString dir = fuzz::scratchFile("idx");
    const QString again = fuzz::scratchFile("idx-again");
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    QList<QByteArray> parts;
    const QByteArray input = fuzz::bytesOf(data, size);
    const QByteArray cut("\n--8<--\n");
    for (qsizetype from = 0;;) {
        const qsizetype at = input.indexOf(cut, from);
        parts.append(input.mid(from, at < 0 ? -1 : at - from));
        if (at < 0) break;
        from = at + cut.size();
    }
    const QStringList names{QStringLiteral("main.dat"), QStringLiteral("words.dat"), QStringLiteral("work.dat")};
    for (qsizetype i = 0; i < parts.size() && i < names.size(); ++i) put(dir + u'/' + names[i], parts[i]);
    // The letters main.dat names, each with its part (as far as there are parts).
    try {
        TStream m(parts.value(0));
        const QString letters = ReadString(m);
        for (qsizetype i = 0; i < letters.size() && 3 + i < parts.size(); ++i)
            if (letters[i] != u'/' && letters[i] != u'\\' && letters[i] != QChar(0))
                put(dir + u'/' + letters[i] + QStringLiteral(".dat"), parts[3 + i]);
    } catch (const EVelmarError&) {
    }

    TWordsIndex index;
    try {
        index.LoadIndexFromDir(dir);
    } catch (const EVelmarError&) {
        return 0;
    }
    QDir(again).removeRecursively();
    index.SaveIndexToDir(again);
    TWordsIndex reread;
    try {
        reread.LoadIndexFromDir(again);
    } catch (const EVelmarError&) {
        fuzz::roundTripBroken("the saved word index does not load");
    }
    if (reread.words_array != index.words_array) fuzz::roundTripBroken("word index save, load");
    return 0;
}
