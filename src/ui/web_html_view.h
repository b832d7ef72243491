#pragma once

#include "platform/html_view.h"

#include <QList>
#include <QWebEngineView>

class QAction;
class QMenu;

namespace velmar {
struct THomeFolders;
}

namespace velmar::ui {

// Makes the web engine's default profile, which every view uses. Making it
// starts the engine and its helper processes, which then come up beside
// whatever the program does next instead of holding up the first view.
void StartWebEngine();

// The HTML view on QtWebEngine. Pages go in as Windows-1251 bytes with the
// temp folder as their base, so the program's relative links such as
// "[artidx:12]" come back as ".../temp/[artidx:12]". Link clicks reach
// onBeforeNavigate (decoded); the program's own loads do not.
class TWebHtmlView : public QWebEngineView, public velmar::THtmlView {
    Q_OBJECT
public:
    // tempFolder: where large pages are written before they are loaded.
    explicit TWebHtmlView(const QString& tempFolder, QWidget* parent = nullptr);
    ~TWebHtmlView() override;

    void LoadPageText(const QByteArray& html, const QString& baseUrl) override;
    void Navigate(const QString& fileOrUrl) override;
    QString PageSource() const override { return m_source; }
    void ScrollToElement(const QString& id, std::function<void(bool found)> done = {}) override;
    void ShowCurrentElement(const QString& id, std::function<void(bool found)> done = {}) override;
    QString SelectedText() const override;
    void SelectAllAndCopy() override;
    void Print() override;
    void SaveAs() override;
    void SetFocus() override;

    // Shows text: Windows-1251 bytes with the temp folder as base.
    void LoadText(const QString& html);
    // Writes the page as PDF; the callback learns whether it worked.
    void SaveToPdf(const QString& fileName, std::function<void(bool)> done = {});
    // The file the last large page was written to ("" when it went in from memory).
    QString lastPageFile() const { return m_pageFile; }
    QString tempFolder() const { return m_tempFolder; }

    // setContent refuses data above about 2 MB; bigger pages go through a file.
    static constexpr qsizetype kMaxInlineBytes = 1900 * 1024;

    // The right-click menu: the program's own, never the engine's browser
    // menu. "Копировать" and "Выделить всё", then the owner's commands added
    // here (in the order added). The caller owns the menu.
    QMenu* CreateContextMenu();
    void AddContextAction(QAction* action);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QString m_tempFolder;
    QString m_source;
    QString m_pageFile;
    QList<QAction*> m_contextActions;
};

}  // namespace velmar::ui
