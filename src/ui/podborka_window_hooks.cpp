/*
 * Wires the collection panel and the main window in both directions. The panel's hooks read the
 * current tab and the bookmark panel, the bookmark panel's hooks call back into the collection
 * panel, and the panel's signals open articles and tabs, set the view menu and redraw the bookmark
 * tree. The lambdas capture the window and the panel by reference, so each must stay alive while
 * the other can still call these hooks.
 */
#include "ui/podborka_panel.h"

#include "bookmarks/bookmark_tree.h"
#include "ui/bookmark_panel.h"
#include "ui/main_window.h"
#include "ui/shloka_frame.h"

#include <QAction>
#include <QLineEdit>
#include <QTabBar>

namespace velmar::ui {

// The collection panel's hooks and signals: the current tab, the bookmark
// panel and the view menu are the window's.
void WirePodborkaPanel(TZvMainForm& w, TPodborkaPanel& p) {
    p.ShowMessage = [&w](const QString& m) {
        if (w.ShowMessage) w.ShowMessage(m);
    };
    // The caption is dropped, and without a window question hook the answer is no.
    p.AskYesNo = [&w](const QString& text, const QString&) { return w.AskQuestion && w.AskQuestion(text); };
    p.CurrentArticle = [&w](QString& selection) {
        TShlokaFrame* f = w.frameOfTab(w.tabBar->currentIndex());
        // 0 means no article, which the panel reads as nothing open (ids below 1).
        if (!f || !f->ShowsArticle()) return 0;
        selection = f->GetSelectedCitateText(false);
        return f->ArtIDSafe();
    };
    p.CurrentSearchText = [&w] {
        TShlokaFrame* f = w.frameOfTab(w.tabBar->currentIndex());
        if (!f) return QString();
        const QString typed = f->findBox()->text().trimmed();
        // Text typed in the find box wins. Otherwise the tab's highlight words are joined by
        // spaces, so ["a","b"] gives "a b"; with no tab the text is empty.
        return !typed.isEmpty() ? typed : f->highlightwordslist().join(u' ');
    };
    p.SelectedBookmarkNodes = [&w] { return w.bookmarkPanel->selectedNodesInTreeOrder(); };
    p.NewBookmarkFolder = [&w] {
        // The new folder goes to the top, whatever node was current.
        w.bookmarkPanel->SelectNode(nullptr);
        return w.bookmarkPanel->AddCategoryDialog();
    };
    w.bookmarkPanel->AddBranchesToPodborka = [&p](const std::vector<TBookmarkNode*>& nodes) {
        p.AddBookmarkBranches(nodes);
    };
    w.bookmarkPanel->ShowCitationPage = [&p](const std::vector<TBookmarkItem*>& items, bool wiki) {
        p.ShowCitationPage(items, wiki);
    };
    QObject::connect(&p, &TPodborkaPanel::openArticle, &w, [&w](int id) {
        TShlokaFrame* f = w.GetCurrentFrame();
        // The current tab's highlight words go along with the article; with no current frame an
        // empty list is passed.
        w.FindAndOpen(id, f ? f->highlightwordslist() : QStringList());
    });
    QObject::connect(&p, &TPodborkaPanel::showPodborka, &w, &TZvMainForm::ShowPodborka);
    QObject::connect(&p, &TPodborkaPanel::articleChanged, &w, [&w](int id) { w.ReloadAllPages(id); });
    QObject::connect(&p, &TPodborkaPanel::switchOn, &w, [&w] {
        // With the collection state at 0 the view menu and the view are left as they are.
        if (w.podborkastate() == 0) return;
        w.miPodborkaOn->setChecked(true);
        w.SetViewParams();
    });
    QObject::connect(&p, &TPodborkaPanel::bookmarksChanged, &w, [&w] {
        w.bookmarkPanel->Refresh();
        w.bookmarkPanel->BackupAfterAddition();
    });
}

}  // namespace velmar::ui
