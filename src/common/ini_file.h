#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace velmar {

// An INI file in the Windows profile format, held in memory: sections in
// brackets, "key=value" lines. Section and key names match without regard to
// letter case; the first of duplicate keys wins. Lines the program does not
// touch (other sections, other keys, comments) are written back unchanged.
//
// Values are trimmed on reading and one pair of enclosing quotes is dropped,
// as the Windows reader does; the writer quotes a value where that would
// otherwise change it, so every single-line value reads back as written.
class TIniFile {
public:
    TIniFile() = default;
    explicit TIniFile(const QString& fileName);  // loads when the file exists

    // Replaces the content with the file's; a missing file gives an empty
    // INI. Throws EFileError when the file exists but cannot be read.
    void load(const QString& fileName);
    // Writes the whole INI (UTF-8, CR LF) atomically; with ownerOnly the file
    // is readable and writable by its owner only.
    void save(const QString& fileName, bool ownerOnly = false) const;

    QString fileName() const { return m_fileName; }

    bool hasKey(const QString& section, const QString& key) const;
    QString ReadString(const QString& section, const QString& key, const QString& def) const;
    int ReadInteger(const QString& section, const QString& key, int def) const;
    bool ReadBool(const QString& section, const QString& key, bool def) const;
    double ReadFloat(const QString& section, const QString& key, double def) const;

    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    void WriteBool(const QString& section, const QString& key, bool value);
    void WriteFloat(const QString& section, const QString& key, double value);

    void DeleteKey(const QString& section, const QString& key);

    QString toText() const;
    // The file's bytes as save writes them (UTF-8).
    QByteArray toBytes() const;
    void fromText(const QString& text);

private:
    struct Line {
        QString key;    // empty for a comment or blank line
        QString value;  // text after "="
        QString raw;    // the line as read; null once the program writes the key
    };
    struct Section {
        QString name;  // empty for lines before the first header
        std::vector<Line> lines;
    };

    const Line* find(const QString& section, const QString& key) const;
    Section& sectionFor(const QString& section);

    QString m_fileName;
    std::vector<Section> m_sections;
};

// A string list as one settings value: items separated by commas, an item
// with a blank, comma or double quote written in double quotes (inner quotes
// doubled). Reading also splits unquoted items at blanks, as the settings
// files written so far expect.
QString toCommaText(const QStringList& items);
QStringList fromCommaText(const QString& text);

// Decimal, "$hex" or "0xhex" integer, with an optional sign; false when the
// text is not one or does not fit 32 bits.
bool parseIniInt(QStringView text, int& out);

}  // namespace velmar
