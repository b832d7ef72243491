#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSet>
#include <QSize>
#include <QString>

#include <array>
#include <vector>

namespace velmar {

class TCorpus;
struct THomeFolders;

// The advanced-search dialog "Расширенный поиск" as data. One instance is
// shared by every search panel: each simple search overwrites it.
class TAdvancedSearchState {
public:
    explicit TAdvancedSearchState(const TCorpus& corpus);

    QString Edit1;  // "со всеми словами"
    QString Edit2;  // "с точной фразой"
    QString Edit3;  // "с любым из слов"
    QString Edit4;  // "без каждого из слов"
    QString Edit5;  // "регулярное выражение"

    // chkBooksToSearch: one row per book, in catalogue order (combo2idbook).
    int bookCount() const;
    qint32 bookIdAt(int row) const;
    bool bookChecked(int row) const { return m_checked.contains(bookIdAt(row)); }
    void setBookChecked(int row, bool on);
    // " Поиск статей по остальным источникам": every book outside used
    // checked, every book in it unchecked.
    void CheckBooksOtherThan(const QSet<qint32>& used);
    // The ids of the checked rows, in catalogue order.
    QList<qint32> checkedBookIds() const;

    // The "Выделить" buttons, one per group of the catalogue (1..6).
    bool hasGroupButton(int group) const;
    bool groupPressed(int group) const;
    // Pressing checks every book of the group, releasing unchecks them.
    void setGroupPressed(int group, bool down);

    // "Очистить все": empty fields, every group released, its books unchecked.
    void ClearAll();

private:
    const TCorpus& m_corpus;
    QSet<qint32> m_checked;  // by book id, so that the rows follow the catalogue
    std::array<bool, 7> m_pressed{};
};

// One source-group check box of a search panel.
struct TSearchGroupBox {
    int group = 0;    // the tag: 1..6
    QString caption;  // the group's short name
    QString hint;     // the group's name
    int x = 0;
    int y = 0;
    bool checked = true;
};

// The panel's group check boxes: groups 1, 2, 4, 3, 5, 6 while the catalogue
// has them, each 40 pixels right of the one before (50 after a three-letter
// caption); the row is 40 pixels from the top in a search window, 50 in the
// main panel.
std::vector<TSearchGroupBox> MakeSearchGroupBoxes(const TCorpus& corpus, bool inSearchWindow, int left = 8);

// The caption of a search window: "Поиск: " and the five fields, or the
// regular expression when one is set.
QString SearchWindowCaption(const TAdvancedSearchState& dialog);

// The entry of the n-th search window in the menu "Окна поиска".
QString SearchWindowMenuCaption(int n);

// Where a new search window goes. windows are the open search windows,
// screen the usable screen area; fromResults is true for "Открыть
// результаты в новом окне", false for "Создать новое окно".
QPoint PlaceSearchWindow(const QRect& screen, const QList<QRect>& windows, QSize size, QPoint mouse,
                         bool fromResults);

// The line over a page of excerpts that names the results it covers, from
// the label the page brings ("Показаны результаты c ") and its first and
// last result index (0-based; -1 when the page covers none: then "").
QString ShownResultsText(const QString& label, int firstIndex, int lastIndex);

// The help page about searching.
QString SearchHelpFile(const THomeFolders& folders);
QString SearchHelpCaption();

}  // namespace velmar
