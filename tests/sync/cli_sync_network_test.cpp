/*
 * Runs the command-line tool's sync check against the test wiki, on a copy of the sample home. The
 * fixture copies the home into a temporary directory before each test and points VELMAR_TEST_DATA
 * at the test data. Each run puts --home and "sync check" before the case's own arguments. Cases
 * are judged by exit code and by text on stdout, or on stderr when the command fails. The
 * whole-home run prints one line per article.
 */
#include "common/qstring_printer.h"
#include "support/test_home.h"
#include "test_wiki.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace velmar;
using namespace Qt::StringLiterals;

namespace {

class CliSyncTest : public test::WikiTest {
protected:
    void SetUp() override {
        test::WikiTest::SetUp();
        qputenv("VELMAR_TEST_DATA", VELMAR_TEST_DATA_DIR);
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(test::copySampleHome(dir.path()));
    }
    // Every run works on this test's own copy, so nothing is shared between tests.
    test::CliRun sync(const QStringList& args) {
        return test::runCli(QStringList{u"--home"_s, dir.path(), u"sync"_s, u"check"_s} + args);
    }
    QTemporaryDir dir;
};

TEST_F(CliSyncTest, CheckTable) {
    struct Case {
        const char* label;
        QStringList args;
        int exitCode;
        QString inOutput;  // stdout, or stderr when the command fails
    } cases[] = {
        {"one article against the wiki", {u"--server"_s, server, u"1"_s}, 0, u"1 "_s},
        {"an unknown id", {u"--server"_s, server, u"999999"_s}, 2, u"999999"_s},
        {"a server that does not answer", {u"--server"_s, u"http://127.0.0.1:1"_s, u"1"_s}, 1, u"нет доступа к серверу"_s},
    };
    for (const Case& c : cases) {
        const test::CliRun run = sync(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.label << " " << run.err.toStdString();
        EXPECT_TRUE((c.exitCode == 0 ? run.text() : run.err).contains(c.inOutput)) << c.label << run.err.toStdString();
    }
}

TEST_F(CliSyncTest, WholeHomeOneLineAnArticle) {
    const test::CliRun run = sync({u"--server"_s, server});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList lines = run.text().split(u'\n', Qt::SkipEmptyParts);
    EXPECT_FALSE(lines.isEmpty());
    // The count in the summary on stderr must equal the number of non-empty lines on stdout.
    EXPECT_TRUE(run.err.contains(u"%1 articles"_s.arg(lines.size()))) << run.err.toStdString();
}

}  // namespace
