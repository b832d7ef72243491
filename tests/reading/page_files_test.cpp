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

class PageFilesTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        folders.program = dir.path() + u'/';
    }
    QTemporaryDir dir;
    THomeFolders folders;
};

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

    const TPageFile again = TextToPageFile(u"другой"_s, folders, QString(), f.fileName);
    EXPECT_EQ(again.fileName, f.fileName);
    EXPECT_FALSE(again.jumpToFirstHit);
    QFile kept(f.fileName);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), toCp1251(text)) << "an existing file is shown, not written";
    EXPECT_EQ(PageFileAddress(u"C:\\Prog\\temp\\a.html"_s), u"file:///C:/Prog/temp/a.html"_s);
}

TEST_F(PageFilesTest, WikiServerSetting) {
    const QString ini = dir.filePath(u"settings.ini"_s);
    TZvParameters p;
    EXPECT_EQ(p.WikiServer, u"http://127.0.0.1:8080"_s);
    EXPECT_EQ(WikiPageAddress(p, u"Книга Света, 1"_s), u"http://127.0.0.1:8080/index.php?title=Книга_Света,_1"_s);

    p.WikiServer = u"https://velmar.example/"_s;
    p.SaveToIniFile(ini, folders.program);
    TZvParameters loaded;
    loaded.LoadFromIniFile(ini, folders.program);
    EXPECT_EQ(loaded.WikiServer, u"https://velmar.example/"_s);
    EXPECT_EQ(WikiPageAddress(loaded, u"A&B \"C\""_s), u"https://velmar.example/index.php?title=A%26B_%22C%22"_s);

    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("[Main]\r\nWikiServer=\r\n");
    f.close();
    loaded.LoadFromIniFile(ini, folders.program);
    EXPECT_EQ(loaded.WikiServer, u"http://127.0.0.1:8080"_s) << "an empty value keeps the default";
}

}  // namespace
