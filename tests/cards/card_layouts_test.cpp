// The card layouts: every value of every column-bound format has a name,
// and the names are found by place.
#include <gtest/gtest.h>

#include <cstring>

#include "cards/card_layouts.h"
#include "support/harness.h"

using namespace pngen;

namespace {

/// Values a format stores or reads (skipped columns not counted).
std::size_t format_values(const char* f) {
  // Formats are lists of items split by blanks, each an optional star, an optional repeat count, a
  // letter and a width. The count of values depends on the repeat and the letter alone: "2I4 X3
  // F10" gives 2 + 0 + 1 = 3.
  std::size_t n = 0;
  for (;;) {
    while (*f == ' ') ++f;
    if (!*f) return n;
    // The star leaves the count as it is: "*3i2" still stores three values.
    if (*f == '*') ++f;
    unsigned rep = 0;
    while (*f >= '0' && *f <= '9') rep = rep * 10 + static_cast<unsigned>(*f++ - '0');
    const char letter = *f++;
    while (*f && *f != ' ') ++f;
    // X is not among these letters, so skipped columns add nothing. A missing or zero repeat
    // stands for one.
    if (std::strchr("IiFfAa", letter)) n += rep == 0 ? 1 : rep;
  }
}

// Probes places 0, 1, 2 and on until a name comes back empty, so a gap would end the count early.
// The bound of 100 ends the loop for layouts that go on naming values by number.
std::size_t named(const Run& run, const CardLayout& l) {
  std::size_t n = 0;
  while (n < 100 && !value_name(run, l, n).empty()) ++n;
  return n;
}

}  // namespace

TEST(CardLayouts, EveryColumnBoundValueHasAName) {
  test::ReaderRun rr("");
  for (const CardLayout* l : all_card_layouts()) {
    ASSERT_NE(l->card, nullptr);
    if (!l->format || l->kinds) continue;
    const std::size_t values = format_values(l->format);
    // Names made by number may run past the format's own values, so such a layout is held only to
    // a lower bound.
    const bool numbered = std::strchr(l->names, '#') != nullptr;
    if (numbered)
      EXPECT_GE(named(rr.run, *l), values) << l->card << " " << l->format;
    else
      EXPECT_EQ(named(rr.run, *l), values) << l->card << " " << l->format;
  }
}

TEST(CardLayouts, FreeFormatCardsNameEveryValueTheyScan) {
  test::ReaderRun rr("");
  for (const CardLayout* l : {&kMasterFree, &kControlFree, &kFirstLoadFree, &kLoadFree})
    EXPECT_EQ(named(rr.run, *l), std::strlen(l->kinds)) << l->card;
}

TEST(CardLayouts, NamesByPlace) {
  test::ReaderRun rr("");
  EXPECT_EQ(value_name(rr.run, kNodeCard, 7), "x coordinate");
  EXPECT_EQ(value_name(rr.run, kTrussMaterial, 1), "E");
  EXPECT_EQ(value_name(rr.run, kRigidNodes, 0), "node 1");
  EXPECT_EQ(value_name(rr.run, kRigidNodes, 13), "node 14");
  EXPECT_EQ(value_name(rr.run, kNodeCard, 14), "");
  // The control card's values mean what the group's type makes of them.
  rr.run.elfr.l.npar[0] = 2;
  EXPECT_EQ(value_name(rr.run, kControlCard, 2), "npar[2], number of cross-section cards");
  EXPECT_EQ(value_name(rr.run, kControlCard, 4), "npar[4], number of material sets");
  rr.run.elfr.l.npar[0] = 38;
  EXPECT_EQ(value_name(rr.run, kControlCard, 9), "npar[9], number of convection and radiation cards");
}
