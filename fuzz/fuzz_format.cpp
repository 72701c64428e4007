// One picture format (ZEL_FUZZ_FORMAT, a codecs::Format): any bytes that begin as that format does,
// opened through open_picture as the program opens every picture, held to the checks of
// picture_checks.h. Inputs of any other format are kept out of the target's corpus.
#include <cstdint>
#include <vector>

#include "picture/codecs/decoders.h"
#include "picture_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zel::picture::codecs;
  std::vector<std::uint8_t> bytes(data, data + size);
  constexpr Format format = Format::ZEL_FUZZ_FORMAT;
  if (picture_format(bytes) != format) return -1;
  constexpr bool own_size = format == Format::avif || format == Format::jxl;  // decoders that take no size
  return zel_fuzz::check_picture(open_picture(std::move(bytes)), own_size);
}
