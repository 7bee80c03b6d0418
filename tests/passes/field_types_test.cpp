// The thermal and electrostatic element groups (35/45, 38/48, 39/49, 40/50):
// their material, axis and factor cards, tables and element records, in both
// file variants.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/harness.h"
#include "support/model_bytes.h"

using namespace pngen::test;

namespace {

/// A deck of one node and one group, thermal analysis (NDYN 10, one load
/// case): the group's cards go between the node card and the load cards.
std::string field_deck(const std::vector<std::string>& group) {
  std::string d = "T\n    1    1    1    0   10\n1 0 0 0 0 0 0 0. 0. 0. 0 0. 0 0\n";
  for (const auto& line : group) d += line + "\n";
  d += "\n       1.0\n\n";  // end of loads, multiplier card, reference point
  return d;
}

Result run_deck(const std::vector<std::string>& group, bool lng) {
  return convert(field_deck(group), variant_args(lng));
}

/// Where the group starts: behind the main header, the title "T" and its
/// zero byte, and the one node record.
std::size_t group_at(bool lng) { return (lng ? 84 : 64) + 2 + 18; }

std::string group_header(bool lng, long type, long nele, long narray, long proplen, long numnode, long propoff) {
  const long fixlen = lng ? 122 : 86;
  std::string s;
  for (long v : {type, nele, fixlen, narray, proplen, numnode, fixlen + (lng ? 32 : 16), propoff}) s += word(lng, v);
  return s;
}

/// The thermal factor record: Conv, Rad, Heat, flags 0 and the 18 control values.
std::string telfactor(bool lng, const std::string& conv_rad_heat, std::vector<long> npar) {
  npar.resize(18, 0);
  std::string s = conv_rad_heat + le16(0);
  for (long v : npar) s += word(lng, v);
  return s;
}

std::string array_header(bool lng, long nitems, long nbytes) { return word(lng, nitems) + word(lng, nbytes); }

void expect_group(const Result& r, bool lng, const std::string& front, const std::string& elements) {
  ASSERT_EQ(r.status, 0) << r.out;
  ASSERT_TRUE(r.has_model);
  const std::size_t at = group_at(lng);
  ASSERT_GE(r.model.size(), at + front.size() + elements.size()) << to_hex(r.model);
  EXPECT_EQ(to_hex(r.model.substr(at, front.size())), to_hex(front));
  EXPECT_EQ(to_hex(r.model.substr(at + front.size(), elements.size())), to_hex(elements));
  // The element records are not counted: the running count ends where they begin.
  EXPECT_EQ(lchoff_of(r, lng), static_cast<long>(at + front.size()));
}

}  // namespace

// Boundary groups: one factor card (Conv), no tables; the record is node,
// value and trace, whatever the pair member.
TEST(FieldTypes, BoundaryGroupsOfBothKindsWriteTheSameRecords) {
  struct Case {
    int type;
    const char* name;
  };
  for (bool lng : kVariants) {
    std::string elements[2];
    int n = 0;
    for (Case c : {Case{35, "Thermal boundary"}, Case{45, "Voltage boundary"}}) {
      SCOPED_TRACE(std::string(variant_name(lng)) + " type " + std::to_string(c.type));
      char control[32];
      std::snprintf(control, sizeof control, "%5d    2", c.type);
      Result r = run_deck(
          {control, "       1.5       2.5       3.5       4.5", "7 0 0 100.5 0.25 99", "8 1 1 -3", "2e1"}, lng);
      const std::string front = group_header(lng, c.type, 2, 0, lng ? 12 : 10, 1, lng ? 154 : 102) +
                                telfactor(lng, floats({1.5f, 2.5f, 3.5f, 4.5f}) + zeros(32), {c.type, 2});
      const std::string els = word(lng, 7) + floats({100.5f, 0.25f}) + word(lng, 8) + floats({-3.0f, 20.0f});
      expect_group(r, lng, front, els);
      EXPECT_NE(r.out.find(std::string("(") + c.name + ")"), std::string::npos) << r.out;
      elements[n++] = r.model.substr(group_at(lng) + front.size(), els.size());
    }
    EXPECT_EQ(elements[0], elements[1]);
  }
}

// 2-D group: material header, two temperature points, the four "5f10"
// factor cards by element load case, and one element whose face code is
// read after the five reals.
TEST(FieldTypes, PlanarGroupTablesFactorsAndElement) {
  for (int type : {40, 50}) {
    for (bool lng : kVariants) {
      SCOPED_TRACE(std::string(variant_name(lng)) + " type " + std::to_string(type));
      char control[48];
      std::snprintf(control, sizeof control, "%5d    1    1    0    1", type);
      Result r = run_deck(
          {control, "    1    2       2.5       0.0       0.5      0.75", "      10.0       1.0       2.0       3.0",
           "       4.0", "      20.0       5.0       6.0       7.0", "       8.0",
           "       1.0       2.0       3.0       4.0       5.0", "       6.0       7.0       8.0       9.0      10.0",
           "", "      11.0      12.0      13.0", "1 1 2 3 4 1 10.5 0.5 300.0 0.125 7.0 3 0 0.25 55"},
          lng);
      const std::string conv_rad_heat = floats({1, 6, 0, 11}) + floats({2, 7, 0, 12}) + floats({3, 8, 0, 13});
      const std::string front = group_header(lng, type, 1, 2, lng ? 44 : 36, 4, lng ? 226 : 166) +
                                telfactor(lng, conv_rad_heat, {type, 1, 1, 0, 1}) + array_header(lng, 1, 16) +
                                array_header(lng, 2, 20) + le16(0) + le16(2) +
                                floats({2.5f, 0.5f, 0.75f}) +                         // TY38_MAT
                                floats({10, 1, 2, 3, 4}) + floats({20, 5, 6, 7, 8});  // TY40_TEMP x 2
      const std::string element = word(lng, 1) + word(lng, 2) + word(lng, 3) + word(lng, 4) + le16(1) + le16(3) +
                                  floats({10.5f, 0.5f, 300.0f, 0.125f, 7.0f, 0.25f});
      expect_group(r, lng, front, element);
      const char* name = type == 40 ? "(2-D planar - thermal)" : "(2-D planar - electrostat)";
      EXPECT_NE(r.out.find(name), std::string::npos) << r.out;
    }
  }
}

// Tetrahedron group: two material axes (node numbers narrowed to 16 bits and
// carried unsigned), one convection and radiation set, three factor cards,
// and an element of three lines.
TEST(FieldTypes, TetrahedronGroupAxesSetsAndElement) {
  for (int type : {38, 48}) {
    for (bool lng : kVariants) {
      SCOPED_TRACE(std::string(variant_name(lng)) + " type " + std::to_string(type));
      char control[64];
      std::snprintf(control, sizeof control, "%5d    1    1    0    2    0    0    0    0    1", type);
      Result r = run_deck(
          {control, "    1    1       2.5       0.0       0.5      0.75", "      10.0       1.0       2.0       3.0",
           "       4.0", "    3  7.970000", "    1    240000",
           "    9        1.0        2.0        3.0        4.0        5.0", "       1.0       1.5", "       2.0",
           "       3.0       3.5      3.75", "1 0 0 1 2 0 3 4", "11 12 13 14 15", "1 2 3 4 5 6 7 8 9 10"},
          lng);
      const long w = lng ? 12 : 6;
      const long ghdr = lng ? 32 + 122 + 4 * 8 : 16 + 86 + 4 * 4;
      const std::string front =
          group_header(lng, type, 1, 4, lng ? 58 : 38, 10, ghdr + 16 + 20 + 2 * w + 24) +
          telfactor(lng, floats({1, 1.5f, 0, 0}) + floats({2, 0, 0, 0}) + floats({3, 3.5f, 3.75f, 0}),
                    {type, 1, 1, 0, 2, 0, 0, 0, 0, 1}) +
          array_header(lng, 1, 16) + array_header(lng, 1, 20) + array_header(lng, 2, w) + array_header(lng, 1, 24) +
          le16(0) + le16(1) + floats({2.5f, 0.5f, 0.75f}) +  // TY38_MAT
          floats({10, 1, 2, 3, 4}) +                         // TY38_TEMP
          word(lng, 3) + word(lng, 7) + word(lng, 4464) +    // axis 3, 7.9, 70000
          word(lng, 1) + word(lng, 2) + word(lng, 40000) +   // axis 1, 2, 40000: unsigned
          floats({1, 2, 3, 4, 5}) + zeros(4);                // TY38_MCOL
      std::string element;
      for (long n = 1; n <= 10; ++n) element += word(lng, n);
      for (int v : {1, 2, 3, 4, 11, 12, 13, 14, 15}) element += le16(v);
      expect_group(r, lng, front, element);
      EXPECT_EQ(r.out.find("Warning"), std::string::npos) << r.out;
    }
  }
}

// The axis table grows the running count by 12 (LONG) or 6 (SHORT) bytes per
// axis record.
TEST(FieldTypes, AxisRecordsCountIntoTheRunningByteCount) {
  for (bool lng : kVariants) {
    SCOPED_TRACE(variant_name(lng));
    long counts[2];
    for (int naxis : {0, 3}) {
      char control[48];
      std::snprintf(control, sizeof control, "   39    0    0    0%5d", naxis);
      std::vector<std::string> g{control};
      for (int a = 0; a < naxis; ++a) g.push_back("    1    2    3");
      for (int k = 0; k < 3; ++k) g.push_back("");
      Result r = run_deck(g, lng);
      ASSERT_EQ(r.status, 0) << r.out;
      counts[naxis ? 1 : 0] = lchoff_of(r, lng);
    }
    EXPECT_EQ(counts[1] - counts[0], lng ? 36 : 18);
  }
}

// Brick group: a material without temperature points, one axis, and an
// element whose second line holds the five reals and then the face code.
TEST(FieldTypes, BrickGroupTablesAndElement) {
  for (int type : {39, 49}) {
    for (bool lng : kVariants) {
      SCOPED_TRACE(std::string(variant_name(lng)) + " type " + std::to_string(type));
      char control[48];
      std::snprintf(control, sizeof control, "%5d    1    1    0    1", type);
      Result r =
          run_deck({control, "    1    0       0.0       0.0      0.25", "   70   80   90", "       1.0", "       2.0",
                    "       3.0", "1 0 0 2 1 0 5 6 77", "1.5 2.5 3.5 4.5 5.5 9 88", "21 22 23 24 25 26 27 28 99"},
                   lng);
      const long w = lng ? 12 : 6;
      const long ghdr = lng ? 32 + 122 + 3 * 8 : 16 + 86 + 3 * 4;
      const std::string front =
          group_header(lng, type, 1, 3, lng ? 62 : 46, 8, ghdr + 16 + w) +
          telfactor(lng, floats({1, 0, 0, 0}) + floats({2, 0, 0, 0}) + floats({3, 0, 0, 0}), {type, 1, 1, 0, 1}) +
          array_header(lng, 1, 16) + array_header(lng, 0, 20) + array_header(lng, 1, w) + le16(0) + le16(0) +
          floats({0.0f, 0.25f, 0.0f}) +                   // TY38_MAT
          word(lng, 70) + word(lng, 80) + word(lng, 90);  // axis
      std::string element;
      for (long n = 21; n <= 28; ++n) element += word(lng, n);
      for (int v : {2, 1, 5, 6, 9}) element += le16(v);
      element += floats({1.5f, 2.5f, 3.5f, 4.5f, 5.5f});
      expect_group(r, lng, front, element);
      EXPECT_EQ(r.out.find("Warning"), std::string::npos) << r.out;
    }
  }
}

// A short first line of a tetrahedron element: its last value comes from the
// second line with a warning, and the face codes and nodes are read one line
// late.
TEST(FieldTypes, ShortFirstLineShiftsTheTetrahedronByOneLine) {
  for (bool lng : kVariants) {
    SCOPED_TRACE(variant_name(lng));
    Result r = run_deck(
        {"   48    1", "", "", "", "1 0 0 1 2 0 3", "4 11 12 13 14", "15 16 17 18 19 20", "1 2 3 4 5 6 7 8 9 10"}, lng);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("\a** Warning, input line #8: Premature End Of Line\n"), std::string::npos) << r.out;
    std::string element;
    for (long n = 1; n <= 10; ++n) element += word(lng, n);
    for (int v : {1, 2, 3, 4, 15, 16, 17, 18, 19}) element += le16(v);
    const std::size_t at = static_cast<std::size_t>(lchoff_of(r, lng));
    EXPECT_EQ(to_hex(r.model.substr(at, element.size())), to_hex(element));
  }
}

// The material-data area of a one-material group holds (64000 - 16) / 4 - 1
// = 15995 values: every temperature point (5 values), axis (3) and
// convection and radiation set (5) is checked before its cards are read.
TEST(FieldTypes, MaterialDataAreaCapacity) {
  struct Case {
    int type, ntc, naxis, nset;
    bool fits;
  };
  const Case cases[] = {
      {40, 3199, 0, 0, true},  {40, 3200, 0, 0, false}, {39, 3198, 1, 0, true},
      {39, 3199, 1, 0, false}, {38, 3197, 1, 1, true},  {38, 3198, 1, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type) + " ntc " + std::to_string(c.ntc));
    char control[64], header[32];
    std::snprintf(control, sizeof control, "%5d    0    1    0%5d    0    0    0    0%5d", c.type, c.naxis, c.nset);
    std::snprintf(header, sizeof header, "    1%5d", c.ntc);
    std::vector<std::string> g{control, header};
    // Cards for every point that fits; the one that does not is never read.
    const int given = c.fits ? c.ntc : c.ntc - (c.naxis + c.nset == 0 ? 1 : 0);
    for (int t = 0; t < given; ++t) g.push_back("       1.0"), g.push_back("       2.0");
    for (int a = 0; a < c.naxis; ++a) g.push_back("    1    2    3");
    for (int s = 0; s < c.nset; ++s) g.push_back("    1        1.0");
    for (int k = 0; k < (c.type == 40 ? 4 : 3); ++k) g.push_back("");
    Result r = run_deck(g, false);
    ASSERT_NE(r.out.find("** Memory Dynamically Allocated = 64000 bytes\n"), std::string::npos) << r.out;
    if (c.fits) {
      EXPECT_EQ(r.status, 0) << r.out.substr(r.out.size() > 2000 ? r.out.size() - 2000 : 0);
      EXPECT_EQ(r.out.find("too big"), std::string::npos);
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_NE(r.out.find("** Problem size is too big to fit in memory\n"), std::string::npos);
    }
  }
}

TEST(FieldTypes, NegativeTemperaturePointCountEndsTheRun) {
  Result r = run_deck({"   38    1    1", "    1   -1       2.5"}, true);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find(" ### Input error at line #5: Negative count (ntc = -1)\n"), std::string::npos) << r.out;
}
