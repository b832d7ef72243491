#pragma once

#include <QAction>
#include <QStyle>
#include <QWidget>

namespace velmar::ui {

// A toolbar or menu command of owner: the text, one of the style's standard
// icons, and what it runs.
template <typename Slot>
QAction* NewAction(QWidget* owner, const QString& text, QStyle::StandardPixmap icon, Slot slot) {
    auto* a = new QAction(owner->style()->standardIcon(icon), text, owner);
    QObject::connect(a, &QAction::triggered, owner, slot);
    return a;
}

}  // namespace velmar::ui
