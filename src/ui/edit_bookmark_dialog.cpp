/*
 * Edits one bookmark or category: its name, priority 1–7, export flag, comment and cite, with the
 * creation date shown when known. FillFrom picks a layout mode (2 for a category, 1 for a
 * bookmark), which clears the texts before SetFields loads them. Fields reads the edits back,
 * converting line ends with ToCrLf. The event filter remembers which text field last had focus,
 * and AddLink inserts the link from the AskLink hook there.
 */
#include "ui/edit_bookmark_dialog.h"

#include "bookmarks/bookmark_item.h"
#include "bookmarks/bookmark_tree.h"
#include "bookmarks/bookmark_xml.h"
#include "common/ole_date.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace velmar::ui {

// Reads the packed int with red in the lowest byte, green in the next and blue in the third; for
// example, 0xFF8040 gives QColor(64, 128, 255).
QColor ColorFromWin(int color) { return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF); }

TfmEditBookmark::TfmEditBookmark(const std::array<qint32, 7>& priorityColors, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("fmEditBookmark"));
    resize(460, 450);
    auto* root = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Название"), this), 0, 0);
    edName = new QLineEdit(this);
    edName->setObjectName(QStringLiteral("edName"));
    grid->addWidget(edName, 0, 1, 1, 3);
    m_lbPriority = new QLabel(QStringLiteral("Важность"), this);
    grid->addWidget(m_lbPriority, 1, 0);
    cbPriority = new QComboBox(this);
    cbPriority->setObjectName(QStringLiteral("cbPriority"));
    for (int i = 0; i < 7; ++i) {
        cbPriority->addItem(QString::number(i + 1));
        // The priority's own colour, the number in the complementary one.
        const QColor c = ColorFromWin(priorityColors[size_t(i)]);
        cbPriority->setItemData(i, c, Qt::BackgroundRole);
        // Each channel is inverted for the text; for example, a (64, 128, 255) background gets
        // (191, 127, 0) text.
        cbPriority->setItemData(i, QColor(255 - c.red(), 255 - c.green(), 255 - c.blue()), Qt::ForegroundRole);
    }
    grid->addWidget(cbPriority, 1, 1);
    chkExport = new QCheckBox(QStringLiteral("выгружать"), this);
    chkExport->setObjectName(QStringLiteral("chkExport"));
    grid->addWidget(chkExport, 1, 2);
    lbCreated = new QLabel(this);
    grid->addWidget(lbCreated, 1, 3, Qt::AlignRight);
    grid->setColumnStretch(3, 1);
    root->addLayout(grid);

    m_lbComment = new QLabel(QStringLiteral("Комментарий"), this);
    root->addWidget(m_lbComment);
    edComment = new QTextEdit(this);
    edComment->setObjectName(QStringLiteral("edComment"));
    edComment->setAcceptRichText(false);
    root->addWidget(edComment, 1);
    m_lbCite = new QLabel(QStringLiteral("Цитата"), this);
    root->addWidget(m_lbCite);
    edCite = new QTextEdit(this);
    edCite->setObjectName(QStringLiteral("edCite"));
    edCite->setAcceptRichText(false);
    root->addWidget(edCite, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    btAddLink = buttons->addButton(QStringLiteral("Добавить ссылку"), QDialogButtonBox::ActionRole);
    btAddLink->setObjectName(QStringLiteral("btAddLink"));
    // The text field keeps the focus, so the link goes where the reader was typing.
    btAddLink->setFocusPolicy(Qt::NoFocus);
    connect(btAddLink, &QPushButton::clicked, this, &TfmEditBookmark::AddLink);
    edComment->installEventFilter(this);
    edCite->installEventFilter(this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    root->addWidget(buttons);
    // Starts in the bookmark layout until FillFrom chooses one.
    SetLayoutMode(1);
}

void TfmEditBookmark::SetLayoutMode(int mode) {
    // Mode 1 shows every field, mode 2 hides the cite and shortens the dialog to 300 px, and mode
    // 3 hides the priority; the export box appears only in mode 1.
    trasf_id = mode;
    // Reset because the remembered field may be hidden in the new mode; the texts are cleared for
    // the same switch.
    m_lastText = nullptr;
    edComment->clear();
    edCite->clear();
    const bool cite = mode != 2, priority = mode != 3;
    m_lbCite->setVisible(cite);
    edCite->setVisible(cite);
    m_lbPriority->setVisible(priority);
    cbPriority->setVisible(priority);
    chkExport->setVisible(mode == 1);
    resize(width(), mode == 2 ? 300 : 450);
}

void TfmEditBookmark::FillFrom(const TBookmarkItem& r, const QString& proposedCite) {
    HostedBmk = const_cast<TBookmarkItem*>(&r);
    const bool folder = r.IsFolder();
    setWindowTitle(folder ? QStringLiteral("Редактирование категории") : QStringLiteral("Редактирование закладки"));
    SetLayoutMode(folder ? 2 : 1);
    TBookmarkFields f = FieldsOf(r);
    // A non-empty proposed cite replaces the stored one in the dialog only; the item itself is not
    // changed here.
    if (!proposedCite.isEmpty()) f.cite = proposedCite;
    SetFields(f);
    // A zero date means none is recorded, so the label is hidden.
    if (r.createdate != 0) {
        lbCreated->setText(QStringLiteral("Создан: ") +
                           DateTimeToQDateTime(r.createdate).toString(QStringLiteral("dd.MM.yyyy H:mm:ss")));
        lbCreated->show();
    } else {
        lbCreated->hide();
    }
}

void TfmEditBookmark::SetFields(const TBookmarkFields& f) {
    edName->setText(f.name);
    cbPriority->setCurrentIndex(PriorityColorIndex(f.prior));
    chkExport->setChecked(f.canexport);
    // Comments and cites are edited as they are stored (the reader's HTML
    // as its source), so that an edit never rewrites their markup.
    auto put = [](QTextEdit* e, const QString& s) {
        QString t = s;
        t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        e->setPlainText(t);
    };
    put(edComment, f.comment);
    put(edCite, f.cite);
}

TBookmarkFields TfmEditBookmark::Fields() const {
    TBookmarkFields f;
    f.name = edName->text();
    // Combo index 0 is priority 1 and index 6 is priority 7.
    f.prior = cbPriority->currentIndex() + 1;
    f.canexport = chkExport->isChecked();
    // The editors hold LF line ends after SetFields, and ToCrLf is applied to both texts on the
    // way out.
    auto take = [](const QTextEdit* e) { return ToCrLf(e->toPlainText()); };
    f.comment = take(edComment);
    f.cite = take(edCite);
    return f;
}

bool TfmEditBookmark::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::FocusIn && (watched == edComment || watched == edCite))
        m_lastText = static_cast<QTextEdit*>(watched);
    return QDialog::eventFilter(watched, e);
}

void TfmEditBookmark::AddLink() {
    if (!AskLink) return;
    const QString link = AskLink();
    if (link.isEmpty()) return;
    // The link goes to the clipboard even when no visible text field can take it.
    QApplication::clipboard()->setText(link);
    // In mode 2 the cite is hidden, so a link meant for it is not inserted.
    QTextEdit* target = m_lastText && m_lastText->isVisibleTo(this) ? m_lastText : nullptr;
    if (!target) return;
    QTextCursor c = target->textCursor();
    // Example: with text selected from 4 to 9 and a 20-character link, the selection is replaced
    // and 4..24 is selected afterwards.
    const int start = c.selectionStart();
    c.insertText(link);
    c.setPosition(start);
    c.setPosition(start + int(link.size()), QTextCursor::KeepAnchor);
    target->setTextCursor(c);
    target->setFocus();
}

void TfmEditBookmark::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Deferred by a zero timer so the focus is set after the show has finished; categories start
    // at the name, bookmarks at the comment.
    QTimer::singleShot(0, this, [this] { (trasf_id == 2 ? static_cast<QWidget*>(edName) : edComment)->setFocus(); });
}

}  // namespace velmar::ui
