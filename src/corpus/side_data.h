#pragma once

#include "common/ole_date.h"

#include <QString>

namespace velmar {

// "<changedate>" + the date and time as text + "</changedate>"; the time is
// left out at exactly midnight.
QString CombineChangeDate(TDateTime dt);

}  // namespace velmar
