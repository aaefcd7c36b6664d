/*
 * Turns a system time into zero-padded text for logs and ISO dates.
 */
#include "LocalTime.h"

#include "PlatformError.h"

namespace plat {

std::string LocaleTimeSeparator() {
    char buf[8] = {};
    // The returned count includes the terminating zero: 1 is an empty separator, 0 a failure.
    if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STIME, buf, sizeof buf) <= 1) return ":";
    return buf;
}

std::string FormatLogTime(const SYSTEMTIME& t, const std::string& sep) {
    return Format("%04u%02u%02u-%02u%s%02u%s%02u", t.wYear, t.wMonth, t.wDay, t.wHour, sep.c_str(), t.wMinute,
                  sep.c_str(), t.wSecond);
}

std::string FormatIsoDate(const SYSTEMTIME& t) { return Format("%04u-%02u-%02u", t.wYear, t.wMonth, t.wDay); }

} // namespace plat
