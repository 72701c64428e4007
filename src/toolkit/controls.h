// The window toolkit's controls, written once for every backend.
//
// A control keeps its own state (caption, value, selection, visibility, bounds) and runs the
// program's handlers. A backend gives each control a peer that only draws it and reports the
// user's input back through the control's user_* functions; a peer never changes program state
// by itself. Sizes and positions of windows and controls are in twips (1/1440 inch).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "picture/picture.h"

namespace zel::toolkit {

class Window;
class Control;

// What changed in a control, so that its peer can redraw just that.
enum class Prop {
  Caption,  // caption or text
  Visible,
  Bounds,
  Checked,    // option button selection
  Value,      // slider value, range and steps
  Selection,  // text box selection / caret
  BackColor,
  Picture,  // the picture a holder or a button shows
  Timer,    // timer interval or enabled
  Font,
  ToolTip,
};

// A backend's native counterpart of one control.
class ControlPeer {
 public:
  virtual ~ControlPeer() = default;
  // The control's state changed; draw it.
  virtual void changed(Prop what) = 0;
  // Give the control the keyboard focus.
  virtual void focus() {}
  // Copy what the user did in the native control (typing, selecting) into the control.
  virtual void pull() {}
  // The opaque handle of the native window (0 when there is none).
  virtual std::uint32_t handle() const { return 0; }
  // The opaque handle of the picture a holder shows (its icon), 0 when none.
  virtual std::uint32_t picture_handle() const { return 0; }
  // For a window: how many pixels taller the backend made it than its bounds say, because the
  // system's frame and caption leave less room for the controls than the layout counts on. The
  // extra height is added at the top; the bottom edge stays where the bounds put it.
  virtual int extra_height() const { return 0; }
};

struct Bounds {
  int left = 0, top = 0, width = 0, height = 0;  // twips
};

struct Font {
  std::string name;  // empty: the toolkit's default font
  int points = 9;
  bool bold = false;
  int charset = 1;  // 1 = default, 128 = Japanese
};

enum class Kind { Window, Frame, OptionButton, Slider, Timer, Label, Button, TextBox, PictureHolder, FileList };

class Control {
 public:
  Control(Kind kind, std::string name) : kind_(kind), name_(std::move(name)) {}
  virtual ~Control() = default;
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  Kind kind() const { return kind_; }
  const std::string& name() const { return name_; }

  const std::string& caption() const { return caption_; }
  void set_caption(const std::string& text);

  const Bounds& bounds() const { return bounds_; }
  void set_bounds(Bounds b);
  void move(int left, int top);

  const std::string& tooltip() const { return tooltip_; }
  void set_tooltip(const std::string& text);

  const Font& font() const { return font_; }
  void set_font(const Font& f);

  // The window the control sits in (for a window, itself).
  Window* window() const { return window_; }
  // The frame an option button belongs to.
  Control* container() const { return container_; }

  void set_focus();

  // Keyboard navigation, as dialogs have it. Whether Tab stops at the control: push buttons,
  // sliders and text boxes always, an option button only while it is selected, so that Tab reaches
  // a frame at its selected button and never gives the focus to another one.
  bool tab_stop() const;
  // Whether the control begins a group of the arrow keys: the option buttons of one frame are one
  // group, begun by the first of them; every other control is a group of its own.
  bool group_start() const;

  ControlPeer* peer() const { return peer_.get(); }
  void attach(std::unique_ptr<ControlPeer> p) { peer_ = std::move(p); }
  std::uint32_t handle() const { return peer_ ? peer_->handle() : 0; }

 protected:
  void notify(Prop what) {
    if (peer_) peer_->changed(what);
  }
  void pull() const {
    if (peer_) peer_->pull();
  }

 private:
  friend class Window;
  Kind kind_;
  std::string name_;
  std::string caption_;
  std::string tooltip_;
  Bounds bounds_;
  Font font_;
  Window* window_ = nullptr;
  Control* container_ = nullptr;
  std::unique_ptr<ControlPeer> peer_;
};

// A top-level window holding controls. Hiding keeps the window and its controls as they are.
class Window : public Control {
 public:
  explicit Window(std::string name);

  // Adds a control; container is the frame an option button lies in (positions then relative to it).
  template <class C>
  C& add(C& c, Control* container = nullptr) {
    adopt(c, container);
    return c;
  }
  const std::vector<Control*>& controls() const { return controls_; }

  bool visible() const { return visible_; }
  void show();
  void hide();

  enum class Border { None, FixedSingle, FixedToolWindow };
  struct Style {
    Border border = Border::FixedSingle;
    bool control_box = true;  // system menu and close box
    bool min_button = false, max_button = false;
    std::string icon;  // name of the icon resource
  };
  const Style& style() const { return style_; }
  void set_style(const Style& s) { style_ = s; }

  // The control that had the keyboard focus last.
  Control* focused() const { return focused_; }

  // The tab stop after `from` in the order the controls were added (before it when `backward`),
  // going round; from nullptr (or a control that is none), the first (or last) one. nullptr when
  // the window has no tab stop.
  Control* next_tab_stop(const Control* from, bool backward) const;

  // How many pixels higher than its bounds say the window's top edge really is
  // (ControlPeer::extra_height).
  int extra_height() const { return peer() ? peer()->extra_height() : 0; }

  // Handlers of the program.
  std::function<void()> on_unload;
  // Closing from the title bar (or the system asks); return true to keep the window.
  std::function<bool()> on_query_unload;

  // Events of the system, which a backend delivers to the window the program realized as its main
  // one (WindowRole::Main), the way it reports the user's input: the session ends (the user signs
  // out or the system shuts down; the program must have saved everything when the handler
  // returns); the shell's taskbar was created again (the shell restarted, or the display's scale
  // changed or a remote session connected: the tray's icons may or may not still be there).
  std::function<void()> on_session_end;
  std::function<void()> on_shell_restarted;
  void system_session_end() {
    if (on_session_end) on_session_end();
  }
  void system_shell_restarted() {
    if (on_shell_restarted) on_shell_restarted();
  }

  // The window stops being the active one (the user went to another window or program, or it was
  // hidden while active).
  std::function<void()> on_deactivate;

  // Input from the peer.
  void user_close();
  void user_focus(Control* c) { focused_ = c; }
  void user_deactivate() {
    if (on_deactivate) on_deactivate();
  }

  // The desk's monitors changed (one added or removed, a resolution, the primary moved): the
  // backend tells the main window, as the system tells it.
  std::function<void()> on_display_change;
  void system_display_changed() {
    if (on_display_change) on_display_change();
  }

 private:
  friend class Control;
  void adopt(Control& c, Control* container);
  bool visible_ = false;
  Style style_;
  Control* focused_ = nullptr;
  std::vector<Control*> controls_;
};

class Frame : public Control {
 public:
  explicit Frame(std::string name) : Control(Kind::Frame, std::move(name)) {}
};

// One option button of a frame is selected at a time. Selecting one that is not selected, from code
// or by the user, clears the others of its frame and runs its click handling.
class OptionButton : public Control {
 public:
  explicit OptionButton(std::string name) : Control(Kind::OptionButton, std::move(name)) {}
  bool value() const { return value_; }
  void set_value(bool v);
  std::function<void()> on_click;

  void user_click() { set_value(true); }
  // An arrow key while the button has the focus: the next button of its frame (the previous one
  // for left and up), going round, is selected as a click on it would select it, then takes the
  // focus. Keys other than the four arrows do nothing.
  void user_arrow(int key);

  // The buttons of this one's frame, this one included, in the order they were added.
  std::vector<OptionButton*> group() const;

 private:
  bool value_ = false;
};

// A horizontal slider. A new value, from the user or from code, runs the change handling; the same
// value does not. A value outside min..max is refused (set_value returns false).
class Slider : public Control {
 public:
  explicit Slider(std::string name) : Control(Kind::Slider, std::move(name)) {}
  int value() const { return value_; }
  bool set_value(int v);
  int min() const { return min_; }
  int max() const { return max_; }
  int small_change() const { return small_; }
  int large_change() const { return large_; }
  void set_range(int min, int max, int small_step, int large_step);
  std::function<void()> on_change;

  void user_set_value(int v) { set_value(v); }

 private:
  int value_ = 0, min_ = 0, max_ = 32767, small_ = 1, large_ = 1;
};

// Ticks as events on the window thread while enabled.
class Timer : public Control {
 public:
  explicit Timer(std::string name) : Control(Kind::Timer, std::move(name)) {}
  int interval() const { return interval_; }
  void set_interval(int ms);
  bool enabled() const { return enabled_; }
  void set_enabled(bool on);
  std::function<void()> on_tick;

  void user_tick();

 private:
  int interval_ = 0;
  bool enabled_ = false;
};

class Label : public Control {
 public:
  explicit Label(std::string name) : Control(Kind::Label, std::move(name)) {}
};

class Button : public Control {
 public:
  explicit Button(std::string name) : Control(Kind::Button, std::move(name)) {}
  // Name of an icon shown instead of a caption (empty: the caption).
  const std::string& icon() const { return icon_; }
  void set_icon(const std::string& name);
  std::function<void()> on_click;

  void user_click() {
    if (on_click) on_click();
  }

 private:
  std::string icon_;
};

// Shift states of key events.
enum Shift : int { kShift = 1, kCtrl = 2, kAlt = 4 };

// Key codes of the keys that move between a dialog's controls (the system's virtual-key codes).
enum Key : int { kKeyTab = 0x09, kKeyLeft = 0x25, kKeyUp = 0x26, kKeyRight = 0x27, kKeyDown = 0x28 };

class TextBox : public Control {
 public:
  explicit TextBox(std::string name) : Control(Kind::TextBox, std::move(name)) {}

  const std::string& text() const;
  void set_text(const std::string& t);
  // Selection in characters (code points), as the user sees them.
  int sel_start() const;
  int sel_length() const;
  void set_selection(int start, int length);
  // Replaces the selection, or inserts at the caret; the caret ends after the new text.
  void replace_selection(const std::string& t);

  bool multi_line = false;
  bool vertical_scroll = false;
  bool border = true;
  std::uint32_t back_color = 0x80000005;  // a system colour unless set

  // Key-down, before the box's own handling of the key. Return true to keep the key from the box.
  std::function<bool(int key, int shift)> on_key_down;
  // The text changed, by the user or from code.
  std::function<void()> on_change;

  // Input from the peer.
  void user_edit(const std::string& t, int sel_start, int sel_length);
  bool user_key_down(int key, int shift) { return on_key_down ? on_key_down(key, shift) : false; }

 private:
  std::string text_;
  int sel_start_ = 0, sel_length_ = 0;
};

// Holds a picture: an icon (PIC), a loaded picture (Picture2), a canvas (Picture1 of the main
// window), or just a back colour (the dialog's swatch).
class PictureHolder : public Control {
 public:
  explicit PictureHolder(std::string name) : Control(Kind::PictureHolder, std::move(name)) {}

  std::uint32_t back_color() const { return back_color_; }
  bool has_back_color() const { return has_back_color_; }
  void set_back_color(std::uint32_t c);

  const std::string& icon() const { return icon_; }
  void set_icon(const std::string& name);
  // The handle of the icon it holds, as the system knows it.
  std::uint32_t picture_handle() const { return peer() ? peer()->picture_handle() : 0; }

  // The picture loaded by load_picture, kept until the next load.
  picture::LoadedPicture* picture() const { return picture_.get(); }
  void set_picture(std::unique_ptr<picture::LoadedPicture> p);

  // The canvas image (what is drawn on the holder persists here).
  picture::Canvas& canvas() { return canvas_; }
  const picture::Canvas& canvas() const { return canvas_; }

  // A mouse move over the holder, x and y in pixels.
  std::function<void(int button, int shift, int x, int y)> on_mouse_move;
  void user_mouse_move(int button, int shift, int x, int y) {
    if (on_mouse_move) on_mouse_move(button, shift, x, y);
  }

 private:
  std::uint32_t back_color_ = 0x8000000F;
  bool has_back_color_ = false;
  std::string icon_;
  std::unique_ptr<picture::LoadedPicture> picture_;
  picture::Canvas canvas_;
};

// The names in one folder that match a pattern list, sorted by name, hidden and system files left out.
class FileList : public Control {
 public:
  explicit FileList(std::string name) : Control(Kind::FileList, std::move(name)) {}
  const std::string& path() const { return path_; }
  void set_path(const std::string& folder) { path_ = folder; }
  const std::string& pattern() const { return pattern_; }
  void set_pattern(const std::string& p) { pattern_ = p; }

  // Re-reads the folder through the given lister.
  void refresh(const std::vector<std::string>& names_in_folder);
  int list_count() const { return static_cast<int>(entries_.size()); }
  const std::string& list(int index) const { return entries_.at(index); }
  int list_index() const { return index_; }
  void set_list_index(int index) { index_ = index; }
  // The selected entry's name (empty when none).
  std::string file_name() const;

 private:
  std::string path_;
  std::string pattern_ = "*.*";
  std::vector<std::string> entries_;
  int index_ = -1;
};

// Whether a file name matches a pattern list such as "*.bmp;*.jpg;*.gif", as on Windows: without
// regard to case, "*" any run of characters, "?" any one character.
bool matches_pattern(const std::string& name, const std::string& patterns);

}  // namespace zel::toolkit
