#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <utility>

namespace velmar {

// Decodes a text file's bytes: a byte-order mark (UTF-8, UTF-16LE/BE) selects
// the encoding and is dropped; without one the bytes are Windows-1251.
QString decodeText(QByteArrayView bytes);

// As decodeText, but bytes without a mark are taken as UTF-8 when they are
// valid UTF-8 (settings files written by this program), else Windows-1251.
QString decodeTextPreferUtf8(QByteArrayView bytes);

// Encodes text for a program text file: Windows-1251 when every character has
// a byte there, otherwise UTF-8 with a byte-order mark, so nothing is lost.
QByteArray encodeText(QStringView text);

// Reads a whole file; throws EFileError when it cannot be opened or read.
QByteArray readFileBytes(const QString& path);
// The same into buffer, resized to the file's size; its memory is used again
// where it is large enough (one buffer for many files). Throws EFileError.
void readFileInto(const QString& path, QByteArray& buffer);

// Writes bytes to a temporary file in the same folder (its name ends in
// ".tmp"), flushes it to the disk and renames it over path, so a crash leaves
// either the old or the new file, never half of one. ownerOnly: the file is
// readable by its owner only (set before a byte is written). Throws
// EFileError on failure (the old file is then untouched).
void writeFileAtomically(const QString& path, QByteArrayView bytes, bool ownerOnly = false);

// The whole text of a program text file (decodeText).
QString MyReadFile(const QString& path);

// Replaces a program text file with s (encodeText, written atomically).
void MySaveFile(const QString& s, const QString& path);

// Splits a text into lines the way a string list loads a file: CR LF, LF or a
// lone CR end a line, and a final line end adds no empty line.
QStringList splitLines(const QString& text);

// A text file as lines (MyReadFile + splitLines).
QStringList loadStringList(const QString& path);

// Writes lines, each followed by CR LF (MySaveFile).
void saveStringList(const QStringList& lines, const QString& path);

// Replaces several files of one folder together: a crash leaves all of them
// old or, once the next finishFilesTogether has run, all of them new. Each
// file is written as name + ".pending", then the list of names goes to
// "pending.lst" (the moment the new set counts), then each is renamed over
// its name and the list deleted. One file is simply written atomically.
void writeFilesTogether(const QString& folder, const QList<std::pair<QString, QByteArray>>& files);

// Completes what writeFilesTogether left in folder: with a "pending.lst" the
// listed files still pending are renamed into place; without one, pending
// files of an unfinished set are deleted. Names in the list other than plain
// file names are ignored. Throws EFileError when a rename fails.
void finishFilesTogether(const QString& folder);

// Swaps the names of two existing folders in one step, so that a crash sees
// either both old names or both new ones. False when the system cannot (the
// caller then falls back to two renames); nothing is changed then.
bool exchangeFolders(const QString& a, const QString& b);

// Deletes path when it exists; throws EFileError when it exists and cannot be
// deleted.
void removeFileIfExists(const QString& path);

}  // namespace velmar
