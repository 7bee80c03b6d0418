// The node pass on small decks: coordinate conversion and the warnings of
// the special-node pre-pass.
#include <gtest/gtest.h>

#include <cstring>

#include "support/harness.h"
#include "support/model_bytes.h"

using namespace pngen::test;

// The angle is turned into radians with 57.29577951, a little less than
// 180/pi: 90 degrees is then slightly more than a right angle, and a radius
// of 1000 gives x = 1000 cos(90.0000000048 degrees), about -8.4e-8, where the
// exact constant would give about 6e-14.
TEST(Nodes, AngleConstant) {
  for (const char* iit : {"1", "2"}) {
    std::string card =
        std::string("1 0 0 0 0 0 0 1000.0 ") + (iit[0] == '1' ? "90.0 5.0" : "0.0 90.0") + " 0 0 " + iit + " 0";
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
TEST(Nodes, WarningsAcrossThePrePass) {
  for (int n : {1141, 1142}) {
    std::string d = "W\n " + std::to_string(n) + "    0    0\n1 0 0 0 0 0 0 1 2 3 0 0 0 0\n";
    for (int i = 2; i <= n; ++i)
      d += i == 5 ? "5 3 0 0 0 0 0 1 2\n3 0 0\n" : std::to_string(i) + " 0 0 0 0 0 1 1 2 3 0 0\n";
    d += "\n\n";
    Result r = convert(d);
    ASSERT_EQ(r.status, 0) << r.out.substr(0, 2000);
    const std::string warn = "\a** Warning, input line #7: Premature End Of Line\n";
    const std::string count = "   " + std::to_string(n) + " nodes remaining\r";
    const std::string want = n == 1142 ? "** Opening output file [deck.qst] ...\n" + warn +
                                             "** Nodal data input ...\n" + count + "   1140 \r   1130 \r"
                                       : "** Opening output file [deck.qst] ...\n** Nodal data input ...\n" + count +
                                             "   1140 \r" + warn + "   1130 \r";
    EXPECT_NE(r.out.find(want), std::string::npos) << r.out.substr(0, 1200);
    // One special-node record (node 5, x translation 3) ahead of the node records.
    EXPECT_EQ(r.model.substr(64 + 2, 14), le16(5) + le16(3) + zeros(10));
  }
}
