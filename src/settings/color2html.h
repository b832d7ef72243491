#pragma once

#include <QString>

namespace velmar {

// A colour value in Windows order (red + 256 × green + 65536 × blue) as HTML
// colour text: the first named colour with that value ("red", "aqua"), else
// "#RRGGBB". A value outside 24 bits gives "#000000".
QString Color2HTML(qint64 color);

}  // namespace velmar
