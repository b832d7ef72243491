/*
 * Builds and runs the program's main window: a contents/index panel, a bookmarks and collection
 * column, a search panel and a strip of article tabs whose TShlokaFrame views sit in a stack, each
 * tied to its tab through the tab's data. The tab bar always ends with a frameless add-tab;
 * selecting it makes a new article tab, and CloseArticleTab never removes the last article tab.
 * The View menu's radio items hold the panel layout: SetViewParams reorders the splitters from
 * them and applyPanelSizes sizes the panels once the window is visible. Start-up restores tabs and
 * the saved search; closing asks, then FormDestroy saves the session once.
 */
#include "ui/main_window.h"


#include "bookmarks/podborka.h"
#include "common/errors.h"
#include "corpus/article.h"
#include "platform/html_view.h"
#include "search/reindex.h"
#include "shell/backup_copies.h"
#include "shell/copy_link.h"
#include "shell/session.h"
#include "shell/session_start.h"
#include "shell/version_info.h"
#include "ui/about_box.h"
#include "ui/article_edit.h"
#include "ui/ask_three_answers.h"
#include "ui/bookmark_panel.h"
#include "ui/bookmark_sets_panel.h"
#include "ui/contents_tree_view.h"
#include "ui/elided_label.h"
#include "ui/except_informer.h"
#include "ui/new_version_dialog.h"
#include "ui/index_tab.h"
#include "ui/params_dialog.h"
#include "ui/podborka_panel.h"
#include "ui/search_frame.h"
#include "ui/search_window.h"
#include "ui/shloka_frame.h"
#include "ui/wiki_ui.h"
#include "ui/wiki_upload_ui.h"
#include "ui/bot_ui.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTextDocument>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace velmar::ui {

// --- TArticleTabBar ---

TArticleTabBar::TArticleTabBar(QWidget* parent) : QTabBar(parent) {
    setObjectName(QStringLiteral("TabBar"));
    setTabsClosable(true);
    setExpanding(false);
    setElideMode(Qt::ElideRight);
    setUsesScrollButtons(true);
    // With a custom policy the bar emits customContextMenuRequested, which the window turns into
    // its own close/add menu.
    setContextMenuPolicy(Qt::CustomContextMenu);
}

QSize TArticleTabBar::tabSizeHint(int index) const {
    QSize s = QTabBar::tabSizeHint(index);
    // Article tabs all get one fixed width and the last tab, the add-tab, a width of its own; the
    // height stays what QTabBar computes.
    s.setWidth(index == count() - 1 ? kAddTabSize : kFixedTabSize);
    return s;
}

// --- building the window ---

namespace {

// The widths the side panels start from at least; on a narrow screen they
// give way down to what their controls need.
constexpr int kMinBookmarkWidth = 254;
constexpr int kMinSearchWidth = 240;

// A side panel's header: its caption and the small close image.
QWidget* panelHeader(const QString& caption, QToolButton*& closeButton, QWidget* parent) {
    auto* header = new QWidget(parent);
    auto* lay = new QHBoxLayout(header);
    lay->setContentsMargins(4, 2, 2, 2);
    // Stretch 1 gives the caption the spare width and keeps the close image at the right edge;
    // closeButton is handed back so the caller can connect it.
    lay->addWidget(new TElidedLabel(caption, header), 1);
    closeButton = new QToolButton(header);
    closeButton->setIcon(header->style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    closeButton->setAutoRaise(true);
    closeButton->setIconSize(QSize(10, 10));
    lay->addWidget(closeButton);
    return header;
}

}  // namespace

// The build order matters: panels, then actions, then menus that add the panels' actions, then the
// status bar; layout settings are applied only once every View item exists, and tabs are restored
// after that.
TZvMainForm::TZvMainForm(TSession& session, QWidget* parent) : QMainWindow(parent), m_session(session) {
    setObjectName(QStringLiteral("ZvMainForm"));
    // Default hooks use Qt boxes parented to the window; they are members so they can be replaced.
    ShowMessage = [this](const QString& text) { QMessageBox::warning(this, QStringLiteral("Внимание"), text); };
    AskQuestion = [this](const QString& text) {
        return QMessageBox::question(this, QStringLiteral("Вопрос"), text, QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    };
    OpenExternally = [](const QString& url) { return QDesktopServices::openUrl(QUrl(url)); };
    askOnClose = [this] {
        // A new question each time: its check box starts cleared.
        TfmAskWithThreeAnswers ask(this);
        ask.SetModeAskOnClose();
        ask.exec();
        return TExitAnswer{ask.klickid, ask.dontAskAgain()};
    };

    // The user build never shows markup tags.
    m_session.params.hidetags = true;
    // Set false here and again at the end; ReloadAllPages and resizeEvent do nothing while it is
    // true.
    m_session.MainFormDestroyed = false;

    buildPanels();
    buildActions();
    buildMenusAndToolbar();
    buildStatusBar();
    wikiUi = new TWikiUi(*this);  // starts the server watch and the task runner
    uploadUi = new TWikiUploadUi(*this);
    {
        // "Администрирование" before "Помощь"; shown in editor mode only.
        auto* admin = new QMenu(QStringLiteral("Администрирование"), this);
        const QList<QAction*> menus = menuBar()->actions();
        // Inserting before the last menu puts it ahead of Помощь, which buildMenusAndToolbar adds
        // last; with no menus at all it is appended.
        menuBar()->insertMenu(menus.isEmpty() ? nullptr : menus.last(), admin);
        uploadUi->AttachMenu(admin);
        admin->addAction(acEditArticle);
        acEditArticle->setVisible(m_session.redactormode);
        podborkaPanel->tbPodborka->addAction(uploadUi->acCreateTemplateArticle);
        // In editor mode the main toolbar carries "Сохранить шлоку в вики" too.
        if (m_session.redactormode)
            if (auto* tb = findChild<QToolBar*>(QStringLiteral("MainToolBar"))) tb->addAction(uploadUi->acSaveShlokaToWiki);
    }
    botUi = new TBotUi(*this);
    // Installed application-wide so Ctrl+T and Ctrl+W reach HandleGeneralShortCuts before a child
    // such as a web view takes them; the destructor removes it.
    qApp->installEventFilter(this);

    fmParamsEdit = new TfmParamsEdit(this);
    const TProgramLinks links(m_session.params.WikiServer);
    fmAbout = new TfmAbout(links, this);
    fmNewVersion = new TfmNewVersion(links, this);
    fmAskWithThreeAnswers = new TfmAskWithThreeAnswers(this);

    Timer4 = new QTimer(this);
    Timer4->setObjectName(QStringLiteral("Timer4"));
    Timer4->setSingleShot(true);
    // Five seconds after start OnTimer4 runs the new-version check once.
    Timer4->setInterval(5000);
    connect(Timer4, &QTimer::timeout, this, &TZvMainForm::OnTimer4);
    Timer6 = new QTimer(this);
    Timer6->setObjectName(QStringLiteral("Timer6"));
    // The periodic backup copy of the bookmark tree.
    connect(Timer6, &QTimer::timeout, this, [this] {
        // No backup is written once FormDestroy has run.
        if (!m_destroyed) bookmarkPanel->WriteBackup();
    });

    setWindowTitle(MainWindowCaption());

    // Menu checks, window place and panel order are set before any tab exists; panel sizes wait
    // for the window to be visible.
    applyLayoutSettings();
    // From here on the editor flag follows the stored layout.
    m_session.redactormode = m_session.layout.editorMode();

    try {
        // A failure while restoring tabs is collected in startupErrors instead of stopping
        // construction, so the window still opens.
        restoreTabs();
    } catch (...) {
        startupErrors << TfmExceptInformer::ReportOfCurrentException();
    }
    // The last session's search, unless its file is unreadable: then it is
    // left alone, not written over at exit.
    if (QFileInfo::exists(savedSearchFile())) {
        try {
            frSearch->LoadSearch(savedSearchFile());
            m_session.savedSearchLoaded = true;
        } catch (const EVelmarError& e) {
            // Told once the window is up, not from inside its construction.
            QTimer::singleShot(0, this, [this, m = e.message()] { ShowMessage(m); });
        }
    } else {
        // With no file there is nothing to protect, so the exit write is allowed.
        m_session.savedSearchLoaded = true;
    }

    if (m_session.ErrorOnReadingZakls)
        QTimer::singleShot(0, this, [this] {
            // Deferred to the event loop so the question comes with the window up, and skipped if
            // the window has been closed by then.
            if (!m_destroyed) AskAboutFailedBookmarkLoad();
        });

    Timer4->start();
    // An interval of 0 or less leaves the backup timer off.
    const int backupInterval = BackupTimerInterval(m_session.params);
    if (backupInterval > 0) Timer6->start(backupInterval);
    m_session.MainFormDestroyed = false;
}

// Pairs with the installEventFilter in the constructor.
TZvMainForm::~TZvMainForm() { qApp->removeEventFilter(this); }

// selfdata() is joined without a separator, so it must end with one.
QString TZvMainForm::savedSearchFile() const { return m_session.folders.selfdata() + QStringLiteral("searchres.dat"); }

void TZvMainForm::SearchInNewTab(const QString& text) {
    // The new tab opens no article; the search runs in the shared search panel.
    AddNewTab(false);
    frSearch->edSimpleSearch->setText(text);
    frSearch->SimpleSearch();
}

void TZvMainForm::buildBookmarkSets() {
    // The sets panel becomes the second child of the vertical splitter, below Splitter7; stretch
    // on index 0 gives extra height to the upper part.
    pnDownloadZaklSets = new TBookmarkSetsPanel(m_session, *bookmarkPanel, splDownloadZaklSets);
    splDownloadZaklSets->setStretchFactor(0, 1);
    pnDownloadZaklSets->ShowMessage = [this](const QString& m) {
        if (ShowMessage) ShowMessage(m);
    };
    auto* button = new QToolButton(bookmarkPanel->tbZakl);
    button->setObjectName(QStringLiteral("btDownloadZaklSets"));
    button->setIcon(style()->standardIcon(QStyle::SP_DriveNetIcon));
    button->setToolTip(QStringLiteral("Загрузить закладки из Энциклопедии Вельмар"));
    bookmarkPanel->tbZakl->addWidget(button);
    pnDownloadZaklSets->button = button;
    connect(button, &QToolButton::clicked, this, [this] {
        pnDownloadZaklSets->OpenPanel();
        const int total = splDownloadZaklSets->height();
        // Opening gives the sets panel 250 pixels at the bottom and the rest above, never
        // negative: a 600-pixel splitter becomes 350 and 250.
        splDownloadZaklSets->setSizes({std::max(0, total - 250), 250});
    });
    // Bookmark sets dropped on the tree are downloaded through the sets panel.
    bookmarkPanel->DropBookmarkSet = [this](const QString& xml, TBookmarkNode* node) {
        pnDownloadZaklSets->DownloadDropped(xml, node);
    };
    pnDownloadZaklSets->TimerCheckForBmkColl->start();
}

void TZvMainForm::buildPanels() {
    pnGlobal = new QWidget(this);
    pnGlobal->setObjectName(QStringLiteral("pnGlobal"));
    auto* globalLay = new QHBoxLayout(pnGlobal);
    globalLay->setContentsMargins(0, 0, 0, 0);

    // Outer vertical splitter: Splitter7 on top, the bookmark-sets panel below once
    // buildBookmarkSets adds it.
    splDownloadZaklSets = new QSplitter(Qt::Vertical, pnGlobal);
    splDownloadZaklSets->setChildrenCollapsible(false);
    globalLay->addWidget(splDownloadZaklSets);
    // Splitter7 holds the contents/index tabs and the inner row; SetViewParams puts the contents
    // panel on either side.
    Splitter7 = new QSplitter(Qt::Horizontal, splDownloadZaklSets);
    Splitter7->setObjectName(QStringLiteral("Splitter7"));
    Splitter7->setChildrenCollapsible(false);

    pnSoderIndex = new QTabWidget(Splitter7);
    pnSoderIndex->setObjectName(QStringLiteral("pnSoderIndex"));
    tvSoder = new TContentsTreeView(m_session.soder, pnSoderIndex);
    connect(tvSoder, &TContentsTreeView::openArticle, this, [this](int id) { FindAndOpen(id); });
    connect(tvSoder, &TContentsTreeView::addBranchToPodborka, this,
            [this](const TContentsNode* node) { podborkaPanel->AddContentsBranch(node); });
    pnSoderIndex->addTab(tvSoder, QStringLiteral("Содержание"));
    indexTab = new TIndexTab(m_session, this);
    pnSoderIndex->addTab(indexTab, QStringLiteral("Индекс"));
    // Both page names stay readable: the panel is never narrower than they.
    pnSoderIndex->setUsesScrollButtons(false);
    pnSoderIndex->setElideMode(Qt::ElideNone);
    imgCloseSoder = new QToolButton(pnSoderIndex);
    imgCloseSoder->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    imgCloseSoder->setAutoRaise(true);
    imgCloseSoder->setIconSize(QSize(10, 10));
    // The close image sits in the tab widget's corner instead of a header of its own.
    pnSoderIndex->setCornerWidget(imgCloseSoder, Qt::TopRightCorner);

    // The inner row holds the bookmarks column, the search panel and the articles, in the order
    // SetViewParams sets.
    pnZaklSrchShloka = new QSplitter(Qt::Horizontal, Splitter7);
    pnZaklSrchShloka->setObjectName(QStringLiteral("pnZaklSrchShloka"));
    pnZaklSrchShloka->setChildrenCollapsible(false);

    pnZakladki = new QSplitter(Qt::Vertical, pnZaklSrchShloka);
    pnZakladki->setObjectName(QStringLiteral("pnZakladki"));
    pnZakladki->setChildrenCollapsible(false);
    auto* zakl = new QWidget(pnZakladki);
    zakl->setObjectName(QStringLiteral("pnZaklTree"));
    {
        auto* lay = new QVBoxLayout(zakl);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->setSpacing(0);
        lay->addWidget(panelHeader(QStringLiteral("Закладки"), imgCloseZakl, zakl));
        bookmarkPanel = new TBookmarkPanel(m_session, zakl);
        lay->addWidget(bookmarkPanel, 1);
    }
    bookmarkPanel->ShowMessage = [this](const QString& m) {
        if (ShowMessage) ShowMessage(m);
    };
    // The set is passed to the advanced search state and an advanced search then runs in the main
    // search panel.
    bookmarkPanel->SearchOtherSources = [this](const QSet<qint32>& used) {
        searchUi->advancedState.CheckBooksOtherThan(used);
        frSearch->AdvancedSearch();
    };
    connect(tvSoder, &TContentsTreeView::copyBranch, bookmarkPanel, &TBookmarkPanel::CopyContents);
    connect(tvSoder, &TContentsTreeView::exportFirefox, bookmarkPanel, &TBookmarkPanel::ExportContentsFirefox);
    // Returns the shown article's id and fills selection with the view's selected text; 0 when the
    // current tab shows no article.
    bookmarkPanel->CurrentArticle = [this](QString& selection) {
        TShlokaFrame* f = frameOfTab(tabBar->currentIndex());
        if (!f || !f->ShowsArticle()) return 0;
        selection = f->mainView().SelectedText();
        return f->ShownArticleID();
    };
    connect(bookmarkPanel, &TBookmarkPanel::openArticle, this, [this](int id) { FindAndOpen(id); });
    connect(bookmarkPanel, &TBookmarkPanel::bookmarksOfArticleChanged, this, [this](int id) { ReloadAllPages(id); });
    // A link touches two articles, so the views of both get their sections redone, not a full
    // reload.
    connect(bookmarkPanel, &TBookmarkPanel::articleLinksChanged, this, [this](int from, int to) {
        ReloadAllPages(from, false, true);
        ReloadAllPages(to, false, true);
    });
    pnPodborka = new QWidget(pnZakladki);
    pnPodborka->setObjectName(QStringLiteral("pnPodborka"));
    {
        auto* lay = new QVBoxLayout(pnPodborka);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->setSpacing(0);
        lay->addWidget(panelHeader(QStringLiteral("Подборка"), imgClosePodborka, pnPodborka));
        podborkaPanel = new TPodborkaPanel(m_session, pnPodborka);
        lay->addWidget(podborkaPanel, 1);
    }
    WirePodborkaPanel(*this, *podborkaPanel);
    pnZakladki->addWidget(zakl);
    pnZakladki->addWidget(pnPodborka);
    // A taller window gives the bookmarks the height; the collection keeps its own.
    pnZakladki->setStretchFactor(0, 1);
    pnZakladki->setStretchFactor(1, 0);

    pnSrch = new QWidget(pnZaklSrchShloka);
    searchUi = new TSearchUi(m_session, this);
    frSearch = new TfrSearchFrame(*searchUi, false, pnSrch);
    auto* srchLay = new QVBoxLayout(pnSrch);
    srchLay->setContentsMargins(0, 0, 0, 0);
    srchLay->addWidget(frSearch);
    // The search frame brings its own close image, wired below like the others.
    imgCloseSrch = frSearch->imgClose;
    // The saved search may be written at exit once a search has replaced it.
    connect(frSearch, &TfrSearchFrame::searched, this, [this] { m_session.savedSearchLoaded = true; });
    frSearch->ShowMessage = [this](const QString& m) { ShowMessage(m); };
    pnSrch->setObjectName(QStringLiteral("pnSrch"));

    pnArticles = new QWidget(pnZaklSrchShloka);
    pnArticles->setObjectName(QStringLiteral("pnArticles"));
    auto* artLay = new QVBoxLayout(pnArticles);
    artLay->setContentsMargins(0, 0, 0, 0);
    artLay->setSpacing(0);
    tabBar = new TArticleTabBar(pnArticles);
    frameStack = new QStackedWidget(pnArticles);
    frameStack->setObjectName(QStringLiteral("frameStack"));
    artLay->addWidget(tabBar);
    artLay->addWidget(frameStack, 1);

    // The final add-tab: never a frame, never a close button.
    const int add = tabBar->addTab(style()->standardIcon(QStyle::SP_FileDialogNewFolder), QString());
    tabBar->setTabToolTip(add, QStringLiteral("Добавить вкладку (Ctrl+T)"));
    // With both buttons removed the add-tab cannot be closed.
    tabBar->setTabButton(add, QTabBar::RightSide, nullptr);
    tabBar->setTabButton(add, QTabBar::LeftSide, nullptr);
    connect(tabBar, &QTabBar::currentChanged, this, &TZvMainForm::onTabChanged);
    // CloseArticleTab refuses the add-tab and the last article tab.
    connect(tabBar, &QTabBar::tabCloseRequested, this, [this](int i) { CloseArticleTab(i); });
    connect(tabBar, &QTabBar::tabBarClicked, this, [this](int) {
        // Deferred so the click has finished changing the current tab before its frame is shown;
        // clicking the already current tab still shows its frame.
        QTimer::singleShot(0, this, [this] { SetTabFrameVisible(tabBar->currentIndex()); });
    });
    connect(tabBar, &QTabBar::customContextMenuRequested, this, &TZvMainForm::onTabBarContextMenu);

    // Only the articles area takes the extra width when the window grows.
    pnZaklSrchShloka->setStretchFactor(pnZaklSrchShloka->indexOf(pnArticles), 1);
    // Needs splDownloadZaklSets and bookmarkPanel, both made above.
    buildBookmarkSets();
    setCentralWidget(pnGlobal);

    // A panel's close image switches the panel off in the view menu.
    connect(imgCloseSoder, &QToolButton::clicked, this, [this] {
        // setChecked does not emit triggered, so SetViewParams is called by hand after switching
        // the panel off.
        miSoderOff->setChecked(true);
        SetViewParams();
    });
    connect(imgCloseZakl, &QToolButton::clicked, this, [this] {
        miBmkOff->setChecked(true);
        SetViewParams();
    });
    connect(imgClosePodborka, &QToolButton::clicked, this, [this] {
        miPodborkaOff->setChecked(true);
        SetViewParams();
    });
    connect(imgCloseSrch, &QToolButton::clicked, this, [this] {
        miSrchOff->setChecked(true);
        SetViewParams();
    });
}

void TZvMainForm::buildViewMenu() {
    mnView = menuBar()->addMenu(QStringLiteral("Вид"));
    // Each submenu holds exclusive checkable items whose position is the stored layout value (0,
    // 1, 2); any item's trigger reapplies the whole layout, and hidden hides the submenu while
    // keeping its items.
    auto radio = [this](const QString& title, const QStringList& items, bool hidden) {
        QMenu* sub = mnView->addMenu(title);
        sub->menuAction()->setVisible(!hidden);
        auto* group = new QActionGroup(sub);
        group->setExclusive(true);
        QList<QAction*> acts;
        for (const QString& it : items) {
            QAction* a = sub->addAction(it);
            a->setCheckable(true);
            group->addAction(a);
            connect(a, &QAction::triggered, this, &TZvMainForm::SetViewParams);
            acts << a;
        }
        return acts;
    };
    const QString right = QStringLiteral("справа"), left = QStringLiteral("слева");
    auto bmk = radio(QStringLiteral("Панель закладок"), {right, left, QStringLiteral("отключена")}, false);
    miBmkRight = bmk[0], miBmkLeft = bmk[1], miBmkOff = bmk[2];
    auto srch = radio(QStringLiteral("Панель поиска"), {right, left, QStringLiteral("отключена")}, false);
    miSrchRight = srch[0], miSrchLeft = srch[1], miSrchOff = srch[2];
    auto pod = radio(QStringLiteral("Панель подборки"), {QStringLiteral("включена"), QStringLiteral("отключена")}, false);
    miPodborkaOn = pod[0], miPodborkaOff = pod[1];
    // The spelling-variants submenu keeps its stored state but is never shown.
    auto var = radio(QStringLiteral("Панель вариантов написания"),
                     {QStringLiteral("включена"), QStringLiteral("отключена")}, true);
    miVarOn = var[0], miVarOff = var[1];
    // Listed left first, yet the stored value 0 still means right and 1 left, which SetViewMenu
    // and oglpanelalign map back.
    auto sod = radio(QStringLiteral("Панель содержания"), {left, right, QStringLiteral("отключить")}, false);
    miSoderLeft = sod[0], miSoderRight = sod[1], miSoderOff = sod[2];
}

void TZvMainForm::buildActions() {
    acExit = new QAction(QStringLiteral("Выход"), this);
    acExit->setObjectName(QStringLiteral("acExit"));
    // Escape closes the window through closeEvent, so the exit question and saving still run.
    acExit->setShortcut(QKeySequence(Qt::Key_Escape));
    acExit->setShortcutContext(Qt::WindowShortcut);
    addAction(acExit);
    connect(acExit, &QAction::triggered, this, &QWidget::close);

    // Ctrl+T and Ctrl+W are shown on the entries but handled by the
    // application-wide hook, so a web view cannot swallow them.
    acNewTab = new QAction(QStringLiteral("Добавить вкладку"), this);
    acNewTab->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    acNewTab->setShortcutContext(Qt::WidgetShortcut);
    connect(acNewTab, &QAction::triggered, this, [this] { AddNewTab(true); });
    acCloseTab = new QAction(QStringLiteral("Закрыть вкладку"), this);
    acCloseTab->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    acCloseTab->setShortcutContext(Qt::WidgetShortcut);
    connect(acCloseTab, &QAction::triggered, this, [this] { CloseArticleTab(tabBar->currentIndex()); });

    acParams = new QAction(QStringLiteral("Параметры"), this);
    connect(acParams, &QAction::triggered, this, &TZvMainForm::ExecuteParamsDialog);
    acHistory = new QAction(QStringLiteral("История открытых статей"), this);
    acHistory->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    // The application-wide context lets Ctrl+H work from any window of the program.
    acHistory->setShortcutContext(Qt::ApplicationShortcut);
    connect(acHistory, &QAction::triggered, this, [this] {
        if (TShlokaFrame* f = AddNewTab(false)) f->ShowHistoryPage();
    });
    acSearchHistory = new QAction(QStringLiteral("История поисковых запросов"), this);
    connect(acSearchHistory, &QAction::triggered, this, [this] {
        if (TShlokaFrame* f = AddNewTab(false)) f->ShowSearchHistoryPage();
    });
    acEditArticle = new QAction(QStringLiteral("Редактировать статью"), this);
    acEditArticle->setObjectName(QStringLiteral("acEditArticle"));
    connect(acEditArticle, &QAction::triggered, this, [this] { EditArticle(); });
    acFullReindex = new QAction(QStringLiteral("Полная переиндексация"), this);
    connect(acFullReindex, &QAction::triggered, this, [this] {
        QString message;
        // An EVelmarError from the reindex becomes the message shown after the wait cursor is
        // restored.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        try {
            message = FullReindex(*m_session.corpus, m_session.WordIndex);
        } catch (const EVelmarError& e) {
            message = e.message();
        }
        QApplication::restoreOverrideCursor();
        ShowMessage(message);
    });
    acAbout = new QAction(QStringLiteral("О программе"), this);
    connect(acAbout, &QAction::triggered, this, [this] { fmAbout->exec(); });

    acExportWord = new QAction(QStringLiteral("Выгрузить текущий текст в Word"), this);
    acExportWord->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    // GetCurrentFrame makes an article tab first when none is left, so the export always has a
    // frame.
    connect(acExportWord, &QAction::triggered, this, [this] { GetCurrentFrame()->OpenInWord(); });
    acExportHtml = new QAction(QStringLiteral("Выгрузить текущий текст в HTML"), this);
    connect(acExportHtml, &QAction::triggered, this, [this] { GetCurrentFrame()->ExportCurrentTextToHtml(); });

    acAutoReload = new QAction(QStringLiteral("Автоматическая синхронизация с Энциклопедией"), this);
    acAutoReload->setCheckable(true);
    acAutoReload->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    // Only the parameter changes; nothing is reloaded.
    connect(acAutoReload, &QAction::triggered, this, [this](bool on) { m_session.params.autoreload = on; });

    acShowWikiLinks = new QAction(QStringLiteral("Включить ссылки на статьи энциклопедии"), this);
    acShowWikiLinks->setCheckable(true);
    acShowWikiLinks->setIcon(style()->standardIcon(QStyle::SP_FileLinkIcon));
    connect(acShowWikiLinks, &QAction::triggered, this, [this](bool on) {
        m_session.params.ShowWikiLinks = on;
        // Both switches change how pages are built, so the article views are rebuilt.
        ReloadAllPages();
    });
    acHighlight = new QAction(QStringLiteral("Подсвечивать красным совпадения  с параметрами поиска"), this);
    acHighlight->setCheckable(true);
    acHighlight->setIcon(style()->standardIcon(QStyle::SP_DialogYesButton));
    connect(acHighlight, &QAction::triggered, this, [this](bool on) {
        m_session.params.HighlightSearch = on;
        ReloadAllPages();
    });
    acPrint = new QAction(QStringLiteral("Печать"), this);
    acPrint->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    connect(acPrint, &QAction::triggered, this, [this] { GetCurrentFrame()->PrintDocument(); });

    acCopyLink = new QAction(QStringLiteral("Копировать в буфер ссылку на открытую статью с выделенным текстом"), this);
    acCopyLink->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    connect(acCopyLink, &QAction::triggered, this, &TZvMainForm::CopyLink);
    acCopyForumHtml = new QAction(QStringLiteral("Копировать ссылку и выделенный текст для форума (HTML)"), this);
    connect(acCopyForumHtml, &QAction::triggered, this, &TZvMainForm::CopyForumHtml);
    acCopyBBCode = new QAction(QStringLiteral("Копировать ссылку BB-code и выделенный текст"), this);
    connect(acCopyBBCode, &QAction::triggered, this, &TZvMainForm::CopyBBCode);
    acCopyUrlText = new QAction(QStringLiteral("Копировать  адрес URL и выделенный текст"), this);
    connect(acCopyUrlText, &QAction::triggered, this, &TZvMainForm::CopyUrlAndText);
    acCopyHeaderHtml = new QAction(QStringLiteral("Копировать заголовок HTML и выделенный текст "), this);
    connect(acCopyHeaderHtml, &QAction::triggered, this, &TZvMainForm::CopyHeaderHtml);

    acNextArticle = new QAction(QStringLiteral("Листать вперед"), this);
    connect(acNextArticle, &QAction::triggered, this, [this] { GetCurrentFrame()->NextArticle(); });
    acPrevArticle = new QAction(QStringLiteral("Листать назад"), this);
    connect(acPrevArticle, &QAction::triggered, this, [this] { GetCurrentFrame()->PrevArticle(); });
    acReportTextError = new QAction(QStringLiteral("Сообщить об ошибке в тексте"), this);
    acReportTextError->setIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));
    connect(acReportTextError, &QAction::triggered, this, [this] {
        // Without the hook nothing opens.
        if (OpenExternally) OpenExternally(FeedbackPageUrl(m_session.params.WikiServer));
    });
    acSelfComments = new QAction(QStringLiteral("Список всех личных комментариев"), this);
    connect(acSelfComments, &QAction::triggered, this, &TZvMainForm::ShowSelfComments);
    acSelfCommentsToPodborka = new QAction(QStringLiteral("Выгрузить все комментарии в подборку"), this);
    connect(acSelfCommentsToPodborka, &QAction::triggered, this, [this] { podborkaPanel->AddAllSelfComments(); });

    acShowTags = new QAction(QStringLiteral("Видимость тегов"), this);
    acShowTags->setCheckable(true);
    connect(acShowTags, &QAction::triggered, this, [this](bool on) {
        // The action's check means tags shown and the parameter means hidden, hence the negation.
        m_session.params.hidetags = !on;
        ReloadAllPages();
    });
}

void TZvMainForm::buildMenusAndToolbar() {
    buildViewMenu();
    QMenu* settings = menuBar()->addMenu(QStringLiteral("Настройка"));
    settings->addAction(acParams);
    QMenu* tools = menuBar()->addMenu(QStringLiteral("Инструменты"));
    tools->addAction(acHistory);
    tools->addAction(acSearchHistory);
    tools->addAction(acSelfComments);
    tools->addAction(acSelfCommentsToPodborka);
    tools->addAction(acFullReindex);
    // Added to the window, not to a menu here, so its shortcut can still fire from the window.
    addAction(podborkaPanel->acAddToPodborka);  // Ctrl+D
    QMenu* bookmarks = menuBar()->addMenu(QStringLiteral("Закладки"));
    bookmarks->addAction(bookmarkPanel->acAddToZakladki);
    bookmarks->addAction(bookmarkPanel->acFastAddToZakladki);
    bookmarks->addAction(bookmarkPanel->acSaveZakl);
    bookmarks->addAction(bookmarkPanel->acSourceStatistics);
    for (QAction* a : {bookmarkPanel->acAddToZakladki, bookmarkPanel->acFastAddToZakladki,
                       bookmarkPanel->acSourceStatistics})
        addAction(a);
    QMenu* article = menuBar()->addMenu(QStringLiteral("Статья"));
    article->addAction(acPrevArticle);
    article->addAction(acNextArticle);
    article->addSeparator();
    article->addAction(QStringLiteral("Добавить связь"), this, [this] { GetCurrentFrame()->AddLinkCommand(); });
    article->addAction(QStringLiteral("Добавить/редактировать личный комментарий"), this,
                       [this] { GetCurrentFrame()->EditSelfCommentCommand(); });
    article->addAction(QStringLiteral("Удалить комментарий"), this,
                       [this] { GetCurrentFrame()->DeleteSelfCommentCommand(); });
    // The search UI fills this menu itself.
    mnSearchWindows = menuBar()->addMenu(QStringLiteral("Окна поиска"));
    searchUi->AttachMenu(mnSearchWindows);
    QMenu* help = menuBar()->addMenu(QStringLiteral("Помощь"));
    help->addAction(acAbout);

    QToolBar* tb = addToolBar(QStringLiteral("Главная"));
    tb->setObjectName(QStringLiteral("MainToolBar"));
    tb->setMovable(false);

    btnExport = new QToolButton(tb);
    btnExport->setDefaultAction(acExportWord);
    auto* exportMenu = new QMenu(btnExport);
    exportMenu->addAction(acExportWord);
    exportMenu->addAction(acExportHtml);
    btnExport->setMenu(exportMenu);
    btnExport->setPopupMode(QToolButton::MenuButtonPopup);
    tb->addWidget(btnExport);
    tb->addAction(acAutoReload);
    tb->addAction(acReportTextError);
    tb->addSeparator();
    tb->addAction(acShowWikiLinks);
    tb->addAction(acHighlight);
    tb->addAction(acPrint);

    btnCopyLink = new QToolButton(tb);
    btnCopyLink->setDefaultAction(acCopyLink);
    auto* linkMenu = new QMenu(btnCopyLink);
    linkMenu->addAction(acCopyForumHtml);
    linkMenu->addAction(acCopyBBCode);
    linkMenu->addAction(acCopyUrlText);
    linkMenu->addAction(acCopyHeaderHtml);
    btnCopyLink->setMenu(linkMenu);
    btnCopyLink->setPopupMode(QToolButton::MenuButtonPopup);
    tb->addWidget(btnCopyLink);
    tb->addAction(searchUi->acNewSearchWindow);

    // A second way into the settings dialog, from the toolbar.
    QAction* settingsButton = tb->addAction(style()->standardIcon(QStyle::SP_FileDialogDetailedView),
                                            QStringLiteral("Настройки"));
    settingsButton->setToolTip(QStringLiteral("Настройки"));
    connect(settingsButton, &QAction::triggered, this, &TZvMainForm::ExecuteParamsDialog);
    tb->addAction(acShowTags);
    // The user build: no tag toggle.
    acShowTags->setVisible(false);
}

void TZvMainForm::buildStatusBar() {
    // Panels are addressed by index from frames' statusText; index 4, the last, carries the server
    // state and starts with the no-access text.
    static constexpr std::array<int, 5> kWidths{200, 300, 150, 170, 160};
    // The panels sit side by side without gaps, so that with the fourth one
    // taking window width - 822 the five fill the bar exactly; in a window
    // too narrow for that they share the narrowing. The window is resized at
    // its edges: no grip takes room from the panels.
    statusBar()->setSizeGripEnabled(false);
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("pnStatusPanels"));
    auto* lay = new QHBoxLayout(row);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    for (size_t i = 0; i < statusPanels.size(); ++i) {
        auto* l = new TElidedLabel(row);
        l->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        l->setPreferredWidth(kWidths[i]);
        l->setFrameShape(QFrame::Panel);
        // Only the server-state panel is raised; the others are sunken.
        l->setFrameShadow(i == 4 ? QFrame::Raised : QFrame::Sunken);
        lay->addWidget(l);
        statusPanels[i] = l;
    }
    // The trailing stretch takes any width the panels' preferred widths leave in the row.
    lay->addStretch(1);
    statusBar()->addWidget(row, 1);
    statusPanels[4]->setText(QStringLiteral("Нет доступа к серверу"));
}

// --- layout ---

void TZvMainForm::applyLayoutSettings() {
    const TLayoutSettings& lay = m_session.layout;
    const TZvParameters& p = m_session.params;
    // Position comes from the parameters and size from the layout; placeOnScreen fits both to the
    // screen under the window's centre.
    placeOnScreen({QPoint(p.lastleft, p.lasttop), QSize(lay.lastwidth, lay.lastheight)});
    // Stored widths below the minima are raised: a stored search width of 100 becomes 240.
    m_searchWidth = std::max(lay.searchwidth, kMinSearchWidth);
    m_bmkWidth = std::max(lay.bmkwidth, kMinBookmarkWidth);
    // At least 50 wide and 40 high, so a panel saved nearly closed reopens usable.
    m_sodWidth = std::max(lay.sodwidth, 50);
    m_podborHeight = std::max(lay.podborheight, 40);
    acShowWikiLinks->setChecked(p.ShowWikiLinks);
    acHighlight->setChecked(p.HighlightSearch);
    acAutoReload->setChecked(p.autoreload);
    acShowTags->setChecked(!p.hidetags);
    SetViewMenu(lay.bmkpanelalign, lay.srchpanelalign, lay.oglpanelalign, lay.podborkastate, lay.varstate);
    // The window is not visible yet, so SetViewParams only marks the panel sizes as pending.
    SetViewParams();
}

// Stored state 1 means maximized; any other value opens a normal window.
bool TZvMainForm::wantsMaximized() const { return m_session.layout.wstate == 1; }

QRect TZvMainForm::availableScreenArea(const QPoint& at) const {
    // The screen under the point, else the primary one; with no screen at all an empty rectangle,
    // which placeOnScreen takes as nothing to do.
    QScreen* s = QGuiApplication::screenAt(at);
    if (!s) s = QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect();
}

QMargins TZvMainForm::frameMargins() const {
    // Each margin is the gap between the frame geometry and the client geometry on that side.
    const QRect outer = frameGeometry(), inner = geometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                    outer.bottom() - inner.bottom());
}

void TZvMainForm::placeOnScreen(const TWindowPlace& wanted) {
    // The screen is chosen by the window's centre: an 800x600 window at (100, 50) looks up the
    // screen holding (500, 350).
    const QRect area = availableScreenArea(wanted.pos + QPoint(wanted.size.width() / 2, wanted.size.height() / 2));
    if (area.isEmpty()) return;
    // The fit gets the frame margins and the smallest size the layout allows, so a too-large
    // stored size shrinks no further than that.
    const TWindowPlace place = FitWindowOntoScreen(wanted, area, frameMargins(), minimumSizeHint());
    resize(place.size);
    move(place.pos);
}

void TZvMainForm::FitOntoScreen() {
    // A maximized, full-screen or minimized window is left where the system put it.
    if (isMaximized() || isFullScreen() || isMinimized()) return;
    placeOnScreen({pos(), size()});
}

void TZvMainForm::changeEvent(QEvent* e) {
    QMainWindow::changeEvent(e);
    if (e->type() != QEvent::WindowStateChange || m_destroyed) return;
    // A window restored from maximized comes back wherever it was last put,
    // which may be off a smaller screen.
    const Qt::WindowStates large = Qt::WindowMaximized | Qt::WindowFullScreen;
    const Qt::WindowStates old = static_cast<QWindowStateChangeEvent*>(e)->oldState();
    // Deferred to the event loop so the restored geometry is in place before it is fitted.
    if ((old & large) && !(windowState() & large)) QTimer::singleShot(0, this, &TZvMainForm::FitOntoScreen);
}

void TZvMainForm::SetViewMenu(int bmkalign, int srchalign, int oglalign, int podborka, int var) {
    auto pick = [](int v, std::initializer_list<QAction*> items, QAction* fallback) {
        // An out-of-range stored value checks the fallback: bmkalign 7 or -1 checks miBmkLeft.
        const int i = (v >= 0 && v < int(items.size())) ? v : -1;
        (i >= 0 ? *(items.begin() + i) : fallback)->setChecked(true);
    };
    pick(bmkalign, {miBmkRight, miBmkLeft, miBmkOff}, miBmkLeft);
    pick(srchalign, {miSrchRight, miSrchLeft, miSrchOff}, miSrchRight);
    pick(podborka, {miPodborkaOn, miPodborkaOff}, miPodborkaOn);
    pick(var, {miVarOn, miVarOff}, miVarOn);
    // The contents menu lists "слева" first, but 1 means left.
    pick(oglalign, {miSoderRight, miSoderLeft, miSoderOff}, miSoderLeft);
}

// Codes 0 right, 1 left, 2 off; SetViewMenu checks one item in each exclusive group, so anything
// not right or left reads as off.
int TZvMainForm::bmkpanelalign() const { return miBmkRight->isChecked() ? 0 : miBmkLeft->isChecked() ? 1 : 2; }
int TZvMainForm::srchpanelalign() const { return miSrchRight->isChecked() ? 0 : miSrchLeft->isChecked() ? 1 : 2; }
// Same coding as the others although the contents menu lists left first.
int TZvMainForm::oglpanelalign() const { return miSoderRight->isChecked() ? 0 : miSoderLeft->isChecked() ? 1 : 2; }
// 0 shown, 1 hidden; varstate below uses the same coding.
int TZvMainForm::podborkastate() const { return miPodborkaOn->isChecked() ? 0 : 1; }
int TZvMainForm::varstate() const { return miVarOn->isChecked() ? 0 : 1; }

void TZvMainForm::SetViewParams() {
    // Remember the widths the reader gave the panels before moving them.
    if (pnSrch->isVisible() && pnSrch->width() > 0) m_searchWidth = pnSrch->width();
    if (pnZakladki->isVisible() && pnZakladki->width() > 0) m_bmkWidth = pnZakladki->width();
    if (pnSoderIndex->isVisible() && pnSoderIndex->width() > 0) m_sodWidth = pnSoderIndex->width();
    if (pnPodborka->isVisible() && pnPodborka->height() > 0) m_podborHeight = pnPodborka->height();

    // Inner row, left to right: the left-hand side panels, the articles, the
    // right-hand side panels; the bookmark panel is the outer one on its side.
    const int bmk = bmkpanelalign(), srch = srchpanelalign();
    // Example: bookmarks left (1) and search right (0) give bookmarks, articles, search; a
    // switched-off panel goes to the end of the row and is hidden.
    QList<QWidget*> row;
    if (bmk == 1) row << pnZakladki;
    if (srch == 1) row << pnSrch;
    row << pnArticles;
    if (srch == 0) row << pnSrch;
    if (bmk == 0) row << pnZakladki;
    if (bmk == 2) row << pnZakladki;
    if (srch == 2) row << pnSrch;
    // insertWidget moves a widget already in the splitter, so the row is reordered in place
    // without re-creating panels.
    for (int i = 0; i < row.size(); ++i) pnZaklSrchShloka->insertWidget(i, row[i]);
    pnZakladki->setVisible(bmk != 2);
    pnSrch->setVisible(srch != 2);
    pnPodborka->setVisible(podborkastate() == 0);

    const int ogl = oglpanelalign();
    // Contents right (0) puts it at index 1 after the row, otherwise at 0; Splitter7 has just
    // these two children, so 1 - sodIndex is the row.
    Splitter7->insertWidget(ogl == 0 ? 1 : 0, pnSoderIndex);
    pnSoderIndex->setVisible(ogl != 2);
    const int sodIndex = Splitter7->indexOf(pnSoderIndex);
    Splitter7->setStretchFactor(sodIndex, 0);
    Splitter7->setStretchFactor(1 - sodIndex, 1);
    for (int i = 0; i < pnZaklSrchShloka->count(); ++i)
        pnZaklSrchShloka->setStretchFactor(i, pnZaklSrchShloka->widget(i) == pnArticles ? 1 : 0);
    applyPanelSizes();
}

void TZvMainForm::applyPanelSizes() {
    // A splitter scales sizes that do not add up to its own size, so the
    // side panels get their widths only once the window has its size.
    if (!isVisible()) {
        m_sizesPending = true;
        return;
    }
    m_sizesPending = false;
    // Each panel starts from its stored size (the articles from the size
    // they ask for) and, where the screen is too small for all of them,
    // gives way down to what its controls need.
    auto fill = [](QSplitter* sp, QWidget* rest, const std::function<int(QWidget*)>& wanted) {
        const bool horizontal = sp->orientation() == Qt::Horizontal;
        int total = horizontal ? sp->width() : sp->height();
        QList<int> want, least;
        for (int i = 0; i < sp->count(); ++i) {
            QWidget* w = sp->widget(i);
            const bool shown = !w->isHidden();
            // The larger of the layout's minimum hint and any explicit minimum size.
            const QSize m = w->minimumSizeHint().expandedTo(w->minimumSize());
            want << (shown ? wanted(w) : 0);
            least << (shown ? (horizontal ? m.width() : m.height()) : 0);
            if (shown) total -= sp->handleWidth();
        }
        sp->setSizes(FitPanelSizes(total, want, least, sp->indexOf(rest)));
    };
    auto inRow = [this](QWidget* w) {
        // Side panels wish for their remembered width, the articles for their size hint.
        return w == pnSrch ? m_searchWidth : w == pnZakladki ? m_bmkWidth : pnArticles->sizeHint().width();
    };
    // The contents panel shares the window with the whole row beside it.
    int row = 0;
    for (int i = 0; i < pnZaklSrchShloka->count(); ++i)
        if (QWidget* w = pnZaklSrchShloka->widget(i); !w->isHidden()) row += inRow(w) + pnZaklSrchShloka->handleWidth();
    fill(Splitter7, pnZaklSrchShloka, [this, row](QWidget* w) { return w == pnSoderIndex ? m_sodWidth : row; });
    fill(pnZaklSrchShloka, pnArticles, inRow);
    // The column is vertical: the collection wishes for its remembered height and the bookmark
    // tree, child 0, for nothing of its own.
    fill(pnZakladki, pnZakladki->widget(0), [this](QWidget* w) { return w == pnPodborka ? m_podborHeight : 0; });
}

void TZvMainForm::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    // Runs after the show has laid the window out; the flag is checked again because another call
    // may have applied the sizes meanwhile.
    if (m_sizesPending) QTimer::singleShot(0, this, [this] {
            if (m_sizesPending) applyPanelSizes();
        });
    // std::exchange clears the flag, so this block runs on the first show only.
    if (std::exchange(m_firstShow, false)) {
        // The search box is where a reader starts.
        if (pnSrch->isVisibleTo(this)) frSearch->edSimpleSearch->setFocus(Qt::OtherFocusReason);
        // Only now is the frame known that the window must fit in with.
        QTimer::singleShot(0, this, &TZvMainForm::FitOntoScreen);
    }
}

// --- tabs ---

int TZvMainForm::addTabIndex() const { return tabBar->count() - 1; }

TShlokaFrame* TZvMainForm::frameOfTab(int tab) const {
    if (tab < 0 || tab >= tabBar->count()) return nullptr;
    // The frame lives in the tab's data; the add-tab has none, so it yields null, as does any
    // index out of range.
    return qobject_cast<TShlokaFrame*>(tabBar->tabData(tab).value<QObject*>());
}

int TZvMainForm::tabOfFrame(const TShlokaFrame* frame) const {
    // -1 when no tab holds the frame.
    for (int i = 0; i < tabBar->count(); ++i)
        if (frameOfTab(i) == frame) return i;
    return -1;
}

QList<TShlokaFrame*> TZvMainForm::frames() const {
    QList<TShlokaFrame*> out;
    for (int i = 0; i < tabBar->count(); ++i)
        if (TShlokaFrame* f = frameOfTab(i)) out << f;
    return out;
}

void TZvMainForm::selectTab(int index) {
    // The flag is saved and restored so nested calls keep an outer suppression; onTabChanged
    // ignores changes while it is set, so m_lastSelectedTab is updated here instead.
    const bool was = m_selectingTab;
    m_selectingTab = true;
    tabBar->setCurrentIndex(index);
    m_selectingTab = was;
    m_lastSelectedTab = tabBar->currentIndex();
}

void TZvMainForm::onTabChanged(int index) {
    if (m_selectingTab || m_destroyed) return;
    if (index >= 0 && !frameOfTab(index)) {
        // The add-tab is never selected: it makes a new article tab instead.
        AddNewTab(true);
        return;
    }
    m_lastSelectedTab = index;
    SetTabFrameVisible(index);
}

void TZvMainForm::connectFrame(TShlokaFrame* frame) {
    connect(frame, &TShlokaFrame::captionChanged, this, [this, frame](const QString& caption) {
        // The tab is looked up each time, since indices shift as tabs are inserted and closed.
        const int t = tabOfFrame(frame);
        if (t >= 0) {
            tabBar->setTabText(t, caption);
            tabBar->setTabToolTip(t, caption);
        }
    });
    connect(frame, &TShlokaFrame::openInNewTab, this, [this](int id, const QStringList& highlight) {
        TShlokaFrame* f = AddNewTab(false);
        f->SetSearchList(highlight);
        f->OpenArticle(id);
    });
    connect(frame, &TShlokaFrame::statusText, this, [this](int panel, const QString& text) {
        // Panel numbers outside 0 to 4 are ignored.
        if (panel >= 0 && panel < int(statusPanels.size())) statusPanels[size_t(panel)]->setText(text);
    });
    connect(frame, &TShlokaFrame::pageLoaded, this, [this, frame] {
        // Only the current tab's page moves the contents tree.
        if (frame == CurFrame) SetSoderjanie();
        Q_EMIT framePageLoaded(frame);
    });
    connect(frame, &TShlokaFrame::searchInNewTab, this, &TZvMainForm::SearchInNewTab);
    connect(frame, &TShlokaFrame::editBookmark, this, [this](int uid) {
        // "[ править ]" of a collection item edits the item.
        for (int i = 0; i < m_session.podborka.count(); ++i)
            if (m_session.podborka.item(i)->uid == uid) {
                podborkaPanel->EditItem(i);
                return;
            }
        // Only when no collection item has the uid is the bookmark tree asked to edit it.
        bookmarkPanel->EditBookmarkByUid(uid);
    });
    // The other views of articles whose links or comment changed in this one.
    connect(frame, &TShlokaFrame::articlesChanged, this, [this, frame](const QList<int>& ids, bool onlySections) {
        for (TShlokaFrame* f : frames()) {
            // The view that made the change is skipped; the others redo only their sections or
            // reload fully, as the signal says.
            if (f == frame || !ids.contains(f->ShownArticleID())) continue;
            if (onlySections)
                f->SetOtherSections(f->ShownArticleID());
            else
                f->Reload(false);
        }
    });
}

TShlokaFrame* TZvMainForm::AddNewTab(bool load) {
    // Inserted before the add-tab, so the add-tab stays last.
    const int index = tabBar->insertTab(addTabIndex(), QString());
    auto* frame = new TShlokaFrame(m_session, frameStack);
    // framecounter only grows, so frame names stay unique after tabs close.
    frame->setObjectName(QStringLiteral("FrameShloka_%1").arg(++framecounter));
    frameStack->addWidget(frame);
    // Stored as QObject* so frameOfTab can qobject_cast it back.
    tabBar->setTabData(index, QVariant::fromValue<QObject*>(frame));
    connectFrame(frame);
    // selectTab keeps onTabChanged out of this; the frame is shown explicitly below.
    selectTab(index);
    CurFrame = frame;
    if (load) frame->OpenArticle(-1);
    SetTabFrameVisible(index);
    return frame;
}

TShlokaFrame* TZvMainForm::GetCurrentFrame() {
    // Fewer than two tabs means only the add-tab exists, so an article tab is made first.
    if (tabBar->count() < 2) AddNewTab(true);
    CurFrame = frameOfTab(tabBar->currentIndex());
    if (!CurFrame) {
        // Only the add-tab can be current here; fall back to the last article tab.
        selectTab(addTabIndex() - 1);
        CurFrame = frameOfTab(tabBar->currentIndex());
    }
    return CurFrame;
}

void TZvMainForm::SetTabFrameVisible(int tab) {
    TShlokaFrame* shown = frameOfTab(tab);
    if (!shown) return;
    const bool changed = frameStack->currentWidget() != shown;
    frameStack->setCurrentWidget(shown);
    CurFrame = shown;
    // Focus moves only when the stack really switched and the window is shown, so reselecting the
    // same tab leaves focus alone.
    if (changed && isVisible()) shown->mainView().SetFocus();
}

int TZvMainForm::SelectOtherNearestTab(int tab) {
    const int n = tabBar->count();
    // Prefer the article tab on the right; the rightmost goes to its left.
    const int other = tab < n - 2 ? tab + 1 : tab - 1;
    selectTab(other);
    return other;
}

bool TZvMainForm::CloseArticleTab(int tab) {
    TShlokaFrame* frame = frameOfTab(tab);
    // The last article tab stays.
    if (tabBar->count() < 3 || !frame) return false;
    if (tabBar->currentIndex() == tab) SelectOtherNearestTab(tab);
    const bool was = m_selectingTab;
    // The flag keeps onTabChanged from reacting to the index shift of the removal, which could
    // land on the add-tab and open a new tab.
    m_selectingTab = true;
    tabBar->removeTab(tab);
    m_selectingTab = was;
    SetTabFrameVisible(tabBar->currentIndex());
    frame->hide();
    frameStack->removeWidget(frame);
    if (CurFrame == frame) CurFrame = frameOfTab(tabBar->currentIndex());
    // The frame is hidden and out of the stack at once, but deleted through the event loop rather
    // than here.
    frame->deleteLater();
    return true;
}

// Counts tabs whose frame shows an article; other pages are not counted.
int TZvMainForm::ArticleTabsCount() const {
    int n = 0;
    for (TShlokaFrame* f : frames())
        if (f->ShowsArticle()) ++n;
    return n;
}

void TZvMainForm::FindAndOpen(int id, const QStringList& highlight, bool checkNew) {
    Q_UNUSED(checkNew);  // update checks come with the encyclopedia connection
    SetCurFrame(GetCurrentFrame());
    // A result page is kept: the article then opens in a new tab instead of replacing it.
    if (CurFrame->ShowsResultPage()) AddNewTab(false);
    CurFrame->SetSearchList(highlight);
    CurFrame->OpenArticle(id);
}

void TZvMainForm::ShowPodborka(const QString& html, const QString& searchText) {
    // An empty page opens no tab.
    if (html.isEmpty()) return;
    TShlokaFrame* f = AddNewTab(false);
    if (!f) return;
    // The search text goes to the new tab's find box.
    f->findBox()->setText(searchText);
    f->ShowPage(html, 0, QStringLiteral("Подборка"));
}

void TZvMainForm::ShowSelfComments() {
    TShlokaFrame* f = AddNewTab(false);
    if (!f) return;
    f->ShowPage(SelfCommentsPage(m_session.folders.selfdata(), m_session.articleLookup), 0,
                QStringLiteral("Личные комментарии"));
    f->HideFindBar();
}

void TZvMainForm::ReloadAllPages(int id, bool checkNew, bool onlysections) {
    // Nothing is reloaded once FormDestroy has begun.
    if (m_session.MainFormDestroyed) return;
    for (TShlokaFrame* f : frames()) {
        if (!f->ShowsArticle()) continue;
        // The article a view shows, not the one its selectors point at.
        if (id != -1 && f->ShownArticleID() != id) continue;
        if (onlysections)
            f->SetOtherSections(f->ShownArticleID());
        else
            f->Reload(checkNew);
    }
}

void TZvMainForm::CopyText2HTML(const QString& tx) {
    // The same markup goes on the clipboard twice: as HTML and, through QTextDocument, as its
    // plain text, so plain-text targets get text without tags.
    QTextDocument doc;
    doc.setHtml(tx);
    auto* mime = new QMimeData;
    mime->setHtml(tx);
    mime->setText(doc.toPlainText());
    QGuiApplication::clipboard()->setMimeData(mime);
}

void TZvMainForm::onTabBarContextMenu(const QPoint& pos) {
    QMenu menu(this);
    // Both entries act on the current tab, not necessarily the one clicked.
    menu.addAction(QStringLiteral("Закрыть вкладку"), this, [this] { CloseArticleTab(tabBar->currentIndex()); });
    menu.addAction(QStringLiteral("Добавить вкладку"), this, [this] { AddNewTab(true); });
    menu.exec(tabBar->mapToGlobal(pos));
}

bool TZvMainForm::HandleGeneralShortCuts(QKeyEvent* e) {
    // Only Ctrl alone counts: Ctrl+Shift+T and the like pass through.
    if (m_destroyed || e->modifiers() != Qt::ControlModifier) return false;
    if (e->key() == Qt::Key_T) {
        AddNewTab(true);
        return true;
    }
    if (e->key() == Qt::Key_W) {
        CloseArticleTab(tabBar->currentIndex());
        return true;
    }
    return false;
}

bool TZvMainForm::eventFilter(QObject* watched, QEvent* e) {
    // Skipped while a modal dialog is open, so Ctrl+T does not add tabs behind it.
    if (e->type() == QEvent::KeyPress && watched->isWidgetType() && !QApplication::activeModalWidget()) {
        // Keys meant for this window or one of its search windows (web views
        // deliver them to a child widget of theirs, inside the window too).
        const QWidget* top = static_cast<QWidget*>(watched)->window();
        const bool ours = top == this || std::any_of(searchUi->srchforms.cbegin(), searchUi->srchforms.cend(),
                                                     [top](const TfmSearchPanel* s) { return s == top; });
        if (ours && HandleGeneralShortCuts(static_cast<QKeyEvent*>(e))) return true;
    }
    return QMainWindow::eventFilter(watched, e);
}

// --- copy link ---

bool TZvMainForm::currentArticle(QString& wikiName, QString& selection) {
    TShlokaFrame* f = frameOfTab(tabBar->currentIndex());
    // False when the current tab shows no article, there is no corpus or the corpus has no such
    // id; the callers then copy nothing.
    if (!f || !f->ShowsArticle()) return false;
    const int id = f->ShownArticleID();
    const TZvSearchArticle* a = m_session.corpus ? m_session.corpus->GetArticleByID(id) : nullptr;
    if (!a) return false;
    wikiName = a->GetWikiArticleName(false);
    selection = f->mainView().SelectedText();
    return true;
}

void TZvMainForm::putOnClipboard(const QString& text, bool html) {
    // The clipboard takes ownership of the mime data.
    auto* mime = new QMimeData;
    if (html)
        mime->setHtml(text);
    else
        mime->setText(text);
    QGuiApplication::clipboard()->setMimeData(mime);
}

void TZvMainForm::CopyLink() {
    QString name, sel;
    // CopyLinkTexts builds every format from the article's wiki name and the selection; each copy
    // command takes one of them.
    if (currentArticle(name, sel)) putOnClipboard(CopyLinkTexts(m_session.params, name, sel).url, false);
}

void TZvMainForm::CopyForumHtml() {
    QString name, sel;
    if (currentArticle(name, sel)) putOnClipboard(CopyLinkTexts(m_session.params, name, sel).forumHtml, true);
}

void TZvMainForm::CopyBBCode() {
    QString name, sel;
    if (currentArticle(name, sel)) putOnClipboard(CopyLinkTexts(m_session.params, name, sel).bbCode, false);
}

void TZvMainForm::CopyUrlAndText() {
    QString name, sel;
    if (currentArticle(name, sel)) putOnClipboard(CopyLinkTexts(m_session.params, name, sel).urlAndText, false);
}

void TZvMainForm::CopyHeaderHtml() {
    QString name, sel;
    if (currentArticle(name, sel)) putOnClipboard(CopyLinkTexts(m_session.params, name, sel).headerHtml, false);
}

// --- the settings dialog ---

void TZvMainForm::PrepareParamsDialog() {
    TfmParamsEdit& d = *fmParamsEdit;
    // The form is filled from the parameters first, then the boxes mirroring toolbar actions are
    // set from the actions themselves.
    d.ApplyToForm(m_session.params);
    d.CheckBox7->setChecked(acShowWikiLinks->isChecked());
    d.CheckBox8->setChecked(acHighlight->isChecked());
    d.Edit1->setText(QString::number(m_session.layout.savelastNfiles));
    d.chkZaklRoot->setChecked(m_session.params.useZaklRoot);
    d.rgSearchResult->setItemIndex(m_session.params.usetview4search ? 1 : 0);
}

void TZvMainForm::ApplyParamsDialog() {
    TfmParamsEdit& d = *fmParamsEdit;
    TZvParameters& p = m_session.params;
    const QString problem = d.ReadFromForm(p, m_session.folders.program);
    // A refusal stops here: the message is shown and none of the steps below run.
    if (!problem.isEmpty()) {
        ShowMessage(problem);
        return;
    }
    acShowTags->setChecked(!p.hidetags);
    acAutoReload->setChecked(p.autoreload);
    const int interval = BackupTimerInterval(p);
    // The backup timer restarts with the new interval, or stays off when it is 0 or less.
    Timer6->stop();
    if (interval > 0) Timer6->start(interval);
    m_session.layout.savelastNfiles = d.savelastNfilesValue();
    // The bookmark tree follows the root-folder switch.
    if (p.useZaklRoot != d.chkZaklRoot->isChecked()) {
        p.useZaklRoot = d.chkZaklRoot->isChecked();
        bookmarkPanel->ChangeTree([this, on = p.useZaklRoot] { m_session.bookmarks.SetUseZaklRoot(on); });
    }
    acShowWikiLinks->setChecked(d.CheckBox7->isChecked());
    acHighlight->setChecked(d.CheckBox8->isChecked());
    // The actions take the dialog's state first and the parameters are then read back from them,
    // keeping both in step.
    p.ShowWikiLinks = acShowWikiLinks->isChecked();
    p.HighlightSearch = acHighlight->isChecked();
    p.usetview4search = d.rgSearchResult->itemIndex() == 1;
    // Every search panel, the windows' too, switches its results to the
    // list or the tree the setting now names.
    auto followResultView = [&p](TfrSearchFrame* panel) {
        panel->btGrouping->setChecked(p.usetview4search);
        panel->ShowModel();
    };
    followResultView(frSearch);
    for (TfmSearchPanel* window : searchUi->srchforms) followResultView(window->frame);
    // Last, every article view is rebuilt with the new settings.
    ReloadAllPages();
}

bool TZvMainForm::ExecuteParamsDialog() {
    PrepareParamsDialog();
    // Cancel changes nothing; only an accepted dialog is applied.
    if (fmParamsEdit->exec() != QDialog::Accepted) return false;
    ApplyParamsDialog();
    return true;
}

// --- article editor ---

TfmArticleEdit* TZvMainForm::EditArticle() {
    // Null outside editor mode, without a current frame or when it shows no positive article id.
    if (!m_session.redactormode) return nullptr;
    TShlokaFrame* f = GetCurrentFrame();
    const int id = f ? f->ShownArticleID() : 0;
    if (id <= 0) return nullptr;
    TfmArticleEdit* editor = TfmArticleEdit::Open(*this, id);
    if (!editor) return nullptr;
    // Entries for editors already deleted have turned null and are dropped before the new one is
    // added.
    articleEditors.removeIf([](const QPointer<TfmArticleEdit>& p) { return p.isNull(); });
    articleEditors << editor;
    return editor;
}

// --- timers ---

void TZvMainForm::OnTimer4() {
    Timer4->stop();
    if (!IsNewerVersion(tekvers, m_session.loadvers)) return;
    // The dialog is shown only while the reader has not turned it off; the About box gets its
    // new-version line either way.
    if (m_session.params.shownewvers) {
        // The box starts cleared each time; its state after closing sets shownewvers to the
        // opposite.
        fmNewVersion->chkDontShow->setChecked(false);
        fmNewVersion->exec();
        m_session.params.shownewvers = !fmNewVersion->dontShowAgain();
    }
    fmAbout->ShowNewVersionLine();
}

void TZvMainForm::AskAboutFailedBookmarkLoad() {
    // Asks only when reading failed and the store still reports a failed load; with no store there
    // is nothing to ask.
    if (!m_session.ErrorOnReadingZakls || !m_session.bookmarkStore || !m_session.bookmarkStore->LoadFailed()) return;
    QString text = QStringLiteral("При чтении файла закладок zvsearch.xml возникли ошибки.");
    if (!m_session.bookmarkErrorCopy.isEmpty())
        text += QStringLiteral(" Копия файла сохранена как %1.").arg(m_session.bookmarkErrorCopy);
    text += QStringLiteral("\n\nФайл закладок не будет перезаписан, пока его можно восстановить. "
                           "Начать новое дерево закладок из того, что удалось прочитать? "
                           "Тогда при сохранении и выходе файл zvsearch.xml будет заменён.");
    // With no hook, or No, the damaged file stays protected.
    if (!AskQuestion || !AskQuestion(text)) return;
    m_session.bookmarkStore->StartNewTree();
    bookmarkPanel->Refresh();
}

// --- start-up tabs ---

void TZvMainForm::restoreTabs() {
    // Only the last tab opened moves the contents page.
    SoderUpdateOn = false;
    const QList<int> ids = ArticlesToOpenAtStart(m_session.params);
    for (qsizetype i = 0; i < ids.size(); ++i) {
        TShlokaFrame* f = AddNewTab(false);
        // The flag is set just before the last tab opens: with ids 4, 9, 2 only article 2 moves
        // the contents tree.
        if (i == ids.size() - 1) SoderUpdateOn = true;
        f->OpenArticle(ids[i]);
    }
    // Also turns updating back on when there were no ids to open.
    SoderUpdateOn = true;
}

void TZvMainForm::SetSoderjanie() {
    if (!SoderUpdateOn || !CurFrame || !CurFrame->ShowsArticle()) return;
    tvSoder->SetSoderjanie(CurFrame->ArtIDSafe());
}

// --- shutdown ---

bool TZvMainForm::FormCloseQuery() {
    // No question when MayCloseWithoutAsking allows it; otherwise the answer is applied to the
    // parameters and decides whether the window may close.
    if (MayCloseWithoutAsking(ArticleTabsCount(), m_session.params)) return true;
    const TExitAnswer answer = askOnClose();
    return ApplyExitAnswer(answer, m_session.params, m_session.userallowTabSaving);
}

void TZvMainForm::closeEvent(QCloseEvent* e) {
    // A close after FormDestroy has run is accepted without asking again.
    if (m_destroyed) {
        e->accept();
        return;
    }
    if (!FormCloseQuery()) {
        e->ignore();
        return;
    }
    // Everything is saved here, before the event is accepted.
    FormDestroy();
    e->accept();
}

void TZvMainForm::storeLayoutSettings() {
    TLayoutSettings& lay = m_session.layout;
    // A maximized window stores its normal geometry, so the next start opens at the size it had
    // before maximizing.
    const QRect normal = isMaximized() || isFullScreen() ? normalGeometry() : geometry();
    if (normal.isValid()) {
        lay.lastwidth = normal.width();
        lay.lastheight = normal.height();
    }
    // Hidden panels keep the last size they had while shown.
    if (pnSrch->isVisible()) m_searchWidth = pnSrch->width();
    if (pnZakladki->isVisible()) m_bmkWidth = pnZakladki->width();
    if (pnSoderIndex->isVisible()) m_sodWidth = pnSoderIndex->width();
    if (pnPodborka->isVisible()) m_podborHeight = pnPodborka->height();
    lay.searchwidth = m_searchWidth;
    lay.bmkwidth = m_bmkWidth;
    lay.sodwidth = m_sodWidth;
    lay.podborheight = m_podborHeight;
    lay.bmkpanelalign = bmkpanelalign();
    lay.srchpanelalign = srchpanelalign();
    lay.oglpanelalign = oglpanelalign();
    lay.podborkastate = podborkastate();
    lay.varstate = varstate();
    lay.wstate = isMaximized() ? 1 : 0;
}

void TZvMainForm::FormDestroy() {
    // Runs once; m_destroyed also stops the timer callbacks, tab changes and shortcuts from acting
    // afterwards.
    if (m_destroyed) return;
    m_destroyed = true;
    m_session.MainFormDestroyed = true;
    Timer4->stop();
    Timer6->stop();
    wikiUi->Stop();

    // The bookmark tree and the saved search are written back only when they
    // were loaded (MayWriteBookmarkFile, MayWriteSavedSearch): a store that
    // failed to load keeps its file. The exit write below replaces the
    // deferred save.
    bookmarkPanel->StopDeferredSave();
    QStringList problems;
    // Each step's EVelmarError is collected and the remaining steps still run; all problems are
    // shown together at the end.
    if (MayWriteSavedSearch(m_session)) {
        try {
            frSearch->SaveSearch(savedSearchFile());
        } catch (const EVelmarError& e) {
            problems << e.message();
        }
    }
    try {
        MakeBookmarkErrorCopy(m_session, QDateTime::currentDateTime());
    } catch (const EVelmarError& e) {
        problems << e.message();
    }

    QList<qint32> ids;
    for (TShlokaFrame* f : frames())
        if (f->ShowsArticle()) ids << f->ArtIDSafe();
    // Only tabs showing an article are passed on; ArticlesToStore applies the reader's choice
    // about saving tabs.
    m_session.params.lastArticles = ArticlesToStore(ids, m_session.params, m_session.userallowTabSaving);

    // Where the next start puts the window: the corner of its frame, which
    // is what moving a window sets (a maximized window remembers the corner
    // it had before).
    const bool maximized = isMaximized() || isFullScreen();
    const QPoint corner = maximized && normalGeometry().isValid() ? normalGeometry().topLeft() : pos();
    m_session.params.lastleft = corner.x();
    m_session.params.lasttop = corner.y();
    m_session.params.ShowWikiLinks = acShowWikiLinks->isChecked();
    // Layout is stored after the window corner and before SaveSessionFiles writes the session.
    storeLayoutSettings();
    try {
        SaveSessionFiles(m_session);
    } catch (const EVelmarError& e) {
        problems << e.message();
    }
    CleanupBackupCopies(m_session.folders.temp(), m_session.layout.keptBackupCopies());

    // The search windows are windows of their own: one left on screen would
    // keep the program running after its main window has gone.
    const QList<TfmSearchPanel*> searchWindows = std::exchange(searchUi->srchforms, {});
    for (TfmSearchPanel* sw : searchWindows) sw->hide();
    qDeleteAll(searchWindows);
    if (!problems.isEmpty() && ShowMessage) ShowMessage(problems.join(u'\n'));
}

void TZvMainForm::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    // Skipped once FormDestroy has run. Panel 3 never drops below 20: a 700-pixel window gives 20
    // instead of -122, a 1200-pixel one gives 378.
    if (m_session.MainFormDestroyed) return;
    // The fourth status panel takes what the others leave.
    static_cast<TElidedLabel*>(statusPanels[3])->setPreferredWidth(std::max(20, width() - 822));
}

}  // namespace velmar::ui
