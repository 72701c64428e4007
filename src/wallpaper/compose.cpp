/*
 * Composes a wallpaper on the caller's canvas, which carries the result from step to step: sizing
 * and clearing, then drawing, then writing it out as a bitmap.
 */
#include "wallpaper/compose.h"

#include <array>
#include <span>

namespace zel::wallpaper {

void clear_canvas(picture::Canvas& canvas, platform::Size screen, std::uint32_t margin) {
  canvas.resize(screen.width, screen.height);
  canvas.fill(0, 0, screen.width - 1, screen.height - 1, margin);
}

bool draw_centred(picture::Canvas& canvas, picture::LoadedPicture& picture, bool fit, std::uint32_t margin) {
  // The picture is placed by the canvas's current size, so clear_canvas has to run first.
  const picture::Image& image = canvas.image();
  const picture::PictureRect at =
      picture::picture_rect(image.width, image.height, picture.width(), picture.height(), fit);
  return canvas.draw(picture, at.x, at.y, at.w, at.h, margin);
}

bool store_canvas(platform::Files& files, const picture::Canvas& canvas, const std::string& path) {
  const auto header = canvas.bmp_header();
  const auto& pixels = canvas.image().data;
  // The spans only view their bytes, so header must live until the write returns.
  const std::array<std::span<const std::uint8_t>, 2> parts{std::span<const std::uint8_t>(header),
                                                           std::span<const std::uint8_t>(pixels)};
  return files.write_replace(path, parts);
}

}  // namespace zel::wallpaper
