// The error report: its block layout, several reports in one window, repeats,
// the size cap and the secrets that must never reach a report.

#include "shell/error_report.h"
#include "shell/version_info.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using namespace velmar;

namespace {

// Fixed system info makes the version and memory lines of a block known strings.
const TSystemInfo kSys{QStringLiteral("TestOS 1.0"), QStringLiteral("1;2;3;4;5;6;7")};

// The time is fixed and there is a one-frame stack by default, so reports with the same message
// and stack are repeats of each other.
TErrorReport report(const QString& message, const QStringList& stack = {QStringLiteral("#0 0x1 f()")}) {
    TErrorReport r;
    r.message = message;
    r.time = QDateTime(QDate(2026, 12, 13), QTime(9, 5, 7));
    r.stack = stack;
    return r;
}

qsizetype countOf(const QString& text, const QString& what) { return text.count(what); }

}  // namespace

TEST(ErrorReport, BlockHoldsItsLinesInOrder) {
    struct Case {
        bool hasError;
        QStringList expected;
        const char* label;
    };
    // The version line joins tekvers, otdata and the OS name.
    const QString version = tekvers + otdata + QStringLiteral(" OS:TestOS 1.0");
    // The expected blocks show the layout: header, version, memory, the message only when
    // hasError, then the time. The time is day.month.year with an unpadded hour. Then come the
    // stack lines, an empty line, the footer, and a final newline that split turns into an empty
    // last element.
    const Case cases[] = {
        {true,
         {QStringLiteral("---- ZvSearchErrorReport ---"), version, kSys.memory, QStringLiteral("boom"),
          QStringLiteral("13.12.2026 9:05:07"), QStringLiteral("#0 0x1 f()"), QStringLiteral("#1 0x2 g()"), QString(),
          QStringLiteral("----End Of ZvSearchErrorReport ---"), QString()},
         "with an error object the message is line 4"},
        {false,
         {QStringLiteral("---- ZvSearchErrorReport ---"), version, kSys.memory, QStringLiteral("13.12.2026 9:05:07"),
          QStringLiteral("#0 0x1 f()"), QStringLiteral("#1 0x2 g()"), QString(),
          QStringLiteral("----End Of ZvSearchErrorReport ---"), QString()},
         "without one there is no message line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TErrorReport r = report(QStringLiteral("boom"), {QStringLiteral("#0 0x1 f()"), QStringLiteral("#1 0x2 g()")});
        r.hasError = c.hasError;
        EXPECT_EQ(ErrorReportBlock(r, kSys).split(u'\n'), c.expected);
    }
}

TEST(ErrorReport, TwoErrorsGiveTwoBlocksOlderFirst) {
    TErrorReportLog log;
    log.Append(report(QStringLiteral("first error")), kSys, {});
    log.Append(report(QStringLiteral("second error")), kSys, {});
    const QString text = log.Text();
    EXPECT_EQ(countOf(text, QStringLiteral("---- ZvSearchErrorReport ---")), 2);
    EXPECT_EQ(countOf(text, QStringLiteral("----End Of ZvSearchErrorReport ---")), 2);
    const qsizetype first = text.indexOf(QStringLiteral("first error"));
    const qsizetype second = text.indexOf(QStringLiteral("second error"));
    ASSERT_GE(first, 0);
    EXPECT_GT(second, first);
    // The second block starts after the first one's footer.
    EXPECT_GT(second, text.indexOf(QStringLiteral("----End Of ZvSearchErrorReport ---")));
}

TEST(ErrorReport, RepeatsAreCollapsedButOtherErrorsAreNot) {
    TErrorReportLog log;
    // The three equal appends collapse into one block carrying the repeat count. The report with
    // another stack starts a new block, and so does the same report after it, giving three blocks.
    for (int i = 0; i < 3; ++i) log.Append(report(QStringLiteral("same")), kSys, {});
    log.Append(report(QStringLiteral("same"), {QStringLiteral("#0 0x9 elsewhere()")}), kSys, {});
    log.Append(report(QStringLiteral("same")), kSys, {});
    EXPECT_EQ(log.count(), 3) << "a repeat counts only right after its twin; another stack is another error";
    const QString text = log.Text();
    EXPECT_EQ(countOf(text, QStringLiteral("---- ZvSearchErrorReport ---")), 3);
    EXPECT_EQ(countOf(text, QStringLiteral("повторилась 3 раз")), 1);
}

TEST(ErrorReport, TextIsCappedKeepingTheNewest) {
    // The cap is 4000 characters, and 50 reports of over 300 characters each exceed it well. Older
    // blocks are dropped and a note about the left-out reports is added.
    TErrorReportLog log(4000);
    for (int i = 0; i < 50; ++i)
        log.Append(report(QStringLiteral("error %1 ").arg(i) + QString(300, u'x')), kSys, {});
    QString text = log.Text();
    // The 100 extra characters leave room for the note.
    EXPECT_LE(text.size(), 4000 + 100);
    EXPECT_TRUE(text.contains(QStringLiteral("error 49 "))) << "the newest stays";
    EXPECT_FALSE(text.contains(QStringLiteral("error 0 ")));
    EXPECT_TRUE(text.contains(QStringLiteral("более ранние отчеты опущены")));

    // One report longer than the cap alone is cut, its footer kept.
    log.Append(report(QString(10000, u'y')), kSys, {});
    text = log.Text();
    EXPECT_LE(text.size(), 4000 + 100);
    EXPECT_TRUE(text.trimmed().endsWith(QStringLiteral("----End Of ZvSearchErrorReport ---")));
}

TEST(ErrorReport, NoSecretFromTheSettingsReachesTheReport) {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("settings.ini"));
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Main]\r\nLogin=reader\r\nPassword=Wiki$ecret 9\r\nproxypassw=Pr0xyPass\r\nbuttonaccesscode=vetum\r\n");
    f.close();
    // Three of the four values are secrets: the two passwords and the access code, but not the
    // login.
    const QStringList secrets = SecretsFromSettingsFile(ini);
    ASSERT_EQ(secrets.size(), 3);

    // The cases cover a secret as written, one percent-encoded, cookie headers and a short value
    // after password=. The message is also put in the stack line, so masking must cover both, and
    // each must leave '***'.
    struct Case {
        QString message;
        QStringList mustNotHold;
        const char* label;
    };
    const Case cases[] = {
        {QStringLiteral("login failed for Wiki$ecret 9"), {QStringLiteral("Wiki$ecret 9")}, "the password as it is"},
        {QStringLiteral("POST wpName=reader&wpPassword=") +
             QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("Wiki$ecret 9"))) + QStringLiteral("&x=1"),
         {QStringLiteral("Wiki%24ecret"), QStringLiteral("ecret")}, "the password URL-encoded in a form"},
        {QStringLiteral("proxy auth Pr0xyPass refused"), {QStringLiteral("Pr0xyPass")}, "the proxy password"},
        {QStringLiteral("code vetum is wrong"), {QStringLiteral("vetum")}, "the access code"},
        {QStringLiteral("request had\nCookie: wiki_session=abc123def; token=zz9\nafter"),
         {QStringLiteral("abc123def"), QStringLiteral("zz9")}, "a cookie header"},
        {QStringLiteral("Set-Cookie: wikiUserID=77; path=/"), {QStringLiteral("wikiUserID=77")}, "a set-cookie header"},
        {QStringLiteral("password=ab in a field"), {QStringLiteral("=ab ")}, "a short value in a field"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TErrorReportLog log;
        log.Append(report(c.message, {QStringLiteral("#0 0x1 login(") + c.message + u')'}), kSys, secrets);
        const QString text = log.Text();
        // For the encoded form even the fragment 'ecret' must be gone, so masking is more than a
        // search for the raw value.
        for (const QString& s : c.mustNotHold) EXPECT_FALSE(text.contains(s)) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("***")));
    }
    // Ordinary words are left alone.
    TErrorReportLog log;
    // A file name with digits and an underscore must survive, so masking does not touch ordinary
    // text.
    log.Append(report(QStringLiteral("Ошибка чтения файла book_3.zvbook")), kSys, secrets);
    EXPECT_TRUE(log.Text().contains(QStringLiteral("Ошибка чтения файла book_3.zvbook")));
}
