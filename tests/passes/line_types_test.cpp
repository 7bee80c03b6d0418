// Line element groups end to end: truss, beam, 21-node brick, stiffness
// matrix, pipe, rigid element and gap decks converted in both variants.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "passes/groups.h"
#include "support/deck.h"
#include "support/harness.h"
#include "support/model_bytes.h"

using namespace pngen::test;

namespace {

// ---- deck building ----------------------------------------------------------

const char* kTitle = "LINE";  // txtlen 5
constexpr std::size_t kTitleLen = 5;

/// A deck of two nodes, one group made of `group` lines, one load case.
std::string group_deck(const std::vector<std::string>& group, const std::string& master = "    2    1    1") {
  std::string s = std::string(kTitle) + "\n" + master + "\n";
  s += "1 0 0 0 0 0 0 0. 0. 0. 0 0. 0 0\n";
  s += "2 0 0 0 0 0 0 1. 0. 0. 0 0.\n";
  for (const auto& l : group) s += l + "\n";
  s += "\n";                  // blank load card: no loads
  s += factors("1.") + "\n";  // multipliers of load case 1
  s += "0. 0. 0.\n";          // reference point
  return s;
}

struct Conv {
  Result r;
  std::string group;  ///< the bytes of the group: header to last element record
};

/// Converts a one-group deck and cuts the group out of the model file: it
/// follows the main header, the title and two 18-byte node records, and is
/// followed by one load-case record (22 / 28 bytes) and the 8-byte end record.
Conv run_group(const std::vector<std::string>& group, bool lng, const std::string& master = "    2    1    1") {
  Conv c;
  c.r = convert(group_deck(group, master), variant_args(lng));
  const std::size_t start = (lng ? 84 : 64) + kTitleLen + 36;
  const std::size_t tail = lng ? 36 : 30;
  if (c.r.has_model && c.r.model.size() >= start + tail)
    c.group = c.r.model.substr(start, c.r.model.size() - start - tail);
  return c;
}

// ---- expected bytes ---------------------------------------------------------

/// An element factor record: five factor fields, flags 0 and the 18 npar values.
std::string elfactor(bool lng, const std::string& fields, std::initializer_list<long> npar) {
  std::string s = fields + le16(0);
  std::size_t n = 0;
  for (long v : npar) s += lng ? le32(v) : le16(static_cast<int>(v)), ++n;
  for (; n < 18; ++n) s += lng ? le32(0) : le16(0);
  return s;
}

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

// ---- truss ------------------------------------------------------------------

std::vector<std::string> truss_group() {
  return {
      control({1, 2, 1}),
      // number, E, Alpha, mass density, Area, weight density
      i5(1) + f10("2.0") + f10("0.5") + f10("0.0") + f10("4.0") + f10("8.0"),
      factors("1.", "2.", "3.", "4."),
      factors("5.", "6.", "7.", "8."),
      factors("9.", "10.", "11.", "12."),
      factors("13.", "14.", "15.", "16."),
      "5 1 2 1 20.0",  // element numbers are not kept
      "3 2 1 1 -5.5",
  };
}

}  // namespace

TEST(LineTruss, GroupBytesInBothVariants) {
  for (bool lng : kVariants) {
    SCOPED_TRACE(lng ? "LONG" : "SHORT");
    Conv c = run_group(truss_group(), lng);
    ASSERT_EQ(c.r.status, 0) << c.r.out;
    std::string want;
    // type, nele, fixlen, narray, proplen, numnode, arrayoff, propoff (16 + arrayoff + one array header)
    want += lng ? words(true, {1, 2, 154, 1, 14, 2, 186, 210}) : words(false, {1, 2, 118, 1, 10, 2, 134, 154});
    want += elfactor(lng, floats({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}) + zeros(16), {1, 2, 1});
    want += words(lng, {1, 16});
    want += floats({2.0f, 0.5f, 8.0f, 4.0f});  // E, Alpha, Wden, Area
    want += word(lng, 1) + word(lng, 2) + le16(1) + lef(20.0f);
    want += word(lng, 2) + word(lng, 1) + le16(1) + lef(-5.5f);
    expect_bytes(c.group, want);
    // Header, factor record, array header and material record, not the element records.
    EXPECT_EQ(lchoff_of(c.r, lng), lng ? 84 + 5 + 36 + 32 + 154 + 8 + 16 : 64 + 5 + 36 + 16 + 118 + 4 + 16);
    EXPECT_EQ(c.r.out.find("elements remaining"), std::string::npos);
    EXPECT_NE(c.r.out.find(std::string(39, ' ') + "\r"), std::string::npos);
  }
}

TEST(LineTruss, DensityReconciliation) {
  struct Case {
    const char* master;
    const char* wt;
    const char* ro;
    float stored;
    bool message;
  };
  const std::string gmaster = std::string("    2    1    1") + std::string(55, ' ') + f10("32.2");
  const Case cases[] = {
      {"    2    1    1", "0.", "0.1", 0.1f * 386.4f, false}, {"    2    1    1", "0.2", "0.1", 0.2f, true},
      {"    2    1    1", "38.64", "0.1", 38.64f, false},     {"    2    1    1", "0.", "0.", 0.0f, false},
      {gmaster.c_str(), "0.", "0.1", 0.1f * 32.2f, false},  // GRAV of the master control card
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.wt) + " / " + k.ro + " / " + k.master);
    auto g = truss_group();
    g[1] = i5(1) + f10("2.0") + f10("0.5") + f10(k.ro) + f10("4.0") + f10(k.wt);
    Conv c = run_group(g, false, k.master);
    ASSERT_EQ(c.r.status, 0) << c.r.out;
    ASSERT_GE(c.group.size(), 16u + 118 + 4 + 16);
    EXPECT_EQ(to_hex(c.group.substr(16 + 118 + 4 + 8, 4)), to_hex(lef(k.stored)));
    EXPECT_EQ(count(c.r.out, "   WT density not consistent with mass density, using WTDEN.\n"), k.message ? 1u : 0u);
  }
}

TEST(LineTruss, GroupLargerThanOneBlock) {
  // 5000 trusses: a block holds 64000 / 14 - 1 = 4570 LONG records, so the
  // group is gathered in two blocks; the file must not show the seam.
  constexpr int n = 5000;
  std::vector<std::string> g = truss_group();
  g[0] = control({1, n, 1});
  g.resize(6);
  for (int k = 1; k <= n; ++k)
    g.push_back(std::to_string(k) + " " + std::to_string(k) + " " + std::to_string(k + 1) + " 1 " + std::to_string(k) +
                ".");
  for (bool lng : kVariants) {
    SCOPED_TRACE(lng ? "LONG" : "SHORT");
    Conv c = run_group(g, lng);
    ASSERT_EQ(c.r.status, 0) << c.r.out;
    const std::size_t front = lng ? 32 + 154 + 8 + 16 : 16 + 118 + 4 + 16;
    const std::size_t size = lng ? 14 : 10;
    ASSERT_EQ(c.group.size(), front + n * size);
    auto rec = [&](int k) { return word(lng, k) + word(lng, k + 1) + le16(1) + lef(static_cast<float>(k)); };
    for (int k : {1, 2, 4570, 4571, 4572, n}) {
      SCOPED_TRACE(k);
      expect_bytes(c.group.substr(front + (k - 1) * size, size), rec(k));
    }
    EXPECT_NE(c.r.out.find("   5000 elements remaining\r"), std::string::npos);
  }
}

// ---- gap --------------------------------------------------------------------

namespace {

std::vector<std::string> gap_group(const char* first_element = "1 1 2 2 0. 7") {
  return {
      control({14, 2, 2}),
      i5(1) + f10("100."),
      i5(2) + f10("250."),
      factors("1."),
      "",
      "",
      factors("0.", "0.", "0.", "3."),
      first_element,
      "2 2 1 1 0. -1",
  };
}

}  // namespace

TEST(LineGap, GroupBytesInBothVariants) {
  for (bool lng : kVariants) {
    SCOPED_TRACE(lng ? "LONG" : "SHORT");
    Conv c = run_group(gap_group(), lng);
    ASSERT_EQ(c.r.status, 0) << c.r.out;
    std::string want;
    // propoff: 4 * nmat + arrayoff + one array header
    want += lng ? words(true, {14, 2, 154, 1, 16, 2, 186, 202}) : words(false, {14, 2, 118, 1, 12, 2, 134, 146});
    // rows 1 to 4: Xgrav, Ygrav, Zgrav, Therm; Press 0
    want += elfactor(lng, floats({1, 0, 0, 0}) + zeros(32) + floats({0, 0, 0, 3}) + zeros(16), {14, 2, 2});
    want += words(lng, {2, 4});
    want += floats({100.0f, 250.0f});
    // i, j, Matid, Stiff of set Matid, Icode
    want += word(lng, 1) + word(lng, 2) + le16(2) + lef(250.0f) + le16(7);
    want += word(lng, 2) + word(lng, 1) + le16(1) + lef(100.0f) + le16(-1);
    expect_bytes(c.group, want);
  }
}

TEST(LineGap, MaterialNumberOutsideTheSets) {
  for (const char* bad : {"1 1 2 3 0. 7", "1 1 2 0 0. 7", "1 1 2 -1 0. 7"}) {
    SCOPED_TRACE(bad);
    Conv c = run_group(gap_group(bad), false);
    EXPECT_EQ(c.r.status, 1);
    const std::string matid = std::string(bad).substr(6, std::string(bad).find(' ', 6) - 6);
    // title, master, 2 nodes, control, 2 materials, 4 factor cards: the element is line 12
    EXPECT_NE(c.r.out.find(" ### Input error at line #12: Material number " + matid + " out of range 1 to 2\n"),
              std::string::npos)
        << c.r.out;
  }
}

// ---- beam -------------------------------------------------------------------

namespace {

/// A cross-section card: A1 to I3, Z2, Z3, the two alternatives and the selector.
std::string section(int n, int base, const char* sel) {
  std::string s = i5(n);
  for (int k = 0; k < 6; ++k) s += f10((std::to_string(base + k) + ".").c_str());
  s += col(std::to_string(base + 6) + ".", 5) + col(std::to_string(base + 7) + ".", 5);
  s += f10((std::to_string(base + 8) + ".").c_str()) + f10((std::to_string(base + 9) + ".").c_str());
  return s + sel;
}

std::string coded(int n, const char* code, const char* a, const char* b, const char* c, const char* d) {
  return i5(n) + "   " + code + f10(a) + f10(b) + f10(c) + f10(d);
}
std::string continuation(const char* a, const char* b, const char* c, const char* d) {
  return std::string(10, ' ') + f10(a) + f10(b) + f10(c) + f10(d);
}

std::vector<std::string> beam_group() {
  return {
      control({2, 3, 2, 1, 1, 5}),
      // number, E, GN, mass density, weight density, Alpha1..3, Tref (8 columns each)
      i5(1) + f10("3.0") + f10("1.5") + f10("0.1") + f10("0.") + col("0.25", 8) + col("0.5", 8) + col("0.75", 8) +
          col("70.", 8),
      section(1, 1, " a"),  // alternatives replace Z2, Z3
      section(2, 11, "  "),
      factors("1.", "2."),
      factors("3."),
      factors("0.", "0.", "4."),
      // end vector pair
      i5(1) + f10("1.") + f10("2.") + f10("3.") + f10("4.") + f10("5.") + f10("6."),
      "     " + f10("7.") + f10("8.") + f10("9.") + f10("10.") + f10("11.") + f10("12."),
      // coded entries
      coded(1, "cl", "1.", "2.", "3.", "4."),
      coded(2, "DL", "5.", "6.", "7.", "8."),
      continuation("9.", "10.", "11.", "12."),
      coded(3, "Cm", "13.", "14.", "15.", "16."),
      coded(4, "tn", "17.", "18.", "19.", "20."),
      coded(5, "tL", "21.", "22.", "23.", "24."),
      continuation("25.", "26.", "27.", "28."),
      // elements: flag 1 reads the end vectors from the next line, whatever follows the flag
      "1 1 2 1 1 2 1 2 3 4 111111 1000000 0 1 99 98",
      "0.5 0.6 0.7 -1.0 -2.0 -3.0",
      "9 2 1 2 1 1 0 0 0 -4 1111111 2 0 2",  // flag 2: no second line
      "3 1 2 1 1 2 5 6 7 8 120 -11 0 0",
  };
}

}  // namespace

TEST(LineBeam, GroupBytesShort) {
  Conv c = run_group(beam_group(), false);
  ASSERT_EQ(c.r.status, 0) << c.r.out;
  std::string want;
  // propoff: 32 * 2 + 48 * 1 + 28 * 1 + 34 * 5 + 134 + 4 * 4 = 460
  want += words(false, {2, 3, 118, 4, 44, 2, 134, 460});
  want += elfactor(false, floats({1, 2, 0, 0, 3, 0, 0, 0, 0, 0, 4, 0}) + zeros(32), {2, 3, 2, 1, 1, 5});
  want += words(false, {1, 28}) + words(false, {2, 32}) + words(false, {1, 48}) + words(false, {5, 34});
  want += floats({3.0f, 1.5f, 0.1f * 386.4f, 0.25f, 0.5f, 0.75f, 70.0f});
  want += floats({1, 2, 3, 4, 5, 6, 9, 10});
  want += floats({11, 12, 13, 14, 15, 16, 17, 18});
  want += floats({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  want += le16(1) + floats({1, 2, 3, 4, 0, 0, 0, 0});
  want += le16(4) + floats({5, 6, 7, 8, 9, 10, 11, 12});
  want += le16(2) + floats({13, 14, 15, 16, 0, 0, 0, 0});
  want += le16(3) + floats({17, 18, 19, 20, 0, 0, 0, 0});
  want += le16(5) + floats({21, 22, 23, 24, 25, 26, 27, 28});
  auto rel = [](int i, int j) { return std::string{static_cast<char>(i), static_cast<char>(j)}; };
  want += le16(1) + le16(2) + le16(1) + le16(1) + le16(2) + le16(1) + le16(2) + le16(3) + le16(4) + rel(63, 64) +
          floats({0.5f, 0.6f, 0.7f, -1.0f, -2.0f, -3.0f});
  want += le16(2) + le16(1) + le16(2) + le16(1) + le16(1) + le16(0) + le16(0) + le16(0) + le16(-4) + rel(127, 0) +
          zeros(24);
  want +=
      le16(1) + le16(2) + le16(1) + le16(1) + le16(2) + le16(5) + le16(6) + le16(7) + le16(8) + rel(4, 0) + zeros(24);
  expect_bytes(c.group, want);
  // The density message is not printed: only the mass density was given.
  EXPECT_EQ(c.r.out.find("WT density"), std::string::npos);
}

TEST(LineBeam, ElementRecordsLong) {
  auto g = beam_group();
  g[16] = "1 70000 2 -1 1 2 1 2 3 4 111111 1000000 0 1 99 98";
  Conv c = run_group(g, true);
  ASSERT_EQ(c.r.status, 0) << c.r.out;
  const std::size_t front = 32 + 154 + 4 * 8 + 28 + 2 * 32 + 48 + 5 * 34;
  ASSERT_EQ(c.group.size(), front + 3 * 50);
  std::string want = le32(70000) + le32(2) + le32(-1) + le16(1) + le16(2) + le16(1) + le16(2) + le16(3) + le16(4) +
                     std::string{63, 64} + floats({0.5f, 0.6f, 0.7f, -1.0f, -2.0f, -3.0f});
  expect_bytes(c.group.substr(front, 50), want);
  // A SHORT record holds node numbers in 16 bits: 70000 ends the run instead of becoming 4464.
  Conv s = run_group(g, false);
  EXPECT_EQ(s.r.status, 1);
  EXPECT_NE(s.r.out.find("\nValue 70000 of i inconsistent with short file format\n\n"), std::string::npos) << s.r.out;
}

TEST(LineBeam, CrossSectionSelector) {
  struct Case {
    const char* sel;
    bool alternative;
  };
  const Case cases[] = {{" A", true}, {"A ", true},  {" a", true},  {"a", true},  {"  ", false},
                        {"", false},  {"AA", false}, {"B ", false}, {" B", false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string("[") + k.sel + "]");
    std::vector<std::string> g = {control({2, 0, 1, 0, 0, 0}), section(1, 1, k.sel), "", "", ""};
    Conv c = run_group(g, false);
    ASSERT_EQ(c.r.status, 0) << c.r.out;
    const std::size_t at = 16 + 118 + 4 * 4;
    ASSERT_EQ(c.group.size(), at + 32);
    expect_bytes(c.group.substr(at + 24, 8), k.alternative ? floats({9, 10}) : floats({7, 8}));
  }
}

TEST(LineBeam, UnknownCodedEntryCode) {
  for (const char* code : {"xx", "c ", "d1"}) {
    SCOPED_TRACE(code);
    std::vector<std::string> g = {
        control({2, 0, 0, 0, 0, 2}),           "", "", "", coded(1, "cl", "1.", "0.", "0.", "0."),
        coded(2, code, "1.", "0.", "0.", "0.")};
    Conv c = run_group(g, false);
    EXPECT_EQ(c.r.status, 1);
    std::string shown(code);
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
    // title, master, 2 nodes, control, 3 factor cards, first entry: the bad one is line 10
    EXPECT_NE(c.r.out.find(" ### Input error at line #10: Unknown coded entry code [" + shown + "]\n"),
              std::string::npos)
        << c.r.out;
  }
}

TEST(EndRel, DigitsOneSetTheirBits) {
  const std::pair<std::int32_t, int> cases[] = {{0, 0},       {1, 1},     {111111, 63},  {1000000, 64}, {1111111, 127},
                                                {120, 4},     {2, 0},     {10000000, 0}, {1000002, 64}, {-1, 0},
                                                {-111111, 0}, {1010, 10}, {11000000, 0}, {2111111, 63}, {100, 4}};
  for (auto [code, mask] : cases) EXPECT_EQ(pngen::endrel(code), mask) << code;
}

// ---- 21-node brick, stiffness matrix, pipe ----------------------------------

TEST(LineBrick21, HeaderFactorsAndOneEmptyArray) {
  for (bool lng : kVariants) {
    SCOPED_TRACE(lng ? "LONG" : "SHORT");
    Conv c = run_group({control({8, 5, 2})}, lng);
    ASSERT_EQ(c.r.status, 0) << c.r.out;
    std::string want = lng ? words(true, {8, 5, 154, 1, 0, 8, 186, 194}) : words(false, {8, 5, 118, 1, 0, 8, 134, 138});
    want += elfactor(lng, zeros(80), {8, 5, 2});
    want += words(lng, {0, 0});
    expect_bytes(c.group, want);
  }
}

TEST(LineStiffness, MatrixLinesArePassedOver) {
  std::vector<std::string> g = {control({10, 3}), i5(2) + i5(12)};
  // nnode lines, then the 1 + 1 + ... rows of a 12-row lower triangle: 6 rows of one line, 6 of two
  for (int k = 0; k < 2 + 18; ++k) g.push_back("junk line " + std::to_string(k));
  g.push_back(i5(0) + i5(0));
  g.push_back(i5(1) + i5(7));  // 1 + 6 * 1 + 2 lines
  for (int k = 0; k < 1 + 8; ++k) g.push_back("junk " + std::to_string(k));
  for (bool lng : kVariants) {
    SCOPED_TRACE(lng ? "LONG" : "SHORT");
    Conv c = run_group(g, lng);
    ASSERT_EQ(c.r.status, 0) << c.r.out;
    EXPECT_EQ(c.r.out.find("!!"), std::string::npos) << c.r.out;
    std::string want =
        lng ? words(true, {10, 3, 154, 0, 0, 0, 186, 186}) : words(false, {10, 3, 118, 0, 0, 0, 134, 134});
    want += elfactor(lng, zeros(80), {10, 3});
    expect_bytes(c.group, want);
  }
}

TEST(LinePipe, CardsAreConsumedAndOnlyFactorsKept) {
  std::vector<std::string> g = {
      control({12, 4, 2, 0, 2, 11}),
      i5(1) + i5(2),  // material block with two lines
      "temperature line 1",
      "temperature line 2",
      i5(2) + i5(0),
      i5(1) + f10("1.") + f10("2.") + f10("3.") + f10("4.") + f10("5."),
      i5(2) + f10("1.") + f10("2.") + f10("3.") + f10("4.") + f10("5."),
      "npar[5] line 1",  // (11 - 1) / 10 + 1 = 2 lines
      "npar[5] line 2",
      factors("1."),
      factors("2."),
      factors("3."),
      factors("4."),
      factors("5."),
      "   1b element with a second card",
      "    second card of 1",
      "    2 element of one card",
      "   3B",
      "second card of 3",
      "    4",
  };
  for (bool lng : kVariants) {
    SCOPED_TRACE(lng ? "LONG" : "SHORT");
    Conv c = run_group(g, lng);
    ASSERT_EQ(c.r.status, 0) << c.r.out;
    EXPECT_EQ(c.r.out.find("!!"), std::string::npos) << c.r.out;
    std::string want =
        lng ? words(true, {12, 4, 154, 0, 0, 0, 186, 186}) : words(false, {12, 4, 118, 0, 0, 0, 134, 134});
    // rows 1 to 5: Xgrav, Ygrav, Zgrav, Therm, Press
    want += elfactor(lng, floats({1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0}), {12, 4, 2, 0, 2, 11});
    expect_bytes(c.group, want);
  }
}

TEST(LinePipe, NparFiveOfOnePassesNothing) {
  std::vector<std::string> g = {control({12, 1, 0, 0, 0, 1}), "", "", "", "", "", "    1"};
  Conv c = run_group(g, false);
  ASSERT_EQ(c.r.status, 0) << c.r.out;
  EXPECT_EQ(c.group.size(), 16u + 118);
}

// ---- rigid elements ---------------------------------------------------------

namespace {

/// A node-list card of up to 14 node numbers in 5-column fields.
std::string nodes(std::initializer_list<long> v) {
  std::string s;
  for (long n : v) s += i5(n);
  return s;
}

}  // namespace

TEST(LineRigid, RecordsPerNodeAfterTheFirst) {
  std::vector<std::string> g = {
      control({13, 4}),
      i5(9) + i5(2),                // the first value is not kept
      nodes({40000, 60000, 5, 6}),  // the rest of the line is ignored
      i5(0) + i5(5),
      nodes({1, 2, 3, 4, 5}),
      i5(0) + i5(14),
      nodes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}),
      i5(0) + i5(15),
      nodes({21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34}),
      nodes({35, 99, 98}),
  };
  for (bool lng : kVariants) {
    SCOPED_TRACE(lng ? "LONG" : "SHORT");
    Conv c = run_group(g, lng);
    ASSERT_EQ(c.r.status, 0) << c.r.out;
    // nele becomes the record count 1 + 4 + 13 + 14 = 32
    std::string want =
        lng ? words(true, {13, 32, 154, 0, 14, 2, 186, 186}) : words(false, {13, 32, 118, 0, 8, 2, 134, 134});
    want += elfactor(lng, zeros(80), {13, 4});
    auto rec = [&](long pri, long sec, long nb, int nn) {
      return word(lng, pri) + word(lng, sec) + word(lng, nb) + le16(nn);
    };
    want += rec(40000, 60000, 1, 1);
    for (int k = 2; k <= 5; ++k) want += rec(1, k, 2, 4);
    for (int k = 2; k <= 14; ++k) want += rec(1, k, 3, 13);
    for (int k = 22; k <= 35; ++k) want += rec(21, k, 4, 14);
    expect_bytes(c.group, want);
  }
}

TEST(LineRigid, NodeCountBelowOne) {
  for (int count : {0, -3}) {
    SCOPED_TRACE(count);
    Conv c = run_group({control({13, 2}), i5(0) + i5(2), nodes({1, 2}), i5(0) + i5(count)}, false);
    EXPECT_EQ(c.r.status, 1);
    EXPECT_NE(
        c.r.out.find(" ### Input error at line #8: Rigid element node count " + std::to_string(count) + " below 1\n"),
        std::string::npos)
        << c.r.out;
  }
}

TEST(LineRigid, NodeListsBeyondTheirArea) {
  // One rigid element: the lists hold (64000 - 4) / 2 - 1 = 31997 node numbers.
  Conv c = run_group({control({13, 1}), i5(0) + i5(31998)}, false);
  EXPECT_EQ(c.r.status, 1);
  EXPECT_NE(c.r.out.find(" ### Dimension exceeded for RIGID elements at line # 6\n"), std::string::npos) << c.r.out;
  EXPECT_NE(c.r.out.find("Program aborted"), std::string::npos);

  // 31997 node numbers fit: 31996 records, all with the first node as pri.
  std::vector<std::string> g = {control({13, 1}), i5(0) + i5(31997)};
  for (int k = 0; k < 31997; k += 14) {
    std::string line;
    for (int n = k; n < k + 14 && n < 31997; ++n) line += i5(n % 30000 + 1);
    g.push_back(line);
  }
  for (bool lng : kVariants) {
    SCOPED_TRACE(lng ? "LONG" : "SHORT");
    Conv ok = run_group(g, lng);
    ASSERT_EQ(ok.r.status, 0) << ok.r.out;
    const std::size_t front = lng ? 32 + 154 : 16 + 118;
    const std::size_t size = lng ? 14 : 8;
    ASSERT_EQ(ok.group.size(), front + 31996 * size);
    expect_bytes(ok.group.substr(0, lng ? 8 : 4), lng ? le32(13) + le32(31996) : le16(13) + le16(31996));
    // the last node of the list is number 31996 % 30000 + 1 = 1997
    expect_bytes(ok.group.substr(ok.group.size() - size), word(lng, 1) + word(lng, 1997) + word(lng, 1) + le16(31996));
  }
}

// ---- negative counts on material cards --------------------------------------

TEST(LineCounts, NegativeCountsOnMaterialCards) {
  struct Case {
    std::vector<std::string> group;
    const char* message;
  };
  const Case cases[] = {
      {{control({10, 1}), i5(-1) + i5(0)}, "line #6: Negative count (nnode = -1)"},
      {{control({10, 1}), i5(0) + i5(-2)}, "line #6: Negative count (nd = -2)"},
      {{control({12, 0, 1}), i5(1) + i5(-2)}, "line #6: Negative count (ntc = -2)"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.message);
    Conv c = run_group(k.group, false);
    EXPECT_EQ(c.r.status, 1);
    EXPECT_NE(c.r.out.find(std::string(" ### Input error at ") + k.message + "\n"), std::string::npos) << c.r.out;
  }
}
