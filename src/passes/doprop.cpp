// Element cards and element records of a group.
#include "cards/slips.h"
#include "passes/element_cards.h"

namespace pngen {

void doprop(Run& run, std::int32_t nele, std::int32_t n1) {
  if (nele > 10) say(run, "   %ld elements remaining\r", static_cast<long>(nele));
  const TypeHandlers* h = handlers_of(run.ghdr.l.type);
  if (h && h->elements) {
    // The element cards are the count npar[1] of the control card asks for;
    // the next group's control card, or the first load card, follows them.
    const bool more = run.place.group < run.mhdr.l.ngroups;
    const CardLayout* next =
        run.in_long ? (more ? &kControlFree : &kFirstLoadFree) : (more ? &kControlCard : &kFirstLoadCard);
    if (const CardLayout* cards = element_card_layout(run.ghdr.l.type))
      count_cards(run, cards, "the element count", nele, run.group.control, run.in_long ? kControlFree : kControlCard,
                  1, next);
    GroupCards c{run, run.group.nmat, n1, 0};
    c.nele = nele;
    h->elements(c);
  }
  say(run, "%39s\r", "");
}

}  // namespace pngen
