// Fresh zeroed memory from the system, for the tables of a large model.
#include "pnmodel/read/zeroed.h"

#include <cstdint>
#include <cstdlib>
#include <new>

#include <sys/mman.h>

namespace pngen::pnmodel {

namespace {

// From this size a table is mapped on its own, in 2 MiB pages where the system gives them:
// a fresh page costs a fault and a clearing, and one large page costs far less than the 512
// small ones it stands for.
constexpr std::size_t kLarge = std::size_t{4} << 20;
constexpr std::size_t kHuge = std::size_t{2} << 20;

}  // namespace

void* zeroed_block(std::size_t bytes) {
  if (bytes < kLarge) {
    // calloc hands a large block over as fresh pages from the system, untouched until written.
    void* p = std::calloc(bytes, 1);
    if (!p) throw std::bad_alloc();
    return p;
  }
  const std::size_t len = (bytes + kHuge - 1) / kHuge * kHuge;
  void* raw = ::mmap(nullptr, len + kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  // Aligned to a large page: the parts before and after go back.
  const auto at = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (at + kHuge - 1) / kHuge * kHuge;
  if (aligned > at) ::munmap(raw, aligned - at);
  if (at + kHuge > aligned) ::munmap(reinterpret_cast<void*>(aligned + len), at + kHuge - aligned);
  void* p = reinterpret_cast<void*>(aligned);
  ::madvise(p, len, MADV_HUGEPAGE);
  return p;
}

void free_zeroed_block(void* p, std::size_t bytes) {
  if (bytes < kLarge) return std::free(p);
  ::munmap(p, (bytes + kHuge - 1) / kHuge * kHuge);
}

}  // namespace pngen::pnmodel
