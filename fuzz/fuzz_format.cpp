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
  if (picture_format(bytes) != Format::ZEL_FUZZ_FORMAT) return -1;
  return zel_fuzz::check_picture(open_picture(std::move(bytes)));
}
