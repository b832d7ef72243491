#pragma once

#include "search/word_index.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

namespace velmar {

class TCorpus;

// One article in the index tab's list of a word.
struct TIndexArticleRow {
    qint32 id = 0;
    qint32 book = 0;
    QString caption;  // as the search's result list names the article (ResultCaption)
};

// The index tab ("Индекс") without its widgets: six group check boxes, the
// field "Найти", the index page and the articles of the chosen word. It is
// the word index's view while it lives. Everything but the constructor
// waits for an index that is loading in the background (StartLoading).
class TIndexTabModel : public TWordIndexView {
public:
    // workDir is where the page state ("work.dat") is saved: the index folder.
    TIndexTabModel(TWordsIndex& index, const TCorpus& corpus, QString workDir);
    ~TIndexTabModel() override;
    TIndexTabModel(const TIndexTabModel&) = delete;
    TIndexTabModel& operator=(const TIndexTabModel&) = delete;

    // The check boxes start as the index's saved group switches.
    bool groupChecked(int group) const override;
    void setGroupChecked(int group, bool on);  // a click: the page is rebuilt

    // "Найти" changed.
    void SetFindText(const QString& text);

    // A link of the index page ("wrd:", "wfx:", "wrx:"). False for any other
    // link, which the page then does not follow either.
    bool HandleLink(const QString& url);

    // Rebuilds the page (also what the refresh timer does when it fires).
    void RefreshPage();

    // --- what the tab shows ---
    QString page;
    QString word;  // the word above the article list
    QList<TIndexArticleRow> articles;
    // Opening an article of the list highlights the word as a whole word.
    QStringList highlightList() const { return {u'[' + word + u']'}; }

    // The tab's one-shot timer (300 ms after a single-article reindex).
    std::function<void(int milliseconds)> onRefreshTimer;
    std::function<void(const QString& html)> onPage;

private:
    bool hasGroupCheckBox(int group) const override { return group >= 1 && group <= 6; }
    void showPage(const QString& html) override;
    void startRefreshTimer(int milliseconds) override;
    void resetRange();
    void saveState();
    void listArticlesOf(const QString& w);

    TWordsIndex& m_index;
    const TCorpus& m_corpus;
    QString m_workDir;
    std::array<bool, 7> m_checked{};
};

}  // namespace velmar
