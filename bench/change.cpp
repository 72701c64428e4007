#include "bench/change.h"

#include <array>
#include <chrono>
#include <span>

#include "picture/codecs/decoders.h"

namespace zel::bench {
namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// Hands decoding through to the real picture and times it, so the draw's own work is known.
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
  double seconds = 0;

 private:
  picture::LoadedPicture& p_;
};

}  // namespace

bool Changer::write_bitmap(const std::string& bitmap, Sync sync) {
  const auto header = canvas_.bmp_header();
  const auto& pixels = canvas_.image().data;
  const std::array<std::span<const std::uint8_t>, 2> parts{std::span<const std::uint8_t>(header),
                                                           std::span<const std::uint8_t>(pixels)};
  files_.flush_to_disk = sync == Sync::Fsync;
  return files_.write_replace(bitmap, parts);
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

  const picture::PictureRect at = picture::picture_rect(screen_w, screen_h, loaded->width(), loaded->height(), fit);

  t0 = Clock::now();
  canvas_.resize(screen_w, screen_h);
  canvas_.fill(0, 0, screen_w - 1, screen_h - 1, 0);
  t.fill = since(t0);

  TimedPicture timed(*loaded);
  t0 = Clock::now();
  if (!canvas_.draw(timed, at.x, at.y, at.w, at.h)) return false;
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
