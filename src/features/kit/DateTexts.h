#pragma once
// Dates as the interface language writes them, through the common locale data (ICU): how long
// ago something happened, and a point in time with a medium date and a short time. UI-free:
// the locale and the zone are passed in (interfaceDateLocale() gives the app's).
#include "common/Dates.h"

#include <string>
#include <string_view>

namespace ovra {

enum class RelativeUnits {
    wide,  // "5 minutes ago", "yesterday"
    short_ // "5 min. ago"
};

// `then` relative to `now` in the largest whole unit (seconds up to years). Wide units name
// the days next to today ("yesterday") and the present moment ("now"); short ones count.
std::string relativeDateText(WallTime then, WallTime now, std::string_view locale, RelativeUnits units);
// A medium date and a short time (no seconds) in the given zone ("" is the system's).
std::string dateTimeText(WallTime date, std::string_view locale, std::string_view zone = {});

// A month, day and time (hours and minutes) in the locale's own short form and order, without
// the year: "3/8 09:05" (zh), "3/8, 9:05 AM" (en), "8.3., 09:05" (de).
std::string monthDayTimeText(WallTime date, std::string_view locale, std::string_view zone = {});

// The locale of the interface language ("zh_Hans", "pt_BR"; the user's own for the system choice).
std::string interfaceDateLocale();

} // namespace ovra
