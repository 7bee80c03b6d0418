// Slips of card decks that used to pass as success: each deck of the table
// with its exact standard error, the console text it always had, its exit
// status with and without --strict, and the files it leaves.
#include <gtest/gtest.h>

#include "support/deck.h"
#include "support/harness.h"

using namespace pngen::test;

namespace {

std::string node_cards(int from, int to) {
  std::string d;
  for (int i = from; i <= to; ++i) d += std::to_string(i) + " 0 0 0 0 0 0 " + std::to_string(i) + ". 0. 0. 0 0. 0 0\n";
  return d;
}

/// A master control card: NUMNP, NELTYP, LL in their fields, then `rest` from column 16.
std::string master(long numnp, long neltyp, long ll, const std::string& rest = "") {
  return i5(numnp) + i5(neltyp) + i5(ll) + rest;
}

/// One load card (fixed columns) and the end of the loads: the blank card,
/// `cases` multiplier cards and the reference point card.
std::string loads(const std::string& cards, int cases = 1) {
  std::string d = cards + "\n";
  for (int k = 0; k < cases; ++k) d += factors("1.0") + "\n";
  return d + "\n";
}

struct Slip {
  const char* name;
  std::string deck;
  std::vector<std::string> args;
  int status;           ///< without --strict
  int strict_status;    ///< with --strict
  const char* console;  ///< a line the console holds, as it always did (nullptr: none to look for)
  std::string err;      ///< all of standard error without --strict
  const char* deck_name = "deck.dat";
  const char* model = "deck.qst";  ///< the model file a run without --strict leaves (nullptr: none)
};

void check(const Slip& c) {
  SCOPED_TRACE(c.name);
  MemSystem sys;
  sys.files[c.deck_name] = c.deck;
  std::vector<std::string> args = c.args;
  args.push_back(c.deck_name);
  Result r = run_on(sys, args, c.model ? c.model : "");
  EXPECT_EQ(r.status, c.status) << r.out;
  EXPECT_EQ(sys.con.hints, c.err);
  if (c.console) { EXPECT_NE(r.out.find(c.console), std::string::npos) << r.out; }
  EXPECT_EQ(r.out.find("pngen:"), std::string::npos) << "the console holds no pointer";
  EXPECT_EQ(r.has_model, c.model != nullptr);
  // Nothing but the deck and its model: no other file is left.
  EXPECT_EQ(sys.files.size(), c.model && std::string(c.model) != c.deck_name ? 2u : 1u);

  // --strict: the same console up to the end, no model, an older one untouched.
  MemSystem strict;
  strict.files[c.deck_name] = c.deck;
  const std::string model = c.model ? c.model : "deck.qst";
  if (model != c.deck_name) strict.files[model] = "old";
  args.insert(args.begin(), "--strict");
  Result s = run_on(strict, args, model);
  EXPECT_EQ(s.status, c.strict_status) << s.out;
  if (model != c.deck_name) { EXPECT_EQ(strict.files[model], c.strict_status ? "old" : r.model); }
  if (c.strict_status == 1 && c.status == 0) {
    const std::size_t end = s.out.find("\n!!!!!!!!!!!!!!!!!!!!!!!!!!!!\nProgram aborted due to error");
    ASSERT_NE(end, std::string::npos) << s.out;
    EXPECT_EQ(r.out.substr(0, end), s.out.substr(0, end));
    EXPECT_NE(strict.con.hints.find("pngen: --strict: the warning on line "), std::string::npos) << strict.con.hints;
  }
}

/// A truss group of `nele` elements whose cards follow.
std::string truss(int nele, const std::string& elements) {
  return "    1" + i5(nele) + "    1\n    1   29000.0       0.0       0.0       1.0\n" + factors("0.0") + "\n" +
         factors("0.0") + "\n" + factors("0.0") + "\n" + factors("0.0") + "\n" + elements;
}

}  // namespace

TEST(Slips, ValuesOfOtherLinesTabsAndFieldsTooNarrow) {
  const std::string two_nodes = "T\n" + master(2, 0, 1) + "\n";
  const Slip cases[] = {
      {"a short first node card: iit and iip come from the next line",
       two_nodes + "1 0 0 0 0 0 0 1. 0. 90. 0 20.\n2 0 0 0 0 0 0 1. 90. 90. 0 20.\n" + loads(""),
       {},
       0,
       1,
       "\a** Warning, input line #3: Premature End Of Line\n",
       "pngen: line 3, first node card, read ahead for the coordinate system code (node 1), value 13 (iit, coordinate "
       "system code): not on the line; it and the values after it are taken from the next line\n"
       "pngen: line 3, first node card, read ahead for the coordinate system code (node 1): iit = 2 taken from line 4: "
       "spherical coordinates for every node\n"
       "pngen: line 3, first node card, read ahead for the coordinate system code (node 1): iip = 0 taken from line "
       "4\n"},
      {"a TAB in a column-bound card",
       "T\n" + master(2, 1, 1) + "\n" + node_cards(1, 2) +
           "    1    1    1\n    1\t29000.0       0.0       0.0       1.0\n" + factors("0.0") + "\n" + factors("0.0") +
           "\n" + factors("0.0") + "\n" + factors("0.0") + "\n1 1 2 1 0.\n" + loads(""),
       {},
       0,
       1,
       "   Element type       =     1 (3-D Truss)\n",
       "pngen: warning: a TAB in column 6 counts as one column: the fields after it are cut as if it were one blank\n"
       "pngen: line 6, material card 1 of group 1 (3-D Truss), column 6 (in E, columns 6-15)\n"},
      {"keqb beyond 16 bits in a SHORT file",
       "T\n" + master(1, 0, 0, i5(0) + "     " + i5(0) + i5(0) + "70000") + "\n" + node_cards(1, 1) + loads(""),
       {},
       1,
       1,
       "\nValue 70000 of keqb inconsistent with short file format\n\n",
       "pngen: a SHORT model file keeps keqb in 16 bits, from -32768 to 32767; /l writes the LONG variant, which holds "
       "more\n"
       "pngen: line 2, master control card, columns 36-40 (keqb): \"70000\"\n",
       "deck.dat",
       nullptr},
      {"keqb beyond 16 bits in a LONG file",
       "T\n" + master(1, 0, 0, i5(0) + "     " + i5(0) + i5(0) + "70000") + "\n" + node_cards(1, 1) + loads(""),
       {"/l"},
       0,
       0,
       "** Output file name   = deck.qst\n",
       ""},
      {"a free-format NDYN beyond 16 bits",
       "T\n1,0,0,0,0,65546\n" + node_cards(1, 1) + "0\n\n",
       {},
       1,
       1,
       " ### Input error at line #2: Analysis code (NDYN = 65546) does not fit its 16-bit field\n",
       "pngen: line 2, master control card, entry 6 (NDYN, analysis code): \"65546\"\n",
       "deck.dat",
       nullptr},
      {"a LONG load case of 40000",
       "T\n" + master(2, 0, 40000) + "\n" + node_cards(1, 2) + "    1    1       1.0\n    240000       1.0\n\n" +
           [] {
             std::string m;
             for (int k = 0; k < 40000; ++k) m += "\n";
             return m;
           }() +
           "\n",
       {"/l", "--memory=2M"},
       0,
       1,
       "!! Error in L.C. number at line #6, data ignored.\n",
       "pngen: line 6, nodal load card 2 (node 2), columns 6-10 (load case number): \"40000\": load cases above 32767 "
       "cannot take loads, because the field is 16 bits\n"},
      {"a load case beyond 16 bits",
       two_nodes + node_cards(1, 2) + loads("    1    1       1.0\n    270000       1.0\n"),
       {"/l"},
       1,
       1,
       " ### Input error at line #6: load case number = 70000 does not fit its 16-bit field\n",
       "pngen: line 6, nodal load card 2 (node 2), columns 6-10 (load case number): \"70000\"\n",
       "deck.dat",
       nullptr},
      {"a Matid beyond 16 bits",
       "T\n" + master(2, 1, 1) + "\n" + node_cards(1, 2) + truss(1, "1 1 2 65537 0.\n") + loads(""),
       {"/l"},
       1,
       1,
       " ### Input error at line #11: Matid = 65537 does not fit its 16-bit field\n",
       "pngen: line 11, element card 1 (element 1) of group 1 (3-D Truss), value 4 (Matid), columns 7-11: \"65537\"\n",
       "deck.dat",
       nullptr},
      {"a node number beyond 16 bits in a SHORT element record",
       "T\n" + master(2, 1, 1) + "\n" + node_cards(1, 2) + truss(1, "1 1 70002 1 0.\n") + loads(""),
       {},
       1,
       1,
       "\nValue 70002 of j inconsistent with short file format\n\n",
       "pngen: a SHORT model file keeps j in 16 bits, from -32768 to 65535; /l writes the LONG variant, which holds "
       "more\n"
       "pngen: line 11, element card 1 (element 1) of group 1 (3-D Truss), value 3 (j, second node), columns 5-9: "
       "\"70002\"\n",
       "deck.dat",
       nullptr},
  };
  for (const Slip& c : cases) check(c);
}

TEST(Slips, NotATextDeck) {
  // A SHORT model file of the smallest deck, as pngen writes it: header, title, end record.
  const std::string model = convert("T\n" + master(0, 0, 0) + "\n\n\n").model;
  ASSERT_EQ(model.substr(0, 6), hex("40 00 14 00 10 00"));
  const std::string frame =
      "\n!!!!!!!!!!!!!!!!!!!!!!!!!!!!\nProgram aborted due to error\n!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n\a\aat position 0 "
      "in "
      "input file\n";
  const Slip cases[] = {
      {"a model file named as its own deck",
       model,
       {},
       1,
       1,
       frame.c_str(),
       "pngen: deck.qst is not a text deck (it looks like a SHORT model file)\n",
       "deck.qst",
       "deck.qst"},
      {"a model file under another name",
       model,
       {},
       1,
       1,
       frame.c_str(),
       "pngen: deck.dat is not a text deck (it looks like a SHORT model file)\n",
       "deck.dat",
       nullptr},
      {"a LONG model file",
       hex("54 00 EC FF 20 00 00 00") + std::string(76, '\0'),
       {},
       1,
       1,
       frame.c_str(),
       "pngen: deck.dat is not a text deck (it looks like a LONG model file)\n",
       "deck.dat",
       nullptr},
      {"a binary file",
       std::string("T\n    1\x00\x01", 9) + "\n",
       {},
       1,
       1,
       frame.c_str(),
       "pngen: deck.dat is not a text deck (it holds a NUL byte at offset 7, which no deck holds)\n",
       "deck.dat",
       nullptr},
      {"control bytes throughout",
       std::string(200, '\x01') + "\n",
       {},
       1,
       1,
       frame.c_str(),
       "pngen: deck.dat is not a text deck (it holds the control byte 0x01 at offset 0, which no deck holds)\n",
       "deck.dat",
       nullptr},
  };
  for (const Slip& c : cases) check(c);
}

TEST(Slips, PointersAtTheLineAndColumnsOfTheValue) {
  const std::string membrane = "T\n" + master(4, 1, 0) + "\n" + node_cards(1, 4) +
                               "    3    1    1\n    1    1       0.1       0.0       0.5\n" +
                               "      20.0     1.0E7     1.0E7       0.0       0.3       0.3       0.0     4.0E6\n" +
                               "       0.0       0.0       0.0\n\n\n\n\n";
  const Slip cases[] = {
      {"a type 3 Matid out of range on a card that runs on",
       membrane + "1 1 2 3 4 3 0. 0.\n0. 0. 1.\n" + loads(""),
       {},
       1,
       1,
       " ### Input error at line #16: Material number 3 out of range 1 to 1\n",
       "pngen: line 15, element card 1 (element 1) of group 1 (3-D Membrane), value 9 (unused real): not on the line; "
       "it and the values after it are taken from the next line\n"
       "pngen: line 15, element card 1 (element 1) of group 1 (3-D Membrane): unused real (value 9) = 0. taken from "
       "line 16\n"
       "pngen: line 15, element card 1 (element 1) of group 1 (3-D Membrane): unused real (value 10) = 0. taken from "
       "line 16\n"
       "pngen: line 15, element card 1 (element 1) of group 1 (3-D Membrane): Thick = 1. taken from line 16\n"
       "pngen: line 15, element card 1 (element 1) of group 1 (3-D Membrane), value 6 (Matid), column 11: \"3\"\n",
       "deck.dat",
       nullptr},
  };
  for (const Slip& c : cases) check(c);

  // The bytes in front of the element records of a SHORT file: the material
  // count of the control card made them, not the last factor card read.
  std::string deck = "T\n" + master(2, 1, 0) + "\n" + node_cards(1, 2) + "    1    1 5000\n";
  for (int m = 1; m <= 5000; ++m) deck += i5(m) + "   29000.0       0.0       0.0       1.0\n";
  deck += factors("0.0") + "\n" + factors("0.0") + "\n" + factors("0.0") + "\n" + factors("0.0") + "\n1 1 2 1 0.\n\n\n";
  check({"the SHORT limit of the bytes in front of the element records",
         deck,
         {"--memory=1M"},
         1,
         1,
         "\nNumber of bytes in front of the element records 80138 inconsistent with short file format\n\n",
         "pngen: a SHORT model file holds at most 65535 bytes in front of the element records; /l writes the LONG "
         "variant, which holds more\n"
         "pngen: line 5, element group control card of group 1 (3-D Truss), columns 11-15 (npar[2], number of material "
         "sets): \"5000\": the count that makes the tables in front of the element records this large\n",
         "deck.dat",
         nullptr});
}
