#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace velmar {

// What the program needs of an HTML rendering widget. Pages are Windows-1251
// bytes (their own <meta> says so); links the program makes, such as
// "[artidx:12]", reach onBeforeNavigate prefixed with the page's base
// location, so handlers look for their markers anywhere in the URL.
class THtmlView {
public:
    virtual ~THtmlView() = default;

    // Shows page bytes without a file; baseUrl is the folder relative links
    // resolve against (the temp folder).
    virtual void LoadPageText(const QByteArray& html, const QString& baseUrl) = 0;
    // Shows a file (large pages go this way).
    virtual void Navigate(const QString& fileOrUrl) = 0;
    // The HTML of the shown page, as the program gave it (for re-highlighting,
    // saving, export).
    virtual QString PageSource() const = 0;
    // Scrolls the element with this id into view; the callback (optional)
    // learns whether the element exists.
    virtual void ScrollToElement(const QString& id, std::function<void(bool found)> done = {}) = 0;
    // Marks the element with this id as the current one (an outline and a
    // background that no other element of the page has; the element marked
    // before loses them) and scrolls it into view, also when it is already
    // partly visible. The callback (optional) learns whether it exists.
    virtual void ShowCurrentElement(const QString& id, std::function<void(bool found)> done = {}) = 0;
    // The plain text of the selection, "" when none.
    virtual QString SelectedText() const = 0;
    virtual void SelectAllAndCopy() = 0;
    virtual void Print() = 0;
    virtual void SaveAs() = 0;
    virtual void SetFocus() = 0;

    // Raised for every link click before anything loads; return true to
    // cancel. The handler must not reload this view from inside the call:
    // act after it returns (a zero-delay timer).
    std::function<bool(const QString& url)> onBeforeNavigate;
    // Raised when a page has finished loading.
    std::function<void(bool ok)> onLoadFinished;
};

}  // namespace velmar
