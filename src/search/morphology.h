#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

namespace velmar {

// Helpers of the dictionary format, on 8-bit (Windows-1251) text.
// Substring with a 0-based start; a negative start counts from the end, a
// negative len stops that many characters before the end.
QByteArray phpsubstr(const QByteArray& s, int start, int len);
// Splits s at every occurrence of separator and drops the zero bytes of the pieces.
QList<QByteArray> explode(const QByteArray& separator, const QByteArray& s);
struct TBaseAndPrefix {
    QByteArray base;
    QByteArray prefix;
};
TBaseAndPrefix GetBaseAndPrefix(const QByteArray& word, int cplen, int plen, int flen);

class FormBuilder;

// The Russian morphological dictionary: four files of the phpMorphy binary
// format in data/morph/. Lookups only read the files held in memory, so one
// dictionary serves any number of threads at once.
class TphpMorphy {
public:
    static constexpr quint32 kCommonRoot = 0x2FCFD800;
    static constexpr quint32 kPredictRoot = 3584;
    static constexpr int kCellBase = 1024;

    // Reads the four files; throws EFileError naming a file that is missing
    // or too short to hold its header.
    explicit TphpMorphy(const QString& folder);

    // Every form of every lexeme the upper-case word belongs to, sorted and
    // without repeats; forms predicted from the ending for an unknown word;
    // empty when nothing is found. Throws EReadError when a file turns out
    // to be damaged.
    QStringList GetAllMorphs(const QString& word) const;

    // True when the walk of the dictionary automaton finds the word itself.
    bool isDictionaryWord(const QString& word) const;

    QString folder() const { return m_folder; }

private:
    struct File {
        QString name;
        QByteArray data;
        quint32 annotOffset = 0;
    };
    // An annotation block: its bytes after the length byte, the length and
    // the record count; no bytes for an empty block.
    struct AnnotBlock {
        const uchar* block = nullptr;
        int length = 0;
        quint32 count = 0;
    };
    AnnotBlock annotation(const File& f, quint32 index, int recordSize) const;
    quint32 cell(const File& f, quint32 index) const;
    const uchar* bytes(const File& f, qint64 offset, qint64 count) const;
    void dictionaryForms(const QByteArray& word, quint32 annotIndex, FormBuilder& forms) const;
    void predictedForms(const QByteArray& word, FormBuilder& forms) const;
    QByteArrayView affixes(quint32 offset, int formsCount, int packedFormsCount, int affixesSize) const;
    // The state reached by walking word from the root; -1 at failure.
    qint64 walkCommon(const QByteArray& word, bool& complete) const;

    QString m_folder;
    File m_common;
    File m_predict;
    File m_morphData;
    QByteArray m_gramtab;
};

// Every form of word for a query: a leading "[" and a trailing "]" are taken
// off, the forms are looked up, and each form, and the word itself, is
// wrapped in the same brackets again. Without a dictionary only the word is
// returned.
QStringList GetMorphListForWord(const TphpMorphy* phm, const QString& word);

// Creates the dictionary of a home's data/morph/ folder.
std::unique_ptr<TphpMorphy> InitMorphology(const QString& dataFolder);

}  // namespace velmar
