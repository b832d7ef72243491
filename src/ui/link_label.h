#pragma once

#include <QLabel>
#include <QUrl>

namespace velmar::ui {

// A link as a label: blue, red while the mouse is over it; a click opens the
// address (when there is one) in the system browser and raises clicked().
class TLinkLabel : public QLabel {
    Q_OBJECT
public:
    TLinkLabel(const QString& text, const QUrl& url, QWidget* parent = nullptr);
    QUrl url() const { return m_url; }
    QColor textColor() const;

Q_SIGNALS:
    void clicked();

protected:
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void setTextColor(const QColor& c);
    QUrl m_url;
};

}  // namespace velmar::ui
