#pragma once

#include "reading/article_commands.h"

#include <QDialog>

#include <functional>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace velmar {
class TCorpus;
}

namespace velmar::ui {

class TfrmArtSelect;

// "Внутренняя связь": the link type, the target article "Связать с", the
// source article "Статью" and "Комментарий". OK closes it only when a target
// and a type are chosen; otherwise it says why and keeps what was typed.
// The type list edits the corpus's link types (each change saves them).
class TfmiLinkEdit : public QDialog {
    Q_OBJECT
public:
    explicit TfmiLinkEdit(velmar::TCorpus& corpus, QWidget* parent = nullptr);

    // Comment emptied, no target, the first type selected when none is.
    void Clear();
    // The chosen type number, -1 when none.
    int link_id() const;
    void SetLinkID(int idl);

    velmar::TLinkDialogValues values() const;
    void setValues(const velmar::TLinkDialogValues& v);
    // The article the link is made from; fixed (not to be chosen) when the
    // command acts on the article a view shows.
    void SetSource(int id, bool changeable);
    int sourceId() const;

    // OK: closes with Accepted when the values may be taken, else shows the
    // refusal and stays open. Returns whether it closed.
    bool TryAccept();

    // "Добавить тип связи", "Редактировать тип связи", "Удалить тип связи".
    void AddType();
    void EditType();
    void DeleteType();

    // --- hooks (tests replace them) ---
    std::function<void(const QString&)> ShowMessage;
    // A name asked for with a title and a prompt; false when cancelled.
    std::function<bool(const QString& title, const QString& prompt, QString& name)> AskName;
    std::function<bool(const QString& text, const QString& caption)> AskYesNo;
    // Further refusals of the values for the chosen source, told before the
    // dialog closes ("" for none); the commands set it.
    std::function<QString(const velmar::TLinkDialogValues& v, int source)> Check;

    QListWidget* lbTypes;
    QPushButton* btAddType;
    QPushButton* btEditType;
    QPushButton* btDeleteType;
    TfrmArtSelect* frTarget;  // "Связать с"
    TfrmArtSelect* frSource;  // "Статью"
    QPlainTextEdit* edComment;
    QPushButton* btOk;

private:
    void fillTypes(int select);
    bool askTypeName(QString& name);

    velmar::TCorpus& m_corpus;
};

}  // namespace velmar::ui
