#pragma once

#include "search/text_primitives.h"

#include <QPoint>

namespace velmar::ui {

// A press becomes a drag once the pointer is more than dragdistance pixels
// (rounded, by dist) from where the button went down.
constexpr int dragdistance = 5;
inline bool PastDragDistance(QPoint pressedAt, QPoint now) {
    return dist(pressedAt.x(), pressedAt.y(), now.x(), now.y()) > dragdistance;
}

}  // namespace velmar::ui
