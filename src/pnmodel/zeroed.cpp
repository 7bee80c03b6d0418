#include "pnmodel/zeroed.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>

namespace pngen::inspect {

namespace {
constexpr std::size_t kLarge = std::size_t{2} << 20;  ///< a large page; blocks of at least half of one are mapped
std::size_t mapped_size(std::size_t bytes) { return (bytes + kLarge - 1) / kLarge * kLarge; }
}  // namespace

void* zeroed_block(std::size_t bytes) {
  if (bytes < kLarge / 2) {
    void* p = std::calloc(bytes, 1);
    if (!p) throw std::bad_alloc();
    return p;
  }
  // Mapped with a large page's room to spare, then cut to a large-page boundary at both ends.
  const std::size_t size = mapped_size(bytes);
  void* m = ::mmap(nullptr, size + kLarge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) throw std::bad_alloc();
  auto* base = static_cast<char*>(m);
  const auto at = reinterpret_cast<std::uintptr_t>(base);
  char* p = base + ((kLarge - at % kLarge) % kLarge);
  if (p > base) ::munmap(base, static_cast<std::size_t>(p - base));
  if (p + size < base + size + kLarge) ::munmap(p + size, static_cast<std::size_t>(base + size + kLarge - (p + size)));
#ifdef MADV_HUGEPAGE
  ::madvise(p, size, MADV_HUGEPAGE);  // a hint: where large pages are not to be had, small ones serve
#endif
  return p;
}

void free_zeroed_block(void* p, std::size_t bytes) {
  if (bytes < kLarge / 2)
    std::free(p);
  else
    ::munmap(p, mapped_size(bytes));
}

}  // namespace pngen::inspect
