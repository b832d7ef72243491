#pragma once

// Lets GoogleTest show QString values as readable text in failure messages.

#include <QByteArray>
#include <QString>

#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toUtf8().toStdString() << '"';
}

inline void PrintTo(const QByteArray& b, std::ostream* os) {
    *os << "bytes[" << b.toHex(' ').toStdString() << ']';
}

#include <QDateTime>

inline void PrintTo(const QDateTime& d, std::ostream* os) {
    *os << (d.isValid() ? d.toString(Qt::ISODateWithMs).toStdString() : std::string("(invalid)"));
}
