/*
 * Loads a home's corpus and bookmark tree together. The corpus comes first, then the settings
 * file, then the tree from zvsearch.xml in the settings' save path, loaded with the useZaklRoot
 * setting, which defaults to true. A failed load throws CliError with exit 1, naming any copy of
 * the damaged file that was kept.
 */
#pragma once

#include "bookmarks/article_lookup.h"
#include "bookmarks/bookmark_file.h"
#include "bookmarks/bookmark_tree.h"
#include "common/ini_file.h"
#include "settings/parameters.h"
#include "tools/cli_common.h"

#include <memory>

namespace velmar::cli {

// A home's bookmark tree, loaded the way the program loads it at start.
struct THomeBookmarks {
    explicit THomeBookmarks(const QString& home)
        : corpus(loadHome(home)), articles(*corpus), tree(records) {
        const TIniFile ini(corpus->folders.settingsFile());
        params.LoadFromIni(ini, corpus->folders.program);
        useZaklRoot = ini.ReadBool(TZvParameters::kSection, QStringLiteral("useZaklRoot"), true);
        file = std::make_unique<TBookmarkFile>(tree, articles, params.pathtoZaklsave + QStringLiteral("zvsearch.xml"));
        const TBookmarkLoad load = file->Load(useZaklRoot, corpus->folders.program);
        if (!load.ok) {
            QString msg = BookmarkLoadMessage(load);
            if (!load.errorCopy.isEmpty()) msg += QStringLiteral("\n(copy kept as %1)").arg(load.errorCopy);
            throw CliError{kExitFailure, msg};
        }
    }

    // Members are built in declaration order. articles needs corpus and tree needs records, so
    // each must stay declared before its user.
    std::unique_ptr<TCorpus> corpus;
    TCorpusArticles articles;
    TZvParameters params;
    bool useZaklRoot = true;
    TBookmarkRecords records;
    TBookmarkTree tree;
    std::unique_ptr<TBookmarkFile> file;
};

}  // namespace velmar::cli
