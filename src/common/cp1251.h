#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace velmar {

// Windows-1251, the 8-bit code page of the corpus's text files. Byte 0x98,
// which the code page leaves undefined, maps to U+0098 so that every byte
// survives a round trip; a character outside the code page is written as '?'.
QString fromCp1251(QByteArrayView bytes);
// The character of one byte.
char16_t cp1251Char(unsigned char byte);
QByteArray toCp1251(QStringView text);

// True when every character of text has a byte of its own in Windows-1251.
bool fitsCp1251(QStringView text);

}  // namespace velmar
