// Element groups checked end to end on decks of several kinds: the console
// transcript of a run of groups, how each element card reads the values it
// drops, beam and thick composite groups byte by byte in both variants, and
// free-format control cards and DOS line ends against their plain twins.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/deck.h"
#include "support/harness.h"
#include "support/model_bytes.h"

using namespace pngen::test;

namespace {

// ---- deck building ----------------------------------------------------------

/// Title "T", two nodes (the first card with its 14 values), the groups,
/// no nodal loads, the multipliers of the one load case, the reference point.
std::string two_node_deck(const std::vector<std::string>& groups, int ngroups, bool free_format = false) {
  std::string s = "T\n";
  s += free_format ? "2," + std::to_string(ngroups) + ",1\n" : "    2" + i5(ngroups) + "    1\n";
  s += "1 0 0 0 0 0 0 0. 0. 0. 0 0. 0 0\n";
  s += "2 0 0 0 0 0 0 1. 0. 0. 0 0.\n";
  for (const auto& l : groups) s += l + "\n";
  s += free_format ? "0\n" : "\n";
  s += "        1.        0.        0.        0.\n";
  s += "0. 0. 0.\n";
  return s;
}

/// The group bytes of a one-group model: behind the main header, the title
/// "T" and two node records; before the load-case record and the end record.
std::string group_bytes(const Result& r, bool lng) {
  const std::size_t start = (lng ? 84 : 64) + 2 + 36;
  const std::size_t tail = (lng ? 28 : 22) + 8;
  if (!r.has_model || r.model.size() < start + tail) return {};
  return r.model.substr(start, r.model.size() - start - tail);
}

// ---- expected bytes ---------------------------------------------------------

const std::string kClear = std::string(39, ' ') + "\r";

}  // namespace

// ---- console ----------------------------------------------------------------

TEST(Groups, ConsoleOfARunOfGroups) {
  std::vector<std::string> g = {
      // a truss whose weight and mass densities disagree
      control({1, 1, 1}),
      i5(1) + f10("2.0") + f10("0.5") + f10("0.1") + f10("4.0") + f10("0.2"),
      "",
      "",
      "",
      "",
      "1 1 2 1 0.",
      // twelve pipes: nothing but the cards
      control({12, 12, 0, 0, 0, 0}),
      "",
      "",
      "",
      "",
      "",
  };
  for (int k = 1; k <= 12; ++k) g.push_back(i5(k));
  // eleven rigid elements of two nodes
  g.push_back(control({13, 11}));
  for (int k = 1; k <= 11; ++k) g.push_back(i5(0) + i5(2)), g.push_back(i5(1) + i5(2));
  for (bool lng : kVariants) {
    SCOPED_TRACE(lng ? "LONG" : "SHORT");
    Result r = convert(two_node_deck(g, 3), variant_args(lng));
    ASSERT_EQ(r.status, 0) << r.out;
    const std::size_t from = r.out.find("** Element data input ...");
    const std::size_t to = r.out.find("** Reading nodal loads");
    ASSERT_NE(from, std::string::npos) << r.out;
    ASSERT_NE(to, std::string::npos) << r.out;
    const std::string want =
        "** Element data input ...\n\n"
        "   Element type       =     1 (3-D Truss)\n   Number of elements =     1\n"
        "   WT density not consistent with mass density, using WTDEN.\n" +
        kClear + "\n" +
        "   Element type       =    12 (3-D Pipe)\n   Number of elements =    12\n"
        "   12 elements remaining\r   10 \r" +
        kClear + "\n" +
        // the rigid countdown runs from 10 down to 0
        "   Element type       =    13 (3-D Rigid element)\n   Number of elements =    11\n"
        "   11 elements remaining\r   10 \r   0 \r" +
        kClear + "\n";
    EXPECT_EQ(r.out.substr(from, to - from), want);
  }
}

// ---- values read and dropped ------------------------------------------------

TEST(Groups, DroppedValuesAreReadAsTheirKind) {
  // A value that is skipped as a real may carry a point; one skipped as an
  // integer may not. Lines: title 1, master 2, nodes 3 and 4, control 5.
  struct Case {
    const char* what;
    std::vector<std::string> group;
    const char* error;  ///< nullptr: the deck converts
  };
  const std::string f4 = "";
  const Case cases[] = {
      {"truss element number", {control({1, 1, 1}), i5(1), f4, f4, f4, f4, "1.5 1 2 1 0."}, nullptr},
      {"truss Matid", {control({1, 1, 1}), i5(1), f4, f4, f4, f4, "1 1 2 1.0 0."}, "line #11: Non-long value"},
      {"beam element number",
       {control({2, 1, 0, 0, 1, 0}), i5(1), f4, f4, f4, "1.5 1 2 1 1 1 0 0 0 0 0 0 0 0"},
       "line #10: Non-long value"},
      {"beam value after the end releases",
       {control({2, 1, 0, 0, 1, 0}), i5(1), f4, f4, f4, "1 1 2 1 1 1 0 0 0 0 0 0 0.5 0"},
       "line #10: Non-long value"},
      {"beam end vector flag",
       {control({2, 1, 0, 0, 1, 0}), i5(1), f4, f4, f4, "1 1 2 1 1 1 0 0 0 0 0 0 0 1.0"},
       "line #10: Non-long value"},
      {"gap element number and the value after Matid",
       {control({14, 1, 1}), i5(1) + f10("100."), f4, f4, f4, f4, "1.5 1 2 1 2.5 7"},
       nullptr},
      {"membrane element number and the two values before Thick",
       {control({3, 1, 1}), i5(1) + i5(0), f4, f4, f4, f4, "1.5 1 2 2 1 1 20. 0. 2.5 3.5 0.1"},
       nullptr},
      {"brick element number and the three dropped values",
       {control({5, 1, 0, 0}), f4, f4, f4, f4, f4, "1.5 1 2 1 2 1 2 1 2 0 1 3.5 0 0 0 0 4.5 5.5 20."},
       nullptr},
      {"tetrahedron element number and the value after Matid",
       {control({9, 1, 0, 0}), f4, f4, f4, f4, f4, "1.5 1 2 1 2 1 2 1 2 1 2 0 1 3.5 0 0 0 0 20."},
       nullptr},
      {"plate element number and the value after Matid",
       {control({6, 1, 0}), f4, f4, f4, f4, f4, "1.5 1 2 2 1 1 1 2.5 0.1 0. 0. 0."},
       nullptr},
      {"composite element number",
       {control({15, 1, 0, 0}), f4, f4, f4, f4, f4, "1.5 1 2 2 1 1 0. 0. 0. 0. 7"},
       nullptr},
      {"boundary value after Rcode", {control({7, 1}), f4, "1 2 3 4 5 1 1 0.5 1. 2. 3."}, nullptr},
      {"thermal boundary values after the node", {control({35, 1}), f4, "1 0.5 0.5 20. 1."}, nullptr},
      {"thermal tetrahedron first line",
       {control({38, 1, 0}), f4, f4, f4, "1.5 2.5 3.5 1 1 4.5 0 0", "0 0 0 0 0", "1 2 1 2 1 2 1 2 1 2"},
       nullptr},
      {"electrostatic brick first line",
       {control({49, 1, 0}), f4, f4, f4, "1.5 2.5 3.5 1 1 4.5 0 0", "0. 0. 0. 0. 0. 0", "1 2 1 2 1 2 1 2"},
       nullptr},
      {"2-D thermal element number and the value before Thick",
       {control({40, 1, 0, 0, 0}), f4, f4, f4, f4, "1.5 1 2 2 1 1 0. 0. 0. 0. 0. 0 2.5 1."},
       nullptr},
      {"2-D thermal BCface",
       {control({40, 1, 0, 0, 0}), f4, f4, f4, f4, "1 1 2 2 1 1 0. 0. 0. 0. 0. 0.5 2.5 1."},
       "line #10: Non-long value"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Result r = convert(two_node_deck(k.group, 1));
    if (k.error == nullptr) {
      EXPECT_EQ(r.status, 0) << r.out;
      EXPECT_EQ(r.out.find("###"), std::string::npos) << r.out;
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_NE(
          r.out.find(std::string(" ### Input error at ") + k.error + "\n     Use \"free format\" input if possible\n"),
          std::string::npos)
          << r.out;
    }
  }
}

// ---- beam -------------------------------------------------------------------

TEST(Groups, BeamGroupOfOneOfEachTable) {
  const std::vector<std::string> g = {
      control({2, 1, 1, 1, 1, 1}),
      // E, GN, mass density, weight density, Alpha1..3, Tref
      i5(1) + f10("3.") + f10("1.5") + f10("0.") + f10("0.3") + col("1.", 8) + col("2.", 8) + col("3.", 8) +
          col("70.", 8),
      // A1..I3, Z2, Z3, the alternatives and "A" in column 96 (column 97 beyond the card)
      i5(1) + f10("1.") + f10("2.") + f10("3.") + f10("4.") + f10("5.") + f10("6.") + col("7.", 5) + col("8.", 5) +
          f10("9.") + f10("10.") + "A",
      f10("1."),
      f10("0.") + f10("2."),
      f10("0.") + f10("0.") + f10("3."),
      i5(1) + f10("1.") + f10("2.") + f10("3.") + f10("4.") + f10("5.") + f10("6."),
      "     " + f10("7.") + f10("8.") + f10("9.") + f10("10.") + f10("11.") + f10("12."),
      i5(1) + "   tl" + f10("1.") + f10("2.") + f10("3.") + f10("4."),
      std::string(10, ' ') + f10("5.") + f10("6.") + f10("7.") + f10("8."),
      "7 3 4 5 1 1 -1 2 -3 4 1010 0 0 1",
      "0.5 0.6 0.7 -1.0 -2.0 -3.0",
  };
  for (bool lng : kVariants) {
    SCOPED_TRACE(lng ? "LONG" : "SHORT");
    Result r = convert(two_node_deck(g, 1), variant_args(lng));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("WT density"), std::string::npos);
    // propoff: 32 + 48 + 28 + 34 behind the header, the factor record and four array headers
    std::string want = lng ? words(true, {2, 1, 154, 4, 50, 2, 186, 142 + 186 + 32})
                           : words(false, {2, 1, 118, 4, 44, 2, 134, 142 + 134 + 16});
    // Xgrav, Ygrav, Zgrav from the three factor cards; Therm and Press zero
    want += floats({1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 3, 0}) + zeros(32) + le16(0) + npar18(lng, {2, 1, 1, 1, 1, 1});
    want += words(lng, {1, 28, 1, 32, 1, 48, 1, 34});
    want += floats({3, 1.5f, 0.3f, 1, 2, 3, 70});
    want += floats({1, 2, 3, 4, 5, 6, 9, 10});
    want += floats({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    want += le16(5) + floats({1, 2, 3, 4, 5, 6, 7, 8});
    // i, j, k, Matid, Areaid, ilc, irel (1010: bits 1 and 3), jrel, the end vectors
    want += words(lng, {3, 4, 5}) + le16(1) + le16(1) + le16(-1) + le16(2) + le16(-3) + le16(4) + std::string{10, 0} +
            floats({0.5f, 0.6f, 0.7f, -1, -2, -3});
    EXPECT_EQ(to_hex(group_bytes(r, lng)), to_hex(want));
    EXPECT_EQ(lchoff_of(r, lng), lng ? 84 + 2 + 36 + 32 + 154 + 32 + 142 : 64 + 2 + 36 + 16 + 118 + 16 + 142);
  }
}

// ---- thick composite --------------------------------------------------------

TEST(Groups, ThickCompositeLaminatesPaddedToTheLargest) {
  auto layer = [](const char* matid, const char* thick, const char* theta) {
    return "     " + col(matid, 5) + f10(thick) + f10(theta);
  };
  const std::vector<std::string> g = {
      control({16, 1, 1, 2}),
      i5(1) + "     " + f10("1.") + f10("2.") + f10("3.") + f10("4.") + f10("5.") + f10("6."),
      f10("7.") + f10("8.") + f10("9.") + f10("10."),
      f10("11.") + f10("12.") + f10("13.") + f10("14.") + f10("15.") + f10("16.") + f10("17."),
      f10("18.") + f10("19."),
      i5(1) + i5(1) + i5(0),
      layer("2.", ".5", "45."),
      i5(2) + i5(2) + i5(1),
      layer("1.", ".25", "0."),
      layer("3.", ".75", "90."),
      // factor rows 1 to 5: Press, Therm, Xgrav, Ygrav, Zgrav
      f10("1."),
      f10("2."),
      f10("3."),
      f10("4."),
      f10("5."),
      // number, four nodes, Lamno, Angle, Dtcur, Press, Tref, Ncode
      "1 1 2 2 1 2 30. 0.1 5. 20. 7",
  };
  for (bool lng : kVariants) {
    SCOPED_TRACE(lng ? "LONG" : "SHORT");
    Result r = convert(two_node_deck(g, 1), variant_args(lng));
    ASSERT_EQ(r.status, 0) << r.out;
    // propoff: 76 per material, the two array headers, 2 laminates of 6 + 10 * 2 bytes
    std::string want = lng ? words(true, {16, 1, 154, 2, 40, 4, 186, 76 + 186 + 16 + 52})
                           : words(false, {16, 1, 118, 2, 28, 4, 134, 76 + 134 + 8 + 52});
    want += floats({3, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0}) + le16(0) + npar18(lng, {16, 1, 1, 2});
    want += words(lng, {1, 76, 2, 26});
    want += floats({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19});
    want += le16(0) + le16(1) + le16(0) + le16(2) + floats({0.5f, 45}) + zeros(10);
    want += le16(1) + le16(2) + le16(1) + le16(1) + floats({0.25f, 0}) + le16(3) + floats({0.75f, 90});
    want += words(lng, {1, 2, 2, 1, 7, 2}) + floats({30, 5, 0.1f, 20});
    EXPECT_EQ(to_hex(group_bytes(r, lng)), to_hex(want));
    EXPECT_EQ(lchoff_of(r, lng), lng ? 84 + 2 + 36 + 32 + 154 + 16 + 76 + 52 : 64 + 2 + 36 + 16 + 118 + 8 + 76 + 52);
  }
}

// ---- deck forms -------------------------------------------------------------

namespace {

/// A gap group and a 2-D solid group, their control cards as given.
std::vector<std::string> two_groups(const std::string& gap_control, const std::string& solid_control) {
  return {
      gap_control,
      i5(1) + f10("100."),
      i5(2) + f10("250."),
      f10("1."),
      "",
      "",
      "",
      "1 1 2 2 0. 7",
      "2 2 1 1 0. -1",
      solid_control,
      i5(1) + i5(0) + f10("0.") + f10("0.") + f10("0.5"),
      "",
      "",
      "",
      "",
      "1 1 2 2 1 1 20. 0. 0. 0. 0.1",
  };
}

}  // namespace

TEST(Groups, FreeFormatControlCardsGiveTheFixedModel) {
  // "4, 1, 1,, 1": the empty field gives no value, so npar[3] is 1 and the
  // sub-type npar[4] stays 0.
  Result fixed = convert(two_node_deck(two_groups(control({14, 2, 2}), control({4, 1, 1, 1})), 2), {"/l"});
  Result free = convert(two_node_deck(two_groups("14,2,2", "4, 1, 1,, 1"), 2, true));
  ASSERT_EQ(fixed.status, 0) << fixed.out;
  ASSERT_EQ(free.status, 0) << free.out;
  EXPECT_EQ(to_hex(free.model), to_hex(fixed.model));
  EXPECT_NE(free.out.find("   Element type       =     4 (2-D axisymmetric - elasticity)\n"
                          "   Number of elements =     1\n"),
            std::string::npos)
      << free.out;
  // Only 2-D solids with gaps: the view of a planar model, and its degrees of freedom.
  EXPECT_EQ(to_hex(free.model.substr(34, 2)), to_hex(le16(5)));
  EXPECT_EQ(to_hex(free.model.substr(68, 2)), to_hex(le16(24)));
}

TEST(Groups, DosLineEndsChangeNothing) {
  // Fields at the very end of their cards: the cross-section selector, the
  // coded entry code and the pipe's second-card mark.
  const std::vector<std::string> g = {
      control({2, 0, 1, 0, 0, 1}),
      i5(1) + f10("1.") + f10("2.") + f10("3.") + f10("4.") + f10("5.") + f10("6.") + col("7.", 5) + col("8.", 5) +
          f10("9.") + f10("10.") + " a",
      "",
      "",
      "",
      i5(1) + "   cm",
      control({12, 2, 0, 0, 0, 0}),
      "",
      "",
      "",
      "",
      "",
      "    B",
      "second card",
      "    c",
  };
  std::string lf = two_node_deck(g, 2);
  std::string crlf;
  for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  for (bool lng : kVariants) {
    SCOPED_TRACE(lng ? "LONG" : "SHORT");
    Result a = convert(lf, variant_args(lng));
    Result b = convert(crlf, variant_args(lng));
    ASSERT_EQ(a.status, 0) << a.out;
    ASSERT_EQ(b.status, 0) << b.out;
    EXPECT_EQ(to_hex(b.model), to_hex(a.model));
    EXPECT_EQ(b.out, a.out);
    // The beam group: its cross-section takes the alternatives, its coded entry is "cm".
    const std::size_t at = (lng ? 84 : 64) + 2 + 36 + (lng ? 32 + 154 + 32 : 16 + 118 + 16);
    ASSERT_GE(a.model.size(), at + 32 + 34);
    EXPECT_EQ(to_hex(a.model.substr(at, 32)), to_hex(floats({1, 2, 3, 4, 5, 6, 9, 10})));
    EXPECT_EQ(to_hex(a.model.substr(at + 32, 34)), to_hex(le16(2) + zeros(32)));
  }
}

// ---- blocks behind a table --------------------------------------------------

TEST(Groups, BlocksBehindTheMaterialTableKeepIt) {
  // Gap and 2-D solid records are gathered behind the table their elements
  // look up; a group of several blocks must find the table intact in each.
  // Gap: (64000 - 4) / 16 - 1 = 3998 records a block; 2-D solid:
  // (64000 - 8) / 34 - 1 = 1881.
  struct Case {
    const char* what;
    std::vector<std::string> front;  ///< control, material and factor cards
    int nele;
    std::string (*card)(int);
    std::string (*record)(bool, int);
    std::size_t lsize, ssize;
  };
  const Case cases[] = {
      {"gap",
       {control({14, 4000, 1}), i5(1) + f10("100."), "", "", "", ""},
       4000,
       [](int k) {
         return std::to_string(k) + " " + std::to_string(k) + " " + std::to_string(k + 1) + " 1 0. " +
                std::to_string(k % 7);
       },
       [](bool lng, int k) {
         return words(lng, {k, k + 1}) + le16(1) + lef(100) + le16(k % 7);
       },
       16,
       12},
      {"2-D solid",
       {control({4, 2000, 1, 0, 1}), i5(1) + i5(0) + f10("0.") + f10("0.") + f10("0.5"), "", "", "", ""},
       2000,
       [](int k) {
         return std::to_string(k) + " " + std::to_string(k) + " 2 3 4 1 " + std::to_string(k) + ". 0. 0. 0. 0.1";
       },
       [](bool lng, int k) {
         return words(lng, {k, 2, 3, 4}) + le16(1) + floats({0.1f, 0.5f, static_cast<float>(k), 0});
       },
       34,
       26},
  };
  for (const Case& c : cases) {
    std::vector<std::string> g = c.front;
    for (int k = 1; k <= c.nele; ++k) g.push_back(c.card(k));
    for (bool lng : kVariants) {
      SCOPED_TRACE(std::string(c.what) + (lng ? " LONG" : " SHORT"));
      Result r = convert(two_node_deck(g, 1), variant_args(lng));
      ASSERT_EQ(r.status, 0) << r.out;
      const std::string bytes = group_bytes(r, lng);
      const std::size_t size = lng ? c.lsize : c.ssize;
      ASSERT_GE(bytes.size(), c.nele * size);
      std::string want;
      for (int k = 1; k <= c.nele; ++k) want += c.record(lng, k);
      EXPECT_TRUE(bytes.substr(bytes.size() - c.nele * size) == want) << "element records differ";
    }
  }
}

TEST(Groups, TheViewAndTheDegreesOfFreedomFollowTheKindOfEveryGroup) {
  // Groups without elements or materials: each type reads only its factor cards.
  auto factor_cards = [](int type) {
    return type == 7 || type == 35 || type == 45 ? 1 : type == 5 || type == 6 || type == 9 ? 5 : 4;
  };
  struct Case {
    std::vector<int> types;
    int ndyn;
    int dview, bcmask;  // 7 and 63 unless the model is of a kind
  };
  const Case cases[] = {
      {{1}, 0, 7, 56},      {{1, 7, 14}, 0, 7, 56}, {{3, 5, 9}, 0, 7, 56},    {{7}, 0, 7, 63},
      {{7, 14}, 0, 7, 63},  {{4, 7}, 0, 5, 24},     {{14, 4, 7}, 0, 5, 24},   {{4, 1}, 0, 7, 63},
      {{6, 1}, 0, 7, 63},   {{35}, 0, 5, 63},       {{40, 35, 40}, 0, 5, 63}, {{45, 50}, 0, 5, 63},
      {{35, 50}, 0, 7, 63}, {{40, 7}, 0, 7, 63},    {{1}, 10, 7, 47},         {{4}, 41, 5, 47},
  };
  for (const Case& c : cases) {
    std::string d = "T\n" + i5(0) + i5(static_cast<long>(c.types.size())) + i5(0) + i5(0) + "  0" +
                    (c.ndyn < 10 ? " " : "") + std::to_string(c.ndyn) + "\n";
    std::string trace;
    for (int t : c.types) {
      d += control({t, 0, 0}) + "\n" + std::string(static_cast<std::size_t>(factor_cards(t)), '\n');
      trace += std::to_string(t) + " ";
    }
    d += c.ndyn == 0 ? "\n\n" : "\n\n\n";  // with ndyn other than 0, one multiplier card
    SCOPED_TRACE("types " + trace + "ndyn " + std::to_string(c.ndyn));
    const Result r = convert(d);
    ASSERT_EQ(r.status, 0) << r.out;
    ASSERT_GE(r.model.size(), 64u);
    EXPECT_EQ(to_hex(r.model.substr(20, 2)), to_hex(le16(c.dview)));
    EXPECT_EQ(to_hex(r.model.substr(50, 2)), to_hex(le16(c.bcmask)));
  }
}

TEST(Groups, TheKindOfAModelOfMoreGroupsOfOneTypeThanA16BitCount) {
  // 32768 truss groups: counted in 16 bits per type, they once made a model of no kind.
  std::string d = "T\n0,32768,0\n";
  for (int g = 0; g < 32768; ++g) d += "1,0,0\n\n\n\n\n";
  d += "0\n\n";
  const Result r = convert(d);
  ASSERT_EQ(r.status, 0) << r.out.substr(0, 2000);
  ASSERT_GE(r.model.size(), 84u);
  EXPECT_EQ(to_hex(r.model.substr(34, 2)), to_hex(le16(7)));   // dview
  EXPECT_EQ(to_hex(r.model.substr(68, 2)), to_hex(le16(56)));  // bcmask: translations only
}
