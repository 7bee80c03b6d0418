// Element cards and element records of a group.
#include "passes/typecards.h"

namespace pngen {

void doprop(Run& run, std::int32_t nele, std::int32_t n1) {
  if (nele > 10) say(run, "   %ld elements remaining\r", static_cast<long>(nele));
  if (!line_elements(run, nele, n1) && !solid_elements(run, nele, n1)) field_elements(run, nele, n1);
  say(run, "%39s\r", "");
}

}  // namespace pngen
