// Page files in the temp folder and the server address setting.

#include "reading/page_files.h"
#include "reading/wiki_address.h"

#include "common/cp1251.h"
#include "common/qstring_printer.h"
#include "corpus/home_folders.h"
#include "settings/parameters.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmar;
using namespace Qt::StringLiterals;

namespace {

// Each test uses a fresh temporary directory as the program folder. SetUp stops the test if the
// directory could not be made, and ends the program path with "/".
class PageFilesTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        folders.program = dir.path() + u'/';
    }
    QTemporaryDir dir;
    THomeFolders folders;
};

// Two names requested in a row differ, start with the temp folder path and end in ".html". No file
// is created for them, though the temp folder itself is.
TEST_F(PageFilesTest, NamesMadeTogetherDiffer) {
    const QString a = GeneratePageName(folders, u"doc"_s);
    const QString b = GeneratePageName(folders, u"doc"_s);
    EXPECT_NE(a, b);
    EXPECT_TRUE(a.startsWith(folders.temp())) << a.toStdString();
    EXPECT_TRUE(a.endsWith(u".html"_s));
    EXPECT_TRUE(QFileInfo(folders.temp()).isDir()) << "the temp folder is made";
    EXPECT_FALSE(QFileInfo::exists(a));
}

TEST_F(PageFilesTest, WritesThePageInWindows1251) {
    const QString text = u"<p>Огонь ё</p>"_s;
    const TPageFile f = TextToPageFile(text, folders, u"#_srch1"_s);
    QFile file(f.fileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), toCp1251(text));
    EXPECT_TRUE(f.jumpToFirstHit);
    EXPECT_EQ(f.address, u"file:///"_s + f.fileName.mid(1));

    // Passing an existing file name reuses that file as it is: the new text is not written, and an
    // empty anchor leaves jumpToFirstHit false.
    const TPageFile again = TextToPageFile(u"другой"_s, folders, QString(), f.fileName);
    EXPECT_EQ(again.fileName, f.fileName);
    EXPECT_FALSE(again.jumpToFirstHit);
    QFile kept(f.fileName);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), toCp1251(text)) << "an existing file is shown, not written";
    // Backslashes in a Windows path become forward slashes in the address.
    EXPECT_EQ(PageFileAddress(u"C:\\Prog\\temp\\a.html"_s), u"file:///C:/Prog/temp/a.html"_s);
}

// The server setting has a default and survives a save and load through the ini file with its
// trailing "/" intact. An empty value in the file brings the default back.
TEST_F(PageFilesTest, WikiServerSetting) {
    const QString ini = dir.filePath(u"settings.ini"_s);
    TZvParameters p;
    EXPECT_EQ(p.WikiServer, u"http://127.0.0.1:8080"_s);
    // The blank in the title becomes "_" in the address.
    EXPECT_EQ(WikiPageAddress(p, u"Book 1"_s), u"http://127.0.0.1:8080/index.php?title=Book_1"_s);

    p.WikiServer = u"https://velmar.example/"_s;
    p.SaveToIniFile(ini, folders.program);
    TZvParameters loaded;
    loaded.LoadFromIniFile(ini, folders.program);
    EXPECT_EQ(loaded.WikiServer, u"https://velmar.example/"_s);
    // "&" and the quotes are percent-encoded so they cannot end the query or the attribute. The
    // server's trailing "/" is not doubled before "index.php".
    EXPECT_EQ(WikiPageAddress(loaded, u"A&B \"C\""_s), u"https://velmar.example/index.php?title=A%26B_%22C%22"_s);

    // Rewrites the ini by hand with an empty WikiServer key in the Main section.
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("[Main]\r\nWikiServer=\r\n");
    f.close();
    loaded.LoadFromIniFile(ini, folders.program);
    EXPECT_EQ(loaded.WikiServer, u"http://127.0.0.1:8080"_s) << "an empty value keeps the default";
}

// MediaWiki reads the title of an address as UTF-8. Pages are Windows-1251,
// and a browser engine encodes a non-ASCII query in the page's encoding, so
// the address must already be plain ASCII.
TEST(WikiAddress, TitlesArePercentEncodedAsUtf8) {
    // For each name the test checks the exact address, checks that every character is below 0x80,
    // and checks that decoding the title part as UTF-8 gives the title the wiki reads.
    TZvParameters p;
    p.WikiServer = u"https://velmar.example/"_s;
    struct Case {
        QString name;
        QString encoded;  // what follows "title="
        QString title;    // what the wiki reads (blanks as "_")
        const char* label;
    };
    // A name that already holds "%26" and "%22" gives the same address as its plain form, and
    // "&amp;" is read as "&", so neither kind of escaping is encoded twice.
    const Case cases[] = {
        {u"Книга Света, 1"_s, u"%D0%9A%D0%BD%D0%B8%D0%B3%D0%B0_%D0%A1%D0%B2%D0%B5%D1%82%D0%B0,_1"_s,
         u"Книга_Света,_1"_s, "Cyrillic, a blank, a comma kept"},
        {u"Слово & \"Огня\"? да"_s,
         u"%D0%A1%D0%BB%D0%BE%D0%B2%D0%BE_%26_%22%D0%9E%D0%B3%D0%BD%D1%8F%22%3F_%D0%B4%D0%B0"_s,
         u"Слово_&_\"Огня\"?_да"_s, "\"&\", '\"', \"?\" and blanks cannot end or split the query"},
        {u"Слово_%26_%22Огня%22?_да"_s,
         u"%D0%A1%D0%BB%D0%BE%D0%B2%D0%BE_%26_%22%D0%9E%D0%B3%D0%BD%D1%8F%22%3F_%D0%B4%D0%B0"_s,
         u"Слово_&_\"Огня\"?_да"_s, "an article's page name, escaped already: not encoded twice"},
        {u"Слово &amp; Огня"_s, u"%D0%A1%D0%BB%D0%BE%D0%B2%D0%BE_%26_%D0%9E%D0%B3%D0%BD%D1%8F"_s,
         u"Слово_&_Огня"_s, "\"&amp;\" from a page is \"&\""},
        {u"Д'Артаньян"_s, u"%D0%94%27%D0%90%D1%80%D1%82%D0%B0%D0%BD%D1%8C%D1%8F%D0%BD"_s, u"Д'Артаньян"_s,
         "an apostrophe cannot end a quoted attribute"},
        {u"100% + #1"_s, u"100%25_%2B_%231"_s, u"100%_+_#1"_s, "percent, plus and hash stay characters"},
        {u"Ёлка/Ель: a~b (c)"_s, u"%D0%81%D0%BB%D0%BA%D0%B0/%D0%95%D0%BB%D1%8C:_a~b_(c)"_s, u"Ёлка/Ель:_a~b_(c)"_s,
         "what MediaWiki leaves unencoded stays"},
    };
    const QString prefix = u"https://velmar.example/index.php?title="_s;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QString address = WikiPageAddress(p, c.name);
        EXPECT_EQ(address, prefix + c.encoded);
        bool ascii = true;
        // Once any character is 0x80 or above, ascii stays false for the rest of the loop.
        for (QChar ch : address) ascii = ascii && ch.unicode() < 0x80;
        EXPECT_TRUE(ascii);
        // Only the part after "title=" is decoded: as Latin-1 bytes, then percent-decoded, then
        // read as UTF-8.
        EXPECT_EQ(QString::fromUtf8(QByteArray::fromPercentEncoding(address.mid(prefix.size()).toLatin1())), c.title);
    }
}

}  // namespace
