// PNG (libspng): any bytes straight to open_png, so that no input is spent on telling formats apart,
// held to the checks of picture_checks.h.
#include <cstdint>
#include <vector>

#include "picture/codecs/formats.h"
#include "picture_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return zel_fuzz::check_picture(zel::picture::codecs::open_png(std::vector<std::uint8_t>(data, data + size)));
}
