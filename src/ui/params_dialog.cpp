/*
 * Implements the "Параметры" dialog and two small widgets it uses. TRadioGroup numbers its radio
 * buttons from 0, so a stored integer setting checks a button directly. TColorShape is a swatch
 * holding a colour packed as red + 256*green + 65536*blue, and asks a replaceable pickColor hook
 * for a new one when clicked. TfmParamsEdit builds five pages of controls: ApplyToForm copies a
 * TZvParameters into them, ReadFromForm copies them back once ValidateNumbers passes, and accept
 * will not close while a number field is invalid. The font, colour, folder and error hooks are set
 * in the constructor and can be replaced afterwards.
 */
#include "ui/params_dialog.h"

#include "common/errors.h"
#include "common/text_helpers.h"
#include "settings/parameters.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmar::ui {

// Unpacks a colour stored with red in the low byte, then green, then blue. For example 255 gives
// pure red and 16777215 gives white (255, 255, 255). Bits above the third byte are ignored.
QColor colorFromWin(int value) {
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

// The inverse of colorFromWin: QColor(1, 2, 3) packs to 1 + 512 + 196608 = 197121, which
// colorFromWin turns back into (1, 2, 3).
int colorToWin(const QColor& c) { return c.red() + 256 * c.green() + 65536 * c.blue(); }

// --- TRadioGroup ---

TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent)
    : QGroupBox(caption, parent), m_group(new QButtonGroup(this)) {
    // Each item becomes a radio button whose id in the group is its position. This lets itemIndex
    // and setItemIndex use the same 0-based numbers as the stored settings.
    auto* lay = new QVBoxLayout(this);
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], this);
        m_group->addButton(b, i);
        lay->addWidget(b);
    }
    // idClicked fires only on a user's click, not on setItemIndex. So itemChosen reports the
    // reader's choices and never values loaded by ApplyToForm.
    connect(m_group, &QButtonGroup::idClicked, this, &TRadioGroup::itemChosen);
}

// checkedId gives -1 while no button is checked, for instance after setItemIndex with an
// out-of-range index.
int TRadioGroup::itemIndex() const { return m_group->checkedId(); }

void TRadioGroup::setItemIndex(int index) {
    if (QAbstractButton* b = m_group->button(index)) {
        b->setChecked(true);
    } else if (QAbstractButton* c = m_group->checkedButton()) {
        // An index out of range leaves nothing checked, as a radio group does.
        m_group->setExclusive(false);
        c->setChecked(false);
        m_group->setExclusive(true);
    }
}

// Null when index names no button. The cast holds because the constructor adds only radio buttons.
QRadioButton* TRadioGroup::item(int index) const {
    return static_cast<QRadioButton*>(m_group->button(index));
}

int TRadioGroup::count() const { return int(m_group->buttons().size()); }

// --- TColorShape ---

TColorShape::TColorShape(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::Box);
    setFixedSize(24, 24);
    setAutoFillBackground(true);
    // Starts black (0) until ApplyToForm sets the stored colour.
    setColor(0);
}

void TColorShape::setColor(int color) {
    m_color = color;
    QPalette p = palette();
    p.setColor(QPalette::Window, colorFromWin(color));
    setPalette(p);
}

void TColorShape::mousePressEvent(QMouseEvent* e) {
    // pressed goes out before any picking, whether or not a colour is then chosen.
    Q_EMIT pressed();
    // The hook edits a copy, so a cancelled pick (false) leaves m_color and the swatch as they
    // were. With no hook set, only pressed is emitted.
    int c = m_color;
    if (pickColor && pickColor(c)) setColor(c);
    e->accept();
}

// --- TfmParamsEdit ---

namespace {

QCheckBox* check(const QString& caption, QWidget* parent) { return new QCheckBox(caption, parent); }

// Captions shared by the click groups on the bookmarks page. In all four groups, index 0 is
// opening the article.
const QString kOpenArticle = QStringLiteral("открытие статьи");
const QString kEdit = QStringLiteral("редактирование ");
const QString kNothing = QStringLiteral("ничего");

}  // namespace

TfmParamsEdit::TfmParamsEdit(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("fmParamsEdit"));
    setWindowTitle(QStringLiteral("Параметры"));
    // The pages are built first because setSample below needs RichEdit1 from the view page, and
    // the hook loop needs the Shapes made by the bookmarks page.
    pages = new QTabWidget(this);
    pages->addTab(buildViewPage(), QStringLiteral("Вид"));
    pages->addTab(buildActionsPage(), QStringLiteral("Действия"));
    pages->addTab(buildSearchPage(), QStringLiteral("Поиск"));
    pages->addTab(buildBookmarksPage(), QStringLiteral("Закладки"));
    pages->addTab(buildLettersPage(), QStringLiteral("Письма"));

    buttons = new QDialogButtonBox(this);
    btnOK = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    btnCancel = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &TfmParamsEdit::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TfmParamsEdit::reject);

    auto* lay = new QVBoxLayout(this);
    lay->addWidget(pages);
    lay->addWidget(buttons);

    // Takes the current family, size and packed colour by reference. It returns false only when
    // the font dialog is cancelled. A cancelled colour dialog still returns true, with the colour
    // left unchanged.
    pickFont = [this](QString& family, int& pointSize, int& color) {
        bool ok = false;
        QFont f(family, pointSize);
        f = QFontDialog::getFont(&ok, f, this);
        if (!ok) return false;
        family = f.family();
        pointSize = f.pointSize();
        // The font dialog has no colour; ask for it right after, as the
        // reader expects both from "Сменить шрифт".
        const QColor c = QColorDialog::getColor(colorFromWin(color), this);
        if (c.isValid()) color = colorToWin(c);
        return true;
    };
    // Shared by the background button and, through the per-swatch hooks, by the importance
    // colours.
    pickColor = [this](int& color) {
        const QColor c = QColorDialog::getColor(colorFromWin(color), this);
        if (!c.isValid()) return false;
        color = colorToWin(c);
        return true;
    };
    // Returns an empty string when the folder dialog is cancelled; chooseFolder treats that as no
    // change.
    pickFolder = [this](const QString& start) {
        return QFileDialog::getExistingDirectory(this, QStringLiteral("Выберите папку"), start,
                                                 QFileDialog::ShowDirsOnly);
    };
    showError = [this](const QString& message) {
        QMessageBox::warning(this, QStringLiteral("Параметры"), message);
    };
    // Each swatch calls the dialog's pickColor member at click time, not a copy of it. Replacing
    // pickColor later therefore also changes what the swatches use.
    for (TColorShape* s : Shapes)
        s->pickColor = [this](int& c) { return pickColor && pickColor(c); };
    // A default sample until ApplyToForm runs: 14-point Times New Roman, text colour 0 (black) on
    // 16777215 (white).
    setSample(QStringLiteral("Times New Roman"), 14, 0, 16777215);
}

QWidget* TfmParamsEdit::buildViewPage() {
    auto* page = new QWidget;
    auto* lay = new QVBoxLayout(page);
    CheckBox1 = check(QStringLiteral("добавлять заголовок к тексту"), page);
    CheckBox7 = check(QStringLiteral("выделить в тексте ссылки на статьи энциклопедии"), page);
    CheckBox8 = check(QStringLiteral("выделять в тексте участки совпадающие с поиском"), page);
    CheckBox9 = check(QStringLiteral("выделять такие участки если была открыта закладка"), page);
    cbxHighlightInPodborkaExport =
        check(QStringLiteral("выделять такие участки в подборке при экспорте в другие форматы"), page);
    chkOpenRandom = check(QStringLiteral("при создании новой вкладки открывать там случайную страницу"), page);
    for (QWidget* w : {static_cast<QWidget*>(CheckBox1), static_cast<QWidget*>(CheckBox7),
                       static_cast<QWidget*>(CheckBox8), static_cast<QWidget*>(CheckBox9),
                       static_cast<QWidget*>(cbxHighlightInPodborkaExport),
                       static_cast<QWidget*>(chkOpenRandom)})
        lay->addWidget(w);

    // A label serves as the sample text; its font and palette show the chosen font, text colour
    // and background.
    RichEdit1 = new QLabel(QStringLiteral("Пример текста"), page);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setAutoFillBackground(true);
    RichEdit1->setMinimumHeight(60);
    RichEdit1->setFrameShape(QFrame::StyledPanel);
    lay->addWidget(RichEdit1);

    auto* row = new QHBoxLayout;
    btnChangeFont = new QPushButton(QStringLiteral("Сменить шрифт"), page);
    btnChangeBackground = new QPushButton(QStringLiteral("Цвет фона"), page);
    row->addWidget(btnChangeFont);
    row->addWidget(btnChangeBackground);
    row->addStretch();
    lay->addLayout(row);
    lay->addStretch();
    // Both buttons change only the sample and the m_ font fields. Nothing reaches TZvParameters
    // until ReadFromForm.
    connect(btnChangeFont, &QPushButton::clicked, this, &TfmParamsEdit::changeFont);
    connect(btnChangeBackground, &QPushButton::clicked, this, &TfmParamsEdit::changeBackground);
    return page;
}

QWidget* TfmParamsEdit::buildActionsPage() {
    auto* page = new QWidget;
    auto* lay = new QVBoxLayout(page);
    CheckBox5 = check(QStringLiteral("автоматически проверять наличие обновления открытого текста"), page);
    CheckBox3 = check(QStringLiteral("автоматически загружать обновление открытого текста"), page);
    CheckBox6 = check(QStringLiteral("информировать о наличии новой версии программы"), page);
    chkEditNewPodborka =
        check(QStringLiteral("при добавлении в подборку запрашивать цитату и комментарий"), page);
    chkEditNewZakl = check(QStringLiteral("при добавлении в подборку запрашивать цитату и комментарий"), page);
    chkAutoLoadScan = check(QStringLiteral("автоматически загружать скан-копии"), page);
    // Indexes 0, 1 and 2 of this group are the values ApplyToForm and ReadFromForm exchange as
    // AskOnExit.
    rgAskOnExit = new TRadioGroup(QStringLiteral("При выходе из программы"),
                                  {QStringLiteral("спрашивать о сохранении вкладок"),
                                   QStringLiteral("сохранять состояние вкладок и восстанавливать их при "
                                                  "следующем запуске"),
                                   QStringLiteral("не сохранять состояние вкладок")},
                                  page);
    for (QWidget* w : {static_cast<QWidget*>(CheckBox5), static_cast<QWidget*>(CheckBox3),
                       static_cast<QWidget*>(CheckBox6), static_cast<QWidget*>(chkEditNewPodborka),
                       static_cast<QWidget*>(chkEditNewZakl), static_cast<QWidget*>(chkAutoLoadScan),
                       static_cast<QWidget*>(rgAskOnExit)})
        lay->addWidget(w);
    lay->addStretch();
    return page;
}

QWidget* TfmParamsEdit::buildSearchPage() {
    auto* page = new QWidget;
    auto* lay = new QVBoxLayout(page);
    chkGroupByYear = check(QStringLiteral("Группировать по годам при сортировке писем по дате"), page);
    CheckBox4 = check(QStringLiteral("Автоматически переходить на строку совпадения с поиском"), page);
    chkNewTabForSearch =
        check(QStringLiteral("Автоматически создавать новую вкладку для отображения результатов"), page);
    chkNewTabForSearch->setToolTip(QStringLiteral(
        "После каждого отбора будет создаваться отдельная вкладка для отображения статей из результатов поиска"));
    chkShowHTMLView = check(QStringLiteral("Результаты поиска сразу представлять в подробном виде"), page);
    // ApplyToForm checks "дерева" (1) when usetview4search is set and "списка" (0) otherwise.
    rgSearchResult = new TRadioGroup(QStringLiteral("Представлять результаты поиска в виде"),
                                     {QStringLiteral("списка"), QStringLiteral("дерева")}, page);
    for (QWidget* w : {static_cast<QWidget*>(chkGroupByYear), static_cast<QWidget*>(CheckBox4),
                       static_cast<QWidget*>(chkNewTabForSearch), static_cast<QWidget*>(chkShowHTMLView),
                       static_cast<QWidget*>(rgSearchResult)})
        lay->addWidget(w);
    lay->addStretch();
    return page;
}

QWidget* TfmParamsEdit::buildBookmarksPage() {
    auto* page = new QWidget;
    auto* lay = new QVBoxLayout(page);

    // A 2×2 grid: single clicks in the left column, double clicks in the right, bookmarks above
    // collection items.
    auto* clicks = new QGridLayout;
    rgDblClickOnZakl = new TRadioGroup(QStringLiteral("Двойной клик нa закладке"), {kOpenArticle, kEdit}, page);
    rgClickOnZakl = new TRadioGroup(QStringLiteral("Одиночный клик нa закладке"), {kOpenArticle, kNothing}, page);
    rgClickOnPodb = new TRadioGroup(QStringLiteral("Одиночный клик нa подборке"), {kOpenArticle, kNothing}, page);
    rgDblClickOnPodb = new TRadioGroup(QStringLiteral("Двойной клик нa подборке"), {kOpenArticle, kEdit}, page);
    clicks->addWidget(rgClickOnZakl, 0, 0);
    clicks->addWidget(rgDblClickOnZakl, 0, 1);
    clicks->addWidget(rgClickOnPodb, 1, 0);
    clicks->addWidget(rgDblClickOnPodb, 1, 1);
    lay->addLayout(clicks);
    // One click opens, so two clicks must edit: opening on a single click
    // switches the matching double click to editing.
    connect(rgClickOnZakl, &TRadioGroup::itemChosen, this, [this](int i) {
        // Only choosing opening (index 0) forces the double click. Choosing "ничего" for the
        // single click leaves the double click as it was.
        if (i == 0) rgDblClickOnZakl->setItemIndex(1);
    });
    connect(rgClickOnPodb, &TRadioGroup::itemChosen, this, [this](int i) {
        if (i == 0) rgDblClickOnPodb->setItemIndex(1);
    });

    chkZaklRoot = check(QStringLiteral("Помещать все закладки в одну корневую папку"), page);
    chkZaklRoot->setToolTip(QStringLiteral("Закладки за пределами корневой папки не сохраняются!"));
    lay->addWidget(chkZaklRoot);

    auto* colours = new QGroupBox(QStringLiteral("Цвет текста закладки по степени важности"), page);
    auto* cl = new QHBoxLayout(colours);
    // Seven swatches for importance levels 1 to 7, labelled i + 1 and named Shape1 to Shape7.
    // ApplyToForm and ReadFromForm pair Shapes[i] with p.pr[i].
    for (int i = 0; i < 7; ++i) {
        cl->addWidget(new QLabel(QString::number(i + 1), colours));
        Shapes[size_t(i)] = new TColorShape(colours);
        Shapes[size_t(i)]->setObjectName(QStringLiteral("Shape%1").arg(i + 1));
        cl->addWidget(Shapes[size_t(i)]);
    }
    cl->addStretch();
    lay->addWidget(colours);

    lay->addWidget(new QLabel(QStringLiteral("Папка для сохранения основного файла закладок"), page));
    auto* folderRow = new QHBoxLayout;
    LabeledEdit1 = new QLineEdit(page);
    // Its click runs chooseFolder, which opens the folder dialog at the path typed in
    // LabeledEdit1.
    SpeedButton1 = new QToolButton(page);
    SpeedButton1->setText(QStringLiteral("..."));
    SpeedButton1->setToolTip(QStringLiteral("Выбрать папку"));
    folderRow->addWidget(LabeledEdit1);
    folderRow->addWidget(SpeedButton1);
    lay->addLayout(folderRow);
    connect(SpeedButton1, &QToolButton::clicked, this, &TfmParamsEdit::chooseFolder);

    CheckBox10 = check(QStringLiteral("делать резервную копию закладок после каждого дополнения"), page);
    lay->addWidget(CheckBox10);
    auto* periodRow = new QHBoxLayout;
    CheckBox11 = check(QStringLiteral("делать резервную копию периодически, каждые"), page);
    // Edit2 holds the backup period in minutes, and Edit1 below holds the number of backup files
    // kept. ValidateNumbers requires both to be integers.
    Edit2 = new QLineEdit(page);
    Edit2->setMaximumWidth(60);
    periodRow->addWidget(CheckBox11);
    periodRow->addWidget(Edit2);
    periodRow->addWidget(new QLabel(QStringLiteral("минут"), page));
    periodRow->addStretch();
    lay->addLayout(periodRow);
    auto* keepRow = new QHBoxLayout;
    Edit1 = new QLineEdit(page);
    Edit1->setMaximumWidth(60);
    keepRow->addWidget(new QLabel(QStringLiteral("Сохранять последние "), page));
    keepRow->addWidget(Edit1);
    keepRow->addWidget(new QLabel(QStringLiteral("резервных файлов"), page));
    keepRow->addStretch();
    lay->addLayout(keepRow);
    lay->addStretch();
    return page;
}

QWidget* TfmParamsEdit::buildLettersPage() {
    auto* page = new QWidget;
    auto* lay = new QVBoxLayout(page);
    lay->addWidget(new QLabel(QStringLiteral("Порядок предпочтения изданий при скрытии похожих писем"), page));
    auto* row = new QHBoxLayout;
    // The list's top-to-bottom order is what ReadFromForm stores as izdorder.
    lbIzdOrder = new QListWidget(page);
    row->addWidget(lbIzdOrder);
    auto* arrows = new QVBoxLayout;
    btnIzdUp = new QToolButton(page);
    btnIzdUp->setArrowType(Qt::UpArrow);
    btnIzdUp->setToolTip(QStringLiteral("Переместить выделенное издательство вверх"));
    btnIzdDown = new QToolButton(page);
    btnIzdDown->setArrowType(Qt::DownArrow);
    btnIzdDown->setToolTip(QStringLiteral("Переместить выделенное издательство вниз"));
    arrows->addWidget(btnIzdUp);
    arrows->addWidget(btnIzdDown);
    arrows->addStretch();
    row->addLayout(arrows);
    lay->addLayout(row);
    connect(btnIzdUp, &QToolButton::clicked, this, &TfmParamsEdit::MoveIzdUp);
    connect(btnIzdDown, &QToolButton::clicked, this, &TfmParamsEdit::MoveIzdDown);

    lay->addWidget(new QLabel(QStringLiteral("Минимальный процент совпадения для похожих писем "), page));
    // A free-text field read with MyStrToFloat, so it accepts whatever that function accepts, not
    // only integers.
    LabeledEdit2 = new QLineEdit(page);
    LabeledEdit2->setMaximumWidth(80);
    lay->addWidget(LabeledEdit2);
    CheckBox13 = check(QStringLiteral("Показывать процент совпадения "), page);
    lay->addWidget(CheckBox13);
    lay->addStretch();
    return page;
}

// Keeps the four values in the m_ fields, which ReadFromForm writes back, and shows them on the
// sample. A size of 0 or below leaves the sample at the font's default size, while m_fontSize
// keeps the given value.
void TfmParamsEdit::setSample(const QString& fontName, int fontSize, int fontColor, int bgColor) {
    m_fontName = fontName;
    m_fontSize = fontSize;
    m_fontColor = fontColor;
    m_bgColor = bgColor;
    QFont f(fontName);
    if (fontSize > 0) f.setPointSize(fontSize);
    RichEdit1->setFont(f);
    QPalette p = RichEdit1->palette();
    p.setColor(QPalette::WindowText, colorFromWin(fontColor));
    p.setColor(QPalette::Window, colorFromWin(bgColor));
    RichEdit1->setPalette(p);
}

void TfmParamsEdit::changeFont() {
    // The hook works on copies, so a cancel leaves the sample and the fields untouched. On success
    // the background is carried over unchanged.
    QString family = m_fontName;
    int size = m_fontSize;
    int color = m_fontColor;
    if (pickFont && pickFont(family, size, color)) setSample(family, size, color, m_bgColor);
}

void TfmParamsEdit::changeBackground() {
    int color = m_bgColor;
    // Only the background changes; the font and text colour pass through.
    if (pickColor && pickColor(color)) setSample(m_fontName, m_fontSize, m_fontColor, color);
}

void TfmParamsEdit::chooseFolder() {
    if (!pickFolder) return;
    const QString chosen = pickFolder(LabeledEdit1->text());
    // An empty result means the dialog was cancelled, so the typed path stays.
    if (!chosen.isEmpty()) LabeledEdit1->setText(chosen);
}

void TfmParamsEdit::MoveIzdUp() {
    const int row = lbIzdOrder->currentRow();
    // row <= 0 covers both no current row (-1) and the top row. The current item must also be
    // selected, so an unselected current row does nothing.
    if (row <= 0 || !lbIzdOrder->currentItem() || !lbIzdOrder->currentItem()->isSelected()) return;
    // With A, B, C and C current (row 2), C is taken out and put back at row 1, giving A, C, B.
    // Row 1 then becomes current, so further clicks keep moving the same item.
    QListWidgetItem* it = lbIzdOrder->takeItem(row);
    lbIzdOrder->insertItem(row - 1, it);
    lbIzdOrder->setCurrentRow(row - 1);
}

void TfmParamsEdit::MoveIzdDown() {
    const int row = lbIzdOrder->currentRow();
    // The last row (count - 1) cannot move down: with three rows, only rows 0 and 1 can.
    if (row < 0 || row >= lbIzdOrder->count() - 1 || !lbIzdOrder->currentItem()->isSelected()) return;
    QListWidgetItem* it = lbIzdOrder->takeItem(row);
    lbIzdOrder->insertItem(row + 1, it);
    lbIzdOrder->setCurrentRow(row + 1);
}

void TfmParamsEdit::ApplyToForm(const TZvParameters& p) {
    // Fills the pages from p. The font values go through setSample so that the sample and the m_
    // fields agree.
    CheckBox1->setChecked(p.addheader);
    CheckBox9->setChecked(p.showbmksrchwords);
    cbxHighlightInPodborkaExport->setChecked(p.highlightPodborkaExport);
    chkOpenRandom->setChecked(p.OpenRandom);
    setSample(p.FontName, p.FontSize, p.FontColor, p.BgColor);

    CheckBox5->setChecked(p.autocheck);
    CheckBox3->setChecked(p.autoreload);
    CheckBox6->setChecked(p.shownewvers);
    chkEditNewPodborka->setChecked(p.editpodborka);
    chkEditNewZakl->setChecked(p.EditNewZakl);
    chkAutoLoadScan->setChecked(p.autoloadscan);
    // A stored value outside 0 to 2 leaves this group with nothing checked.
    rgAskOnExit->setItemIndex(p.AskOnExit);

    chkGroupByYear->setChecked(p.groupbyyear);
    CheckBox4->setChecked(p.autosetToSearchWord);
    chkNewTabForSearch->setChecked(p.NewTabForSearch);
    chkShowHTMLView->setChecked(p.ShowHTMLView);
    rgSearchResult->setItemIndex(p.usetview4search ? 1 : 0);

    rgDblClickOnZakl->setItemIndex(p.dblClickOnZakl);
    rgClickOnZakl->setItemIndex(p.singleClickZakl);
    rgClickOnPodb->setItemIndex(p.singleClickPodb);
    rgDblClickOnPodb->setItemIndex(p.dblClickOnPodb);
    chkZaklRoot->setChecked(p.useZaklRoot);
    // Shapes and p.pr are indexed together, one colour per importance level.
    for (size_t i = 0; i < Shapes.size(); ++i) Shapes[i]->setColor(p.pr[i]);
    LabeledEdit1->setText(p.pathtoZaklsave);
    CheckBox10->setChecked(p.autosavebmks);
    CheckBox11->setChecked(p.autosavebmksperiodic);
    Edit2->setText(QString::number(p.autosavebmksperiod));

    // Cleared first so that repeated calls do not pile up items.
    lbIzdOrder->clear();
    lbIzdOrder->addItems(p.izdorder);
    LabeledEdit2->setText(QString::number(p.minpercent));
    CheckBox13->setChecked(p.showpercent);
}

namespace {

// Trims spaces before converting: " 15 " gives 15 and true, while "1.5" or an empty field gives 0
// and false. out is written in both cases.
bool readInt(const QLineEdit* e, int& out) {
    bool ok = false;
    out = e->text().trimmed().toInt(&ok);
    return ok;
}

}  // namespace

// Checks the fields in a fixed order (backup period, files kept, match percent) and returns the
// message for the first bad one. Returns an empty string when all three parse, and changes nothing
// either way.
QString TfmParamsEdit::ValidateNumbers() const {
    int n = 0;
    if (!readInt(Edit2, n))
        return QStringLiteral("Период резервного копирования закладок должен быть целым числом минут: «%1».")
            .arg(Edit2->text());
    if (!readInt(Edit1, n))
        return QStringLiteral("Число сохраняемых резервных файлов должно быть целым числом: «%1».")
            .arg(Edit1->text());
    try {
        MyStrToFloat(LabeledEdit2->text());
    } catch (const EConvertError&) {
        return QStringLiteral("Минимальный процент совпадения должен быть числом: «%1».").arg(LabeledEdit2->text());
    }
    return {};
}

// Returns 0 when the field is not an integer, since readInt leaves 0 there.
int TfmParamsEdit::savelastNfilesValue() const {
    int n = 0;
    readInt(Edit1, n);
    return n;
}

QString TfmParamsEdit::ReadFromForm(TZvParameters& p, const QString& programFolder) const {
    // Validation comes before any assignment, so when there is a problem p stays exactly as it was
    // and only the message is returned.
    const QString problem = ValidateNumbers();
    if (!problem.isEmpty()) return problem;

    p.addheader = CheckBox1->isChecked();
    p.showbmksrchwords = CheckBox9->isChecked();
    p.highlightPodborkaExport = cbxHighlightInPodborkaExport->isChecked();
    p.OpenRandom = chkOpenRandom->isChecked();
    // The font values come from the m_ fields kept by setSample, not from the sample label.
    p.FontName = m_fontName;
    p.FontSize = m_fontSize;
    p.FontColor = m_fontColor;
    p.BgColor = m_bgColor;

    p.autocheck = CheckBox5->isChecked();
    p.autoreload = CheckBox3->isChecked();
    p.shownewvers = CheckBox6->isChecked();
    p.editpodborka = chkEditNewPodborka->isChecked();
    p.EditNewZakl = chkEditNewZakl->isChecked();
    p.autoloadscan = chkAutoLoadScan->isChecked();
    // itemIndex is -1 when nothing in the group is checked, and that -1 is stored as is; the same
    // holds for the four click groups below.
    p.AskOnExit = rgAskOnExit->itemIndex();

    p.groupbyyear = chkGroupByYear->isChecked();
    p.autosetToSearchWord = CheckBox4->isChecked();
    p.NewTabForSearch = chkNewTabForSearch->isChecked();
    p.ShowHTMLView = chkShowHTMLView->isChecked();

    p.dblClickOnZakl = rgDblClickOnZakl->itemIndex();
    p.singleClickZakl = rgClickOnZakl->itemIndex();
    p.singleClickPodb = rgClickOnPodb->itemIndex();
    p.dblClickOnPodb = rgDblClickOnPodb->itemIndex();
    for (size_t i = 0; i < Shapes.size(); ++i) p.pr[i] = Shapes[i]->color();
    p.pathtoZaklsave = LabeledEdit1->text();
    // Runs after the typed path has been stored in p, with the program folder the caller passes
    // in.
    TZvParameters::CheckPathForExist(p.pathtoZaklsave, programFolder);
    p.autosavebmks = CheckBox10->isChecked();
    p.autosavebmksperiodic = CheckBox11->isChecked();
    // ValidateNumbers has already accepted this text, so the read succeeds.
    readInt(Edit2, p.autosavebmksperiod);

    QStringList order;
    // Items are read top to bottom, in the order the arrow buttons set.
    for (int i = 0; i < lbIzdOrder->count(); ++i) order << lbIzdOrder->item(i)->text();
    p.izdorder = order;
    // ValidateNumbers already ran MyStrToFloat on this same text without an error.
    p.minpercent = MyStrToFloat(LabeledEdit2->text());
    p.showpercent = CheckBox13->isChecked();
    return {};
}

void TfmParamsEdit::accept() {
    // A number field that is not a number keeps the dialog open with a
    // message, so the reader can correct it and nothing is half-applied.
    const QString problem = ValidateNumbers();
    if (!problem.isEmpty()) {
        if (showError) showError(problem);
        return;
    }
    // Only a valid form closes as Accepted, so a later ReadFromForm on the unchanged fields finds
    // no problem.
    QDialog::accept();
}

}  // namespace velmar::ui
