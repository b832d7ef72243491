/*
 * Builds the index page: six group check boxes in a flow layout, a find field, the index page's
 * HTML view above a splitter and the chosen word with its articles below. A TIndexTabModel does
 * the work: the tab passes it the switches, the typed text and the link clicks, starts the refresh
 * timer when the model asks and loads the HTML it produces. The view is made on the first show,
 * and a link carrying one of the index's markers is taken from the view and handled on a later
 * turn of the event loop. A "wrx:" link fills the article list, whose rows open articles in the
 * main form or go to the podborka panel.
 */
#include "ui/index_tab.h"

#include "search/search_panel_index.h"
#include "shell/session.h"
#include "ui/elided_label.h"
#include "ui/flow_layout.h"
#include "ui/main_window.h"
#include "ui/podborka_panel.h"
#include "ui/web_html_view.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmar::ui {

namespace {

// The link prefixes of the index page; PageForView and the view's navigation hook both search for
// exactly these.
const QString kMarkers[] = {QStringLiteral("wrd:"), QStringLiteral("wrx:"), QStringLiteral("wfx:")};

}  // namespace

TIndexTab::TIndexTab(TSession& session, TZvMainForm* parentform, QWidget* parent)
    : QWidget(parent), m_session(session), m_parentform(parentform) {
    setObjectName(QStringLiteral("IndexTab"));
    m_model = std::make_unique<TIndexTabModel>(session.WordIndex, *session.corpus, session.folders.idx());

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(2, 2, 2, 2);
    // The group switches wrap to a second row in a narrow panel.
    auto* boxes = new TFlowLayout(nullptr, 8, 2);
    static const char16_t* const kCaptions[] = {u"ЗВ", u"ПТ", u"ИРС", u"ЛСТ", u"ПМ", u"УчХ"};
    // Groups are numbered from 1, so cbGroups[0] stays null and the captions are read at g - 1.
    for (int g = 1; g <= 6; ++g) {
        auto* cb = new QCheckBox(QString::fromUtf16(kCaptions[g - 1]), this);
        cb->setObjectName(QStringLiteral("cbIndexGroup%1").arg(g));
        cb->setChecked(m_model->groupChecked(g));
        // clicked, unlike toggled, is not sent by setChecked above, so building the boxes does not
        // write back to the model.
        connect(cb, &QCheckBox::clicked, this, [this, g](bool on) { m_model->setGroupChecked(g, on); });
        cbGroups[size_t(g)] = cb;
        boxes->addWidget(cb);
    }
    root->addLayout(boxes);

    auto* findRow = new QHBoxLayout;
    findRow->addWidget(new QLabel(QStringLiteral("Найти"), this));
    edFind = new QLineEdit(this);
    edFind->setObjectName(QStringLiteral("edFind"));
    findRow->addWidget(edFind, 1);
    root->addLayout(findRow);

    auto* split = new QSplitter(Qt::Vertical, this);
    // The page's view is made when the tab is first shown (see ensureView).
    m_viewPlace = new QWidget(split);
    auto* place = new QVBoxLayout(m_viewPlace);
    place->setContentsMargins(0, 0, 0, 0);
    auto* lower = new QWidget(split);
    auto* ll = new QVBoxLayout(lower);
    ll->setContentsMargins(0, 0, 0, 0);
    auto* wordRow = new QHBoxLayout;
    lbWord = new TElidedLabel(lower);
    lbWord->setTextFormat(Qt::PlainText);
    wordRow->addWidget(lbWord, 1);
    btAddToPodborka = new QToolButton(lower);
    btAddToPodborka->setToolTip(QStringLiteral("Добавить статьи в подборку"));
    btAddToPodborka->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    btAddToPodborka->setAutoRaise(true);
    btAddToPodborka->setEnabled(false);
    wordRow->addWidget(btAddToPodborka);
    ll->addLayout(wordRow);
    lbArticles = new QListWidget(lower);
    lbArticles->setObjectName(QStringLiteral("lbArticles"));
    lbArticles->installEventFilter(this);
    ll->addWidget(lbArticles, 1);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    root->addWidget(split, 1);

    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setSingleShot(true);
    connect(m_refreshTimer, &QTimer::timeout, this, [this] { m_model->RefreshPage(); });
    // Each request restarts the single-shot timer, so several requests within the delay give one
    // refresh.
    m_model->onRefreshTimer = [this](int ms) { m_refreshTimer->start(ms); };
    m_model->onPage = [this](const QString& html) {
        // Pages made before the view exists are dropped; ensureView asks the model for a fresh one
        // once the view is there.
        if (!wbIndex) return;  // made from the model once the view is there
        wbIndex->LoadText(PageForView(html));
        Q_EMIT pageShown();
    };
    connect(btAddToPodborka, &QToolButton::clicked, this, &TIndexTab::AddArticlesToPodborka);
    connect(lbArticles, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { OpenArticleRow(lbArticles->row(item)); });
    connect(edFind, &QLineEdit::textChanged, this, [this](const QString& t) { m_model->SetFindText(t); });

    // Signals are blocked so that restoring the saved search text does not send it back to the
    // model as a new search.
    edFind->blockSignals(true);
    edFind->setText(session.WordIndex.cur_search);
    edFind->blockSignals(false);
}

TIndexTab::~TIndexTab() = default;

void TIndexTab::showEvent(QShowEvent* e) {
    ensureView();
    QWidget::showEvent(e);
}

void TIndexTab::ensureView() {
    if (wbIndex) return;
    wbIndex = new TWebHtmlView(m_session.folders.temp(), m_viewPlace);
    wbIndex->setObjectName(QStringLiteral("wbIndex"));
    m_viewPlace->layout()->addWidget(wbIndex);
    wbIndex->show();  // made after its parent was shown
    wbIndex->onBeforeNavigate = [this](const QString& url) {
        qsizetype at = -1;
        // The last occurrence of any marker is taken, since the view may report the relative link
        // with a base path in front of it.
        for (const QString& m : kMarkers) at = std::max(at, url.lastIndexOf(m));
        // False leaves the navigation to the view.
        if (at < 0) return false;
        // The page is rebuilt after the view's own callback has returned.
        QPointer<TIndexTab> self(this);
        // Everything from the marker on: "…/./wrd:abc" gives "wrd:abc".
        const QString link = url.mid(at);
        // The QPointer skips the call when the tab has been deleted before the queued call runs.
        QTimer::singleShot(0, this, [self, link] {
            if (self) self->HandleLink(link);
        });
        return true;
    };
    if (m_session.WordIndex.loaded()) {
        m_model->RefreshPage();
        return;
    }
    // The index is still being read beside the start-up (or about to be:
    // the tab wants it now): the page says so and is made once it is there.
    // A click or a typed word before then waits for it (the model does).
    m_session.WordIndex.BeginLoading();
    wbIndex->LoadText(QStringLiteral("<html><body><p>Загружается индекс ...</p></body></html>"));
    // The index is checked every 50 ms; the timer belongs to the tab and is deleted once the page
    // is made.
    auto* poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, [this, poll] {
        if (!m_session.WordIndex.loaded()) return;
        poll->deleteLater();
        m_model->RefreshPage();
    });
    poll->start(50);
}

QString TIndexTab::PageForView(const QString& page) {
    QString out = page;
    for (const QString& m : kMarkers)
        out.replace(QStringLiteral("href=\"") + m, QStringLiteral("href=\"./") + m);
    return out;
}

bool TIndexTab::HandleLink(const QString& url) {
    const bool known = m_model->HandleLink(url);
    // Only a "wrx:" link the model knows changes the word and article list.
    if (known && url.startsWith(u"wrx:")) showArticles();
    return known;
}

void TIndexTab::showArticles() {
    lbWord->setText(m_model->word);
    lbArticles->clear();
    // The rows follow the order of m_model->articles, so a row number indexes that list directly.
    for (const TIndexArticleRow& r : m_model->articles) lbArticles->addItem(r.caption);
    btAddToPodborka->setEnabled(!m_model->articles.empty());
}

int TIndexTab::AddArticlesToPodborka() {
    // Gives 0 with no main form or nothing listed, otherwise what the podborka panel returns.
    if (!m_parentform || m_model->articles.empty()) return 0;
    std::vector<TArticleRef> refs;
    for (const TIndexArticleRow& r : m_model->articles) refs.push_back({r.id, r.book, r.caption});
    return m_parentform->podborkaPanel->AddArticles(refs);
}

void TIndexTab::OpenArticleRow(int row) {
    // Row -1, which currentRow gives with no current item, and any row past the list are ignored.
    if (row < 0 || row >= m_model->articles.size() || !m_parentform) return;
    m_parentform->FindAndOpen(m_model->articles[row].id, m_model->highlightList());
}

bool TIndexTab::eventFilter(QObject* watched, QEvent* e) {
    if (watched == lbArticles && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        // Return and Enter open the current row and are consumed so the list does not act on them
        // as well.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            OpenArticleRow(lbArticles->currentRow());
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

}  // namespace velmar::ui
