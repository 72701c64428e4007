// A program folder of the test's own and the program on the in-memory platform.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/zel_vazu.h"
#include "platform/memory/memory_platform.h"
#include "support/bmp_file.h"

namespace zel::test {

// A fresh folder under the system's temporary folder, removed at the end.
class TempFolder {
 public:
  TempFolder() {
    static int counter = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("zel_test_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::all, ec);
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

inline void write_bytes(const std::filesystem::path& p, const std::vector<std::uint8_t>& bytes) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<std::uint8_t> read_bytes(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// A 24-bit BMP of one colour (0x00BBGGRR), or with a pixel function.
template <class F>
std::vector<std::uint8_t> make_bmp(int w, int h, F colour_at) {
  return bmp24_file(w, h, rgb_of(w, h, colour_at));
}

inline std::vector<std::uint8_t> make_bmp(int w, int h, std::uint32_t colour) { return flat_bmp24_file(w, h, colour); }

// Reads a pixel (0x00BBGGRR) of a 24-bit bottom-up BMP file; the file must be one (Bmp24::read).
inline std::uint32_t bmp_pixel(const std::vector<std::uint8_t>& b, int x, int y) {
  Bmp24 bmp;
  return bmp.read(b) ? bmp.pixel(x, y) : 0xFFFFFFFFu;
}

inline int bmp_width(const std::vector<std::uint8_t>& b) {
  Bmp24 bmp;
  return bmp.read(b) ? bmp.width : 0;
}
inline int bmp_height(const std::vector<std::uint8_t>& b) {
  Bmp24 bmp;
  return bmp.read(b) ? bmp.height : 0;
}

// The program on the in-memory platform, in a folder of its own.
class ProgramTest : public ::testing::Test {
 protected:
  TempFolder folder;
  platform::memory::MemoryPlatform sys{folder.str()};
  std::unique_ptr<zel_vazu> app;

  ProgramTest() {
    sys.clock = {2026, 12, 12, 9, 30, 15, 0};
    sys.screen = {64, 48};
  }

  zel_vazu& make() {
    app = std::make_unique<zel_vazu>(sys);
    return *app;
  }
  zel_vazu& start() {
    make().start();
    return *app;
  }
  // Makes the data folder as an earlier run would have, so that a start reads instead of making it.
  void earlier_run() { std::filesystem::create_directories(folder.path() / "zel"); }
  void picture(const std::string& name, int w, int h, std::uint32_t colour) {
    write_bytes(folder.path() / name, make_bmp(w, h, colour));
  }
  std::filesystem::path data(const std::string& name) const { return folder.path() / "zel" / name; }
  std::vector<std::string> message_texts() const {
    std::vector<std::string> t;
    for (const auto& m : sys.messages) t.push_back(m.text);
    return t;
  }
  std::string no_picture_message() const {
    return "画像がありません\r\nzel_vazu.exeのあるフォルダ… " + folder.str() +
           " に\r\n壁紙にしたい画像を入れてください";
  }
};

}  // namespace zel::test
