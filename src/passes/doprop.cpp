// Element cards and element records of a group.
#include "passes/element_cards.h"

namespace pngen {

void doprop(Run& run, std::int32_t nele, std::int32_t n1) {
  if (nele > 10) say(run, "   %ld elements remaining\r", static_cast<long>(nele));
  const TypeHandlers* h = handlers_of(run.ghdr.l.type);
  if (h && h->elements) {
    GroupCards c{run, run.group.nmat, n1, 0};
    c.nele = nele;
    h->elements(c);
  }
  say(run, "%39s\r", "");
}

}  // namespace pngen
