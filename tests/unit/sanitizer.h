// Whether the tests run under AddressSanitizer (ZEL_ASAN), and the sanitizer allocator's own
// counters then (compiler-rt's allocator_interface.h, which not every compiler ships).
#pragma once

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define ZEL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZEL_ASAN 1
#endif
#endif

#ifdef ZEL_ASAN
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, std::size_t),
                                                         void (*)(const volatile void*));
#endif
