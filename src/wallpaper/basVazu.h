// The two desktop routines: making a bitmap the wallpaper, and writing a registry string.
#pragma once

#include <optional>
#include <string>

#include "platform/platform.h"

namespace zel::basVazu {

// Makes the bitmap at path the desktop wallpaper; tile is stored as the tiling setting ("0" or "1").
void set_vazu(platform::Platform& sys, const std::string& path, const std::string& tile);

// Stores text as the string value `name` under `subkey` of the open root key.
void write_reg_sz(platform::Platform& sys, platform::HKey root, const std::string& subkey, const std::string& name,
                  const std::string& text);

// The string value `name` under `subkey` of the open root key, as text; nullopt when there is none.
std::optional<std::string> read_reg_sz(platform::Platform& sys, platform::HKey root, const std::string& subkey,
                                       const std::string& name);

}  // namespace zel::basVazu
