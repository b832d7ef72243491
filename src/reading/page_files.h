#pragma once

#include <QString>

namespace velmar {

struct THomeFolders;

// A page file name in the temp folder that no file has yet: date and time,
// infix, three random numbers, ".html". Creates the temp folder if missing.
QString GeneratePageName(const THomeFolders& folders, const QString& infix);

// What an HTML view is to show for a page: the file, its address, and whether
// to scroll to the first hit once it has loaded.
struct TPageFile {
    QString fileName;
    QString address;
    bool jumpToFirstHit = false;
};

// The page-file side of TextToWebBrowser: without a file name the text is
// written (Windows-1251, as the pages declare) to a new page file; with one,
// that existing file is shown and nothing is written. The anchor "#_srch1"
// asks for the jump to the first hit. Throws EFileError when writing fails.
TPageFile TextToPageFile(const QString& text, const THomeFolders& folders, const QString& anchor,
                         const QString& fileName = QString());

// "file:///" and the path with "/" separators, the address of a page file.
QString PageFileAddress(const QString& fileName);

}  // namespace velmar
