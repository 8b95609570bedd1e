// The length of an ended call as the call record keeps it: seconds as text with exactly two
// decimals, rounded half up on the decimal value the kit reported (12.345 gives "12.35",
// 65.5 gives "65.50"), not on its nearest binary double.
#pragma once

#include <QString>

namespace quorix {

QString formatCallDuration(double seconds);

} // namespace quorix
