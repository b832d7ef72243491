/*
 * Builds a test corpus over a temporary home folder. Helpers add articles and index titles, and a
 * render context is built from the same corpus and parameters. Tests add entries first, then run
 * import or rendering and read the messages the corpus collected.
 */
#pragma once

// A small corpus for rendering: a few articles, index titles and settings,
// over a program folder in a temporary directory.

#include "common/qstring_printer.h"
#include "corpus/corpus.h"
#include "corpus/home_fixture.h"
#include "reading/render_context.h"
#include "settings/parameters.h"

#include <gtest/gtest.h>

namespace velmar::test {

class ReadingWorld {
public:
    // Members are built in declaration order, so home exists before c, and c.corpus and params are
    // already built when ctx is made from them.
    ReadingWorld() : c(home), ctx{c.corpus, params} {}

    // The wiki page name is derived only after the other fields are set. The corpus owns the
    // article through a unique_ptr, so the returned pointer stays valid as the list grows.
    TZvSearchArticle* addArticle(qint32 id, qint32 book, qint32 group, const QString& wikititle,
                                 const QString& text = QString()) {
        auto a = std::make_unique<TZvSearchArticle>(id);
        a->id_book = book;
        a->id_group = group;
        a->wikititle = wikititle;
        a->parcont1 = text;
        a->realWikiArticleName = a->GetWikiArticleName(false);
        c.corpus.allarticles.push_back(std::move(a));
        return c.corpus.allarticles.back().get();
    }

    // Index titles carry book -1 and are kept in their own list, apart from articles.
    TZvSearchArticle* addIndexTitle(qint32 id, const QString& title) {
        auto a = std::make_unique<TZvSearchArticle>(id);
        a->id_book = -1;
        a->wikititle = title;
        c.corpus.all_index_articles.push_back(std::move(a));
        return c.corpus.all_index_articles.back().get();
    }

    TCorpus& corpus() { return c.corpus; }
    const QStringList& messages() const { return c.messages; }
    QString program() const { return home.path(); }

    TempHome home;
    CorpusWithMessages c;
    TZvParameters params;
    TRenderContext ctx;
};

}  // namespace velmar::test
