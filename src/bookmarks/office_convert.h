#pragma once

#include <QString>

namespace velmar {

// The message when no LibreOffice is found.
inline const QString kNoLibreOffice = QStringLiteral("LibreOffice Writer не установлен!");

// LibreOffice's program (soffice, else libreoffice) on the PATH; empty when
// it is not installed.
QString FindLibreOffice();

struct TOfficeConversion {
    bool ok = false;
    bool notInstalled = false;
    QString message;  // why it failed (empty on success)
};

// Converts an HTML file to an OpenDocument text (.odt) with LibreOffice run
// headless as a child process with a private user profile in a temporary
// folder, so a LibreOffice the reader has open never takes the job over.
// The result is made in a temporary folder beside odtFile and renamed over
// it; success only when the .odt was made. The child is killed after
// timeoutMs. program empty: FindLibreOffice().
TOfficeConversion ConvertHtmlToOdt(const QString& htmlFile, const QString& odtFile, int timeoutMs = 120000,
                                   const QString& program = QString());

}  // namespace velmar
