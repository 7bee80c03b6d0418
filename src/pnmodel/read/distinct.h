// Whether the eight corner nodes of a brick are all different: the 28 pairs
// compared four at a time, for the passes that look at every brick of a
// model.
#pragma once

#include <cstdint>

namespace pngen::pnmodel {

/// True when no two of the eight numbers are equal.
inline bool eight_distinct(const std::uint32_t (&n)[8]) {
  // Within each half by turning it one and two places, across the halves by turning one of
  // them all the way round.
  using U4 = std::uint32_t __attribute__((vector_size(16)));
  U4 a, b;
  __builtin_memcpy(&a, n, sizeof a);
  __builtin_memcpy(&b, n + 4, sizeof b);
  const U4 a1 = __builtin_shufflevector(a, a, 1, 2, 3, 0), a2 = __builtin_shufflevector(a, a, 2, 3, 0, 1);
  const U4 b1 = __builtin_shufflevector(b, b, 1, 2, 3, 0), b2 = __builtin_shufflevector(b, b, 2, 3, 0, 1),
           b3 = __builtin_shufflevector(b, b, 3, 0, 1, 2);
  const auto same = (a == a1) | (a == a2) | (b == b1) | (b == b2) | (a == b) | (a == b1) | (a == b2) | (a == b3);
  return (same[0] | same[1] | same[2] | same[3]) == 0;
}

}  // namespace pngen::pnmodel
