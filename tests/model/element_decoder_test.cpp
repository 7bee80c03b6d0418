// The element record decoder: node fields in slot order, material, section
// and thickness, read from records whose bytes are worked out by hand from
// the field lists, in both variants.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "model/element_decoder.h"
#include "support/model_bytes.h"

using namespace pngen;
using namespace pngen::test;

TEST(ElementDecoder, ReadsRecordsOfEveryShapeInBothVariants) {
  struct Case {
    const char* what;
    std::int32_t code;
    bool is_long;
    std::string bytes;
    std::vector<std::int64_t> nodes;
    bool has_matid;
    std::int32_t matid, section;
    float thick;  // NaN: none
  };
  const float none = std::nanf("");
  const Case cases[] = {
      // i, j, k (u16), Matid, Areaid, ilc[4], irel, jrel, idptt, jdptt.
      {"SHORT beam: nodes unsigned, section signed",
       2,
       false,
       hex("01 00 02 00 ff ff  03 00  fe ff") + std::string(8 + 2 + 24, '\0'),
       {1, 2, 65535},
       true,
       3,
       -2,
       none},
      // i, j, k, l, Ncode, Lamno (i32), then four reals.
      {"LONG composite: no material number, the laminate",
       16,
       true,
       hex("0a 00 00 00 14 00 00 00 1e 00 00 00 28 00 00 00  07 00 00 00  05 00 00 00") + std::string(16, '\0'),
       {10, 20, 30, 40},
       false,
       0,
       5,
       none},
      // i, j, k, l (u16), Ncode, Lamno (i16).
      {"SHORT composite: the laminate number keeps its sign",
       15,
       false,
       hex("70 11 02 00 03 00 04 00  07 00  ff ff") + std::string(16, '\0'),
       {0x1170, 2, 3, 4},
       false,
       0,
       -1,
       none},
      // i, j, k, l (i32), Matid, BCface, Tconv, Cconv, Trad, Crad, HTgen, Thick = 0.5.
      {"LONG 2-D electrostatic element: the thickness last",
       50,
       true,
       hex("01 00 00 00 02 00 00 00 03 00 00 00 03 00 00 00  09 00  01 00") + std::string(20, '\0') +
           hex("00 00 00 3f"),
       {1, 2, 3, 3},
       true,
       9,
       0,
       0.5f},
      // np, i, j, k, l (u16), Tcode, Rcode, SD, SR, Trace.
      {"SHORT boundary: the node, then its four direction nodes",
       7,
       false,
       hex("05 00 01 00 02 00 00 00 00 00  01 00") + std::string(12, '\0'),
       {5, 1, 2, 0, 0},
       false,
       0,
       0,
       none},
      // i, j, k, l, o (u16), Matid, Thick = -2.
      {"SHORT plate: the reference node is the fifth",
       6,
       false,
       hex("01 00 02 00 03 00 04 00 63 00  02 00  00 00 00 c0") + std::string(12, '\0'),
       {1, 2, 3, 4, 99},
       true,
       2,
       0,
       -2.0f},
      // n[10] (i32), Matid.
      {"LONG tetrahedron: ten nodes, corners first",
       9,
       true,
       hex("01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 00 00 00 00"
           "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 ff ff ff ff  04 00") +
           std::string(14, '\0'),
       {1, 2, 3, 4, 0, 0, 0, 0, 0, -1},
       true,
       4,
       0,
       none},
      // pri, sec, nb (u16), nn.
      {"SHORT rigid link: primary and secondary node",
       13,
       false,
       hex("08 00 09 00 01 00 02 00"),
       {8, 9},
       false,
       0,
       0,
       none},
      // np (i32), Temp, Trace.
      {"LONG thermal boundary: one node",
       45,
       true,
       hex("a0 86 01 00") + std::string(8, '\0'),
       {100000},
       false,
       0,
       0,
       none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ElementDecoder* d = element_decoder(c.code, c.is_long);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->size, c.bytes.size());
    const ElementFields f = (*d)(reinterpret_cast<const std::uint8_t*>(c.bytes.data()));
    EXPECT_EQ(std::vector<std::int64_t>(f.nodes.begin(), f.nodes.begin() + f.count), c.nodes);
    EXPECT_EQ(f.has_matid, c.has_matid);
    EXPECT_EQ(f.matid, c.matid);
    EXPECT_EQ(f.section, c.section);
    if (std::isnan(c.thick))
      EXPECT_TRUE(std::isnan(f.thick));
    else
      EXPECT_EQ(f.thick, c.thick);
  }
}

TEST(ElementDecoder, NoneForTypesWithoutElementRecords) {
  for (std::int32_t code : {8, 10, 12, 0, 11, 51, -1})
    for (bool is_long : {false, true}) EXPECT_EQ(element_decoder(code, is_long), nullptr) << code;
}

TEST(ElementDecoder, TwinTypesShareTheirRecordsLayout) {
  for (std::int32_t code : {3, 15, 35, 38, 39, 40}) {
    const std::int32_t twin = code == 3 ? 4 : code == 15 ? 16 : code + 10;
    for (bool is_long : {false, true}) {
      const ElementDecoder* a = element_decoder(code, is_long);
      const ElementDecoder* b = element_decoder(twin, is_long);
      ASSERT_NE(a, nullptr);
      ASSERT_NE(b, nullptr);
      EXPECT_EQ(a->size, b->size);
      EXPECT_EQ(a->nslots, b->nslots);
      for (std::size_t k = 0; k < a->nslots; ++k) EXPECT_EQ(a->node_at[k], b->node_at[k]) << code << " " << k;
    }
  }
}
