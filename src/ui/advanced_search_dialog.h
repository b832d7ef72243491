#pragma once

#include <QDialog>

#include <map>

class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

namespace velmar {
class TAdvancedSearchState;
class TCorpus;
}  // namespace velmar

namespace velmar::ui {

// "Расширенный поиск": the five query fields, the books to search and one
// "Выделить" button per group. One instance serves every search panel; it
// shows the shared state and writes the reader's changes back into it.
class TfmAdvancedSearch : public QDialog {
    Q_OBJECT
public:
    TfmAdvancedSearch(velmar::TAdvancedSearchState& state, const velmar::TCorpus& corpus, QWidget* parent = nullptr);

    // The controls from the state, and back ("Найти" reads them back itself).
    void ApplyToForm();
    void ReadFromForm();

    velmar::TAdvancedSearchState& state() { return m_state; }

    QLineEdit* Edit1;  // "со всеми словами"
    QLineEdit* Edit2;  // "с точной фразой"
    QLineEdit* Edit3;  // "с любым из слов"
    QLineEdit* Edit4;  // "без каждого из слов"
    QLineEdit* Edit5;  // "регулярное выражение"
    QListWidget* chkBooksToSearch;
    std::map<int, QToolButton*> groupButtons;  // by group number
    QPushButton* btClearAll;
    QPushButton* btCancel;
    QPushButton* btFind;

private:
    void onGroupToggled(int group, bool down);
    void onClearAll();

    velmar::TAdvancedSearchState& m_state;
    const velmar::TCorpus& m_corpus;
    bool m_applying = false;
};

}  // namespace velmar::ui
