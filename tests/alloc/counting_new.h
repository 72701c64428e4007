// The global operator new of an allocation test's own executable: it counts every allocation and
// fails each one from a chosen number on. Included by exactly one file of each executable.
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

namespace zel::test {
inline std::atomic<long> allocations{0};
inline std::atomic<long> fail_from{0};  // 0: none fails; otherwise the allocation of this number and later
}  // namespace zel::test

// The counting operator new takes its memory from malloc and operator delete gives it back with
// free; where GCC sees both inlined into one function it takes the pair for a mismatch.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t n) {
  const long k = ++zel::test::allocations;
  const long f = zel::test::fail_from.load();
  if (f > 0 && k >= f) throw std::bad_alloc();
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
