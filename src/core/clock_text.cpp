/*
 * Turns the fields of a DateTime into zero-padded text, as new strings or, in append_time, as
 * digits written straight into the caller's string.
 */
#include "core/clock_text.h"

#include <cstdio>

namespace zel {

namespace {

// The width is a minimum: 5 gives "05", but 123 keeps all three digits.
std::string two(int v) {
  char b[16];
  std::snprintf(b, sizeof b, "%02d", v);
  return b;
}

std::string year4(int y) {
  char b[16];
  std::snprintf(b, sizeof b, "%04d", y);
  return b;
}

// The size test keeps the unsigned subtraction from wrapping; a shorter string comes back whole.
std::string last(const std::string& s, std::size_t n) { return s.size() > n ? s.substr(s.size() - n) : s; }

}  // namespace

std::string date_yy_mm_dd(const platform::DateTime& t, const std::string& sep) {
  return last(year4(t.year), 2) + sep + two(t.month) + sep + two(t.day);
}

std::string time_hh_mm(const platform::DateTime& t, const std::string& sep) {
  return two(t.hour) + sep + two(t.minute);
}

std::string time_hh_mm_ss(const platform::DateTime& t, const std::string& sep) {
  return time_hh_mm(t, sep) + sep + two(t.second);
}

void append_time(std::string& out, const platform::DateTime& t, const std::string& sep, bool seconds) {
  auto two_digits = [&out](int v) {
    // Leaves 0 to 99, so both pushes below yield digits: 7 gives "07", 123 gives "23", -1 gives
    // "00".
    v = v < 0 ? 0 : v % 100;
    out.push_back(static_cast<char>('0' + v / 10));
    out.push_back(static_cast<char>('0' + v % 10));
  };
  two_digits(t.hour);
  out.append(sep);
  two_digits(t.minute);
  if (seconds) {
    out.append(sep);
    two_digits(t.second);
  }
}

std::string date_yymmdd(const platform::DateTime& t) { return last(year4(t.year) + two(t.month) + two(t.day), 6); }

std::string date_yy_mm_dd_underscored(const platform::DateTime& t) {
  // For 5 March 2024, "2024_03_05" is cut to "24_03_05".
  return last(year4(t.year) + "_" + two(t.month) + "_" + two(t.day), 8);
}

}  // namespace zel
