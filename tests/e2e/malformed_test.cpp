// Malformed decks, grouped by where they break: each ends with its message
// and exit status 1, or reads on with the warning the readers give; no
// partial model file is ever left.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/harness.h"

using namespace pngen::test;

namespace {

// Splits at '\n' and drops the line ends. "a\n\nb\n" gives "a", "" and "b": a blank card in the
// middle is kept, while the line end after the last line adds no further entry.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t p = 0;
  while (p < text.size()) {
    std::size_t e = text.find('\n', p);
    // Text without a final line end still yields its last line; p then becomes size + 1, which
    // ends the loop.
    if (e == std::string::npos) e = text.size();
    out.push_back(text.substr(p, e - p));
    p = e + 1;
  }
  return out;
}

// Puts the first n lines together again, the last of them with its line end too, so a cut falls
// between cards and not inside one. An n beyond the number of lines takes what there is; n = 0
// gives an empty deck.
std::string join(const std::vector<std::string>& lines, std::size_t n, const char* eol = "\n") {
  std::string s;
  for (std::size_t i = 0; i < n && i < lines.size(); ++i) s += lines[i] + eol;
  return s;
}

// Runs the deck with a model file "OLD" already in place. Whether the result's model is still
// "OLD" then tells if the run replaced it, which an absent file could not show. The deck name goes
// after the switches in args.
Result convert_keeping_old(const std::string& deck, std::vector<std::string> args = {}) {
  MemSystem sys;
  sys.files["deck.dat"] = deck;
  sys.files["deck.qst"] = "OLD";
  args.push_back("deck.dat");
  return run_on(sys, args, "deck.qst");
}

}  // namespace

TEST(Malformed, TruncatedAtEveryLine) {
  const auto lines = lines_of(sample_deck());
  // Guards the loop below: with an empty sample deck it would run no step and the test would pass
  // without checking a cut.
  ASSERT_GT(lines.size(), 40u);
  for (std::size_t n = 0; n < lines.size(); ++n) {
    Result r = convert_keeping_old(join(lines, n));
    EXPECT_EQ(r.status, 1) << "deck cut after line " << n << "\n" << r.out;
    EXPECT_NE(r.out.find("Premature End Of File"), std::string::npos) << n << "\n" << r.out;
    EXPECT_EQ(r.model, "OLD") << n;
  }
  // The loop ends one line short of the whole deck. The uncut deck must pass, so that the failures
  // above come from the cuts and not from the sample.
  EXPECT_EQ(convert_keeping_old(join(lines, lines.size())).status, 0);
}

TEST(Malformed, LineEndsOfEveryKindGiveTheSameFile) {
  const auto lines = lines_of(sample_deck());
  // The trailing underscore keeps the name apart from the macro unix, which GCC predefines on Unix
  // systems in its GNU modes.
  Result unix_ = convert(join(lines, lines.size()));
  ASSERT_EQ(unix_.status, 0);
  // The byte 0x1a is Ctrl-Z, the end-of-file mark of DOS text files; here it follows the last CR
  // LF and must add nothing to the title, cards or messages.
  Result dos = convert(join(lines, lines.size(), "\r\n") + "\x1a");
  EXPECT_EQ(dos.model, unix_.model);
  EXPECT_EQ(dos.out, unix_.out);
  // A last card without its line end still counts.
  std::string cut = join(lines, lines.size());
  // Since join ends each line, this takes away just the last '\n' and no character of the card.
  cut.pop_back();
  EXPECT_EQ(convert(cut).model, unix_.model);
  // CR alone ends no line: the deck is one long line and cannot be read.
  Result cr = convert_keeping_old(join(lines, lines.size(), "\r"));
  EXPECT_EQ(cr.status, 1);
  EXPECT_EQ(cr.model, "OLD");
}

TEST(Malformed, BrokenCards) {
  const std::string head = "T\n    2    0    1\n";
  const std::string node1 = "1 0 0 0 0 0 0 0. 0. 0. 0 0. 0 0\n";
  const std::string tail = "\n       1.0\n\n";
  struct Case {
    const char* name;
    std::string deck;
    int status;
    const char* message;
  } cases[] = {
      {"letters inside a whole number", head + node1 + "2 0 0 0 1O 0 0 0. 0. 0. 0 0.\n" + tail, 1,
       " ### Input error at line #4: Non-long value"},
      {"letters inside a real", head + node1 + "2 0 0 0 0 0 0 1.5x 0. 0. 0 0.\n" + tail, 1,
       " ### Input error at line #4: Non-float value"},
      // No deck holds a NUL: such a file is refused as a whole.
      {"a NUL byte",
       head + std::string("1 0 0 0 0 0 0 0. 0. 0.\0 9 9 9", 29) + "\n0 0. 0 0\n" + "2 0 0 0 0 0 0 0. 0. 0. 0 0.\n" +
           tail,
       1, "Program aborted due to error\n!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n\a\aat position 0 in input file\n"},
      {"a 300-character card", head + node1 + "2 0 0 0 0 0 0 0. 0. 0. 0 0." + std::string(280, ' ') + "\n" + tail, 0,
       ""},
      {"run-together reals", head + node1 + "2 0 0 0 0 0 0 1.5-2.5 0. 0 0.\n" + tail, 0,
       "\a** Warning, input line #4: Float Run-together\n"},
      {"a node number beyond the model in the loads", head + node1 + "2 0 0 0 0 0 0 0. 0. 0. 0 0.\n    3    1\n" + tail,
       0, "!! Error in node number at line #5, data ignored.\n"},
      {"more elements than cards",
       "T\n    2    1    1\n" + node1 + "2 0 0 0 0 0 0 0. 0. 0. 0 0.\n" +
           "    1    3    1\n    1    1.0e7       0.0       0.0       1.0       0.0\n" +
           "\n\n\n\n1 1 2 1 0.\n2 1 2 1 0.\n" + tail,
       1, "Premature End Of File"},
      {"out-of-range gap material",
       "T\n    2    1    1\n" + node1 + "2 0 0 0 0 0 0 0. 0. 0. 0 0.\n" +
           "   14    1    1\n    1     100.0\n\n\n\n\n1 1 2 7 0. 0\n" + tail,
       1, " ### Input error at line #11: Material number 7 out of range 1 to 1\n"},
      {"negative element count", "T\n    0    1    0\n    1   -3    1\n", 1,
       " ### Input error at line #3: Negative count (nele = -3)\n"},
      {"material counts whose tables overflow 16-bit offsets", "T\n    0    1    0\n    3    1 9000\n", 1,
       "** Problem size is too big to fit in memory\n"},
      // The products are formed before a SHORT file's factor record refuses npar[3].
      {"counts whose products overflow 32 bits", "T\n    0    1    0\n    2    1    1999999999    1\n", 1,
       "\nValue 99999 of npar[3] inconsistent with short file format\n\n"},
  };
  for (const auto& c : cases) {
    Result r = convert_keeping_old(c.deck);
    EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.out;
    // The message is looked for anywhere in the console text, since the run prints its usual lines
    // around it.
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.name << "\n" << r.out;
    if (c.status != 0) {
      EXPECT_EQ(r.model, "OLD") << c.name;
    } else {
      // With status 0 a difference from "OLD" shows that a new model was written; its contents are
      // not compared here.
      EXPECT_NE(r.model, "OLD") << c.name;
    }
  }
}
