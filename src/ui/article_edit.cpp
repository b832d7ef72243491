/*
 * Builds the article editor. TfrArticleEdit holds the text and English editors, a find box, the
 * command buttons and a list of words with soft hyphens, and it runs the text commands on the main
 * text. TfmArticleEdit is a top-level window around it: it loads an article through
 * LoadArticleForEditing, saves the main text with SaveArticleText and the English text with
 * SaveArticleEnglish, and asks before closing with unsaved changes. The frame reaches files only
 * through its ShowTempFile callback, which the window sets to write into the session's temp folder
 * and then open the file externally. The version the article had when it was opened goes into each
 * main-text save, so that a newer stored text is noticed.
 */
#include "ui/article_edit.h"

#include "common/errors.h"
#include "common/text_file.h"
#include "corpus/corpus.h"
#include "reading/article_edit_text.h"
#include "shell/article_save.h"
#include "shell/session.h"
#include "ui/main_window.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

namespace velmar::ui {

TfrArticleEdit::TfrArticleEdit(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    lbId = new QLabel(this);
    edFind = new QLineEdit(this);
    edFind->setObjectName(QStringLiteral("edFind"));
    auto button = [this](const QString& caption) {
        auto* b = new QPushButton(caption, this);
        // Buttons are not auto-default, so none of them becomes the default button when it gets
        // focus.
        b->setAutoDefault(false);
        return b;
    };
    btFind = button(QStringLiteral("Найти"));
    btSave = button(QStringLiteral("Сохранить"));
    btSaveEng = button(QStringLiteral("Сохранить Анг"));
    btRemoveSpans = button(QStringLiteral("Удалить Span"));
    btWords = button(QStringLiteral("Слова"));
    btHyphens = button(QStringLiteral("Переносы"));
    btReplace = button(QStringLiteral("заменить"));
    bar->addWidget(lbId);
    bar->addWidget(btSave);
    bar->addWidget(btSaveEng);
    bar->addWidget(edFind, 1);
    bar->addWidget(btFind);
    bar->addWidget(btRemoveSpans);
    bar->addWidget(btWords);
    bar->addWidget(btHyphens);
    bar->addWidget(btReplace);
    layout->addLayout(bar);

    auto* split = new QSplitter(Qt::Vertical, this);
    memo = new QPlainTextEdit(split);
    memo->setObjectName(QStringLiteral("memo"));
    memoEng = new QPlainTextEdit(split);
    memoEng->setObjectName(QStringLiteral("memoEng"));
    split->setStretchFactor(0, 4);
    split->setStretchFactor(1, 1);
    auto* body = new QHBoxLayout;
    body->addWidget(split, 1);
    lbHyphenWords = new QListWidget(this);
    lbHyphenWords->setMaximumWidth(180);
    // The filter lets the Delete key drop a word from this list, so that word is no longer handed
    // to ReplaceCommand.
    lbHyphenWords->installEventFilter(this);
    body->addWidget(lbHyphenWords);
    layout->addLayout(body, 1);

    connect(btFind, &QPushButton::clicked, this, &TfrArticleEdit::Find);
    connect(edFind, &QLineEdit::returnPressed, this, &TfrArticleEdit::Find);
    connect(btRemoveSpans, &QPushButton::clicked, this, &TfrArticleEdit::RemoveSpansCommand);
    connect(btWords, &QPushButton::clicked, this, &TfrArticleEdit::WordsCommand);
    connect(btHyphens, &QPushButton::clicked, this, &TfrArticleEdit::HyphensCommand);
    connect(btReplace, &QPushButton::clicked, this, &TfrArticleEdit::ReplaceCommand);
}

void TfrArticleEdit::SetDatabaseCommandsVisible(bool on) {
    for (QWidget* w : {static_cast<QWidget*>(btRemoveSpans), static_cast<QWidget*>(btWords),
                       static_cast<QWidget*>(btHyphens), static_cast<QWidget*>(btReplace),
                       static_cast<QWidget*>(lbHyphenWords)})
        w->setVisible(on);
}

bool TfrArticleEdit::Find() {
    const QString what = edFind->text();
    if (what.isEmpty()) return false;
    // The search starts at the current cursor and, by default, ignores case. A hit becomes the new
    // selection, so pressing Find again moves on to the next occurrence.
    const QTextCursor found = memo->document()->find(what, memo->textCursor());
    // There is no wrap-around: after the last occurrence a null cursor comes back, and the caret
    // stays where it was.
    if (found.isNull()) return false;
    memo->setTextCursor(found);
    memo->setFocus();
    return true;
}

void TfrArticleEdit::SetTextUndoable(const QString& text) {
    // An identical text adds no undo step and leaves the modified flag as it is.
    if (text == memo->toPlainText()) return;
    QTextCursor c(memo->document());
    // Wrapping the replacement of the whole document in one edit block makes it a single undo
    // step.
    c.beginEditBlock();
    c.select(QTextCursor::Document);
    c.insertText(text);
    c.endEditBlock();
}

void TfrArticleEdit::RemoveSpansCommand() {
    const QString result = RemoveAllSpans(memo->toPlainText());
    SetTextUndoable(result);
    // The result is also written out for viewing, but only when the window has set ShowTempFile.
    if (ShowTempFile) ShowTempFile(QStringLiteral("tmp.txt"), result);
}

void TfrArticleEdit::WordsCommand() {
    if (ShowTempFile) ShowTempFile(QStringLiteral("wrdstmp.txt"), WordListText(memo->toPlainText()));
}

void TfrArticleEdit::HyphensCommand() {
    lbHyphenWords->clear();
    lbHyphenWords->addItems(SoftHyphenWords(memo->toPlainText()));
}

void TfrArticleEdit::ReplaceCommand() {
    QStringList words;
    // The words passed on are the ones the list holds now, after any removals with Delete.
    for (int i = 0; i < lbHyphenWords->count(); ++i) words << lbHyphenWords->item(i)->text();
    const QString result = RemoveSoftHyphens(memo->toPlainText(), words);
    SetTextUndoable(result);
    if (ShowTempFile) ShowTempFile(QStringLiteral("repltmp.txt"), result);
}

bool TfrArticleEdit::eventFilter(QObject* watched, QEvent* e) {
    if (watched == lbHyphenWords && e->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(e)->key() == Qt::Key_Delete) {
        // Deleting a QListWidgetItem takes it out of the list. Returning true keeps the list from
        // handling the key itself.
        delete lbHyphenWords->currentItem();
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

// --- the window ---

TfmArticleEdit* TfmArticleEdit::Open(TZvMainForm& window, qint32 id) {
    TArticleEditSource source;
    QString problem;
    // A failed load shows the reason and opens no window.
    if (!LoadArticleForEditing(*window.session().corpus, id, source, problem)) {
        if (window.ShowMessage) window.ShowMessage(problem);
        return nullptr;
    }
    auto* w = new TfmArticleEdit(window, id, source.text, source.eng, source.versiondate);
    w->show();
    return w;
}

TfmArticleEdit::TfmArticleEdit(TZvMainForm& window, qint32 id, const QString& text, const QString& eng,
                               TDateTime version)
    : QWidget(&window, Qt::Window | Qt::WindowStaysOnTopHint), shlokaid(id), m_w(window), m_openedVersion(version) {
    // The window deletes itself on close, so the pointer Open returns must not be used after the
    // window is closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Редактировать статью"));
    resize(900, 650);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    frame = new TfrArticleEdit(this);
    layout->addWidget(frame);
    frame->lbId->setText(QString::number(id));
    frame->memo->setPlainText(text);
    frame->memoEng->setPlainText(eng);
    // The texts just loaded do not count as changes, so closing at once asks nothing.
    frame->memo->document()->setModified(false);
    frame->memoEng->document()->setModified(false);
    frame->SetDatabaseCommandsVisible(window.session().corpus->HasDBMode);
    // Writes content to the temp folder under name. A write error is shown, and then nothing is
    // opened.
    frame->ShowTempFile = [this](const QString& name, const QString& content) {
        const QString file = m_w.session().folders.temp() + name;
        try {
            MySaveFile(content, file);
        } catch (const EVelmarError& e) {
            showMessage(e.message());
            return;
        }
        if (m_w.OpenExternally) m_w.OpenExternally(QUrl::fromLocalFile(file).toString());
    };
    connect(frame->btSave, &QPushButton::clicked, this, &TfmArticleEdit::Save);
    connect(frame->btSaveEng, &QPushButton::clicked, this, &TfmArticleEdit::SaveEng);
}

void TfmArticleEdit::showMessage(const QString& text) const {
    if (m_w.ShowMessage) m_w.ShowMessage(text);
}

// A missing AskQuestion callback counts as "no".
bool TfmArticleEdit::ask(const QString& question) const { return m_w.AskQuestion && m_w.AskQuestion(question); }

bool TfmArticleEdit::modified() const {
    return frame->memo->document()->isModified() || frame->memoEng->document()->isModified();
}

bool TfmArticleEdit::Save() {
    TSession& s = m_w.session();
    const QString text = frame->memo->toPlainText();
    TArticleSaveResult r = SaveArticleText(*s.corpus, s.WordIndex, shlokaid, text, m_openedVersion, false);
    // When a newer stored text exists, the save is repeated with the overwrite flag, but only
    // after the reader agrees.
    if (r.outcome == TSaveOutcome::NewerTextExists) {
        if (!ask(QStringLiteral("После открытия редактора загружена более новая версия текста статьи. "
                                "Заменить её текстом из редактора?")))
            return false;
        r = SaveArticleText(*s.corpus, s.WordIndex, shlokaid, text, m_openedVersion, true);
    }
    if (!r.saved()) {
        showMessage(r.problem);
        return false;
    }
    // A successful result may still carry a note, which is shown without stopping the save.
    if (!r.problem.isEmpty()) showMessage(r.problem);
    // Only the main text is marked saved. If the English text has unsaved changes, close() asks,
    // and the window may stay open even though Save returns true.
    frame->memo->document()->setModified(false);
    m_w.ReloadAllPages(shlokaid);
    Q_EMIT saved(shlokaid);
    close();  // asks when the English text is not saved yet
    return true;
}

bool TfmArticleEdit::SaveEng() {
    TSession& s = m_w.session();
    const TArticleSaveResult r = SaveArticleEnglish(*s.corpus, shlokaid, frame->memoEng->toPlainText());
    if (!r.saved()) {
        showMessage(r.problem);
        return false;
    }
    if (!r.problem.isEmpty()) showMessage(r.problem);
    frame->memoEng->document()->setModified(false);
    // Unlike Save, the window stays open after saving the English text.
    m_w.FindAndOpen(shlokaid);
    Q_EMIT saved(shlokaid);
    return true;
}

void TfmArticleEdit::closeEvent(QCloseEvent* e) {
    if (modified() && !ask(QStringLiteral("Текст статьи изменён и не сохранён. Закрыть редактор без сохранения?"))) {
        // Ignoring the close event keeps the window open with its text.
        e->ignore();
        return;
    }
    e->accept();
}

}  // namespace velmar::ui
