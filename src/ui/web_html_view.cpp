#include "ui/web_html_view.h"

#include "common/cp1251.h"
#include "common/text_file.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>

namespace velmar::ui {

namespace {

// Passes link clicks to the view's onBeforeNavigate; loads the program
// starts itself (setContent, load) are never link clicks and go through.
class TWebPage : public QWebEnginePage {
public:
    TWebPage(TWebHtmlView* view) : QWebEnginePage(view), m_view(view) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        if (type != NavigationTypeLinkClicked && type != NavigationTypeFormSubmitted) return true;
        if (!m_view->onBeforeNavigate) return true;
        // A web address goes on as it is: decoded, an encoded "&" or "?" of
        // a title would split the query. The program's own markers may arrive
        // with their brackets and text percent-encoded.
        const bool web = url.scheme() == u"http" || url.scheme() == u"https";
        const QString text = web ? url.toString(QUrl::FullyEncoded) : QUrl::fromPercentEncoding(url.toEncoded());
        return !m_view->onBeforeNavigate(text);
    }

    // A link with target="_blank" would open a window we do not have: treat
    // it as a click in this page.
    QWebEnginePage* createWindow(WebWindowType) override { return this; }

private:
    TWebHtmlView* m_view;
};

QUrl folderUrl(const QString& folder) {
    QString f = QDir::fromNativeSeparators(folder);
    if (!f.endsWith(u'/')) f += u'/';
    return QUrl::fromLocalFile(f);
}

}  // namespace

void StartWebEngine() { QWebEngineProfile::defaultProfile(); }

TWebHtmlView::TWebHtmlView(const QString& tempFolder, QWidget* parent)
    : QWebEngineView(parent), m_tempFolder(tempFolder) {
    setPage(new TWebPage(this));
    connect(this, &QWebEngineView::loadFinished, this, [this](bool ok) {
        if (onLoadFinished) onLoadFinished(ok);
    });
}

TWebHtmlView::~TWebHtmlView() = default;

void TWebHtmlView::LoadPageText(const QByteArray& html, const QString& baseUrl) {
    m_source = decodeText(html);
    m_pageFile.clear();
    if (html.size() > kMaxInlineBytes) {
        QDir().mkpath(m_tempFolder);
        const QString name = QDir(m_tempFolder).filePath(
            QStringLiteral("view%1_%2.html")
                .arg(QDateTime::currentMSecsSinceEpoch())
                .arg(QRandomGenerator::global()->bounded(1000000)));
        writeFileAtomically(name, html);
        m_pageFile = name;
        load(QUrl::fromLocalFile(name));
        return;
    }
    setContent(html, QStringLiteral("text/html;charset=windows-1251"), folderUrl(baseUrl));
}

void TWebHtmlView::LoadText(const QString& html) { LoadPageText(toCp1251(html), m_tempFolder); }

void TWebHtmlView::Navigate(const QString& fileOrUrl) {
    QUrl url = QUrl::fromUserInput(fileOrUrl);
    if (url.isLocalFile()) {
        try {
            m_source = decodeText(readFileBytes(url.toLocalFile()));
        } catch (const std::exception&) {
            m_source.clear();
        }
        m_pageFile = url.toLocalFile();
    } else {
        m_source.clear();
        m_pageFile.clear();
    }
    load(url);
}

void TWebHtmlView::ScrollToElement(const QString& id, std::function<void(bool)> done) {
    QString quoted = id;
    quoted.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
    const QString js = QStringLiteral(
                           "(function(){var e=document.getElementById('%1');"
                           "if(!e)return false;e.scrollIntoView({block:'center'});return true;})()")
                           .arg(quoted);
    page()->runJavaScript(js, [done](const QVariant& r) {
        if (done && r.isValid()) done(r.toBool());  // no value: the page went away first
    });
}

void TWebHtmlView::ShowCurrentElement(const QString& id, std::function<void(bool)> done) {
    QString quoted = id;
    quoted.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
    // The mark sits on the element itself (for a hit, the anchor span around
    // the red word): a dark orange outline and a yellow background.
    const QString js = QStringLiteral(
                           "(function(){"
                           "var old=document.querySelectorAll('[data-current-element]');"
                           "for(var i=0;i<old.length;++i){old[i].removeAttribute('data-current-element');"
                           "old[i].style.outline='';old[i].style.outlineOffset='';old[i].style.backgroundColor='';}"
                           "var e=document.getElementById('%1');if(!e)return false;"
                           "e.setAttribute('data-current-element','1');"
                           "e.style.outline='2px solid #ff8c00';e.style.outlineOffset='1px';"
                           "e.style.backgroundColor='#fff176';"
                           "e.scrollIntoView({block:'center',inline:'nearest'});return true;})()")
                           .arg(quoted);
    page()->runJavaScript(js, [done](const QVariant& r) {
        // No value at all: the page went away before the script ran (the
        // view is being destroyed), so there is nobody left to tell.
        if (done && r.isValid()) done(r.toBool());
    });
}

QString TWebHtmlView::SelectedText() const { return QWebEngineView::selectedText(); }

void TWebHtmlView::SelectAllAndCopy() {
    setFocus();
    page()->triggerAction(QWebEnginePage::SelectAll);
    page()->triggerAction(QWebEnginePage::Copy);
}

void TWebHtmlView::Print() {
    auto* printer = new QPrinter(QPrinter::HighResolution);
    QPrintDialog dlg(printer, this);
    if (dlg.exec() != QDialog::Accepted) {
        delete printer;
        return;
    }
    // The printer must live until printing has finished.
    connect(this, &QWebEngineView::printFinished, this, [printer](bool) { delete printer; },
            Qt::SingleShotConnection);
    QWebEngineView::print(printer);
}

void TWebHtmlView::SaveAs() {
    const QString fn = QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить как"), QString(),
                                                    QStringLiteral("HTML (*.html *.htm);;PDF (*.pdf)"));
    if (fn.isEmpty()) return;
    if (fn.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) {
        SaveToPdf(fn);
        return;
    }
    writeFileAtomically(fn, toCp1251(m_source));
}

void TWebHtmlView::SaveToPdf(const QString& fileName, std::function<void(bool)> done) {
    connect(page(), &QWebEnginePage::pdfPrintingFinished, this,
            [done](const QString&, bool ok) {
                if (done) done(ok);
            },
            Qt::SingleShotConnection);
    page()->printToPdf(fileName);
}

void TWebHtmlView::SetFocus() { setFocus(); }

void TWebHtmlView::AddContextAction(QAction* action) { m_contextActions << action; }

QMenu* TWebHtmlView::CreateContextMenu() {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("pmView"));
    QAction* copy = menu->addAction(QStringLiteral("Копировать"), this,
                                    [this] { page()->triggerAction(QWebEnginePage::Copy); });
    copy->setEnabled(hasSelection());
    menu->addAction(QStringLiteral("Выделить всё"), this, [this] { page()->triggerAction(QWebEnginePage::SelectAll); });
    if (!m_contextActions.isEmpty()) menu->addSeparator();
    for (QAction* a : m_contextActions) menu->addAction(a);
    return menu;
}

void TWebHtmlView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = CreateContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

}  // namespace velmar::ui
