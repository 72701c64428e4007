// Picture loading: any bytes as a picture file, through open_picture (which tells the format by the
// first bytes), held to the checks of picture_checks.h.
#include <cstdint>
#include <vector>

#include "picture/codecs/decoders.h"
#include "picture_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return zel_fuzz::check_picture(zel::picture::codecs::open_picture(std::vector<std::uint8_t>(data, data + size)));
}
