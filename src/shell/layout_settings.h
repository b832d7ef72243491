#pragma once

#include <QList>
#include <QMargins>
#include <QPoint>
#include <QRect>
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

// Where the main window goes: pos is the outer top-left corner of its frame
// (the keys "lastleft" and "lasttop"), size the window without its frame
// ("lastwidth" and "lastheight").
struct TWindowPlace {
    QPoint pos;
    QSize size;
    bool operator==(const TWindowPlace&) const = default;
};

// A saved place that does not fit the available area of the screen, brought
// onto it: a size larger than the area less the frame is cut to it (never
// below minimum, the least the window can be; an empty size takes the whole
// area), then the window moves the shortest way that puts the whole frame on
// the area, its top-left corner winning where the window is larger still.
// A place that fits is kept as it is.
TWindowPlace FitWindowOntoScreen(const TWindowPlace& saved, const QRect& available, const QMargins& frame,
                                 const QSize& minimum);

// The sizes of a row of panels sharing total pixels, one of which (rest)
// takes what the others leave. Every panel starts from the size wanted for
// it (never below its minimum; for rest, the least it should keep); when
// the row is too narrow for that, every panel gives up what it has above its
// minimum, in proportion to it, until the row fits or all are at their
// minimums. Hidden panels are given wanted and minimum 0.
QList<int> FitPanelSizes(int total, const QList<int>& wanted, const QList<int>& minimum, qsizetype rest);

}  // namespace velmar
