#include "core/zel_vazu.h"

#include "core/clock_text.h"

namespace zel {

using platform::MsgButtons;
using platform::MsgIcon;
using platform::MsgResult;

zel_vazu::zel_vazu(platform::Platform& p) : sys(p), form1(*this), memo(*this), folder_(p.program_folder()) {
  window.set_caption(kProgramName);
  window.add(Timer1);
  window.add(Timer2);
  window.add(PIC);
  window.add(Picture1);
  window.add(Picture2);
  window.add(File1);
  window.add(Timer3);

  Timer1.set_interval(60000);
  Timer1.on_tick = [this] { Timer1_Timer(); };
  // A shell busy at sign-in is asked again every few seconds; each try may wait for its answer.
  Timer2.set_interval(5000);
  Timer2.on_tick = [this] { Timer2_Timer(); };
  PIC.set_icon("zel_vazu");
  PIC.on_mouse_move = [this](int button, int shift, int x, int y) { PIC_MouseMove(button, shift, x, y); };
  window.on_unload = [this] { unload(); };
  // The session's end closes the program as quitting does, without asking.
  window.on_session_end = [this] { unload(); };
  window.on_shell_restarted = [this] { shell_restarted(); };
  Timer3.set_interval(500);
  Timer3.on_tick = [this] { Timer3_Timer(); };
  window.on_display_change = [this] { display_changed(); };
}

void zel_vazu::start() {
  // One instance at a time: a second one ends before it shows anything.
  if (sys.earlier_instance()) {
    sys.end_program();
    return;
  }
  running_ = true;
  sys.realize(window, platform::WindowRole::Main);

  // The tray icon. A shell that is not ready for it (at sign-in) is asked again until it takes it.
  if (!SysTrayIcon(PIC, kTrayTip, static_cast<std::int32_t>(platform::NIM_ADD))) Timer2.set_enabled(true);
  // The main window stays hidden.
  window.hide();
  // The dialog and the memo window come into being, hidden, at their places.
  sys.realize(form1.window);
  form1.place();
  sys.realize(memo.window);
  memo.place();
  // The schedule's timer and counters.
  Timer1.set_interval(1000);
  count_t2 = 60;
  count_t = 0;
  // The clock label.
  if (form1.timer_on()) {
    form1.Label3.set_caption("時間 " + time_hh_mm(sys.now(), sys.time_separator()));
  } else {
    form1.Label3.set_caption("時間 --:--");
  }
  // From here on each step may open a box, and the program may end while it is open (the session
  // ends, the user quits): then nothing more of the sequence runs.
  // The settings file, or the data folder on the first start.
  load_dat();
  if (!running_) return;
  // The user's own wallpaper style, given back where an earlier run kept it and the desk is one
  // monitor now.
  take_up_user_style();
  // A new wallpaper at every start.
  vazu_c();
  if (!running_) return;
  // The memo: backup, load, and open it when there is something in it.
  copy_txt();
  if (!running_) return;
  load_txt();
  if (!running_) return;
  memo_loaded_ = !memo_unreadable_;
  if (!memo.Text1.text().empty()) memo.open();
}

void zel_vazu::quit_requested() {
  const MsgResult r = sys.message_box("常駐が解除されますが本当に終了しますか？", MsgButtons::OkCancel,
                                      MsgIcon::Exclamation, kProgramName);
  if (r == MsgResult::Ok) unload();
}

void zel_vazu::unload() {
  if (!running_) return;
  running_ = false;
  save_dat();
  if (may_save_memo()) save_txt();
  sys.calls().Shell_NotifyIconA(platform::NIM_DELETE, tray_record);
  sys.end_program();
}

}  // namespace zel
