// Where the program folder is and how its folders are named.

#include "corpus/home_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velmar;

namespace {

TEST(HomeFolders, FoldersEndInASlashUnderTheProgramFolder) {
    // normalizeFolder resolves ".." and always ends the result in a slash, so
    // "/srv/velmar/../reader" becomes "/srv/reader/". Each folder accessor then builds on program
    // with its own trailing slash: data() is program + "data/", and eng() lies under data() rather
    // than under program.
    THomeFolders f{normalizeFolder(QStringLiteral("/srv/velmar/../reader"))};
    EXPECT_EQ(f.program, QStringLiteral("/srv/reader/"));
    EXPECT_EQ(f.data(), QStringLiteral("/srv/reader/data/"));
    EXPECT_EQ(f.selfdata(), QStringLiteral("/srv/reader/selfdata/"));
    EXPECT_EQ(f.eng(), QStringLiteral("/srv/reader/data/eng/"));
    // A path that is already normal comes back unchanged, with no second slash added.
    EXPECT_EQ(normalizeFolder(QStringLiteral("/srv/reader/")), QStringLiteral("/srv/reader/"));
    // A relative path is taken against the current directory, so "rel" becomes the current path +
    // "/rel/".
    EXPECT_EQ(normalizeFolder(QStringLiteral("rel")), QDir::currentPath() + QStringLiteral("/rel/"));
}

TEST(HomeFolders, CommandLineThenEnvironmentThenExecutableFolder) {
    // The variable is saved before it is changed, so the rest of the process sees the environment
    // as it was before this test.
    const QByteArray saved = qgetenv("VELMAR_HOME");
    const bool had = qEnvironmentVariableIsSet("VELMAR_HOME");

    qputenv("VELMAR_HOME", "/env/home");
    // A command-line value beats the variable, and every result gets a trailing slash.
    EXPECT_EQ(resolveHome(QStringLiteral("/cli/home"), QStringLiteral("/exe")), QStringLiteral("/cli/home/"));
    EXPECT_EQ(resolveHome(QString(), QStringLiteral("/exe")), QStringLiteral("/env/home/"));
    qunsetenv("VELMAR_HOME");
    // With neither the option nor the variable, the executable's folder is the home.
    EXPECT_EQ(resolveHome(QString(), QStringLiteral("/exe")), QStringLiteral("/exe/"));

    // Restoring only when the variable was set is enough, because it was already unset above.
    if (had) qputenv("VELMAR_HOME", saved);
}


// The home rule with every input given: the option wins, then the variable,
// then an installed program's per-user folder, then the executable's folder.
TEST(HomeFolders, HomeRuleTable) {
    // Each row gives the inputs chooseHome takes and the home and seed source it must return. An
    // empty seedFrom means nothing is copied into the home.
    struct Case {
        const char* label;
        QString option, variable, shipped, xdg;
        QString home, seedFrom;
    };
    const QString exe = QStringLiteral("/usr/bin");
    const QString share = QStringLiteral("/usr/share/velmar-reader/");
    // none marks an input that was not given.
    const QString none;
    const Case cases[] = {
        {"option, source build", QStringLiteral("/o"), none, none, none, QStringLiteral("/o/"), none},
        {"option, installed: never seeded", QStringLiteral("/o"), QStringLiteral("/v"), share, none, QStringLiteral("/o/"), none},
        {"variable, source build", none, QStringLiteral("/v"), none, none, QStringLiteral("/v/"), none},
        {"variable, installed: never seeded", none, QStringLiteral("/v"), share, QStringLiteral("/x"), QStringLiteral("/v/"), none},
        {"source build: the executable's folder", none, none, none, QStringLiteral("/x"), QStringLiteral("/usr/bin/"), none},
        {"installed, XDG_DATA_HOME set", none, none, share, QStringLiteral("/x/data"), QStringLiteral("/x/data/velmar-reader/"), share},
        {"installed, XDG_DATA_HOME unset", none, none, share, none, QStringLiteral("/home/r/.local/share/velmar-reader/"), share},
        {"installed, relative XDG_DATA_HOME is ignored", none, none, share, QStringLiteral("rel"), QStringLiteral("/home/r/.local/share/velmar-reader/"), share},
    };
    for (const Case& c : cases) {
        // The inputs are passed as option, variable, executable folder, shipped folder,
        // XDG_DATA_HOME and the user's home folder. In the installed rows the per-user folder is
        // XDG_DATA_HOME + "/velmar-reader/" only when that value is absolute. Otherwise it is home
        // + "/.local/share/velmar-reader/", so "/home/r" gives
        // "/home/r/.local/share/velmar-reader/".
        const THomeChoice got = chooseHome({c.option, c.variable, exe, c.shipped, c.xdg, QStringLiteral("/home/r")});
        EXPECT_EQ(got.home, c.home) << c.label;
        EXPECT_EQ(got.seedFrom, c.seedFrom) << c.label;
    }
}

void writeFile(const QString& path, const QByteArray& bytes) {
    // Parent folders are made first, because QFile::open does not create them.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A failed ASSERT inside this void helper returns only from the helper, so the calling test
    // goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << qPrintable(path);
    f.write(bytes);
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    // A file that cannot be opened reads as "<missing>", so an expectation can tell a deleted file
    // from an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A shipped folder as the package lays it out under <prefix>/share.
QString makeShipped(const QString& prefix, const QByteArray& stamp, const QByteArray& books) {
    // The folder ends in a slash, so file names are simply appended.
    const QString shipped = prefix + QStringLiteral("/share/velmar-reader/");
    writeFile(shipped + QStringLiteral("data/books.txt"), books);
    writeFile(shipped + QStringLiteral("data/aboutsrch.htm"), "help");
    writeFile(shipped + QStringLiteral("data/idx/main.dat"), "index");
    writeFile(shipped + QStringLiteral("data/morph/gramtab.ru_ru.bin"), "dictionary");
    writeFile(shipped + QStringLiteral("images/60/lampada.png"), "picture");
    // The stamp file is what changes between builds here. The second makeShipped call in
    // SeedingKeepsTheReadersFiles gives a new stamp, and seedHome then reports Updated instead of
    // Kept.
    if (!stamp.isEmpty()) writeFile(shipped + QString::fromUtf16(ShippedStampName), stamp);
    return shipped;
}

TEST(HomeFolders, InstalledWhenTheExecutableLiesInBinBesideTheShippedFolder) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString prefix = tmp.path() + QStringLiteral("/usr");
    QDir().mkpath(prefix + QStringLiteral("/bin"));
    QDir().mkpath(tmp.path() + QStringLiteral("/build/src/ui"));
    // shippedFolderOf answers only for a bin folder with share/velmar-reader beside it. Before
    // that folder exists, even prefix/bin yields an empty string.
    EXPECT_EQ(shippedFolderOf(prefix + QStringLiteral("/bin")), QString()) << "no shipped corpus yet";
    const QString shipped = makeShipped(prefix, "1", "catalogue");
    EXPECT_EQ(shippedFolderOf(prefix + QStringLiteral("/bin")), shipped);
    // A trailing slash on the bin folder gives the same answer.
    EXPECT_EQ(shippedFolderOf(prefix + QStringLiteral("/bin/")), shipped);
    EXPECT_EQ(shippedFolderOf(tmp.path() + QStringLiteral("/build/src/ui")), QString()) << "a build tree";
    EXPECT_EQ(shippedFolderOf(prefix), QString()) << "not a bin folder";
}

// A first start seeds the home; a second start keeps what the reader changed;
// a newer shipped corpus replaces data/ and nothing of the reader's.
TEST(HomeFolders, SeedingKeepsTheReadersFiles) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString prefix = tmp.path() + QStringLiteral("/usr");
    const QString shipped = makeShipped(prefix, "build 1", "catalogue 1");
    const QString home = tmp.path() + QStringLiteral("/xdg/velmar-reader/");

    // A first seeding copies data/ and images/, but links data/morph to the shipped dictionary
    // folder instead of copying it.
    EXPECT_EQ(seedHome(shipped, home), TSeedResult::Seeded);
    EXPECT_EQ(readFile(home + QStringLiteral("data/books.txt")), "catalogue 1");
    EXPECT_EQ(readFile(home + QStringLiteral("data/aboutsrch.htm")), "help");
    EXPECT_EQ(readFile(home + QStringLiteral("data/idx/main.dat")), "index");
    EXPECT_EQ(readFile(home + QStringLiteral("images/60/lampada.png")), "picture");
    const QFileInfo morph(home + QStringLiteral("data/morph"));
    EXPECT_TRUE(morph.isSymLink());
    EXPECT_EQ(QDir(morph.symLinkTarget()).canonicalPath(), QDir(shipped + QStringLiteral("data/morph")).canonicalPath());
    EXPECT_EQ(readFile(home + QStringLiteral("data/morph/gramtab.ru_ru.bin")), "dictionary");
    EXPECT_FALSE(QFileInfo(home + QStringLiteral("data/books.txt")).isSymLink()) << "the corpus is a copy the program may write";
    // Hidden entries are listed too, so a dot-named staging folder left behind would show up here.
    EXPECT_EQ(QDir(home).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("data"), QStringLiteral("images")}))
        << "no staging folder left";

    // The reader's files, and a change the program made to data/.
    writeFile(home + QStringLiteral("settings.ini"), "settings");
    writeFile(home + QStringLiteral("zvsearch.xml"), "bookmarks");
    writeFile(home + QStringLiteral("history.txt"), "history");
    writeFile(home + QStringLiteral("selfdata/sc7.txt"), "comment");
    writeFile(home + QStringLiteral("images/scans/1.jpg"), "scan");
    writeFile(home + QStringLiteral("images/60/lampada.png"), "reader's picture");
    writeFile(home + QStringLiteral("data/artlist.txt"), "new index title");

    // An unchanged stamp keeps the home as it is: the program's new file in data/ and the reader's
    // changed image both stay.
    EXPECT_EQ(seedHome(shipped, home), TSeedResult::Kept);
    EXPECT_EQ(readFile(home + QStringLiteral("data/artlist.txt")), "new index title");
    EXPECT_EQ(readFile(home + QStringLiteral("images/60/lampada.png")), "reader's picture");

    // A package update: a new corpus build.
    makeShipped(prefix, "build 2", "catalogue 2");
    // A new build replaces data/ as a whole. The artlist.txt that the program added is gone, while
    // every reader file outside data/ stays, including the image under images/ that the reader
    // changed.
    EXPECT_EQ(seedHome(shipped, home), TSeedResult::Updated);
    EXPECT_EQ(readFile(home + QStringLiteral("data/books.txt")), "catalogue 2");
    EXPECT_EQ(readFile(home + QStringLiteral("data/artlist.txt")), "<missing>");
    // Removing the old data/ removed only the symbolic link, not the shipped folder it pointed at.
    EXPECT_EQ(readFile(shipped + QStringLiteral("data/morph/gramtab.ru_ru.bin")), "dictionary") << "the old link's target survives";
    EXPECT_EQ(readFile(home + QStringLiteral("data/morph/gramtab.ru_ru.bin")), "dictionary");
    struct Kept { const char* file; QByteArray bytes; };
    for (const Kept& k : {Kept{"settings.ini", "settings"}, Kept{"zvsearch.xml", "bookmarks"}, Kept{"history.txt", "history"},
                          Kept{"selfdata/sc7.txt", "comment"}, Kept{"images/scans/1.jpg", "scan"},
                          Kept{"images/60/lampada.png", "reader's picture"}})
        EXPECT_EQ(readFile(home + QLatin1String(k.file)), k.bytes) << k.file;
    // Only folders are listed, to show that nothing of the old data/ is left beside the new one.
    EXPECT_EQ(QDir(home).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("data"), QStringLiteral("images"), QStringLiteral("selfdata")}))
        << "the replaced data/ is gone";
}

// A data/ the reader made (an import of their own texts) has no stamp and is
// never replaced by the shipped corpus.
TEST(HomeFolders, SeedingNeverReplacesTheReadersOwnCorpus) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString shipped = makeShipped(tmp.path() + QStringLiteral("/usr"), "build 1", "shipped");
    const QString home = tmp.path() + QStringLiteral("/home/");
    writeFile(home + QStringLiteral("data/books.txt"), "own");
    // A data/ without the stamp counts as the reader's own, so seedHome reports Kept and adds
    // nothing to it, not even the morph link.
    EXPECT_EQ(seedHome(shipped, home), TSeedResult::Kept);
    EXPECT_EQ(readFile(home + QStringLiteral("data/books.txt")), "own");
    EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("data/morph")));
}

// Installed program, nothing given: resolveHome seeds the per-user folder.
TEST(HomeFolders, ResolveHomeSeedsThePerUserFolderOfAnInstalledProgram) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString prefix = tmp.path() + QStringLiteral("/usr");
    makeShipped(prefix, "1", "catalogue");
    const QByteArray savedHome = qgetenv("VELMAR_HOME"), savedXdg = qgetenv("XDG_DATA_HOME");
    const bool hadHome = qEnvironmentVariableIsSet("VELMAR_HOME"), hadXdg = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    qunsetenv("VELMAR_HOME");
    // XDG_DATA_HOME points into the temporary folder, so the seeding writes there and not into the
    // real per-user folder.
    qputenv("XDG_DATA_HOME", (tmp.path() + QStringLiteral("/xdg")).toUtf8());

    // No option and no variable are given, and the executable lies in prefix/bin beside a shipped
    // folder. resolveHome therefore picks the per-user folder and seeds it before returning.
    const QString home = resolveHome(QString(), prefix + QStringLiteral("/bin"));
    EXPECT_EQ(home, tmp.path() + QStringLiteral("/xdg/velmar-reader/"));
    EXPECT_EQ(readFile(home + QStringLiteral("data/books.txt")), "catalogue");

    // Each variable goes back to its earlier state and is unset if it had none. The void casts let
    // the conditional expression join two calls whose results differ in type.
    hadHome ? void(qputenv("VELMAR_HOME", savedHome)) : void(qunsetenv("VELMAR_HOME"));
    hadXdg ? void(qputenv("XDG_DATA_HOME", savedXdg)) : void(qunsetenv("XDG_DATA_HOME"));
}

}  // namespace
