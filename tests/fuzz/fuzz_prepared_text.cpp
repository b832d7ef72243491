// A prepared-text corpus (the import's text files): the input is cut at
// "\n--8<--\n" into catalogue.txt, books/book-001.txt, artlist.txt and
// books/book-002.txt. Any files read or are refused with an EImportError; a
// corpus that was read writes back (as the export does) to files that read
// to the same books and articles and write the same files again.
#include "common/errors.h"
#include "common/text_file.h"
#include "corpus/base_item.h"
#include "corpus/corpus.h"
#include "corpus/stream.h"
#include "editorial/prepared_text.h"
#include "fuzz_support.h"

#include <QDirIterator>

using namespace velmar;

namespace {

// Every file of a written corpus with its bytes.
QMap<QString, QByteArray> filesOf(const QString& folder) {
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), readFileBytes(path));
    }
    return files;
}

// The catalogue and the articles as the book cache files hold them.
QByteArray contentOf(const TPreparedCorpus& pc) {
    TStream f;
    for (const TGroupItem& g : pc.groups) WriteString(f, QStringLiteral("%1;%2;%3").arg(g.id).arg(g.name, g.short_));
    for (const auto& b : pc.books) {
        const TZvSearchBook& k = b->book;
        WriteString(f, QStringList{QString::number(k.id), k.bookname, k.shortname, k.bookizd,
                                   QString::number(k.book_order), QString::number(k.id_group)}
                           .join(u';'));
        WriteByteList(f, b->articles);
    }
    return f.data();
}

// Writes what was read as the export writes a home's corpus.
void writeBack(TPreparedCorpus& pc, const QString& home, const QString& folder) {
    TCorpus corpus(home);
    corpus.groups = pc.groups;
    for (const auto& b : pc.books) {
        corpus.books[size_t(b->book.id)] = std::make_unique<TZvSearchBook>(b->book);
        corpus.combo2idbook << b->book.id;
        for (auto& a : b->articles) corpus.allarticles.push_back(std::move(a));
    }
    WritePreparedCorpus(corpus, folder);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString root = fuzz::freshFolder("prepared");
    const QString src = root + QStringLiteral("src/");
    QDir().mkpath(src + QStringLiteral("books"));
    const QList<QByteArray> parts = fuzz::cutParts(fuzz::bytesOf(data, size));
    const QStringList names{QStringLiteral("catalogue.txt"), QStringLiteral("books/book-001.txt"),
                            QStringLiteral("artlist.txt"), QStringLiteral("books/book-002.txt")};
    for (qsizetype i = 0; i < parts.size() && i < names.size(); ++i) fuzz::putFile(src + names[i], parts[i]);

    TPreparedCorpus pc;
    try {
        pc = ReadPreparedCorpus(src);
    } catch (const EImportError&) {
        return 0;
    }
    const QByteArray content = contentOf(pc);
    const QString out1 = root + QStringLiteral("out1/");
    const QString out2 = root + QStringLiteral("out2/");
    writeBack(pc, root + QStringLiteral("home/"), out1);
    TPreparedCorpus again;
    try {
        again = ReadPreparedCorpus(out1);
    } catch (const EImportError& e) {
        std::fprintf(stderr, "%s\n", e.message().toUtf8().constData());
        fuzz::roundTripBroken("the written corpus does not read");
    }
    if (contentOf(again) != content) fuzz::roundTripBroken("prepared texts write, read");
    writeBack(again, root + QStringLiteral("home/"), out2);
    if (filesOf(out2) != filesOf(out1)) fuzz::roundTripBroken("prepared texts write, read, write");
    return 0;
}
