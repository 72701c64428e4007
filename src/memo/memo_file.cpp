// The memo file, its automatic backup and the dated copies.
#include "core/zel_vazu.h"

namespace zel {

void zel_vazu::save_txt() {}
void zel_vazu::load_txt() {}
void zel_vazu::copy_txt() {}
void zel_vazu::copy2_txt() {}

}  // namespace zel
