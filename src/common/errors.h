#pragma once

#include <QString>
#include <stdexcept>

namespace velmar {

// Base of every error the logic raises; carries a message for the user.
class EVelmarError : public std::runtime_error {
public:
    explicit EVelmarError(const QString& message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

// A byte stream ended early or holds values no writer produces.
class EReadError : public EVelmarError {
public:
    EReadError(const QString& message, qint64 offset);
    qint64 offset() const { return m_offset; }

private:
    qint64 m_offset;
};

// A text value does not convert to the number or date it must hold.
class EConvertError : public EVelmarError {
public:
    using EVelmarError::EVelmarError;
};

// A file could not be opened, read or written.
class EFileError : public EVelmarError {
public:
    using EVelmarError::EVelmarError;
};

}  // namespace velmar
