// velmar-cli render, run as a user runs it, on the sample home.

#include "common/qstring_printer.h"

#include <QProcess>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct CliRun {
    int exitCode = -1;
    QString out, err;
};

CliRun render(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(VELMAR_CLI_PATH),
            QStringList{u"--home"_s, qEnvironmentVariable("VELMAR_TEST_DATA") + u"/home"_s, u"render"_s} + args);
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

TEST(CliRender, PrintsThePageWithHitsAndReportsThem) {
    const CliRun r = render({u"1"_s, u"--highlight"_s, u"свет"_s, u"[утро]"_s, u"--links"_s, u"0"_s});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(u"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">"_s));
    EXPECT_TRUE(r.out.contains(u"<body><a href='http://127.0.0.1:8080/index.php?title=Книга_Света,_1'>"_s));
    EXPECT_TRUE(r.out.contains(u"<span id=\"#_srch1\"><span style=\"color:#ff0000; font-weight:bold;\">утро</span>"_s))
        << r.out.toStdString();
    EXPECT_EQ(r.err, u"УТРО (1)  СВЕТ (2)\n3\n"_s);
}

TEST(CliRender, RefusesBadInput) {
    struct Case {
        QStringList args;
        const char* label;
    };
    const Case cases[] = {
        {{}, "no id"},
        {{u"999"_s}, "unknown id"},
        {{u"x"_s}, "not a number"},
        {{u"1"_s, u"--links"_s, u"2"_s}, "bad switch value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const CliRun r = render(c.args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.out.isEmpty());
    }
}

}  // namespace
