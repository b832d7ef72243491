#pragma once

#include <QHash>
#include <QPoint>
#include <QTreeWidget>

class QMenu;

namespace velmar {
struct TContentsTree;
struct TContentsNode;
}  // namespace velmar

namespace velmar::ui {

// The page "Содержание": the table of contents of the corpus. Double click
// (on the node the button went down on) or Enter opens a node's article; a
// drag carries the node under the press (noddown2) onto the bookmark tree;
// the context menu copies or exports that node's branch.
class TContentsTreeView : public QTreeWidget {
    Q_OBJECT
public:
    explicit TContentsTreeView(const TContentsTree& tree, QWidget* parent = nullptr);

    // Selects and shows the node of the article, when there is one.
    void SetSoderjanie(int articleId);
    int ArticleIdOf(const QTreeWidgetItem* item) const;
    const velmar::TContentsNode* NodeOf(const QTreeWidgetItem* item) const { return m_nodes.value(item); }
    // noddown2: the node under the last press (null after a press on empty space).
    const velmar::TContentsNode* noddown2() const { return NodeOf(m_pressed); }
    QTreeWidgetItem* ItemOfNode(const velmar::TContentsNode* node) const { return m_items.value(node); }
    QMenu* pmSoder;  // the context menu
    // "Добавить в подборку" of the context menu: the branch of item.
    void AddToPodborka(QTreeWidgetItem* item);
    QTreeWidgetItem* ItemOfArticle(int articleId) const { return m_byArticle.value(articleId); }

Q_SIGNALS:
    void openArticle(int articleId);
    // "Копировать": the branch (null: the whole tree) to the bookmark clipboard.
    void copyBranch(const velmar::TContentsNode* node);
    // "Сохранить в формате Mozilla Firefox" of the branch (null: the whole tree).
    void exportFirefox(const velmar::TContentsNode* node);
    void addBranchToPodborka(const velmar::TContentsNode* node);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void addNode(const TContentsNode& node, QTreeWidgetItem* parent);
    void openItem(QTreeWidgetItem* item);

    const TContentsTree& m_tree;
    QHash<int, QTreeWidgetItem*> m_byArticle;
    QHash<const QTreeWidgetItem*, const velmar::TContentsNode*> m_nodes;
    QHash<const velmar::TContentsNode*, QTreeWidgetItem*> m_items;
    QTreeWidgetItem* m_pressed = nullptr;
    QPoint m_pressAt;
    bool m_leftDown = false;
};

}  // namespace velmar::ui
