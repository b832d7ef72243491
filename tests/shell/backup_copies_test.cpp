/*
 * Tests how bookmark backup copies are named, recognised and pruned, and how the backup timer
 * interval is derived. A name is built from a temp folder and a moment, and parsing the name must
 * give back the same moment. Cleanup works on the names in a folder. It orders the recognised
 * copies by the moment in each name, not by name or file time, and deletes all but the newest.
 * Start-up and error copies use another stamp and must never be taken for backup copies.
 */
#include "shell/backup_copies.h"

#include "common/qstring_printer.h"
#include "settings/parameters.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace velmar;
using namespace Qt::StringLiterals;

namespace {

// A fixed moment, so every expected name is an exact string.
const QDateTime kMoment(QDate(2026, 12, 10), QTime(14, 30, 15));

// Truncate makes a rewrite of an existing path hold only the given bytes.
void touch(const QString& path, const QByteArray& bytes = "0") {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

QSet<QString> filesIn(const QString& folder) {
    const QStringList l = QDir(folder).entryList(QDir::Files);
    return {l.begin(), l.end()};
}

TEST(BackupCopyNames, StampsOfTheThreeKindsOfCopy) {
    // The backup stamp separates the date fields with '#' and the time fields with '##'. The
    // start-up and error names use bare digits, day first, with an underscore before the time.
    EXPECT_EQ(BackupCopyStamp(kMoment), u"10#12#2026 14##30##15"_s);
    EXPECT_EQ(StartupCopyName(kMoment), u"zvsearch_10122026_143015.xml"_s);
    EXPECT_EQ(ErrorCopyName(kMoment), u"zvsearch_errors_10122026_143015.xml"_s);
}

TEST(BackupCopyNames, ATakenNameGetsAnUnderscoreBeforeTheExtension) {
    QTemporaryDir dir;
    const QString temp = dir.path() + u'/';
    // BackupCopyPath looks in the folder. Each call with the same moment adds one more underscore
    // before '.xml' while the earlier names exist.
    const QString first = BackupCopyPath(temp, kMoment);
    EXPECT_EQ(first, temp + u"zvsearch_10#12#2026 14##30##15.xml"_s);
    touch(first);
    const QString second = BackupCopyPath(temp, kMoment);
    EXPECT_EQ(second, temp + u"zvsearch_10#12#2026 14##30##15_.xml"_s);
    touch(second);
    EXPECT_EQ(BackupCopyPath(temp, kMoment), temp + u"zvsearch_10#12#2026 14##30##15__.xml"_s);
}

TEST(BackupCopyNames, OnlyBackupCopiesAreRecognised) {
    struct Case {
        const char* label;
        QString name;
        bool autosave;
    };
    const Case cases[] = {
        {"backup copy", u"zvsearch_10#12#2026 14##30##15.xml"_s, true},
        {"backup copy taken twice", u"zvsearch_10#12#2026 14##30##15_.xml"_s, true},
        {"backup copy with a path", u"/home/r/temp/zvsearch_10#12#2026 14##30##15.xml"_s, true},
        {"start-up copy", u"zvsearch_10122026_143015.xml"_s, false},
        {"error copy", u"zvsearch_errors_10122026_143015.xml"_s, false},
        {"the bookmark file", u"zvsearch.xml"_s, false},
        {"another xml", u"tmpbuffer.xml"_s, false},
        {"impossible date", u"zvsearch_31#02#2026 14##30##15.xml"_s, false},
        {"impossible time", u"zvsearch_10#12#2026 25##30##15.xml"_s, false},
        {"too short", u"zvsearch_.xml"_s, false},
    };
    for (const Case& c : cases) {
        // Recognition parses the stamp, so a day 31 in month 2 or an hour 25 fails even in the
        // right shape. FileNameIsAutosave and FileName2DateTime must agree on every case.
        EXPECT_EQ(FileNameIsAutosave(c.name), c.autosave) << c.label;
        EXPECT_EQ(FileName2DateTime(c.name).has_value(), c.autosave) << c.label;
    }
}

TEST(BackupCopyNames, TheNameGivesBackTheMomentItWasTakenAt) {
    const QDateTime moments[] = {kMoment, QDateTime(QDate(2027, 1, 9), QTime(9, 5, 3)),
                                 QDateTime(QDate(2026, 12, 31), QTime(0, 0, 1))};
    for (const QDateTime& m : moments) {
        const QString name = QFileInfo(BackupCopyPath(u"/nonexistent/"_s, m)).fileName();
        const auto back = FileName2DateTime(name);
        ASSERT_TRUE(back.has_value()) << name.toStdString();
        // The parsed moment comes back as UTC with the same field values as the local moment that
        // built the name, since the name carries no time zone.
        EXPECT_EQ(DateTimeToQDateTime(*back), QDateTime(m.date(), m.time(), Qt::UTC)) << name.toStdString();
    }
}

class BackupCleanup : public ::testing::Test {
protected:
    QString temp() const { return m_dir.path() + u'/'; }

    // n backup copies an hour apart, spread over two years so that the name
    // order and the time order differ; created in a shuffled order.
    QStringList makeCopies(int n) {
        std::vector<QDateTime> when;
        // Copies are 233 hours apart. Sixty of them span 59*233 = 13747 hours, about 573 days, so
        // they cross a year boundary and day-first names no longer sort in time order.
        for (int i = 0; i < n; ++i) when.push_back(QDateTime(QDate(2026, 1, 1), QTime(0, 0)).addSecs(qint64(i) * 3600 * 233));
        std::vector<int> order(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) order[size_t(i)] = i;
        // A fixed seed keeps the shuffle the same on every run; creating the files in this order
        // makes their file times disagree with the moments in their names.
        std::shuffle(order.begin(), order.end(), std::mt19937(7));
        QStringList newestFirst(n);
        for (int i : order) {
            const QString path = BackupCopyPath(temp(), when[size_t(i)]);
            touch(path);
            // Copy i is the i-th oldest, so index n-1-i lists the newest first.
            newestFirst[n - 1 - i] = QFileInfo(path).fileName();
        }
        return newestFirst;
    }
    QStringList makeOthers() {
        // These files resemble backup copies: the other two copy kinds, other xml files and an
        // upper-case extension. Cleanup must leave them all.
        const QStringList others = {u"zvsearch_errors_10122026_143015.xml"_s, u"zvsearch_10122026_143015.xml"_s,
                                    u"tmpbuffer.xml"_s, u"page_1.html"_s, u"zvsearch_notes.XML"_s};
        for (const QString& o : others) touch(temp() + o);
        return others;
    }

    QTemporaryDir m_dir;
};

TEST_F(BackupCleanup, KeepsTheNewestCopiesAndNeverTouchesOtherFiles) {
    const QStringList copies = makeCopies(60);
    const QStringList others = makeOthers();

    // Keeping 50 of 60 leaves the 50 newest; the 10 oldest are deleted and returned.
    const QStringList deleted = CleanupBackupCopies(temp(), 50);

    QSet<QString> want(others.begin(), others.end());
    for (int i = 0; i < 50; ++i) want.insert(copies[i]);
    EXPECT_EQ(filesIn(temp()), want);
    EXPECT_EQ(QSet<QString>(deleted.begin(), deleted.end()), QSet<QString>(copies.begin() + 50, copies.end()));
}

TEST_F(BackupCleanup, CopiesOfTheSameSecondKeepTheLaterOne) {
    touch(BackupCopyPath(temp(), kMoment.addSecs(-60)));
    touch(BackupCopyPath(temp(), kMoment));
    // The third name has the same second as the second one; cleanup must rank the underscore name
    // as the later copy.
    const QString later = BackupCopyPath(temp(), kMoment);  // same second, "_" added
    touch(later);

    CleanupBackupCopies(temp(), 1);
    EXPECT_EQ(filesIn(temp()), QSet<QString>{QFileInfo(later).fileName()});
}

TEST_F(BackupCleanup, CountsAndLimits) {
    struct Case {
        const char* label;
        int copies;
        int keep;
        int left;  // backup copies left
    };
    const Case cases[] = {
        {"fewer copies than kept", 10, 50, 10},
        {"other xml files do not push copies out", 48, 50, 48},
        {"exactly as many as kept", 50, 50, 50},
        {"none kept", 12, 0, 0},
        {"a negative count keeps none and does not fail", 12, -3, 0},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty folder, since makeCopies reuses the same moments.
        QDir(temp()).removeRecursively();
        QDir().mkpath(temp());
        const QStringList copies = makeCopies(c.copies);
        const QStringList others = makeOthers();
        CleanupBackupCopies(temp(), c.keep);
        QSet<QString> want(others.begin(), others.end());
        for (int i = 0; i < c.left; ++i) want.insert(copies[i]);
        EXPECT_EQ(filesIn(temp()), want) << c.label;
    }
}

TEST(BackupTimer, IntervalInMillisecondsOrOff) {
    struct Case {
        const char* label;
        bool periodic;
        int minutes;
        int interval;
    };
    const Case cases[] = {
        {"default half an hour", true, 30, 30 * 60000},
        {"one minute", true, 1, 60000},
        {"periodic copies off", false, 30, 0},
        {"zero minutes is off, not a busy timer", true, 0, 0},
        {"negative minutes is off", true, -5, 0},
    };
    for (const Case& c : cases) {
        TZvParameters p;
        p.autosavebmksperiodic = c.periodic;
        p.autosavebmksperiod = c.minutes;
        // The interval is 0 when periodic is false or the minutes are not positive; otherwise it
        // is minutes*60000, e.g. 30 gives 1800000.
        EXPECT_EQ(BackupTimerInterval(p), c.interval) << c.label;
    }
    TZvParameters huge;
    huge.autosavebmksperiod = 100000000;
    // 100000000 minutes times 60000 is beyond int range, yet the interval must still be positive.
    EXPECT_GT(BackupTimerInterval(huge), 0) << "a huge period must not overflow into a negative interval";
}

}  // namespace
