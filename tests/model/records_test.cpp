// The record codec: byte images of record declarations, field offsets,
// narrowing to the SHORT form and widening back, against bytes worked out
// by hand from the field lists.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/records.h"
#include "support/harness.h"
#include "support/model_bytes.h"

using namespace pngen;
using namespace pngen::test;

namespace {

template <class R>
std::string image(const R& r) {
  std::string s(wire_size<R>(), '\0');
  encode(r, reinterpret_cast<std::uint8_t*>(s.data()));
  return s;
}

}  // namespace

TEST(Records, TrussRecordInBothForms) {
  LONG_TY1_PROP l;
  l.i = 70000;  // 0x00011170: the SHORT form keeps 0x1170
  l.j = 2;
  l.Matid = -3;
  l.Tref = 1.5f;  // 0x3fc00000
  expect_bytes(image(l), hex("70 11 01 00  02 00 00 00  fd ff  00 00 c0 3f"));
  expect_bytes(image(narrow<TY1_PROP_pair>(l)), hex("70 11  02 00  fd ff  00 00 c0 3f"));
  const LONG_TY1_PROP back = decode<LONG_TY1_PROP>(reinterpret_cast<const std::uint8_t*>(image(l).data()));
  EXPECT_EQ(back.i, 70000);
  EXPECT_EQ(back.Matid, -3);
  EXPECT_EQ(back.Tref, 1.5f);
}

TEST(Records, WideningKeepsEachFieldsOwnSign) {
  // Node numbers are unsigned in the SHORT form, material numbers signed.
  const std::string s = hex("ff ff  01 00  fe ff  00 00 80 bf");
  const SHORT_TY1_PROP sh = decode<SHORT_TY1_PROP>(reinterpret_cast<const std::uint8_t*>(s.data()));
  const LONG_TY1_PROP l = widen<TY1_PROP_pair>(sh);
  EXPECT_EQ(l.i, 65535);
  EXPECT_EQ(l.j, 1);
  EXPECT_EQ(l.Matid, -2);
  EXPECT_EQ(l.Tref, -1.0f);
  expect_bytes(image(narrow<TY1_PROP_pair>(l)), s);
}

TEST(Records, FieldOffsetsOfTheBeamRecord) {
  std::vector<std::pair<std::string, std::size_t>> got;
  visit_fields(LONG_TY2_PROP{}, [&](const char* n, std::size_t off, const auto&) { got.emplace_back(n, off); });
  const std::vector<std::pair<std::string, std::size_t>> want = {
      {"i", 0},    {"j", 4},     {"k", 8},     {"Matid", 12}, {"Areaid", 14},
      {"ilc", 16}, {"irel", 24}, {"jrel", 25}, {"idptt", 26}, {"jdptt", 38},
  };
  EXPECT_EQ(got, want);
  EXPECT_EQ(variant_size<TY2_PROP_pair>(true), 50u);
  EXPECT_EQ(variant_size<TY2_PROP_pair>(false), 44u);
}

TEST(Records, ArraysNarrowElementByElement) {
  LONG_TY5_PROP l;
  for (std::size_t k = 0; k < 8; ++k)
    l.n[k] = static_cast<std::int32_t>(65536 * static_cast<int>(k) + 1 + static_cast<int>(k));
  l.Sload = {1, -1, 2, -2};
  const SHORT_TY5_PROP s = narrow<TY5_PROP_pair>(l);
  for (std::size_t k = 0; k < 8; ++k) EXPECT_EQ(s.n[k], 1 + k) << k;
  EXPECT_EQ(s.Sload, l.Sload);
  // 8 nodes, Matid, 4 Sload, Iorder, Tref.
  EXPECT_EQ(image(s).size(), 8 * 2 + 2 + 4 * 2 + 2 + 4u);
}
