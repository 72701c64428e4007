// The timed change: the minute count, the interval on the slider, and the dialog's three labels.
#include <charconv>
#include <cstdint>
#include <string>

#include "core/clock_text.h"
#include "core/zel_vazu.h"

namespace zel {

namespace {

const std::string kClockPrefix = "時間 ";
const std::string kAlmost = "壁紙チェンジまであと少しです";

// Minutes left, with a minus sign when a restored count is past the interval.
void countdown_into(std::string& out, std::int64_t left) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, left).ptr;
  out.assign("壁紙チェンジまであと");
  out.append(digits, end);
  out.append("分");
}

std::string countdown(std::int64_t left) {
  std::string s;
  countdown_into(s, left);
  return s;
}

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
  main_.drop_due_change();
  Label2.set_caption("壁紙はチェンジしません");
  Label3.set_caption("時間 --:--");
}

void Form1::HScroll1_Change() {
  main_.count_t2 = HScroll1.value();
  main_.count_t = 0;
  main_.drop_due_change();
  Label1.set_caption(std::to_string(HScroll1.value()) + "分間隔でチェンジします");
  if (timer_on()) {
    Label2.set_caption(countdown(std::int64_t{main_.count_t2} - main_.count_t));
  } else {
    Label2.set_caption("壁紙チェンジしません");
  }
  if (window.visible()) Command2.set_focus();
}

void zel_vazu::Timer1_Timer() {
  // A tick that comes while the program ends (behind a box of the quit) does nothing.
  if (!running_) return;
  // A tick comes every second for weeks: it builds its texts in reused buffers.
  const platform::DateTime now = sys.now();
  const std::string& sep = sys.time_separator();
  tick_head_.clear();
  append_time(tick_head_, now, sep, false);
  tick_text_.assign(kClockPrefix);
  append_time(tick_text_, now, sep, true);
  form1.Label3.set_caption(tick_text_);
  if (count_m != tick_head_) {
    if (count_t < INT32_MAX) ++count_t;
    count_m = tick_head_;
  }
  if (count_t > count_t2) {
    count_t = 0;
    change_due_ = true;
  }
  // While a box is open the minutes are still counted and the labels kept current; the change waits
  // for the box to close and then runs once, however many intervals passed. It waits the same way
  // behind a full-screen program (a game, a video, a presentation): the first tick after it has gone
  // runs it. The system is asked only while a change is due.
  if (change_due_ && !sys.in_modal() && !sys.full_screen_program()) {
    change_due_ = false;
    vazu_c();
  }
  countdown_into(tick_text_, std::int64_t{count_t2} - count_t);
  form1.Label2.set_caption(tick_text_);
  if (count_t2 == count_t) form1.Label2.set_caption(kAlmost);
}

}  // namespace zel
