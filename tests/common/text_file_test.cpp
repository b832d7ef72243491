/*
 * Checks how text files are turned into text and back, and how files are written, read, replaced
 * and removed. decodeText picks UTF-8 or UTF-16 from a byte-order mark and otherwise reads
 * Windows-1251. decodeTextPreferUtf8 first tries strict UTF-8. encodeText writes Windows-1251
 * where it can and UTF-8 with a mark otherwise. The file helpers (MySaveFile, MyReadFile, the
 * string-list pair, writeFileAtomically, finishFilesTogether) sit on top of these. bytesOf and
 * putBytes touch files through QFile directly, so the expected bytes never pass through the code
 * under test.
 */
#include "common/text_file.h"

#include "common/cp1251.h"
#include "common/errors.h"
#include "common/qstring_printer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <unistd.h>

using namespace velmar;
using namespace Qt::StringLiterals;

namespace {

// The three bytes UTF-8 gives U+FEFF. Expected output of encodeText starts with them whenever it
// had to fall back to UTF-8.
const QByteArray kUtf8Bom("\xEF\xBB\xBF");

// Uses EXPECT rather than ASSERT because a fatal assertion needs a void function. A failed open
// still returns, with an empty array, so the comparison that follows fails too.
QByteArray bytesOf(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

// ASSERT is allowed here because the helper returns void. A failure ends only this helper, not the
// calling test, so the test's next check reports against whatever bytes are on disk.
void putBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Builds UTF-16 bytes by hand, mark first, so the input does not depend on any codec. Iterating a
// QString yields UTF-16 units, so an emoji comes out as its two surrogates. For example, U+042F
// gives 2F 04 little-endian and 04 2F big-endian.
QByteArray utf16(const QString& text, bool littleEndian) {
    QByteArray out = littleEndian ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
    for (QChar c : text) {
        const char lo = char(c.unicode() & 0xFF);
        const char hi = char(c.unicode() >> 8);
        if (littleEndian)
            out.append(lo).append(hi);
        else
            out.append(hi).append(lo);
    }
    return out;
}

// Each test gets a fresh temporary folder, which is deleted with everything in it when the fixture
// is destroyed. SetUp stops the test if the folder could not be made.
class TextFileTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

// --- decoding -------------------------------------------------------------

TEST(TextDecoding, ByteOrderMarkSelectsTheEncoding) {
    // Cyrillic, CJK and a character outside the Basic Multilingual Plane. This makes the UTF-16
    // cases carry a surrogate pair, which utf16 emits as two units.
    const QString text = QString::fromUtf8("Привет, 中文 ё 😀");
    struct Case {
        QByteArray bytes;
        QString expected;
        const char* label;
    };
    // Without a mark, decodeText never guesses UTF-8: bytes that form valid UTF-8 still come out
    // one character per byte. The two lone-surrogate cases pass explicit lengths because the data
    // holds zero bytes.
    const Case cases[] = {
        {kUtf8Bom + text.toUtf8(), text, "UTF-8 mark"},
        {utf16(text, true), text, "UTF-16LE mark"},
        {utf16(text, false), text, "UTF-16BE mark"},
        {QByteArray("\xCF\xF0\xE8\xE2\xE5\xF2\r\n"), u"Привет\r\n"_s, "no mark: Windows-1251"},
        {QByteArray("\xD0\xA0"), u"Р\u00A0"_s, "no mark: valid UTF-8 is still Windows-1251"},
        {QByteArray("\x98"), u"\u0098"_s, "undefined byte kept"},
        {kUtf8Bom, QString(), "mark only"},
        {QByteArray(), QString(), "empty"},
        // No encoding could write a lone surrogate back: it is read as U+FFFD.
        {QByteArray("\xFF\xFE" "a\x00\xFF\xDE" "b\x00", 8), u"a\uFFFDb"_s, "UTF-16LE, a low surrogate alone"},
        {QByteArray("\xFE\xFF" "\xD8\x3D" "\x00" "a", 6), u"\uFFFDa"_s, "UTF-16BE, a high surrogate alone"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(decodeText(c.bytes), c.expected);
        // Encoding what was decoded and decoding again must give the same text. So every result of
        // decodeText has to be writable by encodeText, which is why an unpaired surrogate turns
        // into U+FFFD rather than being kept.
        EXPECT_EQ(decodeText(encodeText(decodeText(c.bytes))), c.expected) << "written back and read again";
    }
}

// Only strict UTF-8 wins. A lead byte cut off at the end, an overlong form or an encoded surrogate
// sends the whole buffer to Windows-1251. A mark still decides before that check.
TEST(TextDecoding, PreferUtf8TakesValidUtf8ElseWindows1251) {
    struct Case {
        QByteArray bytes;
        QString expected;
        const char* label;
    };
    const Case cases[] = {
        {QByteArray("\xD0\xA0\xD1\x8F"), u"Ря"_s, "valid UTF-8 without mark"},
        {QByteArray("\xCF\xF0\xE8\xE2\xE5\xF2"), u"Привет"_s, "Windows-1251 Cyrillic"},
        {QByteArray("key=\xD0"), u"key=Р"_s, "text ending in a lone UTF-8 lead byte"},
        {QByteArray("\xC0\x80"), u"А\u0402"_s, "overlong UTF-8 form is not UTF-8"},
        {QByteArray("\xED\xA0\x80"), u"н\u00A0\u0402"_s, "encoded surrogate is not UTF-8"},
        {kUtf8Bom + QByteArray("\xD0\xA0"), u"Р"_s, "UTF-8 mark"},
        {utf16(u"Ря"_s, true), u"Ря"_s, "UTF-16LE mark"},
        {QByteArray("plain=1\r\n"), u"plain=1\r\n"_s, "ASCII"},
        {QByteArray(), QString(), "empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(decodeTextPreferUtf8(c.bytes), c.expected);
    }
}

// --- encoding -------------------------------------------------------------

TEST(TextEncoding, Windows1251WhenItFitsElseUtf8WithMark) {
    struct Case {
        QString text;
        QByteArray expected;
        const char* label;
    };
    // Windows-1251 is written only when every character has a byte and the first bytes cannot be
    // taken for a mark on reading. The last case shows that the same bytes after the start do not
    // matter.
    const Case cases[] = {
        {u"Ёлка №1\r\n"_s, QByteArray("\xA8\xEB\xEA\xE0 \xB9\x31\r\n"), "Windows-1251"},
        {u"\u0098"_s, QByteArray("\x98"), "U+0098 is the undefined byte"},
        {QString(), QByteArray(), "empty text, empty file"},
        {u"Ёлка 中"_s, kUtf8Bom + QString::fromUtf8("Ёлка 中").toUtf8(), "one foreign character"},
        {u"caf\u00E9"_s, kUtf8Bom + QByteArray("caf\xC3\xA9"), "Latin-1 letter"},
        // Windows-1251 bytes that would read as a byte-order mark.
        {u"яю"_s, kUtf8Bom + QString::fromUtf8("яю").toUtf8(), "starts like a UTF-16LE mark"},
        {u"юя!"_s, kUtf8Bom + QString::fromUtf8("юя!").toUtf8(), "starts like a UTF-16BE mark"},
        {u"п»ї"_s, kUtf8Bom + QString::fromUtf8("п»ї").toUtf8(), "starts like a UTF-8 mark"},
        {u"я юя"_s, QByteArray("\xFF \xFE\xFF"), "the same bytes later on stay Windows-1251"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(encodeText(c.text), c.expected);
    }
}

// Both readers must return the encoder's output unchanged. A Windows-1251 result that happened to
// be valid UTF-8 would fail the second check. Text starting with U+FEFF needs a written mark, or
// the reader would strip that character.
TEST(TextEncoding, DecodeOfEncodeIsLossless) {
    struct Case {
        QString text;
        const char* label;
    };
    const Case cases[] = {
        {u"Привет\r\nмир"_s, "Windows-1251"},
        {QString::fromUtf8("Ελληνικά и русский 😀"), "needs UTF-8"},
        {u"\u0098\u00A0€"_s, "upper half oddities"},
        {u"\uFEFFstarts with U+FEFF"_s, "text whose first character is U+FEFF"},
        {QStringLiteral(u"яю\0%"), "Windows-1251 bytes of a UTF-16 mark first"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(decodeText(encodeText(c.text)), c.text);
        EXPECT_EQ(decodeTextPreferUtf8(encodeText(c.text)), c.text);
    }
}

// --- files ----------------------------------------------------------------

TEST_F(TextFileTest, SaveThenReadGivesTheTextBack) {
    // Includes the empty text and the undefined byte U+0098, both of which must survive a real
    // file, not only memory.
    const QString texts[] = {
        u"Простой текст\r\nвторая строка\r\n"_s,
        QString::fromUtf8("Смешанный 中文 text"),
        QString(),
        u"\u0098"_s,
    };
    for (const QString& t : texts) {
        SCOPED_TRACE(t.toStdString());
        // The same file name is used on every pass, so each save also replaces the previous text.
        MySaveFile(t, path(u"f.txt"_s));
        EXPECT_EQ(MyReadFile(path(u"f.txt"_s)), t);
    }
}

TEST_F(TextFileTest, SaveWritesWindows1251BytesWithoutMark) {
    MySaveFile(u"Да\r\n"_s, path(u"a.txt"_s));
    EXPECT_EQ(bytesOf(path(u"a.txt"_s)), QByteArray("\xC4\xE0\r\n"));
}

// A 1000-byte file followed by a 5-byte save must leave exactly 5 bytes. Writing in place without
// truncating would leave the old tail.
TEST_F(TextFileTest, SaveReplacesALongerFileCompletely) {
    MySaveFile(QString(1000, u'x'), path(u"a.txt"_s));
    MySaveFile(u"short"_s, path(u"a.txt"_s));
    EXPECT_EQ(bytesOf(path(u"a.txt"_s)), QByteArray("short"));
}

TEST_F(TextFileTest, SaveReplacesTheFileInsteadOfOverwritingIt) {
    // A second name for the old file keeps the old bytes only when the new
    // content went to a new file that was renamed into place.
    const QString target = path(u"bookmarks.txt"_s);
    const QString link = path(u"old-copy.txt"_s);
    MySaveFile(u"old"_s, target);
    // ::link makes a second hard name for the same file. An in-place write would change the bytes
    // seen through both names.
    ASSERT_EQ(::link(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);

    MySaveFile(u"new"_s, target);

    EXPECT_EQ(bytesOf(target), QByteArray("new"));
    EXPECT_EQ(bytesOf(link), QByteArray("old"));
    // Exactly the target and the link. A leftover temporary file would make three.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2)
        << "no temporary file left behind";
}

TEST_F(TextFileTest, WriteIntoMissingFolderFailsAndNamesTheFile) {
    const QString target = path(u"no/such/folder/x.txt"_s);
    try {
        MySaveFile(u"x"_s, target);
        FAIL() << "no error";
    } catch (const EFileError& e) {
        // The error message must carry the full target path. The following check shows that no
        // file appeared.
        EXPECT_TRUE(e.message().contains(target)) << e.message().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(target));
}

TEST_F(TextFileTest, FailedWriteLeavesNothingBehind) {
    // A folder of that name cannot be replaced by a file.
    const QString target = path(u"taken"_s);
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"taken"_s));
    // Renaming a file onto an existing directory fails, so the write must throw after its
    // temporary file was made.
    EXPECT_THROW(writeFileAtomically(target, "x"), EFileError);
    EXPECT_TRUE(QFileInfo(target).isDir());
    // No file at all remains, so the temporary file is removed when the final step fails.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 0);
}

TEST_F(TextFileTest, ReadErrorsThrowFileError) {
    struct Case {
        QString path;
        const char* label;
    };
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"sub"_s));
    // A missing path and a directory must both throw EFileError from all three readers, never
    // return empty content.
    const Case cases[] = {
        {path(u"missing.txt"_s), "missing file"},
        {path(u"sub"_s), "a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_THROW(readFileBytes(c.path), EFileError);
        EXPECT_THROW(MyReadFile(c.path), EFileError);
        EXPECT_THROW(loadStringList(c.path), EFileError);
    }
}

TEST_F(TextFileTest, ReadFileBytesGivesTheExactBytes) {
    QByteArray all;
    // All 256 byte values, three times over (768 bytes), so any decoding or line-end translation
    // would show.
    for (int i = 0; i < 3; ++i)
        for (int b = 0; b < 256; ++b) all.append(char(b));
    putBytes(path(u"bin"_s), all);
    EXPECT_EQ(readFileBytes(path(u"bin"_s)), all);
}

// The same word on disk in two forms: plain Windows-1251 and UTF-8 behind a mark. Both must read
// back alike.
TEST_F(TextFileTest, ReadFileUsesTheMarkOrWindows1251) {
    putBytes(path(u"a.txt"_s), QByteArray("\xC4\xE0"));
    putBytes(path(u"b.txt"_s), kUtf8Bom + QByteArray("\xD0\x94\xD0\xB0"));
    EXPECT_EQ(MyReadFile(path(u"a.txt"_s)), u"Да"_s);
    EXPECT_EQ(MyReadFile(path(u"b.txt"_s)), u"Да"_s);
}

// --- lines ----------------------------------------------------------------

TEST(SplitLines, LineEndsAsAStringListLoadsThem) {
    struct Case {
        QString text;
        QStringList expected;
        const char* label;
    };
    // CR LF, LF and a lone CR each end one line. A final line end adds nothing, but an empty line
    // before it stays. Trace "a\r\r\nb": the CR ends "a", the CR LF ends an empty line, and "b" is
    // the last line.
    const Case cases[] = {
        {u"a\r\nb"_s, {u"a"_s, u"b"_s}, "CR LF"},
        {u"a\r\nb\r\n"_s, {u"a"_s, u"b"_s}, "final line end adds nothing"},
        {u"a\nb\n"_s, {u"a"_s, u"b"_s}, "LF"},
        {u"a\rb"_s, {u"a"_s, u"b"_s}, "lone CR"},
        {u"a\n\nb"_s, {u"a"_s, QString(), u"b"_s}, "empty line kept"},
        {u"a\r\n\r\n"_s, {u"a"_s, QString()}, "trailing empty line"},
        {u"a\r\r\nb"_s, {u"a"_s, QString(), u"b"_s}, "CR then CR LF"},
        {u"a\n\rb"_s, {u"a"_s, QString(), u"b"_s}, "LF CR is two line ends"},
        {u"\r\n"_s, {QString()}, "one empty line"},
        {QString(), {}, "empty text"},
        {u"no end"_s, {u"no end"_s}, "no line end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(splitLines(c.text), c.expected);
    }
}

TEST_F(TextFileTest, StringListRoundTripWithCrLfAfterEachLine) {
    const QStringList lines = {u"первая"_s, QString(), u"третья; с точкой с запятой"_s, QString()};
    // Every line, the empty and the last ones included, is followed by CR LF. So four lines give
    // four CR LF pairs, and loading returns the trailing empty string.
    saveStringList(lines, path(u"list.txt"_s));
    EXPECT_EQ(bytesOf(path(u"list.txt"_s)),
              QByteArray("\xEF\xE5\xF0\xE2\xE0\xFF\r\n\r\n") +
                  toCp1251(u"третья; с точкой с запятой"_s) + QByteArray("\r\n\r\n"));
    EXPECT_EQ(loadStringList(path(u"list.txt"_s)), lines);
}

TEST_F(TextFileTest, EmptyStringListWritesAnEmptyFile) {
    // An empty list writes zero bytes, not a lone line end, and reads back as an empty list,
    // matching splitLines on empty text.
    saveStringList({}, path(u"e.txt"_s));
    EXPECT_EQ(bytesOf(path(u"e.txt"_s)), QByteArray());
    EXPECT_EQ(loadStringList(path(u"e.txt"_s)), QStringList());
}

TEST_F(TextFileTest, StringListWithForeignCharactersSurvives) {
    const QStringList lines = {u"ascii"_s, QString::fromUtf8("中文")};
    // One character without a Windows-1251 byte switches the whole file to UTF-8 with a mark.
    saveStringList(lines, path(u"u.txt"_s));
    EXPECT_TRUE(bytesOf(path(u"u.txt"_s)).startsWith(kUtf8Bom));
    EXPECT_EQ(loadStringList(path(u"u.txt"_s)), lines);
}

// --- removal --------------------------------------------------------------

TEST_F(TextFileTest, RemoveFileIfExists) {
    // A missing file is not an error.
    EXPECT_NO_THROW(removeFileIfExists(path(u"missing"_s)));

    putBytes(path(u"f"_s), "x");
    removeFileIfExists(path(u"f"_s));
    EXPECT_FALSE(QFileInfo::exists(path(u"f"_s)));

    // A link whose target is gone still exists as a name and must go.
    ASSERT_TRUE(QFile::link(path(u"gone"_s), path(u"dangling"_s)));
    removeFileIfExists(path(u"dangling"_s));
    // isSymLink is checked because QFileInfo::exists follows the link and already reports false
    // for a dangling one.
    EXPECT_FALSE(QFileInfo(path(u"dangling"_s)).isSymLink());
}

TEST_F(TextFileTest, RemoveFileThatCannotBeDeletedThrows) {
    ASSERT_TRUE(QDir(dir.path()).mkpath(u"full/inner"_s));
    // A non-empty directory cannot be removed. The call must throw and leave the contents in
    // place.
    EXPECT_THROW(removeFileIfExists(path(u"full"_s)), EFileError);
    EXPECT_TRUE(QFileInfo::exists(path(u"full/inner"_s)));
}

// A set of files written together: an unfinished set left by a crash is
// finished by the next reader, also when another reader of the folder has
// already moved some of its files.
TEST(FilesTogether, AnUnfinishedSetIsFinishedOnceWhoeverGetsThereFirst) {
    QTemporaryDir dir;
    const QString folder = dir.path();
    // pending.lst holds newline-separated names, and each name's ".pending" sibling replaces it.
    // After the rename below, a.dat.pending no longer exists, so finishing must accept a listed
    // name whose pending file is gone.
    putBytes(folder + u"/a.dat"_s, "old a");
    putBytes(folder + u"/b.dat"_s, "old b");
    putBytes(folder + u"/a.dat.pending"_s, "new a");
    putBytes(folder + u"/b.dat.pending"_s, "new b");
    putBytes(folder + u"/pending.lst"_s, "a.dat\nb.dat");
    // Another reader got as far as the first file.
    ASSERT_TRUE(QFile::remove(folder + u"/a.dat"_s));
    ASSERT_TRUE(QFile::rename(folder + u"/a.dat.pending"_s, folder + u"/a.dat"_s));
    EXPECT_NO_THROW(finishFilesTogether(folder));
    EXPECT_EQ(bytesOf(folder + u"/a.dat"_s), QByteArray("new a"));
    EXPECT_EQ(bytesOf(folder + u"/b.dat"_s), QByteArray("new b"));
    // Only the two data files remain: the pending files and the list were all consumed.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), (QStringList{u"a.dat"_s, u"b.dat"_s}));

    // Pending files without their list are a set never committed: the old files stand.
    putBytes(folder + u"/a.dat.pending"_s, "newer a");
    EXPECT_NO_THROW(finishFilesTogether(folder));
    EXPECT_EQ(bytesOf(folder + u"/a.dat"_s), QByteArray("new a"));
    // The stray pending file was deleted while a.dat kept its earlier content.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), (QStringList{u"a.dat"_s, u"b.dat"_s}));
}

// Two readers finishing the same set at once (the index loaded in the
// background while another load starts): neither fails, the set is whole.
TEST(FilesTogether, TwoReadersFinishingTheSameSetAtOnceBothSucceed) {
    // Twenty rounds of 100 files each make it likely that the two threads interleave on the same
    // names.
    for (int round = 0; round < 20; ++round) {
        QTemporaryDir dir;
        const QString folder = dir.path();
        QStringList names;
        for (int i = 0; i < 100; ++i) {
            const QString name = u"f%1.dat"_s.arg(i);
            putBytes(folder + u'/' + name, "old");
            putBytes(folder + u'/' + name + u".pending"_s, "new");
            names << name;
        }
        putBytes(folder + u"/pending.lst"_s, names.join(u'\n').toUtf8());
        // Atomic because both threads increment it.
        std::atomic<int> failures{0};
        auto finish = [&] {
            try {
                finishFilesTogether(folder);
            } catch (const EVelmarError&) {
                ++failures;
            }
        };
        // The second finish runs on this thread at the same time as the first.
        std::thread other(finish);
        finish();
        other.join();
        ASSERT_EQ(failures.load(), 0) << "round " << round;
        for (const QString& name : names) ASSERT_EQ(bytesOf(folder + u'/' + name), QByteArray("new"));
        ASSERT_FALSE(QFileInfo::exists(folder + u"/pending.lst"_s));
    }
}

}  // namespace

namespace {

// One buffer read through file after file holds each file exactly, whether
// the file before was larger, smaller or empty.
TEST(ReadFileInto, OneBufferForManyFiles) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        QByteArray bytes;
        const char* label;
    };
    // Sizes go large, smaller, empty, then larger than any before, so the reused buffer must both
    // shrink to the file and grow past its earlier capacity.
    const Case cases[] = {
        {QByteArray(100000, 'a'), "a large file"},
        {QByteArray("short"), "a shorter one after it"},
        {QByteArray(), "an empty one"},
        {QByteArray(250000, 'b') + "end", "a larger one than any before"},
        {QByteArray("\0\1\2", 3), "bytes that are not text"},
    };
    QByteArray buffer;
    int n = 0;
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.label);
        const QString path = dir.filePath(QStringLiteral("f%1").arg(n++));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(cs.bytes);
        f.close();
        readFileInto(path, buffer);
        EXPECT_EQ(buffer, cs.bytes);
    }
    // A missing file throws rather than leaving stale content in the buffer.
    EXPECT_THROW(readFileInto(dir.filePath(QStringLiteral("missing")), buffer), EFileError);
}

}  // namespace
