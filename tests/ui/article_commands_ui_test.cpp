// The commands on an open article in a view: the link dialog keeps what was
// typed when it refuses, an edit that is cancelled leaves both link files
// alone, and every command acts on the article shown, not on an id typed.

#include "common/qstring_printer.h"
#include "corpus/home_fixture.h"
#include "shell/session.h"
#include "ui/art_select.h"
#include "ui/edit_link_dialog.h"
#include "ui/link_edit_dialog.h"
#include "ui/self_comments_dialog.h"
#include "ui/shloka_frame.h"
#include "ui_test_support.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTabWidget>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace velmar;
using namespace velmar::test;
using namespace velmar::ui;
using namespace Qt::StringLiterals;

namespace {

// Fixture and tests for TShlokaFrame's article commands and the link, bookmark and selector
// dialogs. The constructor builds a session in a temporary home with two books of three articles
// each and three link types. It replaces every message, question and browser callback of the
// corpus and frame with lambdas that record into messages, questions and opened, and that answer
// yes. Tests open an article, wait for pageLoaded, drive the dialogs through replaceable Exec
// callbacks, and then check both the in-memory links and the files the commands write under
// selfdata.
class ArticleCommandsUi : public testing::Test {
protected:
    ArticleCommandsUi() {
        session = std::make_unique<TSession>(home.path());
        TCorpus& c = *session->corpus;
        addBook(1, u"Книга огня"_s, {1, 2, 3});
        addBook(2, u"Книга воды"_s, {4, 5, 6});
        // Articles 1–3 go to book 1 and 4–6 to book 2. Each article's id_par is the chapter name
        // that addBook lists for the same id in its book.
        for (int id = 1; id <= 6; ++id) {
            auto a = std::make_unique<TZvSearchArticle>(id);
            a->id_book = id <= 3 ? 1 : 2;
            a->id_group = 1;
            a->id_par = u"Глава %1"_s.arg(id);
            a->wikititle = u"Статья %1"_s.arg(id);
            a->parcont1 = u"<p>Текст статьи номер %1.</p>"_s.arg(id);
            c.allarticles.push_back(std::move(a));
        }
        // Slot 0 is an empty string, so the usable type ids start at 1. SaveLinkTypes writes the
        // list to selfdata/linktypes.txt, which TheLinkDialogEditsLinkTypes compares byte for
        // byte.
        c.linktypes = {QString(), u"родство"_s, u"поясняет"_s};
        c.SaveLinkTypes();
        c.ShowMessage = [this](const QString& m) { messages << m; };
        // WikiServer is the prefix of the template edit URLs expected in
        // CommandsActOnTheShownArticleNotOnATypedId.
        session->params.OpenRandom = false;
        session->params.WikiServer = u"http://wiki.test"_s;
        frame = std::make_unique<TShlokaFrame>(*session);
        frame->resize(900, 700);
        frame->ShowMessage = [this](const QString& m) { messages << m; };
        // Both query callbacks record the text and say yes, so deletions go ahead and the number
        // of questions can be counted.
        frame->MessageQuery = [this](const QString& q) {
            questions << q;
            return true;
        };
        frame->ConfirmQuery = [this](const QString& q) {
            questions << q;
            return true;
        };
        frame->OpenExternally = [this](const QString& url) {
            opened << url;
            return true;
        };
    }

    // slist and sparids are parallel lists of chapter names and ids. The id is appended to
    // combo2idbook, and the book selector starts on book 1, the first one added.
    void addBook(int id, const QString& name, const QList<int>& ids) {
        auto b = std::make_unique<TZvSearchBook>();
        b->id = id;
        b->bookname = name;
        b->shortname = name.left(2);
        b->id_group = 1;
        for (int a : ids) {
            b->slist << u"Глава %1"_s.arg(a);
            b->sparids << QString::number(a);
        }
        session->corpus->books[id] = std::move(b);
        session->corpus->combo2idbook << id;
    }

    bool openAndWait(int id) {
        // The spy is created before OpenArticle, so a pageLoaded emitted during the call is not
        // missed. The wait gives false after 20 seconds.
        QSignalSpy loaded(frame.get(), &TShlokaFrame::pageLoaded);
        frame->OpenArticle(id);
        return loaded.wait(20000);
    }
    TZvSearchArticle* art(int id) { return session->corpus->GetArticleByID(id); }
    QByteArray file(const QString& rel) const { return home.readBytes(rel); }

    TempHome home;
    std::unique_ptr<TSession> session;
    std::unique_ptr<TShlokaFrame> frame;
    QStringList messages, questions, opened;
};

}  // namespace

TEST_F(ArticleCommandsUi, TheLinkDialogRefusesWithoutClosingAndKeepsTheComment) {
    TfmiLinkEdit d(*session->corpus);
    d.ShowMessage = [this](const QString& m) { messages << m; };
    d.Clear();
    // After Clear, link_id is 1, the first non-empty type, and a target id of -1 means no article
    // is chosen.
    EXPECT_EQ(d.link_id(), 1) << "the first type is chosen when none is";
    EXPECT_EQ(d.frTarget->article_id(), -1);
    // With false as its second argument, SetSource fixes the source to article 2 and disables its
    // selector.
    d.SetSource(2, false);
    EXPECT_EQ(d.sourceId(), 2);
    EXPECT_FALSE(d.frSource->isEnabled());

    struct Case {
        int target, type;
        QString message;
        const char* label;
    };
    // Each case leaves one field unset. TryAccept must report through ShowMessage and return false
    // without accepting, and the typed comment must stay.
    const Case cases[] = {
        {-1, 1, u"Не указана статья для связи."_s, "no target"},
        {5, -1, u"Не указан тип связи."_s, "no type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        messages.clear();
        d.setValues({c.target, c.type, u"мой комментарий"_s});
        EXPECT_FALSE(d.TryAccept());
        EXPECT_EQ(messages, QStringList{c.message});
        EXPECT_NE(d.result(), QDialog::Accepted);
        EXPECT_EQ(d.edComment->toPlainText(), u"мой комментарий"_s) << "what was typed stays";
    }
    d.setValues({5, 2, u"мой комментарий"_s});
    // Choosing target 5 moves the target's book selector to its book, book 2.
    EXPECT_EQ(d.frTarget->bookSelectorText(), u"Книга воды"_s);
    EXPECT_TRUE(d.TryAccept());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.values(), (TLinkDialogValues{5, 2, u"мой комментарий"_s}));
}

TEST_F(ArticleCommandsUi, TheLinkDialogEditsLinkTypes) {
    TCorpus& c = *session->corpus;
    TfmiLinkEdit d(c);
    d.ShowMessage = [this](const QString& m) { messages << m; };
    // Refusals of a blank name must come from the dialog's own ShowMessage. A message through the
    // corpus fails the test.
    c.ShowMessage = [](const QString& m) { ADD_FAILURE() << "told by the dialog itself: " << m.toStdString(); };
    // AskName takes these answers in order. The blank one is refused on adding, "противоречит" is
    // added, the empty one is refused on editing, and "объясняет" renames type 1.
    QStringList names = {u"   "_s, u"противоречит"_s, u""_s, u"объясняет"_s};
    QStringList titles;
    d.AskName = [&](const QString& title, const QString& prompt, QString& name) {
        titles << title + u'|' + prompt + u'|' + name;
        name = names.takeFirst();
        return true;
    };
    QStringList asked;
    d.AskYesNo = [&](const QString& text, const QString& caption) {
        asked << caption;
        return true;
    };
    const QByteArray before = file(u"selfdata/linktypes.txt"_s);
    d.AddType();  // blank: refused
    EXPECT_EQ(c.linktypes.size(), 3);
    // A refused name leaves the file untouched.
    EXPECT_EQ(file(u"selfdata/linktypes.txt"_s), before);
    EXPECT_EQ(messages, QStringList{u"Название связи не может быть пустым."_s});
    d.AddType();
    // The new type is appended at index 3. lbTypes lists three entries, one for each non-empty
    // slot, since slot 0 is not shown.
    EXPECT_EQ(c.linktypes.value(3), u"противоречит"_s);
    EXPECT_EQ(d.link_id(), 3) << "the new type is chosen";
    EXPECT_EQ(d.lbTypes->count(), 3);
    // The second AskName call, the one that added the type, was given the title, the prompt and an
    // empty current name.
    EXPECT_EQ(titles.value(1), u"Название связи|Укажите название связи|"_s);

    d.SetLinkID(1);
    d.EditType();  // blank: refused
    EXPECT_EQ(c.linktypes.value(1), u"родство"_s);
    EXPECT_EQ(messages.size(), 2);
    d.EditType();
    // The fourth call, the accepted edit, was given the type's current name.
    EXPECT_EQ(titles.value(3), u"Название связи|Укажите название связи|родство"_s) << "asked with the current name";
    EXPECT_EQ(c.linktypes.value(1), u"объясняет"_s);

    d.SetLinkID(2);
    // Deleting asks once through AskYesNo. Slot 2 becomes empty rather than being removed, so the
    // other ids keep their numbers, the list shrinks to two entries, and no type stays chosen.
    d.DeleteType();
    EXPECT_EQ(asked, QStringList{u"Подтверждение"_s});
    EXPECT_EQ(c.linktypes, (QStringList{QString(), u"объясняет"_s, QString(), u"противоречит"_s}));
    EXPECT_EQ(d.lbTypes->count(), 2);
    EXPECT_EQ(d.link_id(), -1);
    // The file is CP1251 with one CRLF-ended line per slot, and empty slots, slot 0 included, give
    // empty lines.
    EXPECT_EQ(file(u"selfdata/linktypes.txt"_s), toCp1251(u"\r\nобъясняет\r\n\r\nпротиворечит\r\n"_s));
}

TEST_F(ArticleCommandsUi, CommandsActOnTheShownArticleNotOnATypedId) {
    ASSERT_TRUE(openAndWait(1));
    // The id box now reads 3 but nothing is opened, so every command below must still act on
    // article 1.
    frame->idBox()->setText(u"3"_s);  // typed, never opened

    // "Добавить связь": the dialog's source is the shown article, fixed.
    frame->ExecLinkDialog = [](TfmiLinkEdit& d) {
        EXPECT_EQ(d.sourceId(), 1);
        EXPECT_FALSE(d.frSource->isEnabled());
        d.setValues({5, 1, u"к пятой"_s});
        return d.TryAccept();
    };
    frame->AddLinkCommand();
    ASSERT_NE(art(1)->GetLinkTo(5), nullptr);
    EXPECT_EQ(art(3)->GetLinkTo(5), nullptr);
    // The new link goes to the shown article's file lnk1.txt, and no file is made for article 3.
    EXPECT_TRUE(home.exists(u"selfdata/lnk1.txt"_s));
    EXPECT_FALSE(home.exists(u"selfdata/lnk3.txt"_s));

    // The own comment.
    frame->ExecSelfCommentsDialog = [](TfmSelfComments& d) {
        d.setText(u"Моя заметка\nвторая строка"_s);
        return true;
    };
    frame->EditSelfCommentCommand();
    // Newlines are saved as CRLF in CP1251 to sc1.txt, and the Selfcomments section is shown.
    EXPECT_EQ(home.readBytes(u"selfdata/sc1.txt"_s), toCp1251(u"Моя заметка\r\nвторая строка"_s));
    EXPECT_FALSE(home.exists(u"selfdata/sc3.txt"_s));
    EXPECT_TRUE(frame->IsSectionShown(u"Selfcomments"_s));

    // The template shortcuts.
    ASSERT_EQ(frame->templateButtons().size(), 5);
    // Clicking the first shortcut button and calling OpenTemplate(4) open, in that order, edit
    // URLs built from WikiServer.
    frame->templateButtons()[0]->click();
    frame->OpenTemplate(4);
    EXPECT_EQ(opened, (QStringList{u"http://wiki.test/index.php?title=Template:Symphony1&action=edit"_s,
                                   u"http://wiki.test/index.php?title=Template:CommSection1&action=edit"_s}));

    // "Удалить комментарий".
    frame->DeleteSelfCommentCommand();
    // The only question is the delete confirmation. After the yes, the file is gone and the
    // section is hidden.
    EXPECT_EQ(questions.value(0), u"Удалить комментарий?"_s);
    EXPECT_FALSE(home.exists(u"selfdata/sc1.txt"_s));
    EXPECT_FALSE(frame->IsSectionShown(u"Selfcomments"_s));

    // Without a comment there is nothing to ask about.
    frame->DeleteSelfCommentCommand();
    // A second delete without a comment asks nothing, so the count stays at one.
    EXPECT_EQ(questions.size(), 1);

    // Without a shown article nothing happens.
    frame->ShowHistoryPage();
    // Only URLs opened after the history page count. With no article shown, OpenTemplate opens
    // none.
    opened.clear();
    frame->OpenTemplate(0);
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(ArticleCommandsUi, AddingWithoutATypeAddsNothingAndKeepsTheComment) {
    ASSERT_TRUE(openAndWait(2));
    QString commentAfterRefusal;
    frame->ExecLinkDialog = [&](TfmiLinkEdit& d) {
        // Type -1 is refused, and the comment must survive the refusal.
        d.setValues({4, -1, u"важная мысль"_s});
        EXPECT_FALSE(d.TryAccept());
        commentAfterRefusal = d.edComment->toPlainText();
        return false;  // the reader gives up: Cancel
    };
    frame->AddLinkCommand();
    EXPECT_EQ(messages, QStringList{u"Не указан тип связи."_s});
    EXPECT_EQ(commentAfterRefusal, u"важная мысль"_s);
    // Cancel after the refusal adds no link and writes no lnk2.txt.
    EXPECT_EQ(art(2)->GetLinkTo(4), nullptr);
    EXPECT_FALSE(home.exists(u"selfdata/lnk2.txt"_s));
}

TEST_F(ArticleCommandsUi, EditingALinkThenCancelKeepsBothFilesByteForByte) {
    TCorpus& c = *session->corpus;
    // These make two links from article 1 and one from 5 to 1. lnk2.txt exists even though article
    // 2 links nowhere, because it holds the mirror of the link 1→2, which GetBackLinkTo reads
    // below.
    ASSERT_TRUE(AddArticleLink(c, 1, {2, 1, u"первая связь"_s}));
    ASSERT_TRUE(AddArticleLink(c, 1, {4, 2, u"вторая"_s}));
    ASSERT_TRUE(AddArticleLink(c, 5, {1, 2, u"обратная"_s}));
    const QByteArray f1 = file(u"selfdata/lnk1.txt"_s), f2 = file(u"selfdata/lnk2.txt"_s);
    ASSERT_TRUE(openAndWait(1));
    frame->idBox()->setText(u"3"_s);

    TLinkDialogValues shownInDialog;
    frame->ExecLinkDialog = [&](TfmiLinkEdit& d) {
        shownInDialog = d.values();
        d.setValues({2, 2, u"совсем другое"_s});
        return false;
    };
    // The editlink URL is accepted at once, and the dialog runs after the call, so the test spins
    // until the callback has recorded its values.
    EXPECT_TRUE(frame->HandleMainLink(u"file:///h/temp/[editlink:2]"_s));
    ASSERT_TRUE(spinUntil([&] { return shownInDialog.target == 2; }));
    // The dialog comes preloaded with the existing link 1→2.
    EXPECT_EQ(shownInDialog, (TLinkDialogValues{2, 1, u"первая связь"_s})) << "the dialog shows the link";
    // On Cancel, neither the source's file nor the target's file is rewritten.
    EXPECT_EQ(file(u"selfdata/lnk1.txt"_s), f1);
    EXPECT_EQ(file(u"selfdata/lnk2.txt"_s), f2);

    // OK with new values: the link and its mirror change.
    frame->ExecLinkDialog = [](TfmiLinkEdit& d) {
        d.setValues({2, 2, u"другое"_s});
        return d.TryAccept();
    };
    EXPECT_TRUE(frame->HandleMainLink(u"file:///h/temp/[editlink:2]"_s));
    ASSERT_TRUE(spinUntil([&] { return art(1)->GetLinkTo(2) && art(1)->GetLinkTo(2)->link_id == 2; }));
    EXPECT_EQ(art(2)->GetBackLinkTo(1)->comment, u"другое"_s);
    // An accepted edit changes the link, the mirror's comment and the target's file, and it acts
    // on article 1, not on the typed 3.
    EXPECT_NE(file(u"selfdata/lnk2.txt"_s), f2);
    EXPECT_EQ(art(3)->GetLinkTo(2), nullptr) << "not the typed id's";
}

TEST_F(ArticleCommandsUi, TheBookmarkLinkDialogMakesThreeKindsOfLink) {
    TfmEditLink d(*session->corpus);
    // On page 0 with no article chosen, GetLink gives an empty string.
    EXPECT_EQ(d.GetLink(), QString()) << "no article chosen";
    d.frArticle->SetArticleID(5);
    EXPECT_EQ(d.frArticle->article_id(), 5);
    // Page 0 wraps the article's wiki name in double brackets, and page 1 does the same with the
    // typed name.
    EXPECT_EQ(d.GetLink(), u"[["_s + art(5)->GetWikiArticleName(false) + u"]]"_s);
    d.pages->setCurrentIndex(1);
    d.edWikiName->setText(u"Свет"_s);
    EXPECT_EQ(d.GetLink(), u"[[Свет]]"_s);
    d.pages->setCurrentIndex(2);
    d.edUrl->setText(u"http://e.org/?a=1&b=\"2\""_s);
    d.edLinkName->setText(u"<b>Сайт</b>"_s);
    // Page 2 builds an anchor that escapes &, quotes and angle brackets in both the URL and the
    // link text.
    EXPECT_EQ(d.GetLink(), u"<a href=\"http://e.org/?a=1&amp;b=&quot;2&quot;\">&lt;b&gt;Сайт&lt;/b&gt;</a>"_s);
}

TEST_F(ArticleCommandsUi, RefusalsOfTheStoreAreToldBeforeTheDialogCloses) {
    // An existing link 2→5 with an empty comment, so that 5 counts as already linked.
    ASSERT_TRUE(AddArticleLink(*session->corpus, 2, {5, 1, QString()}));
    ASSERT_TRUE(openAndWait(2));
    QStringList seen;
    frame->ExecLinkDialog = [&](TfmiLinkEdit& d) {
        // Target 2 is the source itself, and 5 is already linked. Each is refused while the dialog
        // is open, with its own message, and the comment is kept.
        for (int target : {2, 5}) {
            d.setValues({target, 1, u"мысль"_s});
            EXPECT_FALSE(d.TryAccept());
            seen << d.edComment->toPlainText();
        }
        d.setValues({6, 2, u"мысль"_s});
        return d.TryAccept();
    };
    frame->AddLinkCommand();
    EXPECT_EQ(messages, (QStringList{u"Действие отменено. Статья связывается с собой."_s,
                                     u"Действие отменено. Связь с данной статьей уже существует."_s}));
    EXPECT_EQ(seen, (QStringList{u"мысль"_s, u"мысль"_s}));
    ASSERT_NE(art(2)->GetLinkTo(6), nullptr);

    // Editing the link to 5 may keep its target, but not take 6.
    messages.clear();
    // While the link to 5 is being edited, 6 is already linked and is refused, but keeping 5 with
    // a new type is accepted.
    frame->ExecLinkDialog = [&](TfmiLinkEdit& d) {
        d.setValues({6, 1, u"x"_s});
        EXPECT_FALSE(d.TryAccept());
        d.setValues({5, 2, u"x"_s});
        return d.TryAccept();
    };
    EXPECT_TRUE(frame->HandleMainLink(u"file:///h/temp/[editlink:5]"_s));
    ASSERT_TRUE(spinUntil([&] { return art(2)->GetLinkTo(5)->link_id == 2; }));
    EXPECT_EQ(messages, QStringList{u"Действие отменено. Связь с данной статьей уже существует."_s});
}

TEST_F(ArticleCommandsUi, TheArticleSelectorFindsTheBookOfAnArticle) {
    // Article 7 is listed by its book but not loaded.
    session->corpus->books[2]->slist << u"Глава 7"_s;
    session->corpus->books[2]->sparids << u"7"_s;
    TfrmArtSelect s(*session->corpus);
    EXPECT_EQ(s.bookSelectorText(), u"Книга огня"_s) << "the first book at the start";
    EXPECT_EQ(s.article_id(), -1) << "no article chosen yet";
    struct Case {
        int id;
        QString book;
        int chosen;
        const char* label;
    };
    // The selector keeps its state between calls, so the order matters. The unknown id 99 falls
    // back to the first book with no article.
    const Case cases[] = {
        {5, u"Книга воды"_s, 5, "a loaded article"},
        {2, u"Книга огня"_s, 2, "back to the first book"},
        {7, u"Книга воды"_s, 7, "listed, not loaded"},
        {99, u"Книга огня"_s, -1, "unknown: the first book, no article"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        s.SetArticleID(c.id);
        EXPECT_EQ(s.bookSelectorText(), c.book);
        EXPECT_EQ(s.article_id(), c.chosen);
    }
    s.SetArticleID(4);
    // Clear resets the article to -1 but keeps book 2, which SetArticleID(4) chose.
    s.Clear();
    EXPECT_EQ(s.article_id(), -1);
    EXPECT_EQ(s.bookSelectorText(), u"Книга воды"_s) << "Clear keeps the book";
}
