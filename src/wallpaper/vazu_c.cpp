// The wallpaper change: the next picture of the program folder, composed onto a screen-sized
// canvas with the margin colour, stored as one bitmap and made the desktop wallpaper. On a desk of
// several monitors the canvas covers the desk and each monitor shows the picture composed for it
// (wallpaper/desk.h); when the desk changes, the current picture is composed again for it.
#include <algorithm>
#include <array>
#include <new>
#include <span>
#include <utility>

#include "core/zel_vazu.h"
#include "wallpaper/basVazu.h"
#include "wallpaper/compose.h"
#include "wallpaper/desk.h"

namespace zel {

namespace {

// JPEG photos are saved under each of the names it has (".jpeg", ".jpe", ".jfif" beside ".jpg"), and
// downloaded wallpapers and screenshots are PNG or WebP: one list takes them all, in its one order.
// What a file is, its first bytes tell.
const char* const kPicturePatterns = "*.bmp;*.jpg;*.gif;*.jpeg;*.jpe;*.jfif;*.png;*.webp;*.avif;*.jxl";
const char* const kDesktopKey = "Control Panel\\Desktop";

// The canvas is needed only until its bitmap is stored: the next change, and the desk's composition
// after a display change, compose it again from the picture file. It is given back when the change
// ends, however it ends, so that between changes the program holds no screen (or desk) of pixels: a
// desk of three 4K monitors is 75 MB, and kept it would stay after the desk became one monitor.
class CanvasGoesAtTheEnd {
 public:
  explicit CanvasGoesAtTheEnd(picture::Canvas& canvas) : canvas_(canvas) {}
  CanvasGoesAtTheEnd(const CanvasGoesAtTheEnd&) = delete;
  CanvasGoesAtTheEnd& operator=(const CanvasGoesAtTheEnd&) = delete;
  ~CanvasGoesAtTheEnd() { canvas_.release(); }

 private:
  picture::Canvas& canvas_;
};

}  // namespace

void zel_vazu::vazu_c() {
  // Memory that cannot be had anywhere in the change (the picture file, its decoder, the canvas)
  // ends the change quietly, as a picture that does not load does; the program goes on.
  try {
    change_wallpaper();
  } catch (const std::bad_alloc&) {
    Picture2.set_picture(nullptr);
  }
}

void zel_vazu::change_wallpaper() {
  const std::int32_t count = read_picture_list();
  if (count == 0) {
    sys.message_box(
        "画像がありません\r\nzel_vazu.exeのあるフォルダ… " + folder_ + " に\r\n壁紙にしたい画像を入れてください",
        platform::MsgButtons::Ok, platform::MsgIcon::None, kProgramName);
    return;
  }
  choose_next_position(count);
  const CanvasGoesAtTheEnd canvas_goes(Picture1.canvas());
  // A file that is no picture, or that turns out broken while drawn, ends the change with the
  // wallpaper untouched; so does a bitmap that cannot be written.
  if (!load_chosen_picture() || !compose_canvas()) return;
  const std::string bitmap_path = data_folder() + "\\zel_vazu.bmp";
  if (!store_bitmap(bitmap_path)) return;
  current_picture_ = File1.file_name();
  // The wallpaper, then the settings file with the new position.
  set_wallpaper(bitmap_path);
  save_dat();
}

// The picture list, read afresh from the program folder; how many pictures it holds.
std::int32_t zel_vazu::read_picture_list() {
  File1.set_path(folder_);
  File1.set_pattern(kPicturePatterns);
  File1.refresh(sys.files().list_folder(folder_));
  return File1.list_count();
}

// The new position, kept in `i` and selected in the list: in about half of the changes a random
// other picture when random change is on, otherwise the next one in order.
void zel_vazu::choose_next_position(std::int32_t count) {
  sys.randomize();
  const int coin = static_cast<int>(2 * sys.rnd());
  std::int32_t p = 0;
  if (coin == 0 && form1.random_change_on()) {
    sys.randomize();
    for (int tries = 0;; ++tries) {
      p = static_cast<std::int32_t>(count * sys.rnd());
      if (p >= count) p = count - 1;  // guards a generator that returns 1.0
      if (tries > 10 || p != i) break;
    }
  } else {
    // A position left from an earlier list, beyond the end or below zero, wraps to the start.
    i = (i < 0 || i >= count - 1) ? 0 : i + 1;
    p = i;
  }
  i = p;
  File1.set_list_index(p);
}

// The picture at the chosen position into Picture2; false when the file is no picture.
bool zel_vazu::load_chosen_picture() {
  Picture2.set_picture(sys.load_picture(folder_ + "\\" + File1.file_name()));
  return Picture2.picture() != nullptr;
}

// A canvas the size of the screen, the margin colour over all of it, then the picture at its own
// size or fitted with its proportions kept, centred. On a desk of several monitors, the same for
// each monitor in its part of the desk's canvas. The decoded picture is let go right after
// drawing; false when it could not be decoded.
bool zel_vazu::compose_canvas() {
  const std::vector<platform::Monitor> monitors = sys.monitors();
  composed_for_ = monitors;
  const desk::Layout desk = desk::layout(monitors, desk_rule());
  several_ = desk.several;
  rule_ = desk.rule;
  if (desk.several) return compose_desk(monitors, desk);
  wallpaper::clear_canvas(Picture1.canvas(), sys.screen_pixels(), bg_col.value_or(0));
  const bool drawn =
      wallpaper::draw_centred(Picture1.canvas(), *Picture2.picture(), form1.fit_on(), bg_col.value_or(0));
  Picture2.set_picture(nullptr);
  return drawn;
}

// Several monitors: one canvas for the desk, the margin colour wherever no monitor shows it, and
// every monitor's part composed as if it were the screen. The picture is decoded once, for the
// largest size a monitor draws it at, and resampled for each as its rows come.
bool zel_vazu::compose_desk(const std::vector<platform::Monitor>& monitors, const desk::Layout& desk) {
  picture::Canvas& canvas = Picture1.canvas();
  // A desk's canvas may be more than the memory at hand (a 32-bit process): the change ends there,
  // the wallpaper as it was.
  try {
    canvas.resize(desk.width, desk.height);
  } catch (const std::bad_alloc&) {
    canvas.resize(0, 0);
    Picture2.set_picture(nullptr);
    return false;
  }
  canvas.fill(0, 0, desk.width - 1, desk.height - 1, bg_col.value_or(0));
  picture::LoadedPicture& picture = *Picture2.picture();
  std::vector<picture::Placement> placements;
  for (const desk::Piece& piece : desk.pieces) {
    const platform::Monitor& m = monitors[piece.monitor];
    placements.push_back({picture::picture_rect(m.width, m.height, picture.width(), picture.height(), form1.fit_on()),
                          picture::View{piece.x - piece.from_x, piece.y - piece.from_y, piece.from_x, piece.from_y,
                                        piece.from_x + piece.width, piece.from_y + piece.height}});
  }
  const bool drawn = canvas.draw(picture, placements, bg_col.value_or(0));
  Picture2.set_picture(nullptr);
  return drawn;
}

// The canvas as one bitmap file, replaced whole.
bool zel_vazu::store_bitmap(const std::string& bitmap_path) {
  return wallpaper::store_canvas(sys.files(), Picture1.canvas(), bitmap_path);
}

// Makes the stored bitmap the wallpaper. One monitor: not tiled, the style untouched. Several: tiled
// from the primary's corner with the style "0" (centred or tiled) on Windows 7, spanned over the
// desk (style "22", not tiled) on Windows 8 and later; the user's own values are kept in the style
// file meanwhile and given back when the desk is one monitor again.
void zel_vazu::set_wallpaper(const std::string& bitmap_path) {
  const bool spanned = several_ && rule_ == desk::Rule::Span;
  if (several_) {
    keep_user_style();
    basVazu::write_reg_sz(sys, platform::HKEY_CURRENT_USER, kDesktopKey, "WallpaperStyle", spanned ? "22" : "0");
  } else {
    give_back_user_style();
  }
  basVazu::set_vazu(sys, bitmap_path, several_ && !spanned ? "1" : "0");
}

// What an earlier run kept comes first (the registry holds the program's values then); otherwise
// the registry's values go to the file before the program writes its own, so that whatever ends
// the program in between, the user's values are in one of them. A value not stored counts as "0",
// as the system reads it. A style file that is there but cannot be read is left as it is, and one
// that cannot be written leaves the values in memory only: given back while the program runs.
void zel_vazu::keep_user_style() {
  if (user_style_) return;
  const std::string path = style_file_path();
  std::vector<std::uint8_t> bytes;
  const bool read = sys.files().read(path, bytes);
  if (read && (user_style_ = wallpaper::read_style_file(bytes))) return;
  auto value = [this](const char* name) {
    return basVazu::read_reg_sz(sys, platform::HKEY_CURRENT_USER, kDesktopKey, name).value_or("0");
  };
  // As the file holds them, so that what is given back is the same whether it comes from memory or
  // from the file at the next start.
  user_style_ = wallpaper::read_style_file(
      wallpaper::style_file_bytes(wallpaper::UserStyle{value("WallpaperStyle"), value("TileWallpaper")}));
  style_file_unread_ = !read && sys.files().exists(path);
  if (style_file_unread_) {
    sys.debug_line("the wallpaper style file " + path + " could not be read; it is left as it is");
    return;
  }
  const std::vector<std::uint8_t> kept = wallpaper::style_file_bytes(*user_style_);
  const std::array<std::span<const std::uint8_t>, 1> parts{std::span<const std::uint8_t>(kept)};
  if (!sys.files().write_replace(path, parts)) {
    sys.debug_line("the wallpaper style could not be kept in " + path + "; it is given back while the program runs");
  }
}

// The registry first, then the file emptied: a file left full gives the same values back again. A
// file that could not be read is left for the next start to give back what it keeps.
void zel_vazu::give_back_user_style() {
  if (!user_style_) return;
  basVazu::write_reg_sz(sys, platform::HKEY_CURRENT_USER, kDesktopKey, "WallpaperStyle", user_style_->style);
  basVazu::write_reg_sz(sys, platform::HKEY_CURRENT_USER, kDesktopKey, "TileWallpaper", user_style_->tile);
  user_style_.reset();
  if (std::exchange(style_file_unread_, false)) return;
  const std::array<std::span<const std::uint8_t>, 1> parts{std::span<const std::uint8_t>()};
  if (!sys.files().write_replace(style_file_path(), parts)) {
    sys.debug_line("the wallpaper style file " + style_file_path() +
                   " could not be emptied; the next start gives the values back again");
  }
}

// On one monitor, what an earlier run kept is given back at once, whether a picture is set or not.
// On several the file is read at the first change, which keeps using it. A missing, empty or
// broken file keeps nothing.
void zel_vazu::take_up_user_style() {
  if (desk::layout(sys.monitors(), desk_rule()).several) return;
  std::vector<std::uint8_t> bytes;
  if (!sys.files().read(style_file_path(), bytes)) return;
  user_style_ = wallpaper::read_style_file(bytes);
  give_back_user_style();
}

void zel_vazu::display_changed() {
  // Every message of a burst (one a monitor, one a setting) starts the wait again, so the burst
  // ends in one composition.
  Timer3.set_enabled(false);
  Timer3.set_enabled(true);
}

void zel_vazu::Timer3_Timer() {
  // Never inside a message box or the colour dialog, nor the change that opened one: the first
  // tick after it has closed.
  if (sys.in_modal()) return;
  Timer3.set_enabled(false);
  recompose();
}

void zel_vazu::recompose() {
  // Nothing on the desktop yet, or the desk is as the picture was composed for.
  if (current_picture_.empty() || sys.monitors() == composed_for_) return;
  const CanvasGoesAtTheEnd canvas_goes(Picture1.canvas());
  // A picture that has gone or no longer loads leaves the wallpaper as it is.
  Picture2.set_picture(sys.load_picture(folder_ + "\\" + current_picture_));
  if (!Picture2.picture() || !compose_canvas()) return;
  const std::string bitmap_path = data_folder() + "\\zel_vazu.bmp";
  if (store_bitmap(bitmap_path)) set_wallpaper(bitmap_path);
}

}  // namespace zel
