#pragma once

#include "reading/section_layout.h"
#include "reading/view_history.h"
#include "reading/view_links.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPair>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QFrame;

namespace velmar {
struct TSession;
class THtmlView;
class TZvSearchArticle;
}  // namespace velmar

namespace velmar::ui {

class TWebHtmlView;
class TfmiLinkEdit;
class TfmSelfComments;

// The reading pane of one tab: the article shown in a main HTML view, the
// navigation, editor, find, report and new-version bars, and the ten section
// panels stacked under the text. Links in the generated pages come back here
// as a small URL protocol (see reading/view_links.h).
class TShlokaFrame : public QWidget {
    Q_OBJECT
public:
    explicit TShlokaFrame(velmar::TSession& session, QWidget* parent = nullptr);
    ~TShlokaFrame() override;

    void OpenArticle(int id);  // id < 1: random when params.OpenRandom, else 1
    void Reload(bool check_new = false);
    int ArtIDSafe() const;          // id of the selected article entry, or -1
    bool ShowsArticle() const;      // the main view shows an article page
    bool ShowsResultPage() const;   // shows a search result page (srch_html_idx0 >= 0)
    void SetSearchList(const QStringList& words);  // highlightwordslist (sorted, unique)
    const QStringList& highlightwordslist() const { return m_highlightwordslist; }
    QString last_caption;

    void ShowHistoryPage();        // "История открытых статей"
    void ShowSearchHistoryPage();  // "История поисковых запросов"
    void SetArticleMode();
    void SetBrowserMode();
    // "Показать панель навигации" / "Скрыть панель навигации".
    void ShowNavigationBar(bool show);
    bool IsBrowserMode() const;
    // The page just shown is one of excerpts or help, not a text to search
    // in: no find bar. shownResults, when not empty, takes its place (the
    // results a page of excerpts covers). Back and forward keep this.
    void HideFindBar(const QString& shownResults = QString());
    QWidget* findBar() const { return m_findBar; }
    QLabel* shownResultsLabel() const { return m_shownResultsLabel; }
    void NextArticle();  // "Листать вперед"
    void PrevArticle();  // "Листать назад"
    void PrintDocument();
    void OpenInEncyclopedia();  // "Открыть статью в онлайн-энциклопедии": the shown article's page
    // The new-version bar: "Есть новая версия от …, текущая от …" with
    // "Загрузить" (enabled while the server is reachable).
    void EnableNewVersionPanel(const velmar::TZvSearchArticle& art2);
    void DisableNewVersionPanel();
    bool IsNewVersionPanelShown() const;
    // The commands that need the server follow it: the page on the
    // encyclopedia and the bar's "Загрузить" (not while its download runs).
    void UpdateServerCommands(bool reachable);
    QLabel* newVersionLabel() const { return m_lbNewVersion; }
    QToolButton* loadNewVersionButton() const { return m_btLoadNewVersion; }
    // "Загрузить": queues the download of the article (the shown one for
    // id < 1) and says so in the status bar.
    void StartDownload(int id = -1);
    void ExportCurrentTextToHtml();                   // "Выгрузить текущий текст в HTML"
    void OpenInWord(const QString& fn = QString());  // "Выгрузить текущий текст в Word"
    QString GetSelectedCitateText(bool extended) const;
    void SetOtherSections(int id);  // refresh the section panels
    velmar::THtmlView& mainView();
    int srch_html_idx0 = -1, srch_html_idx1 = -1;

    // --- beyond what the main window needs ---

    // The article whose page the main view shows, -1 for other pages. Links
    // inside a page act on this one, whatever is typed in the id box.
    int ShownArticleID() const { return m_shownArticleId; }
    // Shows a page that is not an article (result page, history, collection)
    // from memory; it goes into the back/forward history under the id given
    // (below 1) and the page file remembered for it.
    void ShowPage(const QString& html, int historyId, const QString& caption);

    void GoBack();
    void GoForward();
    bool CanGoBack() const;
    bool CanGoForward() const;
    const TViewHistory& history() const { return m_history; }

    // Hit navigation ("#_srch" N anchors of the shown page): the current hit
    // is marked in the page and scrolled into view; "N из M" stands beside
    // the buttons.
    void FindNextHit();
    void FindPrevHit();
    int srch_idx() const { return m_srchIdx; }
    int max_srch_idx() const { return m_maxSrchIdx; }
    QToolButton* nextHitButton() const { return m_btNextHit; }
    QToolButton* prevHitButton() const { return m_btPrevHit; }
    QLabel* hitPositionLabel() const { return m_lbHitPosition; }
    // "Выделить слова в тексте": the words of the find box become the
    // highlight list and the shown page is marked again.
    void HighlightTypedWords();
    QLineEdit* findBox() const { return m_findBox; }
    QLabel* findHint() const { return m_findHint; }
    QLabel* reportLabel() const { return m_reportLabel; }
    QLineEdit* idBox() const { return m_idBox; }
    QComboBox* bookSelector() const { return m_cbBooks; }
    QComboBox* articleSelector() const { return m_cbArticles; }

    // Section panels, by their names in sections_list.
    static const QStringList& sections_list();
    bool IsSectionShown(const QString& name) const;
    // The page last loaded into a section's view ("" when none).
    QString SectionPage(const QString& name) const;
    // A section's HTML view; null until the section first had something to show.
    velmar::THtmlView* SectionView(const QString& name) const;
    void InitSections();
    void CheckPanelSizeCorrectness();
    int SizeOfFreeSpace() const;

    // Time from the last OpenArticle call to the main view's pageLoaded, in
    // milliseconds (-1 before the first page). For benchmarks.
    double lastOpenToLoadedMs() const { return m_lastOpenMs; }

    // Handles a link of the main view or the Corrections/IntraLinks views
    // (true when the navigation is to be cancelled); public for tests.
    bool HandleMainLink(const QString& url);
    bool HandleSectionLink(const QString& url);

    // How the frame asks and tells; message boxes unless replaced (tests do).
    std::function<bool(const QString& question)> MessageQuery;
    std::function<void(const QString& text)> ShowMessage;
    // Runs the link dialog (prepared by the command) modally; true on OK.
    std::function<bool(TfmiLinkEdit& dialog)> ExecLinkDialog;
    // Runs the own-comment dialog modally; true on OK.
    std::function<bool(TfmSelfComments& dialog)> ExecSelfCommentsDialog;
    // A yes/no question with the caption "Подтверждение".
    std::function<bool(const QString& question)> ConfirmQuery;

    // --- commands on the shown article (nothing happens without one) ---
    // "Добавить связь": the link dialog with the selected text as comment.
    void AddLinkCommand();
    // "Добавить/редактировать личный комментарий".
    void EditSelfCommentCommand();
    // "Удалить комментарий".
    void DeleteSelfCommentCommand();
    // The editor bar's template shortcut i (0 "Сим" … 4 "Ком"): the
    // template's edit page of the shown article in the system browser.
    void OpenTemplate(int i);
    QList<QToolButton*> templateButtons() const { return m_templateButtons; }
    // Opens a web address or file with the system's application; false when
    // none could be started (the status bar says so).
    std::function<bool(const QString& url)> OpenExternally;

Q_SIGNALS:
    void captionChanged(const QString& caption);
    void openInNewTab(int id, const QStringList& highlight);  // link "[artidx:N]"
    void searchInNewTab(const QString& text);                // link "[srchtxt:T]"
    void statusText(int panel, const QString& text);         // status bar panel 0..4
    void pageLoaded();                                        // main view finished loading a page
    // "[editbmk:N]" in the Cites/Comments views: the bookmark editor is the
    // main window's.
    void editBookmark(int uid);
    // Links or the own comment of these articles changed here: other views
    // showing them refresh their sections (onlySections) or whole pages.
    void articlesChanged(const QList<int>& ids, bool onlySections);

private:
    struct Section;

    void buildUi();
    Section* section(const QString& name) const;
    void FillBooksComboBox();
    void fillArticleSelector(int bookId);
    void onBookChosen(int index);
    void onArticleChosen(int index);
    void openTypedId();
    void SetCaption(const QString& s);
    void AddToHistory(int art_id, const QString& flink);
    void showHistoryEntry();
    void updateHistoryButtons();
    void updateHitButtons();
    void ProcessSection(const QString& name, const QString& content);
    void enlargeSection(const QString& name);
    void reduceSection(const QString& name);
    void showNotLoadedPage(int id);
    void CheckForNewVersion(int id);
    void loadIntoMainView(const QString& page, bool jumpToFirstHit);
    void scrollToHit();
    void openExternal(const QString& url);
    void runDeferred(std::function<void()> f);
    bool deferLink(const TViewLink& link);
    void updateNavigationButton();
    // The find bar, or in its place the line naming the results shown.
    void setFindBarShown(bool shown, const QString& shownResults = QString());
    void actOnLink(const TViewLink& link, int shownId);
    bool handleLinkSafely(const QString& url, bool mainProtocol);
    void reopenShown(int id);
    int availableHeight() const;
    std::vector<TSectionPanelSize> panelSizes() const;
    void applySectionSizes();
    static QString wordProcessor(QStringList& args);
    void editLinkOf(int shownId, int otherId);
    void removeLinkOf(int shownId, int otherId);
    void showError(const QString& text);
    // The shown article with its own comment read from its file; null (the
    // problem told) when there is none or the file cannot be read.
    velmar::TZvSearchArticle* shownArticleWithSelfComment();
    QString saveSourceToTemp() const;

    velmar::TSession& m_session;
    QStringList m_highlightwordslist;
    QList<int> idpars3;
    TViewHistory m_history;
    bool dont_check_new = false;
    int m_srchIdx = 0;
    int m_maxSrchIdx = 0;
    int m_shownArticleId = -1;
    bool m_missingArticle = false;  // the last id asked for is not loaded
    int m_filledBook = -1;          // the book whose articles fill the article selector
    bool m_jumpPending = false;
    QString m_mainPageFile;  // page file remembered for the main view ("" from memory)
    // The result indices (srch_html_idx0, srch_html_idx1) of every page file
    // shown here, -1 for pages that hold no results.
    QHash<QString, QPair<int, int>> m_resultRanges;
    // The page files shown without the find bar, with the line shown in its
    // place.
    QHash<QString, QString> m_pagesWithoutFindBar;
    bool m_fillingSelectors = false;
    QElapsedTimer m_openTimer;
    double m_lastOpenMs = -1;

    TWebHtmlView* m_view = nullptr;
    QWidget* m_navBar = nullptr;
    QWidget* m_editorBar = nullptr;
    QWidget* m_findBar = nullptr;
    QWidget* m_reportBar = nullptr;
    QWidget* m_shownResultsBar = nullptr;
    QLabel* m_shownResultsLabel = nullptr;
    QWidget* m_newVersionBar = nullptr;
    QLabel* m_lbNewVersion = nullptr;
    QToolButton* m_btLoadNewVersion = nullptr;
    bool m_downloading = false;  // the bar's download runs
    QComboBox* m_cbBooks = nullptr;
    QComboBox* m_cbArticles = nullptr;
    QToolButton* m_btBack = nullptr;
    QToolButton* m_btForward = nullptr;
    QToolButton* m_btPrev = nullptr;
    QToolButton* m_btNext = nullptr;
    QToolButton* m_btNextHit = nullptr;
    QToolButton* m_btPrevHit = nullptr;
    QToolButton* m_btAutoJump = nullptr;
    QLabel* m_lbHitPosition = nullptr;
    QAction* m_acOpenInEncyclopedia = nullptr;
    QToolButton* m_btNavigation = nullptr;
    QLineEdit* m_idBox = nullptr;
    QLabel* m_versionLabel = nullptr;
    QLineEdit* m_findBox = nullptr;
    QLabel* m_findHint = nullptr;
    QLabel* m_reportLabel = nullptr;
    QList<QToolButton*> m_templateButtons;
    QWidget* m_sectionArea = nullptr;
    QVBoxLayout* m_sectionLayout = nullptr;
    std::vector<std::unique_ptr<Section>> m_sections;
};

}  // namespace velmar::ui
