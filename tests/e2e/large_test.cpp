// Models larger than the work buffer: the special-node pre-pass and node
// records written in blocks give the same file as one pass would.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "support/harness.h"

using namespace pngen::test;

namespace {

/// Node i: x = i, slaved z translation every seventh node; each card may be
/// split over two lines.
std::string big_deck(int n, bool split) {
  std::string d = "BIG\n" + std::string(5 - std::to_string(n).size(), ' ') + std::to_string(n) + "    0    0\n";
  for (int i = 1; i <= n; ++i) {
    d += std::to_string(i) + (i % 7 == 0 ? " 0 0 3 0 0 0" : " 0 0 0 1 1 1");
    d += split ? "\n" : " ";
    d += std::to_string(i) + ". 0. 0. 0 " + std::to_string(i % 100) + "." + (i == 1 ? " 0 0" : "") + "\n";
  }
  return d + "\n\n";
}

float node_x(const std::string& model, std::size_t nodes_at, int i) {
  float x;
  std::memcpy(&x, model.data() + nodes_at + std::size_t(i - 1) * 18, 4);
  return x;
}

}  // namespace

TEST(Large, PrePassAndBlocks) {
  // 1141 nodes fit the single pass; 1142 need the pre-pass; past 3554 nodes
  // the node records go out in blocks.
  for (int n : {1141, 1142, 3554, 3555, 8000}) {
    for (bool split : {false, true}) {
      Result r = convert(big_deck(n, split));
      ASSERT_EQ(r.status, 0) << n << "\n" << r.out.substr(0, 2000);
      const int slaves = n / 7;
      const std::size_t nodes_at = 64 + 4 + std::size_t(slaves) * 14;
      ASSERT_EQ(r.model.size(), nodes_at + std::size_t(n) * 18 + 8) << n;
      EXPECT_EQ(r.model.substr(8, 2), le16(slaves));
      // The special-node records come first, in card order.
      EXPECT_EQ(r.model.substr(68, 14), le16(7) + le16(0) + le16(0) + le16(3) + le16(0) + le16(0) + le16(0));
      for (int i : {1, n / 2, 3554, 3555, n})
        if (i <= n) { EXPECT_EQ(node_x(r.model, nodes_at, i), float(i)) << n << " node " << i; }
      EXPECT_EQ(r.out.find("Warning") != std::string::npos, split) << r.out.substr(0, 3000);
    }
  }
}

TEST(Large, SplitCardsReadAlikeInBothPasses) {
  Result one = convert(big_deck(1200, false));
  Result two = convert(big_deck(1200, true));
  EXPECT_EQ(one.model, two.model);
}

namespace {

/// A deck of `n` nodes whose cards show one way of giving them, `kind`:
/// "plain" (every fifth node slaved in x), "none" (no special node), "cyl"
/// and "sph" (coordinate system code 1 or 2), "first12" (the first card ends
/// before the coordinate system code), "split" (some cards over two lines),
/// "runtogether" (two reals run together on one card), "badlong" and
/// "badfloat" (a malformed number late in the cards), "eof" (the deck ends
/// inside the node cards), "crlf" (DOS line ends), "all6" (six slaved codes
/// per node). Three load cases follow with loads in mixed case order.
std::string node_deck(int n, const std::string& kind) {
  char master[32];
  std::snprintf(master, sizeof master, "%5d%5d%5d", n, 0, 3);
  std::string d = "NODES " + kind + "\n" + master + "\n";
  for (int i = 1; i <= n; ++i) {
    std::string codes = i % 5 == 0 && kind != "none" ? "2 0 0 1 1 1" : "0 0 0 1 1 1";
    if (kind == "all6") codes = "2 3 4 5 6 7";
    if (i == n / 2) codes = "0 0 0 1 1 0";
    std::string xyz = std::to_string(i) + ".5 " + std::to_string(i % 17) + ".25 " + std::to_string(i % 3) + ".";
    if (kind == "runtogether" && i == n - 3) xyz = std::to_string(i) + ".5-2.0 1.";
    if (kind == "badfloat" && i == n - 7) xyz = "1.0 2.0q 3.0";
    std::string num = std::to_string(i);
    if (kind == "badlong" && i == n - 10) num = "1x";
    std::string card = num + " " + codes + (kind == "split" && i % 97 == 0 ? "\n" : " ") + xyz + " 0 " +
                       std::to_string(20 + i % 7) + ".";
    if (i == 1 && kind != "first12") card += kind == "cyl" ? " 1 0" : kind == "sph" ? " 2 0" : " 0 0";
    d += card + "\n";
    if (kind == "eof" && i == n - 5) return d;
  }
  const int order[] = {2, 1, 3, 2, 2, 1, 3, 3, 1, 2};
  for (int k = 0; k < 10; ++k) {
    char card[64];
    std::snprintf(card, sizeof card, "%5d%5d%10.3f", 1 + (k * 37) % n, order[k], 1.0 + k);
    d += std::string(card) + "\n";
  }
  d += "\n       1.0\n       2.0\n       3.0\n\n";
  if (kind == "crlf") {
    std::string w;
    for (char c : d) w += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return w;
  }
  return d;
}

/// Converts `deck` on a machine in memory; `setup` prepares the machine.
struct Conversion {
  MemSystem sys;
  Result r;
  Conversion(const std::string& deck, const std::vector<std::string>& args,
             const std::function<void(MemSystem&)>& setup = {}) {
    sys.files["deck.dat"] = deck;
    if (setup) setup(sys);
    std::vector<std::string> a = args;
    a.push_back("deck.dat");
    r = run_on(sys, a, "deck.qst");
  }
};

}  // namespace

TEST(Large, OneReadGivesWhatTwoReadsGive) {
  // Without a scratch file the node cards are read twice (the special-node
  // pre-pass); with one, once. Bytes, console text and status must agree.
  const char* kinds[] = {"plain",       "none",    "cyl",      "sph", "first12", "split",
                         "runtogether", "badlong", "badfloat", "eof", "crlf"};
  const std::vector<std::vector<std::string>> switch_sets = {
      {}, {"/l"}, {"--memory=100000"}, {"/l", "--memory=100000"}};
  for (const char* kind : kinds) {
    for (int n : {1142, 3555, 9000}) {
      for (const auto& sw : switch_sets) {
        std::string label = std::string(kind) + " " + std::to_string(n);
        for (const auto& s : sw) label += " " + s;
        SCOPED_TRACE(label);
        const std::string d = node_deck(n, kind);
        Conversion once(d, sw);
        Conversion twice(d, sw, [](MemSystem& s) { s.no_scratch = true; });
        EXPECT_EQ(once.r.status, twice.r.status);
        EXPECT_EQ(once.r.out, twice.r.out);
        EXPECT_EQ(once.r.has_model, twice.r.has_model);
        EXPECT_TRUE(once.r.model == twice.r.model);
        // Half the buffer holds (half / 28 - 1) special-node records; a
        // larger buffer than the standard one is used as that one.
        const long memsize = sw.empty() || sw.back() != "--memory=100000" ? 64000 : 100000;
        const bool overflow = std::min(memsize, 64000L) / 2 / 28 - 1 < n;
        EXPECT_EQ(once.sys.scratch_opened, overflow ? 1 : 0);
        EXPECT_EQ(once.sys.scratch_open, 0);
        if (overflow) { EXPECT_EQ(once.sys.scratch_beside, std::vector<std::string>{"deck.qst"}); }
      }
    }
  }
}

TEST(Large, NodeCardDiagnosticsComeFromTheFirstReading) {
  // Warnings and errors appear once, with the lines of the cards, before the
  // node input line as the pre-pass gives them.
  Result split = convert(node_deck(3555, "split"));
  ASSERT_EQ(split.status, 0);
  EXPECT_NE(split.out.find("\a** Warning, input line #99: Premature End Of Line\n"
                           "** Nodal data input ...\n"
                           "   3555 nodes remaining\r   3550 \r"),
            std::string::npos)
      << split.out.substr(0, 600);
  // The first card gives no coordinate system code: only the read-ahead,
  // after the first reading, reads on into the next line.
  Result first12 = convert(node_deck(3555, "first12"));
  ASSERT_EQ(first12.status, 0);
  EXPECT_NE(first12.out.find("** Nodal data input ...\n"
                             "   3555 nodes remaining\r"
                             "\a** Warning, input line #3: Premature End Of Line\n"
                             "   3550 \r"),
            std::string::npos)
      << first12.out.substr(0, 600);
  // Card 3545 (line 3547) holds "1x" where its node number stands.
  Result bad = convert(node_deck(3555, "badlong"));
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.out.find(" ### Input error at line #3547: Non-long value\n"), std::string::npos) << bad.out;
  EXPECT_EQ(bad.out.find("Nodal data input"), std::string::npos);
  EXPECT_FALSE(bad.has_model);
}

TEST(Large, ScratchFileFailuresFallBackToTwoReadings) {
  const std::string d = node_deck(9000, "cyl");
  Conversion twice(d, {}, [](MemSystem& s) { s.no_scratch = true; });
  ASSERT_EQ(twice.r.status, 0);
  const std::function<void(MemSystem&)> failures[] = {
      [](MemSystem& s) { s.scratch_fail_write_after = 1000; },    // full early in the first reading
      [](MemSystem& s) { s.scratch_fail_write_after = 100000; },  // full later
      [](MemSystem& s) { s.scratch_fail_read_after = 0; },        // gives nothing back
      [](MemSystem& s) { s.scratch_fail_read_after = 70000; },    // fails in the second block
  };
  for (const auto& f : failures) {
    Conversion c(d, {}, f);
    EXPECT_EQ(c.r.status, 0);
    EXPECT_EQ(c.r.out, twice.r.out);
    EXPECT_TRUE(c.r.model == twice.r.model);
    EXPECT_EQ(c.sys.scratch_open, 0);
  }
  // A buffer that holds the node section reads it once, the records waiting
  // in the scratch file all the same; where that fails they come from the
  // cards, read again without a word.
  for (const std::string kind : {"cyl", "split", "runtogether"}) {
    const std::string deck = node_deck(9000, kind.c_str());
    Conversion held(deck, {"--memory=1M"}, [](MemSystem& s) { s.no_scratch = true; });
    ASSERT_EQ(held.r.status, 0) << kind;
    EXPECT_EQ(held.sys.scratch_opened, 0);
    for (const auto& f : failures) {
      Conversion c(deck, {"--memory=1M"}, f);
      EXPECT_EQ(c.r.status, 0) << kind;
      EXPECT_EQ(c.r.out, held.r.out) << kind;
      EXPECT_TRUE(c.r.model == held.r.model) << kind;
      EXPECT_EQ(c.sys.scratch_opened, 1) << kind;
      EXPECT_EQ(c.sys.scratch_open, 0) << kind;
    }
  }
}

TEST(Large, NoScratchFileWhenTheBufferHoldsTheNodes) {
  Conversion small(node_deck(1141, "plain"), {});
  EXPECT_EQ(small.r.status, 0);
  EXPECT_EQ(small.sys.scratch_opened, 0);
  // A large buffer is used as the standard one is, the node records waiting
  // in the scratch file; only where none can be had does it hold them.
  Conversion large(node_deck(9000, "plain"), {"--memory=1M"});
  Conversion held(node_deck(9000, "plain"), {"--memory=1M"}, [](MemSystem& s) { s.no_scratch = true; });
  EXPECT_EQ(large.r.status, 0);
  EXPECT_EQ(held.r.status, 0);
  EXPECT_EQ(large.sys.scratch_opened, 1);
  EXPECT_EQ(held.sys.scratch_opened, 0);
  // One reading or the other, the model is the same.
  Conversion spilled(node_deck(9000, "plain"), {});
  EXPECT_TRUE(spilled.r.model == large.r.model);
  EXPECT_TRUE(spilled.r.model == held.r.model);
  EXPECT_EQ(spilled.sys.scratch_opened, 1);
}

TEST(Large, SpecialNodesBeyondShortInOneReading) {
  // 10999 of 11000 nodes have six slaved codes (node 5500 none): 65994
  // special-node records, more than a SHORT file counts, found while the
  // cards are read the first time.
  const std::string d = node_deck(11000, "all6");
  Conversion once(d, {});
  Conversion twice(d, {}, [](MemSystem& s) { s.no_scratch = true; });
  EXPECT_EQ(once.r.status, 1);
  EXPECT_NE(once.r.out.find("\nNumber of special nodes 65536 inconsistent with short file format\n"),
            std::string::npos);
  EXPECT_EQ(once.r.out, twice.r.out);
  EXPECT_FALSE(once.r.has_model);
  Conversion lng(d, {"/l"});
  EXPECT_EQ(lng.r.status, 0);
  EXPECT_EQ(lng.r.model.substr(12, 4), le32(65994));  // nsnodes
}

TEST(Large, ExplainedRunTellsOfBothReadings) {
  // The account of every input line keeps the two readings of the node cards
  // and the console text stays that of a run without it.
  const std::string d = node_deck(1200, "plain");
  Conversion plain(d, {});
  Conversion explained(d, {"--explain"});
  EXPECT_EQ(explained.r.out, plain.r.out);
  EXPECT_TRUE(explained.r.model == plain.r.model);
  // The node records wait in the scratch file; the cards the account covers are read and told again.
  EXPECT_EQ(explained.sys.scratch_opened, 1);
  const std::string& account = explained.sys.con.hints;
  EXPECT_NE(account.find("line 1202: node card, special-node pre-pass, free-field: [1200 "), std::string::npos);
  EXPECT_NE(account.find("line 1202: node card, free-field: [1200 "), std::string::npos);
}
