// The --explain account of a deck, beside an unchanged console.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "support/harness.h"

using namespace pngen::test;

namespace {

// Hands back the standard error text through account, apart from the console text in the result.
// It holds warnings as well as the account itself, so it need not be empty without --explain.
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
  // The only node is numbered 40000, beyond NUMNP = 1, so the load on it is dropped with a
  // warning. Its code -1 makes a special-node record, where 16 bits turn it into 65536 - 1 =
  // 65535.
  const std::string deck =
      "T\n    1    0    1\n40000 -1 0 3 0 0 0 1. 2. 3. 0 0. 0 0\n40000    1       1.5\n\n       1.0\n\n";
  std::string account, none;
  Result plain = explained(deck, {}, none);
  Result r = explained(deck, {"--explain"}, account);
  // Without --explain only the pointer of the dropped load card goes to standard error.
  EXPECT_EQ(none,
            "pngen: line 4, first load card (centrifugal card or nodal load), columns 1-5 (node number, or X, Y or Z "
            "in column 5 for the centrifugal card): \"40000\": beyond NUMNP (1)\n");
  EXPECT_EQ(r.out, plain.out);
  EXPECT_EQ(r.model, plain.model);
  // Each fragment is looked for on its own, so their order in the account is not checked.
  for (const char* want : {
           "fixed columns: the master control card holds no comma\n",
           "line 2: master control card, by columns \"4I5 I3 I2 4I5 X2 3I1 4I5 F10\": [    1    0    1]\n",
           "  columns 16-20 (NF, number of frequencies) [] -> 0 (blank: 0)\n",
           "  columns 46-47 skipped\n",
           "line 3: node card, free-field: [40000 -1 0 3 0 0 0 1. 2. 3. 0 0. 0 0]\n",
           "  SHORT SPECIAL_NODE.dx: -1 does not fit 16 bits, stored as 65535\n",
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

namespace {

/// The lines of an account that belong to input lines `from` to `to`: each
/// "line N:" heading and what follows it.
std::string lines_of(const std::string& account, long from, long to) {
  // Whether a line is kept depends on the last heading: an indented line goes with the heading
  // above it. The account must be empty or end in a newline, because the next line is taken to
  // start just after the one found.
  std::string kept;
  bool keep = false;
  for (std::size_t p = 0; p < account.size();) {
    std::size_t e = account.find('\n', p);
    const std::string line = account.substr(p, e - p + 1);
    if (line.rfind("line ", 0) == 0) {
      // Skips the five characters of "line "; the number ends at the character after it, a colon
      // or a comma.
      const long n = std::strtol(line.c_str() + 5, nullptr, 10);
      keep = n >= from && n <= to;
    } else if (line.rfind("  ", 0) != 0) {
      // A line that is neither a heading nor indented, such as "fixed columns: ...", belongs to no
      // input line and closes the block before it.
      keep = false;
    }
    if (keep) kept += line;
    p = e + 1;
  }
  return kept;
}

}  // namespace

TEST(Explain, ARangeGivesOnlyThoseInputLines) {
  const std::string deck = read_file(std::string(PNGEN_SOURCE_DIR) + "/examples/frame.dat");
  ASSERT_FALSE(deck.empty());
  std::string all, part, none;
  Result plain = explained(deck, {}, none);
  Result full = explained(deck, {"--explain"}, all);
  Result r = explained(deck, {"--explain=20-22"}, part);
  EXPECT_EQ(r.out, plain.out);
  EXPECT_EQ(r.model, plain.model);
  // The full account, cut down to the same lines, serves as the expected text, so a range may
  // neither add nor lose anything.
  EXPECT_EQ(part, lines_of(all, 20, 22));
  // Lines 20 to 22: the beam group's control card, its material card and its cross-section card.
  EXPECT_EQ(part.rfind("line 20: element group control card, by columns \"*18I5\"", 0), 0u) << part;
  EXPECT_NE(part.find("  columns 1-5 (npar[0], element type code) [    2] -> 2\n"), std::string::npos) << part;
  EXPECT_NE(part.find("  columns 6-15 (E) [   29000.0] -> 29000\n"), std::string::npos) << part;
  EXPECT_NE(part.find("line 22: cross-section card, by columns"), std::string::npos) << part;
  EXPECT_EQ(part.find("line 19:"), std::string::npos);
  EXPECT_EQ(part.find("line 23:"), std::string::npos);
  // Looks at the text after each newline but the last: it must be a heading or an indented line.
  for (std::size_t p = 0; (p = part.find('\n', p)) != std::string::npos && p + 1 < part.size(); ++p)
    EXPECT_TRUE(part.compare(p + 1, 5, "line ") == 0 || part.compare(p + 1, 2, "  ") == 0) << part;
}

TEST(Explain, NamesTheValuesOfFreeFieldAndFreeFormatCards) {
  std::string account;
  // Values are named by their place on the card instead of by columns. Seven whole numbers come
  // before the x coordinate of a node, which makes it value 8.
  Result r = explained("T\n2,0,1\n1 0 0 0 0 0 0 1.5 2. 3. 0 20. 0 0\n2 0 0 0 0 0 0 0. 0. 0. 0 0.\n1,1,5.0\n0\n\n\n",
                       {"--explain"}, account);
  EXPECT_EQ(r.status, 0) << r.out;
  for (const char* want : {
           "line 2: master control card, by columns \"A80\": [2,0,1]\n",
           "  value 3 (LL, number of load cases) [1] -> 1\n",
           "line 3: node card, free-field: [1 0 0 0 0 0 0 1.5 2. 3. 0 20. 0 0]\n",
           "  value 8 (x coordinate) [1.5] -> 1.5\n",
           "  value 11 (unused whole number) [0] read, not kept\n",
           "  value 12 (temperature) [20.] -> 20\n",
           "  value 3 (x force, or rpm) [5.0] -> 5\n",
       })
    EXPECT_NE(account.find(want), std::string::npos) << want << "\n" << account;
}

TEST(Explain, BadRangeIsRefused) {
  // In turn: nothing after the equals sign, no number, a range that runs backwards, and a dash
  // without numbers.
  for (const char* bad : {"--explain=", "--explain=x", "--explain=9-3", "--explain=-"}) {
    MemSystem sys;
    sys.files["deck.dat"] = "T\n    0    0    0\n\n\n";
    Result r = run_on(sys, {bad, "deck.dat"}, "deck.qst");
    EXPECT_EQ(r.status, 1) << bad;
    EXPECT_NE(sys.con.hints.find("for --explain: give FROM-TO"), std::string::npos) << bad << sys.con.hints;
  }
}

namespace {

/// An account without the pointers of warnings, which go to standard error with or without it.
std::string account_only(const std::string& text) {
  std::string told;
  for (std::size_t p = 0, e; p < text.size(); p = e + 1) {
    e = text.find('\n', p);
    // Drops whole lines by their 7-character prefix and keeps the order of the rest.
    if (text.compare(p, 7, "pngen: ") != 0) told += text.substr(p, e - p + 1);
  }
  return told;
}

}  // namespace

TEST(Explain, ARangeInTheNodeCardsOfALargeModel) {
  // 3000 node cards, more than the standard work buffer holds: the node
  // records wait in a scratch file. Some nodes are special; some cards go
  // on onto a second line.
  std::string deck = "T\n 3000    0    1\n";
  for (int i = 1; i <= 3000; ++i) {
    deck += std::to_string(i) + (i % 5 == 0 ? " 2" : " 0") + " 0 0 0 0 0 " + std::to_string(i) + ". 2. 3. 0";
    deck += i % 11 == 0 ? "\n4. 0 0\n" : " 4. 0 0\n";
  }
  deck += "\n       1.0\n\n";
  // Runs the same deck with a chosen state of the scratch file; -1 and false give the ordinary
  // run.
  const auto account_of = [&](std::vector<std::string> args, long scratch_fail_read_after, bool no_scratch,
                              std::string& account) {
    MemSystem sys;
    sys.files["deck.dat"] = deck;
    sys.scratch_fail_read_after = scratch_fail_read_after;
    sys.no_scratch = no_scratch;
    args.push_back("deck.dat");
    Result r = run_on(sys, args, "deck.qst");
    account = sys.con.hints;
    return r;
  };
  std::string all, none;
  const Result plain = account_of({}, -1, false, none);
  ASSERT_EQ(plain.status, 0) << plain.out;
  const Result full = account_of({"--explain"}, -1, false, all);
  EXPECT_EQ(full.out, plain.out);
  EXPECT_EQ(full.model, plain.model);
  // Both readings of the node cards are told, the second as node cards.
  EXPECT_NE(all.find("line 3: node card, special-node pre-pass, free-field"), std::string::npos);
  EXPECT_NE(all.find("line 3: node card, free-field"), std::string::npos);
  for (const auto& [from, to] : std::vector<std::pair<long, long>>{
           {3, 3}, {500, 520}, {1000, 1300}, {14, 14}, {15, 15}, {3260, 3400}, {3274, 3274}}) {
    // The ordinary run, one whose scratch file fails during reading, and one without a scratch
    // file. Console, model and account must come out the same in all three.
    for (const auto& [fail, no] : std::vector<std::pair<long, bool>>{{-1, false}, {20000, false}, {-1, true}}) {
      std::string part;
      const Result r = account_of({"--explain=" + std::to_string(from) + "-" + std::to_string(to)}, fail, no, part);
      EXPECT_EQ(r.out, plain.out) << from << "-" << to << " " << fail << no;
      EXPECT_EQ(r.model, plain.model) << from << "-" << to << " " << fail << no;
      // Warnings have to be taken out before lines_of sees the text. They are not indented, so one
      // in the middle of a card's account would end the block and lose the lines after it.
      EXPECT_EQ(account_only(part), lines_of(account_only(all), from, to)) << from << "-" << to << " " << fail << no;
    }
  }
}
