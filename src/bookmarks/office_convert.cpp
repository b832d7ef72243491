/*
 * Finds LibreOffice on the PATH and uses it to turn an HTML file into an .odt. The child runs
 * headless against a temporary profile and writes into a temporary folder beside the target; the
 * file it makes is then written over the target atomically. Every failure fills the message and
 * returns with ok false; notInstalled is set only when no program is found.
 */
#include "bookmarks/office_convert.h"

#include "common/errors.h"
#include "common/text_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

namespace velmar {

QString FindLibreOffice() {
    // soffice is tried first; the first name found wins.
    for (const char* name : {"soffice", "libreoffice"})
        if (QString p = QStandardPaths::findExecutable(QString::fromLatin1(name)); !p.isEmpty()) return p;
    return QString();
}

TOfficeConversion ConvertHtmlToOdt(const QString& htmlFile, const QString& odtFile, int timeoutMs,
                                   const QString& program) {
    TOfficeConversion r;
    const QString soffice = program.isEmpty() ? FindLibreOffice() : program;
    if (soffice.isEmpty()) {
        r.notInstalled = true;
        r.message = kNoLibreOffice;
        return r;
    }
    const QFileInfo target(odtFile);
    QTemporaryDir profile;
    // Placed in the target's own folder; both temporary folders are deleted when the function
    // returns.
    QTemporaryDir out(target.absolutePath() + QStringLiteral("/.odt-XXXXXX"));
    if (!profile.isValid() || !out.isValid()) {
        r.message = QStringLiteral("Не удалось создать временную папку для LibreOffice");
        return r;
    }
    const QStringList args = {
        QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile.path()).toString(),
        QStringLiteral("--headless"),
        QStringLiteral("--norestore"),
        // Writer, not Writer/Web: only Writer exports .odt.
        QStringLiteral("--infilter=HTML (StarWriter)"),
        QStringLiteral("--convert-to"),
        QStringLiteral("odt:writer8"),
        QStringLiteral("--outdir"),
        out.path(),
        QFileInfo(htmlFile).absoluteFilePath(),
    };
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(soffice, args);
    if (!p.waitForStarted(10000)) {
        r.message = QStringLiteral("LibreOffice не запускается: ") + p.errorString();
        return r;
    }
    // On timeout the child is killed and waited for briefly; the message gives whole seconds, so
    // 120000 ms reads as 120.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(5000);
        r.message = QStringLiteral("LibreOffice не закончил преобразование за %1 с").arg(timeoutMs / 1000);
        return r;
    }
    // The output is named after the input's complete base name, e.g. notes.v2.html gives
    // notes.v2.odt; a missing or empty file means failure, and the merged console output becomes
    // the message.
    const QString made = out.path() + u'/' + QFileInfo(htmlFile).completeBaseName() + QStringLiteral(".odt");
    if (!QFileInfo::exists(made) || QFileInfo(made).size() == 0) {
        r.message = QStringLiteral("LibreOffice не создал документ: ") +
                    QString::fromLocal8Bit(p.readAll()).trimmed();
        return r;
    }
    // A read or write failure arrives as EFileError and becomes the message instead of
    // propagating.
    try {
        writeFileAtomically(odtFile, readFileBytes(made));
    } catch (const EFileError& e) {
        r.message = e.message();
        return r;
    }
    r.ok = true;
    return r;
}

}  // namespace velmar
