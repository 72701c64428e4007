// The wallpaper change: the next picture of the program folder, composed onto a screen-sized
// canvas with the margin colour, stored as one bitmap and made the desktop wallpaper.
#include <array>
#include <span>

#include "core/zel_vazu.h"
#include "wallpaper/basVazu.h"

namespace zel {

namespace {

const char* const kPicturePatterns = "*.bmp;*.jpg;*.gif";

}  // namespace

void zel_vazu::vazu_c() {
  // 1. The picture list, read afresh.
  File1.set_path(folder_);
  File1.set_pattern(kPicturePatterns);
  File1.refresh(sys.files().list_folder(folder_));
  const std::int32_t n = File1.list_count();

  // 2. Nothing to show.
  if (n == 0) {
    sys.message_box(
        "画像がありません\r\nzel_vazu.exeのあるフォルダ… " + folder_ + " に\r\n壁紙にしたい画像を入れてください",
        platform::MsgButtons::Ok, platform::MsgIcon::None, kProgramName);
    return;
  }

  // 3. The new position: in about half of the changes a random other picture when random change is
  // on, otherwise the next one in order.
  sys.randomize();
  const int coin = static_cast<int>(2 * sys.rnd());
  std::int32_t p = 0;
  if (coin == 0 && form1.Option4.value()) {
    sys.randomize();
    for (int tries = 0;; ++tries) {
      p = static_cast<std::int32_t>(n * sys.rnd());
      if (p >= n) p = n - 1;  // guards a generator that returns 1.0
      if (tries > 10 || p != i) break;
    }
  } else {
    // A position left from an earlier list, beyond the end or below zero, wraps to the start.
    i = (i < 0 || i >= n - 1) ? 0 : i + 1;
    p = i;
  }
  i = p;
  File1.set_list_index(p);

  // 4. The picture; a file that is no picture ends the change here, the wallpaper untouched.
  const std::string picture_path = folder_ + "\\" + File1.file_name();
  Picture2.set_picture(sys.load_picture(picture_path));
  if (!Picture2.picture()) return;

  // 5.–6. A canvas the size of the screen.
  const platform::Size screen = sys.screen_pixels();
  const double d = screen.width, e = screen.height;
  Picture1.canvas().resize(screen.width, screen.height);

  // 7.–9. The picture at its own size, or fitted with its proportions kept, centred.
  double w = Picture2.picture()->width();
  double h = Picture2.picture()->height();
  if (form1.Option5.value()) {
    h = h * d / w;
    w = d;
    if (h > e) {
      w = w * e / h;
      h = e;
    }
  }
  const double x = (d - w) / 2, y = (e - h) / 2;

  // 10.–11. The margin colour over the whole canvas, then the picture.
  Picture1.canvas().fill(0, 0, screen.width - 1, screen.height - 1, bg_col.value_or(0));
  const bool drawn = Picture1.canvas().draw(*Picture2.picture(), x, y, w, h);
  Picture2.set_picture(nullptr);  // the decoded picture is not needed past drawing
  if (!drawn) return;

  // 12. The bitmap, replaced whole.
  const std::string bitmap_path = data_folder() + "\\zel_vazu.bmp";
  const auto header = Picture1.canvas().bmp_header();
  const auto& pixels = Picture1.canvas().image().data;
  const std::array<std::span<const std::uint8_t>, 2> parts{std::span<const std::uint8_t>(header),
                                                           std::span<const std::uint8_t>(pixels)};
  if (!sys.files().write_replace(bitmap_path, parts)) return;

  // 13.–14. The wallpaper, then the settings file.
  basVazu::set_vazu(sys, bitmap_path, "0");
  save_dat();
}

}  // namespace zel
