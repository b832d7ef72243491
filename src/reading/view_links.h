#pragma once

#include <QString>

namespace velmar {

// The links that the program's own pages carry. They reach the view as the
// page's base location followed by the marker (".../temp/[artidx:12]"), so a
// marker counts wherever it stands in the URL.
enum class TViewLinkKind {
    None,               // not ours: the view loads it
    External,           // begins with "http": the system browser opens it
    ArtIdx,             // "[artidx:N]": article N in a new tab
    ShowRes,            // "[showres:N]": nothing more to do
    SrchTxt,            // "[srchtxt:T]": a simple search for T in a new tab
    ArtId,              // "[artid:N]": article N in this view
    DeleteHistory,      // "[action:DeleteHistory]"
    DeleteSrchHistory,  // "[action:DeleteSrchHistory]"
    SetDupe,            // "[SetDupe:N]"
    UnsetDupe,          // "[UnsetDupe:N]"
    EditLink,           // "[editlink:N]"
    RemLink,            // "[remlink:N]"
    EditBmk,            // "[editbmk:N]": bookmark uid N in the bookmark editor
};

struct TViewLink {
    TViewLinkKind kind = TViewLinkKind::None;
    int number = 0;  // N of the numbered markers
    QString text;    // T of "[srchtxt:T]"; the address of an external link

    bool cancelsNavigation() const { return kind != TViewLinkKind::None; }
};

// The protocol of the main view and of the Corrections and IntraLinks views,
// checked in a fixed order. N (or T) is the text after the marker up to the
// end of the URL less its last character; a non-numeric N throws
// EConvertError.
TViewLink ParseMainViewLink(const QString& url);

// The protocol of the other section views: "http…", "[artid:N]" and
// "[editbmk:N]" only.
TViewLink ParseSectionViewLink(const QString& url);

}  // namespace velmar
