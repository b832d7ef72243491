/*
 * Builds the advanced-search dialog over a shared TAdvancedSearchState and the corpus: five query
 * fields, a wrapping list of checkable books, and one checkable button per group that the state
 * offers. ApplyToForm copies the state into the controls, and ReadFromForm copies texts and checks
 * back. A book check reaches the state as soon as it changes, while the texts reach it only on
 * "Найти" or a group toggle. During ApplyToForm, m_applying mutes the item and toggle handlers so
 * the refresh does not write back into the state.
 */
#include "ui/advanced_search_dialog.h"

#include "corpus/corpus.h"
#include "search/search_panel_state.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmar::ui {

TfmAdvancedSearch::TfmAdvancedSearch(TAdvancedSearchState& state, const TCorpus& corpus, QWidget* parent)
    : QDialog(parent), m_state(state), m_corpus(corpus) {
    setObjectName(QStringLiteral("fmAdvancedSearch"));
    setWindowTitle(QStringLiteral("Расширенный поиск"));
    auto* top = new QVBoxLayout(this);

    auto* fields = new QFormLayout;
    auto field = [&](const QString& label, const QString& name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        fields->addRow(label, e);
        return e;
    };
    Edit1 = field(QStringLiteral("со всеми словами"), QStringLiteral("Edit1"));
    Edit2 = field(QStringLiteral("с точной фразой"), QStringLiteral("Edit2"));
    Edit3 = field(QStringLiteral("с любым из слов"), QStringLiteral("Edit3"));
    Edit4 = field(QStringLiteral("без каждого из слов"), QStringLiteral("Edit4"));
    Edit5 = field(QStringLiteral("регулярное выражение"), QStringLiteral("Edit5"));
    top->addLayout(fields);

    // Three columns, filled top to bottom in catalogue order.
    chkBooksToSearch = new QListWidget(this);
    chkBooksToSearch->setObjectName(QStringLiteral("chkBooksToSearch"));
    chkBooksToSearch->setFlow(QListView::TopToBottom);
    chkBooksToSearch->setWrapping(true);
    chkBooksToSearch->setResizeMode(QListView::Adjust);
    chkBooksToSearch->setMinimumSize(720, 260);
    // List rows follow the state's book order, and the row index is the key later given to
    // setBookChecked, so the list must not be sorted or reordered. An id the corpus does not know
    // gives an empty caption.
    for (int row = 0; row < m_state.bookCount(); ++row) {
        const TZvSearchBook* b = m_corpus.book(m_state.bookIdAt(row));
        auto* item = new QListWidgetItem(b ? b->bookname : QString(), chkBooksToSearch);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        item->setSizeHint(QSize(235, 20));
    }
    connect(chkBooksToSearch, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        // setCheckState inside ApplyToForm fires itemChanged too; without this guard every refresh
        // would write each row straight back into the state.
        if (m_applying) return;
        m_state.setBookChecked(chkBooksToSearch->row(item), item->checkState() == Qt::Checked);
    });
    top->addWidget(chkBooksToSearch, 1);

    auto* groupsRow = new QHBoxLayout;
    groupsRow->addWidget(new QLabel(QStringLiteral("Выделить"), this));
    for (const TGroupItem& g : m_corpus.groups) {
        // Groups without a button in the state are skipped, so groupButtons holds only the shown
        // ones, keyed by group id.
        if (!m_state.hasGroupButton(g.id)) continue;
        auto* bt = new QToolButton(this);
        bt->setObjectName(QStringLiteral("btGroup%1").arg(g.id));
        bt->setText(g.short_);
        bt->setToolTip(g.name);
        bt->setCheckable(true);
        // The id is captured by value because g is the loop variable and is gone once the loop
        // ends.
        connect(bt, &QToolButton::toggled, this, [this, id = g.id](bool down) { onGroupToggled(id, down); });
        groupButtons[g.id] = bt;
        groupsRow->addWidget(bt);
    }
    groupsRow->addStretch(1);
    top->addLayout(groupsRow);

    auto* buttons = new QHBoxLayout;
    btClearAll = new QPushButton(QStringLiteral("Очистить все"), this);
    btCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btFind = new QPushButton(QStringLiteral("Найти"), this);
    btFind->setDefault(true);
    buttons->addWidget(btClearAll);
    buttons->addStretch(1);
    buttons->addWidget(btCancel);
    buttons->addWidget(btFind);
    top->addLayout(buttons);
    connect(btClearAll, &QPushButton::clicked, this, &TfmAdvancedSearch::onClearAll);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The fields are read back before accept, so whoever opened the dialog finds the state
    // current.
    connect(btFind, &QPushButton::clicked, this, [this] {
        ReadFromForm();
        accept();
    });
    // Runs after every connect, so the initial fill already goes through the m_applying guard.
    ApplyToForm();
}

void TfmAdvancedSearch::ApplyToForm() {
    m_applying = true;
    Edit1->setText(m_state.Edit1);
    Edit2->setText(m_state.Edit2);
    Edit3->setText(m_state.Edit3);
    Edit4->setText(m_state.Edit4);
    Edit5->setText(m_state.Edit5);
    for (int row = 0; row < chkBooksToSearch->count(); ++row)
        chkBooksToSearch->item(row)->setCheckState(m_state.bookChecked(row) ? Qt::Checked : Qt::Unchecked);
    // setChecked fires toggled, which onGroupToggled ignores while m_applying is set.
    for (auto& [group, bt] : groupButtons) bt->setChecked(m_state.groupPressed(group));
    m_applying = false;
}

void TfmAdvancedSearch::ReadFromForm() {
    m_state.Edit1 = Edit1->text();
    m_state.Edit2 = Edit2->text();
    m_state.Edit3 = Edit3->text();
    m_state.Edit4 = Edit4->text();
    m_state.Edit5 = Edit5->text();
    for (int row = 0; row < chkBooksToSearch->count(); ++row)
        m_state.setBookChecked(row, chkBooksToSearch->item(row)->checkState() == Qt::Checked);
}

void TfmAdvancedSearch::onGroupToggled(int group, bool down) {
    // This also stops ApplyToForm below from re-entering through the buttons it sets.
    if (m_applying) return;
    // The typed fields survive the refresh of the book checks.
    ReadFromForm();
    m_state.setGroupPressed(group, down);
    ApplyToForm();
}

void TfmAdvancedSearch::onClearAll() {
    // The form is not read first, so typed texts are dropped along with the checks.
    m_state.ClearAll();
    ApplyToForm();
}

}  // namespace velmar::ui
