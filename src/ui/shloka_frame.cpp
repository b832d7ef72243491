/*
 * Shows one corpus article at a time in a web view, with a navigation bar, an editor bar, a
 * new-version bar, a find bar, result bars and stacked section panels in a vertical splitter under
 * the main view. OpenArticle is the central path: it resets result and hit state, fills the
 * sections, syncs the book and article selectors, builds and loads the page, records history and
 * may queue a version check. Link clicks in any view are parsed, then acted on later from a
 * zero-delay timer by actOnLink. That later step edits links, duplicate marks or history files, or
 * emits signals for the host. Generated pages (history, results) go through ShowPage and are
 * written to files, so back and forward can reread them. Dialogs and questions run through
 * callable members set in the constructor.
 */
#include "ui/shloka_frame.h"

#include "bookmarks/bookmark_ops.h"
#include "common/cp1251.h"
#include "common/ole_date.h"
#include "common/errors.h"
#include "common/text_file.h"
#include "common/text_helpers.h"
#include "reading/article_page.h"
#include "reading/frame_pages.h"
#include "reading/article_commands.h"
#include "reading/page_files.h"
#include "reading/render_context.h"
#include "reading/section_pages.h"
#include "reading/wiki_address.h"
#include "search/tokenizer.h"
#include "shell/session.h"
#include "shell/wiki_connection.h"
#include "ui/elided_label.h"
#include "ui/link_edit_dialog.h"
#include "ui/self_comments_dialog.h"
#include "ui/web_html_view.h"

#include <QAction>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSplitter>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace velmar::ui {

namespace {

// History ids of the pages that are not articles.
constexpr int kOtherPageId = -1;
// The reading-history and search-history pages reuse their own file when shown again while current
// (see ShowPage). Pages with kOtherPageId always get a fresh file.
constexpr int kHistoryPageId = -2;
constexpr int kSearchHistoryPageId = -3;

// This is the fixed height of every section header, and also each panel's minimum height. A
// section reduced to it shows only its caption and its two buttons.
constexpr int kSectionHeaderHeight = 20;

// The order in which sections are filled; each is placed above the ones
// before it, so the first ends up lowest.
const QStringList& sectionFillOrder() {
    // This is a function-local static, built once on first use. buildUi adds panels from the end
    // of this list, so Comments sits right under the main view and ScanCopies at the bottom of the
    // splitter.
    static const QStringList order = {
        QStringLiteral("ScanCopies"), QStringLiteral("Selfcomments"), QStringLiteral("EncData"),
        QStringLiteral("Redactions"), QStringLiteral("OtherSources"), QStringLiteral("CommentsLinks"),
        QStringLiteral("Corrections"), QStringLiteral("IntraLinks"), QStringLiteral("Cites"),
        QStringLiteral("Comments"),
    };
    return order;
}

// Corrections and IntraLinks carry the link, duplicate and history markers
// of the main view; the other sections only plain article links.
bool usesMainProtocol(const QString& name) { return name == u"Corrections" || name == u"IntraLinks"; }

// A thin horizontal bar of the frame: its name and its row of controls.
QHBoxLayout* makeBar(QWidget* bar, const QString& name) {
    bar->setObjectName(name);
    auto* row = new QHBoxLayout(bar);
    // Zero top and bottom margins keep a bar as tall as its widgets. availableHeight subtracts
    // each visible bar's size hint.
    row->setContentsMargins(2, 0, 2, 0);
    return row;
}

QToolButton* makeButton(QWidget* parent, const QString& name, const QString& text, const QString& tip = QString()) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    // An empty tip falls back to the button text. A text-only button such as sbHighlight therefore
    // shows its label as its tooltip.
    b->setToolTip(tip.isEmpty() ? text : tip);
    return b;
}

}  // namespace

// Each Section is one panel of the splitter: a header with caption and +/- buttons, then a body
// layout that receives the view lazily. page holds the last HTML loaded and is cleared when the
// section has nothing to show. height is the wanted splitter size. It is kept while the panel is
// hidden and reapplied by applySectionSizes.
struct TShlokaFrame::Section {
    QString name;
    QWidget* panel = nullptr;
    QWidget* header = nullptr;
    TElidedLabel* caption = nullptr;
    QToolButton* up = nullptr;
    QToolButton* down = nullptr;
    QVBoxLayout* body = nullptr;
    TWebHtmlView* view = nullptr;  // made when the section first has something to show
    QString page;
    // This is only the starting value. InitSections replaces it right after buildUi, and the +/-
    // buttons, splitter drags and CheckPanelSizeCorrectness change it later.
    int height = kSectionHeaderHeight;
};

// Every callable hook is set here to a modal Qt dialog. Each caller in this file tests the hook
// for emptiness before calling it, so an empty hook turns its question or message into a no-op.
// showError stays silent, and the dialog commands return without acting.
TShlokaFrame::TShlokaFrame(velmar::TSession& session, QWidget* parent) : QWidget(parent), m_session(session) {
    MessageQuery = [this](const QString& q) {
        return QMessageBox::question(this, QStringLiteral("Вопрос"), q, QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    };
    ShowMessage = [this](const QString& t) { QMessageBox::information(this, QStringLiteral("Внимание"), t); };
    ExecLinkDialog = [](TfmiLinkEdit& d) { return d.exec() == QDialog::Accepted; };
    ExecSelfCommentsDialog = [](TfmSelfComments& d) { return d.exec() == QDialog::Accepted; };
    ConfirmQuery = [this](const QString& q) {
        return QMessageBox::question(this, QStringLiteral("Подтверждение"), q, QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    };
    // QUrl::fromUserInput accepts bare paths and host names as well as full URLs. A false result
    // becomes a status message in openExternal.
    OpenExternally = [](const QString& url) { return QDesktopServices::openUrl(QUrl::fromUserInput(url)); };

    // buildUi must run first. FillBooksComboBox, the auto-jump button, the hidden bars and
    // InitSections all use widgets and Section records that it creates.
    buildUi();
    FillBooksComboBox();
    m_btAutoJump->setChecked(m_session.params.autosetToSearchWord);
    InitSections();
    m_newVersionBar->hide();
    // Panels start hidden; SetOtherSections shows only those that get content.
    for (auto& s : m_sections) s->panel->hide();
    // hidetags is forced on in the shared session parameters whenever a frame is built, before any
    // article is rendered.
    m_session.params.hidetags = true;
    updateHistoryButtons();
    updateHitButtons();
}

TShlokaFrame::~TShlokaFrame() = default;

const QStringList& TShlokaFrame::sections_list() { return SectionNames(); }

// Builds the widget tree once, top to bottom in root-layout order: navigation, editor,
// new-version, find, report and shown-results bars, then the splitter. Every widget is parented to
// this frame or one of its bars, so Qt frees them. The Section records in m_sections only point at
// them.
void TShlokaFrame::buildUi() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Navigation bar.
    m_navBar = new QWidget(this);
    m_navBar->setObjectName(QStringLiteral("pnNavigation"));
    auto* nav = new QHBoxLayout(m_navBar);
    nav->setContentsMargins(2, 2, 2, 2);
    m_btBack = makeButton(m_navBar, QStringLiteral("sbBack"), QStringLiteral("←"), QStringLiteral("Назад"));
    m_btForward = makeButton(m_navBar, QStringLiteral("sbForward"), QStringLiteral("→"), QStringLiteral("Вперед"));
    m_cbBooks = new QComboBox(m_navBar);
    m_cbBooks->setObjectName(QStringLiteral("cbBooks"));
    m_cbBooks->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_cbBooks->setMinimumContentsLength(8);
    m_cbArticles = new QComboBox(m_navBar);
    m_cbArticles->setObjectName(QStringLiteral("cbArticles"));
    m_cbArticles->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_cbArticles->setMinimumContentsLength(6);
    m_btPrev = makeButton(m_navBar, QStringLiteral("sbPrev"), QStringLiteral("<"), QStringLiteral("Листать назад"));
    m_btNext = makeButton(m_navBar, QStringLiteral("sbNext"), QStringLiteral(">"), QStringLiteral("Листать вперед"));
    auto* btRandom = makeButton(m_navBar, QStringLiteral("sbRandom"), QStringLiteral("?"),
                                QStringLiteral("Открыть случайную статью"));
    nav->addWidget(m_btBack);
    nav->addWidget(m_btForward);
    // The stretch factors give the book selector three quarters of the spare width and the article
    // selector one quarter.
    nav->addWidget(m_cbBooks, 3);
    nav->addWidget(m_cbArticles, 1);
    nav->addWidget(m_btPrev);
    nav->addWidget(m_btNext);
    nav->addWidget(btRandom);
    root->addWidget(m_navBar);

    // Editor bar: the id of the shown article and its version date.
    m_editorBar = new QWidget(this);
    auto* ed = makeBar(m_editorBar, QStringLiteral("pnEditor"));
    m_idBox = new QLineEdit(m_editorBar);
    m_idBox->setObjectName(QStringLiteral("edID"));
    m_idBox->setMaximumWidth(90);
    m_versionLabel = new TElidedLabel(m_editorBar);
    m_versionLabel->setObjectName(QStringLiteral("lbVersionDate"));
    ed->addWidget(m_idBox);
    ed->addWidget(m_versionLabel, 1);
    const QList<TTemplateShortcut>& shortcuts = TemplateShortcuts();
    // The lambda captures the index, not the shortcut. OpenTemplate looks the shortcut up again
    // and range-checks it.
    for (int i = 0; i < shortcuts.size(); ++i) {
        const TTemplateShortcut& t = shortcuts[i];
        QToolButton* b = makeButton(m_editorBar, QStringLiteral("sbTemplate") + QString::fromUtf16(t.templ),
                                    QString::fromUtf16(t.button), QString::fromUtf16(t.hint));
        connect(b, &QToolButton::clicked, this, [this, i] { OpenTemplate(i); });
        ed->addWidget(b);
        m_templateButtons << b;
    }
    // Visibility follows redactormode at build time; SetArticleMode applies it again later.
    m_editorBar->setVisible(m_session.redactormode);
    root->addWidget(m_editorBar);

    // New-version bar.
    m_newVersionBar = new QWidget(this);
    auto* nv = makeBar(m_newVersionBar, QStringLiteral("pnNewVersion"));
    auto* nvLabel = new TElidedLabel(m_newVersionBar);
    nvLabel->setObjectName(QStringLiteral("lbNewVersion"));
    m_lbNewVersion = nvLabel;
    auto* btLoad = new QToolButton(m_newVersionBar);
    btLoad->setObjectName(QStringLiteral("btLoadNewVersion"));
    btLoad->setText(QStringLiteral("Загрузить"));
    // The button stays off until EnableNewVersionPanel finds the server reachable. StartDownload
    // and DisableNewVersionPanel turn it off again.
    btLoad->setEnabled(false);
    m_btLoadNewVersion = btLoad;
    // StartDownload replaces an id below 1 with m_shownArticleId, so the button acts on whatever
    // article is shown when it is clicked.
    connect(btLoad, &QToolButton::clicked, this, [this] { StartDownload(); });
    nv->addWidget(nvLabel, 1);
    nv->addWidget(btLoad);
    root->addWidget(m_newVersionBar);

    // Find bar.
    m_findBar = new QWidget(this);
    auto* fb = makeBar(m_findBar, QStringLiteral("pnFind"));
    m_findBox = new QLineEdit(m_findBar);
    m_findBox->setObjectName(QStringLiteral("edFind"));
    auto* btHighlight = makeButton(m_findBar, QStringLiteral("sbHighlight"), QStringLiteral("Выделить слова в тексте"));
    m_btPrevHit = makeButton(m_findBar, QStringLiteral("sbPrevHit"), QStringLiteral("▲"), QStringLiteral("Предыдущее совпадение"));
    m_btNextHit = makeButton(m_findBar, QStringLiteral("sbNextHit"), QStringLiteral("▼"), QStringLiteral("Следующее совпадение"));
    m_btAutoJump = makeButton(m_findBar, QStringLiteral("sbAutoJump"), QStringLiteral("↓1"),
                              QStringLiteral("Переходить к первому совпадению"));
    // Its checked state decides whether article and highlight loads jump to the first hit once
    // loaded. The constructor seeds it from autosetToSearchWord.
    m_btAutoJump->setCheckable(true);
    m_btNavigation = makeButton(m_findBar, QStringLiteral("sbNavigation"), QStringLiteral("☰"));
    // The same button both shows and hides the bar, and hiding it also puts the frame into what
    // IsBrowserMode reports as browser mode.
    connect(m_btNavigation, &QToolButton::clicked, this, [this] { ShowNavigationBar(m_navBar->isHidden()); });
    m_lbHitPosition = new QLabel(m_findBar);
    m_lbHitPosition->setObjectName(QStringLiteral("lbHitPosition"));
    m_findHint = new TElidedLabel(m_findBar);
    m_findHint->setObjectName(QStringLiteral("lbFindHint"));
    fb->addWidget(m_findBox, 1);
    fb->addWidget(btHighlight);
    fb->addWidget(m_btPrevHit);
    fb->addWidget(m_btNextHit);
    fb->addWidget(m_lbHitPosition);
    fb->addWidget(m_btAutoJump);
    fb->addWidget(m_btNavigation);
    fb->addWidget(m_findHint);
    root->addWidget(m_findBar);

    // Search report bar.
    m_reportBar = new QWidget(this);
    auto* rb = makeBar(m_reportBar, QStringLiteral("pnReport"));
    m_reportLabel = new QLabel(m_reportBar);
    m_reportLabel->setObjectName(QStringLiteral("lbReport"));
    // Word wrap lets a long search summary take several lines instead of widening the frame.
    m_reportLabel->setWordWrap(true);
    rb->addWidget(m_reportLabel, 1);
    m_reportBar->hide();
    root->addWidget(m_reportBar);

    // Over a page of excerpts, in place of the find bar: which results it shows.
    m_shownResultsBar = new QWidget(this);
    auto* sr = makeBar(m_shownResultsBar, QStringLiteral("pnShownResults"));
    m_shownResultsLabel = new TElidedLabel(m_shownResultsBar);
    m_shownResultsLabel->setObjectName(QStringLiteral("lbShownResults"));
    sr->addWidget(m_shownResultsLabel, 1);
    m_shownResultsBar->hide();
    root->addWidget(m_shownResultsBar);

    // The main view and the section panels under it.
    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("splSections"));
    // Non-collapsible children plus each panel's minimum height mean a dragged section always
    // keeps its header visible.
    splitter->setChildrenCollapsible(false);
    m_sectionArea = splitter;
    // The main view is always splitter index 0. applySectionSizes gives it whatever height the
    // shown panels leave.
    m_view = new TWebHtmlView(m_session.folders.temp(), splitter);
    m_view->setObjectName(QStringLiteral("WB"));
    splitter->addWidget(m_view);
    // Stretch 1 for the view and 0 for the panels means extra height from a resize goes to the
    // article, not the sections.
    splitter->setStretchFactor(0, 1);
    const QStringList& fill = sectionFillOrder();
    // The loop runs backwards so the last name in sectionFillOrder is added first and ends up
    // directly under the view.
    for (qsizetype i = fill.size() - 1; i >= 0; --i) {
        auto s = std::make_unique<Section>();
        s->name = fill[i];
        s->panel = new QWidget(splitter);
        s->panel->setObjectName(QStringLiteral("pn") + s->name);
        auto* pl = new QVBoxLayout(s->panel);
        pl->setContentsMargins(0, 0, 0, 0);
        pl->setSpacing(0);
        s->header = new QWidget(s->panel);
        s->header->setObjectName(QStringLiteral("pn") + s->name + QStringLiteral("2"));
        s->header->setFixedHeight(kSectionHeaderHeight);
        auto* hl = new QHBoxLayout(s->header);
        hl->setContentsMargins(4, 0, 2, 0);
        s->caption = new TElidedLabel(SectionCaption(s->name), s->header);
        s->up = makeButton(s->header, QStringLiteral("sb") + s->name + QStringLiteral("U"), QStringLiteral("+"),
                           QStringLiteral("Увеличить"));
        s->down = makeButton(s->header, QStringLiteral("sb") + s->name + QStringLiteral("L"), QStringLiteral("-"),
                             QStringLiteral("Уменьшить"));
        hl->addWidget(s->caption, 1);
        hl->addWidget(s->up);
        hl->addWidget(s->down);
        pl->addWidget(s->header);
        s->body = new QVBoxLayout;
        pl->addLayout(s->body, 1);
        s->panel->setMinimumHeight(kSectionHeaderHeight);
        splitter->addWidget(s->panel);
        // The index is read back from the splitter rather than counted, since the view already
        // occupies index 0.
        const int idx = splitter->indexOf(s->panel);
        splitter->setStretchFactor(idx, 0);
        // The handle at a panel's index is the one above it, so each handle is named after the
        // panel it resizes.
        splitter->handle(idx)->setObjectName(QStringLiteral("spl") + s->name);
        const QString name = s->name;
        connect(s->up, &QToolButton::clicked, this, [this, name] { enlargeSection(name); });
        connect(s->down, &QToolButton::clicked, this, [this, name] { reduceSection(name); });
        m_sections.push_back(std::move(s));
    }
    // A user drag writes the new sizes back into Section::height, so later applySectionSizes calls
    // keep the dragged sizes. Index 0, the main view, is skipped.
    connect(splitter, &QSplitter::splitterMoved, this, [this, splitter] {
        const QList<int> sizes = splitter->sizes();
        for (auto& s : m_sections) {
            const int idx = splitter->indexOf(s->panel);
            // Hidden panels report size 0 in sizes(). Skipping them keeps their stored height for
            // when they reappear.
            if (idx > 0 && idx < sizes.size() && s->panel->isVisibleTo(this)) s->height = sizes[idx];
        }
    });
    root->addWidget(splitter, 1);

    // The article's right-click menu: the view brings copy and select all.
    auto* acPrint = new QAction(QStringLiteral("Печать"), this);
    connect(acPrint, &QAction::triggered, this, &TShlokaFrame::PrintDocument);
    m_acOpenInEncyclopedia = new QAction(QStringLiteral("Открыть статью в онлайн-энциклопедии"), this);
    connect(m_acOpenInEncyclopedia, &QAction::triggered, this, &TShlokaFrame::OpenInEncyclopedia);
    // Print and the encyclopedia action come first, then the three link and comment actions, in
    // this order in the menu.
    m_view->AddContextAction(acPrint);
    m_view->AddContextAction(m_acOpenInEncyclopedia);
    auto* acAddLink = new QAction(QStringLiteral("Добавить связь"), this);
    connect(acAddLink, &QAction::triggered, this, &TShlokaFrame::AddLinkCommand);
    auto* acSelfComment = new QAction(QStringLiteral("Добавить/редактировать личный комментарий"), this);
    connect(acSelfComment, &QAction::triggered, this, &TShlokaFrame::EditSelfCommentCommand);
    auto* acDeleteComment = new QAction(QStringLiteral("Удалить комментарий"), this);
    connect(acDeleteComment, &QAction::triggered, this, &TShlokaFrame::DeleteSelfCommentCommand);
    for (QAction* a : {acAddLink, acSelfComment, acDeleteComment}) m_view->AddContextAction(a);

    // The main view's links and loads.
    m_view->onBeforeNavigate = [this](const QString& url) { return handleLinkSafely(url, true); };
    m_view->onLoadFinished = [this](bool ok) {
        // A load replaced by a newer one ends with ok false; the newer one
        // reports for itself.
        if (!ok) return;
        // m_openTimer is started by OpenArticle and invalidated after the first successful load.
        // Later reloads, such as a highlight, do not overwrite the measured time. For example,
        // 125000000 ns elapsed gives 125 ms.
        if (m_openTimer.isValid()) {
            m_lastOpenMs = m_openTimer.nsecsElapsed() / 1e6;
            m_openTimer.invalidate();
        }
        // The flag is set by loadIntoMainView. m_srchIdx goes back to 0 so FindNextHit counts on
        // from the start of the freshly loaded page.
        if (m_jumpPending) {
            m_jumpPending = false;
            m_srchIdx = 0;
            FindNextHit();
        }
        // pageLoaded is emitted only for loads that finished with ok true.
        Q_EMIT pageLoaded();
    };

    connect(m_btBack, &QToolButton::clicked, this, &TShlokaFrame::GoBack);
    connect(m_btForward, &QToolButton::clicked, this, &TShlokaFrame::GoForward);
    connect(m_btPrev, &QToolButton::clicked, this, &TShlokaFrame::PrevArticle);
    connect(m_btNext, &QToolButton::clicked, this, &TShlokaFrame::NextArticle);
    connect(btRandom, &QToolButton::clicked, this, [this] { OpenArticle(m_session.corpus->GetRandomArticleID()); });
    // activated fires only on a user's choice. The setCurrentIndex calls inside OpenArticle
    // therefore never re-enter onBookChosen or onArticleChosen.
    connect(m_cbBooks, &QComboBox::activated, this, &TShlokaFrame::onBookChosen);
    connect(m_cbArticles, &QComboBox::activated, this, &TShlokaFrame::onArticleChosen);
    connect(m_idBox, &QLineEdit::returnPressed, this, &TShlokaFrame::openTypedId);
    connect(m_findBox, &QLineEdit::returnPressed, this, &TShlokaFrame::HighlightTypedWords);
    connect(btHighlight, &QToolButton::clicked, this, &TShlokaFrame::HighlightTypedWords);
    connect(m_btNextHit, &QToolButton::clicked, this, &TShlokaFrame::FindNextHit);
    connect(m_btPrevHit, &QToolButton::clicked, this, &TShlokaFrame::FindPrevHit);
}

// This is a linear search over the Section records. An unknown name gives nullptr, and every
// caller tests for it.
TShlokaFrame::Section* TShlokaFrame::section(const QString& name) const {
    for (const auto& s : m_sections)
        if (s->name == name) return s.get();
    return nullptr;
}

velmar::THtmlView& TShlokaFrame::mainView() { return *m_view; }

// ---------------------------------------------------------------- selectors

void TShlokaFrame::FillBooksComboBox() {
    // combo2idbook lists book ids in combo order. Each item's data holds the id, which
    // onBookChosen reads back. A book the corpus cannot resolve is listed under its id number.
    m_cbBooks->clear();
    const TCorpus& corpus = *m_session.corpus;
    for (qint32 id : corpus.combo2idbook) {
        const TZvSearchBook* b = corpus.book(id);
        m_cbBooks->addItem(b ? b->bookname : QString::number(id), id);
    }
}

// idpars3 runs parallel to the article selector: entry i is the article id of combo item i. A
// sparids list shorter than slist, or a non-numeric entry, gives 0 for that position. For example,
// " 42 " gives 42 and "x" gives 0.
void TShlokaFrame::fillArticleSelector(int bookId) {
    m_cbArticles->clear();
    // idpars3 is cleared even for an unknown book, so the list and the selector stay parallel
    // (both empty).
    idpars3.clear();
    const TZvSearchBook* b = m_session.corpus->book(bookId);
    if (!b) return;
    QStringList names;
    for (qsizetype i = 0; i < b->slist.size(); ++i) {
        names << b->slist[i];
        idpars3 << (i < b->sparids.size() ? b->sparids[i].trimmed().toInt() : 0);
    }
    m_cbArticles->addItems(names);
}

void TShlokaFrame::onBookChosen(int index) {
    const int bookId = m_cbBooks->itemData(index).toInt();
    fillArticleSelector(bookId);
    // Choosing a book opens its first article. A book with no articles leaves the view as it was.
    if (!idpars3.isEmpty()) OpenArticle(idpars3.first());
}

void TShlokaFrame::onArticleChosen(int index) {
    if (index >= 0 && index < idpars3.size()) OpenArticle(idpars3[index]);
}

void TShlokaFrame::openTypedId() {
    bool ok = false;
    // The text is trimmed before parsing. Empty text, or text like "12a", fails the parse and
    // shows an error instead of opening anything.
    const int id = m_idBox->text().trimmed().toInt(&ok);
    if (!ok) {
        showError(QStringLiteral("'%1' is not a valid integer value").arg(m_idBox->text()));
        return;
    }
    OpenArticle(id);
}

// Returns -1 after a missing-article page, or when the selector index has no matching id, such as
// index -1 after a clear.
int TShlokaFrame::ArtIDSafe() const {
    if (m_missingArticle) return -1;
    const int i = m_cbArticles->currentIndex();
    return i >= 0 && i < idpars3.size() ? idpars3[i] : -1;
}

void TShlokaFrame::NextArticle() {
    const int i = m_cbArticles->currentIndex();
    if (i + 1 < idpars3.size()) OpenArticle(idpars3[i + 1]);
}

void TShlokaFrame::PrevArticle() {
    const int i = m_cbArticles->currentIndex();
    if (i > 0 && i - 1 < idpars3.size()) OpenArticle(idpars3[i - 1]);
}

// ------------------------------------------------------------------ opening

void TShlokaFrame::OpenArticle(int id) {
    // Late calls from deferred links or timers do nothing once the main form is gone.
    if (m_session.MainFormDestroyed) return;
    m_openTimer.start();
    // An article is no result page, whatever this view showed before.
    srch_html_idx0 = -1;
    srch_html_idx1 = -1;
    TCorpus& corpus = *m_session.corpus;
    const TZvParameters& params = m_session.params;
    // An id below 1 becomes a random article when OpenRandom is set, else article 1. For example,
    // id 0 with OpenRandom false opens 1.
    if (id < 1) id = params.OpenRandom ? corpus.GetRandomArticleID() : 1;

    m_srchIdx = 0;
    m_maxSrchIdx = 0;
    DisableNewVersionPanel();
    // Sections are filled before the main page. For an id not in the corpus, SetOtherSections
    // hides every panel.
    SetOtherSections(id);
    setFindBarShown(true);
    ShowNavigationBar(true);

    const TZvSearchArticle* a = corpus.GetArticleByID(id);
    // A missing article falls back to book 1. A book not in the selector falls back to the first
    // entry, and -1 means the corpus lists no books.
    const int bookId = a ? a->id_book : 1;
    int pos = int(corpus.combo2idbook.indexOf(bookId));
    if (pos < 0) pos = corpus.combo2idbook.isEmpty() ? -1 : 0;
    // Both tests are needed. onBookChosen changes the selector and idpars3 without updating
    // m_filledBook, so matching the selector index alone does not prove which book idpars3 holds.
    if (pos >= 0 && (pos != m_cbBooks->currentIndex() || m_filledBook != corpus.combo2idbook[pos])) {
        m_cbBooks->setCurrentIndex(pos);
        fillArticleSelector(corpus.combo2idbook[pos]);
        m_filledBook = corpus.combo2idbook[pos];
    }
    const int entry = int(idpars3.indexOf(id));
    // An id absent from the book's list selects the first entry; an empty list selects nothing.
    m_cbArticles->setCurrentIndex(entry >= 0 ? entry : (idpars3.isEmpty() ? -1 : 0));
    // Prev and next are enabled from the selected entry. For example, entry 0 of 5 disables prev
    // and enables next.
    m_btPrev->setEnabled(m_cbArticles->currentIndex() > 0);
    m_btNext->setEnabled(m_cbArticles->currentIndex() + 1 < idpars3.size());

    m_idBox->setText(QString::number(id));
    m_versionLabel->setText(a ? DateTimeToStr(a->versiondate) : QString());

    if (!a) {
        showNotLoadedPage(id);
        return;
    }
    // The flag is cleared only once the article exists; showNotLoadedPage sets it otherwise.
    m_missingArticle = false;

    const TZvSearchBook* b = corpus.book(bookId);
    // The caption is the book's short name, a space, and the selected entry's text. The text is
    // empty when the book is unknown or nothing is selected.
    last_caption = (b ? b->shortname : QString()) + u' ' + m_cbArticles->currentText();
    TRenderContext ctx{corpus, params, m_session.redactormode};
    // BuildArticlePage highlights m_highlightwordslist. Its hit count is kept only when
    // HighlightSearch is on; otherwise m_maxSrchIdx stays 0 and the hit buttons stay off.
    THighlightResult r = BuildArticlePage(*a, ctx, m_highlightwordslist, params.hidetags, params.ShowWikiLinks);
    SetCaption(last_caption);

    if (params.HighlightSearch) {
        m_maxSrchIdx = r.count;
        m_findBox->setText(m_highlightwordslist.join(u' '));
        m_reportLabel->setText(r.summary);
        m_reportBar->setVisible(!r.summary.isEmpty());
    } else {
        m_reportBar->hide();
    }

    // The id is recorded only now, after the page is built. m_mainPageFile is cleared because the
    // page is loaded from text, so OpenInWord writes the source to a new file.
    m_shownArticleId = id;
    m_mainPageFile.clear();
    loadIntoMainView(r.page, m_btAutoJump->isChecked());
    // AddToHistory gets an empty file for article entries. art_history gets a new line on every
    // open, including back, forward and reopenShown after an edit.
    AddToHistory(id, QString());
    m_session.art_history.append(
        ArtHistoryLine(QDateTime::currentDateTime(), id, m_cbBooks->currentText(), m_cbArticles->currentText()));
    updateHitButtons();
    // The version check runs last so a download it starts acts on the article now shown.
    CheckForNewVersion(id);
}

// Step 10 of opening: with the server reachable and checking not suppressed,
// the newer version is downloaded (autoreload) or looked for (autocheck).
void TShlokaFrame::CheckForNewVersion(int id) {
    // dont_check_new is raised by Reload and reopenShown only for the duration of their
    // OpenArticle call. Reopening after an edit therefore never triggers a check.
    if (dont_check_new || !WikiReachable(m_session)) return;
    try {
        if (m_session.params.autoreload) {
            StartDownload(id);
        } else if (m_session.params.autocheck) {
            // The status text appears only when the task was actually queued.
            if (QueueArticleTask(m_session, TTaskType::TT_CHECK_ARTICLE, id))
                Q_EMIT statusText(1, QStringLiteral("Проверка обновления ..."));
        }
    } catch (...) {
        // a check that cannot be queued is no reason to fail the opening
    }
}

void TShlokaFrame::StartDownload(int id) {
    // An id below 1 means the shown article. On a generated page that is -1 too, and nothing is
    // queued.
    if (id < 1) id = m_shownArticleId;
    if (id < 1 || !WikiReachable(m_session)) return;
    if (QueueArticleTask(m_session, TTaskType::TT_LOAD_ARTICLE, id)) {
        // The bar's button stays off until the download has ended.
        m_downloading = true;
        m_btLoadNewVersion->setEnabled(false);
        Q_EMIT statusText(1, QStringLiteral("Загрузка обновления ..."));
    }
}

// art2 carries both dates: updateversiondate for the newer server version and versiondate for the
// one on disk. The bar takes height from the sections, hence the size check.
void TShlokaFrame::EnableNewVersionPanel(const TZvSearchArticle& art2) {
    m_lbNewVersion->setText(QStringLiteral("Есть новая версия от ") + DateTimeToStr(art2.updateversiondate) +
                            QStringLiteral(", текущая от ") + DateTimeToStr(art2.versiondate));
    m_downloading = false;
    // The button is enabled only if the server is reachable right now. UpdateServerCommands
    // refreshes it when that changes.
    m_btLoadNewVersion->setEnabled(WikiReachable(m_session));
    m_newVersionBar->show();
    CheckPanelSizeCorrectness();
}

void TShlokaFrame::DisableNewVersionPanel() {
    m_downloading = false;
    m_btLoadNewVersion->setEnabled(false);
    m_newVersionBar->hide();
}

// isHidden reports the bar's own state even while the frame itself is off screen, where isVisible
// would be false.
bool TShlokaFrame::IsNewVersionPanelShown() const { return !m_newVersionBar->isHidden(); }

// Refreshes the two server-dependent commands; the host calls this when reachability changes.
void TShlokaFrame::UpdateServerCommands(bool reachable) {
    m_acOpenInEncyclopedia->setEnabled(ShowsArticle() && reachable);
    m_btLoadNewVersion->setEnabled(reachable && IsNewVersionPanelShown() && !m_downloading);
}

// Sections were already hidden by SetOtherSections for this id. No version check follows, and
// m_shownArticleId stays -1, so link and comment commands do nothing here.
void TShlokaFrame::showNotLoadedPage(int id) {
    m_missingArticle = true;
    m_shownArticleId = -1;
    m_reportBar->hide();
    last_caption = QStringLiteral("Статья ") + QString::number(id);
    SetCaption(last_caption);
    const QString page = ArticlePageHead(m_session.params) + QStringLiteral("<p>Статьи с номером ") +
                         QString::number(id) + QStringLiteral(" нет в корпусе.</p>");
    m_mainPageFile.clear();
    loadIntoMainView(page, false);
    // The missing id still enters history, so back and forward return to this page.
    AddToHistory(id, QString());
    updateHitButtons();
}

void TShlokaFrame::Reload(bool check_new) {
    // On a generated page it falls back to the selector's article. After a missing-article page
    // ArtIDSafe gives -1, and nothing reloads.
    const int id = m_shownArticleId > 0 ? m_shownArticleId : ArtIDSafe();
    if (id < 1) return;
    // OpenArticle reads dont_check_new synchronously through CheckForNewVersion, so the flag can
    // be reset right after.
    dont_check_new = !check_new;
    OpenArticle(id);
    dont_check_new = false;
}

bool TShlokaFrame::ShowsArticle() const { return m_shownArticleId > 0; }

bool TShlokaFrame::ShowsResultPage() const { return srch_html_idx0 >= 0; }

void TShlokaFrame::SetSearchList(const QStringList& words) { m_highlightwordslist = MakeHighlightWordsList(words); }

void TShlokaFrame::SetCaption(const QString& s) { Q_EMIT captionChanged(s); }

// The flag is consumed by onLoadFinished. A newer load sets it again before the older one can
// report.
void TShlokaFrame::loadIntoMainView(const QString& page, bool jumpToFirstHit) {
    m_jumpPending = jumpToFirstHit;
    m_view->LoadText(page);
}

void TShlokaFrame::ShowPage(const QString& html, int historyId, const QString& caption) {
    // Ids of 1 or more become kOtherPageId, so showHistoryEntry never mistakes a generated page
    // for an article. For example, ShowPage(html, 57, ...) records -1.
    if (historyId >= 1) historyId = kOtherPageId;
    // Showing the same kind of page again (a cleared history) rewrites its
    // file instead of stacking a new history entry.
    QString file;
    // When the current history entry already has the same special id, its file is overwritten.
    // Clearing and redrawing the history page therefore does not stack a new entry.
    if (const THistoryItem* cur = m_history.current(); cur && cur->id == historyId && historyId != kOtherPageId)
        file = cur->url;
    const QString infix = historyId == kHistoryPageId         ? QStringLiteral("history")
                          : historyId == kSearchHistoryPageId ? QStringLiteral("shistory")
                                                              : QStringLiteral("page");
    try {
        // A write failure shows the error and leaves file empty. The page is still displayed but
        // gets no history entry and no recorded result range.
        if (file.isEmpty()) file = GeneratePageName(m_session.folders, infix);
        writeFileAtomically(file, toCp1251(html));
    } catch (const EVelmarError& e) {
        showError(e.message());
        file.clear();
    }
    // Generated pages are not articles, so article, hit, report and section state are all reset.
    m_shownArticleId = -1;
    m_missingArticle = false;
    m_srchIdx = 0;
    m_maxSrchIdx = 0;
    m_reportBar->hide();
    for (auto& s : m_sections) s->panel->hide();
    m_mainPageFile = file;
    // Back and forward find out again whether the page holds results.
    if (!file.isEmpty()) m_resultRanges.insert(file, {srch_html_idx0, srch_html_idx1});
    setFindBarShown(true);
    last_caption = caption;
    SetCaption(caption);
    loadIntoMainView(html, false);
    if (!file.isEmpty()) AddToHistory(historyId, file);
    updateHitButtons();
}

void TShlokaFrame::ShowHistoryPage() {
    // Both indices are cleared first so the history page is not recorded as a result page.
    srch_html_idx0 = srch_html_idx1 = -1;
    ShowPage(ReadingHistoryPage(m_session.art_history, m_session.params), kHistoryPageId, QStringLiteral("История"));
}

void TShlokaFrame::ShowSearchHistoryPage() {
    srch_html_idx0 = srch_html_idx1 = -1;
    ShowPage(SearchHistoryPage(m_session.srch_history, m_session.params), kSearchHistoryPageId,
             QStringLiteral("История"));
}

// ------------------------------------------------------------------ history

void TShlokaFrame::AddToHistory(int art_id, const QString& flink) {
    m_history.AddToHistory(art_id, flink);
    updateHistoryButtons();
}

void TShlokaFrame::updateHistoryButtons() {
    m_btBack->setEnabled(m_history.CanGoBack());
    m_btForward->setEnabled(m_history.CanGoForward());
}

bool TShlokaFrame::CanGoBack() const { return m_history.CanGoBack(); }
bool TShlokaFrame::CanGoForward() const { return m_history.CanGoForward(); }

void TShlokaFrame::GoBack() {
    // Back moves the history cursor and returns false at the start; only a move shows an entry.
    if (m_history.Back()) showHistoryEntry();
}

void TShlokaFrame::GoForward() {
    if (m_history.Forward()) showHistoryEntry();
}

void TShlokaFrame::showHistoryEntry() {
    const THistoryItem* cur = m_history.current();
    if (!cur) return;
    // Article entries reopen the article. Generated pages are reread from their file, since their
    // HTML is not kept in memory.
    if (cur->id >= 1) {
        OpenArticle(cur->id);  // finds itself current and adds nothing
        updateHistoryButtons();
        return;
    }
    QString text;
    try {
        text = MyReadFile(cur->url);
    } catch (const EVelmarError& e) {
        showError(e.message());
        return;
    }
    const QString fn = QFileInfo(cur->url).fileName();
    // The caption is chosen from the file name. "history" matches both history and shistory files,
    // giving "История". Other names leave the previous caption.
    if (fn.contains(u"podborka")) SetCaption(QStringLiteral("Подборка"));
    else if (fn.contains(u"history")) SetCaption(QStringLiteral("История"));
    else if (fn.contains(u"selfcomms")) SetCaption(QStringLiteral("Личные комментарии"));
    m_shownArticleId = -1;
    m_missingArticle = false;
    m_srchIdx = 0;
    m_maxSrchIdx = 0;
    m_reportBar->hide();
    for (auto& s : m_sections) s->panel->hide();
    m_mainPageFile = cur->url;
    // Files never registered by ShowPage give (-1, -1), so they count as no result page.
    const QPair<int, int> range = m_resultRanges.value(cur->url, {-1, -1});
    srch_html_idx0 = range.first;
    srch_html_idx1 = range.second;
    // Pages that HideFindBar marked get their shown-results text back; all others show the find
    // bar.
    const auto without = m_pagesWithoutFindBar.constFind(cur->url);
    if (without != m_pagesWithoutFindBar.cend())
        setFindBarShown(false, *without);
    else
        setFindBarShown(true);
    loadIntoMainView(text, false);
    updateHistoryButtons();
    updateHitButtons();
}

// --------------------------------------------------------------------- hits

// Called whenever the shown page or its current hit changes.
void TShlokaFrame::updateHitButtons() {
    // Hit controls are live only with HighlightSearch on and at least one hit. The encyclopedia
    // action is refreshed here too, since this runs after every page change.
    const bool on = m_session.params.HighlightSearch && m_maxSrchIdx > 0;
    m_btNextHit->setEnabled(on);
    m_btPrevHit->setEnabled(on);
    m_lbHitPosition->setText(on ? HitPositionText(m_srchIdx, m_maxSrchIdx) : QString());
    m_acOpenInEncyclopedia->setEnabled(ShowsArticle() && WikiReachable(m_session));
}

void TShlokaFrame::FindNextHit() {
    if (!m_session.params.HighlightSearch || m_maxSrchIdx <= 0) return;
    // The counter moves before the scroll. scrollToHit reads it and refreshes the position label.
    m_srchIdx = NextHitNumber(m_srchIdx, m_maxSrchIdx);
    scrollToHit();
}

void TShlokaFrame::FindPrevHit() {
    if (!m_session.params.HighlightSearch || m_maxSrchIdx <= 0) return;
    m_srchIdx = PrevHitNumber(m_srchIdx, m_maxSrchIdx);
    scrollToHit();
}

void TShlokaFrame::scrollToHit() {
    const int n = m_srchIdx;
    updateHitButtons();
    QPointer<TShlokaFrame> self(this);
    // Anchors are named _srch followed by the hit number, and the callback runs asynchronously.
    // QPointer drops it if the frame is gone. The restart is skipped when n is 1, so a page with
    // no anchors cannot loop, and when the user has moved on. For example, with 5 counted but 3
    // anchors, n=4 fails and hit 1 is shown.
    m_view->ShowCurrentElement(QStringLiteral("#_srch") + QString::number(n), [self, n](bool found) {
        // The page may hold fewer anchors than counted (edited since): start over.
        if (!found && self && n != 1 && self->m_srchIdx == n) {
            self->m_srchIdx = 1;
            self->scrollToHit();
        }
    });
}

void TShlokaFrame::HighlightTypedWords() {
    const QStringList words = GetWords(m_findBox->text(), TGetWordsFlags{});
    SetSearchList(words);
    const QString source = m_view->PageSource();
    // Old highlighting is stripped before the new words are applied. Highlighting the same words
    // twice therefore gives the same page and no reload.
    const QString clean = RemoveSrchWords(source);
    const THighlightResult r = HighlightSrchWords(clean, m_highlightwordslist);
    m_maxSrchIdx = r.count;
    m_srchIdx = 0;
    if (r.count == 0) {
        // The hint is singular for one word and plural otherwise.
        m_findHint->setText(m_highlightwordslist.size() == 1 ? QStringLiteral("слово не найдено")
                                                             : QStringLiteral("слова не найдены"));
        m_reportBar->hide();
    } else {
        m_findHint->clear();
        m_reportLabel->setText(r.summary);
        m_reportBar->show();
    }
    updateHitButtons();
    // The page is reloaded only when the highlighting changed its text. The jump is requested only
    // with auto-jump on and at least one hit.
    if (r.page != source) loadIntoMainView(r.page, m_btAutoJump->isChecked() && r.count > 0);
}

// ----------------------------------------------------------------- sections

void TShlokaFrame::InitSections() {
    // Each wanted height comes from InitialSectionHeight, with the header height as a floor
    // argument.
    for (auto& s : m_sections) s->height = InitialSectionHeight(s->name, kSectionHeaderHeight);
}

bool TShlokaFrame::IsSectionShown(const QString& name) const {
    const Section* s = section(name);
    // A section counts as shown unless explicitly hidden, whether or not the frame is on screen.
    return s && !s->panel->isHidden();
}

QString TShlokaFrame::SectionPage(const QString& name) const {
    const Section* s = section(name);
    // A hidden section reports an empty page even if one is stored.
    return s && !s->panel->isHidden() ? s->page : QString();
}

velmar::THtmlView* TShlokaFrame::SectionView(const QString& name) const {
    const Section* s = section(name);
    return s ? s->view : nullptr;
}

void TShlokaFrame::SetOtherSections(int id) {
    TCorpus& corpus = *m_session.corpus;
    TZvSearchArticle* a = corpus.GetArticleByID(id);
    // Without an article every panel is hidden. Stored heights are kept for the next article.
    if (!a) {
        for (auto& s : m_sections) s->panel->hide();
        return;
    }
    // Scans not on disk yet are fetched first, so the section shows them.
    if (m_session.params.autoloadscan && !a->scans.isEmpty() && WikiReachable(m_session)) {
        for (const QString& name : LoadScans(m_session, id)) Q_EMIT statusText(0, QStringLiteral("error ") + name);
    }
    // A load error goes to the status bar. The sections are still built from what the article
    // holds.
    try {
        a->LoadSelfComments(corpus);
        a->LoadIntraLinks(corpus);
    } catch (const EVelmarError& e) {
        Q_EMIT statusText(0, e.message());
    }
    // Each call shows or hides its own panel. The call order does not affect layout, which the
    // splitter fixed in buildUi.
    ProcessSection(QStringLiteral("ScanCopies"), HTMLScans(*a, corpus));
    ProcessSection(QStringLiteral("Selfcomments"), a->selfcomments);
    ProcessSection(QStringLiteral("EncData"), a->fromletters);
    ProcessSection(QStringLiteral("Redactions"), a->redactions);
    ProcessSection(QStringLiteral("OtherSources"), a->othersources);
    ProcessSection(QStringLiteral("CommentsLinks"), a->comments);
    ProcessSection(QStringLiteral("Corrections"), HTMLCorrections(*a));
    ProcessSection(QStringLiteral("IntraLinks"), HTMLIntraLinks(*a, corpus));
    // Citations and comments kept in the bookmarks of this article.
    ProcessSection(QStringLiteral("Cites"), BookmarkSectionHtml(m_session.bookmarks, m_session.podborka.Items(), a->id(), false));
    ProcessSection(QStringLiteral("Comments"), BookmarkSectionHtml(m_session.bookmarks, m_session.podborka.Items(), a->id(), true));
    // The fit runs once, after every section has decided whether it is shown.
    CheckPanelSizeCorrectness();
}

void TShlokaFrame::ProcessSection(const QString& name, const QString& content) {
    Section* s = section(name);
    if (!s) return;
    // An empty result from SectionPageText means nothing to show: the panel is hidden and its
    // stored page dropped.
    const QString page = SectionPageText(content, *m_session.corpus, m_session.params);
    if (page.isEmpty()) {
        s->panel->hide();
        s->page.clear();
        return;
    }
    // The view is made once, on first content. Its link protocol is fixed then from the section
    // name.
    if (!s->view) {
        s->view = new TWebHtmlView(m_session.folders.temp(), s->panel);
        s->view->setObjectName(QStringLiteral("WB") + name);
        s->body->addWidget(s->view);
        const bool mainProtocol = usesMainProtocol(name);
        s->view->onBeforeNavigate = [this, mainProtocol](const QString& url) {
            return handleLinkSafely(url, mainProtocol);
        };
    }
    s->page = page;
    // The view is reloaded on every fill, even with unchanged content.
    s->view->LoadText(page);
    s->panel->show();
}

void TShlokaFrame::enlargeSection(const QString& name) {
    Section* s = section(name);
    if (!s) return;
    // Grows in visible steps; the text keeps its room once it has grown.
    auto* timer = new QTimer(this);
    // The target is fixed at click time. For example, height 20 with an amount of 100 and a step
    // of 30 grows 50, 80, 110, then 120.
    const int target = s->height + SectionEnlargeAmount(name);
    connect(timer, &QTimer::timeout, this, [this, s, timer, target] {
        s->height = std::min(target, s->height + EnlargeStep);
        applySectionSizes();
        // The timer also stops if the panel is hidden meanwhile. deleteLater defers the deletion,
        // so deleting from inside the timer's own slot is allowed.
        if (s->height >= target || s->panel->isHidden()) {
            timer->deleteLater();
            timer->stop();
            // The final fit can shrink this or other sections if the new height does not fit.
            CheckPanelSizeCorrectness();
        }
    });
    timer->start(10);
}

void TShlokaFrame::reduceSection(const QString& name) {
    Section* s = section(name);
    if (!s) return;
    // Reduction is immediate: the section drops to its header, and the fit spreads the freed room.
    s->height = kSectionHeaderHeight;
    CheckPanelSizeCorrectness();
}

int TShlokaFrame::availableHeight() const {
    // The result is the frame height, minus the size hints of the visible navigation, editor,
    // new-version and find bars, minus one splitter handle per visible panel.
    int h = height();
    for (const QWidget* bar : {m_navBar, m_editorBar, m_newVersionBar, m_findBar})
        if (!bar->isHidden()) h -= bar->sizeHint().height();
    // m_sectionArea always holds the splitter made in buildUi.
    auto* splitter = static_cast<QSplitter*>(m_sectionArea);
    for (const auto& s : m_sections)
        if (!s->panel->isHidden()) h -= splitter->handleWidth();
    return h;
}

std::vector<TSectionPanelSize> TShlokaFrame::panelSizes() const {
    std::vector<TSectionPanelSize> sizes;
    // There is one entry per Section, in m_sections order: wanted height, header height as the
    // minimum, and a shown flag. CheckPanelSizeCorrectness copies results back by the same index.
    for (const auto& s : m_sections) sizes.push_back({s->height, kSectionHeaderHeight, !s->panel->isHidden()});
    return sizes;
}

int TShlokaFrame::SizeOfFreeSpace() const { return FreeSpace(availableHeight(), panelSizes()); }

void TShlokaFrame::CheckPanelSizeCorrectness() {
    std::vector<TSectionPanelSize> sizes = panelSizes();
    // ShrinkSectionsToFit adjusts the heights in place, and they are written back to the records
    // by position.
    ShrinkSectionsToFit(sizes, availableHeight());
    for (size_t i = 0; i < m_sections.size(); ++i) m_sections[i]->height = sizes[i].height;
    applySectionSizes();
}

void TShlokaFrame::applySectionSizes() {
    auto* splitter = static_cast<QSplitter*>(m_sectionArea);
    // Hidden panels keep size 0 in the list, while their stored heights stay untouched.
    QList<int> sizes(splitter->count(), 0);
    int used = 0;
    for (const auto& s : m_sections) {
        const int idx = splitter->indexOf(s->panel);
        if (idx < 0 || s->panel->isHidden()) continue;
        sizes[idx] = s->height;
        used += s->height;
    }
    // The main view gets the rest, never below 0. For example, a 600 px splitter with shown panels
    // of 120 and 20 leaves 460 for the article.
    sizes[0] = std::max(0, splitter->height() - used);
    splitter->setSizes(sizes);
}

// -------------------------------------------------------------------- modes

void TShlokaFrame::SetArticleMode() {
    // Article mode brings the navigation bar back; the sections return with the next OpenArticle.
    ShowNavigationBar(true);
    // The editor bar belongs to editor mode only.
    m_editorBar->setVisible(m_session.redactormode);
}

void TShlokaFrame::SetBrowserMode() {
    ShowNavigationBar(false);
    m_editorBar->hide();
    // Browser mode hides all panels, but their stored heights remain for later.
    for (auto& s : m_sections) s->panel->hide();
}

// The mode is inferred from the navigation bar alone, so the ☰ button also switches it.
bool TShlokaFrame::IsBrowserMode() const { return m_navBar->isHidden(); }

void TShlokaFrame::HideFindBar(const QString& shownResults) {
    // The hidden state is recorded per page file and restored by showHistoryEntry. Article pages
    // have no file and are not recorded.
    if (!m_mainPageFile.isEmpty()) m_pagesWithoutFindBar.insert(m_mainPageFile, shownResults);
    setFindBarShown(false, shownResults);
}

void TShlokaFrame::setFindBarShown(bool shown, const QString& shownResults) {
    m_findBar->setVisible(shown);
    m_shownResultsLabel->setText(shownResults);
    // The shown-results bar appears only in place of the find bar, and only with text.
    m_shownResultsBar->setVisible(!shown && !shownResults.isEmpty());
}

void TShlokaFrame::ShowNavigationBar(bool show) {
    m_navBar->setVisible(show);
    updateNavigationButton();
}

void TShlokaFrame::updateNavigationButton() {
    m_btNavigation->setToolTip(m_navBar->isHidden() ? QStringLiteral("Показать панель навигации")
                                                    : QStringLiteral("Скрыть панель навигации"));
}

// -------------------------------------------------------------------- links

bool TShlokaFrame::handleLinkSafely(const QString& url, bool mainProtocol) {
    // Parse errors are caught here because this runs inside the web engine's navigation callback.
    try {
        return mainProtocol ? HandleMainLink(url) : HandleSectionLink(url);
    } catch (const EVelmarError& e) {
        // A malformed marker changes nothing; the page stays.
        showError(e.message());
        return true;
    }
}

bool TShlokaFrame::HandleMainLink(const QString& url) { return deferLink(ParseMainViewLink(url)); }

bool TShlokaFrame::HandleSectionLink(const QString& url) { return deferLink(ParseSectionViewLink(url)); }

bool TShlokaFrame::deferLink(const TViewLink& link) {
    // Links that do not cancel navigation are left to the view, which then follows them itself.
    if (!link.cancelsNavigation()) return false;
    // Acting may reload this very view: never inside the engine's callback.
    // The article is the one shown now, whatever happens before it runs.
    const int shown = m_shownArticleId;
    runDeferred([this, link, shown] { actOnLink(link, shown); });
    return true;
}

// With the frame as context, a pending call is dropped if the frame is destroyed first.
void TShlokaFrame::runDeferred(std::function<void()> f) { QTimer::singleShot(0, this, std::move(f)); }

void TShlokaFrame::actOnLink(const TViewLink& link, int shownId) {
    if (m_session.MainFormDestroyed) return;
    TCorpus& corpus = *m_session.corpus;
    switch (link.kind) {
    case TViewLinkKind::None:
    // These kinds need no action here; ShowRes is only cancelled.
    case TViewLinkKind::ShowRes:
        return;
    case TViewLinkKind::External:
        openExternal(link.text);
        return;
    case TViewLinkKind::ArtIdx:
        // The new tab gets the current highlight words as well as the article id.
        Q_EMIT openInNewTab(link.number, m_highlightwordslist);
        return;
    case TViewLinkKind::SrchTxt:
        Q_EMIT searchInNewTab(link.text);
        return;
    case TViewLinkKind::ArtId:
        OpenArticle(link.number);
        return;
    case TViewLinkKind::EditBmk:
        Q_EMIT editBookmark(link.number);
        return;
    case TViewLinkKind::DeleteHistory:
        // History is cleared in memory and saved. The page is redrawn even if saving failed, so it
        // matches memory, not the file.
        ClearReadingHistory(m_session.art_history);
        try {
            saveStringList(m_session.art_history, m_session.historyFile());
        } catch (const EVelmarError& e) {
            showError(e.message());
        }
        ShowHistoryPage();
        return;
    case TViewLinkKind::DeleteSrchHistory:
        m_session.srch_history.clear();
        try {
            saveStringList(m_session.srch_history, m_session.searchHistoryFile());
        } catch (const EVelmarError& e) {
            showError(e.message());
        }
        ShowSearchHistoryPage();
        return;
    case TViewLinkKind::SetDupe:
    case TViewLinkKind::UnsetDupe: {
        // The marks belong to the article whose page holds the link, not to
        // whatever id is typed in the id box.
        if (!corpus.GetArticleByID(shownId)) return;
        // Setting writes mark "1" for the other article and unsetting writes "0".
        const QString mark = link.kind == TViewLinkKind::SetDupe ? QStringLiteral("1") : QStringLiteral("0");
        try {
            SetDupeMarks(corpus, shownId, link.number, mark);
        } catch (const EVelmarError& e) {
            showError(e.message());
        }
        // The article is reopened even after an error, so the page shows what was actually stored,
        // without a version check.
        reopenShown(shownId);
        return;
    }
    case TViewLinkKind::EditLink:
        editLinkOf(shownId, link.number);
        return;
    case TViewLinkKind::RemLink:
        removeLinkOf(shownId, link.number);
        return;
    }
}

void TShlokaFrame::reopenShown(int id) {
    dont_check_new = true;
    OpenArticle(id);
    dont_check_new = false;
}

void TShlokaFrame::editLinkOf(int shownId, int otherId) {
    TCorpus& corpus = *m_session.corpus;
    // A target below 1 means the shown article has no link to otherId, and no dialog opens.
    const TLinkDialogValues before = LinkValues(corpus, shownId, otherId);
    if (before.target < 1) return;
    TfmiLinkEdit dialog(corpus, this);
    dialog.ShowMessage = ShowMessage;
    dialog.SetSource(shownId, false);
    dialog.setValues(before);
    // Unlike AddLinkCommand's check, this one passes otherId to LinkRefusal.
    dialog.Check = [&corpus, otherId](const TLinkDialogValues& v, int source) {
        return LinkRefusal(corpus, source, v, otherId);
    };
    // Cancel leaves the link as it was, both files untouched.
    if (!ExecLinkDialog || !ExecLinkDialog(dialog)) return;
    const TLinkDialogValues after = dialog.values();
    // Unchanged values write nothing and reopen nothing.
    if (after == before) return;
    try {
        EditArticleLink(corpus, shownId, otherId, after);
    } catch (const EVelmarError& e) {
        showError(e.message());
    }
    reopenShown(shownId);
    // The change list names the shown article, the old target and the new target; the old and new
    // target can be the same id.
    Q_EMIT articlesChanged({shownId, otherId, after.target}, false);
}

void TShlokaFrame::AddLinkCommand() {
    // The id is read before the modal dialog opens and is used for the whole command.
    const int shownId = m_shownArticleId;
    TCorpus& corpus = *m_session.corpus;
    if (!corpus.GetArticleByID(shownId)) return;
    TfmiLinkEdit dialog(corpus, this);
    dialog.ShowMessage = ShowMessage;
    dialog.Clear();
    dialog.SetSource(shownId, false);
    // Any selected text from the main or EncData view becomes the proposed link comment.
    dialog.edComment->setPlainText(GetSelectedCitateText(false));
    dialog.Check = [&corpus](const TLinkDialogValues& v, int source) { return LinkRefusal(corpus, source, v); };
    if (!ExecLinkDialog || !ExecLinkDialog(dialog)) return;
    const TLinkDialogValues v = dialog.values();
    bool added = false;
    try {
        added = AddArticleLink(corpus, shownId, v);
    } catch (const EVelmarError& e) {
        showError(e.message());
    }
    // Nothing is reopened or announced unless AddArticleLink reports the link as added.
    if (!added) return;
    reopenShown(shownId);
    Q_EMIT articlesChanged({shownId, v.target}, false);
}

// Returns the shown article with its self comments loaded. It returns nullptr on a generated page
// or after a load error, which has already been shown.
TZvSearchArticle* TShlokaFrame::shownArticleWithSelfComment() {
    TCorpus& corpus = *m_session.corpus;
    TZvSearchArticle* a = corpus.GetArticleByID(m_shownArticleId);
    if (!a) return nullptr;
    try {
        a->LoadSelfComments(corpus);
    } catch (const EVelmarError& e) {
        showError(e.message());
        return nullptr;
    }
    return a;
}

void TShlokaFrame::EditSelfCommentCommand() {
    const int shownId = m_shownArticleId;
    TCorpus& corpus = *m_session.corpus;
    TZvSearchArticle* a = shownArticleWithSelfComment();
    if (!a) return;
    TfmSelfComments dialog(this);
    // SelfCommentProposal combines the stored comment with any selected text.
    dialog.setText(SelfCommentProposal(a->selfcomments, GetSelectedCitateText(false)));
    if (!ExecSelfCommentsDialog || !ExecSelfCommentsDialog(dialog)) return;
    try {
        SetSelfComment(corpus, shownId, dialog.text());
    } catch (const EVelmarError& e) {
        showError(e.message());
    }
    // Only the sections are rebuilt. The main page is not reloaded, since the self comment lives
    // in its own section.
    SetOtherSections(shownId);
    Q_EMIT articlesChanged({shownId}, true);
}

void TShlokaFrame::DeleteSelfCommentCommand() {
    const int shownId = m_shownArticleId;
    TCorpus& corpus = *m_session.corpus;
    TZvSearchArticle* a = shownArticleWithSelfComment();
    if (!a) return;
    // Nothing to delete: no question.
    if (a->selfcomments.trimmed().isEmpty()) return;
    if (!ConfirmQuery || !ConfirmQuery(QStringLiteral("Удалить комментарий?"))) return;
    try {
        DeleteSelfComment(corpus, shownId);
    } catch (const EVelmarError& e) {
        showError(e.message());
    }
    SetOtherSections(shownId);
    Q_EMIT articlesChanged({shownId}, true);
}

void TShlokaFrame::OpenTemplate(int i) {
    const QList<TTemplateShortcut>& shortcuts = TemplateShortcuts();
    // Templates need an existing article, so nothing opens on generated or missing-article pages.
    if (i < 0 || i >= shortcuts.size() || !m_session.corpus->GetArticleByID(m_shownArticleId)) return;
    openExternal(TemplateEditAddress(m_session.params, QString::fromUtf16(shortcuts[i].templ), m_shownArticleId));
}

void TShlokaFrame::removeLinkOf(int shownId, int otherId) {
    TCorpus& corpus = *m_session.corpus;
    TZvSearchArticle* a = corpus.GetArticleByID(shownId);
    // A failure to obtain the link list ends the command silently.
    if (!a || !a->EnsureIntraLinks(corpus)) return;
    const TArticleLink* lnk = a->GetLinkTo(otherId);
    if (!lnk) return;
    if (!MessageQuery || !MessageQuery(QStringLiteral("Удалить связь?"))) return;
    try {
        // Looked up again: the list may have been reread while the question was open.
        a->RemoveLink(corpus, a->GetLinkTo(otherId));
    } catch (const EVelmarError& e) {
        showError(e.message());
    }
    reopenShown(shownId);
    Q_EMIT articlesChanged({shownId, otherId}, false);
}

void TShlokaFrame::showError(const QString& text) {
    // With ShowMessage empty, errors are dropped silently.
    if (ShowMessage) ShowMessage(text);
}

// ------------------------------------------------------- print and export

void TShlokaFrame::PrintDocument() { m_view->Print(); }

void TShlokaFrame::OpenInEncyclopedia() {
    const TZvSearchArticle* a = m_session.corpus->GetArticleByID(m_shownArticleId);
    if (!a) return;
    // The address comes from the article's wiki name and the session parameters.
    openExternal(WikiPageAddress(m_session.params, a->GetWikiArticleName(false)));
}

void TShlokaFrame::openExternal(const QString& url) {
    // An empty OpenExternally does nothing; only a false result reports the failure on the status
    // bar.
    if (OpenExternally && !OpenExternally(url)) Q_EMIT statusText(0, QStringLiteral("Не удалось запустить браузер"));
}

QString TShlokaFrame::saveSourceToTemp() const {
    // The empty infix gives the plain generated name; a write error throws to the caller.
    const QString fn = GeneratePageName(m_session.folders, QString());
    writeFileAtomically(fn, toCp1251(m_view->PageSource()));
    return fn;
}

void TShlokaFrame::ExportCurrentTextToHtml() {
    try {
        const QString fn = saveSourceToTemp();
        // After export the written file becomes m_mainPageFile, so OpenInWord later opens it
        // instead of writing another.
        m_view->Navigate(fn);
        m_mainPageFile = fn;
        m_view->SaveAs();
    } catch (const EVelmarError& e) {
        showError(e.message());
    }
}

QString TShlokaFrame::wordProcessor(QStringList& args) {
    // lowriter is tried first. soffice needs --writer added to args, and args stays untouched
    // otherwise. An empty result means neither is on PATH.
    if (const QString w = QStandardPaths::findExecutable(QStringLiteral("lowriter")); !w.isEmpty()) return w;
    if (const QString s = QStandardPaths::findExecutable(QStringLiteral("soffice")); !s.isEmpty()) {
        args << QStringLiteral("--writer");
        return s;
    }
    return QString();
}

void TShlokaFrame::OpenInWord(const QString& fn) {
    QStringList args;
    const QString program = wordProcessor(args);
    if (program.isEmpty()) {
        showError(QStringLiteral("Word не установлен!"));
        return;
    }
    QString file = fn;
    try {
        // An explicit name wins, then the current page file; only article pages have neither, so
        // their source is written to a new temp file.
        if (file.isEmpty()) file = !m_mainPageFile.isEmpty() ? m_mainPageFile : saveSourceToTemp();
    } catch (const EVelmarError& e) {
        showError(e.message());
        return;
    }
    args << file;
    // The process is detached and outlives the frame; whether it started is not checked.
    QProcess::startDetached(program, args);
}

// The main view's selection comes first, then a shown EncData view. Cites is tried only when
// extended is true. The result is empty when nothing is selected anywhere.
QString TShlokaFrame::GetSelectedCitateText(bool extended) const {
    QString s = m_view->SelectedText();
    if (!s.isEmpty()) return s;
    if (const Section* enc = section(QStringLiteral("EncData")); enc && enc->view && !enc->panel->isHidden()) {
        s = enc->view->SelectedText();
        if (!s.isEmpty()) return s;
    }
    if (extended) {
        if (const Section* c = section(QStringLiteral("Cites")); c && c->view && !c->panel->isHidden())
            return c->view->SelectedText();
    }
    return QString();
}

}  // namespace velmar::ui
