#pragma once

#include "platform/http_client.h"

#include <QString>

namespace velmar {

class TWikiSession;

// The name under which the wiki stores an uploaded file: blanks as "_",
// trimmed, first letter upper case ("скан 1.png" → "Скан_1.png").
QString WikiStoredFileName(const QString& name);

// The file's place in the wiki's hashed upload folder, relative to the
// server: "/images/a/ab/Name.png", where a and ab are the first hexadecimal
// digits of the MD5 of the stored name in UTF-8; the name percent-encoded.
QString WikiHashedFilePath(const QString& name);

// True for a name that is one path component: not empty, not "." or "..",
// without "/", "\\", ":" or control characters. A name from the server that
// is not is never used as a file name.
bool IsSafeFileName(const QString& name);

// GETs url with client and stores the body as file (a temporary name in the
// same folder, then renamed over it; the folder is made when missing). Only
// status 200 with a type other than an HTML page counts; otherwise, or when
// the transfer fails, false with the reason in problem, and no file is
// written or changed.
bool GetURLAndSave(THttpClient& client, const QString& url, const QString& file, QString* problem = nullptr);

// A page scan: the local file scansFolder + folder + "/" + name (scansFolder
// is the home's images/scans/). Nothing is fetched when it exists; otherwise
// it is taken from the wiki's hashed upload folder on a per-call client of
// the session. False, with the reason, when the file is not there after it;
// a name or folder that is not a single path component is refused.
bool GetImageFromWiki(const TWikiSession& session, const QString& scansFolder, const QString& folder,
                      const QString& name, QString* problem = nullptr);

// A file described on the wiki ("File:" + name): its address is asked of the
// API (prop=imageinfo, iiprop=url) and the file saved as file, as
// GetURLAndSave does. False, with the reason, when the wiki has no such file.
bool DownloadImageFromWiki(THttpClient& client, const QString& server, const QString& name, const QString& file,
                           QString* problem = nullptr);

// The same file's bytes, kept in memory for a caller that checks them before
// anything is written.
bool DownloadFileFromWiki(THttpClient& client, const QString& server, const QString& name, QByteArray& bytes,
                          QString* problem = nullptr);

}  // namespace velmar
