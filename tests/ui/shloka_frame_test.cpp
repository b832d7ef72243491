// The article view in a tab: opening, back/forward, the links of its pages,
// hit navigation, section panels and what it draws.

#include "common/qstring_printer.h"
#include "common/text_file.h"
#include "corpus/home_fixture.h"
#include "shell/session.h"
#include "ui/shloka_frame.h"
#include "ui/web_html_view.h"
#include "ui_test_support.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <QWebEngineView>

#include <gtest/gtest.h>

using namespace velmar;
using namespace velmar::test;
using namespace velmar::ui;
using namespace Qt::StringLiterals;

namespace {

// Two books of three articles each, over a program folder of its own.
class FrameTest : public testing::Test {
protected:
    // Fixture constructor: builds a session over the temporary home, then book 1 with articles 1–3
    // and book 2 with articles 4–6. MessageQuery and ShowMessage are replaced by lambdas, so
    // confirmations are answered from `answer` and every prompt or message lands in `questions` or
    // `messages` instead of a dialog.
    FrameTest() {
        session = std::make_unique<TSession>(home.path());
        TCorpus& c = *session->corpus;
        // Book 1 is added first, so it comes first in combo2idbook; the order of addBook calls is
        // the order of the book selector's ids.
        addBook(1, u"Книга огня"_s, u"КО"_s, {1, 2, 3});
        addBook(2, u"Книга воды"_s, u"КВ"_s, {4, 5, 6});
        // Each article's id_par is "Глава N", the same text addBook puts in its book's slist, so
        // the selectors can find the chapter of an opened article.
        for (int id = 1; id <= 6; ++id) {
            auto a = std::make_unique<TZvSearchArticle>(id);
            a->id_book = id <= 3 ? 1 : 2;
            a->id_group = 1;
            a->id_par = u"Глава %1"_s.arg(id);
            a->wikititle = u"Статья %1"_s.arg(id);
            a->parcont1 = u"<p>Текст статьи номер %1.</p>"_s.arg(id);
            c.allarticles.push_back(std::move(a));
        }
        // Turned off so that OpenArticle(0) gives article 1, which the first test relies on.
        session->params.OpenRandom = false;
        frame = std::make_unique<TShlokaFrame>(*session);
        frame->resize(900, 700);
        // Returns whatever `answer` holds at the moment of asking; tests flip it before the action
        // that asks.
        frame->MessageQuery = [this](const QString& q) {
            questions << q;
            return answer;
        };
        frame->ShowMessage = [this](const QString& m) { messages << m; };
    }

    // Registers the book under its id and appends the id to combo2idbook. slist and sparids are
    // filled in step, so entry k of each belongs to article ids[k]; for example, {4, 5, 6} gives
    // "Глава 4"/"4" at index 0.
    void addBook(int id, const QString& name, const QString& shortname, const QList<int>& ids) {
        auto b = std::make_unique<TZvSearchBook>();
        b->id = id;
        b->bookname = name;
        b->shortname = shortname;
        b->id_group = 1;
        for (int a : ids) {
            b->slist << u"Глава %1"_s.arg(a);
            b->sparids << QString::number(a);
        }
        // An existing book with the same id would be replaced here, but its id would still be
        // appended to combo2idbook a second time.
        session->corpus->books[id] = std::move(b);
        session->corpus->combo2idbook << id;
    }

    // Hands out the stored article itself, so tests that write through it change what the frame
    // renders next.
    TZvSearchArticle* art(int id) { return session->corpus->GetArticleByID(id); }
    // A reference dynamic_cast throws std::bad_cast if the main view is some other widget.
    QWebEngineView& web() { return dynamic_cast<QWebEngineView&>(frame->mainView()); }

    // Opens and waits for the page to be on screen.
    bool openAndWait(int id) {
        // The spy exists before OpenArticle is called, so a pageLoaded emitted during the call is
        // recorded too; wait gives false after 20 s without one.
        QSignalSpy loaded(frame.get(), &TShlokaFrame::pageLoaded);
        frame->OpenArticle(id);
        return loaded.wait(20000);
    }

    // runJavaScript answers through a callback on the event loop, so the helper spins until that
    // callback has stored the value; `result` stays an invalid QVariant until then.
    QVariant js(const QString& script) {
        QVariant result;
        bool done = false;
        web().page()->runJavaScript(script, [&](const QVariant& v) {
            result = v;
            done = true;
        });
        spinUntil([&] { return done; });
        return result;
    }

    // Members are destroyed in reverse order: frame first, then session, then home. The frame was
    // built on *session, and the session on home's folder, so this declaration order must be kept.
    TempHome home;
    std::unique_ptr<TSession> session;
    std::unique_ptr<TShlokaFrame> frame;
    // Filled by the lambdas set in the constructor, one entry per call.
    QStringList questions, messages;
    bool answer = true;
};

// Ids of the frame's back/forward entries in stored order, so a whole list can be compared at
// once.
QList<int> historyIds(const TShlokaFrame& f) {
    QList<int> r;
    for (const THistoryItem& i : f.history().items()) r << i.id;
    return r;
}

// Opening article 5 must set both selectors and the caption, built from the book's short name and
// the chapter ("КВ" + "Глава 5"), and must put the article's own text in the page.
TEST_F(FrameTest, OpeningFillsSelectorsCaptionAndReadingHistory) {
    // Created before the open, so the captionChanged sent while opening is caught.
    QSignalSpy caption(frame.get(), &TShlokaFrame::captionChanged);
    ASSERT_TRUE(openAndWait(5));
    EXPECT_EQ(frame->bookSelector()->currentText(), u"Книга воды"_s);
    EXPECT_EQ(frame->articleSelector()->currentText(), u"Глава 5"_s);
    EXPECT_EQ(frame->ArtIDSafe(), 5);
    EXPECT_TRUE(frame->ShowsArticle());
    EXPECT_EQ(frame->last_caption, u"КВ Глава 5"_s);
    ASSERT_FALSE(caption.isEmpty());
    EXPECT_EQ(caption.last().at(0).toString(), u"КВ Глава 5"_s);
    EXPECT_TRUE(frame->mainView().PageSource().contains(u"Текст статьи номер 5."_s));

    // The same article again: one entry in the view, two reading-history lines.
    frame->OpenArticle(5);
    EXPECT_EQ(historyIds(*frame), QList<int>{5});
    ASSERT_EQ(session->art_history.size(), 2);
    EXPECT_TRUE(session->art_history[1].endsWith(u"</b> <a href=\"[artid:5]\">Книга воды Глава 5</a>"_s))
        << session->art_history[1].toStdString();

    // Id 0 without OpenRandom is article 1; the previous/next commands walk the book.
    frame->OpenArticle(0);
    // Only OpenRandom being off makes id 0 resolve to 1 here.
    EXPECT_EQ(frame->ArtIDSafe(), 1);
    // Next and previous step through the book's list: 1 → 2 → 1. The second PrevArticle, at the
    // first article, leaves it at 1.
    frame->NextArticle();
    EXPECT_EQ(frame->ArtIDSafe(), 2);
    frame->PrevArticle();
    frame->PrevArticle();  // nothing before the first
    EXPECT_EQ(frame->ArtIDSafe(), 1);

    // Enter in the editor bar's id box opens the typed id; the bar itself
    // belongs to editor mode.
    EXPECT_TRUE(frame->idBox()->parentWidget()->isHidden());
    // The signal is emitted directly instead of sending a key press, since the bar holding the box
    // is hidden.
    frame->idBox()->setText(u"6"_s);
    Q_EMIT frame->idBox()->returnPressed();
    // Id 6 belongs to book 2, so the book selector must follow the typed id, not keep the previous
    // book.
    EXPECT_EQ(frame->ArtIDSafe(), 6);
    EXPECT_EQ(frame->bookSelector()->currentText(), u"Книга воды"_s);
}

// The button is found by its object name. Each click toggles browser mode, and the tooltip
// switches between the hide and show texts.
TEST_F(FrameTest, NavigationBarButtonHidesAndShowsTheSelectors) {
    frame->OpenArticle(2);
    auto* button = frame->findChild<QToolButton*>(u"sbNavigation"_s);
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(frame->IsBrowserMode());
    EXPECT_EQ(button->toolTip(), u"Скрыть панель навигации"_s);
    // From article mode, the first click turns browser mode on.
    button->click();
    EXPECT_TRUE(frame->IsBrowserMode());
    EXPECT_EQ(button->toolTip(), u"Показать панель навигации"_s);
    button->click();
    EXPECT_FALSE(frame->IsBrowserMode());
    // Opening an article always brings the selectors back.
    button->click();
    // Browser mode is on after the third click; opening an article must turn it off and reset the
    // tooltip.
    frame->OpenArticle(3);
    EXPECT_FALSE(frame->IsBrowserMode());
    EXPECT_EQ(button->toolTip(), u"Скрыть панель навигации"_s);
}

// Id 999 matches none of the six articles. A page is still loaded, so openAndWait succeeds.
TEST_F(FrameTest, ArticleNotInTheCorpusGetsAPageOfItsOwn) {
    ASSERT_TRUE(openAndWait(999));
    EXPECT_FALSE(frame->ShowsArticle());
    // -1 rather than a real id keeps book-wide commands from picking some article.
    EXPECT_EQ(frame->ArtIDSafe(), -1) << "commands must not act on the book's first article instead";
    EXPECT_TRUE(frame->mainView().PageSource().contains(u"999"_s));
    // Only real articles add reading-history lines.
    EXPECT_TRUE(session->art_history.isEmpty());
    frame->OpenArticle(2);
    EXPECT_EQ(frame->ArtIDSafe(), 2);
}

// Opening 1, 2 and 3 makes the list [1, 2, 3]. After going back to 2, opening 5 drops 3, giving
// [1, 2, 5].
TEST_F(FrameTest, BackThenNewArticleDropsTheForwardEntries) {
    for (int id : {1, 2, 3}) frame->OpenArticle(id);
    frame->GoBack();
    EXPECT_EQ(frame->ArtIDSafe(), 2);
    frame->GoBack();
    EXPECT_EQ(frame->ArtIDSafe(), 1);
    EXPECT_FALSE(frame->CanGoBack());
    EXPECT_TRUE(frame->CanGoForward());
    frame->GoForward();
    EXPECT_EQ(frame->ArtIDSafe(), 2);
    // The entry for 3 was ahead of the current one, so it is discarded.
    frame->OpenArticle(5);
    EXPECT_EQ(historyIds(*frame), (QList<int>{1, 2, 5}));
    EXPECT_FALSE(frame->CanGoForward());
    frame->GoBack();
    EXPECT_EQ(frame->ArtIDSafe(), 2);
}

// The search indexes are set by hand, then the page is shown with id -1 and a title. The
// back/forward entry must keep srch_html_idx1: opening an article resets it to -1, and going back
// restores 4.
TEST_F(FrameTest, OnlyAResultPageCountsAsOneAlsoAfterBackAndForward) {
    // As the search panel shows its page of excerpts.
    frame->srch_html_idx0 = 0;
    // 4 is the value later compared after GoBack, to prove the entry restored it.
    frame->srch_html_idx1 = 4;
    // Id -1 marks the page as having no article.
    frame->ShowPage(u"<p>Результаты поиска</p>"_s, -1, u"Результаты"_s);
    EXPECT_TRUE(frame->ShowsResultPage());

    // Showing an article clears the result-page state.
    frame->OpenArticle(2);
    EXPECT_FALSE(frame->ShowsResultPage()) << "an article is shown now";
    EXPECT_EQ(frame->srch_html_idx1, -1);

    // Back to the result page: both the flag and the saved index return.
    frame->GoBack();
    EXPECT_TRUE(frame->ShowsResultPage());
    EXPECT_EQ(frame->srch_html_idx1, 4);
    frame->GoForward();
    EXPECT_FALSE(frame->ShowsResultPage());

    frame->GoBack();
    // Shown from the result page, the reading history page must not inherit its result state.
    frame->ShowHistoryPage();
    EXPECT_FALSE(frame->ShowsResultPage()) << "the reading history holds no results";
}

// HandleMainLink takes the full file URL, reads the bracketed marker after the folder, and returns
// true when the marker is one of the frame's. The action runs later, from the event loop, so the
// view is unchanged right after the calls.
TEST_F(FrameTest, LinkMarkers) {
    ASSERT_TRUE(openAndWait(1));
    QSignalSpy newTab(frame.get(), &TShlokaFrame::openInNewTab);
    QSignalSpy search(frame.get(), &TShlokaFrame::searchInNewTab);
    // The words set here are what openInNewTab must carry as its second argument.
    frame->SetSearchList({u"огонь"_s});

    // artidx only asks for a new tab with article 4; this view stays on 1.
    EXPECT_TRUE(frame->HandleMainLink(u"file:///h/temp/[artidx:4]"_s));
    EXPECT_TRUE(frame->HandleMainLink(u"file:///h/temp/[srchtxt:свет мира]"_s));
    // Checked before any event processing, while both actions are still queued.
    EXPECT_EQ(frame->ArtIDSafe(), 1) << "links act after the engine's callback, never inside it";
    // Spins the event loop until each queued action has sent its signal exactly once.
    ASSERT_TRUE(spinUntil([&] { return newTab.size() == 1 && search.size() == 1; }));
    EXPECT_EQ(newTab[0][0].toInt(), 4);
    EXPECT_EQ(newTab[0][1].toStringList(), frame->highlightwordslist());
    EXPECT_EQ(search[0][0].toString(), u"свет мира"_s);
    EXPECT_EQ(frame->ArtIDSafe(), 1) << "artidx leaves this view alone";

    EXPECT_TRUE(frame->HandleMainLink(u"file:///h/temp/[artid:6]"_s));
    ASSERT_TRUE(spinUntil([&] { return frame->ShownArticleID() == 6; }));
    // A URL without a marker gives false, leaving the load to the view.
    EXPECT_FALSE(frame->HandleMainLink(u"file:///h/temp/other.html"_s)) << "not ours: the view loads it";

    // A malformed number is reported and changes nothing.
    EXPECT_TRUE(frame->mainView().onBeforeNavigate(u"file:///h/temp/[artid:x]"_s));
    // onBeforeNavigate returned true, so the view does not load the bad URL; exactly one message
    // explains it, and article 6 stays shown.
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(frame->ShownArticleID(), 6);
}

// Articles 1 and 4 list each other with mark "0", and article 3 lists 4 too. While 1 is shown, the
// typed 3 in the id box must not be the article acted on.
TEST_F(FrameTest, DuplicateMarksGoToTheShownArticleNotTheTypedId) {
    // duplicateIDs and duplicateMarks are set in step: the single mark belongs to the single id.
    art(1)->duplicateIDs = {u"4"_s};
    art(1)->duplicateMarks = {u"0"_s};
    art(4)->duplicateIDs = {u"1"_s};
    art(4)->duplicateMarks = {u"0"_s};
    art(3)->duplicateIDs = {u"4"_s};
    art(3)->duplicateMarks = {u"0"_s};
    ASSERT_TRUE(openAndWait(1));
    // Typed only: the box now disagrees with the shown article, which is what this test needs.
    frame->idBox()->setText(u"3"_s);  // typed, not opened

    // SetDupe:4 marks the pair shown-article/4 on both sides; article 3's mark must stay "0".
    EXPECT_TRUE(frame->HandleMainLink(u"file:///h/temp/[SetDupe:4]"_s));
    // The change happens after the queued action runs, hence the spin.
    ASSERT_TRUE(spinUntil([&] { return art(1)->duplicateMarks[0] == u"1"_s; }));
    EXPECT_EQ(art(4)->duplicateMarks[0], u"1"_s);
    EXPECT_EQ(art(3)->duplicateMarks[0], u"0"_s);
    EXPECT_EQ(frame->ShownArticleID(), 1) << "shown again";

    // UnsetDupe turns both sides back to "0".
    EXPECT_TRUE(frame->HandleMainLink(u"file:///h/temp/[UnsetDupe:4]"_s));
    ASSERT_TRUE(spinUntil([&] { return art(1)->duplicateMarks[0] == u"0"_s; }));
    EXPECT_EQ(art(4)->duplicateMarks[0], u"0"_s);
}

// The link from 1 to 2 uses type 1 of linktypes. The test then clears it twice: first refusing the
// confirmation, then through a real click in the links section.
TEST_F(FrameTest, RemovingALinkAsksAndActsOnTheShownArticle) {
    // Index 0 is left empty so that link_id 1 names "родство".
    session->corpus->linktypes = {QString(), u"родство"_s};
    auto lnk = std::make_unique<TArticleLink>();
    lnk->art_id = 2;
    lnk->link_id = 1;
    // Checked, so a refused link would stop the test here, before any removal is tried.
    ASSERT_TRUE(art(1)->AddLink(*session->corpus, std::move(lnk)));
    ASSERT_TRUE(openAndWait(1));
    EXPECT_TRUE(frame->IsSectionShown(u"IntraLinks"_s));
    // The box holds 2, the link's own target, so acting on the typed id instead of the shown 1
    // would be noticed.
    frame->idBox()->setText(u"2"_s);

    // With answer false, the question is asked once and the link stays.
    answer = false;
    frame->HandleMainLink(u"file:///h/temp/[remlink:2]"_s);
    ASSERT_TRUE(spinUntil([&] { return questions.size() == 1; }));
    EXPECT_EQ(questions[0], u"Удалить связь?"_s);
    EXPECT_NE(art(1)->GetLinkTo(2), nullptr) << "no keeps the link";

    // The delete picture of the links section, clicked in that section's view.
    answer = true;
    // The IntraLinks section has a web view of its own; inLinks repeats js for that view.
    auto* links = dynamic_cast<QWebEngineView*>(frame->SectionView(u"IntraLinks"_s));
    ASSERT_NE(links, nullptr);
    // Same spin-until-callback pattern as js, with locals captured by reference.
    auto inLinks = [&](const QString& script) {
        QVariant result;
        bool done = false;
        links->page()->runJavaScript(script, [&](const QVariant& v) {
            result = v;
            done = true;
        });
        spinUntil([&] { return done; });
        return result;
    };
    const QString anchor = u"document.querySelector('a[href*=\"remlink\"]')"_s;
    // `!!` turns the element-or-null into a boolean; the test waits until the section page has a
    // remove anchor.
    ASSERT_TRUE(spinUntil([&] { return inLinks(u"!!"_s + anchor).toBool(); }));
    // The click goes through the engine's navigation request, like a reader's. answer is now true,
    // so a second question is asked and the link goes.
    inLinks(anchor + u".click(); true"_s);
    ASSERT_TRUE(spinUntil([&] { return art(1)->GetLinkTo(2) == nullptr; }));
    EXPECT_EQ(questions.size(), 2);
    // Neither direction may remain after removal.
    EXPECT_EQ(art(2)->GetLinkTo(1), nullptr) << "the mirror goes too";
    EXPECT_FALSE(frame->IsSectionShown(u"IntraLinks"_s));
}

// Three opens give three reading-history lines. Clicking DeleteHistory must keep only the last
// line, save it to history.txt, and show the page again without a new back/forward entry.
TEST_F(FrameTest, ClickingClearHistoryKeepsTheLastLineAndSaves) {
    for (int id : {1, 2, 3}) frame->OpenArticle(id);
    frame->ShowHistoryPage();
    ASSERT_TRUE(spinUntil([&] {
        return js(u"!!document.querySelector('a[href*=\"DeleteHistory\"]')"_s).toBool();
    }));
    EXPECT_FALSE(frame->ShowsArticle());
    // Taken before the click, while all three lines still exist.
    const QString last = session->art_history.last();
    // A real click, through the engine's navigation request.
    js(u"document.querySelector('a[href*=\"DeleteHistory\"]').click(); true"_s);
    // The click is handled from the event loop, so the list shrinks asynchronously.
    ASSERT_TRUE(spinUntil([&] { return session->art_history.size() == 1; }));
    EXPECT_EQ(session->art_history, QStringList{last});
    // home.exists looks in the temporary home folder; the file appears only after saving.
    ASSERT_TRUE(spinUntil([&] { return home.exists(u"history.txt"_s); }));
    EXPECT_EQ(loadStringList(session->historyFile()), QStringList{last});
    // Counted before the page shows again, so a pushed entry would raise the count.
    const int entries = int(frame->history().items().size());
    ASSERT_TRUE(spinUntil([&] { return frame->mainView().PageSource().contains(last); }));
    EXPECT_EQ(frame->history().items().size(), entries) << "shown again, not stacked";
    // The temporary file used while saving must be gone afterwards.
    EXPECT_FALSE(QFileInfo::exists(home.file(u"history.txt.tmp"_s)));
}

// The hrefs are bare marker text, resolved and encoded by the engine on click. The frame must
// decode them back to the id 5 and to the phrase "огонь и свет".
TEST_F(FrameTest, ClickingLinksThatOpenNewTabs) {
    QSignalSpy loaded(frame.get(), &TShlokaFrame::pageLoaded);
    // Id -1 and a title, as for any page that is not an article.
    frame->ShowPage(u"<html><body><a id=\"l\" href=\"[artidx:5]\">пять</a>"
                    u"<a id=\"s\" href=\"[srchtxt:огонь и свет]\">искать</a></body></html>"_s,
                    -1, u"Страница"_s);
    // Clicks before the page has loaded would find no elements.
    ASSERT_TRUE(loaded.wait(20000));
    QSignalSpy newTab(frame.get(), &TShlokaFrame::openInNewTab);
    QSignalSpy search(frame.get(), &TShlokaFrame::searchInNewTab);
    js(u"document.getElementById('l').click(); true"_s);
    ASSERT_TRUE(spinUntil([&] { return newTab.size() == 1; }));
    EXPECT_EQ(newTab[0][0].toInt(), 5);
    // The engine percent-encodes the brackets, blanks and Cyrillic letters.
    js(u"document.getElementById('s').click(); true"_s);
    // The decoded text must equal the original phrase, blanks included.
    ASSERT_TRUE(spinUntil([&] { return search.size() == 1; }));
    EXPECT_EQ(search[0][0].toString(), u"огонь и свет"_s);
    // Handled links must not replace the page they were clicked in.
    EXPECT_TRUE(frame->mainView().PageSource().contains(u"[artidx:5]"_s)) << "the page itself stays";
}

// Builds a page just past 2 MiB, so that LoadText goes through a file, as lastPageFile shows. The
// page must still load whole, and PageSource must return exactly the text given.
TEST_F(FrameTest, PagesAboveTheInlineLimitStillLoad) {
    // setContent refuses pages of about 2 MB and more.
    QString big = u"<html><body>"_s;
    // The loop counts UTF-16 units, not bytes. Cyrillic letters take two bytes each in UTF-8, so
    // the encoded page is larger still.
    const QString para = u"<p>Длинная строка текста для большой страницы, снова и снова.</p>"_s;
    while (big.size() < 2 * 1024 * 1024) big += para;
    // The marker element at the very end proves the whole page arrived, not just a prefix.
    big += u"<p id=\"end\">Конец</p></body></html>"_s;
    auto& view = dynamic_cast<TWebHtmlView&>(frame->mainView());
    // Called on the view directly, bypassing the frame's article handling.
    view.LoadText(big);
    EXPECT_FALSE(view.lastPageFile().isEmpty());
    // Loading from a file of this size is slower, hence the 30 s wait.
    ASSERT_TRUE(spinUntil([&] { return js(u"!!document.getElementById('end')"_s).toBool(); }, 30000));
    EXPECT_EQ(js(u"document.getElementById('end').textContent"_s).toString(), u"Конец"_s);
    // The source is the text passed in, not a copy read back from the engine.
    EXPECT_EQ(view.PageSource(), big);
}

// PATH points at an empty temporary folder, so no word processor can be found. The only message
// must be the "not installed" text.
TEST_F(FrameTest, WordExportWithoutAWordProcessorSaysSo) {
    QTemporaryDir emptyPath;
    const QByteArray oldPath = qgetenv("PATH");
    // The folder is created by QTemporaryDir and removed when the test ends.
    qputenv("PATH", emptyPath.path().toLocal8Bit());
    frame->OpenInWord();
    // Restored right after the call, so later tests see the real PATH.
    qputenv("PATH", oldPath);
    EXPECT_EQ(messages, QStringList{u"Word не установлен!"_s});
}

// Article 2 gets three hits, far apart; the 60 filler paragraphs between them push later hits
// below the first screen. The search list is set before opening, so the page is built with its
// hits numbered.
TEST_F(FrameTest, HitNavigationWrapsAround) {
    QString text;
    // Sixty paragraphs without the word make the distance that forces scrolling.
    for (int i = 0; i < 60; ++i) text += u"<p>Строка без слова.</p>"_s;
    art(2)->parcont1 = u"<p>Огонь в начале.</p>"_s + text + u"<p>Огонь в середине.</p>"_s + text +
                       u"<p>Огонь в конце.</p>"_s;
    // Shown so the page has a real viewport and scroll positions mean something.
    frame->show();
    frame->SetSearchList({u"огонь"_s});
    ASSERT_TRUE(openAndWait(2));
    // "огонь" matches each capitalised "Огонь": three hits.
    EXPECT_EQ(frame->max_srch_idx(), 3);
    EXPECT_EQ(frame->srch_idx(), 1) << "jumps to the first hit once loaded";
    EXPECT_FALSE(frame->reportLabel()->text().isEmpty());

    // From 1, two steps forward reach 3, the last hit.
    frame->FindNextHit();
    frame->FindNextHit();
    EXPECT_EQ(frame->srch_idx(), 3);
    // The view scrolled down to the last hit.
    EXPECT_TRUE(spinUntil([&] { return js(u"window.scrollY"_s).toDouble() > 0; }, 10000));
    // Past the last hit, the index wraps to 1 and the view scrolls back to the top.
    frame->FindNextHit();
    EXPECT_EQ(frame->srch_idx(), 1) << "after the last comes the first";
    EXPECT_TRUE(spinUntil([&] { return js(u"window.scrollY"_s).toDouble() == 0; }, 10000));
    // Before the first hit, the index wraps to the last.
    frame->FindPrevHit();
    EXPECT_EQ(frame->srch_idx(), 3) << "before the first comes the last";
}

// What the reader sees of the hit buttons: one hit stands out from the
// others, it is on screen, and the counter says which it is.
TEST_F(FrameTest, TheCurrentHitIsMarkedShownAndCounted) {
    // As in the previous test, but the last paragraph holds two hits, making four; hits 3 and 4
    // share one line.
    QString text;
    for (int i = 0; i < 60; ++i) text += u"<p>Строка без слова.</p>"_s;
    // The lowercase "огонь" also counts, since matching ignores case here.
    art(2)->parcont1 = u"<p>Огонь в начале.</p>"_s + text + u"<p>Огонь в середине.</p>"_s + text +
                       u"<p>Огонь в конце, и огонь рядом.</p>"_s;
    frame->show();
    frame->SetSearchList({u"огонь"_s});
    ASSERT_TRUE(openAndWait(2));
    // The counter label and the mark are checked against this total of 4.
    ASSERT_EQ(frame->max_srch_idx(), 4);

    // The hits that look different from a plain hit: an outline or a background.
    auto marked = [&] {
        // Collects the ids of hit spans with a non-transparent background or an outline, joined by
        // commas. Exactly one id, that of the current hit, is expected.
        return js(u"Array.from(document.querySelectorAll('span[id^=\"#_srch\"]')).filter(function(e){"
                  u"var s=getComputedStyle(e);"
                  u"return s.backgroundColor!=='rgba(0, 0, 0, 0)'||s.outlineStyle!=='none';})"
                  u".map(function(e){return e.id;}).join(',')"_s)
            .toString();
    };
    // True when the span's box lies fully between the top and bottom of the viewport.
    auto onScreen = [&](int n) {
        return js(u"(function(){var r=document.getElementById('#_srch%1').getBoundingClientRect();"
                  u"return r.top>=0&&r.bottom<=window.innerHeight;})()"_s.arg(n))
            .toBool();
    };
    // Checks the index, the "n из 4" label, the single mark and the visibility for hit n;
    // SCOPED_TRACE tags failures with n.
    auto expectCurrent = [&](int n) {
        // With four calls sharing one lambda, the trace tells which hit failed.
        SCOPED_TRACE(n);
        EXPECT_EQ(frame->srch_idx(), n);
        EXPECT_EQ(frame->hitPositionLabel()->text(), u"%1 из 4"_s.arg(n));
        EXPECT_TRUE(spinUntil([&] { return marked() == u"#_srch%1"_s.arg(n); }, 10000)) << marked().toStdString();
        EXPECT_TRUE(spinUntil([&] { return onScreen(n); }, 10000));
    };

    // Right after loading, the first hit is current without any click.
    expectCurrent(1);  // the jump to the first hit once loaded
    // The real buttons are clicked, not the Find methods, to check their wiring.
    frame->nextHitButton()->click();
    frame->nextHitButton()->click();
    expectCurrent(3);
    // Hits 3 and 4 share the screen: only the mark tells them apart. The
    // reader scrolls away; the next hit is brought back all the same.
    js(u"window.scrollTo(0, 0); true"_s);
    // The page was scrolled to the top, away from hits 3 and 4; hit 4 must be scrolled back into
    // view.
    frame->nextHitButton()->click();
    expectCurrent(4);
    frame->nextHitButton()->click();
    expectCurrent(1);  // after the last comes the first
    // From hit 1, the previous button wraps to the last hit, 4.
    frame->prevHitButton()->click();
    expectCurrent(4);

    // A page without hits has no counter.
    ASSERT_TRUE(openAndWait(3));
    // Article 3 has no "огонь", so the counter label is cleared.
    EXPECT_TRUE(frame->hitPositionLabel()->text().isEmpty());
}

// The texts of a menu's entries, separators left out.
QStringList entries(const QMenu& menu) {
    // Separators are skipped, so the list compares only the visible entry texts.
    QStringList r;
    for (const QAction* a : menu.actions())
        if (!a->isSeparator()) r << a->text();
    return r;
}

// The menu from CreateContextMenu is checked first, then the one a real right click in the page
// brings up; both must list the same entries in the same order.
TEST_F(FrameTest, RightClickGivesTheProgramsOwnMenu) {
    const QStringList expected = {u"Копировать"_s, u"Выделить всё"_s, u"Печать"_s,
                                  u"Открыть статью в онлайн-энциклопедии"_s, u"Добавить связь"_s,
                                  u"Добавить/редактировать личный комментарий"_s, u"Удалить комментарий"_s};
    frame->show();
    ASSERT_TRUE(openAndWait(1));
    auto& view = dynamic_cast<TWebHtmlView&>(frame->mainView());
    // The caller owns the returned menu; unique_ptr deletes it at the end of the test.
    const std::unique_ptr<QMenu> built(view.CreateContextMenu());
    EXPECT_EQ(entries(*built), expected);
    // Entry 0 is "Копировать", disabled while the page has no selection.
    EXPECT_FALSE(built->actions().at(0)->isEnabled()) << "nothing selected, nothing to copy";

    // A real right click in the page, through the engine.
    QWidget* target = view.focusProxy() ? view.focusProxy() : &view;
    // A point inside the page, away from the view's edges.
    const QPoint at(40, 40);
    QMenu* shown = nullptr;
    // Each round scans the top-level widgets for a visible menu and clicks again only while none
    // is found. This repeats the click until the page is ready to answer it.
    const bool popped = spinUntil(
        [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible()) shown = m;
            if (!shown) {
                // The focus proxy, when present, is the widget that receives the engine's input.
                QTest::mousePress(target, Qt::RightButton, {}, at);
                QTest::mouseRelease(target, Qt::RightButton, {}, at);
            }
            return shown != nullptr;
        },
        15000);
    ASSERT_TRUE(popped) << "no menu after a right click";
    EXPECT_EQ(entries(*shown), expected) << entries(*shown).join(u" | "_s).toStdString();
    // Closed so the open menu does not outlive the test.
    shown->close();
}

// MediaWiki reads titles as UTF-8; the pages are Windows-1251, so the
// address must reach the browser percent-encoded as UTF-8, whole.
TEST_F(FrameTest, EncyclopediaAddressesReachTheBrowserAsUtf8) {
    // The title holds &, quotes, ? and blanks, characters with a meaning in a query string, so all
    // of them must arrive encoded.
    art(4)->id_group = 5;  // its page name is its encyclopedia title
    art(4)->wikititle = u"Слово & \"Огня\"? да"_s;
    // The exact address expected on both paths, the link click and the menu command.
    const QString address = u"http://127.0.0.1:8080/index.php?title="
                            u"%D0%A1%D0%BB%D0%BE%D0%B2%D0%BE_%26_%22%D0%9E%D0%B3%D0%BD%D1%8F%22%3F_%D0%B4%D0%B0"_s;
    QStringList opened;
    bool browserStarts = true;
    // Replaces starting the browser: records each URL and reports success or failure from
    // browserStarts.
    frame->OpenExternally = [&](const QString& url) {
        opened << url;
        return browserStarts;
    };
    // statusText is where a failed start is reported; it must stay empty while the browser starts.
    QSignalSpy status(frame.get(), &TShlokaFrame::statusText);
    ASSERT_TRUE(openAndWait(4));

    // The article's title in the page is a link to its encyclopedia page.
    js(u"document.querySelector('a[href^=\"http\"]').click(); true"_s);
    // The link click reaches OpenExternally through the engine's navigation, asynchronously.
    ASSERT_TRUE(spinUntil([&] { return opened.size() == 1; }));
    EXPECT_EQ(opened[0], address) << opened[0].toStdString();
    // What the system's browser is given keeps that encoding.
    EXPECT_EQ(QUrl::fromUserInput(opened[0]).toEncoded(), address.toLatin1());
    // The browser started, so no status text is sent.
    EXPECT_TRUE(status.isEmpty());

    // The menu command opens the same page; without a browser the status bar says so.
    browserStarts = false;
    // Called directly, with no event loop, so the call is recorded at once.
    frame->OpenInEncyclopedia();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[1], address);
    // The second argument of statusText carries the text.
    ASSERT_EQ(status.size(), 1);
    EXPECT_EQ(status[0][1].toString(), u"Не удалось запустить браузер"_s);
}

// Article 3 is opened without search words, so it has no hits. A missing word gives the singular
// hint and two missing words the plural one. A found word clears the hint and reloads the page
// with numbered hits.
TEST_F(FrameTest, FindBoxHighlightsAndSaysWhenNothingIsFound) {
    ASSERT_TRUE(openAndWait(3));
    EXPECT_EQ(frame->max_srch_idx(), 0);
    frame->findBox()->setText(u"пепел"_s);
    // "пепел" is not in the article text.
    frame->HighlightTypedWords();
    EXPECT_EQ(frame->findHint()->text(), u"слово не найдено"_s);
    frame->findBox()->setText(u"пепел зола"_s);
    frame->HighlightTypedWords();
    EXPECT_EQ(frame->findHint()->text(), u"слова не найдены"_s);

    // Created before the found word is applied, to catch the reload it causes.
    QSignalSpy loaded(frame.get(), &TShlokaFrame::pageLoaded);
    frame->findBox()->setText(u"статьи"_s);
    frame->HighlightTypedWords();
    EXPECT_EQ(frame->max_srch_idx(), 1);
    EXPECT_TRUE(frame->findHint()->text().isEmpty());
    // The hit count was already set before the reload finished; the page itself changes only after
    // it.
    ASSERT_TRUE(loaded.wait(20000));
    EXPECT_TRUE(frame->mainView().PageSource().contains(u"id=\"#_srch1\""_s));
}

// Markup without text in fromletters must leave EncData hidden. Redactions has text, and its
// double apostrophes turn into italics. Browser mode then hides the shown section, and article
// mode clears the flag.
TEST_F(FrameTest, EmptySectionsStayHidden) {
    // Markup with no text is expected to count as empty.
    art(4)->fromletters = u"<p></p>"_s;
    art(4)->redactions = u"Первая ''редакция''"_s;
    frame->OpenArticle(4);
    EXPECT_FALSE(frame->IsSectionShown(u"EncData"_s));
    EXPECT_TRUE(frame->IsSectionShown(u"Redactions"_s));
    EXPECT_TRUE(frame->SectionPage(u"Redactions"_s).contains(u"<i>редакция</i>"_s));
    for (const QString& n : {u"Cites"_s, u"Comments"_s, u"ScanCopies"_s, u"Corrections"_s})
        EXPECT_FALSE(frame->IsSectionShown(n)) << n.toStdString();

    // Browser mode hides the section panels, even a non-empty one.
    frame->SetBrowserMode();
    EXPECT_TRUE(frame->IsBrowserMode());
    EXPECT_FALSE(frame->IsSectionShown(u"Redactions"_s));
    frame->SetArticleMode();
    EXPECT_FALSE(frame->IsBrowserMode());
}

// On the offscreen platform grab() of a web view gives its picture once
// Chromium has composited a frame (no Xvfb needed), so the test spins until
// the picture has the colours.
TEST_F(FrameTest, DrawsCyrillicTextWithARedHit) {
    // One "огонь" among dark text; the large font gives the glyphs enough pixels to count.
    art(6)->parcont1 = u"<p>Пламя свечи и огонь очага согревают дом.</p>"_s;
    // Set before opening, so the page is built at this size.
    session->params.FontSize = 28;
    frame->SetSearchList({u"огонь"_s});
    frame->show();
    ASSERT_TRUE(openAndWait(6));
    // Thresholds: red above 180 with green and blue below 80; dark when all three are below 80.
    auto isRed = [](QRgb p) { return qRed(p) > 180 && qGreen(p) < 80 && qBlue(p) < 80; };
    auto isDark = [](QRgb p) { return qRed(p) < 80 && qGreen(p) < 80 && qBlue(p) < 80; };
    int red = 0, dark = 0;
    // Grabs and counts again until a frame with both colours appears or 20 s pass; red and dark
    // keep the last counts for the message.
    const bool drawn = spinUntil(
        [&] {
            const QImage img = web().grab().toImage().convertToFormat(QImage::Format_RGB32);
            red = dark = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x) {
                    const QRgb p = img.pixel(x, y);
                    red += isRed(p);
                    dark += isDark(p);
                }
            // More than 20 of each rules out a few stray anti-aliased pixels.
            return red > 20 && dark > 20;
        },
        20000);
    EXPECT_TRUE(drawn) << "red pixels " << red << ", dark pixels " << dark;
}

}  // namespace
