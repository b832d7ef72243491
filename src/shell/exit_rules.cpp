/*
 * Turns the reader's answers and the start-up state into exit and shutdown decisions. It covers
 * the texts of the three-answer dialog per mode, whether the window may close without asking, and
 * how an answer changes AskOnExit and userallowTabSaving. ArticlesToStore later reads both of
 * those to choose the tabs kept. It also decides which articles open at start, whether the
 * bookmark tree and the saved search may be written, and when a damaged bookmark file is copied
 * aside.
 */
#include "shell/exit_rules.h"

#include "common/text_file.h"
#include "shell/backup_copies.h"
#include "settings/parameters.h"
#include "shell/session.h"

#include <QFileInfo>

namespace velmar {

// Only SetModeAskOnClose sets a caption, widths, a shift and checkBoxUsed; the other modes keep
// the struct defaults (empty caption, widths 0).
TAskWithThreeAnswersTexts AskWithThreeAnswersTexts(TAskMode mode) {
    TAskWithThreeAnswersTexts t;
    switch (mode) {
    case TAskMode::SetModeAskOnClose:
        t.caption = QStringLiteral("Выход из Поисковой системы");
        t.message = QStringLiteral(
            "Хотите чтобы открытые вкладки сохранились и были восстановлены при следующем запуске программы?");
        t.button1 = QStringLiteral("Сохранить и выйти");
        t.button2 = QStringLiteral("Выйти");
        t.button1Width = 180;
        t.button2Width = 100;
        t.button2Shift = 45;
        t.checkBoxUsed = true;
        break;
    case TAskMode::SetModePodborka:
        t.message = QStringLiteral("Добавить в существующую подборку или очистить?");
        t.button1 = QStringLiteral("Добавить");
        t.button2 = QStringLiteral("Очистить");
        break;
    case TAskMode::SetModeZakladki:
        t.message = QStringLiteral(
            "Закладка на эту статью уже существует в данном разделе закладок. Добавить еще одну или "
            "редактировать существующую?");
        t.button1 = QStringLiteral("Добавить");
        t.button2 = QStringLiteral("Редактировать");
        break;
    }
    return t;
}

bool MayCloseWithoutAsking(int articleTabsCount, const TZvParameters& params) {
    // Any nonzero AskOnExit skips the question; with AskOnExit 0, three tabs ask and one tab does
    // not.
    return articleTabsCount < 2 || params.AskOnExit != 0;
}

bool ApplyExitAnswer(const TExitAnswer& answer, TZvParameters& params, bool& userallowTabSaving) {
    // Any klickid other than 1 or 2 returns false and touches neither params nor
    // userallowTabSaving.
    switch (answer.klickid) {
    case 1:
        userallowTabSaving = true;
        if (answer.dontAskAgain) params.AskOnExit = 1;
        return true;
    case 2:
        userallowTabSaving = false;
        if (answer.dontAskAgain) params.AskOnExit = 2;
        return true;
    default:
        return false;
    }
}

QList<qint32> ArticlesToStore(const QList<qint32>& articleTabIds, const TZvParameters& params,
                              bool userallowTabSaving) {
    // Example: AskOnExit 2 with three tabs stores nothing, but with one tab that id is still kept,
    // because the size test stands on its own.
    const bool keep = params.AskOnExit == 1 || (params.AskOnExit == 0 && userallowTabSaving) ||
                      articleTabIds.size() < 2;
    return keep ? articleTabIds : QList<qint32>{};
}

QList<qint32> ArticlesToOpenAtStart(const TZvParameters& params) {
    if (!params.lastArticles.isEmpty()) return params.lastArticles;
    // An empty lastArticles yields a one-element list with lastshlokaid.
    return {params.lastshlokaid};
}

bool MayWriteBookmarkFile(const TSession& session) {
    if (!session.bookmarksLoaded) return false;
    // The store knows whether the reader chose a new tree after the failure.
    if (session.bookmarkStore) return session.bookmarkStore->MayWrite();
    return !session.ErrorOnReadingZakls;
}

bool MayWriteSavedSearch(const TSession& session) { return session.savedSearchLoaded; }

QString MakeBookmarkErrorCopy(const TSession& session, const QDateTime& when) {
    const QString source = session.bookmarkFile();
    if (!session.ErrorOnReadingZakls) return {};
    // A copy recorded at load is returned before checking whether the source still exists.
    if (!session.bookmarkErrorCopy.isEmpty()) return session.bookmarkErrorCopy;
    if (!QFileInfo::exists(source)) return {};
    const QString target = session.folders.program + ErrorCopyName(when);
    // The whole file is read into memory, then written atomically; read or write errors propagate
    // to the caller.
    writeFileAtomically(target, readFileBytes(source));
    return target;
}

}  // namespace velmar
