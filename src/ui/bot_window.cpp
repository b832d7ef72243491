/*
 * Shows the bot's channel table in a six-column grid, with a read-only log below it. The grid is
 * filled from the bot's GridRows on each refresh. StartRefresh keeps a one-second timer redrawing
 * the grid until the bot reports no running processes.
 */
#include "ui/bot_window.h"

#include "sync/bot.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace velmar::ui {

TForm4::TForm4(TBotClass& bot, QWidget* parent) : QDialog(parent), m_bot(bot) {
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("Текущие задания Бота"));
    sgr = new QTableWidget(this);
    sgr->setObjectName(QStringLiteral("sgr"));
    sgr->setColumnCount(6);
    sgr->horizontalHeader()->hide();
    sgr->verticalHeader()->hide();
    sgr->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgr->verticalHeader()->setDefaultSectionSize(21);
    // Pixel widths of the six columns, left to right; the last column also stretches to the
    // window's width.
    const int widths[] = {21, 142, 84, 84, 98, 74};
    for (int c = 0; c < 6; ++c) sgr->setColumnWidth(c, widths[c]);
    sgr->horizontalHeader()->setStretchLastSection(true);  // "На очереди" whole
    memo = new QPlainTextEdit(this);
    memo->setObjectName(QStringLiteral("memo"));
    memo->setReadOnly(true);
    btnClose = new QPushButton(QStringLiteral("Закрыть"), this);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(sgr, 3);
    lay->addWidget(memo, 1);
    lay->addLayout(buttons);
    resize(560, 420);

    refreshTimer = new QTimer(this);
    refreshTimer->setObjectName(QStringLiteral("refreshTimer"));
    refreshTimer->setInterval(1000);
    connect(refreshTimer, &QTimer::timeout, this, [this] {
        RefreshStringGrid();
        // Checked after the redraw, so the final state with no busy channel is still drawn before
        // the timer stops.
        if (m_bot.processcount() == 0) refreshTimer->stop();
    });
    RefreshStringGrid();
}

void TForm4::RefreshStringGrid() {
    const QList<QStringList> rows = m_bot.GridRows();
    // The row count follows the bot on each refresh; existing items are reused and only missing
    // cells are created.
    sgr->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < 6; ++c) {
            // value(c) gives an empty string when a row has fewer than six fields, so short rows
            // leave the remaining cells blank.
            const QString text = rows[r].value(c);
            QTableWidgetItem* item = sgr->item(r, c);
            if (!item) sgr->setItem(r, c, item = new QTableWidgetItem);
            item->setText(text);
        }
    }
}

void TForm4::SetMaxChannels(int count) {
    m_bot.SetMaxChannels(count);
    RefreshStringGrid();
}

void TForm4::AddLine(const QString& line) { memo->appendPlainText(line); }

void TForm4::StartRefresh() {
    RefreshStringGrid();
    // The isActive check keeps repeated calls from restarting the one-second interval.
    if (!refreshTimer->isActive()) refreshTimer->start();
}

}  // namespace velmar::ui
