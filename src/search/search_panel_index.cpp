/*
 * Keeps the state behind the word-index tab. The model makes itself the index's view when
 * constructed and gives that role up when destroyed. Each action waits for the index to finish
 * loading, then sets the index's cur_search or its w_from/w_to range and rebuilds the page through
 * FillWWW. FillWWW calls back into showPage, startRefreshTimer and groupChecked. Most actions then
 * save the index's work data to workDir.
 */
#include "search/search_panel_index.h"

#include "corpus/corpus.h"
#include "search/search_result.h"

namespace velmar {

TIndexTabModel::TIndexTabModel(TWordsIndex& index, const TCorpus& corpus, QString workDir)
    : m_index(index), m_corpus(corpus), m_workDir(std::move(workDir)), m_checked(index.groupSwitches) {
    // Slot 0 stands for no group, since groups run from 1 to 6, so it is kept false.
    m_checked[0] = false;
    m_index.view = this;
}

TIndexTabModel::~TIndexTabModel() {
    // The view is cleared only if this model still holds it, so a view that has taken over since
    // then stays in place.
    if (m_index.view == this) m_index.view = nullptr;
}

bool TIndexTabModel::groupChecked(int group) const { return group >= 1 && group <= 6 && m_checked[size_t(group)]; }

void TIndexTabModel::setGroupChecked(int group, bool on) {
    if (group < 1 || group > 6) return;
    m_index.WaitLoaded();
    m_checked[size_t(group)] = on;
    RefreshPage();  // reads the six boxes into the index's switches
}

void TIndexTabModel::SetFindText(const QString& text) {
    m_index.WaitLoaded();
    // Trimming and upper-casing the text happens here, before it becomes the index's search text.
    m_index.cur_search = text.trimmed().toUpper();
    resetRange();
    RefreshPage();
    saveState();
}

bool TIndexTabModel::HandleLink(const QString& url) {
    m_index.WaitLoaded();
    if (url.startsWith(u"wrd:")) {
        m_index.cur_search = url.mid(4);
        resetRange();
        RefreshPage();
        saveState();
        return true;
    }
    if (url.startsWith(u"wfx:")) {
        const QString range = url.mid(4);
        const qsizetype colon = range.indexOf(u':');
        bool okFrom = false, okTo = false;
        // Example: "wfx:10:60" gives from 10 and to 60. Without a colon both ok flags stay false,
        // and the link is swallowed without any change.
        const int from = colon < 0 ? 0 : range.left(colon).toInt(&okFrom);
        const int to = colon < 0 ? 0 : range.mid(colon + 1).toInt(&okTo);
        // The page makes these links itself; anything else turns no page.
        if (!okFrom || !okTo || from < 1 || to < from) return true;
        m_index.w_from = from;
        m_index.w_to = to;
        RefreshPage();
        saveState();
        return true;
    }
    if (url.startsWith(u"wrx:")) {
        QString w = url.mid(4);
        // "%20" is the only escape that gets decoded.
        w.replace(QStringLiteral("%20"), QStringLiteral(" "));
        listArticlesOf(w);
        saveState();
        return true;
    }
    return false;
}

void TIndexTabModel::listArticlesOf(const QString& w) {
    const TWordRoot* node = m_index.FindWord(w);
    if (!node) return;  // not in the index: the tab stays as it was
    word = w;
    articles.clear();
    // The list is ordered by group from 1 to 6 and, within a group, by corpus order. Only checked
    // groups take part.
    for (int group = 1; group <= 6; ++group) {
        if (!m_checked[size_t(group)]) continue;
        for (const auto& a : m_corpus.allarticles) {
            if (a->id_group != group || !a->HasWordById(node->id)) continue;
            articles.append(TIndexArticleRow{a->Fid, a->id_book, ResultCaption(m_corpus, *a)});
        }
    }
}

void TIndexTabModel::RefreshPage() {
    m_index.WaitLoaded();
    m_index.FillWWW();
}

void TIndexTabModel::showPage(const QString& html) {
    page = html;
    if (onPage) onPage(html);
}

void TIndexTabModel::startRefreshTimer(int milliseconds) {
    if (onRefreshTimer) onRefreshTimer(milliseconds);
}

void TIndexTabModel::resetRange() {
    m_index.w_from = 1;
    // A new search word always starts at the range 1 to 50.
    m_index.w_to = 50;
}

void TIndexTabModel::saveState() { m_index.SaveWorkDataToDir(m_workDir); }

}  // namespace velmar
