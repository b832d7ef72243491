#include "common/text_file.h"

#include "common/cp1251.h"
#include "common/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryFile>

#include <algorithm>
#include <filesystem>

#include <cstdio>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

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

// The UTF-16 decoder passes a surrogate without its partner through; no
// encoding can write it back, so it becomes U+FFFD here, once, and the text
// read is the text written.
QString withoutLoneSurrogates(QString s) {
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            ++i;
        } else if (c.isSurrogate()) {
            s[i] = QChar::ReplacementCharacter;
        }
    }
    return s;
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
            return withoutLoneSurrogates(dec(b.sliced(2)));
        }
        case Bom::Utf16BE: {
            QStringDecoder dec(QStringDecoder::Utf16BE, QStringDecoder::Flag::ConvertInitialBom);
            return withoutLoneSurrogates(dec(b.sliced(2)));
        }
        case Bom::None:
            break;
    }
    return fromCp1251(b);
}

bool syncToDisk(QFileDevice& f) {
#ifdef Q_OS_UNIX
    return ::fsync(f.handle()) == 0;
#else
    return true;
#endif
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
    if (fitsCp1251(text)) {
        // Text beginning "яю", "юя" or "п»ї" would start with the bytes of a
        // byte-order mark and read back as another encoding: such a text is
        // written as UTF-8 with its mark instead.
        QByteArray bytes = toCp1251(text);
        if (detectBom(bytes) == Bom::None) return bytes;
    }
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

QByteArray readFileBytes(const QString& path) {
    QByteArray data;
    readFileInto(path, data);
    return data;
}

void readFileInto(const QString& path, QByteArray& buffer) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("Cannot open %1: %2").arg(path, f.errorString()));
    // The size is only a first guess: the file may grow or shrink meanwhile.
    qint64 size = std::max<qint64>(f.size(), 0);
    buffer.resize(size + 1);
    qint64 got = 0;
    for (;;) {
        if (got == buffer.size()) buffer.resize(got + std::max<qint64>(got / 2, 4096));
        const qint64 n = f.read(buffer.data() + got, buffer.size() - got);
        if (n < 0) throw EFileError(QStringLiteral("Cannot read %1: %2").arg(path, f.errorString()));
        if (n == 0) break;
        got += n;
    }
    buffer.resize(got);
}

void writeFileAtomically(const QString& path, QByteArrayView bytes, bool ownerOnly) {
    // A link keeps pointing at the file it names; the file behind it is replaced.
    const QFileInfo info(path);
    const QString target = info.isSymLink() ? info.symLinkTarget() : path;
    // The temporary name ends in ".tmp", so a file left by a crash is never
    // taken for data by anything that lists a folder.
    QTemporaryFile tmp(target + QStringLiteral(".XXXXXX.tmp"));
    if (!tmp.open())
        throw EFileError(QStringLiteral("Cannot write %1: %2").arg(path, tmp.errorString()));
    // Set before a byte is written: a file that holds a password is never
    // readable by others, not even for a moment.
    const QFileInfo old(target);
    const QFileDevice::Permissions mine =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;
    const QFileDevice::Permissions wanted =
        ownerOnly ? mine : old.exists() ? old.permissions() : mine | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    if (!tmp.setPermissions(wanted) && ownerOnly)
        throw EFileError(QStringLiteral("Cannot write %1: %2").arg(path, QStringLiteral("permissions not set")));
    if (tmp.write(bytes.data(), bytes.size()) != bytes.size() || !tmp.flush() || !syncToDisk(tmp))
        throw EFileError(QStringLiteral("Cannot write %1: %2").arg(path, tmp.errorString()));
    tmp.close();
    // The bytes are on the disk before the name points at them: a crash
    // leaves the old file or the whole new one.
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(tmp.fileName().toStdU16String()),
                            std::filesystem::path(target.toStdU16String()), ec);
    if (ec)
        throw EFileError(QStringLiteral("Cannot write %1: %2").arg(path, QString::fromLocal8Bit(ec.message())));
    tmp.setAutoRemove(false);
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

namespace {

const QString kPendingList = QStringLiteral("pending.lst");
const QString kPendingSuffix = QStringLiteral(".pending");

void renameOver(const QString& from, const QString& to) {
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(from.toStdU16String()), std::filesystem::path(to.toStdU16String()), ec);
    if (ec) throw EFileError(QStringLiteral("Cannot rename %1 to %2: %3").arg(from, to, QString::fromLocal8Bit(ec.message())));
}

bool isPlainFileName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(u'/') &&
           !name.contains(u'\\') && !name.contains(QChar(0));
}

}  // namespace

void writeFilesTogether(const QString& folder, const QList<std::pair<QString, QByteArray>>& files) {
    const QDir dir(folder);
    if (files.size() == 1) {
        writeFileAtomically(dir.filePath(files.front().first), files.front().second);
        return;
    }
    finishFilesTogether(folder);  // an earlier set first, so the two never mix
    QStringList names;
    for (const auto& [name, bytes] : files) {
        writeFileAtomically(dir.filePath(name + kPendingSuffix), bytes);
        names << name;
    }
    writeFileAtomically(dir.filePath(kPendingList), names.join(u'\n').toUtf8());
    finishFilesTogether(folder);
}

void finishFilesTogether(const QString& folder) {
    const QDir dir(folder);
    const QString list = dir.filePath(kPendingList);
    if (QFileInfo::exists(list)) {
        const QStringList names = QString::fromUtf8(readFileBytes(list)).split(u'\n', Qt::SkipEmptyParts);
        // Another reader of the same folder (a thread loading the index in
        // the background, another process) may be finishing the same set:
        // a file it has moved already counts as done.
        for (const QString& name : names) {
            if (!isPlainFileName(name)) continue;
            const QString pending = dir.filePath(name + kPendingSuffix);
            if (!QFileInfo::exists(pending)) continue;
            try {
                renameOver(pending, dir.filePath(name));
            } catch (const EFileError&) {
                if (QFileInfo::exists(pending)) throw;
            }
        }
        if (!QFile::remove(list) && QFileInfo::exists(list))
            throw EFileError(QStringLiteral("Cannot delete %1").arg(list));
        return;
    }
    // A set whose list was never written: the old files stand.
    for (const QString& name : dir.entryList({QStringLiteral("*") + kPendingSuffix}, QDir::Files | QDir::Hidden))
        QFile::remove(dir.filePath(name));
}

bool exchangeFolders(const QString& a, const QString& b) {
#if defined(Q_OS_LINUX) && defined(RENAME_EXCHANGE)
    return ::renameat2(AT_FDCWD, QFile::encodeName(a).constData(), AT_FDCWD, QFile::encodeName(b).constData(),
                       RENAME_EXCHANGE) == 0;
#else
    return false;
#endif
}

void removeFileIfExists(const QString& path) {
    QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) return;
    QFile f(path);
    if (!f.remove())
        throw EFileError(QStringLiteral("Cannot delete %1: %2").arg(path, f.errorString()));
}

}  // namespace velmar
