#pragma once

#include <QString>

namespace velmar {

// The program folder ("home") and the folders the program keeps in it. Every
// path ends in "/".
struct THomeFolders {
    QString program;

    QString data() const { return program + QStringLiteral("data/"); }
    QString temp() const { return program + QStringLiteral("temp/"); }
    QString selfdata() const { return program + QStringLiteral("selfdata/"); }
    QString reservedata() const { return program + QStringLiteral("reservedata/"); }
    QString scans() const { return program + QStringLiteral("images/scans/"); }
    QString eng() const { return data() + QStringLiteral("eng/"); }
    QString idx() const { return data() + QStringLiteral("idx/"); }
    QString settingsFile() const { return program + QStringLiteral("settings.ini"); }
};

// Makes a program folder path absolute and cleaned, with a trailing "/".
QString normalizeFolder(const QString& path);

// The home given on the command line, else VELMAR_HOME, else the folder of
// the executable.
QString resolveHome(const QString& commandLineHome, const QString& executableDir);

}  // namespace velmar
