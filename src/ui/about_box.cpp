/*
 * Builds the program's four web addresses from the configured wiki server and assembles the about
 * dialog. The dialog shows a bold product line, a version line, a hidden new-version notice, a
 * read-only feature list, four link labels built from those addresses and an OK button. The notice
 * stays hidden until ShowNewVersionLine is called, and nothing hides it again.
 */
#include "ui/about_box.h"

#include "ui/link_label.h"
#include "shell/version_info.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace velmar::ui {

TProgramLinks::TProgramLinks(const QString& wikiServer) {
    QString server = wikiServer;
    while (server.endsWith(u'/')) server.chop(1);
    encyclopedia = server + QStringLiteral("/index.php?title=Заглавная_страница");
    programSite = server + QStringLiteral("/index.php?title=Поисковая_система");
    forum = server + QStringLiteral("/forum/");
    forumQuestions = server + QStringLiteral("/forum/viewtopic.php?t=1");
}

TfmAbout::TfmAbout(const TProgramLinks& links, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("fmAbout"));
    setWindowTitle(QStringLiteral("О программе"));
    // Every widget is parented to the dialog, so Qt deletes them with it.
    lbProduct = new QLabel(ProductLine(), this);
    // The bold font is copied from the label's own font, so its family and size stay as they were.
    QFont bold = lbProduct->font();
    bold.setBold(true);
    lbProduct->setFont(bold);
    lbVersion = new QLabel(AboutVersionLine(), this);
    lbNewVersion = new QLabel(QStringLiteral("доступна новая версия программы"), this);
    lbNewVersion->setStyleSheet(QStringLiteral("color: red;"));
    // Hidden when the dialog is built; only ShowNewVersionLine reveals it.
    lbNewVersion->setVisible(false);
    mmFeatures = new QPlainTextEdit(this);
    mmFeatures->setReadOnly(true);
    mmFeatures->setPlainText(QStringLiteral(
        "- чтение книг по главам и стихам, вкладки для нескольких статей;\n"
        "- поиск по всем формам слова с учётом морфологии русского языка;\n"
        "- поиск по фразе, по любому из слов, исключение слов и выражения;\n"
        "- подсветка найденных слов и переход между совпадениями;\n"
        "- закладки с цитатами и комментариями, подборки цитат;\n"
        "- выгрузка текстов и подборок в HTML и текстовый процессор;\n"
        "- ссылки на статьи Энциклопедии Вельмар и синхронизация текстов с ней."));
    // The link labels take their addresses from links, so the dialog works only with a
    // TProgramLinks built beforehand.
    lnkEncyclopedia = new TLinkLabel(QStringLiteral("Энциклопедия Вельмар"), QUrl(links.encyclopedia), this);
    lnkSite = new TLinkLabel(QStringLiteral("Сайт программы"), QUrl(links.programSite), this);
    lnkForum = new TLinkLabel(QStringLiteral("Форум Энциклопедии"), QUrl(links.forum), this);
    lnkQuestions = new TLinkLabel(QStringLiteral("Вопросы и ответы"), QUrl(links.forumQuestions), this);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    // OK is the only button, and it closes the dialog as accepted.
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* lay = new QVBoxLayout(this);
    lay->addWidget(lbProduct);
    lay->addWidget(lbVersion);
    lay->addWidget(lbNewVersion);
    lay->addWidget(mmFeatures);
    // The links are added in a fixed order below the feature list, followed by the button box.
    for (QWidget* w : {lnkEncyclopedia, lnkSite, lnkForum, lnkQuestions}) lay->addWidget(w);
    lay->addWidget(box);
}

void TfmAbout::ShowNewVersionLine() { lbNewVersion->setVisible(true); }

}  // namespace velmar::ui
