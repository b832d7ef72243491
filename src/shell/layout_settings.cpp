#include "shell/layout_settings.h"

#include "common/ini_file.h"
#include "settings/parameters.h"

namespace velmar {

void TLayoutSettings::LoadFromIni(const TIniFile& ini, TZvParameters& params, QSize screen) {
    const QString& S = TZvParameters::kSection;
    auto integer = [&](const char* k, qint32 def) { return ini.ReadInteger(S, QLatin1String(k), def); };

    srch_results_def_view = integer("SearchResultsView", 1);
    params.useZaklRoot = ini.ReadBool(S, QStringLiteral("useZaklRoot"), true);
    savelastNfiles = integer("savelastNfiles", 50);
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

}  // namespace velmar
