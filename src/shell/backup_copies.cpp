#include "shell/backup_copies.h"

#include "settings/parameters.h"

#include <algorithm>
#include <limits>

namespace velmar {

int BackupTimerInterval(const TZvParameters& params) {
    if (!params.autosavebmksperiodic || params.autosavebmksperiod < 1) return 0;
    // A timer interval is an int of milliseconds; longer periods are capped.
    constexpr int kMaxMinutes = std::numeric_limits<int>::max() / 60000;
    return std::min(params.autosavebmksperiod, kMaxMinutes) * 60000;
}

}  // namespace velmar
