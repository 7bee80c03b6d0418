// Pointers and hints on standard error: after an input message, the card and
// the value to change, with the text found there; warnings of standard
// error alone for fields that are more than a number, numbers across a
// column boundary and empty free-format entries. The console text stays as
// it was.
#include <gtest/gtest.h>

#include "support/harness.h"

using namespace pngen::test;

namespace {

/// A truss group of one element with the material card `material`.
std::string truss_deck(const char* control, const char* material) {
  // Gives fixed places to the cards under test: title 1, master card 2, nodes 3 and 4, group
  // control card 5, material card 6, four blank factor cards 7 to 10, element 11. With no load
  // cases there are no multiplier cards, so the two blank lines at the end close the loads and
  // give the reference point card.
  return std::string("T\n    2    1    0\n") + origin_node_cards(1, 2) + control + "\n" + material + "\n\n\n\n\n" +
         "1 1 2 1 0.\n" + "\n\n";
}

// The console text is checked in part and standard error as a whole, so a change in wording, order
// or number of pointer lines shows up in stderr_text first.
struct PointerCase {
  const char* name;
  std::string deck;
  // Switches to put in front of the deck name; run_case adds the name itself.
  std::vector<std::string> args;
  int status;
  const char* console;      ///< a message the console text holds, as it always did
  const char* stderr_text;  ///< all of standard error
};

// Runs one case on a file system of its own and hands back two things: the result with the console
// text, and through err what went to standard error.
Result run_case(const PointerCase& c, std::string& err) {
  MemSystem sys;
  sys.files["deck.dat"] = c.deck;
  std::vector<std::string> args = c.args;
  args.push_back("deck.dat");
  Result r = run_on(sys, args, "deck.qst");
  // Copied out here because sys, which holds the hints, ends with this function.
  err = sys.con.hints;
  return r;
}

}  // namespace

TEST(Pointers, NameTheCardAndTheValueToChange) {
  // In fixed columns neighbouring numbers may touch. "    165536" is type 1 in columns 1-5 and
  // 65536 elements in 6-10. "    1    11" puts one digit in column 10 and one in column 11, so
  // npar[1] and npar[2] both read 1; the console shows one element and just the warning tells that
  // 11 may have been meant.
  const PointerCase cases[] = {
      {"letter in a node coordinate",
       "T\n   12    0    0\n" + origin_node_cards(1, 10) + "10 0 0 0 0 0 0 1.5x 0. 0. 0 0.\n" +
           origin_node_cards(12, 12),
       {},
       1,
       " ### Input error at line #13: Non-float value\n     Use \"free format\" input if possible\n",
       "pngen: line 13, node card 11 (node 10), value 8 (x coordinate), columns 16-19: \"1.5x\": not a number\n"},
      {"letter in a whole number of a node card",
       "T\n    1    0    0\n1 0 0 3y 0 0 0 0. 0. 0. 0 0. 0 0\n",
       {},
       1,
       " ### Input error at line #3: Non-long value\n",
       "pngen: line 3, first node card, read ahead for the coordinate system code (node 1), value 4 (z translation "
       "code), columns 7-8: \"3y\": not a whole number\n"},
      {"letter in a free-format control card",
       "T\n2,0,1x\n" + origin_node_cards(1, 2) + "0\n\n\n",
       {},
       0,
       "   Number of load cases (LL)        =     1\n   Number of frequencies (NF)       =     0\n",
       "pngen: warning: entry 3 is not a whole number: the reading stops there, and the values from NF on stay 0\n"
       "pngen: line 2, master control card, entry 3 (LL, number of load cases): \"1x\"\n"},
      {"letter in a material field",
       truss_deck("    1    1    1", "    1    2.9e7x       0.0       0.0       1.0"),
       {},
       0,
       "   Element type       =     1 (3-D Truss)\n",
       "pngen: warning: the field is not a number as it stands: it is read as 29000000, the rest of it is dropped\n"
       "pngen: line 6, material card 1 of group 1 (3-D Truss), columns 6-15 (E): \"2.9e7x\"\n"},
      {"shifted column",
       truss_deck("    1    11", "    1    2.9e+7       0.0       0.0       1.0"),
       {},
       0,
       "   Number of elements =     1\n",
       "pngen: warning: a number runs across columns 10 and 11, the boundary of two fields: likely a shifted "
       "column\n"
       "pngen: line 5, element group control card of group 1, columns 6-15 (npar[1] and npar[2]): \"    11\"\n"},
      {"empty entry of a free-format card",
       "T\n2,,0,1\n" + origin_node_cards(1, 2) + "0\n\n\n",
       {},
       0,
       "   Number of nodes (NUMNP)          =     2\n   Number of element types (NELTYP) =     0\n",
       "pngen: warning: entry 2 is empty: the values after it move forward by one\n"
       "pngen: line 2, master control card, entry 2 (NELTYP, number of element groups): \"\"\n"},
      {"too many nodes for SHORT",
       "T\n32768    0    0\n",
       {},
       1,
       "\nNumber of nodes 32768 inconsistent with short file format\n\n",
       "pngen: a SHORT model file holds at most 32767 nodes; /l writes the LONG variant, which holds more\n"
       "pngen: line 2, master control card, columns 1-5 (NUMNP, number of nodes): \"32768\"\n"},
      {"too many elements for SHORT",
       "T\n    0    1    0\n    165536\n",
       {},
       1,
       "\nNumber of elements 65536 inconsistent with short file format\n\n",
       "pngen: a SHORT model file holds at most 65535 elements in a group; /l writes the LONG variant, which holds "
       "more\n"
       "pngen: line 3, element group control card of group 1 (3-D Truss), columns 6-10 (npar[1], number of "
       "elements): \"65536\"\n"},
      {"too many load cases for SHORT",
       "T\n    0    040000\n",
       {},
       1,
       "\nNumber of load cases 40000 inconsistent with short file format\n\n",
       "pngen: a SHORT model file holds at most 32767 load cases; /l writes the LONG variant, which holds more\n"
       "pngen: line 2, master control card, columns 11-15 (LL, number of load cases): \"40000\"\n"},
      {"load card with a node number out of range",
       "T\n    2    0    1\n" + origin_node_cards(1, 2) + "    1    1       1.0\n    7    1       2.0\n\n\n\n",
       {},
       0,
       "!! Error in node number at line #6, data ignored.\n",
       "pngen: line 6, nodal load card 2 (node 7), columns 1-5 (node number): \"7\": beyond NUMNP (2)\n"},
      {"load card with a load case out of range",
       "T\n    2    0    1\n" + origin_node_cards(1, 2) + "    2    3       1.0\n\n\n\n",
       {},
       0,
       "!! Error in L.C. number at line #5, data ignored.\n",
       "pngen: line 5, first load card (centrifugal card or nodal load), columns 6-10 (load case number): \"3\": "
       "beyond the model's "
       "load cases (1)\n"},
      {"short node card",
       "T\n    2    0    0\n" + origin_node_cards(1, 1) + "2 0 0 0 0 0 0 1. 0. 0. 0\n70.\n\n\n",
       {},
       0,
       "\a** Warning, input line #4: Premature End Of Line\n",
       "pngen: line 4, node card 2 (node 2), value 12 (temperature): not on the line; it and the values after it "
       "are taken from the next line\n"
       "pngen: line 4, node card 2 (node 2): temperature = 70. taken from line 5\n"},
      {"deck ends in the element cards",
       "T\n    2    1    0\n" + origin_node_cards(1, 2) + "    1    2    1\n    1    2.9e+7\n\n\n\n\n1 1 2 1 0.\n",
       {},
       1,
       "Premature End Of File",
       "pngen: after line 11, element card 2 of group 1 (3-D Truss): the deck ends before this card (an element "
       "card is missing, or npar[1] of the group's control card on line 5, 2, is too large)\n"},
      {"deck ends in the node cards",
       "T\n    3    0    0\n" + origin_node_cards(1, 2),
       {},
       1,
       "Premature End Of File",
       "pngen: after line 4, node card 3: the deck ends before this card (a node card is missing, or NUMNP on line "
       "2, 3, is too large)\n"},
      {"material number out of range",
       "T\n    4    1    0\n" + origin_node_cards(1, 4) +
           "   14    1    1\n    1      1000.0\n\n\n\n\n1 1 2 3 0. 0\n\n\n",
       {},
       1,
       "Material number 3 out of range 1 to 1",
       "pngen: line 13, element card 1 (element 1) of group 1 (3-D Gap element), value 4 (Matid), column 7: \"3\"\n"},
  };
  // The checks inside do not stop the test, so one run reports each case that fails, by its name.
  for (const auto& c : cases) {
    std::string err;
    Result r = run_case(c, err);
    EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.out;
    EXPECT_NE(r.out.find(c.console), std::string::npos) << c.name << "\n" << r.out;
    // Pointers belong to standard error; one that leaked into the console would change text that
    // other programs or users may compare.
    EXPECT_EQ(r.out.find("pngen:"), std::string::npos) << c.name << ": the console holds no pointer";
    // Compared whole: an extra line, a missing line or a changed column fails the case.
    EXPECT_EQ(err, c.stderr_text) << c.name;
  }
}

TEST(Pointers, ConsoleAndModelAreThoseOfTheSameDeckWithoutTheFault) {
  // The warnings of standard error alone change nothing else: a field with
  // a letter after its number gives what the number alone gives.
  const std::string clean = truss_deck("    1    1    1", "    1    2.9e7        0.0       0.0       1.0");
  // The x takes the place of a blank, so the fields after it keep their columns: E still ends at
  // column 15 and the next value at 25. An inserted letter would shift them and change the model
  // for another reason.
  const std::string dirty = truss_deck("    1    1    1", "    1    2.9e7x       0.0       0.0       1.0");
  Result a = convert(clean), b = convert(dirty);
  // Two runs that fail alike would also agree in text and model, so the first one must be a
  // success.
  EXPECT_EQ(a.status, 0) << a.out;
  EXPECT_EQ(a.out, b.out);
  EXPECT_EQ(a.model, b.model);
}

// The limit applies to what is told and not to what is read: thirty faulty cards are accepted with
// status 0, twenty warnings are shown, and one closing line says that more of the kind are left
// out.
TEST(Pointers, RepeatedWarningsOfStandardErrorStopAfterTwenty) {
  std::string deck = "T\n    1    0    1\n" + origin_node_cards(1, 1);
  // Ten cards more than the limit. All carry the same letter after the number, so they raise one
  // kind of warning.
  for (int i = 0; i < 30; ++i) deck += "    1    1       1.0x\n";
  // A blank card ends the loads; the next two are the multiplier card of the one load case and the
  // reference point card.
  deck += "\n\n\n";
  MemSystem sys;
  sys.files["deck.dat"] = deck;
  Result r = run_on(sys, {"deck.dat"}, "deck.qst");
  EXPECT_EQ(r.status, 0) << r.out;
  std::size_t warnings = 0;
  // Counts the places where the text begins. The inner parentheses make p take the position before
  // it is compared with npos, and ++p steps past the start of a match so that it is not found
  // again. The closing "further warnings" line has other words after "warning:" and is not
  // counted.
  for (std::size_t p = 0; (p = sys.con.hints.find("pngen: warning: the field", p)) != std::string::npos; ++p)
    ++warnings;
  EXPECT_EQ(warnings, 20u);
  EXPECT_NE(sys.con.hints.find("pngen: warning: further warnings of this kind are not shown\n"), std::string::npos);
}
