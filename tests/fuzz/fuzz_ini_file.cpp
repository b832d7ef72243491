// settings.ini: any file loads (as TIniFile::load decodes it), the settings
// read from it save, and what was saved loads to the same settings and saves
// to the same bytes.
#include "common/errors.h"
#include "common/ini_file.h"
#include "common/text_file.h"
#include "fuzz_support.h"
#include "settings/parameters.h"

using namespace velmar;

namespace {

// The bytes of settings.ini after the program read bytes and wrote its settings.
QByteArray loadAndSave(const QByteArray& bytes, const QString& home) {
    TIniFile ini;
    ini.fromText(decodeTextPreferUtf8(bytes));
    TZvParameters params;
    params.LoadFromIni(ini, home);
    params.SaveToIni(ini, home);
    return ini.toBytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString home = QDir::tempPath() + u'/';
    try {
        const QByteArray first = loadAndSave(fuzz::bytesOf(data, size), home);
        if (loadAndSave(first, home) != first) fuzz::roundTripBroken("settings.ini load, save, load, save");
    } catch (const EVelmarError&) {
        // refused with an error: fine, as long as nothing crashed
    }
    return 0;
}
