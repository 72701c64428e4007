// Date and time texts from the system clock.
#pragma once

#include <string>

#include "platform/platform.h"

namespace zel {

// "yy/mm/dd" with the system's date separator.
std::string date_yy_mm_dd(const platform::DateTime& t, const std::string& sep);
// "HH:MM" and "HH:MM:SS" on the 24-hour clock with the system's time separator.
std::string time_hh_mm(const platform::DateTime& t, const std::string& sep);
std::string time_hh_mm_ss(const platform::DateTime& t, const std::string& sep);
// Appends "HH:MM" or "HH:MM:SS" to out without taking new memory once out has room.
void append_time(std::string& out, const platform::DateTime& t, const std::string& sep, bool seconds);
// "yymmdd": the last six characters of "yyyymmdd".
std::string date_yymmdd(const platform::DateTime& t);
// "yy_mm_dd": the last eight characters of "yyyy_mm_dd".
std::string date_yy_mm_dd_underscored(const platform::DateTime& t);

}  // namespace zel
