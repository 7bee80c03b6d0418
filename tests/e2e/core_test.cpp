// Whole conversions of decks of nodes and loads: model bytes, console text
// and exit status.
#include <gtest/gtest.h>

#include <cstring>

#include "support/harness.h"
#include "support/model_bytes.h"

using namespace pngen::test;

namespace {

// This is compared as part of the exact console text, so it fits only runs with the standard
// buffer of 64000 bytes.
const std::string kBanner =
    "\n\nBrannic PNGEN (Make Panorel input file)- 15NOV92 Ver 3.10\n(C) Copyright Brannic 1989-1992\n\n\n"
    "** Memory Dynamically Allocated = 64000 bytes\n";

// The gravitational constant is passed as finished text, so that the caller states its exact
// padding and decimals.
std::string summary(long numnp, long neltyp, long ll, long nf, long ndyn, const char* grav) {
  char buf[512];
  std::snprintf(buf, sizeof buf,
                "   Number of nodes (NUMNP)          = %5ld\n"
                "   Number of element types (NELTYP) = %5ld\n"
                "   Number of load cases (LL)        = %5ld\n"
                "   Number of frequencies (NF)       = %5ld\n"
                "   Analysis code (NDYN)             = %5ld\n"
                "   Gravitational constant (GRAV)    = %s\n",
                numnp, neltyp, ll, nf, ndyn, grav);
  return buf;
}

// Blanks out 39 columns of the current console line and returns to its start.
const std::string kClear = std::string(39, ' ') + "\r";

// Two nodes, one load case, one load, a multiplier card and a reference point.
const std::string kDeck = deck({
    "BEAM TEST",
    "    2    0    1",
    "1 0 0 0 0 0 0 1.0 2.0 3.0 0 20.0 0 0",
    "2 1 1 1 1 1 1 4.0 5.0 6.0 0 0.0",
    "    2    1      10.0       0.0       0.0       0.0       0.0       0.5",
    "",
    "       1.0       0.0       0.0       0.0",
    "       1.0       2.0       3.0",
});

// A node record takes 18 bytes: three coordinates, a 16-bit set of boundary codes and the
// temperature. Node 2 has all six codes set, 32 + 16 + 8 + 4 + 2 + 1 = 63 or 3f. The layout is the
// same in SHORT and LONG files, so both tests share these bytes.
std::string nodes_bytes() {
  return lef(1) + lef(2) + lef(3) + hex("00 00") + lef(20) +  //
         lef(4) + lef(5) + lef(6) + hex("3f 00") + lef(0);
}

// The order differs from the deck: the multiplier card comes after the loads there, but its record
// stands before them here. The load case record begins with 0 where a load has its node number.
std::string loads_short() {
  return le16(0) + le16(1) + lef(1) + lef(0) + lef(0) + lef(0) + le16(0) +    // load case
         le16(2) + lef(10) + lef(0) + lef(0) + lef(0) + lef(0) + lef(0.5f) +  // the load
         std::string(8, '\0');                                                // end record
}

// Only the whole numbers widen to 32 bits; the reals and the 8-byte end record keep their size.
std::string loads_long() {
  return le32(0) + le32(1) + lef(1) + lef(0) + lef(0) + lef(0) + le32(0) +    //
         le32(2) + lef(10) + lef(0) + lef(0) + lef(0) + lef(0) + lef(0.5f) +  //
         std::string(8, '\0');
}

}  // namespace

TEST(Core, ShortFileByteForByte) {
  Result r = convert(kDeck);
  ASSERT_EQ(r.status, 0) << r.out;
  // The control card stops before GRAV, so 386.4 is the default. The 32-bit 64 + 10 + 36 = 110 is
  // the position just after the nodes, where the load records begin.
  std::string hdr = le16(64) + le16(20) + le16(16) + le16(10) + le16(0) + le16(2) + le16(0) + le16(1) + le16(1) +
                    le16(0) + le16(5) + le16(0) + le16(128) + le16(0) + le16(0) + le16(0) + le16(0) + lef(386.4f) +
                    lef(1) + lef(2) + lef(3) + le16(63) + le16(6) + le32(64 + 10 + 36) + le32(0) + le16(1);
  // The length 10 takes in the NUL after the nine letters, which the file stores too.
  expect_bytes(r.model, hdr + std::string("BEAM TEST", 10) + nodes_bytes() + loads_short());
  EXPECT_EQ(r.out, kBanner + summary(2, 0, 1, 0, 0, "  386.40000") +
                       "** Opening output file [deck.qst] ...\n** Nodal data input ...\n" + kClear +
                       "** Element data input ...\n\n** Reading nodal loads/masses ...\n"
                       "\n** Output file name   = deck.qst\n** Total elapsed time =     0.0000 minutes\n");
}

TEST(Core, LongFileByteForByte) {
  Result r = convert(kDeck, {"/l"});
  ASSERT_EQ(r.status, 0) << r.out;
  // The second field is negative in a LONG file, -20 against 20. The header grows to 84 bytes,
  // which moves the loads to 84 + 10 + 36 = 130.
  std::string hdr = le16(84) + le16(-20) + le32(32) + le32(10) + le32(0) + le32(2) + le32(0) + le32(1) + le32(1) +
                    le16(0) + le16(5) + le16(0) + le16(128) + le16(0) + le16(0) + le32(0) + le32(0) + lef(386.4f) +
                    lef(1) + lef(2) + lef(3) + le16(63) + le16(6) + le32(84 + 10 + 36) + le32(0) + le32(1);
  expect_bytes(r.model, hdr + std::string("BEAM TEST", 10) + nodes_bytes() + loads_long());
}

TEST(Core, DosLineEndsAndCtrlZReadAsUnix) {
  std::string dos;
  for (char c : kDeck) {
    if (c == '\n') dos += '\r';
    dos += c;
  }
  Result unix_ = convert(kDeck);
  Result dos_ = convert(dos + "\x1a");
  ASSERT_EQ(dos_.status, 0) << dos_.out;
  EXPECT_EQ(dos_.model, unix_.model);
  EXPECT_EQ(dos_.out, unix_.out);
  // Anything after the Ctrl-Z is not part of the deck.
  Result tail = convert(dos + "\x1a" + "garbage\n");
  EXPECT_EQ(tail.model, unix_.model);
}

TEST(Core, FreeFormatDeckForcesLong) {
  // The comma in the control card makes the deck free format, and that overrides the /s given
  // below. The "0" card ends the loads as the blank card does in kDeck, so the model must equal
  // the LONG one made from kDeck.
  std::string d = deck({
      "BEAM TEST",
      "2,0,1",
      "1 0 0 0 0 0 0 1.0 2.0 3.0 0 20.0 0 0",
      "2 1 1 1 1 1 1 4.0 5.0 6.0 0 0.0",
      "2,1,10.0,0,0,0,0,0.5",
      "0",
      "       1.0       0.0       0.0       0.0",
      "       1.0       2.0       3.0",
  });
  Result r = convert(d, {"/s"});
  ASSERT_EQ(r.status, 0) << r.out;
  Result fixed = convert(kDeck, {"/l"});
  EXPECT_EQ(r.model, fixed.model);
}

TEST(Core, SpecialNodesPrecedeNodeRecords) {
  std::string d = deck({
      "T",
      "    2    0    0",
      "12 5 5 5 0 0 0 0. 0. 0. 0 0. 0 0",
      "13 0 0 0 0 0 2 0. 0. 0. 0 0.",
      "",
      "       0.0       0.0       0.0",
  });
  for (bool lng : kVariants) {
    Result r = convert(d, variant_args(lng));
    ASSERT_EQ(r.status, 0) << r.out;
    std::size_t hl = lng ? 84 : 64;
    // A special-node record is seven whole numbers, the node and its six codes: 14 bytes in SHORT,
    // 28 in LONG.
    auto rec = [&](int node, int a, int b, int c, int d_, int e, int f) {
      std::string s;
      for (int v : {node, a, b, c, d_, e, f}) s += lng ? le32(v) : le16(v);
      return s;
    };
    // A node gets one record for each of its special codes, all alike: three for the 5s of node 12
    // and one for the 2 of node 13.
    std::string want =
        rec(12, 5, 5, 5, 0, 0, 0) + rec(12, 5, 5, 5, 0, 0, 0) + rec(12, 5, 5, 5, 0, 0, 0) + rec(13, 0, 0, 0, 0, 0, 2);
    EXPECT_EQ(r.model.substr(hl + 2, want.size()), want);
    // nsnodes 4; bc of node 12 is x, y, z translation: 32 + 16 + 8.
    EXPECT_EQ(r.model.substr(lng ? 12 : 8, lng ? 4 : 2), lng ? le32(4) : le16(4));
    // Skips the header, the title "T" with its NUL, the special nodes and the 12 bytes of node
    // 12's coordinates.
    EXPECT_EQ(static_cast<unsigned char>(r.model[hl + 2 + want.size() + 12]), 56);
  }
}

TEST(Core, CylindricalAndSphericalInput) {
  // The code is the next to last value on the node card: 1 for cylindrical, 2 for spherical
  // coordinates. What comes back is the 18-byte node record of a SHORT file.
  auto coords = [](const char* code, const char* xyz) {
    std::string card = std::string("1 0 0 0 0 0 0 ") + xyz + " 0 20.0 " + code + " 0";
    Result r = convert("T\n    1    0    0\n" + card + "\n\n       0.0       0.0       0.0\n");
    EXPECT_EQ(r.status, 0) << r.out;
    return r.model.substr(64 + 2, 18);
  };
  // Radius 2 at 90 degrees gives x = 2 cos 90 = 0 and y = 2 sin 90 = 2, while z is kept. The zero
  // is compared with an absolute tolerance, since the cosine need not come out as exactly 0.
  std::string c = coords("1", "2.0 90.0 5.0");
  float x, y, z, t;
  std::memcpy(&x, c.data(), 4), std::memcpy(&y, c.data() + 4, 4), std::memcpy(&z, c.data() + 8, 4);
  std::memcpy(&t, c.data() + 14, 4);
  EXPECT_NEAR(x, 0, 1e-6);
  EXPECT_FLOAT_EQ(y, 2);
  EXPECT_FLOAT_EQ(z, 5);
  EXPECT_FLOAT_EQ(t, 20);
  // The third value is the angle from the z axis: 90 degrees puts the point in the xy plane, and
  // the second angle of 0 puts it on the x axis.
  std::string s = coords("2", "1.0 0.0 90.0");
  std::memcpy(&x, s.data(), 4), std::memcpy(&y, s.data() + 4, 4), std::memcpy(&z, s.data() + 8, 4);
  EXPECT_FLOAT_EQ(x, 1);
  EXPECT_NEAR(y, 0, 1e-6);
  EXPECT_NEAR(z, 0, 1e-6);
}
