// Fresh zeroed memory from the system, for the tables of a large model.
#include "pnmodel/read/zeroed.h"

#include <cstdlib>
#include <new>

namespace pngen::inspect {

// calloc hands a large block over as fresh pages from the system, untouched until written.
void* zeroed_block(std::size_t bytes) {
  void* p = std::calloc(bytes, 1);
  if (!p) throw std::bad_alloc();
  return p;
}

void free_zeroed_block(void* p, std::size_t) { std::free(p); }

}  // namespace pngen::inspect
