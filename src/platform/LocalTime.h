#pragma once
#include <windows.h>
#include <string>

namespace plat {

// The user's time separator (a colon on usual settings).
std::string LocaleTimeSeparator();
// "yyyymmdd-hh:nn:ss" with each ":" replaced by timeSeparator.
std::string FormatLogTime(const SYSTEMTIME& t, const std::string& timeSeparator);
// "YYYY-mm-dd".
std::string FormatIsoDate(const SYSTEMTIME& t);

} // namespace plat
