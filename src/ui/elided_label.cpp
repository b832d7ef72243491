/*
 * Draws a label's text or a check box's caption cut at the right with "…" when the widget is
 * narrower than the text, while text() keeps the whole. Both decide that the text is cut by
 * comparing the font's advance of the whole text with the width of the rectangle the text gets.
 * The shared showWholeText then answers tooltip events with the whole text. Both report a minimum
 * width of about one wide letter and "…", so layouts may shrink them that far.
 */
#include "ui/elided_label.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QToolTip>

#include <algorithm>

namespace velmar::ui {

namespace {

// The least room worth keeping for a cut caption: a letter and "…".
int leastTextWidth(const QFontMetrics& fm) { return fm.horizontalAdvance(QStringLiteral("Ш…")); }

// The whole text as a tooltip, but only where it was cut and no tooltip of
// its own was set.
bool showWholeText(QWidget* w, QEvent* e, bool elided, const QString& text) {
    // Returning false passes the event on, so a tooltip set through setToolTip still takes
    // precedence.
    if (e->type() != QEvent::ToolTip || !w->toolTip().isEmpty()) return false;
    auto* help = static_cast<QHelpEvent*>(e);
    // When the text fits, any tooltip still open from a narrower moment is closed; in both cases
    // the event is consumed so the base class shows nothing of its own.
    if (elided)
        QToolTip::showText(help->globalPos(), text, w);
    else
        QToolTip::hideText();
    return true;
}

}  // namespace

TElidedLabel::TElidedLabel(QWidget* parent) : QLabel(parent) { setTextFormat(Qt::PlainText); }

TElidedLabel::TElidedLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
}

void TElidedLabel::setPreferredWidth(int width) {
    m_preferredWidth = width;
    updateGeometry();
}

bool TElidedLabel::isElided() const {
    return fontMetrics().horizontalAdvance(text()) > contentsRect().width();
}

QSize TElidedLabel::sizeHint() const {
    QSize s = QLabel::sizeHint();
    // The default of -1, or any negative value, keeps QLabel's own width.
    if (m_preferredWidth >= 0) s.setWidth(m_preferredWidth);
    return s;
}

QSize TElidedLabel::minimumSizeHint() const {
    QSize s = QLabel::minimumSizeHint();
    // The frame is what the widget's width spends outside its contents, for example 120 wide with
    // contents 114 gives 6.
    const int frame = width() - contentsRect().width();
    // The minimum never exceeds the preferred width: with "Ш…" 20 px wide and a frame of 6 it is
    // 26, unless sizeHint is narrower.
    s.setWidth(std::min(sizeHint().width(), leastTextWidth(fontMetrics()) + frame));
    return s;
}

bool TElidedLabel::event(QEvent* e) {
    if (showWholeText(this, e, isElided(), text())) return true;
    return QLabel::event(e);
}

void TElidedLabel::paintEvent(QPaintEvent* e) {
    if (!isElided()) {
        QLabel::paintEvent(e);
        return;
    }
    QPainter p(this);
    drawFrame(&p);
    // margin() is removed on all four sides before the text is cut to the width that is left.
    const QRect r = contentsRect().marginsRemoved(QMargins(margin(), margin(), margin(), margin()));
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, r.width());
    style()->drawItemText(&p, r, int(alignment()), palette(), isEnabled(), shown, foregroundRole());
}

TElidedCheckBox::TElidedCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {}

namespace {

// The caption's rectangle inside a check box of the box's present size.
QRect captionRect(const QCheckBox& box) {
    QStyleOptionButton opt;
    opt.initFrom(&box);
    opt.text = box.text();
    // SE_CheckBoxContents is the caption's area beside the indicator, measured at the box's
    // present size.
    return box.style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, &box);
}

}  // namespace

bool TElidedCheckBox::isElided() const { return fontMetrics().horizontalAdvance(text()) > captionRect(*this).width(); }

QSize TElidedCheckBox::minimumSizeHint() const {
    QSize s = QCheckBox::sizeHint();
    const int whole = fontMetrics().horizontalAdvance(text());
    // The indicator and spacing from sizeHint are kept and only the caption part shrinks: hint
    // 150, caption 120 and least width 20 give 50.
    s.setWidth(s.width() - whole + std::min(whole, leastTextWidth(fontMetrics())));
    return s;
}

bool TElidedCheckBox::event(QEvent* e) {
    if (showWholeText(this, e, isElided(), text())) return true;
    return QCheckBox::event(e);
}

void TElidedCheckBox::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    const QRect r = style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, this);
    // Only the option's copy of the text is cut; the caption stored in the box stays whole.
    opt.text = fontMetrics().elidedText(text(), Qt::ElideRight, r.width());
    p.drawControl(QStyle::CE_CheckBox, opt);
}

}  // namespace velmar::ui
