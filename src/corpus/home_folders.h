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

// What the home rule looks at, gathered by the caller so that the rule itself
// reads neither the environment nor the disk.
struct THomeInputs {
    QString commandLineHome;  // --home
    QString envHome;          // $VELMAR_HOME
    QString executableDir;    // the folder of the running executable
    QString shippedFolder;    // shippedFolderOf(executableDir): empty for a source build
    QString xdgDataHome;      // $XDG_DATA_HOME
    QString userHome;         // the user's home folder ($HOME)
};

// The home chosen, and the folder to seed it from when it is the per-user
// home of an installed program (else empty).
struct THomeChoice {
    QString home;
    QString seedFrom;
};

// The home rule: --home, else VELMAR_HOME; else, for an installed program,
// the per-user folder $XDG_DATA_HOME/velmar-reader (~/.local/share when the
// variable is unset or not absolute), seeded from the shipped folder; else,
// for a source build, the folder of the executable.
THomeChoice chooseHome(const THomeInputs& in);

// The shipped folder of an installed program: <prefix>/share/velmar-reader/
// when the executable lies in <prefix>/bin and that folder holds a catalogue
// (data/books.txt); empty otherwise. Deciding by the executable's place keeps
// the install relocatable and leaves a build-tree program a source build even
// when it is the very build that made the package.
QString shippedFolderOf(const QString& executableDir);

// What seedHome did.
enum class TSeedResult { Seeded, Updated, Kept };

// Name of the file (in the shipped folder and in the home's data/) that tells
// which build of the shipped corpus a data/ folder is.
inline constexpr char16_t ShippedStampName[] = u"shipped-corpus.stamp";

// Gives a per-user home its corpus from the shipped folder. The reader's own
// files (settings, bookmarks, comments, links, histories) live beside data/,
// never inside it, so they are never touched here.
// - no data/ yet: data/ is made (Seeded);
// - data/ came from an older shipped corpus (its stamp differs from the
//   shipped one): data/ is replaced by the new one (Updated);
// - otherwise (same corpus, or a data/ the reader made without a stamp, e.g.
//   by importing their own texts): nothing changes (Kept).
// data/ is a copy of the shipped data/ (the program writes into it: article
// updates, new index titles, reindexing) except morph/, the compiled
// dictionary, which the program only reads: that is a symbolic link to the
// shipped one. The new data/ is built in a staging folder and renamed into
// place. Pictures of the shipped images/ that the home lacks are copied.
// Throws EFileError when the home cannot be written.
TSeedResult seedHome(const QString& shippedFolder, const QString& home);

// The home as both programs use it: chooseHome with this process's --home,
// environment and executable folder; a per-user home is created and seeded.
// Throws EFileError when seeding fails.
QString resolveHome(const QString& commandLineHome, const QString& executableDir);

}  // namespace velmar
