#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <array>

namespace velmar {

class TIniFile;

// All user preferences, kept in settings.ini, section "Main".
class TZvParameters {
public:
    static const QString kSection;  // "Main"

    // Reads every key from the file (defaults for missing keys or values that
    // are not numbers), then checks the bookmark folder against programFolder.
    void LoadFromIniFile(const QString& fileName, const QString& programFolder);
    void LoadFromIni(const TIniFile& ini, const QString& programFolder);
    // Writes every key into the file, keeping the file's other keys. The
    // bookmark folder is stored empty when it is programFolder itself, so a
    // copied or moved home keeps its bookmarks in itself.
    void SaveToIniFile(const QString& fileName, const QString& programFolder) const;
    void SaveToIni(TIniFile& ini, const QString& programFolder) const;

    // A path naming an existing folder gets a trailing "/"; anything else
    // becomes replacement.
    static void CheckPathForExist(QString& path, const QString& replacement);
    // The value of the key "pathtosave" for a bookmark folder: "" (the
    // default, which reads back as the program folder) when the folder is
    // programFolder, else the folder as it is.
    static QString StoredBookmarkFolder(const QString& folder, const QString& programFolder);

    bool addheader = true;
    bool autoreload = false;
    bool autocheck = false;
    bool showpercent = true;
    QStringList izdorder;
    double minpercent = 75;
    bool hidetags = true;
    qint32 lastshlokaid = 1;
    bool autosavebmksperiodic = true;
    bool autosavebmks = false;
    qint32 autosavebmksperiod = 30;
    bool showbmksrchwords = false;
    bool shownewvers = true;
    bool autosetToSearchWord = true;
    bool usetview4search = false;
    bool HighlightSearch = true;
    bool ShowWikiLinks = true;
    QString FontName = QStringLiteral("Times New Roman");
    qint32 FontColor = 0;
    qint32 FontSize = 14;
    qint32 BgColor = 16777215;
    bool useZaklRoot = true;
    qint32 dblClickOnZakl = 0;
    qint32 singleClickZakl = 1;
    qint32 singleClickPodb = 1;
    qint32 dblClickOnPodb = 0;
    bool NewTabForSearch = false;
    bool OpenRandom = true;
    bool EditNewZakl = false;
    qint32 lastleft = 10;
    qint32 lasttop = 10;
    qint32 AskOnExit = 0;
    QString pathtoZaklsave;  // the folder of zvsearch.xml, with a trailing "/"; the program folder by default
    bool editpodborka = false;
    bool autoloadscan = false;
    bool groupbyyear = true;
    bool highlightPodborkaExport = false;
    bool ShowHTMLView = false;
    // The encyclopedia server (scheme, host and port); every page address
    // the program shows or opens starts with it.
    QString WikiServer = QStringLiteral("http://127.0.0.1:8080");
    QList<qint32> lastArticles;
    std::array<qint32, 7> pr = {0, 33023, 16711935, 8388736, 16711680, 32768, 255};
};

// The access code that switches on editor mode (compared exactly).
bool IsEditorAccessCode(const QString& buttonaccesscode);

}  // namespace velmar
