// Stable child-window ids of the program's controls, derived from their names ("Command1" -> 101),
// so that the ids do not depend on the order in which the windows are built. The end-to-end test
// driver finds the controls by the same ids.
#pragma once

#include <string_view>

namespace zel::platform::win32 {

inline int control_id(std::string_view name) {
  struct Prefix {
    std::string_view text;
    int base;
  };
  static constexpr Prefix kPrefixes[] = {{"Command", 100}, {"Option", 200},  {"Frame", 300},
                                         {"Label", 400},   {"HScroll", 500}, {"Picture", 600},
                                         {"Text", 700},    {"Timer", 800},   {"File", 900}};
  if (name == "PIC") return 650;
  for (const Prefix& p : kPrefixes) {
    if (name.size() > p.text.size() && name.substr(0, p.text.size()) == p.text) {
      int n = 0;
      for (char c : name.substr(p.text.size())) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
      }
      if (n > 0 && n < 50) return p.base + n;
    }
  }
  return 0;  // no stable id: the control is not looked up from outside
}

}  // namespace zel::platform::win32
