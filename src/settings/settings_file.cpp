// The settings file "zel_vazu.dat": ten 32-bit little-endian integers.
#include "core/zel_vazu.h"

namespace zel {

void zel_vazu::save_dat() {}
void zel_vazu::load_dat() {}

}  // namespace zel
