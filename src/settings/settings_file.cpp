// The settings file "zel_vazu.dat": ten 32-bit little-endian integers.
//
//   offset  0  picture position i
//           4  minute count count_t
//           8  interval count_t2
//          12  timed change: 1 on, 0 off
//          16  the slider's value
//          20  red, 24 green, 28 blue of the margin colour
//          32  random change: 0 on, 1 off
//          36  fit to screen: 0 on, 1 off
//
// Bytes beyond the first 40 belong to nobody here and are kept as they are.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/zel_vazu.h"

namespace zel {

namespace {

constexpr std::size_t kFields = 10;
constexpr std::size_t kSize = kFields * 4;

void put32(std::vector<std::uint8_t>& b, std::size_t field, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (std::size_t k = 0; k < 4; ++k) b[field * 4 + k] = static_cast<std::uint8_t>(u >> (8 * k));
}

// Hands out the fields of a file one by one, in file order. A field the file is too short to hold
// is not there: reading it fails, it is never made up as zero.
class FieldReader {
 public:
  explicit FieldReader(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
  bool next(std::int32_t& v) {
    if (at_ + 4 > bytes_.size()) return false;
    std::uint32_t u = 0;
    for (std::size_t k = 0; k < 4; ++k) u |= static_cast<std::uint32_t>(bytes_[at_ + k]) << (8 * k);
    at_ += 4;
    v = static_cast<std::int32_t>(u);
    return true;
  }

 private:
  const std::vector<std::uint8_t>& bytes_;
  std::size_t at_ = 0;
};

// The file writes its three switches two ways: the timed change as 1 for on, the random change and
// the fit as 0 for on.
std::int32_t one_when_on(bool on) { return on ? 1 : 0; }
std::int32_t zero_when_on(bool on) { return on ? 0 : 1; }
bool on_when_not_zero(std::int32_t v) { return v != 0; }
bool on_when_zero(std::int32_t v) { return v == 0; }

bool is_interval(std::int32_t v) { return v >= kMinInterval && v <= kMaxInterval; }
bool is_colour_part(std::int32_t v) { return v >= 0 && v <= 255; }

}  // namespace

void zel_vazu::save_dat() {
  const std::string path = data_folder() + "\\zel_vazu.dat";
  auto failed = [this] {
    sys.message_box("環境ファイルのセーブに失敗しました", platform::MsgButtons::Ok, platform::MsgIcon::None,
                    kProgramName);
  };

  // The old file, so that whatever follows the ten values survives; a missing file starts empty,
  // a file that is there but cannot be read is a failure (writing would lose its tail).
  std::vector<std::uint8_t> bytes;
  if (!sys.files().read(path, bytes)) {
    if (sys.files().exists(path)) {
      failed();
      return;
    }
    bytes.clear();
  }
  if (bytes.size() < kSize) bytes.resize(kSize, 0);

  const std::uint32_t col = bg_col.value_or(0);
  bg_r = static_cast<std::int32_t>(col & 255);
  bg_g = static_cast<std::int32_t>((col / 256) & 255);
  bg_b = static_cast<std::int32_t>((col / 65536) & 255);

  const std::array<std::int32_t, kFields> values{
      i,                                       // the picture position
      count_t,                                 // the minute count
      count_t2,                                // the interval
      one_when_on(form1.timer_on()),           // timed change
      form1.HScroll1.value(),                  // the slider
      bg_r,                                    // the margin colour
      bg_g,                                    //
      bg_b,                                    //
      zero_when_on(form1.random_change_on()),  // random change
      zero_when_on(form1.fit_on()),            // fit to the screen
  };
  for (std::size_t f = 0; f < kFields; ++f) put32(bytes, f, values[f]);

  const std::array<std::span<const std::uint8_t>, 1> parts{std::span<const std::uint8_t>(bytes)};
  if (!sys.files().write_replace(path, parts)) failed();
}

void zel_vazu::load_dat() {
  // The first start: the data folder is new, there is nothing to read.
  if (sys.files().make_folder(data_folder())) {
    sys.message_box("zelフォルダを作成しました", platform::MsgButtons::Ok, platform::MsgIcon::None, kProgramName);
    return;
  }

  i = 0;
  // A missing file reads as an empty one. Anything that fails from here on ends the reading
  // quietly; what was applied before stays applied.
  std::vector<std::uint8_t> bytes;
  if (!sys.files().read(data_folder() + "\\zel_vazu.dat", bytes)) return;
  FieldReader in(bytes);
  std::int32_t v = 0;

  // The picture position. A negative one is kept: the next change starts the list over from 0.
  if (!in.next(v)) return;
  i = v;

  // The minute count, kept as read: a count above the interval changes at the first tick.
  if (!in.next(v)) return;
  count_t = v;

  // The interval. Only 1 to 180 minutes can be set on the slider; anything else (a zero would
  // change the wallpaper at every minute) is a damaged file and ends the reading here.
  if (!in.next(v) || !is_interval(v)) return;
  count_t2 = v;

  // Timed change on or off; selecting runs the switch's own handling.
  if (!in.next(v)) return;
  form1.set_timer_on(on_when_not_zero(v));

  // The slider. A value it cannot take is refused and ends the reading; a new value runs the
  // new-interval handling, which starts the count again.
  if (!in.next(v) || !form1.HScroll1.set_value(v)) return;

  // The margin colour, one component at a time; a component outside 0 to 255 ends the reading.
  if (!in.next(v) || !is_colour_part(v)) return;
  bg_r = v;
  if (!in.next(v) || !is_colour_part(v)) return;
  bg_g = v;
  if (!in.next(v) || !is_colour_part(v)) return;
  bg_b = v;
  bg_col = static_cast<std::uint32_t>(bg_r + bg_g * 256 + bg_b * 65536);
  form1.Picture1.set_back_color(*bg_col);

  // Random change, then fit to the screen.
  if (!in.next(v)) return;
  form1.set_random_change_on(on_when_zero(v));
  if (!in.next(v)) return;
  form1.set_fit_on(on_when_zero(v));
}

}  // namespace zel
