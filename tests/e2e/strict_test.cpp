// Findings as records and --strict: every pointer and warning of standard
// error reaches the system's diagnostics sink with its line, columns and
// kind; --strict ends the run at the first warning, leaving no model file
// and an older one untouched.
#include <gtest/gtest.h>

#include "support/harness.h"

using namespace pngen::test;

namespace {

/// Two nodes, no groups, one load case: the load cards `loads`, then the
/// blank card that ends them, the multiplier card and the reference card.
std::string load_deck(const std::string& loads) {
  return "T\n    2    0    1\n" + origin_node_cards(1, 2) + loads + "\n       1.0\n\n";
}

}  // namespace

TEST(Findings, ReachTheSinkWithLineColumnsAndKind) {
  MemSystem sys;
  sys.files["deck.dat"] = "T\n    2    0    0\n" + origin_node_cards(1, 1) + "2 0 0 0 0 0 0 1.5x 0. 0. 0 0.\n";
  Result r = run_on(sys, {"deck.dat"}, "deck.qst");
  EXPECT_EQ(r.status, 1);
  ASSERT_EQ(sys.sink.findings.size(), 1u) << sys.con.hints;
  const pngen::Finding& f = sys.sink.findings[0];
  EXPECT_EQ(f.severity, pngen::Severity::error);
  EXPECT_EQ(f.code, "input-error");
  EXPECT_EQ(f.message, "Non-float value");
  EXPECT_EQ(f.line, 4);
  EXPECT_EQ(f.first, 15);
  EXPECT_EQ(f.last, 18);
  EXPECT_EQ("pngen: " + f.detail + "\n", sys.con.hints);
}

TEST(Findings, AWarningsTextAndItsPointerAreOneFinding) {
  MemSystem sys;
  sys.files["deck.dat"] = load_deck("    1    1       1.0x\n");
  Result r = run_on(sys, {"deck.dat"}, "deck.qst");
  EXPECT_EQ(r.status, 0);
  ASSERT_EQ(sys.sink.findings.size(), 1u) << sys.con.hints;
  const pngen::Finding& f = sys.sink.findings[0];
  EXPECT_EQ(f.severity, pngen::Severity::warning);
  EXPECT_EQ(f.code, "field-text");
  EXPECT_EQ(f.line, 5);
  EXPECT_EQ(f.first, 21);
  EXPECT_EQ(f.last, 30);
  EXPECT_EQ(sys.con.hints, "pngen: warning: " + f.message + "\npngen: " + f.detail + "\n");
}

TEST(Strict, AWarningEndsTheRunAndLeavesTheOlderModel) {
  struct Case {
    const char* name;
    std::string deck;
    const char* console;  ///< the message the run passes over, on the console
    std::int32_t line;    ///< the line of the warning
  } cases[] = {
      {"card dropped", load_deck("    1    3       1.0\n"), "!! Error in L.C. number at line #5, data ignored.\n", 5},
      {"reader warning", "T\n    2    0    0\n" + origin_node_cards(1, 1) + "2 0 0 0 0 0 0 1. 0. 0. 0\n70.\n\n\n",
       "\a** Warning, input line #4: Premature End Of Line\n", 4},
      {"warning of standard error alone", load_deck("    1    1       1.0x\n"), nullptr, 5},
  };
  for (const auto& c : cases) {
    MemSystem plain;
    plain.files["deck.dat"] = c.deck;
    Result p = run_on(plain, {"deck.dat"}, "deck.qst");
    EXPECT_EQ(p.status, 0) << c.name << "\n" << p.out;
    EXPECT_TRUE(p.has_model) << c.name;

    MemSystem sys;
    sys.files["deck.dat"] = c.deck;
    sys.files["deck.qst"] = "old";
    Result r = run_on(sys, {"--strict", "deck.dat"}, "deck.qst");
    EXPECT_EQ(r.status, 1) << c.name << "\n" << r.out;
    EXPECT_EQ(sys.files["deck.qst"], "old") << c.name;
    EXPECT_EQ(sys.files.size(), 2u) << c.name;
    // The console is the plain run's up to the warning, then the failure frame.
    const std::size_t at = c.console ? p.out.find(c.console) : p.out.find("** Reading nodal loads/masses ...\n");
    ASSERT_NE(at, std::string::npos) << c.name << "\n" << p.out;
    const std::string upto =
        p.out.substr(0, at + (c.console ? std::string(c.console) : "** Reading nodal loads/masses ...\n").size());
    EXPECT_EQ(r.out.rfind(upto, 0), 0u) << c.name << "\n" << r.out;
    EXPECT_NE(r.out.find("Program aborted due to error"), std::string::npos) << c.name;
    EXPECT_NE(sys.con.hints.find("pngen: --strict: the warning on line " + std::to_string(c.line) +
                                 " ends the run; no model file is written\n"),
              std::string::npos)
        << c.name << "\n"
        << sys.con.hints;
  }
}

TEST(Strict, ASoundDeckConvertsAsWithout) {
  const std::string deck = load_deck("    1    1       1.0\n");
  Result a = convert(deck), b = convert(deck, {"--strict"});
  EXPECT_EQ(a.status, 0) << a.out;
  EXPECT_EQ(b.status, 0) << b.out;
  EXPECT_EQ(a.out, b.out);
  EXPECT_EQ(a.model, b.model);
}
