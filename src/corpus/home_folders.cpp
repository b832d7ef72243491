#include "corpus/home_folders.h"

#include <QDir>

namespace velmar {

QString normalizeFolder(const QString& path) {
    QString p = QDir::cleanPath(QDir(path).absolutePath());
    if (!p.endsWith(u'/')) p += u'/';
    return p;
}

QString resolveHome(const QString& commandLineHome, const QString& executableDir) {
    if (!commandLineHome.isEmpty()) return normalizeFolder(commandLineHome);
    const QString env = qEnvironmentVariable("VELMAR_HOME");
    if (!env.isEmpty()) return normalizeFolder(env);
    return normalizeFolder(executableDir);
}

}  // namespace velmar
