// Audit of the converter core: readers, run header, nodes and loads, each
// case worked out by hand from the card layouts and messages.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "cards/card_readers.h"
#include "support/harness.h"

using namespace pngen;
using namespace pngen::test;

TEST(AuditFormat, ItemEdgeCases) {
  ReaderRun r("ab123456789\n12345\n  7\n1 2 3 4\n");
  std::int32_t a = -1, b = -1, c = -1;
  std::int32_t skip[1] = {};
  // "*2X3" skips six columns ("ab1234") and takes one (unused) pointer; "I2zz" reads "56".
  for_fscanf(r.run, "*2X3 I2zz I", std::span<std::int32_t>(skip), &a, &b);
  EXPECT_EQ(a, 56);
  EXPECT_EQ(b, 7);
  // Zero repeat count and zero width both mean 1.
  for_fscanf(r.run, "0I0 I", &a, &b);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  // A field beyond the card's end: 0, and the character with code 0.
  char ch = 'q';
  for_fscanf(r.run, "I3 a1 I5", &a, &ch, &c);
  EXPECT_EQ(a, 7);
  EXPECT_EQ(ch, '\0');
  EXPECT_EQ(c, 0);
  std::int16_t s[3] = {9, 9, 9};
  for_fscanf(r.run, "*3i2", std::span<std::int16_t>(s));
  EXPECT_EQ(s[0], 1);
  EXPECT_EQ(s[1], 2);
  EXPECT_EQ(s[2], 3);
  EXPECT_EQ(r.run.inpln, 4);
}

TEST(AuditAscii2Double, OddTexts) {
  struct Case {
    const char* text;
    double want;
  } cases[] = {
      {"1.5E", 1.5},  {"1.5e 3", 1500.0}, {"1+2+3", 100.0}, {"+1.5-2", 0.015}, {"x-3", 0.0},  {"1.5D 3", 1500.0},
      {"\t2.5", 2.5}, {"1. 5", 1.0},      {"3-", 3.0},      {"--5", 0.0},      {".", 0.0},   {"-", 0.0},
      {"1.5d+2", 150.0}, {"12,5", 12.0},  {" -3.5e1", -35.0}, {"1.5E  3", 1.5}, {"0.1D-", 0.1},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(ascii2double(c.text), c.want) << "[" << c.text << "]";
}

TEST(AuditFreeField, OddCharacters) {
  ReaderRun r("1\t2,3\xe9" "4 +\n- . -.5\n1.5E3-2 7\n");
  for_newline(r.run);
  EXPECT_EQ(for_getlong(r.run), 1);
  EXPECT_EQ(for_getlong(r.run), 2);
  EXPECT_EQ(for_getlong(r.run), 3);
  EXPECT_EQ(for_getlong(r.run), 4);
  EXPECT_EQ(for_getlong(r.run), 0);  // a lone +
  for_newline(r.run);
  EXPECT_EQ(for_getfloat(r.run), 0.0);   // a lone -
  EXPECT_EQ(for_getfloat(r.run), 0.0);   // a lone .
  EXPECT_EQ(for_getfloat(r.run), -0.5);
  for_newline(r.run);
  // The exponent flag is still set at the sign: it is taken as the exponent's sign.
  EXPECT_EQ(for_getfloat(r.run), 1500.0);
  EXPECT_EQ(for_getlong(r.run), 7);
  EXPECT_EQ(r.out(), "");
}

TEST(AuditFreeField, EndOfDeckNamesTheLastLineRead) {
  ReaderRun r("1 2\n3");  // the last line has no line end: still a card
  for_newline(r.run);
  for_newline(r.run);
  EXPECT_EQ(for_getlong(r.run), 3);
  EXPECT_EQ(status_of([&] { for_newline(r.run); }), 1);
  EXPECT_NE(r.out().find(" ### Input error at line #2: Premature End Of File\n"), std::string::npos) << r.out();
}

namespace {

std::string hdr_long(int txtlen, int nnodes, int nlcase, int nfmlc, int flaux, int ndyn, float x, float y, float z,
                     int idmax, int lchoff, int ll) {
  return le16(84) + le16(-20) + le32(32) + le32(txtlen) + le32(0) + le32(nnodes) + le32(0) + le32(nlcase) +
         le32(nfmlc) + le16(flaux) + le16(5) + le16(0) + le16(128) + le16(ndyn) + le16(0) + le32(0) + le32(0) +
         lef(386.4f) + lef(x) + lef(y) + lef(z) + le16(63) + le16(idmax) + le32(lchoff) + le32(0) + le32(ll);
}

std::string hdr_short(int txtlen, int nnodes, int nlcase, int nfmlc, int flaux, int ndyn, float x, float y, float z,
                      int idmax, int lchoff, int ll) {
  return le16(64) + le16(20) + le16(16) + le16(txtlen) + le16(0) + le16(nnodes) + le16(0) + le16(nlcase) +
         le16(nfmlc) + le16(flaux) + le16(5) + le16(0) + le16(128) + le16(ndyn) + le16(0) + le16(0) + le16(0) +
         lef(386.4f) + lef(x) + lef(y) + lef(z) + le16(63) + le16(idmax) + le32(lchoff) + le32(0) + le16(ll);
}

std::string zeros(std::size_t n) { return std::string(n, '\0'); }

}  // namespace

// NDYN 1: a centrifugal first card, a blank load case going to case 2, a
// rejected case number, one multiplier card, the modal control record and the
// reference point, in both variants.
TEST(AuditLoads, Ndyn1SectionInBothVariants) {
  const std::string free_deck = deck({
      "FREE",
      "1,0,3,0,0,1",
      "1,0,0,0,0,0,0,1.0,2.0,3.0,0,7.5,0,0",
      "z,1,100.,1.,2.,3.",
      "1,0,1.,2.,3.,4.,5.,6.",
      "1,3,1.",
      "0",
      "       0.5      0.25",
      "    1    2    3     0.001       2.5    4    5      -1.0    6",
      "       1.0       2.0       3.0",
  });
  const std::string fixed_deck = deck({
      "FIXD",
      "    1    0    3    0   " " 1",
      "1 0 0 0 0 0 0 1.0 2.0 3.0 0 7.5 0 0",
      "    Z    1     100.0       1.0       2.0       3.0",
      "    1    0       1.0       2.0       3.0       4.0       5.0       6.0",
      "    1    3       1.0",
      "    0",
      "       0.5      0.25",
      "    1    2    3     0.001       2.5    4    5      -1.0    6",
      "       1.0       2.0       3.0",
  });
  const std::string node = lef(1) + lef(2) + lef(3) + hex("00 00") + lef(7.5f);
  const std::string want_long =
      hdr_long(5, 1, 2, 1, 3, 1, 1, 2, 3, 6, 84 + 5 + 18, 3) + std::string("FREE", 5) + node +
      le32(0) + le32(0) + lef(0.5f) + lef(0.25f) + lef(0) + lef(0) + le32(0) +           // case 1
      le32(0) + le32(1) + lef(0) + lef(0) + lef(0) + lef(0) + le32(0) +                  // case 2
      le32(1) + lef(1) + lef(2) + lef(3) + lef(4) + lef(5) + lef(6) +                    // the load
      le32(32) + le32(1) + le32(1) + le32(3) + lef(100) + lef(1) + lef(2) + lef(3) +     // centrifugal
      le32(44) + le32(2) + le32(1) + le32(2) + le32(3) + le32(4) + le32(5) + le32(6) +   // modal control
      lef(0.001f) + lef(2.5f) + lef(-1) + zeros(8);
  const std::string want_short =
      hdr_short(5, 1, 2, 1, 3, 1, 1, 2, 3, 6, 64 + 5 + 18, 3) + std::string("FIXD", 5) + node +
      le16(0) + le16(0) + lef(0.5f) + lef(0.25f) + lef(0) + lef(0) + le16(0) +
      le16(0) + le16(1) + lef(0) + lef(0) + lef(0) + lef(0) + le16(0) +
      le16(1) + lef(1) + lef(2) + lef(3) + lef(4) + lef(5) + lef(6) +
      le16(24) + le16(1) + le16(1) + le16(3) + lef(100) + lef(1) + lef(2) + lef(3) +
      le16(28) + le16(2) + le16(1) + le16(2) + le16(3) + le16(4) + le16(5) + le16(6) +
      lef(0.001f) + lef(2.5f) + lef(-1) + zeros(8);
  struct Case {
    const std::string* deck;
    std::vector<std::string> args;
    const std::string* want;
  } cases[] = {{&free_deck, {"/s"}, &want_long}, {&fixed_deck, {}, &want_short}};
  for (const auto& c : cases) {
    Result r = convert(*c.deck, c.args);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(to_hex(r.model), to_hex(*c.want));
    EXPECT_NE(r.out.find("** Reading nodal loads/masses ...\n!! Error in L.C. number at line #6, data ignored.\n\n"
                         "** Output file name   = deck.qst\n"),
              std::string::npos)
        << r.out;
  }
}

// The angle is turned into radians with 57.29577951, a little less than
// 180/pi: 90 degrees is then slightly more than a right angle, and a radius
// of 1000 gives x = 1000 cos(90.0000000048 degrees), about -8.4e-8, where the
// exact constant would give about 6e-14.
TEST(AuditNodes, AngleConstant) {
  for (const char* iit : {"1", "2"}) {
    std::string card = std::string("1 0 0 0 0 0 0 1000.0 ") + (iit[0] == '1' ? "90.0 5.0" : "0.0 90.0") +
                       " 0 0 " + iit + " 0";
    Result r = convert(deck({"T", "    1    0    0", card.c_str(), "", ""}));
    ASSERT_EQ(r.status, 0) << r.out;
    float v[3];
    std::memcpy(v, r.model.data() + 64 + 2, 12);
    const float near_zero = iit[0] == '1' ? v[0] : v[2];
    EXPECT_LT(near_zero, -8.3e-8f) << iit;
    EXPECT_GT(near_zero, -8.5e-8f) << iit;
    EXPECT_EQ(iit[0] == '1' ? v[1] : v[0], 1000.0f);
  }
}

// Warnings are printed once per run, where they first occur: in the
// special-node pre-pass (before the node pass's first line) when the model is
// larger than the buffer holds at once, in the node pass otherwise; the line
// number is the deck's in both.
TEST(AuditNodes, WarningsAcrossThePrePass) {
  for (int n : {1141, 1142}) {
    std::string d = "W\n " + std::to_string(n) + "    0    0\n1 0 0 0 0 0 0 1 2 3 0 0 0 0\n";
    for (int i = 2; i <= n; ++i)
      d += i == 5 ? "5 3 0 0 0 0 0 1 2\n3 0 0\n" : std::to_string(i) + " 0 0 0 0 0 1 1 2 3 0 0\n";
    d += "\n\n";
    Result r = convert(d);
    ASSERT_EQ(r.status, 0) << r.out.substr(0, 2000);
    const std::string warn = "\a** Warning, input line #7: Premature End Of Line\n";
    const std::string count = "   " + std::to_string(n) + " nodes remaining\r";
    const std::string want = n == 1142 ? "** Opening output file [deck.qst] ...\n" + warn + "** Nodal data input ...\n" +
                                             count + "   1140 \r   1130 \r"
                                       : "** Opening output file [deck.qst] ...\n** Nodal data input ...\n" + count +
                                             "   1140 \r" + warn + "   1130 \r";
    EXPECT_NE(r.out.find(want), std::string::npos) << r.out.substr(0, 1200);
    // One special-node record (node 5, x translation 3) ahead of the node records.
    EXPECT_EQ(r.model.substr(64 + 2, 14), le16(5) + le16(3) + zeros(10));
  }
}
