#pragma once

#include <QString>

namespace velmar::cli {

// Writes a synthetic home (catalogue and book cache files) of about
// targetBytes of cache files, the same for the same seed. Returns the total
// size of the cache files written.
qint64 writeSyntheticHome(const QString& home, qint64 targetBytes, quint32 seed);

}  // namespace velmar::cli
