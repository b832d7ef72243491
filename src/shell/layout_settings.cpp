/*
 * Moves the main window's settings.ini keys in and out of TLayoutSettings and fits a saved window
 * place and a row of panels into the space available. Loading takes defaults for missing keys,
 * some of them derived from the screen. Saving also writes font and link keys taken from params
 * but never writes buttonaccesscode. The two fit functions only compute and touch no settings.
 */
#include "shell/layout_settings.h"

#include "common/ini_file.h"
#include "settings/parameters.h"

#include <algorithm>

namespace velmar {

void TLayoutSettings::LoadFromIni(const TIniFile& ini, TZvParameters& params, QSize screen) {
    const QString& S = TZvParameters::kSection;
    // The lambda fixes the section, so each call names only the key and its default.
    auto integer = [&](const char* k, qint32 def) { return ini.ReadInteger(S, QLatin1String(k), def); };

    srch_results_def_view = integer("SearchResultsView", 1);
    params.useZaklRoot = ini.ReadBool(S, QStringLiteral("useZaklRoot"), true);
    savelastNfiles = integer("savelastNfiles", 50);
    // The default depends on the screen: an available width of 1920 gives 1890.
    lastwidth = integer("lastwidth", screen.width() - 30);
    lastheight = integer("lastheight", screen.height() - 30);
    searchwidth = integer("searchwidth", 240);
    srchpanelalign = integer("srchpanelalign", 0);
    oglpanelalign = integer("oglpanelalign", 1);
    varpanelheight = integer("varpanelheight", 170);
    bmkpanelalign = integer("bmkpanelalign", 1);
    bmkwidth = integer("bmkwidth", 210);
    sodwidth = integer("sodwidth", 210);
    podborheight = integer("podborheight", 210);
    podborkastate = integer("podborkastate", 0);
    varstate = integer("varstate", 0);
    wstate = integer("wstate", 1);
    buttonaccesscode = ini.ReadString(S, QStringLiteral("buttonaccesscode"), QString());
}

void TLayoutSettings::LoadFromIniFile(const QString& fileName, TZvParameters& params, QSize screen) {
    LoadFromIni(TIniFile(fileName), params, screen);
}

void TLayoutSettings::SaveToIni(TIniFile& ini, const TZvParameters& params) const {
    const QString& S = TZvParameters::kSection;
    auto integer = [&](const char* k, qint32 v) { ini.WriteInteger(S, QLatin1String(k), v); };

    // Written here but not read back by LoadFromIni; the parameters' own loading covers the font
    // keys.
    ini.WriteBool(S, QStringLiteral("addinlinelinks"), params.ShowWikiLinks);
    integer("SearchResultsView", srch_results_def_view);
    // The same keys as the parameters' font keys (names match without case).
    integer("fontsize", params.FontSize);
    ini.WriteString(S, QStringLiteral("fontname"), params.FontName);
    integer("fontcolor", params.FontColor);
    integer("bgcolor", params.BgColor);
    integer("lastwidth", lastwidth);
    integer("searchwidth", searchwidth);
    integer("bmkwidth", bmkwidth);
    integer("sodwidth", sodwidth);
    integer("podborheight", podborheight);
    integer("savelastNfiles", savelastNfiles);
    ini.WriteBool(S, QStringLiteral("useZaklRoot"), params.useZaklRoot);
    integer("podborkastate", podborkastate);
    integer("varstate", varstate);
    integer("bmkpanelalign", bmkpanelalign);
    integer("srchpanelalign", srchpanelalign);
    integer("oglpanelalign", oglpanelalign);
    integer("lastheight", lastheight);
    integer("varpanelheight", varpanelheight);
    integer("wstate", wstate);
}

bool TLayoutSettings::editorMode() const { return IsEditorAccessCode(buttonaccesscode); }

namespace {

// The start of a span of length len placed within [lo, lo + room): moved
// the least way, its start winning when it is longer than the room.
int fitSpan(int start, int len, int lo, int room) {
    // Example: start 900, len 300, lo 0, room 1000 gives 900+300 > 1000, so start becomes 700.
    // With len 1200 it becomes -200 and std::max lifts it to 0, so the top-left edge stays on the
    // area.
    if (start + len > lo + room) start = lo + room - len;
    return std::max(start, lo);
}

}  // namespace

TWindowPlace FitWindowOntoScreen(const TWindowPlace& saved, const QRect& available, const QMargins& frame,
                                 const QSize& minimum) {
    const QSize inner = available.size().shrunkBy(frame);
    // The cap comes before the minimum, so a minimum larger than the area still wins.
    QSize size = saved.size.isEmpty() ? inner : saved.size.boundedTo(inner);
    size = size.expandedTo(minimum);
    // Positions are fitted with the frame included, while the returned size excludes it.
    const QSize outer = size.grownBy(frame);
    return {QPoint(fitSpan(saved.pos.x(), outer.width(), available.left(), available.width()),
                   fitSpan(saved.pos.y(), outer.height(), available.top(), available.height())),
            size};
}

QList<int> FitPanelSizes(int total, const QList<int>& wanted, const QList<int>& minimum, qsizetype rest) {
    const qsizetype n = wanted.size();
    QList<int> sizes(n, 0);
    // Minimums that are missing or negative count as 0.
    auto minOf = [&](qsizetype i) { return i < minimum.size() ? std::max(minimum[i], 0) : 0; };
    qint64 given = 0, spare = 0;
    for (qsizetype i = 0; i < n; ++i) {
        sizes[i] = std::max(wanted[i], minOf(i));
        given += sizes[i];
        spare += sizes[i] - minOf(i);
    }
    // An invalid rest returns the sizes raised to their minimums but not fitted to total.
    if (rest < 0 || rest >= n) return sizes;
    const qint64 over = given - total;
    if (over > 0 && spare > 0) {
        // Each gives up its share of the overflow; what rounding leaves is
        // taken from the last ones that still have something to give.
        const qint64 cut = std::min(over, spare);
        qint64 taken = 0;
        for (qsizetype i = 0; i < n; ++i) {
            // Example: total 500, wanted {300,200,100}, minimum {100,50,0}, rest 2 gives over 100
            // and spare 450. Parts 44, 33 and 22 leave one pixel, which the second loop takes from
            // the last panel, so sizes become 256, 167 and 77.
            const qint64 part = cut * (sizes[i] - minOf(i)) / spare;
            sizes[i] -= int(part);
            taken += part;
        }
        for (qsizetype i = n - 1; taken < cut && i >= 0; --i) {
            const qint64 more = std::min<qint64>(cut - taken, sizes[i] - minOf(i));
            sizes[i] -= int(more);
            taken += more;
        }
    }
    // The rest takes what the others leave, and never less than its least.
    qint64 others = 0;
    for (qsizetype i = 0; i < n; ++i)
        if (i != rest) others += sizes[i];
    // The rest panel is then reset to 500-423=77. If the others' minimums alone exceed total, rest
    // still keeps its minimum, so the sum can pass total.
    sizes[rest] = int(std::max<qint64>(qint64(total) - others, minOf(rest)));
    return sizes;
}

}  // namespace velmar
