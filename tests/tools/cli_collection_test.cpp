// velmar-cli collection export on a copy of the sample home, including one
// real conversion by LibreOffice.
#include "common/cp1251.h"
#include "common/text_file.h"
#include "support/test_home.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QtEndian>

#include <zlib.h>

using namespace velmar;
using namespace Qt::StringLiterals;
using velmar::test::CliRun;
using velmar::test::runCli;

namespace {

// A collection file as the panel saves it: one top item "temp". Article 30
// is a letter of group 2, 2 a text of group 1; 99 does not exist.
const char* kCollection = R"(<?xml version="1.0" encoding="UTF-8"?>
<ZvSearchBookmarksTree app="Поисковая система по книгам Вельмар">
 <item name="temp" shlokaid="0" idbook="0" idorder="0" prior="1" canexport="1" created="01.02.2024 10:00:00" isimport="False" wikiartname="">
  <comment/><thecite/>
  <item name="Письмо &lt;весна&gt;" shlokaid="30" idbook="3" created="02.02.2024 11:00:00"><comment>Мой комментарий</comment><thecite>Весна пришла рано&#13;
вторая строка ā</thecite></item>
  <item name="Пропавшая" shlokaid="99" idbook="3"><comment/><thecite>нет её</thecite></item>
 </item>
</ZvSearchBookmarksTree>
)";

// The uncompressed bytes of one member of a zip archive (stored or
// deflated), found through the central directory; empty when absent.
QByteArray zipMember(const QByteArray& zip, const QByteArray& name) {
    // These read little-endian zip header fields at a byte offset; zip stores all its integers
    // little-endian.
    auto u16 = [&](qsizetype at) { return qFromLittleEndian<quint16>(zip.constData() + at); };
    auto u32 = [&](qsizetype at) { return qFromLittleEndian<quint32>(zip.constData() + at); };
    // The end-of-central-directory record is found by its signature, searching from the end. It
    // has 22 fixed bytes, so a record that would run past the data is rejected.
    const qsizetype eocd = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (eocd < 0 || eocd + 22 > zip.size()) return {};
    // Offset 16 of that record holds the start of the central directory, and offset 10 holds the
    // total number of entries.
    qsizetype at = u32(eocd + 16);
    // Each central entry has 46 fixed bytes followed by its name, extra field and comment. The
    // loop stops early if the fixed part of an entry would run past the data.
    for (int n = u16(eocd + 10); n > 0 && at + 46 <= zip.size(); --n) {
        // Offsets within the entry: method at 10, compressed size at 20, uncompressed size at 24,
        // name, extra and comment lengths at 28, 30 and 32, and the local header offset at 42.
        const int method = u16(at + 10);
        const quint32 csize = u32(at + 20), usize = u32(at + 24);
        const int nlen = u16(at + 28), xlen = u16(at + 30), clen = u16(at + 32);
        const qsizetype local = u32(at + 42);
        if (zip.mid(at + 46, nlen) == name) {
            // The local header has 30 fixed bytes plus its own name and extra lengths at 26 and
            // 28, which may differ from the central ones. For example, a header at 0 with an
            // 11-byte name and no extra field puts the data at 41.
            const qsizetype data = local + 30 + u16(local + 26) + u16(local + 28);
            const QByteArray packed = zip.mid(data, csize);
            // Method 0 is stored data, returned as is.
            if (method == 0) return packed;
            // The output is sized from the central directory's uncompressed size, so inflate has
            // exactly that much room.
            QByteArray out(qsizetype(usize), '\0');
            z_stream s{};
            s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
            s.avail_in = uInt(packed.size());
            s.next_out = reinterpret_cast<Bytef*>(out.data());
            s.avail_out = uInt(out.size());
            // Negative window bits select raw deflate without a zlib header, which is the form zip
            // members use.
            if (inflateInit2(&s, -MAX_WBITS) != Z_OK) return {};
            const int rc = inflate(&s, Z_FINISH);
            inflateEnd(&s);
            // Only a stream that ends completely counts; anything else yields empty bytes, which
            // the caller's isEmpty check rejects.
            return rc == Z_STREAM_END ? out : QByteArray();
        }
        // Skip the fixed part and the three variable fields to reach the next entry.
        at += 46 + nlen + xlen + clen;
    }
    return {};
}

class CliCollection : public ::testing::Test {
protected:
    // The collection file lives in the temporary folder beside the home, not inside it; the ODT
    // test later lists that folder.
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        home = tmp.path() + u"/home"_s;
        ASSERT_TRUE(test::copySampleHome(home));
        collection = tmp.filePath(u"c.xml"_s);
        writeFileAtomically(collection, kCollection);
    }
    // Builds "collection export FILE FORMAT OUT" followed by any extra options. The environment
    // defaults to the system one and is overridden only where PATH must be cleared.
    CliRun exportTo(const QString& format, const QString& out, const QStringList& extra = {},
                    const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
        return runCli(QStringList{u"--home"_s, home, u"collection"_s, u"export"_s, collection, format, out} + extra,
                      env);
    }
    QTemporaryDir tmp;
    QString home, collection;
};

// Each format is checked for strings it must and must not contain. By default HTML carries the
// full text and no cite. With --cites and --fulltext=0, the cite lines are joined with <br> and ā
// is written as the reference &#257;. Article 99 does not exist, so it never appears.
TEST_F(CliCollection, FormatsHoldWhatTheyShould) {
    struct Case {
        const char* label;
        QString format;
        QStringList extra;
        QStringList has, hasNot;
    } cases[] = {
        {"html: full text by default, no cite", u"--html"_s, {},
         {u"charset=windows-1251\"><body><p><a href='"_s, u"Пишу тебе из города"_s}, {u"Весна пришла"_s}},
        {"html with cites: two lines broken by <br>, the foreign letter as a reference", u"--html"_s,
         {u"--cites"_s, u"--fulltext=0"_s},
         {u"Весна пришла рано<br>\r\nвторая строка &#257;<br></p>"_s}, {u"Пишу тебе"_s, u"нет её"_s}},
        {"wiki: the letter under its group's heading", u"--wiki"_s, {u"--comments"_s},
         {u"== Из Писем семьи Тарвен == <br>[[Письмо от 12.03.1931]] "_s, u"Мой комментарий"_s,
          u"[[Категория:Статьи]]"_s},
         {u"<p>"_s}},
        {"txt: caption, reference, cite", u"--txt"_s, {u"--cites"_s, u"--fulltext=0"_s},
         {u"Письмо <весна>\r\n(Письма 1931 года; Письмо от 12.03.1931)\r\n«Весна пришла рано\r\nвторая строка ā»\r\n"_s},
         {u"Пишу тебе"_s, u"Пропавшая"_s}},
        {"csv: header and one row", u"--csv"_s, {},
         {u"Статья;Книга;Энциклопедия;Цитата;Комментарий;Дата добавления\r\n"_s,
          u"Письмо <весна>;Письма 1931 года;Письмо от 12.03.1931;\"Весна пришла рано\r\nвторая строка ā\";"
          u"Мой комментарий;02.02.2024 11:00:00\r\n"_s},
         {u"Пропавшая"_s}},
    };
    for (const Case& c : cases) {
        const QString out = tmp.filePath(u"out"_s);
        const CliRun r = exportTo(c.format, out, c.extra);
        ASSERT_EQ(r.exitCode, 0) << c.label << r.err.toStdString();
        // In every format, the one missing article is reported on stderr while the export still
        // succeeds.
        EXPECT_TRUE(r.err.contains(u"больше нет: 1"_s)) << c.label << ": the missing item is told";
        // decodeText is used because the exports differ in encoding; the HTML declares
        // windows-1251.
        const QString text = decodeText(readFileBytes(out));
        for (const QString& s : c.has)
            EXPECT_TRUE(text.contains(s)) << c.label << ": " << s.toStdString() << "\n" << text.toStdString();
        for (const QString& s : c.hasNot) EXPECT_FALSE(text.contains(s)) << c.label << ": " << s.toStdString();
    }
}

// A truncated collection is refused with exit code 2 before any output file is created. A call
// with no format and no output path is also a usage error (2).
TEST_F(CliCollection, BadInputWritesNothing) {
    const QString out = tmp.filePath(u"out.html"_s);
    writeFileAtomically(collection, "<ZvSearchBookmarksTree><item name=\"x\"");
    EXPECT_EQ(exportTo(u"--html"_s, out).exitCode, 2);
    EXPECT_FALSE(QFileInfo::exists(out));
    EXPECT_EQ(runCli({u"--home"_s, home, u"collection"_s, u"export"_s, collection}).exitCode, 2);
}

// An empty PATH means the converter cannot be found. The export then fails with exit code 1, shows
// the not-installed message and creates no output file.
TEST_F(CliCollection, LibreOfficeMissingIsSaid) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"PATH"_s, QString());
    const QString out = tmp.filePath(u"out.odt"_s);
    const CliRun r = exportTo(u"--odt"_s, out, {}, env);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(u"LibreOffice Writer не установлен!"_s)) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(out));
}

// A real conversion to ODT, read back through content.xml, must keep the cite, its second line
// with ā, and the full text.
TEST_F(CliCollection, RealConversionToOdtHoldsTheCites) {
    const QString out = tmp.filePath(u"out.odt"_s);
    const CliRun r = exportTo(u"--odt"_s, out, {u"--cites"_s});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString() << r.text().toStdString();
    const QByteArray odt = readFileBytes(out);
    EXPECT_TRUE(odt.startsWith("PK"));
    const QString content = QString::fromUtf8(zipMember(odt, "content.xml"));
    ASSERT_FALSE(content.isEmpty());
    EXPECT_TRUE(content.contains(u"Весна пришла рано"_s)) << content.toStdString();
    EXPECT_TRUE(content.contains(u"вторая строка ā"_s)) << "the foreign letter survives the conversion";
    EXPECT_TRUE(content.contains(u"Пишу тебе из города"_s));
    // The listing includes hidden entries and folders, so any temporary file or directory the
    // conversion leaves behind would appear next to the three expected names.
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden | QDir::AllDirs | QDir::NoDotAndDotDot),
              (QStringList{u"c.xml"_s, u"home"_s, u"out.odt"_s}))
        << "no temporary file or folder is left";
}

}  // namespace
