// Bookmark sets from the test wiki through velmar-cli: the list with each
// set's status, the download of the new ones into selfdata/ byte for byte,
// and the import into one category that a second download reuses.

#include "common/qstring_printer.h"
#include "support/test_home.h"
#include "test_wiki.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace velmar;
using namespace Qt::StringLiterals;

namespace {

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class BookmarkSetsCli : public test::WikiTest {
protected:
    void SetUp() override {
        test::WikiTest::SetUp();
        qputenv("VELMAR_TEST_DATA", VELMAR_TEST_DATA_DIR);
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(test::copySampleHome(home.path()));
    }
    test::CliRun sets(const QStringList& args) {
        return test::runCli(QStringList{u"--home"_s, home.path(), u"sync"_s, u"sets"_s} + args +
                            QStringList{u"--server"_s, server});
    }
    QString seed(const QString& name) const {
        return qEnvironmentVariable("VELMAR_WIKI_DIR") + u"/sets-seed/"_s + name;
    }
    QTemporaryDir home;
};

TEST_F(BookmarkSetsCli, NewSetsAreFetchedAndImportedIntoOneCategory) {
    test::CliRun list = sets({});
    ASSERT_EQ(list.exitCode, 0) << list.err.toStdString();
    EXPECT_EQ(list.text().count(u"не загружен"_s), 3) << list.text().toStdString();
    // Newest first among the sets not here.
    EXPECT_TRUE(list.text().startsWith(u"1\tНабор_стихов.xml\tСтихи об огне & свете\tEditor\t01.12.2026 12:00:00"_s))
        << list.text().toStdString();

    // The set the server lists but does not hold fails; the others arrive.
    const test::CliRun got = sets({u"download"_s, u"--new"_s});
    EXPECT_EQ(got.exitCode, 1);
    EXPECT_TRUE(got.err.contains(u"Missing-set.xml"_s)) << got.err.toStdString();
    EXPECT_TRUE(got.text().contains(u"Выделенные закладки загружены в категорию Импорт"_s)) << got.text().toStdString();
    for (const QString& name : {u"Набор_стихов.xml"_s, u"Letters-set.xml"_s}) {
        const QByteArray original = bytesOf(seed(name));
        ASSERT_FALSE(original.isEmpty()) << name.toStdString();
        EXPECT_EQ(bytesOf(home.filePath(u"selfdata/"_s + name)), original) << name.toStdString();
    }
    EXPECT_FALSE(QFile::exists(home.filePath(u"selfdata/Missing-set.xml"_s)));

    list = sets({});
    EXPECT_EQ(list.text().count(u"не загружен"_s), 1);
    EXPECT_TRUE(list.text().startsWith(u"1\tMissing-set.xml"_s)) << list.text().toStdString();

    // A second download into the same category adds to it.
    const test::CliRun again = sets({u"download"_s, u"Letters-set.xml"_s});
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    const QString file = QString::fromUtf8(bytesOf(home.filePath(u"zvsearch.xml"_s)));
    EXPECT_EQ(file.count(u"name=\"Импорт\""_s), 1) << file.toStdString();
    EXPECT_EQ(file.count(u"name=\"Письма\""_s), 2);
    EXPECT_EQ(file.count(u"Стихи об огне"_s), 1);

    // A name that would leave selfdata/ is refused before any request.
    const test::CliRun bad = sets({u"download"_s, u"../escape.xml"_s});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_FALSE(QFile::exists(home.filePath(u"escape.xml"_s)));
}

}  // namespace
