/*
 * Moves the user preferences between the section "Main" of an ini file and the fields of
 * TZvParameters. LoadFromIni reads each key with its default, rebuilds the list of open tabs and
 * then settles the bookmark folder; SaveToIni writes the same keys back, with the tab list ended
 * by a marker key. Bookmark folders are kept portable through two helpers working as a pair:
 * StoredBookmarkFolder writes "" for the program folder, and CheckPathForExist turns "" back into
 * the program folder on loading.
 */
#include "settings/parameters.h"

#include "common/ini_file.h"
#include "settings/wiki_account.h"

#include <QDir>
#include <QFileInfo>

namespace velmar {

// The account keys of TWikiAccount live in this same section, beside the preferences.
const QString TZvParameters::kSection = QStringLiteral("Main");

namespace {

// The default publisher order, stored as one comma-separated value.
const QString kDefaultPublishers = QStringLiteral("МЦТ,Сфера,Лотаць,Вико,ПРАМЕБ");
// Marks the end of the "artid_N" list; it is also the default, so a missing or non-numeric key
// ends the list just as the marker does.
constexpr qint32 kListEnd = -1000;

QString artKey(int i) { return QStringLiteral("artid_%1").arg(i); }
// Keys are numbered from 1: pr[0] is stored as "Color1", pr[6] as "Color7".
QString colorKey(int i) { return QStringLiteral("Color%1").arg(i + 1); }

}  // namespace

void TZvParameters::LoadFromIniFile(const QString& fileName, const QString& programFolder) {
    LoadFromIni(TIniFile(fileName), programFolder);
}

void TZvParameters::LoadFromIni(const TIniFile& ini, const QString& programFolder) {
    const QString& S = kSection;
    // Each lambda fixes the section and takes its key as a Latin-1 literal, so every line below
    // only names a key and its default.
    auto str = [&](const char* k, const QString& def) { return ini.ReadString(S, QLatin1String(k), def); };
    auto boolean = [&](const char* k, bool def) { return ini.ReadBool(S, QLatin1String(k), def); };
    auto integer = [&](const char* k, qint32 def) { return ini.ReadInteger(S, QLatin1String(k), def); };

    shownewvers = boolean("shownewvers", true);
    izdorder = fromCommaText(str("PublisherOrder", kDefaultPublishers));
    pathtoZaklsave = str("pathtosave", QString());
    showpercent = boolean("ShowPercent", true);
    minpercent = ini.ReadFloat(S, QStringLiteral("minpercent"), 75);
    addheader = boolean("addheader", true);
    hidetags = boolean("hidetags", true);
    autoreload = boolean("autoreload", false);
    autocheck = boolean("autocheck", false);
    lastshlokaid = integer("lastshlokaid", 1);
    autosavebmksperiodic = boolean("autosavebmksperiodic", true);
    autosavebmks = boolean("autosavebmks", false);
    autosavebmksperiod = integer("autosavebmksperiod", 30);
    showbmksrchwords = boolean("showbmksrchwords", false);
    autosetToSearchWord = boolean("autosettosearchword", true);
    usetview4search = boolean("usetview4search", false);
    ShowWikiLinks = boolean("ShowWikiLinks", true);
    HighlightSearch = boolean("highlightresults", true);
    NewTabForSearch = boolean("NewTabForSearch", false);
    OpenRandom = boolean("OpenRandom", true);
    EditNewZakl = boolean("EditNewZakl", false);
    AskOnExit = integer("AskOnExit", 0);
    lastleft = integer("lastleft", 10);
    lasttop = integer("lasttop", 10);
    editpodborka = boolean("editpodborka", false);
    autoloadscan = boolean("autoloadscan", false);
    groupbyyear = boolean("groupbyyear", true);

    // The open tabs: "artid_0", "artid_1", … up to the key holding -1000.
    int n = 0;
    while (ini.ReadInteger(S, artKey(n), kListEnd) != kListEnd) ++n;
    // With no "artid_0" key the count is 0 and the one tab opened is the last article
    // (lastshlokaid).
    lastArticles.clear();
    if (n > 0) {
        for (int i = 0; i < n; ++i) lastArticles << ini.ReadInteger(S, artKey(i), 1);
    } else {
        lastArticles << lastshlokaid;
    }

    dblClickOnZakl = integer("dblClickOnZakl", 0);
    singleClickZakl = integer("singleClickZakl", 1);
    singleClickPodb = integer("singleClickPodb", 1);
    dblClickOnPodb = integer("dblClickOnPodb", 0);
    highlightPodborkaExport = boolean("highlightPodborkaExport", false);
    FontColor = integer("FontColor", 0);
    FontSize = integer("FontSize", 14);
    BgColor = integer("BgColor", 16777215);
    FontName = str("FontName", QStringLiteral("Times New Roman"));
    static constexpr std::array<qint32, 7> kDefaultColors = {0, 33023, 16711935, 8388736, 16711680, 32768, 255};
    // Keys missing from the file take the same defaults as the initial values of pr.
    for (int i = 0; i < 7; ++i) pr[size_t(i)] = ini.ReadInteger(S, colorKey(i), kDefaultColors[size_t(i)]);
    ShowHTMLView = boolean("ShowHTMLView", false);
    // A blank or whitespace-only server value falls back to the default, so WikiServer is never
    // empty.
    WikiServer = str("WikiServer", QStringLiteral("http://127.0.0.1:8080")).trimmed();
    if (WikiServer.isEmpty()) WikiServer = QStringLiteral("http://127.0.0.1:8080");

    // Must run after "pathtosave" is read: an empty value, or a folder that no longer exists,
    // becomes programFolder, and the result gets its trailing "/".
    CheckPathForExist(pathtoZaklsave, programFolder);
}

void TZvParameters::SaveToIniFile(const QString& fileName, const QString& programFolder) const {
    TIniFile ini(fileName);
    SaveToIni(ini, programFolder);
    // Runs after SaveToIni, so the password check sees the values just written.
    SaveSettingsFile(ini, fileName);  // owner-only when it holds a password
}

void TZvParameters::SaveToIni(TIniFile& ini, const QString& programFolder) const {
    const QString& S = kSection;
    auto str = [&](const char* k, const QString& v) { ini.WriteString(S, QLatin1String(k), v); };
    auto boolean = [&](const char* k, bool v) { ini.WriteBool(S, QLatin1String(k), v); };
    auto integer = [&](const char* k, qint32 v) { ini.WriteInteger(S, QLatin1String(k), v); };

    boolean("shownewvers", shownewvers);
    str("PublisherOrder", toCommaText(izdorder));
    // Writes "" when the folder is the program folder; loading maps "" back to programFolder, so
    // the pair round-trips.
    str("pathtosave", StoredBookmarkFolder(pathtoZaklsave, programFolder));
    boolean("ShowPercent", showpercent);
    ini.WriteFloat(S, QStringLiteral("minpercent"), minpercent);
    boolean("addheader", addheader);
    boolean("hidetags", hidetags);
    boolean("autoreload", autoreload);
    boolean("autocheck", autocheck);
    integer("lastshlokaid", lastshlokaid);
    boolean("autosavebmksperiodic", autosavebmksperiodic);
    boolean("autosavebmks", autosavebmks);
    integer("autosavebmksperiod", autosavebmksperiod);
    boolean("showbmksrchwords", showbmksrchwords);
    boolean("autosettosearchword", autosetToSearchWord);
    boolean("usetview4search", usetview4search);
    boolean("ShowWikiLinks", ShowWikiLinks);
    boolean("highlightresults", HighlightSearch);
    boolean("NewTabForSearch", NewTabForSearch);
    boolean("OpenRandom", OpenRandom);
    boolean("EditNewZakl", EditNewZakl);
    integer("AskOnExit", AskOnExit);
    integer("lastleft", lastleft);
    integer("lasttop", lasttop);
    boolean("editpodborka", editpodborka);
    boolean("autoloadscan", autoloadscan);
    boolean("groupbyyear", groupbyyear);

    const int n = int(lastArticles.size());
    for (int i = 0; i < n; ++i) ini.WriteInteger(S, artKey(i), lastArticles[i]);
    // The end marker goes right after the last tab, so keys left from an earlier, longer list are
    // never read back. An empty list writes the marker at "artid_0", and loading then falls back
    // to lastshlokaid.
    ini.WriteInteger(S, artKey(n), kListEnd);

    integer("dblClickOnZakl", dblClickOnZakl);
    integer("singleClickZakl", singleClickZakl);
    integer("singleClickPodb", singleClickPodb);
    integer("dblClickOnPodb", dblClickOnPodb);
    boolean("highlightPodborkaExport", highlightPodborkaExport);
    integer("FontColor", FontColor);
    integer("FontSize", FontSize);
    integer("BgColor", BgColor);
    str("FontName", FontName);
    for (int i = 0; i < 7; ++i) ini.WriteInteger(S, colorKey(i), pr[size_t(i)]);
    boolean("ShowHTMLView", ShowHTMLView);
    str("WikiServer", WikiServer);
}

void TZvParameters::CheckPathForExist(QString& path, const QString& replacement) {
    // Example: an existing "/home/u/bm" becomes "/home/u/bm/". If replacement is empty and path is
    // rejected, path stays empty.
    if (path.isEmpty() || !QFileInfo(path).isDir()) path = replacement;
    // The folder is always kept with its trailing delimiter, also the replacement.
    if (!path.isEmpty() && !path.endsWith(u'/') && !path.endsWith(QDir::separator())) path += u'/';
}

namespace {

// One folder, however written: "/a/b", "/a/b/", "/a/./b", or through a link.
QString folderIdentity(const QString& path) {
    // canonicalFilePath resolves links and "." parts, but it is empty for a path that does not
    // exist.
    const QFileInfo fi(path);
    const QString canonical = fi.canonicalFilePath();
    // For a path that does not exist, this falls back to the cleaned absolute path, so "/a/./b/"
    // still compares equal to "/a/b".
    return canonical.isEmpty() ? QDir::cleanPath(fi.absoluteFilePath()) : canonical;
}

}  // namespace

QString TZvParameters::StoredBookmarkFolder(const QString& folder, const QString& programFolder) {
    if (folder.isEmpty()) return QString();
    // An empty programFolder is never compared, so the folder is then stored as it is.
    if (!programFolder.isEmpty() && folderIdentity(folder) == folderIdentity(programFolder)) return QString();
    return folder;
}

// The comparison is case-sensitive, with no trimming.
bool IsEditorAccessCode(const QString& buttonaccesscode) {
    return buttonaccesscode == QStringLiteral("vetum");
}

}  // namespace velmar
