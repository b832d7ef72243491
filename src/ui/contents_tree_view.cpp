#include "ui/contents_tree_view.h"

#include "bookmarks/contents_tree.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>

namespace velmar::ui {

namespace {
constexpr int kArticleRole = Qt::UserRole + 1;
constexpr int kNodeRole = Qt::UserRole + 2;
}

TContentsTreeView::TContentsTreeView(const TContentsTree& tree, QWidget* parent) : QTreeWidget(parent) {
    setObjectName(QStringLiteral("tvSoder"));
    setHeaderHidden(true);
    setColumnCount(1);
    setUniformRowHeights(true);
    for (const auto& root : tree.roots) addNode(*root, nullptr);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QTreeWidgetItem* item = itemAt(pos);
        if (!item) return;
        QMenu menu(this);
        menu.addAction(QStringLiteral("Добавить в подборку"), this, [this, item] { AddToPodborka(item); });
        menu.exec(viewport()->mapToGlobal(pos));
    });
}

const TContentsNode* TContentsTreeView::NodeOf(const QTreeWidgetItem* item) const {
    return item ? reinterpret_cast<const TContentsNode*>(item->data(0, kNodeRole).value<quintptr>()) : nullptr;
}

void TContentsTreeView::AddToPodborka(QTreeWidgetItem* item) {
    if (const TContentsNode* node = NodeOf(item)) Q_EMIT addBranchToPodborka(node);
}

void TContentsTreeView::addNode(const TContentsNode& node, QTreeWidgetItem* parent) {
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    const TBookmarkItem& r = *node.record;
    item->setText(0, r.name);
    item->setToolTip(0, r.name);
    item->setData(0, kArticleRole, r.shlokaid);
    item->setData(0, kNodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(&node)));
    item->setIcon(0, style()->standardIcon(r.IsFolder() ? QStyle::SP_DirIcon : QStyle::SP_FileIcon));
    // The first node of an article wins, as its index entry does.
    if (r.shlokaid > 0 && !m_byArticle.contains(r.shlokaid)) m_byArticle.insert(r.shlokaid, item);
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
    if (id > 0) Q_EMIT openArticle(id);  // folders and group nodes open nothing
}

void TContentsTreeView::mousePressEvent(QMouseEvent* e) {
    m_pressed = itemAt(e->position().toPoint());
    QTreeWidget::mousePressEvent(e);
}

void TContentsTreeView::mouseDoubleClickEvent(QMouseEvent* e) {
    QTreeWidget::mouseDoubleClickEvent(e);
    if (e->button() == Qt::LeftButton) openItem(m_pressed);
}

void TContentsTreeView::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        openItem(currentItem());
        return;
    }
    QTreeWidget::keyPressEvent(e);
}

}  // namespace velmar::ui
