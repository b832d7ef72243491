/*
 * Keeps the message as runtime_error's std::string and as a QString; EReadError adds its offset.
 */
#include "common/errors.h"

namespace velmar {

EVelmarError::EVelmarError(const QString& message)
    : std::runtime_error(message.toStdString()), m_message(message) {}

EReadError::EReadError(const QString& message, qint64 offset)
    : EVelmarError(message), m_offset(offset) {}

}  // namespace velmar
