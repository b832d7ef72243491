/*
 * Tests fetching scan pictures from the test wiki into a temporary images folder. Results are
 * compared byte for byte with the seed pictures the wiki was loaded with, found under
 * VELMAR_WIKI_DIR. Cases cover hashed upload paths, names refused before any write, and keeping a
 * local file that already exists. They also cover the rule that only a 200 answer carrying a file
 * replaces the target, and downloading by the address the wiki reports.
 */
#include "common/qstring_printer.h"
#include "sync/curl_http_client.h"
#include "sync/wiki_files.h"
#include "sync/wiki_session.h"
#include "test_wiki.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace velmar;
using namespace Qt::StringLiterals;

namespace {

// Returns the file's bytes, or an empty array when it cannot be opened, so an absent file equals
// an empty expectation.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The pictures tests/wiki/wiki.sh imported into the wiki.
QByteArray seedImage(const QString& name) {
    return fileBytes(qEnvironmentVariable("VELMAR_WIKI_DIR") + u"/images-seed/"_s + name);
}

// Creates the parent folders first; a failed open ends only this helper, since a gtest ASSERT
// returns from the void function it is in.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class WikiFilesTest : public test::WikiTest {
protected:
    // Scans go under images/scans/ inside a fresh temporary folder, so each test starts empty and
    // the folder is removed with the fixture.
    void SetUp() override {
        test::WikiTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        scans = dir.path() + u"/images/scans/"_s;
    }
    // Hidden files are listed too, so a leftover temporary file whose name starts with a dot is
    // counted.
    QStringList filesIn(const QString& folder) const { return QDir(folder).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir dir;
    QString scans;
};

// Each name is fetched into folder 12 and must equal its seed. The final count requires exactly
// one file per case, with no partial or temporary files left.
TEST_F(WikiFilesTest, ScansFromTheHashedUploadFolder) {
    struct Case {
        const char* label;
        QString name;  // as the article names it
        QString seed;  // the file imported into the wiki
    } cases[] = {
        {"a Latin name with a lower-case first letter", u"scan_page_1.png"_s, u"scan_page_1.png"_s},
        {"a Cyrillic name with blanks", u"Скан страницы 2.png"_s, u"Скан страницы 2.png"_s},
        {"a large picture", u"Большой скан.png"_s, u"Большой скан.png"_s},
    };
    TWikiSession session(server, std::make_unique<TCurlHttpClient>());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QByteArray expected = seedImage(c.seed);
        // An empty seed means the seed pictures are absent; the test stops here instead of
        // comparing against nothing.
        ASSERT_FALSE(expected.isEmpty()) << "the wiki's seed pictures are missing";
        QString problem;
        EXPECT_TRUE(GetImageFromWiki(session, scans, u"12"_s, c.name, &problem)) << problem.toStdString();
        EXPECT_EQ(fileBytes(scans + u"12/"_s + c.name), expected);
    }
    EXPECT_EQ(filesIn(scans + u"12"_s).size(), qsizetype(std::size(cases))) << "no temporary files are left";
}

// A 404, a name with .. or a separator, and a folder of .. all fail with a problem text that
// starts with "error " and the name. Afterwards neither the scan folder nor images holds any file.
TEST_F(WikiFilesTest, NothingIsWrittenWhenTheScanIsNotThere) {
    TWikiSession session(server, std::make_unique<TCurlHttpClient>());
    struct Case {
        const char* label;
        QString folder;
        QString name;
    } cases[] = {
        {"no such file (404)", u"3"_s, u"Нет такого скана.png"_s},
        {"a name that climbs out of its folder", u"3"_s, u"../scan_page_1.png"_s},
        {"a name with a separator", u"3"_s, u"x/scan_page_1.png"_s},
        {"a folder that climbs out", u".."_s, u"scan_page_1.png"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QString problem;
        EXPECT_FALSE(GetImageFromWiki(session, scans, c.folder, c.name, &problem));
        EXPECT_TRUE(problem.startsWith(u"error "_s + c.name)) << problem.toStdString();
    }
    EXPECT_TRUE(filesIn(scans + u"3"_s).isEmpty());
    EXPECT_TRUE(filesIn(scans).isEmpty());
    EXPECT_TRUE(filesIn(dir.path() + u"/images"_s).isEmpty());
}

// An existing local scan is kept: its bytes differ from the wiki's and are still the same after
// the call.
TEST_F(WikiFilesTest, AScanThatIsThereIsNotFetchedAgain) {
    TWikiSession session(server, std::make_unique<TCurlHttpClient>());
    const QString local = scans + u"12/scan_page_1.png"_s;
    writeFile(local, "local copy");
    EXPECT_TRUE(GetImageFromWiki(session, scans, u"12"_s, u"scan_page_1.png"_s));
    EXPECT_EQ(fileBytes(local), QByteArray("local copy"));
}

// An HTML page, error statuses and a refused connection all fail with a problem text and leave the
// old bytes in place. The last call succeeds and replaces them. The folder then holds only
// saved.png, so no temporary file is left behind.
TEST_F(WikiFilesTest, OnlyA200WithAFileReplacesTheFile) {
    TCurlHttpClient client;
    const QString file = dir.path() + u"/saved.png"_s;
    writeFile(file, "old");
    struct Case {
        const char* label;
        QString url;
    } cases[] = {
        {"an HTML page with status 200", server + u"/index.php?title=Main_Page"_s},
        {"status 500", server + u"/probe.php?status=500"_s},
        {"status 404", server + u"/images/0/00/Nothing.png"_s},
        {"no server", u"http://127.0.0.1:1/x.png"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QString problem;
        EXPECT_FALSE(GetURLAndSave(client, c.url, file, &problem));
        EXPECT_FALSE(problem.isEmpty());
        EXPECT_EQ(fileBytes(file), QByteArray("old"));
    }
    EXPECT_TRUE(GetURLAndSave(client, server + u"/images/7/73/Scan_page_1.png"_s, file));
    EXPECT_EQ(fileBytes(file), seedImage(u"scan_page_1.png"_s));
    EXPECT_EQ(filesIn(dir.path()), QStringList{u"saved.png"_s});
}

// For known names the file is saved with the seed's bytes. An unknown name returns false and
// creates no file at all.
TEST_F(WikiFilesTest, DescribedFileByItsAddressFromTheWiki) {
    TCurlHttpClient client;
    struct Case {
        const char* label;
        QString name;
        bool found;
    } cases[] = {
        {"a Cyrillic name", u"Скан страницы 2.png"_s, true},
        {"a large picture", u"Большой скан.png"_s, true},
        {"no such file", u"Нет такого скана.png"_s, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QString file = dir.path() + u"/files/"_s + c.name;
        QString problem;
        EXPECT_EQ(DownloadImageFromWiki(client, server, c.name, file, &problem), c.found) << problem.toStdString();
        EXPECT_EQ(fileBytes(file), c.found ? seedImage(c.name) : QByteArray());
        EXPECT_EQ(QFileInfo::exists(file), c.found);
    }
}

}  // namespace
