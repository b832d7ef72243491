#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

namespace velmar {

class TZvParameters;
struct TSession;

// --- the three-answer question ---

enum class TAskMode { SetModeAskOnClose, SetModePodborka, SetModeZakladki };

// The texts and sizes of TfmAskWithThreeAnswers in one mode. Its result
// klickid is 1 for the first button, 2 for the second and 0 for "Отмена" or
// closing the window.
struct TAskWithThreeAnswersTexts {
    QString caption;
    QString message;
    QString button1;
    QString button2;
    QString button3 = QStringLiteral("Отмена");
    QString checkBox = QStringLiteral("не спрашивать в следующий раз");
    int button1Width = 0;   // 0: the dialog's own width
    int button2Width = 0;
    int button2Shift = 0;   // pixels button 2 moves to the right
    bool checkBoxUsed = false;  // shown in every mode, read only on exit
};
TAskWithThreeAnswersTexts AskWithThreeAnswersTexts(TAskMode mode);

// --- leaving the program ---

// The window closes without the question when fewer than two tabs show an
// article, or when the reader has chosen to always keep (1) or never keep (2)
// the tabs.
bool MayCloseWithoutAsking(int articleTabsCount, const TZvParameters& params);

struct TExitAnswer {
    int klickid = 0;            // 1 "Сохранить и выйти", 2 "Выйти", 0 "Отмена"/closed
    bool dontAskAgain = false;  // "не спрашивать в следующий раз"
};

// Applies the answer of the exit question: sets userallowTabSaving, and with
// the check box AskOnExit (1 keep, 2 do not keep). Returns whether the window
// may close; "Отмена" changes nothing.
bool ApplyExitAnswer(const TExitAnswer& answer, TZvParameters& params, bool& userallowTabSaving);

// The article ids stored as lastArticles at exit, given the ids of the tabs
// that show an article, in tab order: all of them when the reader keeps the
// tabs (AskOnExit 1, or 0 with userallowTabSaving) or when fewer than two tabs
// show an article; otherwise none, and the next start opens lastshlokaid.
QList<qint32> ArticlesToStore(const QList<qint32>& articleTabIds, const TZvParameters& params,
                              bool userallowTabSaving);

// The articles to open at start, one tab each, in order: lastArticles, or
// lastshlokaid when that is empty.
QList<qint32> ArticlesToOpenAtStart(const TZvParameters& params);

// --- stores written at shutdown ---

// The bookmark tree may be written over zvsearch.xml only when it was loaded
// at start-up, and never in a run in which the file failed to load (the
// damaged file may still be recovered), unless the reader chose to start a
// new tree (TBookmarkFile::StartNewTree).
bool MayWriteBookmarkFile(const TSession& session);

// The saved search (selfdata/searchres.dat) is written only when it was
// loaded (or there was none to load).
bool MayWriteSavedSearch(const TSession& session);

// When the bookmark file failed to load and exists, copies it to the program
// folder as ErrorCopyName(when), overwriting a copy of that name. A copy made
// when the file was loaded (bookmarkErrorCopy) counts: its path is returned
// and no second copy is made. Returns the copy's path, or an empty string
// when no copy was due. Throws EFileError when the copy cannot be written.
QString MakeBookmarkErrorCopy(const TSession& session, const QDateTime& when);

}  // namespace velmar
