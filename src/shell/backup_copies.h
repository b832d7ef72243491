#pragma once

#include "bookmarks/bookmark_copies.h"

namespace velmar {

class TZvParameters;

// The interval of the periodic backup timer in ms; 0 means the timer is off
// (periodic copies switched off, or a period below one minute).
int BackupTimerInterval(const TZvParameters& params);

}  // namespace velmar
