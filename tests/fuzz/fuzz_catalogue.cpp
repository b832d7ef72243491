// The catalogue: data/groups.txt, data/books.txt and data/artlist.txt, cut
// from the input at each "\n--8<--\n". Any files load or are refused with an
// error naming the file; loading the books of what was listed never crashes.
#include "common/errors.h"
#include "corpus/corpus.h"
#include "fuzz_support.h"

#include <QFile>

using namespace velmar;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString home = fuzz::scratchFile("home") + u'/';
    const QString dataDir = home + QStringLiteral("data/");
    QDir(home).removeRecursively();
    QDir().mkpath(dataDir);
    const QByteArray input = fuzz::bytesOf(data, size);
    const QByteArray cut("\n--8<--\n");
    const QStringList names{QStringLiteral("groups.txt"), QStringLiteral("books.txt"), QStringLiteral("artlist.txt")};
    qsizetype from = 0;
    for (const QString& name : names) {
        const qsizetype at = input.indexOf(cut, from);
        QFile f(dataDir + name);
        if (f.open(QIODevice::WriteOnly)) f.write(input.mid(from, at < 0 ? -1 : at - from));
        if (at < 0) break;
        from = at + cut.size();
    }
    TCorpus corpus(home);
    corpus.ShowMessage = [](const QString&) {};
    try {
        corpus.LoadData2ComboBook();
    } catch (const EVelmarError&) {
    }
    corpus.LoadAllBooks();  // no cache files: every listed book loads empty
    for (qint32 id : corpus.combo2idbook) corpus.idbook2combo(id);
    return 0;
}
