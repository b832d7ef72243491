/*
 * Parses INI text into sections of lines that keep their raw text, answers case-insensitive
 * lookups on that model and serializes it back. load decodes the file and hands it to fromText.
 * Readers go through find, which takes the first match, and unquote. Writers go through sectionFor
 * and replace a key's value while nulling its raw text, so toText rebuilds just the lines written.
 * Integers pass through parseIniInt, and string lists through toCommaText and fromCommaText.
 */
#include "common/ini_file.h"

#include "common/text_file.h"
#include "common/text_helpers.h"
#include "common/errors.h"

#include <QFileInfo>

namespace velmar {

namespace {

// Trims first, then strips one matching pair of quotes: '  "a b" ' gives 'a b', but '"a' stays as
// it is because its two ends differ.
QString unquote(QString v) {
    v = v.trimmed();
    if (v.size() >= 2) {
        const QChar q = v.front();
        if ((q == u'"' || q == u'\'') && v.back() == q) return v.mid(1, v.size() - 2);
    }
    return v;
}

// Adds double quotes when unquote would otherwise alter the value: edge blanks would be trimmed,
// and a value of "x" with its quotes would lose them, so it is written as ""x"" and reads back as
// "x".
QString quoteIfNeeded(QString v) {
    v.replace(u'\r', u' ').replace(u'\n', u' ');  // one line per key
    if (v.isEmpty()) return v;
    const bool edgeBlank = v.front().isSpace() || v.back().isSpace();
    const bool looksQuoted = v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') &&
                             v.back() == v.front();
    return (edgeBlank || looksQuoted) ? u'"' + v + u'"' : v;
}

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

}  // namespace

// The sign comes before the base prefix, so '-$10' gives -16; a second sign after the prefix is
// refused.
bool parseIniInt(QStringView text, int& out) {
    QStringView t = text.trimmed();
    bool neg = false;
    if (!t.isEmpty() && (t.front() == u'-' || t.front() == u'+')) {
        neg = t.front() == u'-';
        t = t.sliced(1);
    }
    int base = 10;
    if (t.startsWith(u'$')) {
        base = 16;
        t = t.sliced(1);
    } else if (t.startsWith(u"0x", Qt::CaseInsensitive)) {
        base = 16;
        t = t.sliced(2);
    }
    if (t.isEmpty() || t.front() == u'-' || t.front() == u'+') return false;
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok, base);
    if (!ok) return false;
    const qlonglong s = neg ? -v : v;
    // Hex values are bit patterns (colours, "$FFFFFFFF"), so they may use all 32 bits.
    if (base == 16 && !neg && v <= 0xFFFFFFFFLL) {
        // '$FFFFFFFF' gives v = 4294967295, stored as -1 through quint32; a negative hex value
        // instead goes through the signed range check below.
        out = int(quint32(v));
        return true;
    }
    // Other values must fit int: '2147483648' fails, while '-2147483648' succeeds.
    if (s < INT_MIN || s > INT_MAX) return false;
    out = int(s);
    return true;
}

TIniFile::TIniFile(const QString& fileName) { load(fileName); }

void TIniFile::load(const QString& fileName) {
    m_fileName = fileName;
    m_sections.clear();
    // A missing file leaves an empty model but keeps the name.
    if (!QFileInfo::exists(fileName)) return;
    fromText(decodeTextPreferUtf8(readFileBytes(fileName)));
}

QByteArray TIniFile::toBytes() const {
    const QString text = toText();
    // A text that itself begins with U+FEFF gets a mark in front, or the
    // reader would take that character for the mark and drop it.
    if (text.startsWith(QChar(0xFEFF))) return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    return text.toUtf8();
}

void TIniFile::save(const QString& fileName, bool ownerOnly) const {
    writeFileAtomically(fileName, toBytes(), ownerOnly);
}

// Lines before the first header go into a nameless section so they are written back. A line is a
// key when a non-blank name comes before '=' and it is not a ';' comment; any other line is stored
// with an empty key and echoed as read. The value keeps its blanks until unquote trims them.
void TIniFile::fromText(const QString& text) {
    m_sections.clear();
    m_sections.push_back(Section{});
    for (const QString& raw : splitLines(text)) {
        const QString t = raw.trimmed();
        // A duplicate section name starts a separate section; find searches all of them in order.
        if (t.startsWith(u'[') && t.endsWith(u']')) {
            m_sections.push_back(Section{t.mid(1, t.size() - 2).trimmed(), {}});
            continue;
        }
        const qsizetype eq = raw.indexOf(u'=');
        if (eq > 0 && !t.startsWith(u';') && !raw.left(eq).trimmed().isEmpty()) {
            m_sections.back().lines.push_back(Line{raw.left(eq).trimmed(), raw.mid(eq + 1), raw});
        } else {
            m_sections.back().lines.push_back(Line{QString(), raw, raw});
        }
    }
}

// Lines that still hold raw text come out exactly as read; written keys are rebuilt as key=value.
// The nameless section gets no header, and every line ends in CR LF.
QString TIniFile::toText() const {
    QString out;
    for (const Section& s : m_sections) {
        if (!s.name.isEmpty()) out += u'[' + s.name + QLatin1String("]\r\n");
        for (const Line& l : s.lines) {
            out += !l.raw.isNull() ? l.raw : l.key + u'=' + l.value;
            out += QLatin1String("\r\n");
        }
    }
    return out;
}

// Returns the first keyed line over all sections of that name in file order, so duplicates resolve
// to the earliest; the nameless leading section is never searched.
const TIniFile::Line* TIniFile::find(const QString& section, const QString& key) const {
    for (const Section& s : m_sections) {
        if (s.name.isEmpty() || !sameName(s.name, section)) continue;
        for (const Line& l : s.lines) {
            if (!l.key.isEmpty() && sameName(l.key, key)) return &l;
        }
    }
    return nullptr;
}

// The first section of that name, or a new one appended at the end when there is none.
TIniFile::Section& TIniFile::sectionFor(const QString& section) {
    for (Section& s : m_sections) {
        if (!s.name.isEmpty() && sameName(s.name, section)) return s;
    }
    m_sections.push_back(Section{section, {}});
    return m_sections.back();
}

bool TIniFile::hasKey(const QString& section, const QString& key) const {
    return find(section, key) != nullptr;
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& def) const {
    const Line* l = find(section, key);
    return l ? unquote(l->value) : def;
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int def) const {
    const Line* l = find(section, key);
    if (!l) return def;
    int v = 0;
    return parseIniInt(unquote(l->value), v) ? v : def;
}

// Any nonzero integer is true; a value that does not parse gives def, since def is passed as 1 or
// 0.
bool TIniFile::ReadBool(const QString& section, const QString& key, bool def) const {
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

// A value that MyStrToFloat rejects with EConvertError gives def; any other exception propagates.
double TIniFile::ReadFloat(const QString& section, const QString& key, double def) const {
    const Line* l = find(section, key);
    if (!l) return def;
    try {
        return MyStrToFloat(unquote(l->value));
    } catch (const EConvertError&) {
        return def;
    }
}

// Changes only the first matching key of the first section of that name, clearing its raw text so
// toText writes the new pair.
void TIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    Section& s = sectionFor(section);
    for (Line& l : s.lines) {
        if (!l.key.isEmpty() && sameName(l.key, key)) {
            l.value = quoteIfNeeded(value);
            l.raw = QString();  // written anew
            return;
        }
    }
    // New keys go after the last key of the section, before trailing blanks.
    auto pos = s.lines.end();
    // Steps back over blank keyless lines: with a=1, b=2 and two blank lines, the new key lands
    // right after b=2. Comment lines with text are not skipped.
    while (pos != s.lines.begin() && std::prev(pos)->key.isEmpty() &&
           std::prev(pos)->value.trimmed().isEmpty())
        --pos;
    s.lines.insert(pos, Line{key, quoteIfNeeded(value), QString()});
}

void TIniFile::WriteInteger(const QString& section, const QString& key, int value) {
    WriteString(section, key, QString::number(value));
}

void TIniFile::WriteBool(const QString& section, const QString& key, bool value) {
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TIniFile::WriteFloat(const QString& section, const QString& key, double value) {
    // The readers' locale writes a decimal comma; MyStrToFloat takes both.
    QString s = QString::number(value, 'g', 15);
    s.replace(u'.', u',');
    WriteString(section, key, s);
}

// Removes every matching key in every section of that name, unlike WriteString, which changes the
// first one.
void TIniFile::DeleteKey(const QString& section, const QString& key) {
    for (Section& s : m_sections) {
        if (s.name.isEmpty() || !sameName(s.name, section)) continue;
        std::erase_if(s.lines, [&](const Line& l) { return !l.key.isEmpty() && sameName(l.key, key); });
    }
}

// Quotes empty items and those holding control or blank characters, commas or quotes, and doubles
// inner quotes: the items a, 'b c' and an empty one give a,"b c","".
QString toCommaText(const QStringList& items) {
    QStringList parts;
    for (const QString& item : items) {
        bool needsQuotes = item.isEmpty();
        for (QChar c : item) {
            if (c.unicode() <= u' ' || c == u',' || c == u'"') needsQuotes = true;
        }
        if (!needsQuotes) {
            parts << item;
        } else {
            QString q = item;
            q.replace(u'"', QStringLiteral("\"\""));
            parts << u'"' + q + u'"';
        }
    }
    return parts.join(u',');
}

// Blanks split unquoted items just as commas do: 'a b,c' gives a, b, c. Inside quotes a doubled
// quote gives one quote, and an unclosed quote runs to the end. An empty or all-blank text gives
// an empty list.
QStringList fromCommaText(const QString& text) {
    QStringList items;
    const qsizetype n = text.size();
    qsizetype i = 0;
    auto skipBlanks = [&] {
        while (i < n && text[i].unicode() <= u' ') ++i;
    };
    skipBlanks();
    while (i < n) {
        QString item;
        if (text[i] == u'"') {
            ++i;
            while (i < n) {
                if (text[i] == u'"') {
                    if (i + 1 < n && text[i + 1] == u'"') {
                        item += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
        } else {
            while (i < n && text[i].unicode() > u' ' && text[i] != u',') item += text[i++];
        }
        items << item;
        skipBlanks();
        if (i < n && text[i] == u',') {
            ++i;
            skipBlanks();
            if (i == n) items << QString();  // a trailing comma ends an empty item
        }
    }
    return items;
}

}  // namespace velmar
