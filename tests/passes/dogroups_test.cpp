// The element type table: the group header values, material counts and
// work-buffer offsets that a control card leads to, in both variants.
#include <gtest/gtest.h>

#include <string>

#include "passes/groups.h"
#include "support/harness.h"

using namespace pngen;
using namespace pngen::test;

namespace {

// Control card used by every row: 7 elements, npar[2] = 3, npar[3] = 2,
// npar[4] as the row gives (sub-type or count), npar[5] = 4, npar[9] = 5.
std::array<std::int32_t, 18> card(std::int32_t type, std::int32_t p4) {
  std::array<std::int32_t, 18> np{};
  np[0] = type, np[1] = 7, np[2] = 3, np[3] = 2, np[4] = p4, np[5] = 4, np[9] = 5;
  return np;
}

struct Variant {
  std::int32_t fixlen, proplen, propoff;
};

struct TypeRow {
  std::int32_t type, p4;
  const char* name;
  std::int32_t narray, numnode;
  std::int16_t nmat;
  std::int32_t n1, n2;
  Variant lng, shrt;
};

// Worked out from the type table with m = 3 (half of m = 1), nele = 7:
// arrayoff = fixlen + 32 / + 16; propoff = fixed part + arrayoff + narray * 8 / * 4.
// Element factors: fixlen 154 / 118 (arrayoff 186 / 134); thermal: 122 / 86 (154 / 102).
const TypeRow kRows[] = {
    // fixed 48
    {1, 6, "3-D Truss", 1, 2, 3, 0, 0, {154, 14, 242}, {118, 10, 186}},
    // fixed 32*3 + 48*2 + 28*6 + 34*4 = 496; nmat from npar[4]
    {2, 6, "3-D Beam", 4, 2, 6, 0, 0, {154, 50, 714}, {118, 44, 646}},
    // fixed 36; n1 = 2m = 6 units, n2 = 1 + 6 + 1 = 8 units
    {3, 6, "3-D Membrane", 2, 4, 3, 24, 32, {154, 34, 238}, {118, 26, 178}},
    {4, 0, "2-D axisymmetric - elasticity", 2, 4, 3, 24, 32, {154, 34, 238}, {118, 26, 178}},
    {4, 1, "2-D plane-strain - elasticity", 2, 4, 3, 24, 32, {154, 34, 238}, {118, 26, 178}},
    {4, 2, "2-D plane-nmat * stress - elasticity", 2, 4, 3, 24, 32, {154, 34, 238}, {118, 26, 178}},
    // the sub-type is the low 16 bits of npar[4]
    {4, 65537, "2-D plane-strain - elasticity", 2, 4, 3, 24, 32, {154, 34, 238}, {118, 26, 178}},
    // fixed 60
    {5, 6, "3-D Brick", 2, 8, 3, 0, 0, {154, 48, 262}, {118, 32, 202}},
    // fixed 120
    {6, 6, "3-D Plate/Shell", 1, 5, 3, 0, 0, {154, 38, 314}, {118, 28, 258}},
    {7, 6, "3-D boundary", 0, 5, 3, 0, 0, {154, 34, 186}, {118, 24, 134}},
    {8, 6, "3-D 21-node brick", 1, 8, 3, 0, 0, {154, 0, 194}, {118, 0, 138}},
    {9, 6, "3-D Tetra", 2, 10, 3, 0, 0, {154, 56, 262}, {118, 36, 202}},
    {10, 6, "3-D Stiffness matrix", 0, 0, 3, 0, 0, {154, 0, 186}, {118, 0, 134}},
    {12, 6, "3-D Pipe", 0, 0, 6, 0, 0, {154, 0, 186}, {118, 0, 134}},
    // n1 = nele = 7 units
    {13, 6, "3-D Rigid element", 0, 2, 3, 28, 0, {154, 14, 186}, {118, 8, 134}},
    // fixed 12; n1 = m units
    {14, 6, "3-D Gap element", 1, 2, 3, 12, 0, {154, 16, 206}, {118, 12, 150}},
    // fixed 180 and 228
    {15, 6, "Type 15 thin composite element", 2, 4, 3, 0, 0, {154, 40, 382}, {118, 28, 322}},
    {16, 6, "Type 16 Thick sandwich composite element", 2, 4, 3, 0, 0, {154, 40, 430}, {118, 28, 370}},
    {35, 6, "Thermal boundary", 0, 1, 3, 0, 0, {122, 12, 154}, {86, 10, 102}},
    {45, 6, "Voltage boundary", 0, 1, 3, 0, 0, {122, 12, 154}, {86, 10, 102}},
    // fixed 48 + w*6 + 24*5: 240 (w 12) / 204 (w 6); n1 = 3m = 9 units, n2 = 1 + 9 + 1 = 11 units
    {38, 6, "3-D Thermal tetrahedron", 4, 10, 3, 36, 44, {122, 58, 426}, {86, 38, 322}},
    {48, 6, "3-D Electrostat tetrahedron", 4, 10, 3, 36, 44, {122, 58, 426}, {86, 38, 322}},
    // fixed 48 + w*6: 120 / 84
    {39, 6, "3-D Thermal brick", 3, 8, 3, 36, 44, {122, 62, 298}, {86, 46, 198}},
    {49, 6, "3-D Electrostat brick", 3, 8, 3, 36, 44, {122, 62, 298}, {86, 46, 198}},
    // fixed 48
    {40, 0, "2-D axisymmetric - thermal", 2, 4, 3, 36, 44, {122, 44, 218}, {86, 36, 158}},
    {40, 1, "2-D planar - thermal", 2, 4, 3, 36, 44, {122, 44, 218}, {86, 36, 158}},
    {50, 0, "2-D axisymmetric - electrostat", 2, 4, 3, 36, 44, {122, 44, 218}, {86, 36, 158}},
    {50, 1, "2-D planar - electrostat", 2, 4, 3, 36, 44, {122, 44, 218}, {86, 36, 158}},
};

}  // namespace

TEST(PlanGroup, EveryTypeOfTheTableInBothVariants) {
  for (const TypeRow& row : kRows) {
    for (bool lng : {true, false}) {
      SCOPED_TRACE("type " + std::to_string(row.type) + " npar[4] " + std::to_string(row.p4) +
                   (lng ? " LONG" : " SHORT"));
      const Variant& v = lng ? row.lng : row.shrt;
      const GroupPlan g = plan_group(card(row.type, row.p4), lng);
      EXPECT_TRUE(g.known);
      EXPECT_STREQ(g.name, row.name);
      EXPECT_EQ(g.hdr.type, row.type);
      EXPECT_EQ(g.hdr.nele, 7);
      EXPECT_EQ(g.hdr.fixlen, v.fixlen);
      EXPECT_EQ(g.hdr.narray, row.narray);
      EXPECT_EQ(g.hdr.proplen, v.proplen);
      EXPECT_EQ(g.hdr.numnode, row.numnode);
      EXPECT_EQ(g.hdr.arrayoff, v.fixlen + (lng ? 32 : 16));
      EXPECT_EQ(g.hdr.propoff, v.propoff);
      EXPECT_EQ(g.nmat, row.nmat);
      EXPECT_EQ(g.n1, row.n1);
      EXPECT_EQ(g.n2, row.n2);
    }
  }
}

TEST(PlanGroup, UnknownCodesAndSubTypes) {
  struct Case {
    std::int32_t type, p4;
  };
  const Case cases[] = {{0, 0},  {11, 0}, {17, 0}, {20, 0},   {34, 0},    {36, 0}, {37, 0}, {41, 0}, {44, 0}, {46, 0},
                        {47, 0}, {51, 0}, {-1, 0}, {1000, 0}, {65537, 0}, {4, 3},  {4, -1}, {40, 2}, {50, 2}, {50, -1}};
  for (const Case& c : cases) {
    for (bool lng : {true, false}) {
      SCOPED_TRACE("type " + std::to_string(c.type) + " npar[4] " + std::to_string(c.p4));
      const GroupPlan g = plan_group(card(c.type, c.p4), lng);
      EXPECT_FALSE(g.known);
      EXPECT_STREQ(g.name, "Unknown element, program aborted");
    }
  }
}

TEST(PlanGroup, CountsAreTakenOnTheirLow16Bits) {
  // npar[2] = 65539: the material count is 3 for the truss.
  auto np = card(1, 0);
  np[2] = 65539;
  GroupPlan g = plan_group(np, true);
  EXPECT_EQ(g.nmat, 3);
  EXPECT_EQ(g.hdr.propoff, 48 + 186 + 8);

  // The beam's cross-section count enters its fixed part whole: 32 * 65536 + 48 * 2 + 28 * 1 + 34 * 4.
  np = card(2, 1);
  np[2] = 65536;
  g = plan_group(np, false);
  EXPECT_EQ(g.nmat, 1);
  EXPECT_EQ(g.hdr.propoff, 2097152 + 96 + 28 + 136 + 134 + 16);

  // Rigid elements: n1 from the low 16 bits of the element count (65537 -> 1 unit).
  np = card(13, 0);
  np[1] = 65537;
  g = plan_group(np, true);
  EXPECT_EQ(g.n1, 4);
  EXPECT_EQ(g.hdr.nele, 65537);

  // Gap: npar[2] = 65538 gives nmat 2, fixed part 8, n1 2 units.
  np = card(14, 0);
  np[2] = 65538;
  g = plan_group(np, false);
  EXPECT_EQ(g.nmat, 2);
  EXPECT_EQ(g.n1, 8);
  EXPECT_EQ(g.hdr.propoff, 8 + 134 + 4);
}
