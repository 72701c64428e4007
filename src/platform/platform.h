// What the program needs of the system it runs on, behind one interface: the backends' peers for
// controls, message boxes, system facts, the colour dialog, picture loading, files, and the system
// calls the program makes by name.
//
// Two backends implement it: the in-memory one (platform/memory), on which every behaviour runs in
// the unit tests, and the Win32 one (platform/win32), which is the product.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "picture/picture.h"
#include "platform/system_calls.h"
#include "toolkit/controls.h"
#include "toolkit/measures.h"

namespace zel::platform {

enum class MsgButtons { Ok, OkCancel };
enum class MsgIcon { None, Exclamation };
enum class MsgResult { Ok, Cancel };

struct DateTime {
  int year = 2000, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0;
  int millisecond = 0;
};

// What a window is to the program. The main one is told of the system's events (Window's system_*
// functions: the end of the session, the shell coming back); the others are not.
enum class WindowRole { Main, Secondary };

struct Size {
  int width = 0;
  int height = 0;
};

// A rectangle of the screen in its pixels; right and bottom lie just outside it.
struct PixelArea {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// One monitor of the desk: its rectangle in the desk's pixels, in which the primary monitor's top-left
// corner is (0, 0) on Windows, so a monitor left of or above it has negative coordinates.
struct Monitor {
  int left = 0, top = 0, width = 0, height = 0;
  bool primary = false;
  bool operator==(const Monitor&) const = default;
};

// Files, named by the program's paths: the program folder followed by parts that begin with "\".
// A write replaces the whole file so that it is never seen half-written: the bytes go to a
// temporary file beside it, are flushed, and the temporary file is renamed over the old one.
class Files {
 public:
  virtual ~Files() = default;
  virtual bool read(const std::string& path, std::vector<std::uint8_t>& out) = 0;
  virtual bool write_replace(const std::string& path, std::span<const std::span<const std::uint8_t>> parts) = 0;
  // True when the folder was made; false when it exists already or cannot be made.
  virtual bool make_folder(const std::string& path) = 0;
  // The names of the files in a folder, hidden and system files left out. Empty when it cannot be read.
  virtual std::vector<std::string> list_folder(const std::string& path) = 0;
  virtual bool exists(const std::string& path) = 0;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // Gives every control of the window (and the window) its native peer. The program names its main
  // window when it realizes it.
  void realize(toolkit::Window& window, WindowRole role = WindowRole::Secondary) { realize_window(window, role); }

  // Message box: modal, tells which button was pressed. While the session ends no box opens (it
  // would hold the sign-out up until the system gives up on the program): the text is recorded
  // instead (unshown_messages, and the backend's report) and the box answers as if closed at once,
  // OK for a message, Cancel for a question.
  MsgResult message_box(const std::string& text, MsgButtons buttons, MsgIcon icon, const std::string& caption) {
    if (session_ending_) {
      unshown_.push_back(text);
      report_unshown(text);
      return buttons == MsgButtons::Ok ? MsgResult::Ok : MsgResult::Cancel;
    }
    ModalScope open(*this);
    return show_message_box(text, buttons, icon, caption);
  }

  // Colour dialog: modal, starting from `initial` (0x00BBGGRR); nullopt on Cancel or failure, and
  // while the session ends.
  std::optional<std::uint32_t> choose_color(std::uint32_t initial) {
    if (session_ending_) return std::nullopt;
    ModalScope open(*this);
    return show_colour_dialog(initial);
  }

  // True from the moment the backend tells the main window that the session ends.
  bool session_ending() const { return session_ending_; }
  // The messages not shown because the session was ending, in order.
  const std::vector<std::string>& unshown_messages() const { return unshown_; }

  // True while a message box or the colour dialog is open. Events that arrive meanwhile (timer
  // ticks) run inside the handler that waits for the answer.
  bool in_modal() const { return modal_depth_ > 0; }

  // System facts.
  // The screen the program's windows are placed on, in its own pixels, and its dots per inch: the
  // scale at which the windows' twips become its pixels (Scale in measures.h).
  virtual Size screen_pixels() = 0;
  virtual int screen_dpi() = 0;
  // The part of that screen the taskbar leaves to windows (its work area), in the same pixels.
  virtual PixelArea work_area() = 0;
  // The monitors of the desk, the primary one first. A system that knows one screen has that one.
  virtual std::vector<Monitor> monitors() {
    const Size s = screen_pixels();
    return {Monitor{0, 0, s.width, s.height, true}};
  }
  // Whether the system lays a wallpaper of several monitors once over the desk's bounding box (the
  // span style, WallpaperStyle "22": Windows 8 and later) rather than tiling it from the primary
  // monitor's corner (Windows 7, which knows no span).
  virtual bool wallpaper_spans() { return false; }
  // A full-screen program is in front: the shell says a program runs full screen, a Direct3D one
  // in exclusive mode or presentation mode is on, or another program's foreground window covers its
  // whole monitor (full_screen.h). The program's own windows never count. False where the system
  // cannot tell.
  virtual bool full_screen_program() { return false; }
  virtual std::string program_folder() = 0;  // no trailing separator
  virtual bool earlier_instance() = 0;
  virtual void set_clipboard_text(const std::string& text) = 0;
  virtual std::string clipboard_text() = 0;
  virtual DateTime now() = 0;
  virtual std::string date_separator() = 0;
  virtual std::string time_separator() = 0;
  // Uniform in [0, 1); randomize() reseeds from the clock.
  virtual double rnd() = 0;
  virtual void randomize() = 0;

  // Text in the system's ANSI code page, for the ANSI system calls; nullopt when a character cannot
  // be represented.
  virtual std::optional<std::string> to_ansi(const std::string& utf8) = 0;
  virtual std::optional<std::string> from_ansi(const std::string& ansi) = 0;
  // Text in code page 932, whatever the system's code page: the memo files and the tray tip's record
  // are code page 932 on every system. nullopt when a character cannot be represented (a best-fit
  // replacement counts as not represented) or a byte sequence is not code page 932.
  virtual std::optional<std::string> to_cp932(const std::string& utf8) = 0;
  virtual std::optional<std::string> from_cp932(const std::string& cp932) = 0;

  // Reads a picture file's header: nullptr when it is not a picture this program can show.
  virtual std::unique_ptr<picture::LoadedPicture> load_picture(const std::string& path) = 0;

  virtual Files& files() = 0;
  virtual SystemCalls& calls() = 0;

  // Ends the program at once: all windows go, no further handler runs.
  virtual void end_program() = 0;

  // One line in the debug output, where a failure the program goes on after without a box is told.
  virtual void debug_line(const std::string&) {}

 protected:
  virtual void realize_window(toolkit::Window& window, WindowRole role) = 0;
  // A backend calls this before it delivers the session's end to the main window.
  void begin_session_end() { session_ending_ = true; }
  // A message that was not shown because the session ends: the backend records it where it can.
  virtual void report_unshown(const std::string&) {}
  // The backends' boxes, shown by message_box and choose_color.
  virtual MsgResult show_message_box(const std::string& text, MsgButtons buttons, MsgIcon icon,
                                     const std::string& caption) = 0;
  virtual std::optional<std::uint32_t> show_colour_dialog(std::uint32_t initial) = 0;

 private:
  class ModalScope {
   public:
    explicit ModalScope(Platform& p) : p_(p) { ++p_.modal_depth_; }
    ~ModalScope() { --p_.modal_depth_; }
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;

   private:
    Platform& p_;
  };
  int modal_depth_ = 0;
  bool session_ending_ = false;
  std::vector<std::string> unshown_;
};

}  // namespace zel::platform
