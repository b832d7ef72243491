// velmar-cli render, run as a user runs it, on a copy of the sample home.

#include "common/qstring_printer.h"
#include "support/test_home.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct Rendered {
    int exitCode = -1;
    QString out, err;
};

// Renders on a copy of the sample home, which the command must not change.
Rendered render(const QStringList& args) {
    QTemporaryDir tmp;
    const QString home = tmp.path() + u"/home"_s;
    if (!velmar::test::copySampleHome(home)) return {};
    const velmar::test::CliRun r = velmar::test::runCli(QStringList{u"--home"_s, home, u"render"_s} + args);
    return {r.exitCode, r.text(), r.err};
}

TEST(CliRender, PrintsThePageWithHitsAndReportsThem) {
    const Rendered r = render({u"1"_s, u"--highlight"_s, u"свет"_s, u"[утро]"_s, u"--links"_s, u"0"_s});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(u"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">"_s));
    // The title "Книга_Света,_1" as the address holds it: UTF-8, percent-encoded.
    EXPECT_TRUE(r.out.contains(u"<body><a href='http://127.0.0.1:8080/index.php?title="
                               u"%D0%9A%D0%BD%D0%B8%D0%B3%D0%B0_%D0%A1%D0%B2%D0%B5%D1%82%D0%B0,_1'>"_s));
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
        const Rendered r = render(c.args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.out.isEmpty());
    }
}

}  // namespace
