// The --explain account of a deck, beside an unchanged console.
#include <gtest/gtest.h>

#include "support/harness.h"

using namespace pngen::test;

namespace {

Result explained(const std::string& deck, std::vector<std::string> args, std::string& account) {
  MemSystem sys;
  sys.files["deck.dat"] = deck;
  args.push_back("deck.dat");
  Result r = run_on(sys, args, "deck.qst");
  account = sys.con.hints;
  return r;
}

}  // namespace

TEST(Explain, AccountsForEveryLineWithoutChangingTheRun) {
  const std::string deck =
      "T\n    1    0    1\n70000 0 0 3 0 0 0 1. 2. 3. 0 0. 0 0\n70000    1       1.5\n\n       1.0\n\n";
  std::string account, none;
  Result plain = explained(deck, {}, none);
  Result r = explained(deck, {"--explain"}, account);
  // Without --explain only the pointer of the dropped load card goes to standard error.
  EXPECT_EQ(none,
            "pngen: line 4, first load card (centrifugal card or nodal load), columns 1-5 (node number, or X, Y or Z "
            "in column 5 for the centrifugal card): \"70000\"\n");
  EXPECT_EQ(r.out, plain.out);
  EXPECT_EQ(r.model, plain.model);
  for (const char* want : {
           "fixed columns: the master control card holds no comma\n",
           "line 2: master control card, by columns \"4I5 I3 I2 4I5 X2 3I1 4I5 F10\": [    1    0    1]\n",
           "  columns 16-20 (NF, number of frequencies) [] -> 0 (blank: 0)\n",
           "  columns 46-47 skipped\n",
           "line 3: node card, free-field: [70000 0 0 3 0 0 0 1. 2. 3. 0 0. 0 0]\n",
           "  SHORT SPECIAL_NODE.node: 70000 does not fit 16 bits, stored as 4464\n",
           "line 4: first load card (centrifugal card or nodal load), by columns \"A5 i5 6f10\"",
           "  columns 11-20 (x force, or rpm) [       1.5] -> 1.5\n",
           "line 7: reference point card, by columns \"3f10\": []\n",
       })
    EXPECT_NE(account.find(want), std::string::npos) << want << "\n" << account;
}

TEST(Explain, SaysWhyADeckIsFreeFormat) {
  std::string account;
  Result r = explained("T\n1,0,0\n1 0 0 0 0 0 0 0. 0. 0. 0 0. 0 0\n0\n\n", {"--explain"}, account);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(account.find("free format: the master control card holds a comma in column 2;"), std::string::npos)
      << account;
}
