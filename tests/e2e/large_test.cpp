// Models larger than the work buffer: the special-node pre-pass and node
// records written in blocks give the same file as one pass would.
#include <gtest/gtest.h>

#include <cstring>

#include "support/harness.h"

using namespace pngen::test;

namespace {

/// Node i: x = i, slaved z translation every seventh node; each card may be
/// split over two lines.
std::string big_deck(int n, bool split) {
  std::string d = "BIG\n" + std::string(5 - std::to_string(n).size(), ' ') + std::to_string(n) + "    0    0\n";
  for (int i = 1; i <= n; ++i) {
    d += std::to_string(i) + (i % 7 == 0 ? " 0 0 3 0 0 0" : " 0 0 0 1 1 1");
    d += split ? "\n" : " ";
    d += std::to_string(i) + ". 0. 0. 0 " + std::to_string(i % 100) + "." + (i == 1 ? " 0 0" : "") + "\n";
  }
  return d + "\n\n";
}

float node_x(const std::string& model, std::size_t nodes_at, int i) {
  float x;
  std::memcpy(&x, model.data() + nodes_at + std::size_t(i - 1) * 18, 4);
  return x;
}

}  // namespace

TEST(Large, PrePassAndBlocks) {
  // 1141 nodes fit the single pass; 1142 need the pre-pass; past 3554 nodes
  // the node records go out in blocks.
  for (int n : {1141, 1142, 3554, 3555, 8000}) {
    for (bool split : {false, true}) {
      Result r = convert(big_deck(n, split));
      ASSERT_EQ(r.status, 0) << n << "\n" << r.out.substr(0, 2000);
      const int slaves = n / 7;
      const std::size_t nodes_at = 64 + 4 + std::size_t(slaves) * 14;
      ASSERT_EQ(r.model.size(), nodes_at + std::size_t(n) * 18 + 8) << n;
      EXPECT_EQ(r.model.substr(8, 2), le16(slaves));
      // The special-node records come first, in card order.
      EXPECT_EQ(r.model.substr(68, 14), le16(7) + le16(0) + le16(0) + le16(3) + le16(0) + le16(0) + le16(0));
      for (int i : {1, n / 2, 3554, 3555, n})
        if (i <= n) {
          EXPECT_EQ(node_x(r.model, nodes_at, i), float(i)) << n << " node " << i;
        }
      EXPECT_EQ(r.out.find("Warning") != std::string::npos, split) << r.out.substr(0, 3000);
    }
  }
}

TEST(Large, SplitCardsReadAlikeInBothPasses) {
  Result one = convert(big_deck(1200, false));
  Result two = convert(big_deck(1200, true));
  EXPECT_EQ(one.model, two.model);
}
