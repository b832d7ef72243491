#pragma once

#include <QDateTime>
#include <QString>

namespace velmar {

// Page files the article views leave in the temp folder are removed once they
// are older than this many days.
constexpr int kTempPageMaxAgeDays = 5;

// Deletes every *.html file of the folder whose modification time lies more
// than kTempPageMaxAgeDays before now; other files are left alone. A file
// that cannot be deleted is skipped. Returns how many were deleted.
int ClearTempPages(const QString& tempFolder, const QDateTime& now = QDateTime::currentDateTime());

}  // namespace velmar
