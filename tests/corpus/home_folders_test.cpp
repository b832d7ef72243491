// Where the program folder is and how its folders are named.

#include "corpus/home_folders.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace velmar;

namespace {

TEST(HomeFolders, FoldersEndInASlashUnderTheProgramFolder) {
    THomeFolders f{normalizeFolder(QStringLiteral("/srv/velmar/../reader"))};
    EXPECT_EQ(f.program, QStringLiteral("/srv/reader/"));
    EXPECT_EQ(f.data(), QStringLiteral("/srv/reader/data/"));
    EXPECT_EQ(f.selfdata(), QStringLiteral("/srv/reader/selfdata/"));
    EXPECT_EQ(f.eng(), QStringLiteral("/srv/reader/data/eng/"));
    EXPECT_EQ(normalizeFolder(QStringLiteral("/srv/reader/")), QStringLiteral("/srv/reader/"));
    EXPECT_EQ(normalizeFolder(QStringLiteral("rel")), QDir::currentPath() + QStringLiteral("/rel/"));
}

TEST(HomeFolders, CommandLineThenEnvironmentThenExecutableFolder) {
    const QByteArray saved = qgetenv("VELMAR_HOME");
    const bool had = qEnvironmentVariableIsSet("VELMAR_HOME");

    qputenv("VELMAR_HOME", "/env/home");
    EXPECT_EQ(resolveHome(QStringLiteral("/cli/home"), QStringLiteral("/exe")), QStringLiteral("/cli/home/"));
    EXPECT_EQ(resolveHome(QString(), QStringLiteral("/exe")), QStringLiteral("/env/home/"));
    qunsetenv("VELMAR_HOME");
    EXPECT_EQ(resolveHome(QString(), QStringLiteral("/exe")), QStringLiteral("/exe/"));

    if (had) qputenv("VELMAR_HOME", saved);
}

}  // namespace
