// BandMemory of picture/band_memory.h: memory committed whole and decommitted page by page behind the
// rows read, with VirtualAlloc and VirtualFree in the Windows program; an anonymous mapping unmapped
// page by page elsewhere. Either way a page takes memory only once it is written, none after it is
// given back, and touching it then is an access violation (natively too, so that the tests and the
// fuzzers would find a decoder that went back to a row).
#include "picture/band_memory.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace zel::picture {

namespace {

std::size_t page_size() {
#ifdef _WIN32
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwPageSize;
#else
  const long page = sysconf(_SC_PAGESIZE);
  return page > 0 ? static_cast<std::size_t>(page) : 4096;
#endif
}

}  // namespace

BandMemory::BandMemory(std::size_t bytes) : size_(bytes) {
  if (bytes == 0) return;
#ifdef _WIN32
  data_ = static_cast<std::uint8_t*>(VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
#else
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  data_ = p == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(p);
#endif
}

BandMemory::~BandMemory() {
  if (!data_) return;
#ifdef _WIN32
  VirtualFree(data_, 0, MEM_RELEASE);
#else
  if (released_ < size_) munmap(data_ + released_, size_ - released_);
#endif
}

void BandMemory::release_before(std::size_t bytes) {
  if (!data_) return;
  const std::size_t page = page_size();
  const std::size_t end = (bytes < size_ ? bytes : size_) / page * page;  // whole pages only
  if (end <= released_) return;
#ifdef _WIN32
  VirtualFree(data_ + released_, end - released_, MEM_DECOMMIT);
#else
  munmap(data_ + released_, end - released_);
#endif
  released_ = end;
}

}  // namespace zel::picture
