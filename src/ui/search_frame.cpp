/*
 * Builds and drives the search panel, shown either docked in the main window or inside a separate
 * search window. The widgets are a view of a TSearchPanelModel: ReadSwitches copies the widgets
 * into the model before a search, runSearch calls the model while showing progress, and ShowModel
 * copies the model back and refills the result list, the grouped tree and the spelling-variants
 * list. The m_filling flag is raised while widgets are set from the model, so their change
 * handlers neither write back nor redraw again. Result rows point at results the model holds,
 * which is why the list is emptied before each search. Commands over the results add them to the
 * collection or bookmark panel, open them in tabs or start drags.
 */
#include "ui/search_frame.h"

#include "common/errors.h"
#include "common/text_file.h"
#include "corpus/corpus.h"
#include "search/search_panel_excerpts.h"
#include "shell/session.h"
#include "ui/advanced_search_dialog.h"
#include "ui/drag_start.h"
#include "ui/elided_label.h"
#include "ui/flow_layout.h"
#include "ui/link_label.h"
#include "ui/bookmark_panel.h"
#include "ui/main_window.h"
#include "ui/podborka_panel.h"
#include "ui/search_window.h"
#include "ui/shloka_frame.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDrag>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <utility>

namespace velmar::ui {

namespace {

// Tree items keep their result pointer under this role, and group items keep null.
constexpr int kResultRole = Qt::UserRole + 1;

// A result list or tree cuts names that are wider than the panel: such a
// row shows its whole name as a tooltip.
bool showCutRowName(QAbstractItemView* view, QEvent* e) {
    // Every tooltip event of the view is answered here and true is returned, so the view's default
    // item tooltip never shows. Other events pass on.
    if (e->type() != QEvent::ToolTip) return false;
    auto* help = static_cast<QHelpEvent*>(e);
    const QModelIndex index = view->indexAt(help->pos());
    const QString text = index.data(Qt::DisplayRole).toString();
    const QRect cell = view->visualRect(index);
    // The visible width of the cell, clipped to the viewport. For example, a cell from 10 to 200
    // in a viewport 150 wide gives 140. A text 130 wide with a margin of 1 needs 130+2+4 = 136,
    // which fits, so the tip is hidden.
    const int room = std::min(cell.right(), view->viewport()->width()) - cell.left();
    // The icon and the margins of the row take a little of the cell.
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin);
    const int needed = view->fontMetrics().horizontalAdvance(text) + 2 * margin + 4;
    // An invalid index, such as empty space under the mouse, hides any tip.
    if (index.isValid() && needed > room)
        QToolTip::showText(help->globalPos(), text, view->viewport(), cell);
    else
        QToolTip::hideText();
    return true;
}

// A row of the result list whose caption is made when the list first asks
// for it, that is when the row comes on screen: a search may find tens of
// thousands of articles, and only a screenful is ever shown at once. The
// list is emptied before a search frees the results its rows point to.
class ResultListItem : public QListWidgetItem {
public:
    // The item does not own the result. A null result falls back to the item's own stored text.
    explicit ResultListItem(TZvSearchResult* result) : m_result(result) {}
    QVariant data(int role) const override {
        if (role == Qt::DisplayRole && m_result) return m_result->caption();
        return QListWidgetItem::data(role);
    }

private:
    TZvSearchResult* m_result;
};

}  // namespace

// --- the panel ---

TfrSearchFrame::TfrSearchFrame(TSearchUi& ui, bool inSearchWindow, QWidget* parent)
    : QWidget(parent), m_ui(ui), m_inSearchWindow(inSearchWindow) {
    TSession& s = ui.session;
    m_model = std::make_unique<TSearchPanelModel>(*s.corpus, s.params, ui.advancedState, s.srch_history, &s.WordIndex,
                                                  s.morphology.get(), inSearchWindow);
    // The model's progress goes to the progress strip while a search runs.
    m_model->onProgress = [this](int percent) { progress(QStringLiteral("Выполняется поиск ..."), percent); };
    // A plain message box, in place until ShowMessage is replaced.
    ShowMessage = [this](const QString& m) { QMessageBox::information(this, QStringLiteral("Внимание"), m); };
    buildUi();
    // ShowModel needs every widget made by buildUi. It then shows the model's state, including any
    // results the model already holds.
    ShowModel();
}

TfrSearchFrame::~TfrSearchFrame() = default;

void TfrSearchFrame::buildUi() {
    // The object name tells a search window's panel apart from the docked one.
    setObjectName(m_inSearchWindow ? QStringLiteral("frSearchWindow") : QStringLiteral("frSearch"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(4, 2, 2, 2);
    root->setSpacing(2);

    // The heading row, the search box and the group switches, which wrap
    // to further rows when the panel is narrow.
    m_top = new QWidget(this);
    auto* top = new QVBoxLayout(m_top);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(2);
    auto* headRow = new QHBoxLayout;
    lbHeading = new QLabel(QStringLiteral("<b>Поиск</b>"), m_top);
    imgHelp = new QToolButton(m_top);
    imgHelp->setObjectName(QStringLiteral("imgHelp"));
    imgHelp->setAutoRaise(true);
    imgHelp->setIcon(style()->standardIcon(QStyle::SP_MessageBoxQuestion));
    imgHelp->setToolTip(SearchHelpCaption());
    connect(imgHelp, &QToolButton::clicked, this, [this] { OpenHelpPage(); });
    imgClose = new QToolButton(m_top);
    imgClose->setObjectName(QStringLiteral("imgCloseSrchPanel"));
    imgClose->setAutoRaise(true);
    imgClose->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    // Only the docked panel shows this close button. Clicking it turns the search panel off
    // through the view menu item and reapplies the view.
    imgClose->setVisible(!m_inSearchWindow);
    connect(imgClose, &QToolButton::clicked, this, [this] {
        if (TZvMainForm* w = m_ui.parentform) {
            w->miSrchOff->setChecked(true);
            w->SetViewParams();
        }
    });
    headRow->addWidget(lbHeading);
    headRow->addWidget(imgHelp);
    headRow->addStretch(1);
    headRow->addWidget(imgClose);
    top->addLayout(headRow);

    auto* boxRow = new QHBoxLayout;
    edSimpleSearch = new QLineEdit(m_top);
    edSimpleSearch->setObjectName(QStringLiteral("edSimpleSearch"));
    connect(edSimpleSearch, &QLineEdit::returnPressed, this, &TfrSearchFrame::SimpleSearch);
    // The model keeps what is typed, so that redrawing the panel after a
    // switch over the results never puts the last query back into the box.
    connect(edSimpleSearch, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (!m_filling) m_model->edSimpleSearch = t;
    });
    btSearch = new QPushButton(QStringLiteral("Поиск"), m_top);
    connect(btSearch, &QPushButton::clicked, this, &TfrSearchFrame::SimpleSearch);
    boxRow->addWidget(edSimpleSearch, 1);
    boxRow->addWidget(btSearch);
    top->addLayout(boxRow);

    // The boxes keep the model's order; where they stand is the layout's.
    auto* groupRow = new TFlowLayout(nullptr, 8, 2);
    // There is one check box per model group box, in the model's order. ReadSwitches and ShowModel
    // pair them by index.
    for (const TSearchGroupBox& b : m_model->groupBoxes) {
        auto* box = new QCheckBox(b.caption, m_top);
        box->setObjectName(QStringLiteral("cbGroup%1").arg(b.group));
        box->setToolTip(b.hint);
        box->setChecked(b.checked);
        // Toggling writes straight into the model without searching, and the next search reads it.
        connect(box, &QCheckBox::toggled, this, [this, g = b.group](bool on) { m_model->setGroupChecked(g, on); });
        groupRow->addWidget(box);
        groupBoxes.push_back(box);
    }
    top->addLayout(groupRow);
    root->addWidget(m_top);

    auto* linkRow = new QHBoxLayout;
    lbAdvancedSearch = new TLinkLabel(QStringLiteral("Расширенный поиск"), QUrl(), this);
    connect(lbAdvancedSearch, &TLinkLabel::clicked, this, &TfrSearchFrame::AdvancedSearch);
    linkRow->addWidget(lbAdvancedSearch);
    linkRow->addStretch(1);
    root->addLayout(linkRow);

    btNewWindow = new QPushButton(QStringLiteral("Открыть результаты в новом окне"), this);
    connect(btNewWindow, &QPushButton::clicked, this, &TfrSearchFrame::OpenResultsInNewWindow);
    root->addWidget(btNewWindow);

    cbMorphology = new TElidedCheckBox(QStringLiteral("учитывать морфологию при поиске"), this);
    cbMorphology->setObjectName(QStringLiteral("cbMorphology"));
    connect(cbMorphology, &QCheckBox::toggled, this, [this](bool on) { m_model->morphology = on; });
    root->addWidget(cbMorphology);

    lbDescription = new QLabel(this);
    lbDescription->setWordWrap(true);
    lbDescription->setTextFormat(Qt::PlainText);
    root->addWidget(lbDescription);

    // The switches over the results and the count; the count goes to a row
    // of its own when the panel is narrow.
    auto* bar = new TFlowLayout(nullptr, 1, 2);
    // Makes one tool button on the switch bar. The checkable ones are toggles that ShowModel keeps
    // in step with the model.
    auto tool = [&](const QString& name, const QString& hint, QStyle::StandardPixmap icon, bool checkable) {
        auto* b = new QToolButton(this);
        b->setObjectName(name);
        b->setToolTip(hint);
        b->setIcon(style()->standardIcon(icon));
        b->setCheckable(checkable);
        b->setAutoRaise(true);
        bar->addWidget(b);
        return b;
    };
    btGrouping = tool(QStringLiteral("btGrouping"), QStringLiteral("Отображать результат одним списком либо группировать по книгам"),
                      QStyle::SP_FileDialogDetailedView, true);
    btSortByDate = tool(QStringLiteral("btSortByDate"), QStringLiteral("Упорядочить письма по дате"),
                        QStyle::SP_FileDialogInfoView, true);
    btHideDuplicates = tool(QStringLiteral("btHideDuplicates"), QStringLiteral("Не показывать похожие письма"),
                            QStyle::SP_DialogDiscardButton, true);
    btExcerpts = tool(QStringLiteral("btExcerpts"), QStringLiteral("Показать результаты поиска с вхождениями текста"),
                      QStyle::SP_FileDialogContentsView, false);
    btCopyToPodborka = tool(QStringLiteral("btCopyToPodborka"), QStringLiteral("Скопировать результаты поиска в подборку"),
                            QStyle::SP_DialogSaveButton, false);
    btCopyToZakl = tool(QStringLiteral("btCopyToZakl"), QStringLiteral("Скопировать результаты поиска в закладки"),
                        QStyle::SP_DirLinkIcon, false);
    btVariants = tool(QStringLiteral("btVariants"), QStringLiteral("Показать/скрыть панель вариантов написания"),
                      QStyle::SP_FileDialogListView, true);
    lbCount = new TElidedLabel(this);
    lbCount->setObjectName(QStringLiteral("lbCount"));
    lbCount->setContentsMargins(4, 0, 0, 0);
    bar->addWidget(lbCount);
    root->addLayout(bar);
    // Both copy buttons stay off until setViewVisibility finds results.
    btCopyToPodborka->setEnabled(false);
    btCopyToZakl->setEnabled(false);
    connect(btCopyToPodborka, &QToolButton::clicked, this, &TfrSearchFrame::CopyResultsToPodborka);
    connect(btCopyToZakl, &QToolButton::clicked, this, &TfrSearchFrame::CopyResultsToBookmarks);
    connect(btGrouping, &QToolButton::toggled, this, &TfrSearchFrame::onGroupingToggled);
    // Each toggle handler ignores changes made by ShowModel (m_filling). Otherwise it changes the
    // model and redraws the panel at once, without a new search.
    connect(btSortByDate, &QToolButton::toggled, this, [this](bool down) {
        if (m_filling) return;
        m_model->SetSortByDate(down);
        ShowModel();
    });
    connect(btHideDuplicates, &QToolButton::toggled, this, [this](bool down) {
        if (m_filling) return;
        m_model->SetHideDuplicates(down);
        ShowModel();
    });
    connect(btExcerpts, &QToolButton::clicked, this, [this] { OpenHTMLView(); });
    connect(btVariants, &QToolButton::toggled, this, [this](bool down) {
        if (m_filling) return;
        m_model->SetVariantsPanelVisible(down);
        ShowModel();
    });

    pnProgress = new QWidget(this);
    auto* pl = new QHBoxLayout(pnProgress);
    pl->setContentsMargins(0, 0, 0, 0);
    lbProgress = new QLabel(pnProgress);
    pbProgress = new QProgressBar(pnProgress);
    pbProgress->setRange(0, 100);
    pl->addWidget(lbProgress);
    pl->addWidget(pbProgress, 1);
    pnProgress->hide();
    root->addWidget(pnProgress);

    lbResults = new QListWidget(this);
    lbResults->setObjectName(QStringLiteral("lbResults"));
    // Tens of thousands of rows: one height for all spares measuring each.
    lbResults->setUniformItemSizes(true);
    // Names wider than the panel are cut, not scrolled to.
    lbResults->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lbResults->setTextElideMode(Qt::ElideRight);
    // The viewport filter sees mouse presses, moves and tooltips, and the list filter sees keys
    // (Delete, Ctrl+D).
    lbResults->viewport()->installEventFilter(this);
    lbResults->installEventFilter(this);
    connect(lbResults, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // Alt held is the start of a drag, not a click.
        if (QApplication::keyboardModifiers() & Qt::AltModifier) return;
        const int row = lbResults->row(item);
        // A widget row index matches the model's listRows index, because fillList adds one item
        // per row in order.
        if (row >= 0 && row < m_model->listRows.size()) OpenResult(m_model->listRows[row].result);
    });
    tvResults = new QTreeWidget(this);
    tvResults->setObjectName(QStringLiteral("tvResults"));
    tvResults->setHeaderHidden(true);
    tvResults->setUniformRowHeights(true);
    tvResults->setColumnCount(1);
    tvResults->installEventFilter(this);
    tvResults->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tvResults->setTextElideMode(Qt::ElideRight);
    tvResults->viewport()->installEventFilter(this);
    connect(tvResults, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        // Top-level items never open on a double click. A child with no result opens nothing,
        // because OpenResult ignores null.
        if (item->parent()) OpenResult(resultOf(item));
    });
    root->addWidget(lbResults, 1);
    root->addWidget(tvResults, 1);

    acAddToPodborka = new QAction(QStringLiteral("Добавить в подборку"), this);
    acAddToPodborka->setObjectName(QStringLiteral("acAddResultToPodborka"));
    // Shown in the menu; the key itself is taken in the result views (see
    // eventFilter), since Ctrl+D elsewhere adds the open article.
    acAddToPodborka->setShortcut(QKeySequence(QStringLiteral("Ctrl+D")));
    acAddToPodborka->setShortcutContext(Qt::WidgetShortcut);
    acAddToPodborka->setEnabled(false);
    connect(acAddToPodborka, &QAction::triggered, this, &TfrSearchFrame::AddResultToPodborka);
    acAddToZakl = new QAction(QStringLiteral("Добавить в закладки"), this);
    acAddToZakl->setObjectName(QStringLiteral("acAddToZakl"));
    // Ctrl+T belongs to the window (a new tab); this one works in the
    // result views, and the menu shows it.
    acAddToZakl->setShortcut(QKeySequence(QStringLiteral("Ctrl+B")));
    acAddToZakl->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    acAddToZakl->setEnabled(false);
    connect(acAddToZakl, &QAction::triggered, this, &TfrSearchFrame::AddResultToBookmarks);
    // Only the bookmark action is attached to the views, so Ctrl+B fires from them. Both actions
    // appear in the context menu.
    for (QWidget* v : {static_cast<QWidget*>(lbResults), static_cast<QWidget*>(tvResults)}) {
        v->addAction(acAddToZakl);
        v->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(v, &QWidget::customContextMenuRequested, this, [this, v](const QPoint& pos) {
            QMenu menu(this);
            menu.addAction(acAddToPodborka);
            menu.addAction(acAddToZakl);
            menu.exec(v->mapToGlobal(pos));
        });
    }

    pnVariants = new QWidget(this);
    pnVariants->setObjectName(QStringLiteral("pnVariants"));
    auto* vl = new QVBoxLayout(pnVariants);
    vl->setContentsMargins(0, 0, 0, 0);
    auto* vh = new QHBoxLayout;
    vh->addWidget(new TElidedLabel(QStringLiteral("Варианты написания"), pnVariants), 1);
    imgCloseVariants = new QToolButton(pnVariants);
    imgCloseVariants->setAutoRaise(true);
    imgCloseVariants->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    // Unchecking btVariants runs its toggled handler, which hides the panel through the model.
    connect(imgCloseVariants, &QToolButton::clicked, this, [this] { btVariants->setChecked(false); });
    vh->addWidget(imgCloseVariants);
    vl->addLayout(vh);
    lbVariants = new QListWidget(pnVariants);
    lbVariants->setObjectName(QStringLiteral("lbVariants"));
    lbVariants->setSelectionMode(QAbstractItemView::ExtendedSelection);
    connect(lbVariants, &QListWidget::itemSelectionChanged, this, &TfrSearchFrame::onVariantSelection);
    // Scrolling changes which variant rows are on screen, and the model is told.
    connect(lbVariants->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { markDisplayedVariants(); });
    lbVariants->viewport()->installEventFilter(this);
    lbVariants->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lbVariants->setTextElideMode(Qt::ElideRight);
    vl->addWidget(lbVariants, 1);
    auto* note = new TElidedLabel(QStringLiteral("группировка клавишами Ctrl или Shift"), pnVariants);
    vl->addWidget(note);
    pnVariants->hide();
    root->addWidget(pnVariants, 1);
}

// Drag start gets mouse events first, then the tooltip check, then variant visibility and finally
// keys. A handler that returns true stops the later ones.
bool TfrSearchFrame::eventFilter(QObject* watched, QEvent* e) {
    if (lbResults && watched == lbResults->viewport() && startResultDrag(lbResults, e)) return true;
    if (tvResults && watched == tvResults->viewport() && startResultDrag(tvResults, e)) return true;
    for (QAbstractItemView* v : {static_cast<QAbstractItemView*>(lbResults), static_cast<QAbstractItemView*>(tvResults),
                                 static_cast<QAbstractItemView*>(lbVariants)})
        if (v && watched == v->viewport() && showCutRowName(v, e)) return true;
    // Resizing or showing the variants list changes which rows are on screen.
    if (lbVariants && watched == lbVariants->viewport() && (e->type() == QEvent::Resize || e->type() == QEvent::Show))
        markDisplayedVariants();
    const bool inResults = watched == lbResults || watched == tvResults;
    // Ctrl+D is claimed at ShortcutOverride, so the window's own Ctrl+D shortcut does not fire. It
    // is acted on only at the KeyPress that follows. Other modifier sets, such as Ctrl+Shift+D,
    // pass on.
    if (inResults && (e->type() == QEvent::ShortcutOverride || e->type() == QEvent::KeyPress)) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_D && k->modifiers() == Qt::ControlModifier) {
            e->accept();
            if (e->type() == QEvent::KeyPress) AddResultToPodborka();
            return true;
        }
    }
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (watched == lbResults && k->key() == Qt::Key_Delete) {
            removeListRow(lbResults->currentRow());
            return true;
        }
        // In the tree the period key removes the current item. The key is consumed even with no
        // current item.
        if (watched == tvResults && k->key() == Qt::Key_Period) {
            if (QTreeWidgetItem* item = tvResults->currentItem()) removeTreeItem(item);
            return true;
        }
        // Enter opens the current result. On a top-level item it does nothing but is still
        // consumed.
        if (watched == tvResults && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
            QTreeWidgetItem* item = tvResults->currentItem();
            if (item && item->parent()) OpenResult(resultOf(item));
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

// --- searching ---

void TfrSearchFrame::ReadSwitches() {
    // Copies every widget into the model, so a search uses exactly what is on screen.
    m_model->edSimpleSearch = edSimpleSearch->text();
    m_model->morphology = cbMorphology->isChecked();
    m_model->sortLettersByDate = btSortByDate->isChecked();
    m_model->hideSimilarLetters = btHideDuplicates->isChecked();
    m_model->variantsPanelVisible = btVariants->isChecked();
    // Index i names the same group in both vectors, because buildUi made the boxes in the model's
    // order.
    for (size_t i = 0; i < groupBoxes.size(); ++i)
        m_model->setGroupChecked(m_model->groupBoxes[i].group, groupBoxes[i]->isChecked());
}

void TfrSearchFrame::runSearch(const std::function<TSearchOutcome()>& search) {
    // The rows point to results the search is about to free; ShowModel fills
    // the list again whatever the search does.
    lbResults->clear();
    TWordsIndex& index = m_ui.session.WordIndex;
    if (index.terms.preparing()) {
        // A search right after the start waits for the term index read
        // beside it (as the search itself would); the strip says why nothing
        // happens meanwhile. The word index is waited for only by what
        // needs it: the variants panel.
        progress(QStringLiteral("Загружается индекс ..."), 0);
        TArticleSet changed;
        index.terms.Prepare(*m_ui.session.corpus, changed);
    }
    progress(QStringLiteral("Выполняется поиск ..."), 0);
    // An EVelmarError from the search hides the strip, redraws the panel (the list was emptied)
    // and shows the message. No outcome is applied.
    TSearchOutcome outcome;
    try {
        outcome = search();
    } catch (const EVelmarError& e) {
        endProgress();
        ShowModel();
        ShowMessage(e.message());
        return;
    }
    progress(QStringLiteral("Выполняется поиск ..."), 100);
    // The model is shown before the outcome is applied, because the outcome may open the first
    // result in a tab.
    ShowModel();
    endProgress();
    ApplyOutcome(outcome);
}

void TfrSearchFrame::SimpleSearch() {
    ReadSwitches();
    runSearch([this] { return m_model->SimpleSearch(); });
}

void TfrSearchFrame::AdvancedSearch() {
    ReadSwitches();
    // The model prepares the advanced state before the dialog shows it. A cancelled dialog reads
    // nothing back and runs no search.
    m_model->PrepareAdvancedSearch();
    TfmAdvancedSearch* dialog = m_ui.fmAdvancedSearch();
    dialog->ApplyToForm();
    if (m_ui.execAdvancedSearch(*dialog) != QDialog::Accepted) return;
    dialog->ReadFromForm();
    runSearch([this] { return m_model->DoSearch(); });
}

void TfrSearchFrame::OpenResultsInNewWindow() {
    ReadSwitches();
    TfmSearchPanel* w = m_ui.CreateSearchWindow(true);
    TfrSearchFrame* other = w->frame;
    // The search runs in the new window's panel over that panel's model, while this model supplies
    // the query.
    other->runSearch([this, other] { return m_model->SearchInNewWindow(other->model()); });
    // Puts this model's query text back in the box after the other panel's search.
    edSimpleSearch->setText(m_model->edSimpleSearch);
}

void TfrSearchFrame::ApplyOutcome(const TSearchOutcome& outcome) {
    // searched is emitted only when a search actually ran. In a search window the caption then
    // follows the model.
    if (outcome.searched) Q_EMIT searched();
    if (m_inSearchWindow && outcome.searched) Q_EMIT windowCaptionChanged(m_model->windowCaption);
    TZvMainForm* w = m_ui.parentform;
    if (!w) return;
    // openFirst opens one result directly, in a new tab when newTab is set.
    if (outcome.openFirst) {
        if (outcome.newTab) w->AddNewTab(false);
        OpenResult(outcome.openFirst);
    }
    if (outcome.openExcerptPage) OpenHTMLView();
}

void TfrSearchFrame::OpenResult(TZvSearchResult* r) {
    if (!r || !m_ui.parentform) return;
    // This panel becomes the last active one before the article opens with the model's highlight
    // words.
    m_ui.lastActive = this;
    m_ui.parentform->FindAndOpen(r->art_id, m_model->highlightList());
}

TShlokaFrame* TfrSearchFrame::OpenHTMLView() {
    if (!m_ui.parentform) return nullptr;
    // The excerpt page starts at result 0.
    const TExcerptPage page = velmar::OpenHTMLView(m_model->locdata, *m_ui.session.corpus, 0);
    TShlokaFrame* f = m_ui.parentform->AddNewTab(false);
    f->SetSearchList(page.highlight);
    f->srch_html_idx0 = page.firstIndex;
    f->srch_html_idx1 = page.lastIndex;
    // An empty search still marks the tab as a result page.
    if (f->srch_html_idx0 < 0) f->srch_html_idx0 = 0;
    f->ShowPage(page.html, -1, page.caption);
    f->SetBrowserMode();  // a page of excerpts has no book or article to step through
    // The find bar is hidden and given a label built from the page's result label and its first
    // and last indices.
    f->HideFindBar(ShownResultsText(page.resultLabel, page.firstIndex, page.lastIndex));
    return f;
}

TShlokaFrame* TfrSearchFrame::OpenHelpPage() {
    if (!m_ui.parentform) return nullptr;
    const QString file = SearchHelpFile(m_ui.session.folders);
    QString html;
    try {
        // If the help file cannot be read, the message is shown and no tab opens.
        html = MyReadFile(file);
    } catch (const EVelmarError& e) {
        ShowMessage(e.message());
        return nullptr;
    }
    TShlokaFrame* f = m_ui.parentform->AddNewTab(false);
    f->ShowPage(html, -1, SearchHelpCaption());
    f->SetBrowserMode();
    f->HideFindBar();
    return f;
}

// --- saved search ---

void TfrSearchFrame::SaveSearch(const QString& fileName) { m_model->SaveSearch(fileName); }

void TfrSearchFrame::LoadSearch(const QString& fileName) {
    // The loaded search shows at once, while saving needs no redraw.
    m_model->LoadSearch(fileName);
    ShowModel();
}

// --- showing the model ---

void TfrSearchFrame::ShowModel() {
    m_filling = true;
    // setText runs only on a change, so an unchanged query keeps its cursor and undo history.
    if (edSimpleSearch->text() != m_model->edSimpleSearch) edSimpleSearch->setText(m_model->edSimpleSearch);
    cbMorphology->setChecked(m_model->morphology);
    btGrouping->setChecked(m_model->groupedView());
    btSortByDate->setChecked(m_model->sortLettersByDate);
    btHideDuplicates->setChecked(m_model->hideSimilarLetters);
    btVariants->setChecked(m_model->variantsPanelVisible);
    for (size_t i = 0; i < groupBoxes.size(); ++i) groupBoxes[i]->setChecked(m_model->groupBoxes[i].checked);
    lbDescription->setText(m_model->briefInfo);
    m_filling = false;
    // The lists are filled after m_filling drops. fillVariants raises it again for itself.
    fillList();
    fillTree();
    fillVariants();
    setViewVisibility();
    showCount();
}

void TfrSearchFrame::fillList() {
    lbResults->clear();
    // Each row gets a lazy item, whose caption is computed only when the row is drawn.
    for (const TSearchListRow& row : m_model->listRows) lbResults->addItem(new ResultListItem(row.result));
}

void TfrSearchFrame::fillTree() {
    tvResults->clear();
    // The recursive std::function lets the lambda call itself. Children are added before their
    // parent's expanded state is set.
    std::function<void(QTreeWidgetItem*, const TSearchTreeNode&)> add = [&](QTreeWidgetItem* item,
                                                                             const TSearchTreeNode& node) {
        item->setText(0, node.caption);
        // The pointer is kept as an integer in the item and turned back by resultOf. A group
        // stores null.
        item->setData(0, kResultRole, QVariant::fromValue(quintptr(node.result)));
        for (const TSearchTreeNode& child : node.children) add(new QTreeWidgetItem(item), child);
        item->setExpanded(node.expanded);
    };
    for (const TSearchTreeNode& top : m_model->tree) {
        auto* item = new QTreeWidgetItem(tvResults);
        add(item, top);
    }
}

void TfrSearchFrame::fillVariants() {
    m_filling = true;
    lbVariants->clear();
    for (const TVariantRow& row : m_model->variantRows) {
        auto* item = new QListWidgetItem(row.text, lbVariants);
        // Rows not yet on screen count as selected while the model says so.
        item->setSelected(row.displayed ? row.selected : m_model->inistate);
    }
    pnVariants->setVisible(m_model->variantsPanelVisible);
    m_filling = false;
    // Called after the flag drops, because markDisplayedVariants does nothing while m_filling is
    // set.
    markDisplayedVariants();
}

void TfrSearchFrame::setViewVisibility() {
    const bool grouped = m_model->groupedView();
    // The grouping is one setting for every panel: another panel may have
    // switched it since this one last showed its results.
    const bool filling = std::exchange(m_filling, true);
    btGrouping->setChecked(grouped);
    m_filling = filling;
    tvResults->setVisible(grouped);
    lbResults->setVisible(!grouped);
    // The copy and add commands are enabled only when the current view holds at least one result.
    const bool any = !resultArticles().empty();
    btCopyToPodborka->setEnabled(any);
    acAddToPodborka->setEnabled(any);
    btCopyToZakl->setEnabled(any);
    acAddToZakl->setEnabled(any);
}

std::vector<int> TfrSearchFrame::resultArticles() const {
    std::vector<int> ids;
    // The list view reads the flat rows. The grouped view walks the tree depth-first, parents
    // before children, and skips nodes with no result.
    if (!m_model->groupedView()) {
        for (const TSearchListRow& row : m_model->listRows)
            if (row.result) ids.push_back(row.result->art_id);
        return ids;
    }
    std::function<void(const TSearchTreeNode&)> walk = [&](const TSearchTreeNode& n) {
        if (n.result) ids.push_back(n.result->art_id);
        for (const TSearchTreeNode& c : n.children) walk(c);
    };
    for (const TSearchTreeNode& top : m_model->tree) walk(top);
    return ids;
}

void TfrSearchFrame::CopyResultsToBookmarks() {
    const std::vector<int> ids = resultArticles();
    if (ids.empty()) return;
    // The bookmarks are labelled with the search's initial string, or with the box's text when
    // that is blank.
    QString query = m_model->locdata.InitialSrchString.trimmed();
    if (query.isEmpty()) query = edSimpleSearch->text().trimmed();
    m_ui.parentform->bookmarkPanel->CopyResultsToBookmarks(ids, query);
}

void TfrSearchFrame::CopyResultsToPodborka() {
    std::vector<TArticleRef> refs;
    if (!m_model->groupedView()) {
        // Captions come from the widget items, which ask the results for them. The book id is left
        // 0.
        for (int i = 0; i < m_model->listRows.size() && i < lbResults->count(); ++i)
            if (const TZvSearchResult* r = m_model->listRows[i].result) refs.push_back({r->art_id, 0, lbResults->item(i)->text()});
    } else {
        std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* it) {
            if (TZvSearchResult* r = resultOf(it)) refs.push_back({r->art_id, 0, it->text(0)});
            for (int i = 0; i < it->childCount(); ++i) walk(it->child(i));
        };
        for (int i = 0; i < tvResults->topLevelItemCount(); ++i) walk(tvResults->topLevelItem(i));
    }
    m_ui.parentform->podborkaPanel->CopyResults(refs);
}

void TfrSearchFrame::AddResultToPodborka() {
    TPodborkaPanel* panel = m_ui.parentform->podborkaPanel;
    const bool edit = m_ui.session.params.editpodborka;
    QString selection;
    // The open tab's selection, if any, becomes the cite proposal for the added article.
    if (panel->CurrentArticle) panel->CurrentArticle(selection);
    auto addOne = [&](int articleId, const QString& caption) {
        // The book id comes from the article lookup, and an unknown article gets 0.
        const auto f = m_ui.session.articleLookup.Facts(articleId);
        panel->AddArticle(articleId, f ? f->idbook : 0, caption, selection, edit);
    };
    if (!m_model->groupedView()) {
        const int row = lbResults->currentRow();
        if (row < 0 || row >= m_model->listRows.size() || !m_model->listRows[row].result) return;
        addOne(m_model->listRows[row].result->art_id, lbResults->item(row)->text());
        return;
    }
    QTreeWidgetItem* item = tvResults->currentItem();
    if (!item) return;
    if (TZvSearchResult* r = resultOf(item)) {
        addOne(r->art_id, item->text(0));
        return;
    }
    // A group: every result under it, named as in the list, without cite.
    std::vector<TArticleRef> refs;
    std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* it) {
        if (TZvSearchResult* r = resultOf(it)) refs.push_back({r->art_id, 0, it->text(0)});
        for (int i = 0; i < it->childCount(); ++i) walk(it->child(i));
    };
    walk(item);
    panel->AddArticles(refs);
}

void TfrSearchFrame::AddResultToBookmarks() {
    TBookmarkPanel* panel = m_ui.parentform->bookmarkPanel;
    const bool ask = m_ui.session.params.EditNewZakl;
    if (!m_model->groupedView()) {
        const int row = lbResults->currentRow();
        if (row < 0 || row >= m_model->listRows.size() || !m_model->listRows[row].result) return;
        // A single result gets a bookmark with an empty name under the panel's noddown node, with
        // EditNewZakl passed as the ask flag.
        panel->AddBookmarkFor(m_model->listRows[row].result->art_id, QString(), ask, panel->noddown());
        return;
    }
    QTreeWidgetItem* item = tvResults->currentItem();
    if (!item) return;
    if (TZvSearchResult* r = resultOf(item)) {
        panel->AddBookmarkFor(r->art_id, QString(), ask, panel->noddown());
        return;
    }
    // A group: one bookmark per result under it, named as in the list.
    panel->AddArticles(resultsUnder(item), panel->noddown());
}

std::vector<TArticleRef> TfrSearchFrame::resultsUnder(QTreeWidgetItem* item) const {
    std::vector<TArticleRef> refs;
    std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* it) {
        // Unlike the collection refs, these carry the book id. The item itself counts when it
        // holds a result, so a result item gives itself, a group gives every result below it and a
        // null item gives none.
        if (TZvSearchResult* r = resultOf(it)) refs.push_back({r->art_id, r->book_id, it->text(0)});
        for (int i = 0; i < it->childCount(); ++i) walk(it->child(i));
    };
    if (item) walk(item);
    return refs;
}

TResultDrag TfrSearchFrame::ResultDrag(bool fromTree) const {
    TResultDrag drag;
    drag.fromTree = fromTree;
    if (!fromTree) {
        const int row = lbResults->currentRow();
        if (row < 0 || row >= m_model->listRows.size() || !m_model->listRows[row].result) return drag;
        const TZvSearchResult* r = m_model->listRows[row].result;
        // A list drag holds one group with an empty caption and only the current row.
        drag.groups.push_back({QString(), {{r->art_id, r->book_id, m_model->listRows[row].caption()}}});
        return drag;
    }
    QList<QTreeWidgetItem*> items = tvResults->selectedItems();
    // With nothing selected, the current item is dragged.
    if (items.isEmpty() && tvResults->currentItem()) items << tvResults->currentItem();
    for (QTreeWidgetItem* item : items) {
        // A group becomes a folder named by its caption; a result stays one.
        const QString caption = resultOf(item) ? QString() : item->text(0);
        drag.groups.push_back({caption, resultsUnder(item)});
    }
    return drag;
}

bool TfrSearchFrame::startResultDrag(QAbstractItemView* view, QEvent* e) {
    if (e->type() == QEvent::MouseButtonPress) {
        auto* m = static_cast<QMouseEvent*>(e);
        // Only a left press arms a drag for this view, and any other press disarms it. The press
        // point is kept to measure the drag distance.
        m_pressedView = m->button() == Qt::LeftButton ? view : nullptr;
        m_pressAt = m->position().toPoint();
        return false;
    }
    if (e->type() != QEvent::MouseMove || m_pressedView != view) return false;
    auto* m = static_cast<QMouseEvent*>(e);
    const bool fromTree = view == tvResults;
    // From the list a drag needs Alt held, since a plain click opens the result. From the tree the
    // left button alone is enough.
    if (!(m->buttons() & Qt::LeftButton) || (!fromTree && !(m->modifiers() & Qt::AltModifier))) return false;
    const QPoint p = m->position().toPoint();
    if (!PastDragDistance(m_pressAt, p)) return false;
    // The view is disarmed so that one press starts at most one drag.
    m_pressedView = nullptr;
    const TResultDrag drag = ResultDrag(fromTree);
    if (drag.groups.empty()) return false;
    auto* data = new QMimeData;
    data->setData(kResultsDragFormat, EncodeResultDrag(drag));
    auto* qdrag = new QDrag(view);
    qdrag->setMimeData(data);
    // exec blocks until the drop ends. Returning true keeps the move event from the view.
    qdrag->exec(Qt::CopyAction);
    return true;
}

void TfrSearchFrame::showCount() { lbCount->setText(m_model->countLabel); }

void TfrSearchFrame::onGroupingToggled(bool down) {
    // Ignores the setChecked calls that ShowModel and setViewVisibility make.
    if (m_filling) return;
    m_model->SetGrouping(down);
    ShowModel();
}

void TfrSearchFrame::markDisplayedVariants() {
    // Nothing is reported while the list is filling, empty or hidden.
    if (m_filling || lbVariants->count() == 0 || !lbVariants->isVisible()) return;
    const QRect area = lbVariants->viewport()->rect();
    int first = -1, last = -1;
    for (int i = 0; i < lbVariants->count(); ++i) {
        // Rows that intersect the viewport count as on screen. With rows 20 px high and a 100 px
        // viewport whose top row is 12, rows 12 to 16 are reported.
        if (!lbVariants->visualItemRect(lbVariants->item(i)).intersects(area)) continue;
        if (first < 0) first = i;
        last = i;
    }
    if (first >= 0) m_model->VariantRowsDisplayed(first, last);
}

void TfrSearchFrame::onVariantSelection() {
    if (m_filling) return;
    markDisplayedVariants();
    QList<int> rows;
    // Collects every selected row, not only the ones that changed.
    for (int i = 0; i < lbVariants->count(); ++i)
        if (lbVariants->item(i)->isSelected()) rows << i;
    const bool ctrl = QApplication::keyboardModifiers() & Qt::ControlModifier;
    // Whether Ctrl is held is passed along, and the model decides how to use it.
    m_model->VariantSelectionChanged(rows, ctrl);
    // The variants list itself is not refilled, so its selection stays as the user made it.
    fillList();
    fillTree();
    setViewVisibility();
    showCount();
}

// --- removing results ---

TZvSearchResult* TfrSearchFrame::resultOf(QTreeWidgetItem* item) const {
    // Reverses the quintptr stored by fillTree. A null item gives null.
    return item ? reinterpret_cast<TZvSearchResult*>(item->data(0, kResultRole).value<quintptr>()) : nullptr;
}

QList<int> TfrSearchFrame::treePath(QTreeWidgetItem* item) const {
    QList<int> path;
    for (; item; item = item->parent())
        path.prepend(item->parent() ? item->parent()->indexOfChild(item) : tvResults->indexOfTopLevelItem(item));
    return path;
}

void TfrSearchFrame::removeTreeItem(QTreeWidgetItem* item) {
    // The widget item is deleted only after the model removes its node, so the tree and the model
    // stay aligned.
    if (!m_model->RemoveTreeNode(treePath(item))) return;
    delete item;
    showCount();
}

void TfrSearchFrame::removeListRow(int row) {
    if (!m_model->RemoveListRow(row)) return;
    // The row leaves the widget only after the model has removed it, so list rows and listRows
    // keep the same indices.
    delete lbResults->takeItem(row);
    showCount();
}

void TfrSearchFrame::progress(const QString& text, int value) {
    lbProgress->setText(text);
    pbProgress->setValue(value);
    pnProgress->show();
    // The search runs without returning to the event loop: lay out and paint
    // the strip now, or it would never be seen.
    if (layout()) layout()->activate();
    pnProgress->repaint();
}

void TfrSearchFrame::endProgress() { pnProgress->hide(); }

}  // namespace velmar::ui
