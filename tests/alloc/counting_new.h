// The global operator new of an allocation test's own executable: it counts every allocation and the
// bytes held at each moment, and fails each allocation from a chosen number on. Included by exactly
// one file of each executable.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace zel::test {
inline std::atomic<long> allocations{0};
inline std::atomic<long> fail_from{0};        // 0: none fails; otherwise the allocation of this number and later
inline std::atomic<long long> bytes_held{0};  // asked of operator new and not yet given back
// Each block carries its size in front of it, as far ahead as operator new's alignment.
constexpr std::size_t kSizeField = __STDCPP_DEFAULT_NEW_ALIGNMENT__;
}  // namespace zel::test

// The counting operator new takes its memory from malloc and operator delete gives it back with
// free; where GCC sees both inlined into one function it takes the pair for a mismatch.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t n) {
  const long k = ++zel::test::allocations;
  const long f = zel::test::fail_from.load();
  if ((f > 0 && k >= f) || n > SIZE_MAX - zel::test::kSizeField) throw std::bad_alloc();
  if (void* p = std::malloc(zel::test::kSizeField + (n ? n : 1))) {
    *static_cast<std::size_t*>(p) = n;
    zel::test::bytes_held += static_cast<long long>(n);
    return static_cast<char*>(p) + zel::test::kSizeField;
  }
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  if (!p) return;
  void* block = static_cast<char*>(p) - zel::test::kSizeField;
  zel::test::bytes_held -= static_cast<long long>(*static_cast<std::size_t*>(block));
  std::free(block);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
