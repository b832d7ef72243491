#pragma once

#include <QHash>
#include <QTreeWidget>

namespace velmar {
struct TContentsTree;
struct TContentsNode;
}  // namespace velmar

namespace velmar::ui {

// The page "Содержание": the table of contents of the corpus. Double click
// (on the node the button went down on) or Enter opens a node's article.
class TContentsTreeView : public QTreeWidget {
    Q_OBJECT
public:
    explicit TContentsTreeView(const TContentsTree& tree, QWidget* parent = nullptr);

    // Selects and shows the node of the article, when there is one.
    void SetSoderjanie(int articleId);
    int ArticleIdOf(const QTreeWidgetItem* item) const;
    const velmar::TContentsNode* NodeOf(const QTreeWidgetItem* item) const;
    // "Добавить в подборку" of the context menu: the branch of item.
    void AddToPodborka(QTreeWidgetItem* item);
    QTreeWidgetItem* ItemOfArticle(int articleId) const { return m_byArticle.value(articleId); }

Q_SIGNALS:
    void openArticle(int articleId);
    void addBranchToPodborka(const velmar::TContentsNode* node);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void addNode(const TContentsNode& node, QTreeWidgetItem* parent);
    void openItem(QTreeWidgetItem* item);

    QHash<int, QTreeWidgetItem*> m_byArticle;
    QTreeWidgetItem* m_pressed = nullptr;
};

}  // namespace velmar::ui
