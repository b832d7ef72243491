#pragma once

// A home with every kind of file a writer replaces (the sample corpus,
// settings.ini, a bookmark file) and the loop that kills a writer over it.

#include "support/crash_harness.h"
#include "support/test_home.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>

namespace velmar::test {

inline const char* kHomeTree = R"(<?xml version="1.0" encoding="UTF-8"?>
<ZvSearchBookmarksTree app="Поисковая система по книгам Вельмар">
 <item name="Папка" shlokaid="0" idbook="0" idorder="0" prior="2" canexport="1" created="01.02.2024 10:00:00" isimport="False" wikiartname="">
  <comment>о папке</comment><thecite/>
  <item name="Дорога" shlokaid="2" prior="5" created="01.02.2024"><comment>мой</comment><thecite>Кто ищет дорогу</thecite></item>
 </item>
</ZvSearchBookmarksTree>
)";

inline const char* kIncomingTree = R"(<?xml version="1.0" encoding="UTF-8"?>
<ZvSearchBookmarksTree app="Поисковая система по книгам Вельмар">
 <item name="Привезённая папка" shlokaid="0" idbook="0" idorder="0" prior="2" canexport="1" created="02.03.2025 11:00:00" isimport="False" wikiartname="">
  <comment/><thecite/>
  <item name="Письмо" shlokaid="30" idbook="0" created="02.03.2025"><comment>чужой</comment><thecite/></item>
 </item>
</ZvSearchBookmarksTree>
)";

// settings.ini as the reader left it (UTF-8, CR LF).
inline const char* kSettings = "[Main]\r\nautosavebmksperiod=30\r\nautosavebmks=0\r\nsearchwithmorph=1\r\n";

inline bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

using Writer = std::function<Command(const QString& home)>;

inline Command cli(const QStringList& args) { return {QStringLiteral(VELMAR_CLI_PATH), args}; }
inline Command helper(const QStringList& args) { return {QStringLiteral(VELMAR_CRASH_WRITER_PATH), args}; }

// Names no reader takes for data: temporary files and the hidden staging
// folders of an import, which only their own run would use. The pending set
// of the word index is read, on purpose: its next load finishes or drops it
// (which the load check after every kill proves).
inline bool untrustedLeftover(const QString& relativePath) {
    static const QRegularExpression temporary(
        QStringLiteral("(\\.tmp$|(^|/)\\.[^/]+/|^data/idx/([^/]+\\.pending|pending\\.lst)$)"));
    return temporary.match(relativePath).hasMatch();
}

class CrashTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(straceProgram().isEmpty()) << "strace is needed (scripts/setup-deps.sh installs it)";
        ASSERT_TRUE(tmp.isValid());
#ifdef VELMAR_TEST_DATA_DIR
        qputenv("VELMAR_TEST_DATA", VELMAR_TEST_DATA_DIR);
#endif
        base = tmp.filePath(QStringLiteral("base"));
        work = tmp.filePath(QStringLiteral("home"));
        ASSERT_TRUE(copySampleHome(base));
        ASSERT_TRUE(writeBytes(base + QStringLiteral("/settings.ini"), kSettings));
        ASSERT_TRUE(writeBytes(base + QStringLiteral("/zvsearch.xml"), kHomeTree));
        const char* points = getenv("VELMAR_CRASH_POINTS");
        if (points) limit = QByteArray(points).toInt();
    }

    // A prepared-text copy of the sample corpus in folder (for the import).
    bool exportPrepared(const QString& folder) {
        QProcess p;
        p.start(QStringLiteral(VELMAR_CLI_PATH), {QStringLiteral("--home"), base, QStringLiteral("export"), folder});
        return p.waitForFinished(60000) && p.exitCode() == 0;
    }

    bool resetWork() { return QDir(work).removeRecursively() && copyTreeTo(base, work); }

    // Problems of a home that should load, from the helper's "load".
    static QString loadProblems(const QString& home) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral(VELMAR_CRASH_WRITER_PATH), {QStringLiteral("load"), home});
        if (!p.waitForFinished(60000)) return QStringLiteral("the load did not end");
        if (p.exitStatus() != QProcess::NormalExit) return QStringLiteral("the load crashed");
        return p.exitCode() == 0 ? QString() : QString::fromUtf8(p.readAll()).trimmed();
    }

    // Runs writer once to the end (counting its calls), then once for each
    // kill point on a fresh copy of the home, and checks each copy.
    void checkWriter(const Writer& writer) {
        ASSERT_TRUE(resetWork());
        const FolderSnapshot before = snapshotFolder(work);
        int exitCode = -1;
        const QMap<QString, int> counts =
            countSyscalls(writer(work), tmp.filePath(QStringLiteral("trace.log")), &exitCode);
        ASSERT_EQ(exitCode, 0) << "the writer fails without a kill";
        const FolderSnapshot after = snapshotFolder(work);
        ASSERT_NE(before, after) << "the writer changed nothing";
        ASSERT_EQ(loadProblems(work), QString());

        const QList<KillPoint> points = choosePoints(counts, limit);
        QStringList failures;
        int killed = 0;
        for (const KillPoint& point : points) {
            if (!resetWork()) {
                failures << point.label() + QStringLiteral(": cannot copy the home");
                continue;
            }
            if (runTraced(writer(work), &point, {})) ++killed;
            const FolderSnapshot now = snapshotFolder(work);
            for (const QString& p : compareWithVersions(now, before, after, untrustedLeftover))
                failures << point.label() + QStringLiteral(": ") + p;
            const QString load = loadProblems(work);
            if (!load.isEmpty()) failures << point.label() + QStringLiteral(": the home does not load: ") + load;
        }
        QStringList shown = failures.mid(0, 25);
        EXPECT_TRUE(failures.isEmpty()) << failures.size() << " problems at " << points.size() << " kill points:\n"
                                        << shown.join(u'\n').toStdString();
        EXPECT_GT(killed, points.size() / 2) << "most kill points must kill the writer";
        std::printf("%d kill points (%d killed)\n", int(points.size()), killed);
    }

    QTemporaryDir tmp;
    QString base, work;
    int limit = 40;
};

}  // namespace velmar::test
