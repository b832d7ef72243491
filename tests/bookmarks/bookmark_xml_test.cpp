/*
 * Checks how the bookmark XML file and its backups are read and written. A sample file with odd
 * attributes loads with its fallbacks and, once saved, writes the same bytes again. The tests also
 * cover the written layout and start node, dropping characters XML cannot hold, refusing to
 * overwrite a file that failed to load, failed writes that leave the old file and no temporary
 * file, backup names, the record byte stream, the fixed created-date form, the nesting limit and
 * backups written at once. The BookmarkFile fixture gives each test a temporary folder, a shared
 * record pool and a two-article table.
 */
#include "bookmarks/bookmark_file.h"
#include "bookmarks/bookmark_xml.h"
#include "common/errors.h"
#include "corpus/raw_writer.h"
#include "common/qstring_printer.h"
#include "common/text_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace velmar {
namespace {

// Two articles the file's fallbacks can look up.
TTableArticles corpusArticles() {
    // Article 17 (book 3, order 170, a title with a comma) and article 42 (book 5, order 42, a
    // title with %22) are the ones the reader file's items fall back to when idbook is missing or
    // 0.
    TTableArticles a;
    a.articles.insert(17, {u"Книга,_стих_17"_s, 3, 170});
    a.articles.insert(42, {u"Письмо_%22Ответ%22"_s, 5, 42});
    a.books.insert(3, u"Книга"_s);
    a.books.insert(5, u"Письма"_s);
    return a;
}

// A reader's file as the program writes it, with the odd cases a file may hold.
const char* kReaderFile = R"(<?xml version="1.0" encoding="UTF-8"?>
<ZvSearchBookmarksTree app="Поисковая система по книгам Вельмар">
 <item name="Папка &amp; &lt;тег&gt; &quot;кавычки&quot; a_b" shlokaid="0" idbook="0" idorder="0" prior="3" canexport="1" created="05.03.2019 14:07:09" isimport="False" wikiartname="">
  <comment>о папке</comment>
  <thecite></thecite>
  <item name="Стих" shlokaid="17" idbook="7" idorder="9" prior="7" canexport="0" created="05.03.2019" isimport="True" wikiartname="Свой_заголовок">
   <comment></comment>
   <thecite>первая строка
вторая строка</thecite>
  </item>
  <item name="Без книги" shlokaid="17" prior="1" created="вчера" wikiartname=",">
   <comment/>
   <thecite/>
  </item>
  <item name="Нулевая книга" shlokaid="42" idbook="0" idorder="5" created="">
  </item>
 </item>
 <item text="Из text" name="не это" shlokaid="-1000" idbook="4" idorder="2" prior="x" canexport="1" created="01.01.2020 0:00:00" isimport="False" wikiartname="">
  <comment/><thecite/>
 </item>
</ZvSearchBookmarksTree>
)";

// One expected record after loading. created is compared through CreatedText, and path lists
// captions below the root folder, so it is the same with or without one.
struct Expect {
    const char* label;
    QString path;  // captions from the top joined by "/"
    int shlokaid, idbook, idorder, prior, canexport;
    bool isimport;
    QString created;  // CreatedText
    QString wiki;
    QString comment;
    QString cite;
};

QString pathOf(const TBookmarkNode* n) {
    QStringList p;
    // The walk stops at the root folder or at a null parent, so a path never includes the root
    // folder.
    for (; n && !n->IsRootFolder(); n = n->parent) p.prepend(n->text());
    return p.join(u'/');
}

// The entries follow ForEach order, a folder before its children. The item with shlokaid -1000 is
// read as an ordinary folder, and its id comes back as 0.
std::vector<Expect> expected() {
    const QString folder = u"Папка & <тег> \"кавычки\" a b"_s;
    return {
        {"folder: escapes survive, '_' reads as a blank", folder, 0, 0, 0, 3, 1, false, u"05.03.2019 14:07:09"_s,
         QString(), u"о папке"_s, QString()},
        {"idbook 7 kept with its idorder; date-only; multi-line cite in CR LF", folder + u"/Стих"_s, 17, 7, 9, 7, 0,
         true, u"05.03.2019 0:00:00"_s, u"Свой_заголовок"_s, QString(), u"первая строка\r\nвторая строка"_s},
        {"idbook absent: book and order from the article; ',' title looked up; unreadable date kept",
         folder + u"/Без книги"_s, 17, 3, 170, 1, 1, false, u"вчера"_s, u"Книга,_стих_17"_s, QString(), QString()},
        {"idbook 0: from the article; empty date is 0", folder + u"/Нулевая книга"_s, 42, 5, 42, 1, 1, false,
         u"30.12.1899 0:00:00"_s, u"Письмо_%22Ответ%22"_s, QString(), QString()},
        {"'text' over 'name'; -1000 read as a folder; bad prior gives 1", u"Из text"_s, 0, 4, 2, 1, 1, false,
         u"01.01.2020 0:00:00"_s, QString(), QString(), QString()},
    };
}

// Compares every node except the root folder with expected(), in order. It also checks that each
// record's assigned points back to its own node.
void checkTree(const TBookmarkTree& tree) {
    std::vector<const TBookmarkNode*> nodes;
    tree.ForEach([&](TBookmarkNode* n) {
        if (!n->IsRootFolder()) nodes.push_back(n);
    });
    const auto want = expected();
    ASSERT_EQ(nodes.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        const Expect& e = want[i];
        const TBookmarkItem& r = *nodes[i]->record;
        SCOPED_TRACE(e.label);
        EXPECT_EQ(pathOf(nodes[i]), e.path);
        EXPECT_EQ(r.shlokaid, e.shlokaid);
        EXPECT_EQ(r.idbook, e.idbook);
        EXPECT_EQ(r.idorder, e.idorder);
        EXPECT_EQ(r.prior, e.prior);
        EXPECT_EQ(r.canexport, e.canexport);
        EXPECT_EQ(r.isimport, e.isimport);
        EXPECT_EQ(CreatedText(r), e.created);
        EXPECT_EQ(r.FWikiArtName, e.wiki);
        EXPECT_EQ(r.comment, e.comment);
        EXPECT_EQ(r.cite, e.cite);
        EXPECT_EQ(r.assigned, nodes[i]);
    }
}

class BookmarkFile : public ::testing::Test {
protected:
    QTemporaryDir dir;
    TBookmarkRecords records;
    TTableArticles articles = corpusArticles();
    QString file() const { return dir.filePath(u"zvsearch.xml"_s); }
    QString folder() const { return dir.path() + u'/'; }
    // Writes the raw bytes that the loader will read.
    void put(const QByteArray& bytes) { writeFileAtomically(file(), bytes); }
};

TEST_F(BookmarkFile, ReaderFileLoadsWithItsFallbacksAndRoundTrips) {
    // Runs once with the root folder and once without. The record pool is shared by both rounds
    // and every tree in them.
    for (bool useRoot : {true, false}) {
        SCOPED_TRACE(useRoot ? "root folder" : "top level");
        put(kReaderFile);
        TBookmarkTree tree(records);
        TBookmarkFile bf(tree, articles, file());
        ASSERT_TRUE(bf.Load(useRoot, folder()).ok);
        EXPECT_EQ(tree.ZaklRootNode != nullptr, useRoot);
        checkTree(tree);

        // The first save may differ from the input, because dates and missing fields are written
        // in full. The reloaded tree must match, and its save must reproduce those bytes exactly.
        bf.Save();
        const QByteArray first = readFileBytes(file());
        TBookmarkTree again(records);
        TBookmarkFile bf2(again, articles, file());
        ASSERT_TRUE(bf2.Load(useRoot, folder()).ok);
        checkTree(again);
        // A second save of the reloaded tree writes the same bytes.
        bf2.Save();
        EXPECT_EQ(readFileBytes(file()), first);
    }
}

TEST_F(BookmarkFile, WrittenLayout) {
    TBookmarkTree tree(records);
    tree.SetUseZaklRoot(true);
    TBookmarkItem* r = records.Create();
    r->name = u"a_b"_s;
    r->shlokaid = 17;
    r->idbook = 3;
    r->idorder = 170;
    // Adding 0.5 of a day gives 12:00:00 in the written created attribute.
    r->createdate = DateToDateTime(QDate(2026, 12, 10)) + 0.5;
    tree.AddNode(tree.ZaklRootNode, r);
    const QString xml = QString::fromUtf8(Tree2XMLBytes(tree, nullptr, articles));
    EXPECT_TRUE(xml.startsWith(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>"_s)) << xml.toStdString();
    EXPECT_TRUE(xml.contains(u"<ZvSearchBookmarksTree app=\"Поисковая система по книгам Вельмар\">"_s));
    // The root folder itself is never written; attributes in their order.
    EXPECT_FALSE(xml.contains(u"закладки"_s));
    // The underscore in the name is written as a blank. wikiartname is taken from article 17 even
    // though FWikiArtName is empty.
    EXPECT_TRUE(xml.contains(u"<item name=\"a b\" shlokaid=\"17\" idbook=\"3\" idorder=\"170\" prior=\"1\" "
                             u"canexport=\"1\" created=\"10.12.2026 12:00:00\" isimport=\"False\" "
                             u"wikiartname=\"Книга,_стих_17\">"_s))
        << xml.toStdString();
    EXPECT_LT(xml.indexOf(u"<comment"_s), xml.indexOf(u"<thecite"_s));
}

TEST_F(BookmarkFile, StartNodeDecidesWhatIsWritten) {
    TBookmarkTree tree(records);
    tree.SetUseZaklRoot(true);
    TBookmarkNode* f = tree.AddNode(tree.ZaklRootNode, records.Create());
    f->record->name = u"F"_s;
    tree.AddNode(f, records.Create())->record->name = u"G"_s;
    tree.AddNode(tree.ZaklRootNode, records.Create())->record->name = u"H"_s;
    // Writes from start, reads the bytes back into an empty tree and lists the captured paths.
    auto names = [&](const TBookmarkNode* start) {
        TBookmarkTree back(records);
        XML2Tree(back, Tree2XMLBytes(tree, start, articles), nullptr, articles);
        QStringList out;
        back.ForEach([&](TBookmarkNode* n) { out << pathOf(n); });
        return out.join(u' ');
    };
    // A null start and the root folder both write the whole tree, while f writes only itself and
    // its subtree.
    EXPECT_EQ(names(nullptr), u"F F/G H"_s);
    EXPECT_EQ(names(tree.ZaklRootNode), u"F F/G H"_s);
    EXPECT_EQ(names(f), u"F F/G"_s);
}

TEST_F(BookmarkFile, OddCharactersAreDroppedSoTheFileStillLoads) {
    TBookmarkTree tree(records);
    TBookmarkItem* r = records.Create();
    // U+0001, U+001F, U+FFFE, U+FFFF and a lone surrogate are characters XML 1.0 cannot hold, so
    // they are dropped. A tab is kept, and a lone CR comes back as CR LF.
    r->name = u"имя\x01"_s;
    r->shlokaid = 17;
    r->cite = u"до\x01после\x1F\uFFFE\uFFFF; таб\tостался"_s;
    r->comment = u"строка\rвторая"_s + QChar(0xD800);  // lone CR, unpaired surrogate
    tree.AddNode(nullptr, r);
    TBookmarkFile bf(tree, articles, file());
    bf.Save();

    TBookmarkTree back(records);
    TBookmarkFile bf2(back, articles, file());
    ASSERT_TRUE(bf2.Load(false, folder()).ok);
    ASSERT_EQ(back.roots.size(), 1u);
    EXPECT_EQ(back.roots[0]->record->name, u"имя"_s);
    EXPECT_EQ(back.roots[0]->record->cite, u"допосле; таб\tостался"_s);
    EXPECT_EQ(back.roots[0]->record->comment, u"строка\r\nвторая"_s);
}

TEST_F(BookmarkFile, MalformedFileIsCopiedAsideAndNeverWrittenOver) {
    // The first 600 bytes stop partway through the file, so the XML is left unclosed.
    const QByteArray damaged = QByteArray(kReaderFile).left(600);  // cut inside the second item
    put(damaged);
    TBookmarkTree tree(records);
    TBookmarkFile bf(tree, articles, file());
    const TBookmarkLoad load = bf.Load(true, folder());
    EXPECT_FALSE(load.ok);
    EXPECT_TRUE(BookmarkLoadMessage(load).startsWith(u"При чтении файла закладок zvsearch.xml возникли ошибки. "_s));
    EXPECT_TRUE(load.error.contains(file())) << load.error.toStdString();
    // What was read before the fault stays.
    EXPECT_GE(tree.NodeCount(), 2);
    // The error copy exists now, at load time, and holds the same bytes.
    ASSERT_FALSE(load.errorCopy.isEmpty());
    EXPECT_TRUE(QFileInfo(load.errorCopy).fileName().startsWith(u"zvsearch_errors_"_s));
    EXPECT_EQ(readFileBytes(load.errorCopy), damaged);

    // After a failed load, the file may not be written, so Save throws and the damaged bytes stay
    // on disk.
    EXPECT_FALSE(bf.MayWrite());
    EXPECT_THROW(bf.Save(), EFileError);
    EXPECT_EQ(readFileBytes(file()), damaged);

    // Told about it, the reader chose a new tree: now it may be saved.
    bf.StartNewTree();
    bf.Save();
    EXPECT_NE(readFileBytes(file()), damaged);
}

TEST_F(BookmarkFile, FailedWriteLeavesTheOldFileAndReports) {
    // Root ignores directory permissions, so the test could not make the write fail.
    if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    put(kReaderFile);
    TBookmarkTree tree(records);
    TBookmarkFile bf(tree, articles, file());
    ASSERT_TRUE(bf.Load(true, folder()).ok);
    tree.AddNode(tree.ZaklRootNode, records.Create())->record->name = u"new"_s;
    // Read and execute only: existing files stay readable, but nothing new can be created in the
    // folder.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    EXPECT_THROW(bf.Save(), EFileError);
    EXPECT_THROW(WriteBackupCopy(tree, articles, folder()), EFileError);
    // Write permission is restored before the checks, so the folder can be listed and later
    // removed.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(readFileBytes(file()), QByteArray(kReaderFile));
    // Only the original file remains, so neither the save nor the backup left a temporary file or
    // a partial copy.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{u"zvsearch.xml"_s});
}

TEST_F(BookmarkFile, AWriteThatFailsHalfWayLeavesTheOldFileAndNoTemporaryFile) {
    // A file size limit makes the write fail after some bytes, as a full disk
    // does; it holds for every user.
    put(kReaderFile);
    TBookmarkTree tree(records);
    TBookmarkFile bf(tree, articles, file());
    ASSERT_TRUE(bf.Load(true, folder()).ok);
    // 200 cites of 100 'ж' characters, each 2 bytes in UTF-8, come to about 40000 bytes, far over
    // the 4096-byte limit set below.
    for (int i = 0; i < 200; ++i)
        tree.AddNode(tree.ZaklRootNode, records.Create())->record->cite = QString(100, u'ж');
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    // When a write goes past the file size limit, SIGXFSZ is raised, and by default it ends the
    // process. Ignoring the signal makes the write fail with an error instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    bool saveFailed = false, backupFailed = false;
    try {
        bf.Save();
    } catch (const EFileError&) {
        saveFailed = true;
    }
    try {
        WriteBackupCopy(tree, articles, folder());
    } catch (const EFileError&) {
        backupFailed = true;
    }
    // The old limit and handler are restored before the expectations run.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_TRUE(saveFailed);
    EXPECT_TRUE(backupFailed);
    EXPECT_EQ(readFileBytes(file()), QByteArray(kReaderFile));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{u"zvsearch.xml"_s});
}

TEST_F(BookmarkFile, FailedWriteIntoAFileThatIsAFolderLeavesItAndReports) {
    // Runs also as root: the target name is taken by a folder.
    QDir(dir.path()).mkdir(u"zvsearch.xml"_s);
    TBookmarkTree tree(records);
    TBookmarkFile bf(tree, articles, file());
    EXPECT_THROW(bf.Save(), EFileError);
    EXPECT_TRUE(QFileInfo(file()).isDir());
}

TEST_F(BookmarkFile, BackupCopiesTakeAFreeNameAndLeaveNoPlaceholder) {
    TBookmarkTree tree(records);
    tree.AddNode(nullptr, records.Create())->record->name = u"A"_s;
    const QDateTime when(QDate(2026, 12, 10), QTime(14, 30, 15));
    const QString first = WriteBackupCopy(tree, articles, folder(), when);
    const QString second = WriteBackupCopy(tree, articles, folder(), when);
    // The name is built from the timestamp, with the dots of the date written as '#' and the
    // colons of the time as '##'. A second copy with the same timestamp gets "_" before ".xml".
    EXPECT_EQ(QFileInfo(first).fileName(), u"zvsearch_10#12#2026 14##30##15.xml"_s);
    EXPECT_EQ(QFileInfo(second).fileName(), u"zvsearch_10#12#2026 14##30##15_.xml"_s);
    EXPECT_EQ(readFileBytes(first), Tree2XMLBytes(tree, nullptr, articles));
    // Exactly two files exist, so finding a free name left no placeholder behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}

TEST_F(BookmarkFile, MissingFileGivesAnEmptyTreeThatMayBeWritten) {
    TBookmarkTree tree(records);
    TBookmarkFile bf(tree, articles, file());
    EXPECT_TRUE(bf.Load(true, folder()).ok);
    // The tree holds only the root folder, and a missing file does not block later saves.
    EXPECT_EQ(tree.NodeCount(), 1);  // the root folder
    EXPECT_TRUE(bf.MayWrite());
}

TEST(BookmarkItem, ByteStreamLayoutRoundTrip) {
    TBookmarkItem r;
    r.uid = 99;
    r.shlokaid = 17;
    r.idbook = 3;
    r.name = u"Имя"_s;
    r.cite = u"ц"_s;
    r.createdate = 40183.5;
    r.FWikiArtName = u"W"_s;
    r.comment = QString();
    r.idorder = 170;
    r.prior = 7;
    r.canexport = 0;
    r.deleted = false;
    r.isimport = true;
    // The expected stream: a 16-bit 1, shlokaid, idbook, name, cite, createdate as a double, the
    // wiki name, comment, idorder, prior, canexport, deleted and isimport. The uid is not part of
    // it.
    test::RawWriter expected;
    expected.i16(1).i32(17).i32(3).str(u"Имя"_s).str(u"ц"_s).dbl(40183.5).str(u"W"_s).str(QString()).i32(170).i32(7)
        .i32(0).boolean(false).boolean(true);
    EXPECT_EQ(r.CreateStreamAndSaveToStream(), expected.bytes);

    TBookmarkItem back;
    r.MakeCopy(back);
    EXPECT_EQ(back.uid, 0) << "the uid is not stored";
    EXPECT_EQ(back.name, r.name);
    EXPECT_EQ(back.createdate, r.createdate);
    EXPECT_EQ(back.FWikiArtName, r.FWikiArtName);
    EXPECT_EQ(back.prior, 7);
    EXPECT_EQ(back.canexport, 0);
    EXPECT_TRUE(back.isimport);
}

// The fixed form is day.month.year with a four-digit year, optionally followed by H:MM:SS. Day and
// month get a leading zero when written, and a date alone gains 0:00:00. Anything else, such as a
// two-digit year, missing seconds, an impossible day, hour 25, a trailing blank or another layout,
// leaves createdate at 0 and is kept as text.
TEST(BookmarkXml, CreatedDatesInTheFixedFormOrKeptVerbatim) {
    struct Case {
        const char* text;
        const char* written;  // CreatedText after reading
        bool isDate;
    } cases[] = {
        {"05.03.2019 14:07:09", "05.03.2019 14:07:09", true},
        {"5.3.2019 4:07:09", "05.03.2019 4:07:09", true},
        {"05.03.2019", "05.03.2019 0:00:00", true},
        {"30.12.1899 0:00:00", "30.12.1899 0:00:00", true},
        {"05.03.19", "05.03.19", false},
        {"05.03.2019 14:07", "05.03.2019 14:07", false},
        {"31.02.2019", "31.02.2019", false},
        {"05.03.2019 25:00:00", "05.03.2019 25:00:00", false},
        {"05.03.2019 14:07:09 ", "05.03.2019 14:07:09 ", false},
        {"3/5/2019 2:07:09 PM", "3/5/2019 2:07:09 PM", false},
    };
    for (const Case& c : cases) {
        TBookmarkItem r;
        SetCreatedFromText(r, QString::fromUtf8(c.text));
        // The case whose date is the zero point of the value stores as 0 even though it is a real
        // date, so it is exempted from the nonzero check.
        EXPECT_EQ(r.createdate != 0 || QByteArray(c.text).startsWith("30.12.1899"), c.isDate) << c.text;
        EXPECT_EQ(CreatedText(r), QString::fromUtf8(c.written)) << c.text;
    }
    TBookmarkItem r;
    SetCreatedFromText(r, u"05.03.2019 14:07:09"_s);
    // The time is a fraction of a day: 14:07:09 is 50829 seconds, and 50829 / 86400 gives about
    // 0.5883 added to the date.
    EXPECT_EQ(r.createdate, DateToDateTime(QDate(2019, 3, 5)) + (14 * 3600 + 7 * 60 + 9) / 86400.0);
}

TEST(BookmarkXml, NestingUpToTheLimitLoadsAndBeyondIsRefused) {
    TBookmarkRecords records;
    TNoArticles none;
    // Builds depth nested item elements, each one inside the previous one.
    auto nested = [](int depth) {
        QByteArray xml = "<ZvSearchBookmarksTree app=\"x\">";
        for (int i = 0; i < depth; ++i) xml += "<item name=\"f\">";
        for (int i = 0; i < depth; ++i) xml += "</item>";
        return xml + "</ZvSearchBookmarksTree>";
    };
    TBookmarkTree tree(records);
    // Exactly kMaxBookmarkDepth levels load, and they survive writing and reading back.
    XML2Tree(tree, nested(kMaxBookmarkDepth), nullptr, none);
    EXPECT_EQ(tree.NodeCount(), kMaxBookmarkDepth);
    TBookmarkTree back(records);
    XML2Tree(back, Tree2XMLBytes(tree, nullptr, none), nullptr, none);
    EXPECT_EQ(back.NodeCount(), kMaxBookmarkDepth);

    TBookmarkTree deep(records);
    // Deeper nesting throws EConvertError, and the nodes up to the limit stay in the tree.
    EXPECT_THROW(XML2Tree(deep, nested(100000), nullptr, none), EConvertError);
    EXPECT_EQ(deep.NodeCount(), kMaxBookmarkDepth) << "what was read before the fault stays";
}

// Backup copies written at once from two threads in the same second: each
// lands on a name of its own with its own bytes, however the two interleave.
TEST(BookmarkBackups, CopiesWrittenAtOnceNeverShareAName) {
    QTemporaryDir dir;
    const QString temp = dir.path() + QStringLiteral("/");
    const QDateTime when(QDate(2026, 12, 13), QTime(17, 0, 0));
    // Two hundred rounds give the two writers many chances to interleave. Each round removes its
    // files, so the next round finds the same names free again.
    for (int round = 0; round < 200; ++round) {
        const QByteArray a = "copy A " + QByteArray::number(round), b = "copy B " + QByteArray::number(round);
        QString pathA, pathB;
        std::thread other([&] { pathB = WriteBackupBytes(b, temp, when); });
        pathA = WriteBackupBytes(a, temp, when);
        other.join();
        ASSERT_NE(pathA, pathB) << round;
        ASSERT_EQ(readFileBytes(pathA), a) << round;
        ASSERT_EQ(readFileBytes(pathB), b) << round;
        QFile::remove(pathA);
        QFile::remove(pathB);
    }
    // Hidden files are listed too, so any leftover temporary file would be counted.
    EXPECT_EQ(QDir(temp).entryList(QDir::Files | QDir::Hidden).size(), 0) << "no temporary file left";
}

}  // namespace
}  // namespace velmar
