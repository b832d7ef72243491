#pragma once

#include "common/delphi_datetime.h"

#include <QString>

namespace velmar {

// "<changedate>" + the date and time as text + "</changedate>"; the time is
// left out at exactly midnight.
QString CombineChangeDate(TDateTime dt);

}  // namespace velmar
