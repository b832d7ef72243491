// The settings dialog "Параметры" and the small dialogs beside it.

#include "settings/parameters.h"
#include "shell/version_info.h"
#include "ui/about_box.h"
#include "ui/ask_three_answers.h"
#include "ui/link_label.h"
#include "ui/new_version_dialog.h"
#include "ui/params_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using velmar::TZvParameters;
using velmar::ui::TfmParamsEdit;

namespace {

// Collects the row texts of a list widget in display order, so a test can compare a whole order in
// one EXPECT_EQ; an empty widget gives an empty list.
QStringList listItems(const QListWidget* l) {
    QStringList out;
    for (int i = 0; i < l->count(); ++i) out << l->item(i)->text();
    return out;
}

}  // namespace

// Round trip: every field of p is set away from its default, ApplyToForm writes it into the form,
// and ReadFromForm reads it back into a default-constructed TZvParameters. A field that the dialog
// drops or maps to the wrong control then fails against the copy in expect.
TEST(ParamsDialog, EveryFieldGoesThroughTheDialogUnchanged) {
    QTemporaryDir dir;
    // The trailing slash matters: ReadFromForm is expected to hand back a folder with a slash
    // appended, so pathtoZaklsave is given in that form to come back equal.
    const QString home = dir.path() + u'/';
    TZvParameters p;
    // Values away from the defaults, so a field that is not copied shows.
    p.addheader = false;
    p.showbmksrchwords = true;
    p.highlightPodborkaExport = true;
    p.OpenRandom = false;
    p.FontName = QStringLiteral("DejaVu Sans");
    p.FontSize = 11;
    p.FontColor = 0x102030;
    p.BgColor = 0x405060;
    p.autocheck = true;
    p.autoreload = true;
    p.shownewvers = false;
    p.editpodborka = true;
    p.EditNewZakl = true;
    p.autoloadscan = true;
    p.AskOnExit = 2;
    p.groupbyyear = false;
    p.autosetToSearchWord = false;
    p.NewTabForSearch = true;
    p.ShowHTMLView = true;
    p.dblClickOnZakl = 1;
    p.singleClickZakl = 0;
    p.singleClickPodb = 0;
    p.dblClickOnPodb = 1;
    // Distinct swatch values, so a shuffled order or a colour copied into the wrong slot fails the
    // comparison.
    p.pr = {1, 2, 3, 4, 5, 6, 7};
    // An existing folder, so ReadFromForm keeps it rather than falling back to home.
    p.pathtoZaklsave = home;
    p.autosavebmks = true;
    p.autosavebmksperiodic = false;
    p.autosavebmksperiod = 45;
    p.izdorder = {QStringLiteral("Вико"), QStringLiteral("МЦТ")};
    p.minpercent = 80.5;
    p.showpercent = false;

    TfmParamsEdit d;
    d.ApplyToForm(p);
    // The copies field starts empty here, and an empty copies field is a read error, as the
    // bad-number test shows; a valid number is typed before every read.
    d.Edit1->setText(QStringLiteral("50"));
    TZvParameters back;  // defaults everywhere
    // An empty string means the form was taken; any other return is the message that accept()
    // shows through showError.
    ASSERT_EQ(d.ReadFromForm(back, home), QString());
    TZvParameters expect = p;
    EXPECT_EQ(back.addheader, expect.addheader);
    EXPECT_EQ(back.showbmksrchwords, expect.showbmksrchwords);
    EXPECT_EQ(back.highlightPodborkaExport, expect.highlightPodborkaExport);
    EXPECT_EQ(back.OpenRandom, expect.OpenRandom);
    EXPECT_EQ(back.FontName, expect.FontName);
    EXPECT_EQ(back.FontSize, expect.FontSize);
    EXPECT_EQ(back.FontColor, expect.FontColor);
    EXPECT_EQ(back.BgColor, expect.BgColor);
    EXPECT_EQ(back.autocheck, expect.autocheck);
    EXPECT_EQ(back.autoreload, expect.autoreload);
    EXPECT_EQ(back.shownewvers, expect.shownewvers);
    EXPECT_EQ(back.editpodborka, expect.editpodborka);
    EXPECT_EQ(back.EditNewZakl, expect.EditNewZakl);
    EXPECT_EQ(back.autoloadscan, expect.autoloadscan);
    EXPECT_EQ(back.AskOnExit, expect.AskOnExit);
    EXPECT_EQ(back.groupbyyear, expect.groupbyyear);
    EXPECT_EQ(back.autosetToSearchWord, expect.autosetToSearchWord);
    EXPECT_EQ(back.NewTabForSearch, expect.NewTabForSearch);
    EXPECT_EQ(back.ShowHTMLView, expect.ShowHTMLView);
    EXPECT_EQ(back.dblClickOnZakl, expect.dblClickOnZakl);
    EXPECT_EQ(back.singleClickZakl, expect.singleClickZakl);
    EXPECT_EQ(back.singleClickPodb, expect.singleClickPodb);
    EXPECT_EQ(back.dblClickOnPodb, expect.dblClickOnPodb);
    EXPECT_EQ(back.pr, expect.pr);
    EXPECT_EQ(back.pathtoZaklsave, expect.pathtoZaklsave);
    EXPECT_EQ(back.autosavebmks, expect.autosavebmks);
    EXPECT_EQ(back.autosavebmksperiodic, expect.autosavebmksperiodic);
    EXPECT_EQ(back.autosavebmksperiod, expect.autosavebmksperiod);
    EXPECT_EQ(back.izdorder, expect.izdorder);
    // The percent goes through a text field, so it is compared as a double: 80.5 must come back as
    // 80.5.
    EXPECT_DOUBLE_EQ(back.minpercent, expect.minpercent);
    EXPECT_EQ(back.showpercent, expect.showpercent);
}

// Each case puts one unparsable value into one of the three number fields: minutes in Edit2,
// copies in Edit1, percent in LabeledEdit2. ReadFromForm must report a problem and leave p exactly
// as it was, so the read is all or nothing.
TEST(ParamsDialog, ABadNumberChangesNothingAndKeepsTheDialogOpen) {
    struct Case {
        const char* label;
        QString minutes, copies, percent;
    };
    const Case cases[] = {
        {"minutes", QStringLiteral("полчаса"), QStringLiteral("50"), QStringLiteral("75")},
        {"copies", QStringLiteral("30"), QStringLiteral("5x"), QStringLiteral("75")},
        {"percent", QStringLiteral("30"), QStringLiteral("50"), QStringLiteral("75%")},
        {"empty copies", QStringLiteral("30"), QString(), QStringLiteral("75")},
    };
    for (const Case& c : cases) {
        TfmParamsEdit d;
        TZvParameters p;
        d.ApplyToForm(p);
        // Boxes are flipped on both sides of the bad field. A reader that writes fields one by one
        // and stops at the first error would change at least the earlier one.
        d.CheckBox1->setChecked(!p.addheader);  // a field before the bad one
        d.chkOpenRandom->setChecked(!p.OpenRandom);
        d.CheckBox13->setChecked(!p.showpercent);  // a field after it
        d.Edit2->setText(c.minutes);
        d.Edit1->setText(c.copies);
        d.LabeledEdit2->setText(c.percent);

        // The snapshot is taken after ApplyToForm, which only reads p; any difference afterwards
        // can only come from ReadFromForm.
        const TZvParameters before = p;
        const QString problem = d.ReadFromForm(p, QDir::tempPath());
        EXPECT_FALSE(problem.isEmpty()) << c.label;
        EXPECT_EQ(p.addheader, before.addheader) << c.label;
        EXPECT_EQ(p.OpenRandom, before.OpenRandom) << c.label;
        EXPECT_EQ(p.showpercent, before.showpercent) << c.label;
        // The minutes field itself must keep its old value too, even in the cases where the
        // minutes text parses.
        EXPECT_EQ(p.autosavebmksperiod, before.autosavebmksperiod) << c.label;

        QStringList shown;
        // The hook takes the place of the message box, so the test sees what accept() would show.
        d.showError = [&](const QString& m) { shown << m; };
        // Rejected is set first, so the check below shows that accept() did not set Accepted,
        // rather than a result left over from before.
        d.setResult(QDialog::Rejected);
        d.accept();
        // accept() checks the form again and shows exactly the text ReadFromForm returned, and
        // shows it once.
        EXPECT_EQ(shown, QStringList{problem}) << c.label;
        EXPECT_NE(d.result(), QDialog::Accepted) << c.label;
    }
}

// Both separators must give 62.5, whatever the test machine's locale.
TEST(ParamsDialog, PercentTakesADecimalCommaOrPoint) {
    for (const QString& text : {QStringLiteral("62,5"), QStringLiteral("62.5")}) {
        TfmParamsEdit d;
        TZvParameters p;
        d.ApplyToForm(p);
        d.Edit1->setText(QStringLiteral("50"));
        d.LabeledEdit2->setText(text);
        ASSERT_EQ(d.ReadFromForm(p, QDir::tempPath()), QString());
        EXPECT_DOUBLE_EQ(p.minpercent, 62.5) << text.toStdString();
    }
}

// The two radio groups of a pair are linked only by clicks. Picking item 0 of a single-click group
// sets its own double-click group to item 1, the other pair is left alone, and picking item 1
// changes nothing.
TEST(ParamsDialog, SingleClickOpeningMakesTheDoubleClickEdit) {
    TfmParamsEdit d;
    TZvParameters p;
    p.singleClickZakl = 1;
    p.dblClickOnZakl = 0;
    p.singleClickPodb = 1;
    p.dblClickOnPodb = 0;
    d.ApplyToForm(p);

    // click() goes through the button's signals, the same path as a user's click.
    d.rgClickOnZakl->item(0)->click();
    EXPECT_EQ(d.rgDblClickOnZakl->itemIndex(), 1);
    EXPECT_EQ(d.rgDblClickOnPodb->itemIndex(), 0) << "the other pair is left alone";
    d.rgClickOnPodb->item(0)->click();
    EXPECT_EQ(d.rgDblClickOnPodb->itemIndex(), 1);

    // "ничего" on the single click leaves the double click as it is.
    d.rgDblClickOnZakl->item(0)->click();
    // The double click was set back to 0 by hand just above; picking single-click item 1 must
    // leave it there.
    d.rgClickOnZakl->item(1)->click();
    EXPECT_EQ(d.rgDblClickOnZakl->itemIndex(), 0);
    // Filling the form does not apply the rule: the stored pair shows as stored.
    p.singleClickZakl = 0;
    p.dblClickOnZakl = 0;
    // The stored pair 0/0 is one that a click would turn into 0/1. It must show as stored, so the
    // rule lives in the click handlers and not in loading.
    d.ApplyToForm(p);
    EXPECT_EQ(d.rgDblClickOnZakl->itemIndex(), 0);
}

TEST(ParamsDialog, PublisherListMovesTheSelectedEntry) {
    struct Case {
        const char* label;
        int selected;  // -1: no selection
        bool up;
        QStringList expect;
        // -1 means nothing is selected afterwards, so the row checks are skipped.
        int expectRow;
    };
    const QString a = QStringLiteral("А"), b = QStringLiteral("Б"), c = QStringLiteral("В");
    const Case cases[] = {
        {"up", 1, true, {b, a, c}, 0},
        {"down", 1, false, {a, c, b}, 2},
        {"first cannot go up", 0, true, {a, b, c}, 0},
        {"last cannot go down", 2, false, {a, b, c}, 2},
        {"no selection up", -1, true, {a, b, c}, -1},
        {"no selection down", -1, false, {a, b, c}, -1},
    };
    for (const Case& cs : cases) {
        TfmParamsEdit d;
        TZvParameters p;
        p.izdorder = {a, b, c};
        d.ApplyToForm(p);
        // setCurrentRow(-1) clears the current row, which gives the no-selection cases.
        d.lbIzdOrder->setCurrentRow(cs.selected);
        (cs.up ? d.btnIzdUp : d.btnIzdDown)->click();
        EXPECT_EQ(listItems(d.lbIzdOrder), cs.expect) << cs.label;
        if (cs.expectRow >= 0) {
            EXPECT_EQ(d.lbIzdOrder->currentRow(), cs.expectRow) << cs.label << ": the moved entry stays selected";
            // Checking isSelected as well catches a list that keeps the current row but drops its
            // highlight.
            EXPECT_TRUE(d.lbIzdOrder->currentItem()->isSelected()) << cs.label;
        }
    }
}

// The pickers are hooks that the test replaces, so no real dialog opens. Each hook receives the
// current value, writes the chosen one back, and returns false when cancelled.
TEST(ParamsDialog, SwatchesFontBackgroundAndFolderPickers) {
    QTemporaryDir dir;
    TfmParamsEdit d;
    TZvParameters p;
    d.ApplyToForm(p);
    int offered = -1;
    d.pickColor = [&](int& color) {
        offered = color;
        color = 0x00FF00;
        return true;
    };
    // Clicking swatch 3 offers that swatch's colour from p.pr[3] and stores the chosen 0x00FF00 in
    // swatch 3 alone.
    QTest::mouseClick(d.Shapes[3], Qt::LeftButton);
    EXPECT_EQ(offered, p.pr[3]) << "preset with the swatch's colour";
    EXPECT_EQ(d.Shapes[3]->color(), 0x00FF00);

    // The background button uses the same pickColor hook, seeded with the background colour;
    // offered is overwritten by this call.
    d.btnChangeBackground->click();
    EXPECT_EQ(offered, p.BgColor);
    EXPECT_EQ(d.sampleBgColor(), 0x00FF00);

    // A cancelled pick leaves swatch 0 at its stored colour.
    d.pickColor = [](int&) { return false; };  // cancelled
    QTest::mouseClick(d.Shapes[0], Qt::LeftButton);
    EXPECT_EQ(d.Shapes[0]->color(), p.pr[0]);

    // The hook must receive the font that the form shows for default parameters, "Times New Roman"
    // at 14. It returns family, size and colour together.
    d.pickFont = [](QString& family, int& size, int& color) {
        EXPECT_EQ(family, QStringLiteral("Times New Roman"));
        EXPECT_EQ(size, 14);
        family = QStringLiteral("DejaVu Serif");
        size = 20;
        color = 0xFF;
        return true;
    };
    d.btnChangeFont->click();
    EXPECT_EQ(d.sampleFontName(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(d.sampleFontSize(), 20);
    EXPECT_EQ(d.sampleFontColor(), 0xFF);
    // 0xFF shows as QColor(255,0,0): the stored colour keeps red in its lowest byte.
    EXPECT_EQ(d.RichEdit1->palette().color(QPalette::WindowText), QColor(255, 0, 0));

    d.LabeledEdit1->setText(QStringLiteral("/было"));
    // An empty string from pickFolder is a cancel.
    d.pickFolder = [](const QString&) { return QString(); };
    d.SpeedButton1->click();
    EXPECT_EQ(d.LabeledEdit1->text(), QStringLiteral("/было")) << "cancelling keeps the text";
    d.pickFolder = [&](const QString&) { return dir.path(); };
    d.SpeedButton1->click();
    EXPECT_EQ(d.LabeledEdit1->text(), dir.path());

    // A home separate from dir, so the fallback below can be told apart from the picked folder.
    QTemporaryDir homeDir;
    const QString home = homeDir.path() + u'/';
    d.Edit1->setText(QStringLiteral("50"));
    ASSERT_EQ(d.ReadFromForm(p, home), QString());
    // The picked folder exists, and it comes back with a slash appended.
    EXPECT_EQ(p.pathtoZaklsave, dir.path() + u'/');
    d.LabeledEdit1->setText(dir.path() + QStringLiteral("/нет"));
    ASSERT_EQ(d.ReadFromForm(p, home), QString());
    // A missing folder is not a read error: ReadFromForm still returns no problem.
    EXPECT_EQ(p.pathtoZaklsave, home) << "a missing folder falls back to the program folder";
}

// One dialog serves three questions. Each SetMode call sets the button texts, and only the close
// question sets a title. btn1, btn2 and Cancel store 1, 2 and 0 in klickid and hide the dialog.
TEST(SmallDialogs, ThreeAnswerModes) {
    velmar::ui::TfmAskWithThreeAnswers d;
    d.SetModeZakladki();
    EXPECT_EQ(d.btn1->text(), QStringLiteral("Добавить"));
    EXPECT_EQ(d.btn2->text(), QStringLiteral("Редактировать"));
    EXPECT_EQ(d.btnCancel->text(), QStringLiteral("Отмена"));
    d.SetModePodborka();
    EXPECT_EQ(d.btn2->text(), QStringLiteral("Очистить"));
    // Neither SetModeZakladki nor SetModePodborka sets a window title.
    EXPECT_TRUE(d.windowTitle().isEmpty());
    d.chkDontAsk->setChecked(true);
    d.SetModeAskOnClose();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Выход из Поисковой системы"));
    EXPECT_EQ(d.btn1->text(), QStringLiteral("Сохранить и выйти"));
    EXPECT_EQ(d.btn2->text(), QStringLiteral("Выйти"));
    EXPECT_FALSE(d.chkDontAsk->isChecked()) << "each question starts with the box cleared";

    struct Case {
        QPushButton* button;
        int klickid;
    };
    for (const Case& c : {Case{d.btn1, 1}, Case{d.btn2, 2}, Case{d.btnCancel, 0}}) {
        // Reset to -1 each round, so a button that stores nothing shows up.
        d.klickid = -1;
        d.show();
        c.button->click();
        EXPECT_EQ(d.klickid, c.klickid);
        EXPECT_FALSE(d.isVisible());
    }
    // klickid starts at 1, so the close must actually write 0.
    d.klickid = 1;
    d.show();
    d.close();  // closing the window is "Отмена"
    EXPECT_EQ(d.klickid, 0);
}

TEST(SmallDialogs, AboutBoxLinksTurnRedUnderTheMouse) {
    // The encyclopedia link is expected to start with the base URL given to TProgramLinks.
    velmar::ui::TfmAbout about(velmar::ui::TProgramLinks(QStringLiteral("http://127.0.0.1:8080/")));
    EXPECT_EQ(about.windowTitle(), QStringLiteral("О программе"));
    EXPECT_EQ(about.lbVersion->text(), QStringLiteral("Версия ") + velmar::tekvers + velmar::otdata);
    EXPECT_TRUE(about.lbProduct->text().startsWith(QStringLiteral("Velmar Reader")));
    EXPECT_TRUE(about.lbNewVersion->isHidden());
    about.ShowNewVersionLine();
    EXPECT_FALSE(about.lbNewVersion->isHidden());
    EXPECT_TRUE(about.lnkEncyclopedia->url().toString().startsWith(QStringLiteral("http://127.0.0.1:8080/")));

    velmar::ui::TLinkLabel* l = about.lnkForum;
    EXPECT_EQ(l->textColor(), QColor(Qt::blue));
    // Enter and Leave are sent straight to the label, since no pointer moves in the offscreen run.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(l, &enter);
    EXPECT_EQ(l->textColor(), QColor(Qt::red));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(l, &leave);
    EXPECT_EQ(l->textColor(), QColor(Qt::blue));
}
