#include "bench/change.h"

#include <chrono>

#include "picture/codecs/decoders.h"
#include "wallpaper/compose.h"

namespace zel::bench {
namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// Hands decoding through to the real picture and times it, so the draw's own work is known. Both
// ways of decoding go through: the whole picture, and its rows handed to the canvas as they come
// (then the resampling done on the decoder's thread, and what waits for the second thread, counts
// as decoding; what the second thread has left after the last row, as resampling).
class TimedPicture : public picture::LoadedPicture {
 public:
  explicit TimedPicture(picture::LoadedPicture& p) : p_(p) {}
  int width() const override { return p_.width(); }
  int height() const override { return p_.height(); }
  bool decode(int want_w, int want_h, picture::Pixels& out) override {
    const auto t0 = Clock::now();
    const bool ok = p_.decode(want_w, want_h, out);
    seconds += since(t0);
    return ok;
  }
  bool decode_rows(int want_w, int want_h, std::uint32_t background, picture::RowSink& sink) override {
    const auto t0 = Clock::now();
    const bool ok = p_.decode_rows(want_w, want_h, background, sink);
    seconds += since(t0);
    return ok;
  }
  double seconds = 0;

 private:
  picture::LoadedPicture& p_;
};

}  // namespace

bool Changer::write_bitmap(const std::string& bitmap, Sync sync) {
  // Set at every call, since files_ keeps the flag of the call before.
  files_.flush_to_disk = sync == Sync::Fsync;
  return wallpaper::store_canvas(files_, canvas_, bitmap);
}

bool Changer::change(const std::string& picture, const std::string& bitmap, int screen_w, int screen_h, bool fit,
                     Sync sync, StageTimes* times) {
  StageTimes t;
  auto t0 = Clock::now();
  if (!files_.read(picture, bytes_)) return false;
  auto loaded = picture::codecs::open_picture(std::move(bytes_));
  bytes_ = {};
  if (!loaded) return false;
  t.read = since(t0);

  t0 = Clock::now();
  constexpr std::uint32_t kMargin = 0;  // black, as at the first start
  wallpaper::clear_canvas(canvas_, {screen_w, screen_h}, kMargin);
  t.fill = since(t0);

  // Without `times`, the picture is drawn as it is, not through the timing wrapper: whatever way the
  // canvas takes a picture's pixels, the change timed is the program's own.
  TimedPicture timed(*loaded);
  t0 = Clock::now();
  if (!wallpaper::draw_centred(canvas_, times ? timed : *loaded, fit, kMargin)) return false;
  const double draw = since(t0);
  t.decode = timed.seconds;
  t.resample = draw - timed.seconds;
  loaded.reset();

  t0 = Clock::now();
  if (!write_bitmap(bitmap, sync)) return false;
  t.write = since(t0);
  if (times) *times = t;
  return true;
}

}  // namespace zel::bench
