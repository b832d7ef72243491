#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTimer;

namespace velmar {
class TBotClass;
}

namespace velmar::ui {

// TForm4, "Текущие задания Бота": the bot's channel table and a log of the
// tasks that ended. While a channel is busy the table is redrawn every
// second; the timer stops when the last busy channel is free.
class TForm4 : public QDialog {
    Q_OBJECT
public:
    explicit TForm4(velmar::TBotClass& bot, QWidget* parent = nullptr);

    // Draws the bot's channel table into the grid.
    void RefreshStringGrid();
    // Sets the bot's channel count and redraws the table.
    void SetMaxChannels(int count);
    // A line in the log (a task that ended).
    void AddLine(const QString& line);
    // The bot has work: the timer keeps the table current until it is idle.
    void StartRefresh();

    QPlainTextEdit* memo;
    QTableWidget* sgr;
    QPushButton* btnClose;
    QTimer* refreshTimer;

private:
    velmar::TBotClass& m_bot;
};

}  // namespace velmar::ui
