/*
 * Places the visible items of a layout in rows from left to right, starting a new row when the
 * next item would cross the right edge. doLayout serves both heightForWidth, which only measures,
 * and setGeometry, which places, so the height reported always matches what is placed. Items added
 * are owned by the layout and deleted with it.
 */
#include "ui/flow_layout.h"

#include <QWidget>

#include <algorithm>

namespace velmar::ui {

TFlowLayout::TFlowLayout(QWidget* parent, int hSpacing, int vSpacing)
    : QLayout(parent), m_hSpacing(hSpacing), m_vSpacing(vSpacing) {
    setContentsMargins(0, 0, 0, 0);
}

TFlowLayout::~TFlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void TFlowLayout::addItem(QLayoutItem* item) { m_items.append(item); }

int TFlowLayout::count() const { return int(m_items.size()); }

QLayoutItem* TFlowLayout::itemAt(int index) const {
    return index >= 0 && index < m_items.size() ? m_items[index] : nullptr;
}

QLayoutItem* TFlowLayout::takeAt(int index) {
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

// No expanding directions, so the layout never asks for room beyond its hint.
Qt::Orientations TFlowLayout::expandingDirections() const { return {}; }

bool TFlowLayout::hasHeightForWidth() const { return true; }

int TFlowLayout::heightForWidth(int width) const { return doLayout(QRect(0, 0, width, 0), false); }

QSize TFlowLayout::minimumSize() const {
    QSize size;
    for (const QLayoutItem* item : m_items)
        if (!item->isEmpty()) size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size.grownBy(m);
}

QSize TFlowLayout::sizeHint() const {
    // One row when there is room for it.
    int width = 0, height = 0;
    for (const QLayoutItem* item : m_items) {
        if (item->isEmpty()) continue;
        const QSize s = item->sizeHint();
        // Spacing goes only between items: widths 40, 50 and 60 with spacing 8 give 166.
        width += (width > 0 ? m_hSpacing : 0) + s.width();
        height = std::max(height, s.height());
    }
    return QSize(width, height).grownBy(contentsMargins());
}

void TFlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    doLayout(rect, true);
}

int TFlowLayout::doLayout(const QRect& rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    struct Placed {
        QLayoutItem* item;
        QRect geometry;
    };
    QList<Placed> row;
    int x = area.x(), y = area.y(), rowHeight = 0;
    // A row's items are centred on the row's height once it is complete.
    auto closeRow = [&] {
        if (apply)
            for (const Placed& p : row)
                p.item->setGeometry(p.geometry.translated(0, (rowHeight - p.geometry.height()) / 2));
        row.clear();
    };
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty()) continue;
        // The width of an item is capped at the area's width, but never below the item's own
        // minimum.
        const int widest = std::max(area.width(), item->minimumSize().width());
        const QSize s = item->sizeHint().boundedTo(QSize(widest, QWIDGETSIZE_MAX));
        // A row wraps only when it already holds an item, so an item wider than the area gets a
        // row of its own instead of wrapping forever.
        if (x > area.x() && x + s.width() > area.x() + area.width()) {
            closeRow();
            x = area.x();
            y += rowHeight + m_vSpacing;
            rowHeight = 0;
        }
        row.append({item, QRect(QPoint(x, y), s)});
        x += s.width() + m_hSpacing;
        rowHeight = std::max(rowHeight, s.height());
    }
    closeRow();
    // The height from the rect's top to the last row's bottom plus the bottom margin; with no
    // visible items it is just the two margins.
    return y + rowHeight - rect.y() + contentsMargins().bottom();
}

}  // namespace velmar::ui
