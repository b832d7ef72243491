/*
 * Shows the table of contents as a QTreeWidget built once from the tree's roots, keeping maps
 * between items and nodes and from article id to item. Each press records the item under the
 * pointer. The drag, the context menu and double click all act on that recorded item, while Enter
 * acts on the current item.
 */
#include "ui/contents_tree_view.h"

#include "bookmarks/contents_tree.h"
#include "bookmarks/drag_formats.h"
#include "ui/drag_start.h"

#include <QContextMenuEvent>
#include <QDrag>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>

namespace velmar::ui {

namespace {
// Item data role holding the record's shlokaid.
constexpr int kArticleRole = Qt::UserRole + 1;
}

TContentsTreeView::TContentsTreeView(const TContentsTree& tree, QWidget* parent) : QTreeWidget(parent), m_tree(tree) {
    setObjectName(QStringLiteral("tvSoder"));
    setHeaderHidden(true);
    setColumnCount(1);
    setUniformRowHeights(true);
    for (const auto& root : tree.roots) addNode(*root, nullptr);
    pmSoder = new QMenu(this);
    // The menu's actions read m_pressed when triggered, and contextMenuEvent sets it just before
    // the menu opens.
    pmSoder->addAction(QStringLiteral("Добавить в подборку"), this, [this] { AddToPodborka(m_pressed); });
    pmSoder->addAction(QStringLiteral("Копировать"), this, [this] { Q_EMIT copyBranch(noddown2()); });
    pmSoder->addAction(QStringLiteral("Сохранить в формате Mozilla Firefox"), this,
                       [this] { Q_EMIT exportFirefox(noddown2()); });
}

void TContentsTreeView::AddToPodborka(QTreeWidgetItem* item) {
    // NodeOf returns null for a null or unknown item, and then nothing is emitted.
    if (const TContentsNode* node = NodeOf(item)) Q_EMIT addBranchToPodborka(node);
}

void TContentsTreeView::addNode(const TContentsNode& node, QTreeWidgetItem* parent) {
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    const TBookmarkItem& r = *node.record;
    item->setText(0, r.name);
    item->setToolTip(0, r.name);
    item->setData(0, kArticleRole, r.shlokaid);
    item->setIcon(0, style()->standardIcon(r.IsFolder() ? QStyle::SP_DirIcon : QStyle::SP_FileIcon));
    // The first node of an article wins, as its index entry does.
    if (r.shlokaid > 0 && !m_byArticle.contains(r.shlokaid)) m_byArticle.insert(r.shlokaid, item);
    // Both maps are filled for every node, so NodeOf and ItemOfNode stay inverse to each other.
    m_nodes.insert(item, &node);
    m_items.insert(&node, item);
    for (const auto& child : node.children) addNode(*child, item);
}

int TContentsTreeView::ArticleIdOf(const QTreeWidgetItem* item) const {
    return item ? item->data(0, kArticleRole).toInt() : 0;
}

void TContentsTreeView::SetSoderjanie(int articleId) {
    QTreeWidgetItem* item = m_byArticle.value(articleId);
    if (!item) return;
    setCurrentItem(item);
    scrollToItem(item);
}

void TContentsTreeView::openItem(QTreeWidgetItem* item) {
    const int id = ArticleIdOf(item);
    // A null item gives id 0 through ArticleIdOf.
    if (id > 0) Q_EMIT openArticle(id);  // folders and group nodes open nothing
}

void TContentsTreeView::mousePressEvent(QMouseEvent* e) {
    m_pressAt = e->position().toPoint();
    m_pressed = itemAt(m_pressAt);
    m_leftDown = e->button() == Qt::LeftButton;
    QTreeWidget::mousePressEvent(e);
}

void TContentsTreeView::mouseMoveEvent(QMouseEvent* e) {
    if (!m_leftDown || !(e->buttons() & Qt::LeftButton) || !m_pressed ||
        !PastDragDistance(m_pressAt, e->position().toPoint())) {
        QTreeWidget::mouseMoveEvent(e);
        return;
    }
    // Cleared so that one press starts at most one drag; further moves go to the base class until
    // the next press.
    m_leftDown = false;
    auto* data = new QMimeData;
    // The payload is the node under the press, not the current item, so a drag from an unselected
    // row carries that row.
    data->setData(kContentsDragFormat, EncodeContentsDrag(m_tree, noddown2()));
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    // Blocks until the drop ends; the drag owns the QMimeData once it is set.
    drag->exec(Qt::CopyAction);
}

void TContentsTreeView::contextMenuEvent(QContextMenuEvent* e) {
    // The menu acts on the node under the pointer, as a press there would.
    m_pressed = itemAt(e->pos());
    pmSoder->popup(e->globalPos());
}

void TContentsTreeView::mouseDoubleClickEvent(QMouseEvent* e) {
    QTreeWidget::mouseDoubleClickEvent(e);
    // m_pressed was set by the press that began this double click, so the node opened is the one
    // clicked; over empty space it is null and nothing opens.
    if (e->button() == Qt::LeftButton) openItem(m_pressed);
}

void TContentsTreeView::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // Enter is consumed here and never reaches the base class.
        openItem(currentItem());
        return;
    }
    QTreeWidget::keyPressEvent(e);
}

}  // namespace velmar::ui
