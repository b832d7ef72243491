/*
 * Runs the editor's uploads to the encyclopedia as background tasks. Each command (save the shown
 * article, rename it, create a page from a template) gathers its input on the UI thread, then
 * gives start a worker that runs with the task's wiki client and a handler that applies the result
 * once the task is finished. start joins the two through a shared result object, counts running
 * uploads in m_running and shows a progress text in status panel 1. AskTemplateTitle and
 * AskNewName are replaceable input hooks, defaulting to input dialogs.
 */
#include "ui/wiki_upload_ui.h"

#include "corpus/corpus.h"
#include "shell/session.h"
#include "common/errors.h"
#include "common/text_file.h"
#include "sync/page_creation.h"
#include "sync/task_manager.h"
#include "sync/wiki_session.h"
#include "ui/main_window.h"
#include "ui/shloka_frame.h"

#include <QAction>
#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QPointer>

#include <memory>

namespace velmar::ui {

TWikiUploadUi::TWikiUploadUi(TZvMainForm& window) : QObject(&window), m_w(window) {
    acSaveShlokaToWiki = new QAction(QStringLiteral("Сохранить шлоку в вики"), this);
    acSaveShlokaToWiki->setObjectName(QStringLiteral("acSaveShlokaToWiki"));
    connect(acSaveShlokaToWiki, &QAction::triggered, this, &TWikiUploadUi::SaveShlokaToWiki);
    acRenameArticle = new QAction(QStringLiteral("Переименовать статью"), this);
    connect(acRenameArticle, &QAction::triggered, this, &TWikiUploadUi::RenameArticle);
    acCreateTemplateArticle = new QAction(QStringLiteral("Создать статью на основе шаблона"), this);
    acCreateTemplateArticle->setObjectName(QStringLiteral("acCreateTemplateArticle"));
    // Editor mode is read once here; the command's visibility does not follow later changes.
    acCreateTemplateArticle->setVisible(m_w.session().redactormode);
    connect(acCreateTemplateArticle, &QAction::triggered, this, &TWikiUploadUi::CreateTemplateArticle);
    // Returns true only on OK; a blank title is refused later by CreateTemplateArticle.
    AskTemplateTitle = [this](QString& title) {
        bool ok = false;
        title = QInputDialog::getText(&m_w, QStringLiteral("Создание шаблона статьи"),
                                      QStringLiteral("Введите название статьи, которую нужно сформировать в энциклопедии"),
                                      QLineEdit::Normal, QString(), &ok);
        return ok;
    };
    AskNewName = [this](const QString& current, QString& newName) {
        bool ok = false;
        newName = QInputDialog::getText(&m_w, QStringLiteral("Переименовать статью"),
                                        QStringLiteral("Текущее название: %1\nНовое название:").arg(current),
                                        QLineEdit::Normal, current, &ok)
                      .trimmed();
        // Cancel, a blank name or the current name returns false: with current "Foo", typing " Foo
        // " trims to "Foo" and is refused.
        return ok && !newName.isEmpty() && newName != current;
    };
}

void TWikiUploadUi::AttachMenu(QMenu* menu) {
    pmAdmin = menu;
    menu->addAction(acSaveShlokaToWiki);
    menu->addAction(acRenameArticle);
    menu->addAction(acCreateTemplateArticle);
    // Outside editor mode the whole menu is hidden.
    menu->menuAction()->setVisible(m_w.session().redactormode);
}

template <typename Work, typename Done>
void TWikiUploadUi::start(const QString& title, Work work, Done done) {
    TSession& s = m_w.session();
    // With no task manager nothing runs: no worker, no handler, no count, no status text.
    if (!s.tasks) return;
    // The worker's result goes to the UI thread through the finished task.
    using Result = decltype(work(std::declval<TTaskContext&>()));
    // Shared by both lambdas, so the handler reads what the worker wrote.
    auto result = std::make_shared<Result>();
    TTaskInfoItem task;
    // Every upload is filed as TT_SAVE_ARTICLE_2 with the page name as its title.
    task.actid = TTaskType::TT_SAVE_ARTICLE_2;
    task.titl = title;
    task.work = [work = std::move(work), result](TTaskInfoItem& t, TTaskContext& context) {
        *result = work(context);
        t.errors = !result->ok;
        t.problem = result->problem;
    };
    // The guard goes null if this object is deleted before the task finishes; the handler then
    // does nothing.
    QPointer<TWikiUploadUi> guard(this);
    task.done = [guard, done = std::move(done), result](TTaskInfoItem& t) mutable {
        if (!guard || guard->m_w.session().MainFormDestroyed) return;
        // The work threw (no client, say): its reason is the task's.
        if (t.errors && result->problem.isEmpty()) result->problem = t.problem;
        --guard->m_running;
        done(std::move(*result));
    };
    // A refused task changes neither the count nor the status text.
    if (!s.tasks->AddTask(std::move(task))) return;
    ++m_running;
    m_w.statusPanels[1]->setText(QStringLiteral("Сохранение в вики ..."));
}

void TWikiUploadUi::finish(bool ok, const QString& message) {
    // ShowMessage may be unset; the signal is still emitted.
    if (m_w.ShowMessage) m_w.ShowMessage(message);
    Q_EMIT uploadFinished(ok, message);
}

namespace {

// The article the current tab shows; null when none.
TZvSearchArticle* shownArticle(TZvMainForm& w) {
    TShlokaFrame* f = w.GetCurrentFrame();
    return f ? w.session().corpus->GetArticleByID(f->ShownArticleID()) : nullptr;
}

}  // namespace

void TWikiUploadUi::SaveShlokaToWiki() {
    TSession& s = m_w.session();
    TZvSearchArticle* a = shownArticle(m_w);
    if (!a || !s.wiki) return;
    const TUploadJob job = PrepareArticleUpload(*a, *s.corpus, false);
    const TWikiSession* wiki = s.wiki.get();
    start(job.pageName,
          [wiki, job, options = editOptions](TTaskContext& context) {
              return RunArticleUpload(job, *wiki, &context.client(), options);
          },
          [this, id = job.articleId](TUploadResult r) {
              TSession& s = m_w.session();
              TZvSearchArticle* a = s.corpus->GetArticleByID(id);
              // The result is applied to the corpus even on failure; open views are reloaded only
              // on success.
              if (a) ApplyArticleUpload(*s.corpus, *a, r);
              if (a && r.ok) m_w.ReloadAllPages(id);
              finish(r.ok, r.ok ? QStringLiteral("Статья записана в вики: %1").arg(r.pageName)
                                : QStringLiteral("Статья не записана в вики: %1").arg(r.problem));
          });
}

void TWikiUploadUi::RenameArticle() {
    TSession& s = m_w.session();
    TZvSearchArticle* a = shownArticle(m_w);
    if (!a || !s.wiki) return;
    // The article's prepared text is what the rename sends under the new name.
    const TUploadJob current = PrepareArticleUpload(*a, *s.corpus, true);
    QString newName;
    // An unset hook cancels the rename.
    if (!AskNewName || !AskNewName(current.pageName, newName)) return;
    TWikiSession* wiki = s.wiki.get();
    start(newName,
          [wiki, text = current.text, newName, options = editOptions](TTaskContext& context) {
              return SaveWikiArticle(text, newName, *wiki, &context.client(), options);
          },
          [this, newName](const TEditResult& r) {
              finish(r.ok, r.ok ? QStringLiteral("Статья записана в вики под именем %1").arg(newName)
                                : QStringLiteral("Статья не записана в вики: %1").arg(r.problem));
          });
}

void TWikiUploadUi::CreateTemplateArticle() {
    TSession& s = m_w.session();
    if (!s.wiki) return;
    QString title;
    if (!AskTemplateTitle || !AskTemplateTitle(title)) return;
    title = title.trimmed();
    if (title.isEmpty()) return;
    // The file name is appended directly to the data folder path, with no separator added.
    const QString file = s.folders.data() + QStringLiteral("shablon1.txt");
    QString text;
    try {
        // The template's lines are joined with CR LF; a read error shows its message and starts no
        // task.
        text = loadStringList(file).join(QStringLiteral("\r\n"));
    } catch (const EVelmarError& e) {
        if (m_w.ShowMessage) m_w.ShowMessage(e.message());
        return;
    }
    const TWikiSession* wiki = s.wiki.get();
    start(title,
          [wiki, title, text, options = editOptions](TTaskContext& context) {
              return CreateWikiPageIfMissing(*wiki, context.client(), title, text, options);
          },
          [this, title](const TPageCreation& r) {
              if (r.ok) {
                  // The index article of the title is marked only once the page is there.
                  TCorpus& corpus = *m_w.session().corpus;
                  // An existing index article of that title gets id_par "1"; otherwise a new index
                  // article is inserted.
                  if (TZvSearchArticle* x = corpus.GetIndexArticleByName(title)) {
                      x->id_par = QStringLiteral("1");
                      corpus.UpdateIndexArticle(*x);
                  } else {
                      corpus.InsertNewIndexArticle(title);
                  }
              }
              const QString message = r.ok ? QStringLiteral("Статья \"%1\" сохранена в энциклопедию").arg(title)
                                           : QStringLiteral("Статья \"%1\" не создана: %2").arg(title, r.problem);
              // Only a failure is shown in a message box; on success just the warnings are shown,
              // if any.
              if (!r.ok && m_w.ShowMessage) m_w.ShowMessage(message);
              // Fields the edit form lacked were sent empty; the editor hears of it.
              if (r.ok && !r.warnings.isEmpty() && m_w.ShowMessage) m_w.ShowMessage(r.warnings.join(u'\n'));
              // Emitted on success and on failure, with the same text either way.
              Q_EMIT uploadFinished(r.ok, message);
          });
}

}  // namespace velmar::ui
