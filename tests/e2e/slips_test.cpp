// Slips of card decks that used to pass as success: each deck of the table
// with its exact standard error, the console text it always had, its exit
// status with and without --strict, and the files it leaves.
#include <gtest/gtest.h>

#include "support/deck.h"
#include "support/harness.h"

using namespace pngen::test;

namespace {

// Node i lies at x = i. Each card has fourteen values: the number, six codes, three coordinates, a
// whole number, the temperature and two more. The last two are iit and iip, which the first node
// card of a deck must hold, or they are taken from the next line. With from above to the result is
// empty.
std::string node_cards(int from, int to) {
  std::string d;
  for (int i = from; i <= to; ++i) d += std::to_string(i) + " 0 0 0 0 0 0 " + std::to_string(i) + ". 0. 0. 0 0. 0 0\n";
  return d;
}

/// A master control card: NUMNP, NELTYP, LL in their fields, then `rest` from column 16.
std::string master(long numnp, long neltyp, long ll, const std::string& rest = "") {
  // No line end is added; the caller writes it. The three counts take columns 1 to 15, so rest has
  // to be padded by the caller: four fields of five columns in front put a value into columns
  // 36-40, which is where the keqb cases need it.
  return i5(numnp) + i5(neltyp) + i5(ll) + rest;
}

/// One load card (fixed columns) and the end of the loads: the blank card,
/// `cases` multiplier cards and the reference point card.
std::string loads(const std::string& cards, int cases = 1) {
  // Non-empty cards must end in '\n' themselves: the '\n' added here then makes the blank card.
  // Without it the added one would just end the last load card, and the multiplier card would be
  // read as a load.
  std::string d = cards + "\n";
  // One multiplier card is due for each load case in LL. A missing or extra one moves the
  // reference point card, a slip that CountsOneOff builds by hand.
  for (int k = 0; k < cases; ++k) d += factors("1.0") + "\n";
  return d + "\n";
}

// One row of the tables, filled by position, so the order of the fields matters. The last three
// have defaults and can be left out from the end: a row that leaves no model must also spell out
// deck_name to reach model, and one that sets same_in_crlf must give both.
struct Slip {
  const char* name;
  std::string deck;
  // Switches for both the plain and the strict run, without --strict, which check adds, and
  // without the deck name.
  std::vector<std::string> args;
  // A slip that is just warned about keeps 0 here: the run reads on and writes its model.
  int status;           ///< without --strict
  // Equal to status when there is no warning to act on or the run fails anyway; 1 against 0 marks
  // a deck that passes with warnings and is refused under --strict.
  int strict_status;    ///< with --strict
  const char* console;  ///< a line the console holds, as it always did (nullptr: none to look for)
  std::string err;      ///< all of standard error without --strict
  const char* deck_name = "deck.dat";
  const char* model = "deck.qst";  ///< the model file a run without --strict leaves (nullptr: none)
  // With CR LF each line end before a place in the file adds one byte to its offset. The NUL in
  // "T\n    1\0" is at offset 7, and at 8 once the '\n' is "\r\n", so the message cannot be the
  // same.
  bool same_in_crlf = true;        ///< told alike with CR LF line ends (false: an offset it names moves)
};

// Takes one row through three runs, each on a fresh file system so that no file or hint carries
// over: plain, with --strict over an older model, and with CR LF line ends. The plain result r is
// the measure for the strict run. The function returns nothing because ASSERT_NE in it needs a
// void function to leave early.
void check(const Slip& c) {
  SCOPED_TRACE(c.name);
  MemSystem sys;
  sys.files[c.deck_name] = c.deck;
  std::vector<std::string> args = c.args;
  args.push_back(c.deck_name);
  // Copied before --strict is put into args below; the CR LF run must be judged like the plain
  // one.
  const std::vector<std::string> plain_args = args;
  // A null model must not be made into a string, so the empty name is passed when no model is
  // expected.
  Result r = run_on(sys, args, c.model ? c.model : "");
  EXPECT_EQ(r.status, c.status) << r.out;
  EXPECT_EQ(sys.con.hints, c.err);
  if (c.console) { EXPECT_NE(r.out.find(c.console), std::string::npos) << r.out; }
  EXPECT_EQ(r.out.find("pngen:"), std::string::npos) << "the console holds no pointer";
  // When the deck carries the model's own name, the deck itself counts as the file that is there,
  // so such a row names a model although the run is refused.
  EXPECT_EQ(r.has_model, c.model != nullptr);
  // Nothing but the deck and its model: no other file is left.
  EXPECT_EQ(sys.files.size(), c.model && std::string(c.model) != c.deck_name ? 2u : 1u);

  // --strict: the same console up to the end, no model, an older one untouched.
  MemSystem strict;
  strict.files[c.deck_name] = c.deck;
  // Rows without a model still need a name here, so that an older file can be put there and shown
  // to survive the refused run.
  const std::string model = c.model ? c.model : "deck.qst";
  // If deck and model share a name, writing "old" would replace the deck that is about to be read.
  if (model != c.deck_name) strict.files[model] = "old";
  // Put in front of the other switches and the deck name.
  args.insert(args.begin(), "--strict");
  Result s = run_on(strict, args, model);
  EXPECT_EQ(s.status, c.strict_status) << s.out;
  // A refused run must leave "old" as it was; an accepted one must give the same bytes as the
  // plain run, so the switch itself has no influence on the model.
  if (model != c.deck_name) { EXPECT_EQ(strict.files[model], c.strict_status ? "old" : r.model); }
  // Just the decks that --strict alone turns into failures have an abort text that the plain
  // console lacks. Where the plain run fails too, there is no such difference to look for.
  if (c.strict_status == 1 && c.status == 0) {
    // The abort text marks where the two consoles part: what stands before it must be equal, what
    // the plain run prints after it has no counterpart.
    const std::size_t end = s.out.find("\n!!!!!!!!!!!!!!!!!!!!!!!!!!!!\nProgram aborted due to error");
    // Ends check for this row, since end is used as a length below; the CR LF run of the row is
    // then left out, and the loop of the test goes on with the next row.
    ASSERT_NE(end, std::string::npos) << s.out;
    EXPECT_EQ(r.out.substr(0, end), s.out.substr(0, end));
    // Besides the usual pointers, the strict run must say which line's warning ended it.
    EXPECT_NE(strict.con.hints.find("pngen: --strict: the warning on line "), std::string::npos) << strict.con.hints;
  }

  // The deck as a DOS editor saves it, each line ending in CR LF: the same
  // slip, told the same way.
  if (!c.same_in_crlf) return;
  std::string dos;
  // Both sides of the choice are made std::string, as a literal and a char have no common type to
  // append.
  for (char ch : c.deck) dos += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  MemSystem crlf;
  crlf.files[c.deck_name] = dos;
  Result d = run_on(crlf, plain_args, c.model ? c.model : "");
  // Status, hints and presence of a model are compared here; the bytes of the model are not.
  EXPECT_EQ(d.status, c.status) << "CR LF: " << d.out;
  EXPECT_EQ(crlf.con.hints, c.err) << "CR LF";
  EXPECT_EQ(d.has_model, c.model != nullptr) << "CR LF";
}

/// A truss group of `nele` elements whose cards follow.
std::string truss(int nele, const std::string& elements) {
  return "    1" + i5(nele) + "    1\n    1   29000.0       0.0       0.0       1.0\n" + factors("0.0") + "\n" +
         factors("0.0") + "\n" + factors("0.0") + "\n" + factors("0.0") + "\n" + elements;
}

}  // namespace

// The rows fall into three kinds: values that come from another place than the eye expects (next
// line, TAB, decimal comma), numbers that do not fit a field of the SHORT file, and numbers that
// do not fit a 16-bit field in either file. The first are warned about, the others end the run.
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
      {"a decimal comma in a free-field card: two values, and those after it move on",
       two_nodes + "1 0 0 0 0 0 0 1. 0. 0. 0 0. 0 0\n2 0 0 0 0 0 0 2,5 0 0 0 0\n" + loads(""),
       {},
       0,
       1,
       "** Output file name   = deck.qst\n",
       "pngen: warning: a comma between digits ends a number: \"2,5\" is read as two values, 2 and 5, and the values "
       "after it move on by one (a decimal point is written as a point)\n"
       "pngen: line 4, node card 2, columns 15-17: \"2,5\"\n"},
      {"free-field values separated by commas are no decimal commas",
       two_nodes + "1,0,0,0,0,0,0,1.,0.,0.,0,0.,0,0\n2, 0, 0, 0, 0, 0, 0, 2.5, 0., 0., 0, 0.\n" + loads(""),
       {},
       0,
       0,
       "** Output file name   = deck.qst\n",
       ""},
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
             // Built in place by a function that is called at once, because the row needs a text
             // of 40000 lines.
             std::string m;
             // One blank multiplier card for each load case in LL. With fewer the deck would end
             // too early, and the run would fail instead of dropping the load with a message.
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
      // A sub-type past what its field holds is no sub-type of the table (the card is named
      // without one), not a value converted out of its range.
      {"a control card's sub-type past 16 bits",
       "T\n" + master(2, 1, 1) + "\n" + node_cards(1, 2) + "    1    1    1    099999\n",
       {},
       1,
       1,
       "\nValue 99999 of npar[4] inconsistent with short file format\n\n",
       "pngen: a SHORT model file keeps npar[4] in 16 bits, from -32768 to 65535; /l writes the LONG variant, which "
       "holds more\n"
       "pngen: line 5, element group control card of group 1 (3-D Truss)\n",
       "deck.dat",
       nullptr},
  };
  // Each row is reported under its own name by the trace in check, so a failure here need not be
  // told apart by its place in the table.
  for (const Slip& c : cases) check(c);
}

// Files that are no card decks must be refused before a card is read: position 0, no model, and a
// hint that says what the file looks like. A known format is named in preference to the bare
// finding of a NUL, as the VTK row with binary data after its tags shows.
TEST(Slips, NotATextDeck) {
  // A small deck as UTF-16 text (little-endian, each character two bytes), without its byte order mark.
  std::string utf16_frame;
  // The braces matter: they make a string of the two characters ch and NUL, while parentheses
  // would mean ch copies of NUL. The loop runs over the literal as an array, so its closing NUL is
  // encoded too and adds one more pair of zero bytes at the end.
  for (char ch : "PORTAL FRAME\n    1    0    0\n1 0 0 0 0 0 0 0. 0. 0.\n\n\n") utf16_frame += std::string{ch, '\0'};
  // A SHORT model file of the smallest deck, as pngen writes it: header, title, end record.
  const std::string model = convert("T\n" + master(0, 0, 0) + "\n\n\n").model;
  // If the conversion failed or the layout changed, the first two rows would test some other
  // input, so the first bytes are checked before the model is used as a deck.
  ASSERT_EQ(model.substr(0, 6), hex("40 00 14 00 10 00"));
  // The console text is the same for each kind of file; what tells them apart goes to standard
  // error. The rows keep pointers into this string, so it has to live as long as the table.
  const std::string frame =
      "\n!!!!!!!!!!!!!!!!!!!!!!!!!!!!\nProgram aborted due to error\n!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n\a\aat position 0 "
      "in "
      "input file\n";
  // Texts with NUL bytes are built with an explicit length, as a plain literal would end at the
  // first NUL: "T\n    1" is seven characters, and with the NUL and the byte after it nine. In the
  // first row the deck is named like its own model, so check expects a single file and puts no
  // older model beside it.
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
       nullptr,
       false},
      {"an HTML page",
       "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<title>T</title>\n</head>\n</html>\n",
       {},
       1,
       1,
       frame.c_str(),
       "pngen: deck.dat is not a text deck (it looks like an HTML page)\n",
       "deck.dat",
       nullptr},
      {"a VTK XML file",
       "<?xml version=\"1.0\"?>\n<VTKFile type=\"UnstructuredGrid\" version=\"1.0\">\n</VTKFile>\n",
       {},
       1,
       1,
       frame.c_str(),
       "pngen: deck.dat is not a text deck (it looks like a VTK XML file)\n",
       "deck.dat",
       nullptr},
      {"a VTK XML file with binary data after its tags",
       "<VTKFile type=\"UnstructuredGrid\">\n<AppendedData encoding=\"raw\">\n_" + std::string("\x10\0\0\0", 4) + "\n",
       {},
       1,
       1,
       frame.c_str(),
       "pngen: deck.dat is not a text deck (it looks like a VTK XML file)\n",
       "deck.dat",
       nullptr},
      {"a legacy VTK file",
       "# vtk DataFile Version 3.0\nT\nASCII\nDATASET UNSTRUCTURED_GRID\nPOINTS 0 float\n",
       {},
       1,
       1,
       frame.c_str(),
       "pngen: deck.dat is not a text deck (it looks like a legacy VTK file)\n",
       "deck.dat",
       nullptr},
      {"a deck saved as UTF-16",
       "\xFF\xFE" + utf16_frame,
       {},
       1,
       1,
       frame.c_str(),
       "pngen: deck.dat is not a text deck (it looks like UTF-16 text, two bytes a character)\n",
       "deck.dat",
       nullptr},
      {"a deck saved as UTF-16 without its byte order mark",
       utf16_frame,
       {},
       1,
       1,
       frame.c_str(),
       "pngen: deck.dat is not a text deck (it looks like UTF-16 text, two bytes a character)\n",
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

TEST(Slips, WhatEditorsAddToADeck) {
  // A small valid deck, so that the mark put in front of it is the one thing to warn about.
  const std::string deck = "T\n" + master(1, 0, 0) + "\n" + node_cards(1, 1) + loads("");
  const Slip cases[] = {
      {"a UTF-8 byte order mark in front of the title",
       "\xEF\xBB\xBF" + deck,
       {},
       0,
       1,
       "** Output file name   = deck.qst\n",
       "pngen: warning: the deck begins with a UTF-8 byte order mark (EF BB BF): the title keeps its three bytes as "
       "its "
       "first characters\n"
       "pngen: line 1, title card, columns 1-3: the byte order mark an editor wrote\n"},
      {"a deck of Ctrl-Z only",
       "\x1a",
       {},
       1,
       1,
       " ### Input error at line #0: Premature End Of File\n",
       "pngen: the deck is empty\n",
       "deck.dat",
       nullptr},
  };
  for (const Slip& c : cases) check(c);

  // TABs between the values of free-field and comma-separated cards are
  // blanks: the same model, and nothing to say.
  const std::string free = "T\n2,1,1\n" + node_cards(1, 2) + "1,1,1\n    1   29000.0       0.0       0.0       1.0\n" +
                           factors("0.0") + "\n" + factors("0.0") + "\n" + factors("0.0") + "\n" + factors("0.0") +
                           "\n1 1 2 1 0.\n1,1,1.0\n0,0\n" + factors("1.0") + "\n\n";
  // Built in three parts from the deck above, because TABs may replace blanks just on cards read
  // value by value.
  std::string tabbed;
  // Title, control cards and node cards: each blank becomes a TAB. The material card ends this
  // part, as there a TAB would count as a single column and move the fields after it.
  for (char ch : free.substr(0, free.find("    1   29000.0"))) tabbed += ch == ' ' ? '\t' : ch;
  // The material card and the four factor cards are bound to columns and are taken over unchanged,
  // up to the element card.
  tabbed += free.substr(free.find("    1   29000.0"), free.find("1 1 2 1 0.") - free.find("    1   29000.0"));
  // The same values as in the original, written out: TABs alone between the values of the element
  // card, and commas followed by TABs on the load card and on the 0,0 card that ends the loads.
  // The multiplier card keeps its columns.
  tabbed += "1\t1\t2\t1\t0.\n1,\t1,\t1.0\n0,\t0\n" + factors("1.0") + "\n\n";
  const Result plain = convert(free), tabs = convert(tabbed);
  // The deck with blanks is the measure for the other one and has to convert first.
  ASSERT_EQ(plain.status, 0) << plain.out;
  EXPECT_EQ(tabs.status, 0) << tabs.out;
  EXPECT_EQ(tabs.model, plain.model);
  // The results above carry the console text and the model, so the deck is run once more on a file
  // system at hand to see that standard error stays empty.
  MemSystem sys;
  sys.files["deck.dat"] = tabbed;
  run_on(sys, {"deck.dat"}, "deck.qst");
  EXPECT_EQ(sys.con.hints, "");
}

// A value can be found wrong after the reader has moved on to another line or card. The pointer
// must then lead back to the card that holds the value, although the console message keeps the
// line reached by the reader.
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

namespace {

/// Four nodes, two truss groups (`first` and `second` elements counted, the
/// element cards `cards1` and `cards2`), one load, one load case.
std::string two_trusses(long numnp, long first, long second, const std::string& cards2) {
  // The counts go into the control cards alone and may disagree with the cards, which is how the
  // rows make their slips. With the usual cards the lines are: title 1, master card 2, nodes 3 to
  // 6, first group 7 to 15 (control 7, material 8, factors 9 to 12, elements 13 to 15), second
  // group from 16 with its elements from 22, then the loads. The line numbers in the expected
  // texts follow from this.
  std::string d = "T\n" + master(numnp, 2, 1) + "\n";
  // Four node cards in any case: with numnp = 3 the last is left over, and with 5 the next control
  // card is taken for a node.
  for (int i = 1; i <= 4; ++i) d += std::to_string(i) + " 0 0 0 0 0 0 " + std::to_string(i) + ". 0. 0. 0 0. 0 0\n";
  // The first group has three element cards whatever first says, while the cards of the second
  // group come from the caller.
  return d + truss(first, "1 1 2 1 0.\n2 2 3 1 0.\n3 3 4 1 0.\n") + truss(second, cards2) + "    1    1       1.0\n\n" +
         factors("1.0") + "\n\n";
}

}  // namespace

namespace {

// Ends with its line end, so the two materials can be put one after the other to make two cards.
const std::string kMaterial1 = "    1   29000.0       0.0       0.0       1.0\n";
// Its number follows that of the first material, so that it passes for card 2 of the same group.
const std::string kMaterial2 = "    2   10000.0       0.0       0.0       2.0\n";

/// Two nodes, one truss group of one element whose control card counts
/// `nmat` material sets, with the material cards `materials`.
std::string one_truss(long nmat, const std::string& materials) {
  return "T\n" + master(2, 1, 1) + "\n" + node_cards(1, 2) + "    1    1" + i5(nmat) + "\n" + materials +
         factors("0.0") + "\n" + factors("0.0") + "\n" + factors("0.0") + "\n" + factors("0.0") + "\n" +
         "1 1 2 1 0.\n    1    1       1.0\n\n" + factors("1.0") + "\n\n";
}

}  // namespace

// A count that is one off makes the reader take one card for another, and the error often shows up
// several cards later. The hints must name the count as the likely cause, on the line where it
// stands, and must not do so for a deck whose fault is a short card.
TEST(Slips, CountsOneOff) {
  // The deck with matching counts has to pass; otherwise the rows below would fail for some reason
  // other than their slip. A failure here ends the test.
  ASSERT_EQ(convert(two_trusses(4, 3, 1, "1 4 1 1 0.\n")).status, 0);  // the deck without a slip
  const Slip cases[] = {
      {"the element count of the last group one too low: its last card passes as a load",
       two_trusses(4, 3, 1, "1 4 1 1 0.\n2 1 3 1 0.\n"),
       {},
       0,
       1,
       "** Output file name   = deck.qst\n",
       "pngen: warning: the field is not a whole number as it stands: it is read as 1, the rest of it is dropped\n"
       "pngen: line 23, first load card (centrifugal card or nodal load), columns 6-10 (load case number): \"1 0.\"\n"
       "pngen: line 23 looks like element card 2 of group 2 (3-D Truss): is the element count on line 16 (1) one too "
       "low?\n"},
      {"the element count of the first of two groups one too low: its last card is read as the next control card",
       two_trusses(4, 2, 1, "1 4 1 1 0.\n"),
       {},
       1,
       1,
       " ### Input error at line #20: Non-long value\n",
       "pngen: warning: the field is not a whole number as it stands: it is read as 3, the rest of it is dropped\n"
       "pngen: line 15, element group control card of group 2, columns 1-5 (npar[0], element type code): \"3 3 4\"\n"
       "pngen: line 15 looks like element card 3 of group 1 (3-D Truss): is the element count on line 7 (2) one too "
       "low?\n"
       "pngen: warning: the field is not a whole number as it stands: it is read as 1, the rest of it is dropped\n"
       "pngen: line 15, element group control card of group 2, columns 6-10 (npar[1], number of elements): \"1 0.\"\n"
       "pngen: warning: the field is not a number as it stands: it is read as 1, the rest of it is dropped\n"
       "pngen: line 16, factor card 1 of group 2 (3-D Membrane), columns 1-10 (factor row 1): \"1    1\"\n"
       "pngen: warning: the field is not a number as it stands: it is read as 1, the rest of it is dropped\n"
       "pngen: line 17, factor card 2 of group 2 (3-D Membrane), columns 1-10 (factor row 1): \"1   29\"\n"
       "pngen: line 20, element card 1 (element 0.0) of group 2 (3-D Membrane), value 2 (i, node 1), columns 19-20: "
       "\"0.\": not a whole number\n",
       "deck.dat",
       nullptr},
      {"a deck without its title card: the master control card is read as the title",
       master(2, 0, 1) + "\n" + node_cards(1, 2) + "\n" + factors("1.0") + "\n\n",
       {},
       0,
       1,
       "   Number of nodes (NUMNP)          =     1\n",
       "pngen: warning: the field is not a whole number as it stands: it is read as 1, the rest of it is dropped\n"
       "pngen: line 2, master control card, columns 1-5 (NUMNP, number of nodes): \"1 0 0\"\n"
       "pngen: warning: the field is not a whole number as it stands: it is read as 0, the rest of it is dropped\n"
       "pngen: line 2, master control card, columns 6-10 (NELTYP, number of element groups): \"0 0\"\n"
       "pngen: warning: the field is not a whole number as it stands: it is read as 0, the rest of it is dropped\n"
       "pngen: line 2, master control card, columns 11-15 (LL, number of load cases): \"0 0 1\"\n"
       "pngen: warning: the field is not a whole number as it stands: it is read as 0, the rest of it is dropped\n"
       "pngen: line 2, master control card, columns 16-20 (NF, number of frequencies): \". 0.\"\n"
       "pngen: warning: the field is not a whole number as it stands: it is read as 0, the rest of it is dropped\n"
       "pngen: line 2, master control card, columns 21-23 (igeo): \"0.\"\n"
       "pngen: warning: the field is not a whole number as it stands: it is read as 0, the rest of it is dropped\n"
       "pngen: line 2, master control card, columns 26-30 (modex): \"0. 0\"\n"
       "pngen: line 1 looks like the master control card: is the title card missing?\n"},
      {"a node card short of its last values, later in the deck: no count is blamed",
       [] {
         // Starts from the deck without a slip and shortens one node card, so that the card and
         // not a count is at fault.
         std::string d = two_trusses(4, 3, 1, "1 4 1 1 0.\n");
         // Must equal, byte for byte, the card two_trusses writes for node 3. If it were not
         // found, replace would get a position past the end and throw std::out_of_range.
         const std::string full = "3 0 0 0 0 0 0 3. 0. 0. 0 0. 0 0\n";
         return d.replace(d.find(full), full.size(), "3 0 0 0 0 0 0 3. 0.\n");
       }(),
       {},
       1,
       1,
       "** Warning, input line #5: Premature End Of Line\n",
       "pngen: line 5, node card 3 (node 3), value 10 (z coordinate): not on the line; it and the values after it are "
       "taken from the next line\n"
       "pngen: line 5, node card 3 (node 3): z coordinate = 4 taken from line 6\n"
       "pngen: line 5, node card 3 (node 3): unused whole number = 0 taken from line 6\n"
       "pngen: line 5, node card 3 (node 3): temperature = 0 taken from line 6\n"
       "pngen: line 7, node card 4 (node 1): z translation code = 1 taken from line 8\n"
       "pngen: line 8, node card 4 (node 1), value 5 (x rotation code), columns 9-15: \"29000.0\": not a whole "
       "number\n",
       "deck.dat",
       nullptr},
      {"an element count one too high: the next control card is read as an element card",
       two_trusses(4, 4, 1, "1 4 1 1 0.\n"),
       {},
       1,
       1,
       "\a** Warning, input line #16: Premature End Of Line\n",
       "pngen: line 16, element card 4 (element 1) of group 1 (3-D Truss), value 4 (Matid): not on the line; it and "
       "the values after it are taken from the next line\n"
       "pngen: line 16 looks like the element group control card of group 2 (3-D Truss): is the element count on line "
       "7 (4) one too high?\n"
       "pngen: line 16, element card 4 (element 1) of group 1 (3-D Truss): Matid = 1 taken from line 17\n"
       "pngen: line 16, element card 4 (element 1) of group 1 (3-D Truss): Tref = 29000.0 taken from line 17\n"
       "pngen: warning: the field is not a whole number as it stands: it is read as 0, the rest of it is dropped\n"
       "pngen: line 18, element group control card of group 2, columns 6-10 (npar[1], number of elements): \"0.0\"\n"
       "pngen: warning: the field is not a whole number as it stands: it is read as 0, the rest of it is dropped\n"
       "pngen: line 18, element group control card of group 2, columns 16-20 (npar[3]): \"0.\"\n"
       "pngen: warning: the field is not a whole number as it stands: it is read as 0, the rest of it is dropped\n"
       "pngen: line 18, element group control card of group 2, columns 26-30 (npar[5]): \"0.\"\n"
       "pngen: warning: the field is not a whole number as it stands: it is read as 0, the rest of it is dropped\n"
       "pngen: line 18, element group control card of group 2, columns 36-40 (npar[7]): \"0.\"\n"
       "pngen: line 18, element group control card of group 2, columns 1-5 (npar[0], element type code): \"\": not an "
       "element type code\n",
       "deck.dat",
       nullptr},
      {"NUMNP one too low: the last node card is read as the control card",
       two_trusses(3, 3, 1, "1 4 1 1 0.\n"),
       {},
       1,
       1,
       "   Element type       =     4 (2-D axisymmetric - elasticity)\n",
       "pngen: warning: the field is not a whole number as it stands: it is read as 4, the rest of it is dropped\n"
       "pngen: line 6, element group control card of group 1, columns 1-5 (npar[0], element type code): \"4 0 0\"\n"
       "pngen: line 6 looks like node card 4: is NUMNP on line 2 (3) one too low?\n"
       "pngen: warning: the field is not a whole number as it stands: it is read as 0, the rest of it is dropped\n"
       "pngen: line 6, element group control card of group 1, columns 6-10 (npar[1], number of elements): \"0 0\"\n"
       "pngen: warning: the field is not a whole number as it stands: it is read as 0, the rest of it is dropped\n"
       "pngen: line 6, element group control card of group 1, columns 11-15 (npar[2], number of material sets): \"0 0 "
       "4\"\n"
       "pngen: warning: the field is not a whole number as it stands: it is read as 0, the rest of it is dropped\n"
       "pngen: line 6, element group control card of group 1, columns 16-20 (npar[3]): \". 0.\"\n"
       "pngen: warning: the field is not a whole number as it stands: it is read as 0, the rest of it is dropped\n"
       "pngen: line 6, element group control card of group 1, columns 21-25 (npar[4], sub-type): \"0. 0\"\n"
       "pngen: warning: the field is not a whole number as it stands: it is read as 0, the rest of it is dropped\n"
       "pngen: line 6, element group control card of group 1, columns 26-30 (npar[5]): \"0. 0\"\n"
       "pngen: warning: the field is not a number as it stands: it is read as 1, the rest of it is dropped\n"
       "pngen: line 7, factor card 1 of group 1 (2-D axisymmetric - elasticity), columns 1-10 (factor row 1): \"1    "
       "3\"\n"
       "pngen: warning: the field is not a number as it stands: it is read as 1, the rest of it is dropped\n"
       "pngen: line 8, factor card 2 of group 1 (2-D axisymmetric - elasticity), columns 1-10 (factor row 1): \"1   "
       "29\"\n"
       "pngen: warning: the field is not a whole number as it stands: it is read as 0, the rest of it is dropped\n"
       "pngen: line 11, element group control card of group 2, columns 6-10 (npar[1], number of elements): \"0.0\"\n"
       "pngen: warning: the field is not a whole number as it stands: it is read as 0, the rest of it is dropped\n"
       "pngen: line 11, element group control card of group 2, columns 16-20 (npar[3]): \"0.\"\n"
       "pngen: warning: the field is not a whole number as it stands: it is read as 0, the rest of it is dropped\n"
       "pngen: line 11, element group control card of group 2, columns 26-30 (npar[5]): \"0.\"\n"
       "pngen: warning: the field is not a whole number as it stands: it is read as 0, the rest of it is dropped\n"
       "pngen: line 11, element group control card of group 2, columns 36-40 (npar[7]): \"0.\"\n"
       "pngen: line 11, element group control card of group 2, columns 1-5 (npar[0], element type code): \"\": not an "
       "element type code\n",
       "deck.dat",
       nullptr},
      {"NUMNP one too high: the control card is read as a node card",
       two_trusses(5, 3, 1, "1 4 1 1 0.\n"),
       {},
       1,
       1,
       " ### Input error at line #8: Non-long value\n",
       "pngen: line 7, node card 5 (node 1), value 4 (z translation code): not on the line; it and the values after it "
       "are taken from the next line\n"
       "pngen: line 7 looks like the element group control card of group 1 (3-D Truss): is NUMNP on line 2 (5) one too "
       "high?\n"
       "pngen: line 7, node card 5 (node 1): z translation code = 1 taken from line 8\n"
       "pngen: line 8, node card 5 (node 1), value 5 (x rotation code), columns 9-15: \"29000.0\": not a whole "
       "number\n",
       "deck.dat",
       nullptr},
      {"the element count of the last group one too high: the first load card is read as an element card",
       two_trusses(4, 3, 2, "1 4 1 1 0.\n"),
       {},
       1,
       1,
       " ### Input error at line #23: Non-long value\n",
       "pngen: line 23, element card 2 (element 1) of group 2 (3-D Truss), value 3 (j, second node), columns 18-20: "
       "\"1.0\": not a whole number\n"
       "pngen: line 23 looks like a nodal load card: is the element count on line 16 (2) one too high?\n",
       "deck.dat",
       nullptr},
      {"the material count one too low: the second material card is read as a factor card",
       one_truss(1, kMaterial1 + kMaterial2),
       {},
       1,
       1,
       " ### Input error at line #11: Non-long value\n",
       "pngen: warning: the field is not a number as it stands: it is read as 2, the rest of it is dropped\n"
       "pngen: line 7, factor card 1 of group 1 (3-D Truss), columns 1-10 (factor of element load case 1): \"2   10\"\n"
       "pngen: line 7 looks like material card 2 of group 1 (3-D Truss): is the material count on line 5 (1) one too "
       "low?\n"
       "pngen: line 11, element card 1 (element 0.0) of group 1 (3-D Truss), value 2 (i, first node), columns 19-20: "
       "\"0.\": not a whole number\n",
       "deck.dat",
       nullptr},
      {"the material count one too high: the first factor card is read as a material card",
       one_truss(2, kMaterial1),
       {},
       1,
       1,
       " ### Input error at line #12: Non-long value\n",
       "pngen: warning: the field is not a number as it stands: it is read as 1, the rest of it is dropped\n"
       "pngen: line 11, factor card 4 of group 1 (3-D Truss), columns 1-10 (factor of element load case 1): \"1 1 2 1 "
       "0.\"\n"
       "pngen: line 7 looks like a factor card of group 1 (3-D Truss): is the material count on line 5 (2) one too "
       "high?\n"
       "pngen: line 12, element card 1 (element 1) of group 1 (3-D Truss), value 3 (j, second node), columns 18-20: "
       "\"1.0\": not a whole number\n",
       "deck.dat",
       nullptr},
      {"LL one too low: the last multiplier card is read as the reference point card",
       "T\n" + master(2, 0, 1) + "\n" + node_cards(1, 2) + "    1    1       1.0\n\n" + factors("1.0") + "\n" +
           factors("1.0") + "\n       0.0       0.0       0.0\n",
       {},
       0,
       1,
       "** Output file name   = deck.qst\n",
       "pngen: warning: the deck goes on after its last card: line 9 is not read\n"
       "pngen: line 9, not read: \"       0.0       0.0       0.0\"\n"
       "pngen: line 8 looks like load-case multiplier card 2: is LL on line 2 (1) one too low?\n"},
      {"lines after the last card",
       "T\n" + master(2, 0, 1) + "\n" + node_cards(1, 2) + "    1    1       1.0\n\n" + factors("1.0") +
           "\n       0.0       0.0       0.0\nEND OF DECK\n\n",
       {},
       0,
       1,
       "** Output file name   = deck.qst\n",
       "pngen: warning: the deck goes on after its last card: line 9 is not read\n"
       "pngen: line 9, not read: \"END OF DECK\"\n"},
      {"LL one too high: the deck ends before the reference point card",
       "T\n" + master(2, 0, 2) + "\n" + node_cards(1, 2) + "    1    1       1.0\n\n" + factors("1.0") +
           "\n       0.0       0.0       0.0\n",
       {},
       1,
       1,
       " ### Input error at line #8: Premature End Of File\n",
       "pngen: after line 8, reference point card: the deck ends before this card (a card is missing, or LL on line "
       "2, 2, is too large)\n",
       "deck.dat",
       nullptr},
      {"a free-format deck whose NUMNP is one too low: the node card is dropped as a load card",
       "T\n1,0,1\n1 0 0 0 0 0 0 1. 0. 0. 0 0. 0 0\n2 0 0 0 0 0 0 2. 0. 0. 0 0.\n1,1,5.0\n0,0\n" + factors("1.0") +
           "\n\n",
       {},
       0,
       1,
       "!! Error in node number at line #4, data ignored.\n",
       "pngen: line 4, first load card (centrifugal card or nodal load), entry 1 (node number, or a word beginning "
       "with X, "
       "Y or Z for the centrifugal card): \"2\": beyond NUMNP (1)\n"
       "pngen: line 4 looks like node card 2: is NUMNP on line 2 (1) one too low?\n"},
  };
  for (const Slip& c : cases) check(c);
}

// Findings carry more than the printed hint: where the right text is certain, they hold an edit of
// one line that a program can apply. Each deck has one slip, and the edit is compared part by
// part.
TEST(Slips, FindingsCarryTheCertainFix) {
  struct Case {
    const char* name;
    std::string deck;
    // The kind of finding to look for; a deck may give several findings, and just the one with
    // this code is examined.
    const char* code;
    // Line, first and last column, both counted from 1 and both included, then the new text and a
    // title. The text may be longer than what it replaces: the TAB in column 6 becomes three
    // blanks, so 29000.0 moves to columns 9-15 and ends where the E field ends. For the shifted
    // number, " 11" in columns 9-11 becomes "11 ", which gives npar[1] = 11 and leaves column 11
    // blank.
    pngen::DeckEdit fix;
  } cases[] = {
      {"a count one too low",
       two_trusses(4, 3, 1, "1 4 1 1 0.\n2 1 3 1 0.\n"),
       "count-too-low",
       {16, 6, 10, "    2", "raise the count by one"}},
      {"a count one too high",
       two_trusses(5, 3, 1, "1 4 1 1 0.\n"),
       "count-too-high",
       {2, 1, 5, "    4", "lower the count by one"}},
      {"a TAB",
       "T\n" + master(2, 1, 1) + "\n" + node_cards(1, 2) + "    1    1    1\n    1\t29000.0\n" + factors("0.0") + "\n" +
           factors("0.0") + "\n" + factors("0.0") + "\n" + factors("0.0") + "\n1 1 2 1 0.\n" + loads(""),
       "tab",
       {6, 6, 6, "   ", "replace the TAB by blanks up to the next tab stop"}},
      {"a decimal comma",
       "T\n" + master(2, 0, 1) + "\n1 0 0 0 0 0 0 1. 0. 0. 0 0. 0 0\n2 0 0 0 0 0 0 2,5 0 0 0 0\n" + loads(""),
       "decimal-comma",
       {4, 16, 16, ".", "write the decimal point as a point"}},
      {"a number shifted one column",
       "T\n" + master(2, 1, 1) + "\n" + node_cards(1, 2) + "    1    11\n" +
           "    1   29000.0       0.0       0.0       1.0\n" + factors("0.0") + "\n" + factors("0.0") + "\n" +
           factors("0.0") + "\n" + factors("0.0") + "\n" + "1 1 2 1 0.\n" + loads(""),
       "shifted-column",
       {5, 9, 11, "11 ", "move 11 back one column, into npar[1]"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemSystem sys;
    sys.files["deck.dat"] = c.deck;
    run_on(sys, {"deck.dat"}, "deck.qst");
    const pngen::Finding* f = nullptr;
    // No early exit, so with several findings of the same code the last one is kept. The pointer
    // leads into the sink of sys, which no later run changes.
    for (const auto& g : sys.sink.findings)
      if (g.code == c.code) f = &g;
    // f is used below, so a missing finding must end the test here; as this is the test body
    // itself, the remaining cases are then not run. The hints are printed to show what was found
    // instead.
    ASSERT_NE(f, nullptr) << sys.con.hints;
    // The edit is optional in a finding and must be there before its parts are read.
    ASSERT_TRUE(f->fix.has_value()) << f->message;
    EXPECT_EQ(f->fix->line, c.fix.line);
    EXPECT_EQ(f->fix->first, c.fix.first);
    EXPECT_EQ(f->fix->last, c.fix.last);
    EXPECT_EQ(f->fix->text, c.fix.text);
    EXPECT_EQ(f->fix->title, c.fix.title);
  }
}

// A word on the command line that means nothing is warned about and ignored: console, status and
// model are those of the run without it. With --strict the same warning ends the run before the
// deck is converted.
TEST(Slips, SwitchWordsBesideTheDeck) {
  const std::string deck = "T\n" + master(1, 0, 0) + "\n" + node_cards(1, 1) + loads("");
  struct Case {
    const char* name;
    // Holds the deck name as well, unlike the args of a Slip, because its place before or after
    // the word is part of the case.
    std::vector<std::string> args;
    const char* err;
  } cases[] = {
      {"an unknown switch word after the deck", {"deck.dat", "/q"}, "pngen: warning: unknown switch /q ignored\n"},
      {"an unknown switch word before the deck", {"-x", "deck.dat"}, "pngen: warning: unknown switch -x ignored\n"},
      {"an empty argument after the deck", {"deck.dat", ""}, "pngen: warning: empty argument ignored\n"},
  };
  // The same deck without a stray word, once for all cases, as the measure for console and model.
  const Result plain = convert(deck);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemSystem sys;
    sys.files["deck.dat"] = deck;
    Result r = run_on(sys, c.args, "deck.qst");
    EXPECT_EQ(r.status, 0);
    // The warning must go to standard error alone; on the console it would show up as a difference
    // here.
    EXPECT_EQ(r.out, plain.out);
    EXPECT_EQ(r.model, plain.model);
    EXPECT_EQ(sys.con.hints, c.err);
    EXPECT_EQ(sys.files.size(), 2u) << "the deck and its model, no other file";
    // With --strict the run ends before it starts: nothing on the console, no model.
    MemSystem strict;
    strict.files["deck.dat"] = deck;
    std::vector<std::string> args = c.args;
    // Placed first, so the switch comes before the word it is to judge, wherever that stands.
    args.insert(args.begin(), "--strict");
    Result s = run_on(strict, args, "deck.qst");
    EXPECT_EQ(s.status, 1);
    // An empty console shows that the run was refused before its first line of output, unlike a
    // strict stop inside a deck, which comes after the usual text.
    EXPECT_EQ(s.out, "");
    EXPECT_FALSE(s.has_model);
    EXPECT_EQ(strict.files.size(), 1u);
    // The warning keeps its words under --strict, and one line is added to say why the run ended.
    // It blames the command line, as there is no deck line to name.
    EXPECT_EQ(strict.con.hints, std::string(c.err) + "pngen: --strict: a warning of the command line ends the run\n");
  }
}
