// Memory for a picture a library writes whole, from its top row down, when each row is read as soon
// as it is written: the address space of the whole picture, and of its memory only the pages of the
// rows not yet read. Made of the system's own calls (system/band_memory.cpp: VirtualAlloc and
// VirtualFree in the Windows program, mmap and munmap elsewhere).
#pragma once

#include <cstddef>
#include <cstdint>

namespace zel::picture {

class BandMemory {
 public:
  // `bytes` of zeros; data() is null where the system has not the address space.
  explicit BandMemory(std::size_t bytes);
  ~BandMemory();
  BandMemory(const BandMemory&) = delete;
  BandMemory& operator=(const BandMemory&) = delete;

  std::uint8_t* data() const { return data_; }
  // The first `bytes` are never read or written again: the whole pages among them are given back to
  // the system (touching them after this is an access violation).
  void release_before(std::size_t bytes);

 private:
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0, released_ = 0;
};

}  // namespace zel::picture
