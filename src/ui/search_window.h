#pragma once

#include "search/search_panel_state.h"

#include <QDialog>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <functional>

class QAction;
class QMenu;

namespace velmar {
struct TSession;
}

namespace velmar::ui {

class TfmAdvancedSearch;
class TfrSearchFrame;
class TSearchUi;
class TZvMainForm;

// A search window "Поиск": an always-on-top window with its own panel.
class TfmSearchPanel : public QWidget {
    Q_OBJECT
public:
    TfmSearchPanel(TSearchUi& ui, QWidget* parent = nullptr);
    ~TfmSearchPanel() override;

    TfrSearchFrame* frame;
    QAction* assgnmenuitem = nullptr;  // its entry in "Окна поиска"

protected:
    // Closing hides the window: its menu entry shows it again, search and all.
    void closeEvent(QCloseEvent* e) override;
};

// What the search panels share: the advanced-search dialog, the search
// windows with their menu "Окна поиска", and the way to the main window.
// The main window owns one.
class TSearchUi : public QObject {
    Q_OBJECT
public:
    // parentform opens the articles, tabs and panels the search panels ask
    // for; it outlives this object.
    TSearchUi(velmar::TSession& session, TZvMainForm* parentform);
    ~TSearchUi() override;

    velmar::TSession& session;
    TZvMainForm* parentform;

    // fmAdvancedSearch: the shared dialog and what it shows.
    velmar::TAdvancedSearchState advancedState;
    TfmAdvancedSearch* fmAdvancedSearch();
    // Runs the dialog modally; tests answer it themselves.
    std::function<int(TfmAdvancedSearch&)> execAdvancedSearch;

    // The panel whose search was opened last.
    QPointer<TfrSearchFrame> lastActive;

    // --- search windows ---
    QList<TfmSearchPanel*> srchforms;
    // Fills the menu "Окна поиска": "Создать новое окно", a separator and
    // the note shown while there is no window.
    void AttachMenu(QMenu* menu);
    QMenu* mnSearchWindows = nullptr;
    QAction* acNewSearchWindow = nullptr;  // "Создать новое окно"
    QAction* miNoSearchWindows = nullptr;  // "(нет дополнительных окон поиска)"

    // Creates, places, lists and shows a search window; fromResults for
    // "Открыть результаты в новом окне".
    TfmSearchPanel* CreateSearchWindow(bool fromResults);
    // A menu entry chosen: focus its window when visible, else show it.
    void ShowHideWindow(QAction* entry);

    // Where the mouse is and how much screen there is; tests fix both.
    std::function<QPoint()> mousePos;
    std::function<QRect()> screenArea;

private:
    void windowClosed(TfmSearchPanel* w);
    TfmAdvancedSearch* m_dialog = nullptr;
    int m_windowCounter = 0;
};

}  // namespace velmar::ui
