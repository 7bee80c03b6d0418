/*
 * Converts a deck whose counts are all zero and prints the console text and model bytes.
 */
#include <gtest/gtest.h>

#include "support/harness.h"

using namespace pngen::test;

TEST(Smoke, EmptyModel) {
  Result r = convert(deck({"TITLE", "    0    0    0", "", "", ""}));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(r.has_model);
  std::cout << r.out << "\n" << to_hex(r.model) << "\n";
}
