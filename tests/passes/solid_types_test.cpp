// Material cards, tables and element records of the membrane, 2-D solid,
// brick, plate/shell, boundary, tetrahedron and composite groups, through
// whole conversions of one-group decks in both file variants.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/harness.h"
#include "support/model_bytes.h"

using namespace pngen::test;

namespace {

// ---- decks -------------------------------------------------------------------

/// Fields right-aligned in columns of width `w`.
std::string cols(int w, std::initializer_list<std::string> v) {
  // printf pads but does not cut: a value longer than `w` keeps its full length and pushes the
  // later fields out of their columns, so values must fit, for example at most five characters in
  // a 5-column field. With the sign and point of every deck here, `b` has ample room.
  std::string s;
  for (const auto& x : v) {
    char b[96];
    std::snprintf(b, sizeof b, "%*s", w, x.c_str());
    s += b;
  }
  return s;
}

/// An element group control card: values in 5-column fields.
std::string ctl(std::initializer_list<int> v) {
  // Trailing values may be left out, which gives a shorter card: `ctl({7, 1})` is ten characters
  // long and leaves the remaining fields of the control card absent.
  std::string s;
  for (int x : v) {
    char b[16];
    std::snprintf(b, sizeof b, "%5d", x);
    s += b;
  }
  return s;
}

/// A one-group model: title "T", one node, one load case; `group` holds the
/// control card, the material and factor cards and the element cards.
std::string model_deck(const std::vector<std::string>& group) {
  std::string s = "T\n    1    1    1\n1 0 0 0 0 0 0 0. 0. 0. 0 0. 0 0\n";
  for (const auto& l : group) s += l + "\n";
  s += "\n       1.0\n\n";  // no loads, the multiplier card, the reference point
  return s;
}

/// Where the group stands in the model file and how to read its fields.
struct Model {
  // The whole model file as raw bytes. Offsets passed to the readers below count from its first
  // byte, so group-relative offsets need g() added first.
  std::string b;
  // True for the LONG variant, which has wider header fields and node words and therefore other
  // offsets for almost everything that follows.
  bool lng;

  std::size_t hdr_size() const { return lng ? 84 : 64; }
  // With the fixed title and the single node of model_deck this gives 64 + 20 = 84 in SHORT and 84
  // + 20 = 104 in LONG. A longer title or a second node would move the group and break each offset
  // derived from here.
  std::size_t g() const { return hdr_size() + 2 + 18; }  // main header, "T\0", one node
  // The cast to unsigned char keeps bytes from 0x80 up from being sign-extended, which would set
  // the high bits when u16 joins two bytes. `at` throws when the file is shorter than expected, so
  // a truncated model fails the test.
  std::uint32_t u8(std::size_t o) const { return static_cast<unsigned char>(b.at(o)); }
  // Low byte first. The shift binds tighter than the `|`, so no parentheses are needed.
  std::uint32_t u16(std::size_t o) const { return u8(o) | u8(o + 1) << 8; }
  std::int16_t s16(std::size_t o) const { return static_cast<std::int16_t>(u16(o)); }
  std::int32_t s32(std::size_t o) const { return static_cast<std::int32_t>(u16(o) | u16(o + 2) << 16); }
  float f32(std::size_t o) const {
    // The four bytes are put together as an integer and then copied bit for bit, because a float
    // cannot be read through a cast pointer without breaking the aliasing rules.
    std::uint32_t u = u16(o) | u16(o + 2) << 16;
    float f;
    std::memcpy(&f, &u, 4);
    return f;
  }
  /// Group header field k: type, nele, fixlen, narray, proplen, numnode, arrayoff, propoff.
  std::int64_t ghdr(int k) const { return lng ? s32(g() + 4 * k) : u16(g() + 2 * k); }
  // The group header has eight fields, of 4 bytes in LONG and 2 in SHORT, so the factor area
  // starts 32 or 16 bytes into the group.
  std::size_t factors() const { return g() + (lng ? 32 : 16); }
  /// Array header k as (nitems, nbytes).
  std::pair<long, long> array(int k) const {
    // Header field 6 counts from the start of the group, not of the file. One array header takes
    // two 4-byte values in LONG and two 2-byte values in SHORT.
    const std::size_t o = g() + static_cast<std::size_t>(ghdr(6)) + (lng ? 8 : 4) * k;
    return lng ? std::pair<long, long>{s32(o), s32(o + 4)} : std::pair<long, long>{u16(o), s16(o + 2)};
  }
  // The tables follow the last array header directly, so their start is not stored but computed:
  // the array header offset plus narray headers.
  std::size_t tables() const { return g() + static_cast<std::size_t>(ghdr(6) + ghdr(3) * (lng ? 8 : 4)); }
  std::size_t props() const { return g() + static_cast<std::size_t>(ghdr(7)); }
  // This offset sits in the main header and counts from the start of the file, unlike fields 6 and
  // 7 of the group header. It is four bytes wide in SHORT as well.
  std::int32_t lchoff() const { return s32(lng ? 72 : 54); }
  std::string bytes(std::size_t o, std::size_t n) const { return b.substr(o, n); }
};

/// Runs the deck in the SHORT (false) or LONG (true) variant.
Model run_model(const std::string& d, bool lng, std::string* out = nullptr) {
  // The checks below are EXPECT and not ASSERT because a gtest ASSERT can only be used in a
  // function that returns void. After a failed conversion the test goes on with whatever bytes
  // came back, and the bounds check of the readers stops it.
  Result r = convert(d, variant_args(lng));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(r.has_model);
  if (out) *out = r.out;
  return Model{r.model, lng};
}

/// Checks the group's front part: header values, and that the first element
/// record stands where the running byte count says the front part ends.
void expect_front(const Model& m, int type, long nele, long narray, long proplen, long numnode, long tables) {
  // `tables` is the byte total of all material tables and is passed in by the caller. Worked
  // through for the membrane deck in SHORT: 16 + 118 + 2 * 4 + 244 = 386 is the offset of the
  // element records within the group.
  const long ghsize = m.lng ? 32 : 16, fixlen = m.lng ? 154 : 118, arr = m.lng ? 8 : 4;
  EXPECT_EQ(m.ghdr(0), type);
  EXPECT_EQ(m.ghdr(1), nele);
  EXPECT_EQ(m.ghdr(2), fixlen);
  EXPECT_EQ(m.ghdr(3), narray);
  EXPECT_EQ(m.ghdr(4), proplen);
  EXPECT_EQ(m.ghdr(5), numnode);
  EXPECT_EQ(m.ghdr(6), fixlen + ghsize);
  EXPECT_EQ(m.ghdr(7), ghsize + fixlen + narray * arr + tables);
  // The same end of the front part, now counted from the start of the file, hence the added m.g().
  // For the membrane deck in SHORT that is 84 + 386 = 470.
  EXPECT_EQ(m.lchoff(), static_cast<long>(m.g()) + ghsize + fixlen + narray * arr + tables);
}

// The parameter is the `lng` flag of run_model, so each TEST_P below runs once per file variant
// and has to give its expected sizes for both.
class Variant : public ::testing::TestWithParam<bool> {};
INSTANTIATE_TEST_SUITE_P(ShortAndLong, Variant, ::testing::ValuesIn(kVariants),
                         [](const auto& info) { return info.param ? "Long" : "Short"; });

// ---- membrane and 2-D solid ----------------------------------------------------

TEST_P(Variant, MembraneTemperatureTablesAndElement) {
  const bool L = GetParam();
  // The two materials announce 2 and 3 temperature points, and each point takes two cards: eight
  // values, then three. Only the first point is filled in; the others have a first value and a
  // blank second card.
  Model m = run_model(model_deck({
                          ctl({3, 1, 2, 0, 7}),
                          cols(5, {"1", "2"}) + cols(10, {"0.2", "0.", "0.5"}),
                          cols(10, {"10.", "1.", "2.", "3.", "4.", "5.", "6.", "7."}),
                          cols(10, {"8.", "9.", "0.5"}),
                          cols(10, {"20."}),
                          "",
                          cols(5, {"2", "3"}) + cols(10, {"0.4", "0.", "0.25"}),
                          cols(10, {"30."}),
                          "",
                          cols(10, {"40."}),
                          "",
                          cols(10, {"50."}),
                          "",
                          cols(10, {"11.", "21.", "31.", "41.", "51."}),
                          cols(10, {"12.", "22.", "32.", "42.", "52."}),
                          cols(10, {"13.", "23.", "33.", "43.", "53."}),
                          cols(10, {"14.", "24.", "34.", "44.", "54."}),
                          "1 1 2 3 4 2 70. 3.5 0. 0. 0.125",
                      }),
                      L);
  // An element record holds four node words, a 16-bit material number and four floats: 8 + 2 + 16
  // = 26 bytes in SHORT, 16 + 2 + 16 = 34 in LONG. The tables are two materials of 12 bytes and
  // five points of 44.
  expect_front(m, 3, 1, 2, L ? 34 : 26, 4, 2 * 12 + 5 * 44);
  EXPECT_EQ(m.array(0), (std::pair<long, long>{2, 12}));
  EXPECT_EQ(m.array(1), (std::pair<long, long>{5, 44}));

  // Factor cards: card k is column k of Therm, Press, Xgrav, Ygrav, Zgrav.
  const std::size_t f = m.factors();
  // In the file the five fields lie in another order than on the cards: the three gravity rows
  // first, then Therm and Press, each as four floats. Card 1 reads 11, 21, 31, 41, 51, so 11 is
  // expected at byte 48 and 31 at byte 0.
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(m.f32(f + 48 + 4 * k), 11.0f + k);  // Therm
    EXPECT_EQ(m.f32(f + 64 + 4 * k), 21.0f + k);  // Press
    EXPECT_EQ(m.f32(f + 0 + 4 * k), 31.0f + k);   // Xgrav
    EXPECT_EQ(m.f32(f + 16 + 4 * k), 41.0f + k);  // Ygrav
    EXPECT_EQ(m.f32(f + 32 + 4 * k), 51.0f + k);  // Zgrav
  }
  EXPECT_EQ(m.u16(f + 80), 7u);  // flags: npar[4]

  const std::size_t t = m.tables();
  // Each material record begins with the index of its first point in the shared point array, then
  // its point count. The second starts at 2 because the first has points 0 and 1. The middle float
  // of the card, 0. here, is not stored.
  EXPECT_EQ(m.bytes(t, 24), le16(0) + le16(2) + lef(0.2f) + lef(0.5f) + le16(2) + le16(3) + lef(0.4f) + lef(0.25f));
  std::string first;
  for (float v : {10.f, 1.f, 2.f, 3.f, 4.f, 5.f, 6.f, 7.f, 8.f, 9.f, 0.5f}) first += lef(v);
  EXPECT_EQ(to_hex(m.bytes(t + 24, 44)), to_hex(first));
  // Points follow each other without a gap across materials, so point 2 belongs to the second
  // material and starts with 30. Fields left blank on the cards must come out as zero, not as
  // leftovers from the filled first point.
  for (int p = 1; p < 5; ++p) {
    EXPECT_EQ(m.f32(t + 24 + 44 * p), 10.0f * (p + 1));
    for (int k = 1; k < 11; ++k) EXPECT_EQ(m.f32(t + 24 + 44 * p + 4 * k), 0.0f);
  }

  // The last card value, 0.125, is stored ahead of 70 and 3.5. The 0.25 between them is not on the
  // element card: it comes from material 2, which the element names. The element number and the
  // two zeros are dropped.
  const std::string rec =
      word(L, 1) + word(L, 2) + word(L, 3) + word(L, 4) + le16(2) + lef(0.125f) + lef(0.25f) + lef(70.f) + lef(3.5f);
  EXPECT_EQ(to_hex(m.bytes(m.props(), rec.size())), to_hex(rec));
}

// The element cards name materials 2, 1, 2 on purpose: a value taken from the element's position,
// or kept from the previous element, would not give the expected 0.25, 0.5, 0.25.
TEST_P(Variant, SolidTakesWangOfItsMaterial) {
  const bool L = GetParam();
  std::string out;
  Model m = run_model(model_deck({
                          ctl({4, 3, 2, 0, 1}),
                          cols(5, {"1", "0"}) + cols(10, {"0.1", "0.", "0.5"}),
                          cols(5, {"2", "0"}) + cols(10, {"0.1", "0.", "0.25"}),
                          "",
                          "",
                          "",
                          "",
                          "1 5 6 7 8 2 0. 0. 0. 0. 1. 0.75",  // Wang on the card is never read
                          "2 5 6 7 8 1 0. 0. 0. 0. 1.",
                          "3 5 6 7 8 2 0. 0. 0. 0. 1.",
                      }),
                      L, &out);
  EXPECT_NE(out.find("2-D plane-strain - elasticity"), std::string::npos);
  expect_front(m, 4, 3, 2, L ? 34 : 26, 4, 2 * 12);
  // A table without items still gets its header with the item size, so narray stays 2 and the
  // offsets after it do not change.
  EXPECT_EQ(m.array(1), (std::pair<long, long>{0, 44}));
  EXPECT_EQ(m.u16(m.factors() + 80), 1u);  // flags: the sub-type
  // Offsets within one element record: the material number follows four node words, and Wang
  // follows the material number and one float, so 8 + 2 + 4 = 14 in SHORT and 16 + 2 + 4 = 22 in
  // LONG.
  const std::size_t size = L ? 34 : 26, wang = L ? 22 : 14, matid = L ? 16 : 8;
  EXPECT_EQ(m.f32(m.props() + wang), 0.25f);
  EXPECT_EQ(m.f32(m.props() + size + wang), 0.5f);
  EXPECT_EQ(m.s16(m.props() + 2 * size + matid), 2);
  EXPECT_EQ(m.f32(m.props() + 2 * size + wang), 0.25f);
}

TEST(SolidTypes, MaterialNumberOutOfRangeEndsTheRun) {
  // Both materials exist, so 1 and 2 are the valid numbers and the first three cases lie just
  // outside or below them. The last case must be caught before narrowing: the low 16 bits of 65536
  // are 0, which would be reported as material number 0.
  struct Case {
    const char* matid;
    const char* message;
  } cases[] = {
      {"3", " ### Input error at line #11: Material number 3 out of range 1 to 2\n"},
      {"0", " ### Input error at line #11: Material number 0 out of range 1 to 2\n"},
      {"-1", " ### Input error at line #11: Material number -1 out of range 1 to 2\n"},
      // Matid is 16-bit in both variants: a number it cannot hold is no material number at all.
      {"65536", " ### Input error at line #11: Matid = 65536 does not fit its 16-bit field\n"},
  };
  for (const auto& c : cases) {
    for (bool L : {false, true}) {
      const std::string d = model_deck({
          ctl({4, 1, 2, 0, 0}),
          cols(5, {"1", "0"}) + cols(10, {"0.1", "0.", "0.5"}),
          cols(5, {"2", "0"}) + cols(10, {"0.1", "0.", "0.25"}),
          "",
          "",
          "",
          "",
          std::string("1 5 6 7 8 ") + c.matid + " 0. 0. 0. 0. 1.",
      });
      Result r = convert(d, L ? std::vector<std::string>{"/l"} : std::vector<std::string>{});
      EXPECT_EQ(r.status, 1) << c.matid;
      EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    }
  }
}

// ---- factor rows and flags of every type -------------------------------------

TEST(SolidTypes, FactorCardsMapToTheirFields) {
  // Groups without materials or elements; *4f10 card r holds 10r+1 .. 10r+4,
  // 5f10 card k holds 10+k, 20+k, 30+k, 40+k, 50+k.
  std::vector<std::string> rows, columns;
  // Row cards give one field for all four load cases: the first is 11, 12, 13, 14. Column cards
  // give all five fields for one load case: the first is 11, 21, 31, 41, 51. The tens digit thus
  // tells the source field and the units digit the load case.
  for (int r = 1; r <= 5; ++r) {
    std::string s;
    for (int c = 1; c <= 4; ++c) s += cols(10, {std::to_string(10 * r + c) + "."});
    rows.push_back(s);
  }
  for (int k = 1; k <= 4; ++k) {
    std::string s;
    for (int r = 1; r <= 5; ++r) s += cols(10, {std::to_string(10 * r + k) + "."});
    columns.push_back(s);
  }
  struct Case {
    // In a row-card group the tens digit is also the card number. Type 5 has therm 2 and press 1,
    // so its first card fills Press and its second Therm, the reverse of types 3 and 4. Type 7 has
    // a single card, which goes to Press.
    int type;
    int sub;
    int x, y, z, therm, press;  // the tens digit each field gets, 0 for zeros
    unsigned flags;
  } cases[] = {
      {3, 5, 3, 4, 5, 1, 2, 5}, {4, 1, 3, 4, 5, 1, 2, 1},  {5, 5, 3, 4, 5, 2, 1, 0},  {6, 0, 3, 4, 5, 2, 1, 0},
      {9, 0, 3, 4, 5, 2, 1, 0}, {15, 0, 3, 4, 5, 2, 1, 0}, {16, 0, 3, 4, 5, 2, 1, 0}, {7, 0, 0, 0, 0, 0, 1, 0},
  };
  for (const auto& c : cases) {
    for (bool L : {false, true}) {
      std::vector<std::string> g{ctl({c.type, 0, 0, 0, c.sub})};
      // Types 3 and 4 read four cards of five values, type 7 one card of four, and the other types
      // in the table five cards of four. A wrong number of cards would make the reader take the
      // deck's closing lines as factors.
      if (c.type == 3 || c.type == 4)
        g.insert(g.end(), columns.begin(), columns.end());
      else if (c.type == 7)
        g.push_back(rows[0]);
      else
        g.insert(g.end(), rows.begin(), rows.end());
      Model m = run_model(model_deck(g), L);
      const std::size_t f = m.factors();
      // The order here has to match the file, since `field` also serves as the index of the
      // 16-byte row. Type 5, field 3, k = 2 expects 10 * 2 + 2 + 1 = 23.
      const int tens[5] = {c.x, c.y, c.z, c.therm, c.press};
      for (int field = 0; field < 5; ++field)
        for (int k = 0; k < 4; ++k)
          EXPECT_EQ(m.f32(f + 16 * field + 4 * k), tens[field] ? 10.0f * tens[field] + k + 1 : 0.0f)
              << "type " << c.type << " field " << field << " case " << k;
      // Only types 3 and 4 carry the sub-type into the flags. The type 5 case puts a 5 in the same
      // control card field and still expects 0.
      EXPECT_EQ(m.u16(f + 80), c.flags) << "type " << c.type;
    }
  }
}

// ---- brick and tetrahedron -----------------------------------------------------

TEST_P(Variant, BrickMaterialFacesAndCardOrder) {
  const bool L = GetParam();
  std::string out;
  Model m = run_model(model_deck({
                          ctl({5, 2, 1, 2}),
                          cols(5, {"1"}) + cols(10, {"200.", "0.3", "0.28", "1.5", "7."}),
                          cols(5, {"1", "3"}) + cols(10, {"12.5", "-1."}) + cols(5, {"6"}),
                          cols(5, {"2", "70000"}) + cols(10, {"0.", "2."}) + cols(5, {"-2"}),
                          "",
                          "",
                          "",
                          "",
                          "",
                          "7 1 2 3 4 5 6 7 8 9 2 99. 11 12 13 14 98. 97. 65.5 77",
                          "8 21 22 23 24 25 26 27 28 1 1 0. 0 0 0 -1 0. 0. 1.",
                      }),
                      L, &out);
  EXPECT_EQ(out.find("WT density"), std::string::npos);
  // A record has eight node words, six 16-bit values and one float: 16 + 12 + 4 = 32 bytes in
  // SHORT and 32 + 12 + 4 = 48 in LONG. Only the node words change width between the variants.
  expect_front(m, 5, 2, 2, L ? 48 : 32, 8, 20 + 2 * 12);
  EXPECT_EQ(m.array(0), (std::pair<long, long>{1, 20}));
  EXPECT_EQ(m.array(1), (std::pair<long, long>{2, 12}));
  const std::size_t t = m.tables();
  std::string tab = lef(200.f) + lef(0.3f) + lef(0.28f) + lef(1.5f) + lef(7.f);
  // The trailing integer of the card, 6, is stored before the two floats, next to the 3. The
  // table's own number in the first field is not stored.
  tab += le16(3) + le16(6) + lef(12.5f) + lef(-1.f);
  tab += le16(4464) + le16(-2) + lef(0.f) + lef(2.f);  // 70000 keeps its low 16 bits
  EXPECT_EQ(to_hex(m.bytes(t, tab.size())), to_hex(tab));

  std::string rec;
  // The record reorders the card: after the nodes comes 2, then 11 to 14, and only then the 9 that
  // stood before the 2. The odd values 99, 98, 97 and 77 mark card fields that are not stored, so
  // any of them in the bytes shows a shifted read.
  for (int n = 1; n <= 8; ++n) rec += word(L, n);
  rec += le16(2) + le16(11) + le16(12) + le16(13) + le16(14) + le16(9) + lef(65.5f);
  for (int n = 21; n <= 28; ++n) rec += word(L, n);
  rec += le16(1) + le16(0) + le16(0) + le16(0) + le16(-1) + le16(1) + lef(1.f);
  // Both records are compared in one string, which also checks that the second begins right after
  // the first, without padding.
  EXPECT_EQ(to_hex(m.bytes(m.props(), rec.size())), to_hex(rec));
}

// Like the brick, but with ten nodes and with the last float directly after the four integers: the
// card has no two extra values before 55.5. The markers 99 and 88 must not reach the record.
TEST_P(Variant, TetraCardOrder) {
  const bool L = GetParam();
  Model m = run_model(model_deck({
                          ctl({9, 2, 1, 0}),
                          cols(5, {"1"}) + cols(10, {"1.", "2.", "3.", "4.", "5."}),
                          "",
                          "",
                          "",
                          "",
                          "",
                          "1 1 2 3 4 5 6 7 8 9 10 11 3 99. 21 22 23 24 55.5 88",
                          "2 31 32 33 34 35 36 37 38 39 40 1 1 0. 0 0 0 0 2.",
                      }),
                      L);
  expect_front(m, 9, 2, 2, L ? 56 : 36, 10, 20);
  EXPECT_EQ(m.array(1), (std::pair<long, long>{0, 12}));
  EXPECT_EQ(m.bytes(m.tables(), 20), lef(1.f) + lef(2.f) + lef(3.f) + lef(4.f) + lef(5.f));
  std::string rec;
  for (int n = 1; n <= 10; ++n) rec += word(L, n);
  rec += le16(3) + le16(21) + le16(22) + le16(23) + le16(24) + le16(11) + lef(55.5f);
  for (int n = 31; n <= 40; ++n) rec += word(L, n);
  rec += le16(1) + le16(0) + le16(0) + le16(0) + le16(0) + le16(1) + lef(2.f);
  EXPECT_EQ(to_hex(m.bytes(m.props(), rec.size())), to_hex(rec));
}

// ---- plate/shell and boundary --------------------------------------------------

TEST_P(Variant, PlateMaterialAndElement) {
  const bool L = GetParam();
  std::string out;
  // The material number stands in columns 6 to 10, and the text in the first five columns must not
  // disturb the reading. Of the six values on that card 0.001 and 9 are left out of the table; the
  // second card is stored whole.
  Model m = run_model(model_deck({
                          ctl({6, 1, 1}),
                          "xxxxx" + cols(5, {"1"}) + cols(10, {"0.5", "0.25", "0.001", "1.5", "2.5", "9."}),
                          cols(10, {"1.", "2.", "3.", "4.", "5.", "6."}),
                          "",
                          "",
                          "",
                          "",
                          "",
                          "1 1 2 3 4 5 2 99. 0.75 10. 20. 30.",
                      }),
                      L, &out);
  // The weight density wins over a mass density that does not match it.
  EXPECT_NE(out.find("   WT density not consistent with mass density, using WTDEN.\n"), std::string::npos);
  // Ten floats make the 40-byte material item. The element record is five node words, one 16-bit
  // value and four floats: 10 + 2 + 16 = 28 bytes in SHORT, 20 + 2 + 16 = 38 in LONG.
  expect_front(m, 6, 1, 1, L ? 38 : 28, 5, 40);
  EXPECT_EQ(m.array(0), (std::pair<long, long>{1, 40}));
  std::string tab = lef(0.5f) + lef(0.25f) + lef(1.5f) + lef(2.5f);
  for (float v : {1.f, 2.f, 3.f, 4.f, 5.f, 6.f}) tab += lef(v);
  EXPECT_EQ(to_hex(m.bytes(m.tables(), 40)), to_hex(tab));
  const std::string rec = word(L, 1) + word(L, 2) + word(L, 3) + word(L, 4) + word(L, 5) + le16(2) + lef(0.75f) +
                          lef(10.f) + lef(20.f) + lef(30.f);
  EXPECT_EQ(to_hex(m.bytes(m.props(), rec.size())), to_hex(rec));
}

// The card has no element number in front: its first value, 12, is stored as the first word. The
// codes 44 and 2 become the bytes 2c and 02, so the SHORT record is 10 + 2 + 12 = 24 bytes. The 9
// is not stored.
TEST_P(Variant, BoundaryElementKeepsItsCodesInAByteEach) {
  const bool L = GetParam();
  Model m = run_model(model_deck({ctl({7, 1}), cols(10, {"1."}), "12 1 2 3 4 44 2 9. 1.5 2.5 3.5"}), L);
  expect_front(m, 7, 1, 0, L ? 34 : 24, 5, 0);
  const std::string rec = word(L, 12) + word(L, 1) + word(L, 2) + word(L, 3) + word(L, 4) + hex("2c 02") + lef(1.5f) +
                          lef(2.5f) + lef(3.5f);
  EXPECT_EQ(to_hex(m.bytes(m.props(), rec.size())), to_hex(rec));
  EXPECT_EQ(m.f32(m.factors() + 64), 1.0f);  // Press
}

// ---- composites ----------------------------------------------------------------

TEST_P(Variant, ThinCompositeLaminatesArePadded) {
  const bool L = GetParam();
  // One material and two laminates, the first of two layers and the second of three. The differing
  // counts are what makes padding necessary, since items of one array share a single size.
  Model m = run_model(model_deck({
                          ctl({15, 1, 1, 2}),
                          cols(5, {"1"}) + "     " + cols(10, {"1.", "2.", "3.", "4.", "5.", "6."}),
                          cols(10, {"7.", "8."}),
                          cols(10, {"11.", "12.", "13.", "14.", "15.", "16.", "17."}),
                          cols(5, {"1", "2", "0"}),
                          "     " + cols(5, {"1."}) + cols(10, {"0.25", "45."}),
                          "     " + cols(5, {"2.7"}) + cols(10, {"0.5", "-45."}),
                          cols(5, {"2", "3", "1"}),
                          "     " + cols(5, {"1."}) + cols(10, {"0.125", "0."}),
                          "     " + cols(5, {"3."}) + cols(10, {"1.5", "90."}),
                          "     " + cols(5, {"1."}) + cols(10, {"0.125", "0."}),
                          "",
                          "",
                          "",
                          "",
                          "",
                          "1 1 2 3 4 2 30. 0.5 7.5 68. 9",
                      }),
                      L);
  // Two laminates of 6 + 3 x 10 bytes each.
  expect_front(m, 15, 1, 2, L ? 40 : 28, 4, 60 + 72);
  EXPECT_EQ(m.array(0), (std::pair<long, long>{1, 60}));
  // The item size follows the laminate with the most layers: 6 bytes of header and three layers of
  // 2 + 4 + 4 bytes give 36.
  EXPECT_EQ(m.array(1), (std::pair<long, long>{2, 36}));
  std::string tab;
  for (float v : {1.f, 2.f, 3.f, 4.f, 5.f, 6.f, 7.f, 8.f, 11.f, 12.f, 13.f, 14.f, 15.f, 16.f, 17.f}) tab += lef(v);
  // The first value is not the laminate number from the card but the count of layers in the
  // laminates before it: 0 here and 2 for the second laminate. Padding layers are not counted.
  tab += le16(0) + le16(2) + le16(0);
  tab += le16(1) + lef(0.25f) + lef(45.f);
  tab += le16(2) + lef(0.5f) + lef(-45.f);  // a layer's material number is truncated
  // One empty layer brings the two-layer laminate up to three; without it the second laminate
  // would start ten bytes too early.
  tab += std::string(10, '\0');
  tab += le16(2) + le16(3) + le16(1);
  tab += le16(1) + lef(0.125f) + lef(0.f);
  tab += le16(3) + lef(1.5f) + lef(90.f);
  tab += le16(1) + lef(0.125f) + lef(0.f);
  EXPECT_EQ(to_hex(m.bytes(m.tables(), tab.size())), to_hex(tab));
  // Dtcur comes before Press on the card.
  const std::string rec = word(L, 1) + word(L, 2) + word(L, 3) + word(L, 4) +
                          (L ? le32(9) + le32(2) : le16(9) + le16(2)) + lef(30.f) + lef(7.5f) + lef(0.5f) + lef(68.f);
  // The 9 ends the card but directly follows the nodes in the record. It and the 2 after it widen
  // to four bytes in LONG, unlike the 16-bit material number of the membrane, so the record is 16
  // + 8 + 16 = 40 bytes there and 8 + 4 + 16 = 28 in SHORT.
  EXPECT_EQ(to_hex(m.bytes(m.props(), rec.size())), to_hex(rec));
}

TEST_P(Variant, ThickCompositeMaterialWithoutLaminates) {
  const bool L = GetParam();
  Model m = run_model(model_deck({
                          ctl({16, 0, 1, 0}),
                          cols(5, {"1"}) + "  9  " + cols(10, {"1.", "2.", "3.", "4.", "5.", "6."}),
                          cols(10, {"7.", "8.", "9.", "10."}),
                          cols(10, {"11.", "12.", "13.", "14.", "15.", "16.", "17."}),
                          cols(10, {"18.", "19."}),
                          "",
                          "",
                          "",
                          "",
                          "",
                      }),
                      L);
  expect_front(m, 16, 0, 2, L ? 40 : 28, 4, 76);
  EXPECT_EQ(m.array(0), (std::pair<long, long>{1, 76}));
  // With no laminates there are no layers to size the item by, and only its 6-byte header remains.
  // The array header is written all the same.
  EXPECT_EQ(m.array(1), (std::pair<long, long>{0, 6}));
  std::string tab;
  // The values run from 1 to 19 over the four material cards, so a skipped or swapped field shows
  // at once. The 9 in columns 6 to 10 of the first card is not part of the table.
  for (int v = 1; v <= 19; ++v) tab += lef(static_cast<float>(v));
  EXPECT_EQ(to_hex(m.bytes(m.tables(), tab.size())), to_hex(tab));
}

// ---- limits --------------------------------------------------------------------

/// A membrane group of two materials whose temperature points total `a` + `b`.
std::string membrane_points(int a, int b) {
  // The group has no elements, so only the material area grows with the number of points.
  std::vector<std::string> g{ctl({3, 0, 2})};
  for (int n : {a, b}) {
    g.push_back(cols(5, {"1", std::to_string(n)}) + cols(10, {"1.", "0.", "0."}));
    // A point takes two cards, here its own index and a blank one. The index starts again at 0 for
    // the second material, which lets a test tell whose point it is looking at.
    for (int t = 0; t < n; ++t) {
      g.push_back(cols(10, {std::to_string(t) + "."}));
      g.push_back("");
    }
  }
  for (int k = 0; k < 4; ++k) g.push_back("");
  return model_deck(g);
}

TEST(SolidTypes, TemperaturePointsFillTheMaterialArea) {
  // A 64000-byte buffer with the value area at byte 24 holds 15993 values:
  // 1453 points of 11 values fit, the 1454th does not.
  Result fit = convert(membrane_points(1000, 453), {"/l"});
  EXPECT_EQ(fit.status, 0) << fit.out;
  Model m{fit.model, true};
  EXPECT_EQ(m.array(1), (std::pair<long, long>{1453, 44}));
  expect_front(m, 3, 0, 2, 34, 4, 2 * 12 + 1453 * 44);
  // The last of the 1453 points: the 24 bytes skip the two material records, and point 1452 is
  // number 1452 - 1000 = 452 of the second material. It shows that the final point is written
  // whole and in place.
  EXPECT_EQ(m.f32(m.tables() + 24 + 44 * 1452), 452.0f);

  // A single point more must end the run with a message and status 1, not write a cut table.
  Result over = convert(membrane_points(1000, 454), {"/l"});
  EXPECT_EQ(over.status, 1);
  EXPECT_NE(over.out.find("** Problem size is too big to fit in memory\n"), std::string::npos) << over.out;
}

TEST(SolidTypes, NegativeCountsOnCardsEndTheRun) {
  struct Case {
    std::vector<std::string> group;
    const char* message;
  } cases[] = {
      {{ctl({3, 0, 1}), cols(5, {"1", "-1"}) + cols(10, {"1.", "0.", "0."})},
       " ### Input error at line #5: Negative count (ntc = -1)\n"},
      {{ctl({15, 0, 0, 1}), cols(5, {"1", "-2", "0"})}, " ### Input error at line #5: Negative count (nlay = -2)\n"},
  };
  for (const auto& c : cases) {
    Result r = convert(model_deck(c.group));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
  }
}

}  // namespace
