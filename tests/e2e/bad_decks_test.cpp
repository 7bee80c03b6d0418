// Decks that cannot be read, and model files that cannot be written: the
// message, exit status 1, and no model file (an older one stays as it was).
#include <gtest/gtest.h>

#include "support/harness.h"

using namespace pngen::test;

namespace {

std::string nodes(int n, const char* extra = "") {
  std::string d;
  for (int i = 1; i <= n; ++i) d += std::to_string(i) + " 0 0 0 0 0 0 0. 0. 0. 0 0. 0 0" + extra + "\n";
  return d;
}

// The message is a fragment to be found anywhere in the console text, not the whole of it.
struct BadDeck {
  const char* name;
  std::string deck;
  std::vector<std::string> args;
  const char* message;
};

}  // namespace

TEST(BadDecks, EndWithTheirMessageAndNoModel) {
  const BadDeck cases[] = {
      {"empty deck", "", {}, " ### Input error at line #0: Premature End Of File\n"},
      {"title only", "TITLE\n", {}, " ### Input error at line #1: Premature End Of File\n"},
      {"ends in the nodes", "T\n    3    0    0\n" + nodes(2), {}, "line #4: Premature End Of File"},
      {"ends before the reference point",
       "T\n    1    0    1\n" + nodes(1) + "\n       1.0\n",
       {},
       "line #5: Premature End Of File"},
      {"letter in a whole number",
       "T\n    1    0    0\n1 0 0 0 0 0 0x 0. 0. 0. 0 0. 0 0\n",
       {},
       " ### Input error at line #3: Non-long value\n     Use \"free format\" input if possible\n"},
      {"letter in a real", "T\n    1    0    0\n1 0 0 0 0 0 0 1.5q 0. 0. 0 0. 0 0\n", {}, "line #3: Non-float value"},
      {"negative node count", "T\n   -5    0    0\n", {}, " ### Input error at line #2: Negative count (NUMNP = -5)\n"},
      {"negative group count", "T\n    0   -1    0\n", {}, "Negative count (NELTYP = -1)"},
      {"negative load cases", "T\n    0    0   -2\n", {}, "Negative count (LL = -2)"},
      {"too many nodes for SHORT",
       "T\n32768    0    0\n",
       {},
       "\nNumber of nodes 32768 inconsistent with short file format\n\n"},
      {"unknown element type",
       "T\n    0    1    0\n   11    1\n",
       {},
       "   Element type       =    11 (Unknown element, program aborted)\n   Number of elements =     1\n"},
      {"unknown sub-type", "T\n    0    1    0\n    4    1    1    0    3\n", {}, "(Unknown element, program aborted)"},
      {"group too large for SHORT",
       "T\n    0    1    0\n    165536\n",
       {},
       "\nNumber of elements 65536 inconsistent with short file format\n\n"},
      // No deck holds a NUL: the file is refused before anything is read as a card.
      {"binary garbage",
       std::string("\x01\x02\xff\xfe\x00\x10", 6) + "\n\xff\xff,\xff\n\x80\x81",
       {},
       "Program aborted due to error\n!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n\a\aat position 0 in input file\n"},
  };
  for (const auto& c : cases) {
    pngen::test::MemSystem sys;
    sys.files["deck.dat"] = c.deck;
    // An older model is put in place before the run, so that the last check can tell an untouched
    // file from a truncated or replaced one.
    sys.files["deck.qst"] = "OLD";
    std::vector<std::string> args = c.args;
    args.push_back("deck.dat");
    Result r = run_on(sys, args, "deck.qst");
    EXPECT_EQ(r.status, 1) << c.name << "\n" << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.name << "\n" << r.out;
    // Whatever the cause, both closing texts must follow the particular message.
    EXPECT_NE(r.out.find("Program aborted due to error"), std::string::npos) << c.name;
    EXPECT_NE(r.out.find("\nStop - Program terminated.\n"), std::string::npos) << c.name;
    EXPECT_EQ(r.model, "OLD") << c.name;
  }
}

// The run still fails, because the deck ends right after the control card. Only the absence of the
// 16-bit limit's message shows that /l lifts the node limit.
TEST(BadDecks, NodeLimitDoesNotApplyToLong) {
  Result r = convert("T\n32768    0    0\n", {"/l"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out.find("inconsistent with short file format"), std::string::npos);
}

TEST(OutputFailures, NoPartialModelFile) {
  // The finished model takes 92 bytes before its header is rewritten: 64 for the header, 2 for the
  // title "T" and its NUL, 18 for the node and 8 for the end record. The limits on writing in the
  // cases below are chosen from this layout: 80 falls inside the node record, which covers bytes
  // 66 to 83, while 92 lets all records through and fails only when the header is written again.
  const std::string deck = "T\n    1    0    0\n" + nodes(1) + "\n\n";
  // Each case sets off one failure. A write_after of -1 goes with the cases that fail at creating
  // or renaming the file instead.
  struct Case {
    const char* name;
    bool create, commit;
    long write_after;
    const char* message;
  } cases[] = {
      {"cannot create", true, false, -1, "\a\a   Cannot open output file\n"},
      {"disk full in the nodes", false, false, 80, "\a\a   Cannot write output file\n"},
      {"disk full at the header rewrite", false, false, 64 + 2 + 18 + 8, "\a\a   Cannot write output file\n"},
      {"rename fails", false, true, -1, "\a\a   Cannot write output file\n"},
  };
  for (const auto& c : cases) {
    pngen::test::MemSystem sys;
    sys.files["deck.dat"] = deck;
    sys.files["deck.qst"] = "OLD";
    sys.fail_create = c.create;
    sys.fail_commit = c.commit;
    sys.fail_write_after = c.write_after;
    Result r = run_on(sys, {"deck.dat"}, "deck.qst");
    EXPECT_EQ(r.status, 1) << c.name << "\n" << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.name << "\n" << r.out;
    // The old model must survive even a failure at the very last step, the rename.
    EXPECT_EQ(r.model, "OLD") << c.name;
  }
}
