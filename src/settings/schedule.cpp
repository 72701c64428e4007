// The timed change: the minute count, the interval on the slider, and the dialog's three labels.
#include <cstdint>
#include <string>

#include "core/clock_text.h"
#include "core/zel_vazu.h"

namespace zel {

namespace {

// Minutes left, with a minus sign when a restored count is past the interval.
std::string countdown(std::int64_t left) { return "壁紙チェンジまであと" + std::to_string(left) + "分"; }

const char* const kAlmost = "壁紙チェンジまであと少しです";

}  // namespace

void Form1::Option1_Click() {
  main_.Timer1.set_enabled(true);
  Label1.set_caption(std::to_string(HScroll1.value()) + "分間隔でチェンジします");
  Label3.set_caption("時間 " + time_hh_mm(main_.sys.now(), main_.sys.time_separator()));
  Label2.set_caption(countdown(std::int64_t{main_.count_t2} - main_.count_t));
  if (main_.count_t2 == main_.count_t) Label2.set_caption(kAlmost);
}

void Form1::Option2_Click() {
  main_.Timer1.set_enabled(false);
  Label2.set_caption("壁紙はチェンジしません");
  Label3.set_caption("時間 --:--");
}

void Form1::HScroll1_Change() {
  main_.count_t2 = HScroll1.value();
  main_.count_t = 0;
  Label1.set_caption(std::to_string(HScroll1.value()) + "分間隔でチェンジします");
  if (Option1.value()) {
    Label2.set_caption(countdown(std::int64_t{main_.count_t2} - main_.count_t));
  } else {
    Label2.set_caption("壁紙チェンジしません");
  }
  if (window.visible()) Command2.set_focus();
}

void zel_vazu::Timer1_Timer() {
  const platform::DateTime now = sys.now();
  const std::string sep = sys.time_separator();
  const std::string head = time_hh_mm(now, sep);
  form1.Label3.set_caption("時間 " + time_hh_mm_ss(now, sep));
  if (count_m != head) {
    // A count restored at the largest number stays there: it is past any interval already.
    if (count_t < INT32_MAX) ++count_t;
    count_m = head;
  }
  if (count_t > count_t2) {
    count_t = 0;
    vazu_c();
  }
  form1.Label2.set_caption(countdown(std::int64_t{count_t2} - count_t));
  if (count_t2 == count_t) form1.Label2.set_caption(kAlmost);
}

}  // namespace zel
