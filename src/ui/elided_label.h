#pragma once

#include <QCheckBox>
#include <QLabel>

namespace velmar::ui {

// A one-line label that may get less room than its text needs: it then
// shows the text cut with "…" and the whole text as its tooltip. text()
// stays the whole text. preferredWidth, when set, is the width it asks for
// whatever its text (a status bar panel).
class TElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit TElidedLabel(QWidget* parent = nullptr);
    explicit TElidedLabel(const QString& text, QWidget* parent = nullptr);

    void setPreferredWidth(int width);
    bool isElided() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    int m_preferredWidth = -1;
};

// A check box whose caption is cut with "…" (the whole caption then its
// tooltip) when the box gets less room than the caption needs.
class TElidedCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit TElidedCheckBox(const QString& text, QWidget* parent = nullptr);

    bool isElided() const;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
};

}  // namespace velmar::ui
