// Counts that the model file holds in 16 bits: a SHORT file stops the run
// when a signed field's count passes 32767 or an unsigned one's 65535; the
// material count of a group and the number of frequencies are 16-bit in
// both variants.
#include <gtest/gtest.h>

#include "support/harness.h"

using namespace pngen::test;

namespace {

struct Limit {
  const char* name;
  std::string deck;
  std::vector<std::string> args;
  int status;
  const char* shown;      ///< text the console must hold
  const char* not_shown;  ///< text it must not hold
};

const char* const kShortFormat = "inconsistent with short file format";

}  // namespace

TEST(CountLimits, SixteenBitCountsStopTheRunWhenTheyDoNotFit) {
  // Decks that pass a limit end later, at the end of the deck; what matters is the limit's message.
  const Limit cases[] = {
      {"NELTYP 32767", "T\n    0327670\n", {}, 1, "(NELTYP) = 32767\n", kShortFormat},
      {"NELTYP 32768",
       "T\n    032768    0\n",
       {},
       1,
       "\nNumber of element types 32768 inconsistent with short file format\n\n",
       "(NELTYP)"},
      {"NELTYP 65536", "T\n    065536    0\n", {}, 1, "\nNumber of element types 65536 inconsistent", "(NELTYP)"},
      {"NELTYP 32768 LONG", "T\n    032768    0\n", {"/l"}, 1, "(NELTYP) = 32768\n", kShortFormat},
      {"LL 32767", "T\n    0    032767\n", {}, 1, "(LL)        = 32767\n", kShortFormat},
      {"LL 32768",
       "T\n    0    032768\n",
       {},
       1,
       "\nNumber of load cases 32768 inconsistent with short file format\n\n",
       "(LL)"},
      {"LL 65536", "T\n    0    065536\n", {}, 1, "\nNumber of load cases 65536 inconsistent", "(LL)"},
      {"LL 65536 LONG", "T\n    0    065536\n", {"/l"}, 1, "(LL)        = 65536\n", kShortFormat},
      {"elements 65535", "T\n    0    1    0\n    165535    1\n", {}, 1, "Number of elements = 65535\n", kShortFormat},
      {"elements 65536",
       "T\n    0    1    0\n    165536    1\n",
       {},
       1,
       "\nNumber of elements 65536 inconsistent with short file format\n\n",
       "Input error"},
      {"materials 32767", "T\n    0    1    0\n    1    132767\n", {}, 1, "Premature End Of File", "exceeds"},
      {"materials 32768",
       "T\n    0    1    0\n    1    132768\n",
       {},
       1,
       " ### Input error at line #3: Number of materials (nmat = 32768) exceeds 32767\n",
       nullptr},
      {"materials 32768 LONG",
       "T\n    0    1    0\n    1    132768\n",
       {"/l"},
       1,
       " ### Input error at line #3: Number of materials (nmat = 32768) exceeds 32767\n",
       nullptr},
      // 65536 and 65537 once read as 0 and 1 material sets, and the cards after them as the wrong cards.
      {"materials 65536", "T\n    0    1    0\n    1    165536\n", {"/l"}, 1, "(nmat = 65536) exceeds 32767", nullptr},
      {"materials 65537", "T\n    0    1    0\n    1    165537\n", {}, 1, "(nmat = 65537) exceeds 32767", nullptr},
      {"beam materials (npar[4])",
       "T\n    0    1    0\n    2    1    0    065536\n",
       {},
       1,
       "(nmat = 65536) exceeds 32767",
       nullptr},
      {"free format", "T\n0,1,0\n1,1,70000\n", {}, 1, "line #3: Number of materials (nmat = 70000)", nullptr},
      // The number of frequencies is 16-bit in both variants.
      {"NF 32767", "T\n    0    0    032767\n", {}, 1, "(NF)       = 32767\n", "exceeds"},
      {"NF 32768",
       "T\n    0    0    032768\n",
       {},
       1,
       " ### Input error at line #2: Number of frequencies (NF = 32768) exceeds 32767\n",
       nullptr},
      {"NF 65536 LONG", "T\n    0    0    065536\n", {"/l"}, 1, "(NF = 65536) exceeds 32767", nullptr},
  };
  for (const auto& c : cases) {
    Result r = convert(c.deck, c.args);
    EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.out;
    EXPECT_FALSE(r.has_model) << c.name;
    EXPECT_NE(r.out.find(c.shown), std::string::npos) << c.name << "\n" << r.out;
    if (c.not_shown) { EXPECT_EQ(r.out.find(c.not_shown), std::string::npos) << c.name << "\n" << r.out; }
  }
}
