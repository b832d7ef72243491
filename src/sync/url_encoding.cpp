/*
 * Percent-encodes text as UTF-8, keeping unreserved characters, escapes that are already valid
 * and, for whole URLs, the characters that give a URL its shape.
 */
#include "sync/url_encoding.h"

#include <QByteArray>

namespace velmar {

namespace {

bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

bool isUnreserved(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

bool isUrlShape(char c) {
    static constexpr char shape[] = ":/?#[]@!$&'()*+,;=";
    // The array includes its terminating null, which the check skips so that a null byte is not
    // taken for a shape character.
    for (char s : shape)
        if (s != '\0' && c == s) return true;
    return false;
}

QString encode(const QString& text, bool keepShape) {
    static constexpr char hex[] = "0123456789ABCDEF";
    const QByteArray bytes = text.toUtf8();
    QByteArray out;
    out.reserve(bytes.size() * 3);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        // An escape needs two hex digits after the sign, so a trailing "%" or "%4" has its "%"
        // encoded as "%25".
        if (c == '%' && i + 2 < bytes.size() && isHex(bytes[i + 1]) && isHex(bytes[i + 2])) {
            out += bytes.mid(i, 3);  // an escape already made: keep it as written
            i += 2;
        } else if (isUnreserved(c) || (keepShape && isUrlShape(c))) {
            out += c;
        } else {
            // The cast keeps bytes above 0x7F positive for the shifts, so a blank (0x20) becomes
            // "%20".
            const auto b = static_cast<unsigned char>(c);
            out += '%';
            out += hex[b >> 4];
            out += hex[b & 0x0F];
        }
    }
    return QString::fromLatin1(out);
}

}  // namespace

QString EncodeURL(const QString& url) { return encode(url, true); }

QString EncodeURLComponent(const QString& value) { return encode(value, false); }

}  // namespace velmar
