#include "shell/temp_pages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmar {
namespace {

void touch(const QString& path, const QDateTime& mtime) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(mtime, QFileDevice::FileModificationTime));
}

TEST(TempPages, OnlyOldHtmlPagesAreDeleted) {
    QTemporaryDir dir;
    const QString t = dir.path() + QStringLiteral("/");
    const QDateTime now(QDate(2026, 12, 12), QTime(12, 0));
    struct Case {
        const char* name;
        int ageHours;
        bool deleted;
    };
    const Case cases[] = {
        {"old.html", 6 * 24, true},
        {"OLD2.HTML", 6 * 24, true},
        {"recent.html", 4 * 24, false},
        {"edge.html", 5 * 24 - 1, false},
        {"old.xml", 30 * 24, false},    // bookmark backup copies live here too
        {"old.htm", 30 * 24, false},
        {"old.html.bak", 30 * 24, false},
    };
    for (const Case& c : cases) touch(t + QString::fromLatin1(c.name), now.addSecs(-3600LL * c.ageHours));
    QDir(t).mkdir(QStringLiteral("sub.html"));

    EXPECT_EQ(ClearTempPages(t, now), 2);
    for (const Case& c : cases)
        EXPECT_EQ(QFileInfo::exists(t + QString::fromLatin1(c.name)), !c.deleted) << c.name;
    EXPECT_TRUE(QFileInfo(t + QStringLiteral("sub.html")).isDir());
}

TEST(TempPages, MissingFolderDeletesNothing) {
    EXPECT_EQ(ClearTempPages(QStringLiteral("/nonexistent-velmar-temp/")), 0);
}

}  // namespace
}  // namespace velmar
