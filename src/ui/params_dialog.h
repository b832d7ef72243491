#pragma once

#include <QDialog>
#include <QFrame>
#include <QGroupBox>

#include <array>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;

namespace velmar {
class TZvParameters;
}

namespace velmar::ui {

// A group of radio buttons under a caption; itemIndex is -1 when none is
// checked.
class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent = nullptr);
    int itemIndex() const;
    void setItemIndex(int index);
    QRadioButton* item(int index) const;
    int count() const;

Q_SIGNALS:
    // Raised when the user (or setItemIndex) checks an item.
    void itemChosen(int index);

private:
    QButtonGroup* m_group;
};

// A colour swatch: a mouse press asks for a colour (pickColor) and takes it.
class TColorShape : public QFrame {
    Q_OBJECT
public:
    explicit TColorShape(QWidget* parent = nullptr);
    int color() const { return m_color; }  // Windows order: red + 256 × green + 65536 × blue
    void setColor(int color);
    std::function<bool(int& color)> pickColor;

Q_SIGNALS:
    void pressed();

protected:
    void mousePressEvent(QMouseEvent* e) override;

private:
    int m_color = 0;
};

// "Параметры": the settings dialog with its five pages. The main window
// fills it (ApplyToForm), shows it and reads it back (ReadFromForm) on OK.
class TfmParamsEdit : public QDialog {
    Q_OBJECT
public:
    explicit TfmParamsEdit(QWidget* parent = nullptr);

    void ApplyToForm(const TZvParameters& params);
    // Checks every number field first; on a bad one returns its message and
    // changes nothing in params. Otherwise copies the controls into params
    // and returns an empty text. programFolder replaces a bookmark folder
    // that does not exist.
    QString ReadFromForm(TZvParameters& params, const QString& programFolder) const;
    // The message for the first number field that does not hold a number,
    // or "" when all do.
    QString ValidateNumbers() const;
    int savelastNfilesValue() const;  // Edit1; valid after ValidateNumbers() is ""

    // The dialogs the buttons open; tests replace them.
    std::function<bool(QString& family, int& pointSize, int& color)> pickFont;
    std::function<bool(int& color)> pickColor;
    std::function<QString(const QString& start)> pickFolder;  // "" when cancelled
    std::function<void(const QString& message)> showError;

    // Sample text: the reader's font and colours.
    void setSample(const QString& fontName, int fontSize, int fontColor, int bgColor);
    QString sampleFontName() const { return m_fontName; }
    int sampleFontSize() const { return m_fontSize; }
    int sampleFontColor() const { return m_fontColor; }
    int sampleBgColor() const { return m_bgColor; }

    void MoveIzdUp();
    void MoveIzdDown();

    QTabWidget* pages;
    QDialogButtonBox* buttons;
    QPushButton* btnOK;
    QPushButton* btnCancel;

    // Page "Вид".
    QCheckBox* CheckBox1;
    QCheckBox* CheckBox7;
    QCheckBox* CheckBox8;
    QCheckBox* CheckBox9;
    QCheckBox* cbxHighlightInPodborkaExport;
    QCheckBox* chkOpenRandom;
    QLabel* RichEdit1;
    QPushButton* btnChangeFont;
    QPushButton* btnChangeBackground;

    // Page "Действия".
    QCheckBox* CheckBox5;
    QCheckBox* CheckBox3;
    QCheckBox* CheckBox6;
    QCheckBox* chkEditNewPodborka;
    QCheckBox* chkEditNewZakl;
    QCheckBox* chkAutoLoadScan;
    TRadioGroup* rgAskOnExit;

    // Page "Поиск".
    QCheckBox* chkGroupByYear;
    QCheckBox* CheckBox4;
    QCheckBox* chkNewTabForSearch;
    QCheckBox* chkShowHTMLView;
    TRadioGroup* rgSearchResult;

    // Page "Закладки".
    TRadioGroup* rgDblClickOnZakl;
    TRadioGroup* rgClickOnZakl;
    TRadioGroup* rgClickOnPodb;
    TRadioGroup* rgDblClickOnPodb;
    QCheckBox* chkZaklRoot;
    std::array<TColorShape*, 7> Shapes{};
    QLineEdit* LabeledEdit1;
    QToolButton* SpeedButton1;
    QCheckBox* CheckBox10;
    QCheckBox* CheckBox11;
    QLineEdit* Edit2;
    QLineEdit* Edit1;

    // Page "Письма".
    QListWidget* lbIzdOrder;
    QToolButton* btnIzdUp;
    QToolButton* btnIzdDown;
    QLineEdit* LabeledEdit2;
    QCheckBox* CheckBox13;

    void accept() override;

private:
    QWidget* buildViewPage();
    QWidget* buildActionsPage();
    QWidget* buildSearchPage();
    QWidget* buildBookmarksPage();
    QWidget* buildLettersPage();
    void changeFont();
    void changeBackground();
    void chooseFolder();

    QString m_fontName;
    int m_fontSize = 14;
    int m_fontColor = 0;
    int m_bgColor = 16777215;
};

// Windows colour value (red + 256 × green + 65536 × blue) to QColor and back.
QColor colorFromWin(int value);
int colorToWin(const QColor& c);

}  // namespace velmar::ui
