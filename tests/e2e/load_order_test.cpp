// The loads of the file grouped by load case, each case's in the order of
// its cards, whatever the order of the cases in the deck.
#include <gtest/gtest.h>

#include <vector>

#include "support/harness.h"
#include "support/model_bytes.h"

using namespace pngen::test;

namespace {

/// A deck of 9 nodes and `ncase` load cases with one load card per entry of
/// `cases`: the k-th card (from 0) loads node k % 9 + 1 with x force k + 1
/// and z moment -(k + 1) in load case cases[k]; multiplier card l holds l.
std::string order_deck(int ncase, const std::vector<int>& cases) {
  char master[32];
  std::snprintf(master, sizeof master, "%5d%5d%5d", 9, 0, ncase);
  std::string d = std::string("ORDER\n") + master + "\n";
  for (int i = 1; i <= 9; ++i) d += std::to_string(i) + " 0 0 0 0 0 0 0. 0. 0. 0 0. 0 0\n";
  for (std::size_t k = 0; k < cases.size(); ++k) {
    char card[96];
    std::snprintf(card, sizeof card, "%5d%5d%10.1f%10.1f%10.1f%10.1f%10.1f%10.1f", int(k % 9 + 1), cases[k],
                  double(k + 1), 0.0, 0.0, 0.0, 0.0, -double(k + 1));
    d += card;
    d += "\n";
  }
  d += "\n";
  for (int l = 1; l <= ncase; ++l) {
    char card[16];
    std::snprintf(card, sizeof card, "%10.1f", double(l));
    d += std::string(card) + "\n";
  }
  return d + "\n";
}

struct OrderCase {
  const char* name;
  int ncase;
  std::vector<int> cases;  ///< load case of each card, in deck order
  /// The cards (by position in the deck) as the file must hold them.
  std::vector<int> filed;
  std::vector<int> number;  ///< loads of each case
};

// Worked out from the cards: case 1's cards first in deck order, then case 2's, ...
const OrderCase kOrders[] = {
    {"in order", 3, {1, 2, 3}, {0, 1, 2}, {1, 1, 1}},
    {"reversed", 3, {3, 2, 1}, {2, 1, 0}, {1, 1, 1}},
    {"2 1 3", 3, {2, 1, 3}, {1, 0, 2}, {1, 1, 1}},
    {"2 3 1", 3, {2, 3, 1}, {2, 0, 1}, {1, 1, 1}},
    {"3 1 2", 3, {3, 1, 2}, {1, 2, 0}, {1, 1, 1}},
    {"1 3 2", 3, {1, 3, 2}, {0, 2, 1}, {1, 1, 1}},
    {"2 1 2", 2, {2, 1, 2}, {1, 0, 2}, {1, 2}},
    {"runs reversed", 3, {3, 3, 2, 2, 1, 1}, {4, 5, 2, 3, 0, 1}, {2, 2, 2}},
    {"interleaved", 3, {2, 3, 1, 3, 2, 1}, {2, 5, 0, 4, 1, 3}, {2, 2, 2}},
    {"one case of three", 3, {2, 2, 2}, {0, 1, 2}, {0, 3, 0}},
    {"middle case empty", 3, {3, 1, 3, 1}, {1, 3, 0, 2}, {2, 0, 2}},
    {"last case only at the end", 4, {1, 1, 2, 1, 4}, {0, 1, 3, 2, 4}, {3, 1, 0, 1}},
    {"no loads", 2, {}, {}, {0, 0}},
};

}  // namespace

TEST(LoadOrder, CasesInEveryOrder) {
  for (const auto& c : kOrders) {
    for (bool lng : kVariants) {
      SCOPED_TRACE(std::string(c.name) + (lng ? " LONG" : " SHORT"));
      Result r = convert(order_deck(c.ncase, c.cases), variant_args(lng));
      ASSERT_EQ(r.status, 0) << r.out;
      auto count = [lng](long v) { return lng ? le32(v) : le16(static_cast<int>(v)); };
      std::string want;
      int offset = 0;
      for (int l = 1; l <= c.ncase; ++l) {
        const int n = c.number[std::size_t(l - 1)];
        want += count(offset) + count(n) + lef(float(l)) + lef(0) + lef(0) + lef(0) + count(0);
        offset += n;
      }
      for (int k : c.filed)
        want += count(k % 9 + 1) + lef(float(k + 1)) + lef(0) + lef(0) + lef(0) + lef(0) + lef(-float(k + 1));
      want += std::string(8, '\0');
      ASSERT_GE(r.model.size(), want.size());
      EXPECT_EQ(to_hex(r.model.substr(r.model.size() - want.size())), to_hex(want));
    }
  }
}

TEST(LoadOrder, ManyCasesInALargeBuffer) {
  // 3000 cases, 40000 loads in a scattered case order: each case's loads in
  // card order, found here by a scan per case.
  const int ncase = 3000;
  std::vector<int> cases;
  for (int k = 0; k < 40000; ++k) cases.push_back(1 + (k * 7919 + k / 13) % ncase);
  Result r = convert(order_deck(ncase, cases), {"/l", "--memory=2M"});
  ASSERT_EQ(r.status, 0) << r.out.substr(0, 2000);
  const std::size_t load_bytes = cases.size() * 28 + 8;
  const std::size_t at = r.model.size() - load_bytes;
  std::size_t pos = 0, offset = 0;
  for (int l = 1; l <= ncase; ++l) {
    std::size_t n = 0;
    for (std::size_t k = 0; k < cases.size(); ++k) {
      if (cases[k] != l) continue;
      ASSERT_EQ(r.model.substr(at + pos * 28 + 4, 4), lef(float(k + 1))) << "case " << l << " load " << k;
      ++pos, ++n;
    }
    const std::size_t rec = at - std::size_t(ncase) * 28 + std::size_t(l - 1) * 28;
    ASSERT_EQ(r.model.substr(rec, 8), le32(long(offset)) + le32(long(n))) << "case " << l;
    offset += n;
  }
}
