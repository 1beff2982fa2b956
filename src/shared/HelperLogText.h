#pragma once
// The daemon's name for the log escaping every program of the app shares (common/LogText.h).
#include "common/LogText.h"

namespace ovra {

using HelperLogText = LogText;

} // namespace ovra
