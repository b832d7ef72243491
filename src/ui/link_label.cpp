/*
 * Makes a label act as a link: underlined, blue, red while the mouse is over it, through the
 * palette's WindowText colour. A left-button release inside it opens the stored address, if any,
 * through QDesktopServices and emits clicked.
 */
#include "ui/link_label.h"

#include <QDesktopServices>
#include <QMouseEvent>

namespace velmar::ui {

TLinkLabel::TLinkLabel(const QString& text, const QUrl& url, QWidget* parent) : QLabel(text, parent), m_url(url) {
    setCursor(Qt::PointingHandCursor);
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    if (!url.isEmpty()) setToolTip(url.toString());
    setTextColor(Qt::blue);
}

QColor TLinkLabel::textColor() const { return palette().color(QPalette::WindowText); }

void TLinkLabel::setTextColor(const QColor& c) {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, c);
    setPalette(p);
}

void TLinkLabel::enterEvent(QEnterEvent* e) {
    setTextColor(Qt::red);
    QLabel::enterEvent(e);
}

void TLinkLabel::leaveEvent(QEvent* e) {
    setTextColor(Qt::blue);
    QLabel::leaveEvent(e);
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent* e) {
    // A release after the press was dragged off the label is not a click.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) {
        if (!m_url.isEmpty()) QDesktopServices::openUrl(m_url);
        Q_EMIT clicked();
    }
    QLabel::mouseReleaseEvent(e);
}

}  // namespace velmar::ui
