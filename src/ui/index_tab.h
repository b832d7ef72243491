#pragma once

#include <QWidget>

#include <array>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QTimer;
class QToolButton;

namespace velmar {
struct TSession;
class TIndexTabModel;
}  // namespace velmar

namespace velmar::ui {

class TWebHtmlView;
class TZvMainForm;

// The page "Индекс": the word index browsed by prefix, and the articles
// that hold the chosen word.
class TIndexTab : public QWidget {
    Q_OBJECT
public:
    // parentform opens the articles; it outlives the tab.
    TIndexTab(velmar::TSession& session, TZvMainForm* parentform, QWidget* parent = nullptr);
    ~TIndexTab() override;

    velmar::TIndexTabModel& model() { return *m_model; }

    // A link of the index page; false for one it does not know.
    bool HandleLink(const QString& url);
    // "Добавить статьи в подборку": every listed article, named as listed.
    int AddArticlesToPodborka();
    // Opens the article of a row of the list in the current tab.
    void OpenArticleRow(int row);
    // The page as the view gets it: the index's own links made relative, so
    // that the view reports their clicks like every other link of ours.
    static QString PageForView(const QString& page);

    std::array<QCheckBox*, 7> cbGroups{};  // 1..6
    QLineEdit* edFind;
    // The page; made when the tab is first shown, so that a start that
    // never shows the tab never starts a page (and its renderer) for it.
    TWebHtmlView* wbIndex = nullptr;
    QLabel* lbWord;
    QListWidget* lbArticles;
    QToolButton* btAddToPodborka;  // "Добавить статьи в подборку"

Q_SIGNALS:
    void pageShown();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void showArticles();
    // Makes wbIndex and shows the page in it (or that the index is still
    // loading, and the page once it is there).
    void ensureView();

    velmar::TSession& m_session;
    TZvMainForm* m_parentform;
    std::unique_ptr<velmar::TIndexTabModel> m_model;
    QTimer* m_refreshTimer;
    QWidget* m_viewPlace;  // where wbIndex goes
};

}  // namespace velmar::ui
