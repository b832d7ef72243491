#pragma once

#include <QSize>
#include <QString>

namespace velmar {

class TIniFile;
class TZvParameters;

// The main window's own keys in settings.ini (section "Main"): read while
// the window is created, written back at shutdown after the parameters.
struct TLayoutSettings {
    qint32 srch_results_def_view = 1;  // "SearchResultsView": kept and written back unchanged
    qint32 savelastNfiles = 50;        // backup copies of the bookmark file kept at exit
    qint32 lastwidth = 0;              // default: screen width - 30
    qint32 lastheight = 0;             // default: screen height - 30
    qint32 searchwidth = 240;
    qint32 srchpanelalign = 0;  // 0 right, 1 left, 2 hidden
    qint32 oglpanelalign = 1;   // contents panel: 0 right, 1 left, 2 hidden
    qint32 varpanelheight = 170;
    qint32 bmkpanelalign = 1;   // 0 right, 1 left, 2 hidden
    qint32 bmkwidth = 210;
    qint32 sodwidth = 210;
    qint32 podborheight = 210;
    qint32 podborkastate = 0;  // collection panel: 0 shown, 1 hidden
    qint32 varstate = 0;       // only stored
    qint32 wstate = 1;         // 1 maximized, anything else normal
    QString buttonaccesscode;  // read only; never written

    // Reads the keys (defaults for missing ones); "useZaklRoot" goes into
    // params.useZaklRoot. screen is the available screen size.
    void LoadFromIni(const TIniFile& ini, TZvParameters& params, QSize screen);
    void LoadFromIniFile(const QString& fileName, TZvParameters& params, QSize screen);

    // Writes the keys, "useZaklRoot" from params, and the shutdown extras:
    // "addinlinelinks" (the encyclopedia-links toggle, params.ShowWikiLinks)
    // and "fontsize", "fontname", "fontcolor", "bgcolor" from params.
    void SaveToIni(TIniFile& ini, const TZvParameters& params) const;

    // Editor mode: the access code, compared exactly.
    bool editorMode() const;

    // The number of backup copies the exit clean-up keeps (never negative).
    int keptBackupCopies() const { return savelastNfiles < 0 ? 0 : savelastNfiles; }
};

}  // namespace velmar
