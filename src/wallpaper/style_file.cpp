/*
 * Converts two settings to file bytes and back, applying the same check in both directions so that
 * whatever is written can be read again.
 */
#include "wallpaper/style_file.h"

namespace zel::wallpaper {

namespace {

constexpr std::size_t kMaxValue = 64;

bool storable(const std::string& v) {
  if (v.empty() || v.size() > kMaxValue) return false;
  for (const char c : v) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and refused.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  }
  return true;
}

}  // namespace

std::vector<std::uint8_t> style_file_bytes(const UserStyle& kept) {
  std::string text;
  for (const std::string* v : {&kept.style, &kept.tile}) text += (storable(*v) ? *v : "0") + "\r\n";
  return {text.begin(), text.end()};
}

std::optional<UserStyle> read_style_file(const std::vector<std::uint8_t>& bytes) {
  const std::string text(bytes.begin(), bytes.end());
  const std::size_t first = text.find("\r\n");
  if (first == std::string::npos) return std::nullopt;
  const std::size_t second = text.find("\r\n", first + 2);
  // The second CR LF must end the file: for "10\r\n0\r\n", first is 2, second is 5, and 5 + 2
  // equals the size, 7.
  if (second == std::string::npos || second + 2 != text.size()) return std::nullopt;
  UserStyle kept{text.substr(0, first), text.substr(first + 2, second - first - 2)};
  if (!storable(kept.style) || !storable(kept.tile)) return std::nullopt;
  return kept;
}

}  // namespace zel::wallpaper
