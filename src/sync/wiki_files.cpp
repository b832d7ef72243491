/*
 * Fetches files from the wiki onto disk or into memory, in one of two ways. GetImageFromWiki
 * builds the file's place in the hashed upload folder from its stored name and fetches it
 * directly. DownloadFileFromWiki first asks the API's imageinfo for the file's address, then
 * fetches that address. Both ways go through getFileBytes, which accepts only a 200 answer that is
 * not an HTML page, and the saving functions write through saveFile. Every failure, whether a
 * thrown client or write error or a bad answer, comes back as false, with its text put into the
 * optional problem.
 */
#include "sync/wiki_files.h"

#include "common/text_file.h"
#include "sync/markup_scan.h"
#include "sync/url_encoding.h"
#include "sync/wiki_session.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

namespace velmar {

namespace {

// problem may be null; the reason is then dropped and only the false return reports the failure.
void setProblem(QString* problem, const QString& text) {
    if (problem != nullptr) *problem = text;
}

// The type is trimmed and compared without case, so "Text/HTML; charset=utf-8" counts as a page
// too.
bool isHtml(const THttpResponse& r) {
    return r.contentType.trimmed().startsWith(QLatin1String("text/html"), Qt::CaseInsensitive);
}

}  // namespace

// Example: "  a b.png " becomes "A_b.png". Inner blanks are not collapsed, so "a  b" gives "A__b",
// only the first character is upper-cased, and an empty or all-blank name stays "".
QString WikiStoredFileName(const QString& name) {
    QString stored = name.trimmed();
    stored.replace(u' ', u'_');
    if (!stored.isEmpty()) stored = stored.left(1).toUpper() + stored.mid(1);
    return stored;
}

// The hash is taken of the stored name in UTF-8, not of the name as given, so "a b.png" and
// "A_b.png" give the same path. toHex yields lower-case digits, and only the name part needs
// percent-encoding.
QString WikiHashedFilePath(const QString& name) {
    const QString stored = WikiStoredFileName(name);
    const QString hash = QString::fromLatin1(QCryptographicHash::hash(stored.toUtf8(), QCryptographicHash::Md5).toHex());
    return QStringLiteral("/images/") + hash.left(1) + u'/' + hash.left(2) + u'/' + EncodeURLComponent(stored);
}

// Each UTF-16 unit is checked. Only exactly "." and ".." are refused, so "..x" passes, while
// "a/b", "c:x" and any name with a code below 0x20 or 0x7F fail.
bool IsSafeFileName(const QString& name) {
    if (name.isEmpty() || name == u"." || name == u"..") return false;
    for (const QChar c : name) {
        if (c == u'/' || c == u'\\' || c == u':' || c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
    }
    return true;
}

namespace {

// The body of a GET of url when it is a file: status 200 and not an HTML page.
bool getFileBytes(THttpClient& client, const QString& url, QByteArray& bytes, QString* problem) {
    // The client's exception becomes the problem text, so callers only see false.
    THttpResponse r;
    try {
        r = client.Get(url);
    } catch (const EVelmarError& e) {
        setProblem(problem, e.message());
        return false;
    }
    if (!r.ok()) {
        setProblem(problem, QStringLiteral("%1: status %2").arg(url).arg(r.status));
        return false;
    }
    if (isHtml(r)) {
        setProblem(problem, QStringLiteral("%1: an HTML page instead of the file").arg(url));
        return false;
    }
    // bytes is assigned only on success; on any failure the caller's buffer keeps what it held.
    bytes = r.body;
    return true;
}

bool saveFile(const QString& file, const QByteArray& bytes, QString* problem) {
    try {
        // The result of mkpath is not checked; a folder that cannot be made surfaces as the
        // write's error.
        QDir().mkpath(QFileInfo(file).absolutePath());
        writeFileAtomically(file, bytes);
    } catch (const EVelmarError& e) {
        setProblem(problem, e.message());
        return false;
    }
    return true;
}

}  // namespace

bool GetURLAndSave(THttpClient& client, const QString& url, const QString& file, QString* problem) {
    QByteArray bytes;
    // The short-circuit runs saveFile only once the bytes have arrived, so a failed GET never
    // touches the file; problem holds the reason from whichever step failed.
    return getFileBytes(client, url, bytes, problem) && saveFile(file, bytes, problem);
}

bool GetImageFromWiki(const TWikiSession& session, const QString& scansFolder, const QString& folder,
                      const QString& name, QString* problem) {
    // folder may be empty (the file then lies directly under scansFolder), but name must be a
    // single component.
    if (!IsSafeFileName(name) || (!folder.isEmpty() && !IsSafeFileName(folder))) {
        setProblem(problem, QStringLiteral("error ") + name);
        return false;
    }
    QString local = scansFolder;
    // A "/" is added only when missing, so "scans" and "scans/" give the same path; an empty
    // scansFolder leaves the path relative.
    if (!local.isEmpty() && !local.endsWith(u'/')) local += u'/';
    if (!folder.isEmpty()) local += folder + u'/';
    local += name;
    // A file that exists is never fetched again or compared, and no client is made for it.
    if (QFileInfo::exists(local)) return true;
    const auto client = session.NewClient(false);
    QString why;
    // The remote path is built from name alone; folder shapes only the local path.
    if (GetURLAndSave(*client, session.server() + WikiHashedFilePath(name), local, &why)) return true;
    // The reason is wrapped as "error <name> (<why>)".
    setProblem(problem, QStringLiteral("error ") + name + QStringLiteral(" (") + why + u')');
    return false;
}

bool DownloadFileFromWiki(THttpClient& client, const QString& server, const QString& name, QByteArray& bytes,
                          QString* problem) {
    const QString query = server + QStringLiteral("/api.php?action=query&prop=imageinfo&iiprop=url&format=xml&titles=") +
                          EncodeURLComponent(QStringLiteral("File:") + name);
    THttpResponse r;
    try {
        r = client.Get(EncodeURL(query));
    } catch (const EVelmarError& e) {
        setProblem(problem, e.message());
        return false;
    }
    QString text = r.text();
    QString attributes;
    // The answer counts as the API's only with status 200, no HTML type, an api element, and no
    // "<error" anywhere in the text.
    if (!r.ok() || isHtml(r) || GetTagContentAdv(QStringLiteral("api"), text, nullptr, nullptr) != TTagScan::Found ||
        text.contains(QLatin1String("<error"))) {
        setProblem(problem, QStringLiteral("the wiki gave no answer about the file %1").arg(name));
        return false;
    }
    // A missing ii element means the wiki holds no file information for the title, which is
    // reported as no such file.
    if (GetTagContentAdv(QStringLiteral("ii"), text, &attributes, nullptr) != TTagScan::Found) {
        setProblem(problem, QStringLiteral("the wiki has no file %1").arg(name));
        return false;
    }
    // "//host/x" takes the server's scheme, i.e. the text before its first ":", such as "https".
    // "/x" is put after the server. Anything that is still not http or https after this is
    // refused.
    QString url = GetParamVal(QStringLiteral("url"), attributes);
    if (url.startsWith(QLatin1String("//")))
        url = server.left(server.indexOf(u':')) + u':' + url;  // a protocol-relative address
    else if (url.startsWith(u'/'))
        url = server + url;
    if (!url.startsWith(QLatin1String("http://")) && !url.startsWith(QLatin1String("https://"))) {
        setProblem(problem, QStringLiteral("the wiki names no address for the file %1").arg(name));
        return false;
    }
    // The file itself is fetched by getFileBytes, so the same rule of 200 and no HTML page holds
    // for it.
    return getFileBytes(client, EncodeURL(url), bytes, problem);
}

bool DownloadImageFromWiki(THttpClient& client, const QString& server, const QString& name, const QString& file,
                           QString* problem) {
    QByteArray bytes;
    // Same pattern as GetURLAndSave: nothing is written unless the whole download succeeded.
    return DownloadFileFromWiki(client, server, name, bytes, problem) && saveFile(file, bytes, problem);
}

}  // namespace velmar
