/*
 * Changes the state of controls, tells their peers what changed and runs the program's handlers. A
 * setter stores the new value before it calls notify, and a change handler runs last, so it finds
 * the control already up to date. Input comes back through the user_* functions into the same
 * state. A text box also pulls from its peer before its text or selection is read or changed, as
 * the user may have typed since. Without a peer, notify and pull do nothing and the state still
 * changes.
 */
#include "toolkit/controls.h"

#include <algorithm>
#include <utility>

#include "text/utf8.h"

namespace zel::toolkit {

void Control::set_caption(const std::string& text) {
  if (caption_ == text) return;
  caption_ = text;
  notify(Prop::Caption);
}

void Control::set_bounds(Bounds b) {
  bounds_ = b;
  notify(Prop::Bounds);
}

void Control::move(int left, int top) {
  bounds_.left = left;
  bounds_.top = top;
  notify(Prop::Bounds);
}

void Control::set_tooltip(const std::string& text) {
  tooltip_ = text;
  notify(Prop::ToolTip);
}

void Control::set_font(const Font& f) {
  font_ = f;
  notify(Prop::Font);
}

void Control::set_focus() {
  // Recorded even when there is no peer to take the focus.
  if (window_) window_->focused_ = this;
  if (peer_) peer_->focus();
}

bool Control::tab_stop() const {
  switch (kind_) {
    case Kind::Button:
    case Kind::Slider:
    case Kind::TextBox:
      return true;
    case Kind::OptionButton:
      return static_cast<const OptionButton*>(this)->value();
    default:
      return false;
  }
}

bool Control::group_start() const {
  if (kind_ != Kind::OptionButton) return true;
  const auto group = static_cast<const OptionButton*>(this)->group();
  // A button in no window has an empty group and counts as its own start.
  return group.empty() || group.front() == this;
}

// The window becomes its own window() but stays out of controls_, so loops over the controls never
// meet the window itself.
Window::Window(std::string name) : Control(Kind::Window, std::move(name)) { adopt(*this, nullptr); }

void Window::adopt(Control& c, Control* container) {
  c.window_ = this;
  c.container_ = container;
  // Only the pointer is kept: the caller owns the control and must keep it alive while the window
  // uses the list. The order of these calls is the tab order.
  if (&c != this) controls_.push_back(&c);
}

void Window::show() {
  if (visible_) return;
  visible_ = true;
  notify(Prop::Visible);
}

void Window::hide() {
  if (!visible_) return;
  visible_ = false;
  notify(Prop::Visible);
}

Control* Window::next_tab_stop(const Control* from, bool backward) const {
  const auto n = static_cast<std::ptrdiff_t>(controls_.size());
  if (n == 0) return nullptr;
  const auto at = std::find(controls_.begin(), controls_.end(), from) - controls_.begin();
  // Adding n - 1 modulo n steps back by one without k ever going negative.
  const std::ptrdiff_t step = backward ? n - 1 : 1;
  // From no control (at == n), the first step lands on the first control, or backward on the last.
  std::ptrdiff_t k = at < n ? at : (backward ? 0 : n - 1);
  // The last of the n steps comes back to the start: with 4 controls and at 1, forward looks at 2,
  // 3, 0, 1. A lone tab stop therefore returns itself.
  for (std::ptrdiff_t i = 0; i < n; ++i) {
    k = (k + step) % n;
    if (controls_[k]->tab_stop()) return controls_[k];
  }
  return nullptr;
}

void Window::user_close() {
  // True from the query keeps the window, and on_unload is not run. Nothing here hides the window;
  // that is left to the handler.
  if (on_query_unload && on_query_unload()) return;
  if (on_unload) on_unload();
}

void OptionButton::set_value(bool v) {
  // Clearing a button runs no click handling and may leave its frame with no selection.
  if (!v) {
    if (value_) {
      value_ = false;
      notify(Prop::Checked);
    }
    return;
  }
  if (value_) return;
  // The other buttons of the same frame give up their selection first.
  if (Window* w = window()) {
    for (Control* c : w->controls()) {
      if (c != this && c->kind() == Kind::OptionButton && c->container() == container()) {
        // With false the call only clears, so it neither recurses further nor runs the other
        // button's on_click.
        static_cast<OptionButton*>(c)->set_value(false);
      }
    }
  }
  value_ = true;
  notify(Prop::Checked);
  if (on_click) on_click();
}

// Buttons added without a container share the null one and so form one group within their window.
std::vector<OptionButton*> OptionButton::group() const {
  std::vector<OptionButton*> out;
  if (Window* w = window()) {
    for (Control* c : w->controls())
      if (c->kind() == Kind::OptionButton && c->container() == container())
        out.push_back(static_cast<OptionButton*>(c));
  }
  return out;
}

void OptionButton::user_arrow(int key) {
  const bool backward = key == kKeyLeft || key == kKeyUp;
  if (!backward && key != kKeyRight && key != kKeyDown) return;
  const auto buttons = group();
  const auto n = static_cast<std::ptrdiff_t>(buttons.size());
  const auto at = std::find(buttons.begin(), buttons.end(), this) - buttons.begin();
  // A button in no window gets an empty group, where at and n are both 0; a lone button has
  // nowhere to go.
  if (n < 2 || at == n) return;
  OptionButton* next = buttons[(at + (backward ? n - 1 : 1)) % n];
  // Selected before it takes the focus: the focus never lands on a button that is not selected.
  next->set_value(true);
  next->set_focus();
}

bool Slider::set_value(int v) {
  if (v < min_ || v > max_) return false;
  // The value already held is accepted, but neither peer nor handler hears of it.
  if (v == value_) return true;
  value_ = v;
  notify(Prop::Value);
  if (on_change) on_change();
  return true;
}

void Slider::set_range(int min, int max, int small_step, int large_step) {
  min_ = min;
  max_ = max;
  small_ = small_step;
  large_ = large_step;
  // Needs min no greater than max, as std::clamp does. A value of 50 under a new range 0 to 10
  // becomes 10, without running on_change.
  value_ = std::clamp(value_, min_, max_);
  notify(Prop::Value);
}

void Timer::set_interval(int ms) {
  if (interval_ == ms) return;
  interval_ = ms;
  notify(Prop::Timer);
}

void Timer::set_enabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  notify(Prop::Timer);
}

void Timer::user_tick() {
  // A tick that arrives after the timer was disabled is dropped.
  if (enabled_ && on_tick) on_tick();
}

void Button::set_icon(const std::string& name) {
  icon_ = name;
  notify(Prop::Picture);
}

const std::string& TextBox::text() const {
  // If the peer answers with user_edit and the text differs, on_change runs inside this read.
  pull();
  return text_;
}

void TextBox::set_text(const std::string& t) {
  // Brings in what was typed, so that the comparison below is with the text the box really holds.
  pull();
  const bool changed = text_ != t;
  text_ = t;
  sel_start_ = 0;
  sel_length_ = 0;
  notify(Prop::Caption);
  if (changed && on_change) on_change();
}

int TextBox::sel_start() const {
  pull();
  return sel_start_;
}

int TextBox::sel_length() const {
  pull();
  return sel_length_;
}

void TextBox::set_selection(int start, int length) {
  pull();
  const int n = text::utf8::length(text_);
  sel_start_ = std::clamp(start, 0, n);
  // Limited by what is left after the start: in a text of 5 characters, start 3 and length 9
  // select 2.
  sel_length_ = std::clamp(length, 0, n - sel_start_);
  notify(Prop::Selection);
}

void TextBox::replace_selection(const std::string& t) {
  pull();
  const std::size_t from = text::utf8::offset(text_, sel_start_);
  // The selection counts characters, but replace needs bytes. In "aéb" with start 1 and length 1,
  // from is 1 and to is 3, since é takes two bytes.
  const std::size_t to = text::utf8::offset(text_, sel_start_ + sel_length_);
  text_.replace(from, to - from, t);
  sel_start_ += text::utf8::length(t);
  sel_length_ = 0;
  notify(Prop::Caption);
  notify(Prop::Selection);
  // Inserting nothing at the caret is no change. Replacing a selection by the same text still
  // counts as one, unlike in set_text.
  if ((to != from || !t.empty()) && on_change) on_change();
}

// Sends no notify, since the text comes from the peer. A report that only moves the selection does
// not run on_change.
void TextBox::user_edit(const std::string& t, int sel_start, int sel_length) {
  // A peer reports the box's text and selection whenever asked, changed or not.
  const bool changed = text_ != t;
  text_ = t;
  const int n = text::utf8::length(text_);
  sel_start_ = std::clamp(sel_start, 0, n);
  sel_length_ = std::clamp(sel_length, 0, n - sel_start_);
  if (changed && on_change) on_change();
}

void PictureHolder::set_back_color(std::uint32_t c) {
  back_color_ = c;
  has_back_color_ = true;
  notify(Prop::BackColor);
}

void PictureHolder::set_icon(const std::string& name) {
  icon_ = name;
  notify(Prop::Picture);
}

// Frees the picture held before, so pointers obtained from picture() end here.
void PictureHolder::set_picture(std::unique_ptr<picture::LoadedPicture> p) { picture_ = std::move(p); }

namespace {

// Bytes of multi-byte UTF-8 characters lie outside A to Z and pass unchanged.
char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Wildcard match without regard to ASCII case; "?" takes one whole character.
bool wild(const std::string& s, std::size_t si, const std::string& p, std::size_t pi) {
  // The place after the latest star, and where in the name its run ends. npos means no star yet.
  std::size_t star_p = std::string::npos, star_s = 0;
  while (si < s.size()) {
    if (pi < p.size() && p[pi] == '*') {
      star_p = ++pi;
      star_s = si;
    } else if (pi < p.size() && p[pi] == '?') {
      si = text::utf8::next(s, si);
      ++pi;
    } else if (pi < p.size() && fold(p[pi]) == fold(s[si])) {
      ++si;
      ++pi;
    } else if (star_p != std::string::npos) {
      // On a mismatch the latest star takes one more character and the rest is tried again. For
      // "a.b.bmp" and "*.bmp", ".b" fits at byte 1 but "." is not "m"; the star grows until ".bmp"
      // fits at byte 3.
      pi = star_p;
      si = star_s = text::utf8::next(s, star_s);
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}

}  // namespace

namespace {

// The patterns of a list such as "*.bmp;*.jpg;*.gif", each on its own; "*.*" matches every name,
// with or without a dot, as on Windows.
std::vector<std::string> split_patterns(const std::string& patterns) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // Reaching size() still adds an empty last piece, which matches_any skips. Spaces are kept as
  // part of a pattern.
  while (start <= patterns.size()) {
    std::size_t end = patterns.find(';', start);
    if (end == std::string::npos) end = patterns.size();
    out.push_back(patterns.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

bool matches_any(const std::string& name, const std::vector<std::string>& patterns) {
  for (const std::string& one : patterns) {
    if (one == "*.*" || (!one.empty() && wild(name, 0, one, 0))) return true;
  }
  return false;
}

}  // namespace

bool matches_pattern(const std::string& name, const std::string& patterns) {
  return matches_any(name, split_patterns(patterns));
}

void FileList::refresh(const std::vector<std::string>& names_in_folder) {
  // The folder may hold thousands of names and is read at every change: the patterns are split
  // once, and each name is folded once for the ordering.
  const std::vector<std::string> patterns = split_patterns(pattern_);
  std::vector<std::pair<std::string, const std::string*>> keyed;
  for (const auto& n : names_in_folder) {
    if (!matches_any(n, patterns)) continue;
    std::string key = n;
    for (char& c : key) c = fold(c);
    // Points into names_in_folder, which must stay unchanged until the names are copied below.
    keyed.emplace_back(std::move(key), &n);
  }
  // By name, as the list shows them: without regard to case first (a name that is the start of
  // another comes before it), then byte order for a stable tie.
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    return *a.second < *b.second;
  });
  entries_.clear();
  entries_.reserve(keyed.size());
  for (const auto& k : keyed) entries_.push_back(*k.second);
  // The old index could now stand for another name, so the selection is dropped.
  index_ = -1;
}

std::string FileList::file_name() const {
  // set_list_index stores any number, so the range is checked here.
  if (index_ < 0 || index_ >= list_count()) return {};
  return entries_[index_];
}

}  // namespace zel::toolkit
