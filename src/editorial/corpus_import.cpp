#include "editorial/corpus_import.h"

#include "common/text_file.h"
#include "common/text_helpers.h"
#include "corpus/corpus.h"
#include "editorial/prepared_text.h"
#include "search/reindex.h"
#include "search/word_index.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <filesystem>

namespace velmar {

namespace {

void copyTree(const QString& from, const QString& to) {
    // Absolute, so that each file's path is taken relative to the folder even
    // when the source was given relative to the current folder.
    const QDir root(QDir(from).absolutePath());
    QDirIterator it(root.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        const QString dst = QDir(to).filePath(root.relativeFilePath(src));
        QDir().mkpath(QFileInfo(dst).absolutePath());
        writeFileAtomically(dst, readFileBytes(src));
    }
}

void renameOrThrow(const QString& from, const QString& to) {
    if (!QDir().rename(from, to))
        throw EFileError(QStringLiteral("Cannot move %1 to %2").arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(to)));
}

// Gives folder `to` the files of folder `from` (when it exists): hard links
// where the file system allows them, copies elsewhere.
void shareFolder(const QString& from, const QString& to) {
    if (!QFileInfo(from).isDir()) return;
    const QDir root(from);
    QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        const QString dst = QDir(to).filePath(root.relativeFilePath(src));
        if (QFileInfo::exists(dst)) continue;  // the staged corpus brought its own
        QDir().mkpath(QFileInfo(dst).absolutePath());
        std::error_code ec;
        std::filesystem::create_hard_link(std::filesystem::path(src.toStdU16String()),
                                          std::filesystem::path(dst.toStdU16String()), ec);
        if (ec) writeFileAtomically(dst, readFileBytes(src));
    }
}

// Writes the data folder of the staging home and reindexes it there.
TImportReport buildStaging(TPreparedCorpus& pc, const QString& staging) {
    TCorpus corpus(staging);
    const QString data = corpus.folders.data();
    QDir().mkpath(data);

    QStringList groups{QStringLiteral("id;name;short")};
    for (const TGroupItem& g : pc.groups) groups << QStringLiteral("%1;%2;%3").arg(QString::number(g.id), g.name, g.short_);
    saveStringList(groups, data + QStringLiteral("groups.txt"));
    QStringList books{QStringLiteral("id;bookname;shortname;publisher;book_order;id_group")};
    for (const auto& b : pc.books) {
        const TZvSearchBook& k = b->book;
        books << QStringList{QString::number(k.id), k.bookname, k.shortname, k.bookizd, QString::number(k.book_order),
                             QString::number(k.id_group)}
                     .join(u';');
        QStringList names, ids;
        for (const auto& a : b->articles) {
            names << ArticleDisplayName(*a);
            ids << QString::number(a->Fid);
        }
        saveStringList(names, data + QStringLiteral("book%1.lst").arg(k.id));
        saveStringList(ids, data + QStringLiteral("ids%1.lst").arg(k.id));
    }
    saveStringList(books, data + QStringLiteral("books.txt"));
    saveStringList(QStringList{QStringLiteral("id;artname;artstatus;shablon")} + pc.artlist, data + QStringLiteral("artlist.txt"));
    if (!pc.soder.isNull()) writeFileAtomically(data + QStringLiteral("soder.tv"), pc.soder);
    if (!pc.filesFolder.isEmpty()) copyTree(pc.filesFolder, data);

    // The catalogue is read back as the program reads it, then the articles join it.
    corpus.LoadData2ComboBook();
    const QStringList problems = corpus.LoadAllBooks();
    if (!problems.isEmpty()) throw EVelmarError(problems.join(u'\n'));
    for (auto& b : pc.books)
        for (auto& a : b->articles) {
            a->UpdateEng(corpus);
            corpus.MaxArticleID = std::max(corpus.MaxArticleID, a->Fid);
            corpus.allarticles.push_back(std::move(a));
        }

    TWordsIndex index;
    TImportReport report;
    report.reindexMessage = FullReindex(corpus, index);  // also writes every book's cache file
    report.groups = int(corpus.groups.size());
    report.books = int(corpus.combo2idbook.size());
    report.articles = qint64(corpus.allarticles.size());
    report.indexTitles = int(corpus.all_index_articles.size());
    report.words = index.wordCount();
    return report;
}

}  // namespace

TImportReport ImportPreparedCorpus(const QString& sourceFolder, const QString& home) {
    TPreparedCorpus pc = ReadPreparedCorpus(sourceFolder);  // all checks before anything is written

    const QString homeDir = normalizeFolder(home);
    QDir().mkpath(homeDir);
    const QString stamp = QString::number(QDateTime::currentMSecsSinceEpoch());
    const QString staging = homeDir + QStringLiteral(".import-") + stamp + u'/';
    const QString data = homeDir + QStringLiteral("data");
    const QString old = homeDir + QStringLiteral(".data-replaced-") + stamp;

    // What an import killed half-way left: only its own run would have used it.
    for (const QString& stale : QDir(homeDir).entryList({QStringLiteral(".import-*"), QStringLiteral(".data-replaced-*")},
                                                         QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
        QDir(homeDir + stale).removeRecursively();

    TImportReport report;
    try {
        report = buildStaging(pc, staging);
    } catch (...) {
        QDir(staging).removeRecursively();
        throw;
    }

    // Put the new data/ in place, keeping the compiled dictionary: its files
    // join the staged folder first (as links, no copy), then the two folders
    // swap names in one step, so a crash leaves the old data/ or the new one.
    const bool hadData = QFileInfo(data).isDir();
    try {
        if (hadData) shareFolder(data + QStringLiteral("/morph"), staging + QStringLiteral("data/morph"));
    } catch (...) {
        QDir(staging).removeRecursively();
        throw;
    }
    if (hadData && exchangeFolders(staging + QStringLiteral("data"), data)) {
        QDir(staging).removeRecursively();  // the old data/ now
    } else {
        try {
            if (hadData) renameOrThrow(data, old);
            renameOrThrow(staging + QStringLiteral("data"), data);
        } catch (...) {
            if (hadData && !QFileInfo::exists(data)) QDir().rename(old, data);
            QDir(staging).removeRecursively();
            throw;
        }
    }
    // The pictures go to the home's images/ folder, beside the scans.
    if (!pc.imagesFolder.isEmpty()) copyTree(pc.imagesFolder, homeDir + QStringLiteral("images"));
    QDir(old).removeRecursively();
    QDir(staging).removeRecursively();
    return report;
}

}  // namespace velmar
