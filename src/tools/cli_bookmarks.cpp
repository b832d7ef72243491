// velmar-cli bookmarks: export and import of a home's bookmark tree; bench bookmarks.
#include "bookmarks/bookmark_export.h"
#include "bookmarks/bookmark_file.h"
#include "bookmarks/bookmark_xml.h"
#include "common/errors.h"
#include "common/ini_file.h"
#include "common/text_file.h"
#include "settings/parameters.h"
#include "tools/cli_common.h"
#include "tools/cli_home_bookmarks.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <algorithm>
#include <ctime>
#include <vector>

namespace velmar::cli {

namespace {

const QString kUsage = QStringLiteral(
    "usage: bookmarks export --xbel|--xml|--html FILE\n"
    "       bookmarks import FILE      (XBEL or the program's bookmark XML, added under the root folder)");

// Visits every node of the tree and counts only the bookmarks, so folders are left out of the
// total.
int countBookmarks(const TBookmarkTree& tree) {
    int n = 0;
    tree.ForEach([&](TBookmarkNode* x) { n += x->IsBookmark() ? 1 : 0; });
    return n;
}

int exportBookmarks(const Invocation& inv) {
    // Expects exactly "bookmarks export KIND FILE". Any other kind falls through to the usage
    // error, with exit code 2.
    if (inv.args.size() != 4) throw CliError{kExitBadInput, kUsage};
    const QString kind = inv.args[2];
    const QString target = inv.args[3];
    THomeBookmarks h(inv.home);
    QByteArray bytes;
    if (kind == QLatin1String("--xbel"))
        bytes = Tree2Xbel(h.tree, nullptr, h.params, h.articles);
    else if (kind == QLatin1String("--xml"))
        bytes = Tree2XMLBytes(h.tree, nullptr, h.articles);
    else if (kind == QLatin1String("--html"))
        bytes = Tree2FireFox(h.tree, nullptr, h.params, h.articles);
    else
        throw CliError{kExitBadInput, kUsage};
    writeFileAtomically(target, bytes);
    // The node count includes folders. countBookmarks gives the bookmarks alone, so "120 bookmarks
    // in 135 nodes" means 15 non-bookmark nodes.
    out(QStringLiteral("%1 bookmarks in %2 nodes written to %3").arg(countBookmarks(h.tree)).arg(h.tree.NodeCount()).arg(target));
    return kExitOk;
}

int importBookmarks(const Invocation& inv) {
    if (inv.args.size() != 3) throw CliError{kExitBadInput, kUsage};
    const QByteArray bytes = readFileBytes(inv.args[2]);
    // Only the first start element is read, to choose the parser. Empty or non-XML input gives an
    // empty name and is refused before the home is loaded.
    QXmlStreamReader probe(bytes);
    probe.readNextStartElement();
    const QString root = probe.name().toString();
    if (root != QLatin1String("xbel") && root != kBookmarkRootElement)
        throw CliError{kExitBadInput, QStringLiteral("%1 is neither XBEL nor a bookmark file").arg(inv.args[2])};

    THomeBookmarks h(inv.home);
    // The tree as it was, in case the reader wants the import undone.
    QDir().mkpath(h.corpus->folders.temp());
    // The temp folder is created first so the backup can be written there. The backup's path is
    // printed at the end so the import can be undone by hand.
    const QString backup = WriteBackupCopy(h.tree, h.articles, h.corpus->folders.temp());
    // Both counts are taken before the import, so the report can print the number of nodes and
    // bookmarks added as differences.
    const int before = h.tree.NodeCount();
    const int bookmarksBefore = countBookmarks(h.tree);
    QString summary;
    // Parse into a detached tree first: a damaged file adds nothing.
    TBookmarkTree incoming(h.records);
    if (root == QLatin1String("xbel")) {
        const TXbelImport r = Xbel2Tree(incoming, bytes, nullptr, h.articles, inv.args[2]);
        // Only the XBEL reader reports bookmarks that name no article of the corpus. The result of
        // XML2Tree is not inspected.
        if (r.skipped) summary = QStringLiteral(", %1 bookmarks naming no article of the corpus skipped").arg(r.skipped);
    } else {
        XML2Tree(incoming, bytes, nullptr, h.articles, inv.args[2]);
    }
    // The parsed top nodes are attached under the tree's default parent. incoming was built on
    // h.records, the record store h.tree uses. Adoption must come before Save, which writes the
    // home's tree to its file.
    h.tree.AdoptRoots(incoming, h.tree.DefaultParent());
    h.file->Save();
    out(QStringLiteral("%1 nodes (%2 bookmarks) added to %3%4; the tree before the import: %5")
            .arg(h.tree.NodeCount() - before)
            .arg(countBookmarks(h.tree) - bookmarksBefore)
            .arg(h.file->fileName(), summary, backup));
    return kExitOk;
}

}  // namespace

int runBookmarks(const Invocation& inv) {
    // args[1] picks the subcommand; fewer than two arguments or an unknown word exits with 2 and
    // the usage text.
    if (inv.args.size() < 2) throw CliError{kExitBadInput, kUsage};
    if (inv.args[1] == QLatin1String("export")) return exportBookmarks(inv);
    if (inv.args[1] == QLatin1String("import")) return importBookmarks(inv);
    throw CliError{kExitBadInput, kUsage};
}

int benchBookmarks(int runs, const QString& keep) {
    // 200 top folders with 9 sub-folders each: 2 000 folders, 10 bookmarks
    // in each, a cite on every other and a comment on every fifth.
    TBookmarkRecords records;
    TBookmarkTree tree(records);
    // Switched on before any node is added, so every top folder goes under ZaklRootNode, and the
    // loads below also ask for that root.
    tree.SetUseZaklRoot(true);
    // The cite holds CRLF, "&" and "<…>", so each save and load of it goes through XML escaping
    // and unescaping.
    const QString cite = QStringLiteral(
        "Всякое дело начинается с малого, и тот, кто хочет понять целое, должен сначала\r\n"
        "увидеть часть — так говорит книга & так говорят её <читатели>.");
    int id = 0;
    // 200 tops × (1 + 9) folders = 2 000 folders, each with 10 bookmarks = 20 000 bookmarks, so id
    // runs from 1 to 20 000.
    for (int top = 0; top < 200; ++top) {
        TBookmarkItem* fr = records.Create();
        fr->name = QStringLiteral("Раздел %1").arg(top);
        TBookmarkNode* f = tree.AddNode(tree.ZaklRootNode, fr);
        std::vector<TBookmarkNode*> folders{f};
        for (int s = 0; s < 9; ++s) {
            TBookmarkItem* sr = records.Create();
            sr->name = QStringLiteral("Тема %1.%2").arg(top).arg(s);
            folders.push_back(tree.AddNode(f, sr));
        }
        for (TBookmarkNode* folder : folders)
            for (int b = 0; b < 10; ++b) {
                TBookmarkItem* r = records.Create();
                ++id;
                r->shlokaid = id;
                // For id 123: idbook = 1 + 123 % 40 = 4, prior = 1 + 123 % 7 = 5, name "Книга 4,
                // глава 1, стих 23".
                r->idbook = 1 + id % 40;
                r->idorder = id;
                r->prior = 1 + id % 7;
                r->name = QStringLiteral("Книга %1, глава %2, стих %3").arg(r->idbook).arg(id / 100).arg(id % 100);
                r->FWikiArtName = QStringLiteral("Книга_%1,_%2-%3").arg(r->idbook).arg(id / 100).arg(id % 100);
                // Odd ids get the cite (10 000 bookmarks); multiples of 5 get the comment (4 000).
                if (id % 2) r->cite = cite;
                if (id % 5 == 0) r->comment = QStringLiteral("Вернуться к этому месту");
                tree.AddNode(folder, r);
            }
    }
    QTemporaryDir tmp;
    // Both choices end in '/', because the save folder is later joined by plain concatenation.
    // With --keep the file stays for inspection.
    const QString folder = keep.isEmpty() ? tmp.path() + u'/' : QDir(keep).absolutePath() + u'/';
    QDir().mkpath(folder);
    const QString file = folder + QStringLiteral("zvsearch.xml");
    TNoArticles none;
    Tree2XML(tree, nullptr, file, none);
    const qint64 size = QFileInfo(file).size();

    // Wall time and the process's CPU time: on a busy machine the wall time
    // also counts the time other processes had the processor.
    auto cpu = [] {
        timespec t;
        // This clock counts the processor time of all threads of this process only, which is the
        // figure compared with the wall time.
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
    };
    std::vector<double> load, save, loadCpu, saveCpu;
    int loadedNodes = 0;
    for (int r = 0; r < runs; ++r) {
        TBookmarkRecords rec;
        TBookmarkTree t(rec);
        // Each run starts from fresh records and a fresh tree over the same file, so a run does
        // not reuse the previous run's nodes.
        TBookmarkFile bf(t, none, file);
        QElapsedTimer timer;
        timer.start();
        double c = cpu();
        if (!bf.Load(true, folder).ok) throw CliError{kExitFailure, QStringLiteral("the tree did not load")};
        load.push_back(double(timer.nsecsElapsed()) / 1e9);
        loadCpu.push_back(cpu() - c);
        // The reported count leaves one node of the loaded tree out; the tree built above has 22
        // 000 nodes.
        loadedNodes = t.NodeCount() - 1;
        timer.restart();
        c = cpu();
        // Save writes back to the same file, so each following run loads the tree as the previous
        // run saved it.
        bf.Save();
        save.push_back(double(timer.nsecsElapsed()) / 1e9);
        saveCpu.push_back(cpu() - c);
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    };
    out(QStringLiteral("bookmark tree: %1 nodes (20000 bookmarks, 2000 folders), file %2 KB")
            .arg(loadedNodes)
            .arg(size / 1024));
    out(QStringLiteral("load (read, parse, build the tree): median %1 s wall, %2 s CPU of %3 runs (target 0.3 s)")
            .arg(median(load), 0, 'f', 3)
            .arg(median(loadCpu), 0, 'f', 3)
            .arg(runs));
    out(QStringLiteral("save (write to a temporary file, rename): median %1 s wall, %2 s CPU of %3 runs (target 0.2 s)")
            .arg(median(save), 0, 'f', 3)
            .arg(median(saveCpu), 0, 'f', 3)
            .arg(runs));
    return kExitOk;
}

}  // namespace velmar::cli
