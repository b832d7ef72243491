// The wiki's HTML and file pages: the input is cut at "\n--8<--\n" into an
// edit form page, the API's answer about a file ("File:" + name, imageinfo)
// and the file's bytes. The form gives its hidden fields and a submit that
// carries the text and ends with wpUltimateParam; the file is saved whole
// or, when the answer is not taken, no file is written at all.
#include "common/errors.h"
#include "common/text_file.h"
#include "fuzz_http.h"
#include "fuzz_support.h"
#include "sync/edit_form.h"
#include "sync/wiki_files.h"

using namespace velmar;

namespace {

void checkForm(const QString& page) {
    const QString text = QStringLiteral("Текст статьи & <b>разметка</b>");
    HiddenFormFields(page);
    for (const char* name : {"wpEditToken", "wpStarttime", "wpEdittime", "wpAutoSummary", ""})
        ValueFromXMLTag(QLatin1String(name), page);
    const TFormFields fields = BuildEditSubmitFields(page, text);
    if (fields.isEmpty() || fields.last().first != QLatin1String("wpUltimateParam"))
        fuzz::roundTripBroken("the submit does not end with wpUltimateParam");
    int texts = 0;
    for (const auto& [name, value] : fields)
        if (name == QLatin1String("wpTextbox1")) texts += value == text ? 1 : 100;
    if (texts != 1) fuzz::roundTripBroken("the submit does not carry the text once");
}

void checkFilePage(const QByteArray& answer, const QByteArray& file, bool asHtml) {
    const QString dir = fuzz::freshFolder("wiki-files");
    const QString target = dir + QStringLiteral("Скан.png");
    fuzz::TCannedClient client;
    client.answers = {{QStringLiteral("/api.php"), fuzz::canned(200, answer, QStringLiteral("text/xml; charset=utf-8"))},
                      {QStringLiteral("http"), fuzz::canned(200, file, asHtml ? QStringLiteral("text/html")
                                                                              : QStringLiteral("image/png"))}};
    QString problem;
    const bool ok = DownloadImageFromWiki(client, QStringLiteral("http://wiki.test"), QStringLiteral("Скан.png"), target,
                                          &problem);
    const QStringList left = QDir(dir).entryList(QDir::Files | QDir::Hidden);
    if (ok) {
        if (left != QStringList{QStringLiteral("Скан.png")} || readFileBytes(target) != file)
            fuzz::roundTripBroken("a file taken from the wiki is not saved whole, alone");
    } else if (!left.isEmpty()) {
        fuzz::roundTripBroken("a refused answer left a file");
    }
    if (!ok && problem.isEmpty()) fuzz::roundTripBroken("a refusal without a reason");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QList<QByteArray> parts = fuzz::cutParts(fuzz::bytesOf(data, size));
    checkForm(QString::fromUtf8(parts[0]));
    if (parts.size() > 1) {
        const QByteArray file = parts.value(2);
        checkFilePage(parts[1], file, false);
        checkFilePage(parts[1], file, true);
    }
    return 0;
}
