/*
 * Builds the floating search windows and the object that all search panels share. TSearchUi
 * creates each TfmSearchPanel and uses PlaceSearchWindow to put it away from the windows already
 * open. It adds the window to srchforms and, once AttachMenu has run, to the menu. From then on,
 * the window's title and menu entry follow its panel's windowCaptionChanged signal. Closing a
 * window only hides it, so ShowHideWindow can bring it back from its menu entry. The
 * advanced-search dialog is built on first request and deleted with the shared object.
 */
#include "ui/search_window.h"

#include "shell/session.h"
#include "ui/advanced_search_dialog.h"
#include "ui/main_window.h"
#include "ui/search_frame.h"

#include <QAction>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QVBoxLayout>

namespace velmar::ui {

// --- the window ---

TfmSearchPanel::TfmSearchPanel(TSearchUi& ui, QWidget* parent) : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint) {
    setWindowTitle(QStringLiteral("Поиск"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(2, 2, 2, 2);
    frame = new TfrSearchFrame(ui, true, this);
    l->addWidget(frame);
    resize(320, 560);
}

TfmSearchPanel::~TfmSearchPanel() = default;

void TfmSearchPanel::closeEvent(QCloseEvent* e) {
    // Ignoring the close keeps the window and its search alive, still listed in srchforms, so its
    // menu entry can show it again.
    e->ignore();
    hide();
}

// --- what the panels share ---

TSearchUi::TSearchUi(TSession& s, TZvMainForm* form)
    : QObject(form), session(s), parentform(form), advancedState(*s.corpus) {
    execAdvancedSearch = [](TfmAdvancedSearch& d) { return d.exec(); };
    mousePos = [] { return QCursor::pos(); };
    screenArea = [this] {
        // Without a main window it falls back to the primary screen, and without any screen to a
        // fixed 1024 by 768 area.
        QScreen* screen = parentform ? parentform->screen() : QGuiApplication::primaryScreen();
        return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    };
}

TSearchUi::~TSearchUi() {
    // The windows' panels refer to this object: they go first.
    qDeleteAll(srchforms);
    srchforms.clear();
    delete m_dialog;
}

TfmAdvancedSearch* TSearchUi::fmAdvancedSearch() {
    // Built on first use with the main window as parent, then handed to every panel that asks.
    if (!m_dialog) m_dialog = new TfmAdvancedSearch(advancedState, *session.corpus, parentform);
    return m_dialog;
}

void TSearchUi::AttachMenu(QMenu* menu) {
    mnSearchWindows = menu;
    acNewSearchWindow = menu->addAction(QStringLiteral("Создать новое окно"));
    acNewSearchWindow->setToolTip(QStringLiteral("Новая панель поиска"));
    acNewSearchWindow->setStatusTip(QStringLiteral("Новая панель поиска"));
    connect(acNewSearchWindow, &QAction::triggered, this, [this] { CreateSearchWindow(false); });
    menu->addSeparator();
    miNoSearchWindows = menu->addAction(QStringLiteral("(нет дополнительных окон поиска)"));
    miNoSearchWindows->setEnabled(false);
    miNoSearchWindows->setVisible(srchforms.isEmpty());
}

TfmSearchPanel* TSearchUi::CreateSearchWindow(bool fromResults) {
    // Windows of their own, not children of the main window: they stay on
    // top of it but are moved and closed on their own.
    auto* w = new TfmSearchPanel(*this, nullptr);
    // Every listed window counts here, hidden ones too, since closed windows stay in srchforms.
    QList<QRect> others;
    for (const TfmSearchPanel* f : srchforms) others << f->frameGeometry();
    w->move(PlaceSearchWindow(screenArea(), others, w->size(), mousePos(), fromResults));
    srchforms << w;

    // The number is the list size after adding, so with two windows already listed the new one is
    // captioned for 3.
    const QString caption = SearchWindowMenuCaption(int(srchforms.size()));
    w->setWindowTitle(caption);
    // Before AttachMenu there is no menu, so the window gets no entry and can only be reached as a
    // window.
    if (mnSearchWindows) {
        w->assgnmenuitem = new QAction(caption, mnSearchWindows);
        mnSearchWindows->addAction(w->assgnmenuitem);
        connect(w->assgnmenuitem, &QAction::triggered, this, [this, a = w->assgnmenuitem] { ShowHideWindow(a); });
        // The first window hides the "no windows" note and makes sure the menu itself is shown.
        miNoSearchWindows->setVisible(false);
        mnSearchWindows->menuAction()->setVisible(true);
    }
    connect(w->frame, &TfrSearchFrame::windowCaptionChanged, w, [w](const QString& c) {
        w->setWindowTitle(c);
        if (w->assgnmenuitem) w->assgnmenuitem->setText(c);
    });
    w->show();
    return w;
}

void TSearchUi::ShowHideWindow(QAction* entry) {
    for (TfmSearchPanel* w : srchforms) {
        // Entries are matched by pointer; an entry that belongs to no window does nothing.
        if (w->assgnmenuitem != entry) continue;
        if (w->isVisible()) {
            w->raise();
            w->activateWindow();
            w->frame->edSimpleSearch->setFocus();
        } else {
            w->show();
        }
        return;
    }
}

}  // namespace velmar::ui
