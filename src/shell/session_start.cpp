#include "shell/session_start.h"

#include "common/ini_file.h"
#include "corpus/sqlite_database.h"
#include "common/text_file.h"
#include "shell/backup_copies.h"
#include "shell/exit_rules.h"
#include "shell/session.h"

#include <QDir>
#include <QFileInfo>

namespace velmar {

EIncompleteInstallation::EIncompleteInstallation()
    : EVelmarError(QStringLiteral("Программа установлена не полностью.")) {}

EReserveCopyFailed::EReserveCopyFailed(const QString& detail)
    : EVelmarError(QStringLiteral("Не получилось сделать резервную копию закладок. Программа завершает работу.")),
      m_detail(detail) {}

namespace {

void makeFolder(const QString& path) {
    if (!QDir().mkpath(path)) throw EFileError(QStringLiteral("Не удалось создать папку %1").arg(path));
}

// The bookmark folder of the settings: the reader may keep zvsearch.xml
// elsewhere, and the start-up copy must be of the file the program uses.
QString bookmarkFolderOf(const TIniFile& ini, const QString& programFolder) {
    QString path = ini.ReadString(TZvParameters::kSection, QStringLiteral("pathtosave"), QString());
    TZvParameters::CheckPathForExist(path, programFolder);
    return path;
}

void makeStartupCopy(const TSession& session, const QString& bookmarkFolder, const QDateTime& when) {
    try {
        makeFolder(session.folders.reservedata());
        const QString source = bookmarkFolder + QStringLiteral("zvsearch.xml");
        if (!QFileInfo::exists(source)) return;
        writeFileAtomically(StartupCopyPath(session, when), readFileBytes(source));
    } catch (const EVelmarError& e) {
        throw EReserveCopyFailed(e.message());
    }
}

}  // namespace

QString StartupCopyPath(const TSession& session, const QDateTime& when) {
    return session.folders.reservedata() + StartupCopyName(when);
}

void LoadHistories(TSession& session) {
    auto load = [](const QString& file) {
        return QFileInfo::exists(file) ? loadStringList(file) : QStringList{};
    };
    session.historiesLoaded = false;
    session.art_history = load(session.historyFile());
    session.srch_history = load(session.searchHistoryFile());
    session.historiesLoaded = true;
}

QStringList StartSession(TSession& session, const TStartOptions& options) {
    const THomeFolders& f = session.folders;
    QStringList problems;
    const auto mark = [&options](const char* step) {
        if (options.mark) options.mark(step);
    };

    makeFolder(f.scans());
    makeFolder(f.temp());
    if (!QFileInfo(f.data()).isDir()) throw EIncompleteInstallation();

    // settings.ini is read once; its bookmark folder is needed for the copy.
    TIniFile ini;
    session.settingsLoaded = false;
    try {
        ini.load(f.settingsFile());
        session.settingsLoaded = true;
    } catch (const EVelmarError& e) {
        problems << e.message();  // unreadable settings: every default
    }
    makeStartupCopy(session, bookmarkFolderOf(ini, f.program), options.now);

    makeFolder(f.selfdata());
    session.morphology.reset();
    session.corpus->LoadLinkTypes();
    try {
        LoadHistories(session);
    } catch (const EVelmarError& e) {
        problems << e.message();
    }

    session.params.LoadFromIni(ini, f.program);
    session.account.LoadFromIni(ini);
    session.layout.LoadFromIni(ini, session.params, options.screen);
    session.redactormode = session.layout.editorMode();
    mark("settings");

    if (options.loadCorpus) {
        // Database mode is decided once, before the catalogue is read.
        const QString database = AttachEditorialDatabase(*session.corpus);
        if (!database.isEmpty()) problems << database;
        try {
            session.corpus->LoadData2ComboBook();
        } catch (const EVelmarError& e) {
            problems << e.message();
        }
        problems << session.corpus->LoadAllBooks(options.whileBooksLoad);
        mark("books");
    }

    if (options.loadWordIndex) {
        // Both indexes are read in the background, so that the first
        // article shows sooner (with a gate, once the caller opens it); a
        // search, the index tab or a reindex waits for them if they have not
        // finished. A damaged word index leaves an empty one (rebuilt later).
        session.WordIndex.StartLoading(f.idx(), options.indexGate);
        if (options.loadCorpus) session.WordIndex.terms.StartPreparing(*session.corpus, options.indexGate);
        mark("indexes");
    }

    if (options.loadCorpus) {
        // The table of contents is a convenience: a damaged file keeps what
        // was read before the damage, and the start goes on.
        const QString soder = f.data() + QStringLiteral("soder.tv");
        if (QFileInfo::exists(soder)) {
            try {
                MyLoadTreeFromFile(soder, session.soder, session.records);
            } catch (const EVelmarError&) {
            }
        }
        mark("contents");
    }

    if (options.loadCorpus) {
        const QString message = LoadBookmarks(session, options.now);
        if (!message.isEmpty()) problems << message;
        mark("bookmarks");
    }

    if (options.loadMorphology && QFileInfo(f.data() + QStringLiteral("morph")).isDir()) {
        try {
            session.morphology = InitMorphology(f.data());
        } catch (const EVelmarError& e) {
            problems << e.message();  // searching goes on without word forms
        }
        mark("morphology");
    }
    return problems;
}

QString LoadBookmarks(TSession& session, const QDateTime& now) {
    session.articleLookup.Reset();
    session.bookmarks.Clear();
    session.bookmarkStore = std::make_unique<TBookmarkFile>(session.bookmarks, session.articleLookup, session.bookmarkFile());
    const TBookmarkLoad load = session.bookmarkStore->Load(session.params.useZaklRoot, session.folders.program, now);
    session.bookmarksLoaded = true;
    session.ErrorOnReadingZakls = !load.ok;
    session.bookmarkErrorCopy = load.errorCopy;
    return load.ok ? QString() : BookmarkLoadMessage(load);
}

void SaveBookmarks(const TSession& session) {
    if (!MayWriteBookmarkFile(session)) return;
    session.bookmarkStore->Save();
}

QString WriteBookmarkBackup(const TSession& session, const QDateTime& now) {
    if (!session.bookmarksLoaded) return {};
    return WriteBackupCopy(session.bookmarks, session.articleLookup, session.folders.temp(), now);
}

QString BookmarkBackupAfterAddition(const TSession& session, const QDateTime& now) {
    return session.params.autosavebmks ? WriteBookmarkBackup(session, now) : QString();
}

void SaveSettings(const TSession& session) {
    const QString file = session.folders.settingsFile();
    TIniFile ini(file);
    session.params.SaveToIni(ini, session.folders.program);
    session.layout.SaveToIni(ini, session.params);
    SaveSettingsFile(ini, file);  // owner-only when it holds a password
}

void SaveSessionFiles(const TSession& session) {
    QStringList failures;
    auto attempt = [&](auto&& write) {
        try {
            write();
        } catch (const EVelmarError& e) {
            failures << e.message();
        }
    };
    // A file that could not be read at start is left as it is rather than
    // replaced by the empty lists or defaults the session went on with.
    attempt([&] { SaveBookmarks(session); });
    if (session.historiesLoaded) {
        attempt([&] { saveStringList(session.art_history, session.historyFile()); });
        attempt([&] { saveStringList(session.srch_history, session.searchHistoryFile()); });
    }
    if (session.settingsLoaded) attempt([&] { SaveSettings(session); });
    if (!failures.isEmpty()) throw EFileError(failures.join(u'\n'));
}

}  // namespace velmar
