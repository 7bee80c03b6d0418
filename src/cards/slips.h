// Counts one off: a card that the reading drops, refuses or reads as
// something else, which fits the cards of a count before it better than the
// card it was read as (the count one too low), or the last card of a count
// that fits what comes after better than the cards before it (the count one
// too high). Told as notes after the pointer of the finding that shows it.
#pragma once

#include <cstdint>

#include "cards/card_layouts.h"
#include "run/run.h"

namespace pngen {

/// The cards that follow are the `count` cards of `layout` (nullptr: the
/// first numbered card begun decides) that the count `name` of value `k`
/// of the kept card `at` asks for; `next` is what is read after them.
void count_cards(Run& run, const CardLayout* layout, const char* name, std::int32_t count, const CardPlace::Line& at,
                 const CardLayout& at_layout, std::size_t k, const CardLayout* next);

/// Follows the counted cards as each card begins (from begin_card).
void follow_card(Run& run, const CardLayout* layout);
inline void follow_cards(Run& run, const CardLayout* layout) {
  if (run.watch.now.name || !run.watch.ending.empty()) follow_card(run, layout);
}

/// After the pointer of a warning or an error: the note on a count one off
/// when the cards around it show one.
void weigh_slips(Run& run);
inline void consider_slips(Run& run) {
  if (run.watch.now.name || !run.watch.done.empty()) weigh_slips(run);
}

}  // namespace pngen
