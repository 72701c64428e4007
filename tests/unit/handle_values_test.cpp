// The 32-bit handle form the program keeps against the system's pointer-sized handles.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/handle_values.h"

namespace zel::platform {
namespace {

static_assert(sizeof(std::intptr_t) == 8, "the 64-bit rule is checked in a 64-bit process");

struct HandleCase {
  std::intptr_t system;                  // as a 64-bit process sees it
  std::optional<std::uint32_t> program;  // the 32-bit form, if it has one
};

TEST(HandleValues, TheProgramsFormKeepsThirtyTwoSignificantBitsAndRefusesMore) {
  const HandleCase cases[] = {
      {0, 0u},
      {0x0001'0020, 0x0001'0020u},                                           // a typical window handle
      {0x7FFF'FFFF, 0x7FFF'FFFFu},                                           // largest positive
      {-1, 0xFFFF'FFFFu},                                                    // HWND_TOPMOST
      {static_cast<std::intptr_t>(0xFFFF'FFFF'8000'0001ull), 0x8000'0001u},  // HKEY_CURRENT_USER
      {static_cast<std::intptr_t>(0xFFFF'FFFF'8000'0000ull), 0x8000'0000u},
      {0x8000'0000, std::nullopt},    // bit 31 set without the sign extension
      {0x1'0000'0020, std::nullopt},  // a significant bit above 31
      {static_cast<std::intptr_t>(0x8000'0000'0000'0001ull), std::nullopt},
      {static_cast<std::intptr_t>(0xFFFF'FFFE'FFFF'FFFFull), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.system);
    EXPECT_EQ(program_handle(c.system), c.program);
    if (c.program) {
      EXPECT_EQ(system_handle(*c.program), c.system) << "the round trip gives the system's value back";
    }
  }
}

TEST(HandleValues, TheSystemsValueIsSignExtended) {
  EXPECT_EQ(system_handle(0x8000'0001u), static_cast<std::intptr_t>(0xFFFF'FFFF'8000'0001ull));
  EXPECT_EQ(system_handle(0x0001'0020u), 0x0001'0020);
  EXPECT_EQ(system_handle(0xFFFF'FFFFu), -1);
}

}  // namespace
}  // namespace zel::platform
