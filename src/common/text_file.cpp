#include "common/text_file.h"

#include "common/cp1251.h"
#include "common/errors.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace velmar {

namespace {

enum class Bom { None, Utf8, Utf16LE, Utf16BE };

Bom detectBom(QByteArrayView b) {
    if (b.size() >= 3 && uchar(b[0]) == 0xEF && uchar(b[1]) == 0xBB && uchar(b[2]) == 0xBF)
        return Bom::Utf8;
    if (b.size() >= 2 && uchar(b[0]) == 0xFF && uchar(b[1]) == 0xFE) return Bom::Utf16LE;
    if (b.size() >= 2 && uchar(b[0]) == 0xFE && uchar(b[1]) == 0xFF) return Bom::Utf16BE;
    return Bom::None;
}

QString decodeWithBom(QByteArrayView b, Bom bom) {
    switch (bom) {
        // The mark itself is skipped here; a second U+FEFF after it is text
        // and must survive, hence ConvertInitialBom.
        case Bom::Utf8: {
            QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
            return dec(b.sliced(3));
        }
        case Bom::Utf16LE: {
            QStringDecoder dec(QStringDecoder::Utf16LE, QStringDecoder::Flag::ConvertInitialBom);
            return dec(b.sliced(2));
        }
        case Bom::Utf16BE: {
            QStringDecoder dec(QStringDecoder::Utf16BE, QStringDecoder::Flag::ConvertInitialBom);
            return dec(b.sliced(2));
        }
        case Bom::None:
            break;
    }
    return fromCp1251(b);
}

}  // namespace

QString decodeText(QByteArrayView bytes) {
    return decodeWithBom(bytes, detectBom(bytes));
}

QString decodeTextPreferUtf8(QByteArrayView bytes) {
    const Bom bom = detectBom(bytes);
    if (bom != Bom::None) return decodeWithBom(bytes, bom);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError()) return text;
    return fromCp1251(bytes);
}

QByteArray encodeText(QStringView text) {
    if (fitsCp1251(text)) return toCp1251(text);
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

QByteArray readFileBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("Cannot open %1: %2").arg(path, f.errorString()));
    QByteArray data = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw EFileError(QStringLiteral("Cannot read %1: %2").arg(path, f.errorString()));
    return data;
}

void writeFileAtomically(const QString& path, QByteArrayView bytes, bool ownerOnly) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw EFileError(QStringLiteral("Cannot write %1: %2").arg(path, f.errorString()));
    // Set on the temporary file before a byte is written, so the content is
    // never readable by others, not even for a moment.
    if (ownerOnly && !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                                       QFileDevice::WriteUser)) {
        f.cancelWriting();
        throw EFileError(QStringLiteral("Cannot write %1: %2").arg(path, QStringLiteral("permissions not set")));
    }
    if (f.write(bytes.data(), bytes.size()) != bytes.size()) {
        const QString err = f.errorString();
        f.cancelWriting();
        throw EFileError(QStringLiteral("Cannot write %1: %2").arg(path, err));
    }
    if (!f.commit())
        throw EFileError(QStringLiteral("Cannot write %1: %2").arg(path, f.errorString()));
}

QString MyReadFile(const QString& path) {
    return decodeText(readFileBytes(path));
}

void MySaveFile(const QString& s, const QString& path) {
    writeFileAtomically(path, encodeText(s));
}

QStringList splitLines(const QString& text) {
    QStringList lines;
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n') continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    if (start < n) lines.append(text.mid(start));
    return lines;
}

QStringList loadStringList(const QString& path) {
    return splitLines(MyReadFile(path));
}

void saveStringList(const QStringList& lines, const QString& path) {
    QString text;
    for (const QString& line : lines) {
        text += line;
        text += QLatin1String("\r\n");
    }
    MySaveFile(text, path);
}

void removeFileIfExists(const QString& path) {
    QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) return;
    QFile f(path);
    if (!f.remove())
        throw EFileError(QStringLiteral("Cannot delete %1: %2").arg(path, f.errorString()));
}

}  // namespace velmar
