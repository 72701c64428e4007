#include "wallpaper/basVazu.h"

#include <algorithm>
#include <vector>

namespace zel::basVazu {

void set_vazu(platform::Platform& sys, const std::string& path, const std::string& tile) {
  write_reg_sz(sys, platform::HKEY_CURRENT_USER, "Control Panel\\Desktop", "TileWallpaper", tile);
  const std::uint32_t flags = platform::SPIF_UPDATEINIFILE | platform::SPIF_SENDWININICHANGE;
  // A folder name the ANSI code page cannot spell would reach the system as a different path, and
  // the call would still report success: such a path goes through the wide call instead.
  if (auto ansi = sys.to_ansi(path)) {
    sys.calls().SystemParametersInfoA(platform::SPI_SETDESKWALLPAPER, 0, *ansi, flags);
  } else {
    sys.calls().SystemParametersInfoW(platform::SPI_SETDESKWALLPAPER, 0, path, flags);
  }
}

void write_reg_sz(platform::Platform& sys, platform::HKey root, const std::string& subkey, const std::string& name,
                  const std::string& text) {
  platform::SystemCalls& calls = sys.calls();
  const std::string key_a = sys.to_ansi(subkey).value_or(subkey);
  const std::string name_a = sys.to_ansi(name).value_or(name);
  const std::string text_a = sys.to_ansi(text).value_or(text);
  platform::HKey key = 0;
  if (calls.RegOpenKeyExA(root, key_a, 0, platform::KEY_SET_VALUE, key) != 0) return;
  calls.RegSetValueExA(key, name_a, 0, platform::REG_SZ, reinterpret_cast<const std::uint8_t*>(text_a.c_str()),
                       static_cast<std::uint32_t>(text_a.size() + 1));
  calls.RegCloseKey(key);
}

std::optional<std::string> read_reg_sz(platform::Platform& sys, platform::HKey root, const std::string& subkey,
                                       const std::string& name) {
  platform::SystemCalls& calls = sys.calls();
  platform::HKey key = 0;
  if (calls.RegOpenKeyExA(root, sys.to_ansi(subkey).value_or(subkey), 0, platform::KEY_QUERY_VALUE, key) != 0) {
    return std::nullopt;
  }
  std::uint32_t type = 0;
  std::vector<std::uint8_t> bytes;
  const bool got = calls.RegQueryValueExA(key, sys.to_ansi(name).value_or(name), type, bytes) == 0;
  calls.RegCloseKey(key);
  if (!got || type != platform::REG_SZ) return std::nullopt;
  // The text ends at its first NUL, or with the bytes when it has none.
  std::string ansi(bytes.begin(), bytes.end());
  ansi.resize(std::min(ansi.find('\0'), ansi.size()));
  return sys.from_ansi(ansi);
}

}  // namespace zel::basVazu
