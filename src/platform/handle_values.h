// The program's 32-bit handles and the system's pointer-sized ones.
//
// The program keeps window, icon and registry key handles as opaque 32-bit values, as its tray record
// and its system calls have them. Windows gives these handles 32 significant bits in 32- and 64-bit
// processes alike: a 64-bit process sees them sign-extended (the predefined registry roots such as
// HKEY_CURRENT_USER, 0x80000001, are 0xFFFFFFFF80000001 there). The conversions below follow that
// rule and never truncate: a value that is not the sign extension of its low 32 bits has no 32-bit
// form, and is refused.
#pragma once

#include <cstdint>
#include <optional>

namespace zel::platform {

// The 32-bit form of a system handle; nullopt when the handle has more than 32 significant bits.
constexpr std::optional<std::uint32_t> program_handle(std::intptr_t h) {
  const auto low = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uintptr_t>(h)));
  if (static_cast<std::intptr_t>(low) != h) return std::nullopt;
  return static_cast<std::uint32_t>(low);
}

// The system's pointer-sized value of a 32-bit handle: sign-extended.
constexpr std::intptr_t system_handle(std::uint32_t h) {
  return static_cast<std::intptr_t>(static_cast<std::int32_t>(h));
}

}  // namespace zel::platform
