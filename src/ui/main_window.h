#pragma once

#include "shell/error_report.h"
#include "shell/exit_rules.h"
#include "shell/layout_settings.h"

#include <QMainWindow>
#include <QPointer>
#include <QTabBar>

#include <array>
#include <functional>

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QSplitter;
class QStackedWidget;
class QTabWidget;
class QTimer;
class QToolButton;

namespace velmar {
struct TSession;
}

namespace velmar::ui {

class TShlokaFrame;
class TfmParamsEdit;
class TfmAbout;
class TfmNewVersion;
class TfmAskWithThreeAnswers;
class TSearchUi;
class TfrSearchFrame;
class TIndexTab;
class TContentsTreeView;
class TBookmarkPanel;
class TBookmarkSetsPanel;
class TWikiUi;
class TWikiUploadUi;
class TBotUi;
class TPodborkaPanel;
class TfmArticleEdit;

// The tab bar of the article tabs: fixed-width article tabs and a narrow
// final add-tab.
class TArticleTabBar : public QTabBar {
    Q_OBJECT
public:
    explicit TArticleTabBar(QWidget* parent = nullptr);
    static constexpr int kFixedTabSize = 150;
    static constexpr int kAddTabSize = 25;

protected:
    QSize tabSizeHint(int index) const override;
};

// The main window: side panels, article tabs, menus, toolbar, status bar,
// and the start-up and shutdown of the window's part of the session.
class TZvMainForm : public QMainWindow {
    Q_OBJECT
public:
    // Builds the window over a started session (FormCreate): layout from the
    // settings, the tabs of the last session, the timers.
    explicit TZvMainForm(velmar::TSession& session, QWidget* parent = nullptr);
    ~TZvMainForm() override;

    velmar::TSession& session() { return m_session; }

    // --- panels and the view menu ---
    void SetViewParams();
    int bmkpanelalign() const;   // from the checked view-menu items
    int srchpanelalign() const;
    int oglpanelalign() const;
    int podborkastate() const;
    int varstate() const;
    // Checks the view-menu items from the values.
    void SetViewMenu(int bmkalign, int srchalign, int oglalign, int podborka, int var);

    QWidget* pnGlobal;
    QTabWidget* pnSoderIndex;
    QSplitter* pnZaklSrchShloka;
    QSplitter* pnZakladki;  // "Закладки" over "Подборка"
    QWidget* pnPodborka;
    TBookmarkPanel* bookmarkPanel;  // the tree inside "Закладки"
    TBookmarkSetsPanel* pnDownloadZaklSets;  // the wiki's bookmark sets, at the bottom, hidden at start
    QSplitter* splDownloadZaklSets;          // the window above, that panel below
    TPodborkaPanel* podborkaPanel;  // the list inside "Подборка"
    // A collection document in a new tab captioned "Подборка".
    void ShowPodborka(const QString& html, const QString& searchText);
    // "Список всех личных комментариев": the page in a new tab.
    void ShowSelfComments();
    QAction* acSelfComments;
    QAction* acSelfCommentsToPodborka;  // "Выгрузить все комментарии в подборку"
    QWidget* pnSrch;
    QWidget* pnArticles;
    QSplitter* Splitter7;  // beside the contents panel
    QToolButton* imgCloseSoder;
    QToolButton* imgCloseZakl;
    QToolButton* imgClosePodborka;
    QToolButton* imgCloseSrch;
    TSearchUi* searchUi;        // the shared dialog and the search windows
    TfrSearchFrame* frSearch;   // the main search panel inside pnSrch
    TIndexTab* indexTab;        // the page "Индекс"
    TContentsTreeView* tvSoder;  // the page "Содержание"
    bool SoderUpdateOn = false;  // the contents page follows the reading
    // Selects the current article's node in the contents page when it follows
    // the reading.
    void SetSoderjanie();
    QMenu* mnSearchWindows;     // "Окна поиска"
    // The link "[srchtxt:T]": a new tab, T in the main search box, searched.
    void SearchInNewTab(const QString& text);
    QString savedSearchFile() const;

    // View menu "Вид".
    QMenu* mnView;
    QAction* miBmkRight;
    QAction* miBmkLeft;
    QAction* miBmkOff;
    QAction* miSrchRight;
    QAction* miSrchLeft;
    QAction* miSrchOff;
    QAction* miPodborkaOn;
    QAction* miPodborkaOff;
    QAction* miVarOn;
    QAction* miVarOff;
    QAction* miSoderLeft;
    QAction* miSoderRight;
    QAction* miSoderOff;

    // --- tabs ---
    TShlokaFrame* AddNewTab(bool load);
    TShlokaFrame* GetCurrentFrame();
    void SetCurFrame(TShlokaFrame* frame) { CurFrame = frame; }
    void SetTabFrameVisible(int tab);
    int SelectOtherNearestTab(int tab);
    int ArticleTabsCount() const;
    // Closes an article tab when at least two remain; true when closed.
    bool CloseArticleTab(int tab);
    void FindAndOpen(int id, const QStringList& highlight = {}, bool checkNew = false);
    // Regenerates the open article pages (all of them for id -1); with
    // onlysections only their section panels.
    void ReloadAllPages(int id = -1, bool checkNew = false, bool onlysections = false);
    TShlokaFrame* frameOfTab(int tab) const;
    int tabOfFrame(const TShlokaFrame* frame) const;
    int addTabIndex() const;  // the final add-tab
    QList<TShlokaFrame*> frames() const;  // in tab order

    TArticleTabBar* tabBar;
    QStackedWidget* frameStack;
    TShlokaFrame* CurFrame = nullptr;
    int framecounter = 0;

    // --- commands ---
    QAction* acExit;
    QAction* acNewTab;
    QAction* acCloseTab;
    QAction* acParams;
    QAction* acHistory;
    QAction* acSearchHistory;
    QAction* acFullReindex;  // "Полная переиндексация"
    // "Редактировать статью" (menu "Администрирование", editor mode): a new
    // editor window for the article of the current tab.
    QAction* acEditArticle;
    TfmArticleEdit* EditArticle();
    QList<QPointer<TfmArticleEdit>> articleEditors;  // the open editor windows
    QAction* acAbout;
    QAction* acExportWord;
    QAction* acExportHtml;
    QAction* acAutoReload;   // "Автоматическая синхронизация с Энциклопедией"
    QAction* acShowWikiLinks;
    QAction* acHighlight;
    QAction* acPrint;
    QAction* acCopyLink;
    QAction* acCopyForumHtml;
    QAction* acCopyBBCode;
    QAction* acCopyUrlText;
    QAction* acCopyHeaderHtml;
    QAction* acShowTags;     // "Видимость тегов"; hidden in the user build
    QAction* acNextArticle;  // "Листать вперед" of the current view
    QAction* acPrevArticle;  // "Листать назад"
    QAction* acReportTextError;  // "Сообщить об ошибке в тексте": the feedback page
    // Puts an HTML text on the clipboard formatted (as HTML) and as its
    // plain text, for programs that take either.
    void CopyText2HTML(const QString& tx);
    // Opens an address in the system browser (replaced by tests).
    std::function<bool(const QString& url)> OpenExternally;
    QToolButton* btnExport;
    QToolButton* btnCopyLink;

    // Copy-link commands: the texts go to the clipboard; nothing happens
    // without an open article.
    void CopyLink();
    void CopyForumHtml();
    void CopyBBCode();
    void CopyUrlAndText();
    void CopyHeaderHtml();

    // "Параметры": shows the dialog; on OK applies it. PrepareParamsDialog and
    // ApplyParamsDialog are the two halves around the modal run.
    bool ExecuteParamsDialog();
    void PrepareParamsDialog();
    void ApplyParamsDialog();
    TfmParamsEdit* fmParamsEdit;
    TfmAbout* fmAbout;
    TfmNewVersion* fmNewVersion;
    TfmAskWithThreeAnswers* fmAskWithThreeAnswers;  // shared by the bookmark and collection questions

    // The application-wide shortcut hook: Ctrl+T and Ctrl+W before any
    // control sees them.
    bool HandleGeneralShortCuts(QKeyEvent* e);

    // --- start-up and shutdown ---
    // The exit question; the program replaces it where no one can answer.
    std::function<velmar::TExitAnswer()> askOnClose;
    // Messages to the user (a message box unless replaced).
    std::function<void(const QString&)> ShowMessage;
    // Yes/no questions to the user (a message box unless replaced).
    std::function<bool(const QString&)> AskQuestion;
    // After a bookmark file that failed to load: tells the reader and, on
    // yes, starts a new tree that may be written over the file.
    void AskAboutFailedBookmarkLoad();
    bool FormCloseQuery();
    void FormDestroy();
    bool destroyed() const { return m_destroyed; }
    bool wantsMaximized() const;
    // Brings the window (not maximized) whole onto the available area of its
    // screen, shrinking it where it is larger.
    void FitOntoScreen();

    // Errors met while the window was made; the program reports them once
    // the window exists (the window opens all the same).
    QList<velmar::TErrorReport> startupErrors;

    QTimer* Timer4;  // new-version notice
    QTimer* Timer6;  // periodic backup copy of the bookmarks
    void OnTimer4();

    std::array<QLabel*, 5> statusPanels{};
    TWikiUi* wikiUi = nullptr;  // the encyclopedia connection's commands, indicator and results
    TWikiUploadUi* uploadUi = nullptr;  // the editors' upload commands ("Администрирование")
    TBotUi* botUi = nullptr;  // the editors' menu "Бот"

Q_SIGNALS:
    // A frame of this window finished loading its page.
    void framePageLoaded(TShlokaFrame* frame);

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void buildBookmarkSets();
    void buildPanels();
    void buildViewMenu();
    void buildActions();
    void buildMenusAndToolbar();
    void buildStatusBar();
    void applyLayoutSettings();
    void placeOnScreen(const velmar::TWindowPlace& wanted);
    QRect availableScreenArea(const QPoint& at) const;
    QMargins frameMargins() const;
    void applyPanelSizes();
    void restoreTabs();
    void storeLayoutSettings();
    void onTabChanged(int index);
    void onTabBarContextMenu(const QPoint& pos);
    void connectFrame(TShlokaFrame* frame);
    void selectTab(int index);
    void putOnClipboard(const QString& text, bool html);
    bool currentArticle(QString& wikiName, QString& selection);

    velmar::TSession& m_session;
    bool m_destroyed = false;
    bool m_selectingTab = false;
    int m_lastSelectedTab = -1;
    // Desired widths of the side panels until the window is laid out.
    bool m_sizesPending = true;
    bool m_firstShow = true;
    int m_searchWidth = 240, m_bmkWidth = 210, m_sodWidth = 210, m_podborHeight = 210;
};

}  // namespace velmar::ui
