#include "corpus/home_folders.h"

#include "common/errors.h"
#include "common/text_file.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace velmar {

QString normalizeFolder(const QString& path) {
    QString p = QDir::cleanPath(QDir(path).absolutePath());
    if (!p.endsWith(u'/')) p += u'/';
    return p;
}

THomeChoice chooseHome(const THomeInputs& in) {
    if (!in.commandLineHome.isEmpty()) return {normalizeFolder(in.commandLineHome), {}};
    if (!in.envHome.isEmpty()) return {normalizeFolder(in.envHome), {}};
    if (in.shippedFolder.isEmpty()) return {normalizeFolder(in.executableDir), {}};
    // A relative XDG_DATA_HOME is invalid and ignored, as the XDG base
    // directory rules say.
    const QString base = QDir::isAbsolutePath(in.xdgDataHome) ? in.xdgDataHome
                                                               : in.userHome + QStringLiteral("/.local/share");
    return {normalizeFolder(base + QStringLiteral("/velmar-reader")), normalizeFolder(in.shippedFolder)};
}

QString shippedFolderOf(const QString& executableDir) {
    const QDir exe(QDir::cleanPath(QDir(executableDir).absolutePath()));
    if (exe.dirName() != QLatin1String("bin")) return {};
    const QString shipped = QDir::cleanPath(exe.absoluteFilePath(QStringLiteral("../share/velmar-reader")));
    if (!QFileInfo(shipped + QStringLiteral("/data/books.txt")).isFile()) return {};
    return normalizeFolder(shipped);
}

namespace {

// The stamp's text; an absent file reads as empty.
QByteArray readStamp(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll().trimmed();
}

void mkpathOrThrow(const QString& path) {
    if (!QDir().mkpath(path)) throw EFileError(QStringLiteral("Cannot create the folder %1").arg(QDir::toNativeSeparators(path)));
}

// Copies the files under from to the same places under to, skipping the
// top-level entry named skip and, when onlyMissing, the files to already has.
void copyTree(const QString& from, const QString& to, const QString& skip, bool onlyMissing) {
    const QDir root(from);
    QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        const QString relative = root.relativeFilePath(src);
        if (!skip.isEmpty() && (relative == skip || relative.startsWith(skip + u'/'))) continue;
        const QString dst = QDir(to).filePath(relative);
        if (onlyMissing && QFileInfo::exists(dst)) continue;
        mkpathOrThrow(QFileInfo(dst).absolutePath());
        writeFileAtomically(dst, readFileBytes(src));
    }
}

}  // namespace

TSeedResult seedHome(const QString& shippedFolder, const QString& home) {
    const QString shipped = normalizeFolder(shippedFolder);
    const QString homeDir = normalizeFolder(home);
    const QString data = homeDir + QStringLiteral("data");
    const QString stampName = QString::fromUtf16(ShippedStampName);
    const QByteArray shippedStamp = readStamp(shipped + stampName);

    mkpathOrThrow(homeDir);
    // Pictures first: they never replace the reader's own (downloaded scans).
    if (QFileInfo(shipped + QStringLiteral("images")).isDir())
        copyTree(shipped + QStringLiteral("images"), homeDir + QStringLiteral("images"), {}, true);

    const bool hadData = QFileInfo(data).isDir();
    if (hadData) {
        const QByteArray homeStamp = readStamp(data + u'/' + stampName);
        if (homeStamp.isEmpty() || homeStamp == shippedStamp) return TSeedResult::Kept;
    }

    const QString stamp = QString::number(QDateTime::currentMSecsSinceEpoch());
    const QString staging = homeDir + QStringLiteral(".seed-") + stamp + QStringLiteral("/data");
    const QString old = homeDir + QStringLiteral(".data-replaced-") + stamp;
    try {
        mkpathOrThrow(staging);
        copyTree(shipped + QStringLiteral("data"), staging, QStringLiteral("morph"), false);
        const QString morph = shipped + QStringLiteral("data/morph");
        if (QFileInfo(morph).isDir() && !QFile::link(morph, staging + QStringLiteral("/morph")))
            throw EFileError(QStringLiteral("Cannot link %1 to the dictionary %2").arg(staging + QStringLiteral("/morph"), morph));
        // Written even when the shipped folder has none, so that the data/
        // reads as shipped and a later package with a stamp replaces it.
        writeFileAtomically(staging + u'/' + stampName, shippedStamp.isEmpty() ? QByteArray("-") : shippedStamp);
        // One step when the system allows it: a crash then leaves the old
        // data/ or the new one, never none. staging then holds the old
        // data/, removed below.
        const bool exchanged = hadData && exchangeFolders(staging, data);
        if (!exchanged) {
            if (hadData && !QDir().rename(data, old))
                throw EFileError(QStringLiteral("Cannot move %1 to %2").arg(QDir::toNativeSeparators(data), QDir::toNativeSeparators(old)));
            if (!QDir().rename(staging, data)) {
                if (hadData) QDir().rename(old, data);
                throw EFileError(QStringLiteral("Cannot move %1 to %2").arg(QDir::toNativeSeparators(staging), QDir::toNativeSeparators(data)));
            }
        }
    } catch (...) {
        QDir(homeDir + QStringLiteral(".seed-") + stamp).removeRecursively();
        throw;
    }
    QDir(homeDir + QStringLiteral(".seed-") + stamp).removeRecursively();
    // removeRecursively does not follow the morph/ link, so the shipped
    // dictionary stays.
    if (hadData) QDir(old).removeRecursively();
    return hadData ? TSeedResult::Updated : TSeedResult::Seeded;
}

QString resolveHome(const QString& commandLineHome, const QString& executableDir) {
    THomeInputs in;
    in.commandLineHome = commandLineHome;
    in.envHome = qEnvironmentVariable("VELMAR_HOME");
    in.executableDir = executableDir;
    // Only looked for when it can matter: the shipped folder is on disk.
    if (in.commandLineHome.isEmpty() && in.envHome.isEmpty()) in.shippedFolder = shippedFolderOf(executableDir);
    in.xdgDataHome = qEnvironmentVariable("XDG_DATA_HOME");
    in.userHome = QDir::homePath();
    const THomeChoice choice = chooseHome(in);
    if (!choice.seedFrom.isEmpty()) seedHome(choice.seedFrom, choice.home);
    return choice.home;
}

}  // namespace velmar
