// The hidden main window: the program-wide variables, the timer, the picture list and holders, the
// tray record, and the public methods the other windows call.
//
// Its methods are defined where their concern lives: the wallpaper change in wallpaper/, the
// settings file and the schedule in settings/, the memo files in memo/, the tray in core/tray.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "memo/cal.h"
#include "platform/platform.h"
#include "settings/form1.h"

namespace zel {

// Texts the program shows or hands over.
inline const std::string kProgramName = "zel_vazu";
inline const std::string kAuthorCredit = "by Tomo Kasuga";
// The program's name, an ideographic space, the author credit.
inline const std::string kTrayTip = "ルポタ\u3000" + kAuthorCredit;

class zel_vazu {
 public:
  explicit zel_vazu(platform::Platform& p);

  platform::Platform& sys;
  zel_vazu(const zel_vazu&) = delete;
  zel_vazu& operator=(const zel_vazu&) = delete;

  // Runs the startup sequence (the main window's load event).
  void start();
  // Runs the shutdown sequence (the main window's unload event) and ends the program.
  void unload();
  bool running() const { return running_; }

  // Public variables.
  std::int32_t count_t = 0;
  std::int32_t count_t2 = 60;
  std::string count_m;
  std::int32_t i = 0;
  std::int32_t bg_r = 0, bg_g = 0, bg_b = 0;
  std::optional<std::uint32_t> bg_col;

  // Controls.
  platform::Window window{"zel_vazu"};
  platform::Timer Timer1{"Timer1"};
  platform::PictureHolder PIC{"PIC"};
  platform::PictureHolder Picture1{"Picture1"};
  platform::PictureHolder Picture2{"Picture2"};
  platform::FileList File1{"File1"};

  // The other two windows, hidden until opened.
  Form1 form1;
  cal memo;

  // Public methods.
  void vazu_c();
  void SysTrayIcon(platform::PictureHolder& GetPic, const std::string& GetTip, std::int32_t GetMode);
  void save_txt();
  void load_txt();
  void copy_txt();
  void copy2_txt();

  // Settings file.
  void save_dat();
  void load_dat();

  // Schedule handlers.
  void Timer1_Timer();

  // The tray's notifications, reported as mouse moves over PIC (x = the message number).
  void PIC_MouseMove(int button, int shift, int x, int y);
  // The shell was restarted and lost the icon: add it again with the same record and the icon the
  // holder shows now.
  void shell_restarted();

  // Paths.
  std::string program_folder() const { return folder_; }
  std::string data_folder() const { return folder_ + "\\zel"; }

  // The tray record, from the call that adds the icon to the call that removes it.
  platform::NotifyIconDataA tray_record;

  // The dialog's "終了": asks, then unloads.
  void quit_requested();

  // The timed change switched off: a change that fell due while a box was open is dropped with it.
  void drop_due_change() { change_due_ = false; }

 private:
  std::string folder_;
  // Texts of the timer's tick, reused so that a tick takes no new memory.
  std::string tick_head_, tick_text_;
  // A timed change fell due while a message box or the colour dialog was open; it runs at the first
  // tick after the box has closed, never inside the handler that waits for the box.
  bool change_due_ = false;
  bool running_ = false;
};

}  // namespace zel
