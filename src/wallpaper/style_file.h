// The user's own wallpaper settings, kept while the program has those of a desk of several monitors
// set: the file "zel_style.dat" in the data folder, two lines of text each ending in CR LF, the
// user's WallpaperStyle and then their TileWallpaper, as the registry held them (each 1 to 64
// characters, no control characters). An empty file keeps nothing: the values have been given
// back. A file of any other form keeps nothing either.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zel::wallpaper {

struct UserStyle {
  std::string style;  // WallpaperStyle
  std::string tile;   // TileWallpaper
  bool operator==(const UserStyle&) const = default;
};

// The file's bytes for these values; a value the file cannot hold (empty, too long, with a control
// character) is written as "0", as the system reads it.
std::vector<std::uint8_t> style_file_bytes(const UserStyle& kept);

// The values the file's bytes keep; nullopt when it keeps none (empty, or of another form).
std::optional<UserStyle> read_style_file(const std::vector<std::uint8_t>& bytes);

}  // namespace zel::wallpaper
