// Command line, prompt, chaining, termination and the work buffer.
#include <gtest/gtest.h>

#include "run/console.h"
#include "run/work_buffer.h"
#include "driver/program.h"
#include "support/harness.h"

using namespace pngen;
using namespace pngen::test;

namespace {

// A deck of one node that converts with status 0 in both variants; its last line is the reference
// point card.
const std::string kDeck = "T\n    1    0    0\n1 0 0 0 0 0 0 0. 0. 0. 0 0. 0 0\n\n       0.0       0.0       0.0\n";

// The model starts with a 16-bit header length, low byte first: 84 in the long variant, 64 in the
// short one. The size test makes a run without a model count as not long.
bool is_long(const std::string& model) { return model.size() >= 2 && model[0] == 84; }

}  // namespace

// The second argument is the key, and the first need only begin with it: "/long" matches "/l", but
// "/" is shorter than the key and does not. A match is thus no proof that the word is a switch,
// since "-sample.dat" matches "-s" too.
TEST(Keycmp, CaseInsensitivePrefix) {
  EXPECT_EQ(keycmp("/L", "/l"), 1);
  EXPECT_EQ(keycmp("/long", "/l"), 1);
  EXPECT_EQ(keycmp("-sample.dat", "-s"), 1);
  EXPECT_EQ(keycmp("/", "/l"), 0);
  EXPECT_EQ(keycmp("/x", "/l"), 0);
}

// Of two variant switches the later one wins: "/L" followed by "/s" gives the short model.
// Switches count on either side of the deck name.
TEST(Driver, SwitchesAndInputName) {
  struct Case {
    std::vector<std::string> args;
    bool has_model;
    bool lng;
  } cases[] = {
      {{"deck.dat", "/L", "/s"}, true, false},  {{"/long", "deck.dat"}, true, true}, {{"-l", "deck.dat"}, true, true},
      {{"deck.dat", "--", "-L"}, false, false},  // after "--" every argument is a deck: -L is a second one
      {{"deck.dat", "-L"}, true, true},
  };
  for (const auto& c : cases) {
    MemSystem sys;
    sys.files["deck.dat"] = kDeck;
    // The last argument names the file in which run_on looks for the model; has_model and model in
    // the result speak of that file.
    Result r = run_on(sys, c.args, "deck.qst");
    EXPECT_EQ(r.status, c.has_model ? 0 : 1) << r.out;
    EXPECT_EQ(r.has_model, c.has_model);
    EXPECT_EQ(is_long(r.model), c.lng);
  }
}

// With no other argument to serve as the deck, a word that matches no switch is tried as the deck
// name. Beside a real deck the same kind of word only draws a warning.
TEST(Driver, NonSwitchBecomesTheName) {
  MemSystem sys;
  sys.files["deck.dat"] = kDeck;
  // One empty answer, which at the prompt means quit: the run ends with status 0 and writes no
  // model.
  sys.con.input = {""};
  Result r = run_on(sys, {"/x"}, "");
  EXPECT_NE(r.out.find("\a\a   Input file [/x] does not exist\n** Please enter BRANNIC FEA input file name: "
                       "([CR] to quit) >> \nStop - Program terminated.\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(sys.files.count("deck.qst"), 0u);
}

TEST(Driver, PromptWhenNoNameOrOnlySwitches) {
  MemSystem sys;
  sys.files["deck.dat"] = kDeck;
  // The answers are taken in order. The missing file makes the prompt appear again, and the second
  // name is converted. The argument "-sample.dat" counts as a switch here, since it begins with
  // "-s", so no deck name is given.
  sys.con.input = {"nope.dat", "deck.dat"};
  Result r = run_on(sys, {"-sample.dat"}, "deck.qst");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(r.has_model);
  EXPECT_NE(r.out.find(">> \a\a   Input file [nope.dat] does not exist\n** Please enter"), std::string::npos);

  MemSystem empty;
  Result q = run_on(empty, {}, "");
  EXPECT_EQ(q.status, 0);
  EXPECT_NE(q.out.find(">> \nStop - Program terminated.\n"), std::string::npos);
  EXPECT_EQ(q.out.find("elapsed"), std::string::npos);  // the timer never started
}

// This path begins with "/s", which keycmp alone would accept as the switch for the short variant.
// It must still be taken as the deck.
TEST(Driver, PathsAreNeverSwitches) {
  MemSystem sys;
  sys.files["/scratch/run1/deck.dat"] = kDeck;
  Result r = run_on(sys, {"/scratch/run1/deck.dat"}, "/scratch/run1/deck.qst");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(r.has_model);
}

// The name is cut at the first point of its last component: "A.B.C" gives A, while the point in
// the directory "v1.2" stays. The ending follows NDYN: 10 and 11 give qtt, 41 gives qet, and the
// other values here, 0, 12 and 39, give qst.
TEST(Driver, OutputNameFromTheLastPathComponent) {
  struct Case {
    const char* in;
    const char* ndyn;
    const char* out;
  } cases[] = {
      {"./deck.dat", " 0", "./deck.qst"}, {"runs/v1.2/beam.inp", " 0", "runs/v1.2/beam.qst"},
      {"A.B.C", " 0", "A.qst"},           {"BEAM.INP", "11", "BEAM.qtt"},
      {"BEAM.INP", "41", "BEAM.qet"},     {"BEAM.INP", "12", "BEAM.qst"},
      {"DATA", "10", "DATA.qtt"},         {"BEAM.INP", "39", "BEAM.qst"},
  };
  for (const auto& c : cases) {
    MemSystem sys;
    // NDYN goes into columns 24 and 25 of the master card, so each text in the table must be two
    // characters wide.
    std::string master = std::string("    0    0    0    0   ") + c.ndyn;
    // The cards after the master card are blank and read as zeros. NDYN 11 gets one fewer than the
    // other nonzero values, because its deck has no reference point card.
    bool ref = std::string(c.ndyn) != "11";
    sys.files[c.in] = "T\n" + master + "\n\n" + std::string(ref ? "\n" : "") + (std::string(c.ndyn) == " 0" ? "" : "");
    // NDYN 0 reads one multiplier card per load case (none here), others one card.
    if (std::string(c.ndyn) != " 0") sys.files[c.in] += "\n";
    Result r = run_on(sys, {c.in}, c.out);
    EXPECT_TRUE(r.has_model) << c.in << " " << c.ndyn << "\n" << r.out;
    EXPECT_NE(r.out.find(std::string("** Output file name   = ") + c.out + "\n"), std::string::npos) << r.out;
  }
}

TEST(Driver, ChainsToTheNextStage) {
  MemSystem sys;
  sys.files["MODEL.DAT"] = kDeck;
  // The value of this variable reaches the first program as its last argument, "/D" with the value
  // behind it.
  sys.env["BRND"] = "X";
  sys.clock = 0;  // a timer reading 0 means "not started", as on the first day
  Result r = run_on(sys, {"MODEL.DAT", "/c"}, "MODEL.qst");
  EXPECT_EQ(r.status, 0);
  ASSERT_EQ(sys.execs.size(), 2u);  // the starts "fail" here, so xnext is tried after xnexth
  // Each record holds the program to start and then its arguments, of which the first is again the
  // program's name. The model is passed on without its ending, and "/c" arrives in upper case.
  EXPECT_EQ(sys.execs[0], (std::vector<std::string>{"xnexth.exe", "xnexth.exe", "MODEL", "/C", "/DX"}));
  EXPECT_EQ(sys.execs[1], (std::vector<std::string>{"xnext.exe", "xnext.exe", "MODEL", "/C"}));
}

TEST(Driver, TwoChainSwitchesRepeatTheAttempt) {
  MemSystem sys;
  sys.files["m.dat"] = kDeck;
  Result r = run_on(sys, {"m.dat", "-c", "/C"}, "m.qst");
  EXPECT_EQ(r.status, 0);
  ASSERT_EQ(sys.execs.size(), 4u);
  EXPECT_EQ(sys.execs[0].back(), "");  // BRND unset: the empty argument
  // The second switch starts the same pair of programs again with the same arguments, which makes
  // four starts in all.
  EXPECT_EQ(sys.execs[2], sys.execs[0]);
  std::size_t shown = 0;
  // Stepping p on by one after each hit keeps the search from finding the same place again.
  for (std::size_t p = 0; (p = r.out.find("** Total elapsed time", p)) != std::string::npos; ++p) ++shown;
  // The time is not reported per start: four starts go with three reports.
  EXPECT_EQ(shown, 3u);
}

TEST(Driver, HelpAndVersion) {
  MemSystem sys;
  Result h = run_on(sys, {"--help"}, "");
  EXPECT_EQ(h.status, 0);
  EXPECT_NE(h.out.find("Usage: pngen"), std::string::npos);
  MemSystem sys2;
  Result v = run_on(sys2, {"--version"}, "");
  // The legacy banner's line, then the program's own version.
  EXPECT_EQ(v.out.rfind("PNGEN (Make Panorel input file)- 15NOV92 Ver 3.10\npngen ", 0), 0u) << v.out;
  // The banner's line end is at index 49, so the search from 51 begins inside the second line. The
  // next line end must be the last character: there are exactly two lines.
  EXPECT_EQ(v.out.find('\n', 51), v.out.size() - 1) << v.out;
  EXPECT_NE(h.out.find("pngen [switches] [-o MODEL] [DECK]"), std::string::npos);
  EXPECT_NE(h.out.find("--strict"), std::string::npos);
}

// The level given to quit is not the exit status: 0 and 1 both end with status 0, and 1 adds the
// stop message. Level 2 ends with status 1, and adds the abort report as well.
TEST(Quit, StatusesAndReports) {
  struct Case {
    int errlev;
    int status;
    bool abort_report;
    bool stop;
  } cases[] = {{0, 0, false, false}, {1, 0, false, true}, {2, 1, true, true}};
  for (const auto& c : cases) {
    MemSystem sys;
    pngen::Run run(sys);
    sys.files["d"] = "abc\n";
    run.fpin = std::make_unique<DeckReader>(sys.open_input("d"));
    run.deck_opened = true;
    char buf[8];
    bool end;
    // Reading the one line moves the deck to position 4, its three letters and the line end, which
    // is the position the abort report must print.
    run.fpin->gets(buf, sizeof buf, end);
    // The start must not be 0, since that means the timer was never started. From 1000 to 1090 are
    // 90 seconds, shown as 1.5 minutes.
    run.sectimer = 1000;
    sys.clock = 1090;
    int st = -1;
    // quit leaves by throwing RunEnd with the status inside. If it returned instead, st would stay
    // -1 and the check below would fail.
    try {
      quit(run, c.errlev);
    } catch (const RunEnd& e) { st = e.status; }
    EXPECT_EQ(st, c.status);
    const std::string& out = sys.con.out;
    EXPECT_EQ(out.find("!!!!\nProgram aborted due to error\n") != std::string::npos, c.abort_report);
    if (c.abort_report) { EXPECT_NE(out.find("\a\aat position 4 in input file\n"), std::string::npos) << out; }
    EXPECT_NE(out.find("** Total elapsed time =     1.5000 minutes\n"), std::string::npos);
    EXPECT_EQ(out.find("\nStop - Program terminated.\n") != std::string::npos, c.stop);
    // Whatever colours were set on the way, the last pair set must be 7 on 0.
    EXPECT_EQ(sys.con.colors.back(), (std::pair<int, int>{7, 0}));
  }
  MemSystem sys;
  pngen::Run run(sys);
  // There is no try block here on purpose of the check: a RunEnd thrown by this call would fail
  // the test.
  quit(run, 512);  // returns, with no colour change
  EXPECT_TRUE(sys.con.colors.empty());
}

// 25 prints nothing, as it is no multiple of ten, while 0 is printed. The number is not padded to
// a width: three blanks stand before both 20 and 0. The carriage return lets the next count
// overwrite this one.
TEST(Cntdwn, EveryTenth) {
  MemSystem sys;
  pngen::Run run(sys);
  cntdwn(run, 25);
  cntdwn(run, 20);
  cntdwn(run, 0);
  EXPECT_EQ(sys.con.out, "   20 \r   0 \r");
}

// With 40000 bytes free the first request of 64000 fails and the search halves between 0 and 40960
// paragraphs. It is refused down to 2560, then granted 1280, 1920, 2240, 2400 and 2480, refused
// 2520 and granted 2500. That lies within 64 of the refused 2520, so the search ends. As 2500 is
// above 1152, 576 are given back, which leaves 1924 paragraphs or 30784 bytes.
TEST(Getmem, TrialRequests) {
  struct Case {
    std::uint64_t free_bytes;
    std::uint32_t want;
  } cases[] = {
      {1 << 20, 64000},
      // 2500 paragraphs found, less the 576-paragraph reserve.
      {40000, (2500 - 576) * 16},
      // Found within 64 paragraphs below 1000 and used whole.
      {16000, 1000 * 16},
  };
  for (const auto& c : cases) {
    MemSystem sys;
    sys.alloc.free_bytes = c.free_bytes;
    pngen::Run run(sys);
    std::uint32_t size = 0;
    // The block is kept in run.membuf, the pointer that freemem releases and clears.
    run.membuf = getmem(run, &size);
    // With 16000 bytes free the search is granted 640 and 960 paragraphs, refused 1120 and 1040,
    // and granted 1000, which is 40 below the last refusal. Being no more than 1152, it is kept
    // whole.
    EXPECT_EQ(size, c.want) << c.free_bytes;
    // Sizes are whole paragraphs of 16 bytes; the first request of 64000 bytes is 4000 of them.
    EXPECT_EQ(size % 16, 0u);
  }
  MemSystem none;
  none.alloc.free_bytes = 0;
  Result r = run_on(none, {"deck.dat"}, "");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("Program aborted due to error"), std::string::npos);
}

// An error of the command line ends the run with status 1, nothing on standard output and no
// model. An unknown switch word or an empty argument beside a deck only warns, and the run goes
// on, unless --strict turns the warning into an end with status 1.
TEST(Driver, CommandLineAsAUnixTool) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* out;    ///< expected start of standard output, or nullptr for nothing
    const char* hint;   ///< expected standard error, or nullptr for nothing
    const char* model;  ///< the model file that must exist afterwards, or nullptr for none
  } cases[] = {
      {"-h", {"-h"}, 0, "Usage: pngen", nullptr, nullptr},
      {"--help beside a deck", {"deck.dat", "--help"}, 0, "Usage: pngen", nullptr, nullptr},
      {"unknown option", {"--frob", "deck.dat"}, 1, nullptr, "pngen: unknown option --frob\n", nullptr},
      {"extra deck",
       {"deck.dat", "b.dat"},
       1,
       nullptr,
       "pngen: one deck at a time: deck.dat is the deck, b.dat is extra\n",
       nullptr},
      {"-o without a name", {"deck.dat", "-o"}, 1, nullptr, "pngen: option -o needs a file name\n", nullptr},
      {"--output= empty", {"--output=", "deck.dat"}, 1, nullptr, "pngen: option --output needs a file name\n", nullptr},
      {"empty deck name", {""}, 1, nullptr, "pngen: the deck name is empty\n", nullptr},
      {"standard input without --output",
       {"-"},
       1,
       nullptr,
       "pngen: a deck read from standard input needs --output=FILE\n",
       nullptr},
      {"--output=FILE", {"--output=beam.v1.qst", "deck.dat"}, 0, "\n\n", nullptr, "beam.v1.qst"},
      {"-o FILE", {"deck.dat", "-o", "out/m"}, 0, "\n\n", nullptr, "out/m"},
      {"-- before a name like a switch", {"--", "-sample.dat"}, 0, "\n\n", nullptr, "-sample.qst"},
      {"unknown switch word after the deck",
       {"deck.dat", "/q"},
       0,
       "\n\n",
       "pngen: warning: unknown switch /q ignored\n",
       "deck.qst"},
      {"unknown switch word before the deck",
       {"-x", "deck.dat"},
       0,
       "\n\n",
       "pngen: warning: unknown switch -x ignored\n",
       "deck.qst"},
      {"empty argument beside the deck",
       {"deck.dat", ""},
       0,
       "\n\n",
       "pngen: warning: empty argument ignored\n",
       "deck.qst"},
      {"--strict and an unknown switch word",
       {"--strict", "deck.dat", "/q"},
       1,
       nullptr,
       "pngen: warning: unknown switch /q ignored\npngen: --strict: a warning of the command line ends the run\n",
       nullptr},
      {"a second real deck beside a switch word",
       {"deck.dat", "/q", "b.dat"},
       1,
       nullptr,
       "pngen: one deck at a time: deck.dat is the deck, b.dat is extra\n",
       nullptr},
  };
  for (const auto& c : cases) {
    MemSystem sys;
    sys.files["deck.dat"] = kDeck;
    // This deck's name begins like the switch "-s", so only the case with "--" before it converts
    // it.
    sys.files["-sample.dat"] = kDeck;
    Result r = run_on(sys, c.args, c.model ? c.model : "");
    EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.out;
    if (c.out) {
      EXPECT_EQ(r.out.rfind(c.out, 0), 0u) << c.name << "\n" << r.out;
    } else {
      EXPECT_EQ(r.out, "") << c.name;
    }
    EXPECT_EQ(sys.con.hints, c.hint ? c.hint : "") << c.name;
    EXPECT_EQ(r.has_model, c.model != nullptr) << c.name;
    if (c.model) {
      EXPECT_NE(r.out.find(std::string("** Opening output file [") + c.model + "] ...\n"), std::string::npos);
    }
    std::size_t models = 0;
    // Everything besides the two decks is counted, so a stray or partial file under another name
    // fails the case too.
    for (const auto& [name, bytes] : sys.files) models += name != "deck.dat" && name != "-sample.dat";
    EXPECT_EQ(models, c.model ? 1u : 0u) << c.name;
  }
}

// What ends the run decides the status. End of input gives 1 once a name has failed, but 0 if none
// was ever given; an empty answer from a person gives 0 even after a failed name. A name of 4095
// characters is still looked up, while one of 4096 is refused and ends the run.
TEST(Driver, PromptInScripts) {
  const char* const kPrompt = "** Please enter BRANNIC FEA input file name: ([CR] to quit) >> ";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> answers;
    int status;
    std::string shown;
    bool terminal = true;    ///< the answers come from a person
    std::size_t unread = 0;  ///< answers left unread
  } cases[] = {
      {"end of input after a missing deck",
       {"nosuch.dat"},
       {},
       1,
       "\a\a   Input file [nosuch.dat] does not exist\n" + std::string(kPrompt) +
           "\n!!!!!!!!!!!!!!!!!!!!!!!!!!!!\nProgram aborted due to error\n"},
      {"empty answer after a missing deck",
       {"nosuch.dat"},
       {""},
       0,
       std::string(kPrompt) + "\nStop - Program terminated.\n"},
      {"end of input without a deck asked for", {}, {}, 0, std::string(kPrompt) + "\nStop - Program terminated.\n"},
      {"a second missing answer, then end of input",
       {},
       {"a.dat"},
       1,
       "\a\a   Input file [a.dat] does not exist\n" + std::string(kPrompt) + "\n!!!!"},
      {"answer - at the prompt",
       {},
       {"-", ""},
       0,
       ">> \a\a   Input file [-] cannot be opened: standard input answers this prompt\n" + std::string(kPrompt)},
      {"answer of 4095 characters", {}, {std::string(4095, 'n')}, 1, "] does not exist\n"},
      {"answer of 4096 characters",
       {},
       {std::string(4096, 'n')},
       1,
       ">> \a\a   Input file name longer than 4095 characters\n\n!!!!"},
      // Standard input that is not a terminal is read for a name only when
      // none is given, and never again after a name that fails.
      {"a script after a missing deck",
       {"nosuch.dat"},
       {"deck.dat"},
       1,
       "\a\a   Input file [nosuch.dat] does not exist\n\n!!!!!!!!!!!!!!!!!!!!!!!!!!!!\nProgram aborted",
       false,
       1},
      {"a script's empty line after a missing deck",
       {"nosuch.dat"},
       {""},
       1,
       "\a\a   Input file [nosuch.dat] does not exist\n\n!!!!",
       false,
       1},
      {"a script answers with a missing deck",
       {},
       {"a.dat", "b.dat"},
       1,
       std::string(kPrompt) + "\a\a   Input file [a.dat] does not exist\n\n!!!!",
       false,
       1},
      {"a script answers -", {}, {"-", ""}, 1, "standard input answers this prompt\n\n!!!!", false, 1},
      {"a script's empty answer", {}, {""}, 0, std::string(kPrompt) + "\nStop - Program terminated.\n", false},
  };
  for (const auto& c : cases) {
    MemSystem sys;
    sys.con.input = c.answers;
    // With a terminal a failed name leads to another prompt; without one it ends the run, even if
    // more answers are waiting.
    sys.con.terminal = c.terminal;
    Result r = run_on(sys, c.args, "");
    EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.out;
    EXPECT_NE(r.out.find(c.shown), std::string::npos) << c.name << "\n" << r.out;
    // Lines a script has waiting after a failed name must stay unread, as they may not be meant as
    // deck names.
    EXPECT_EQ(sys.con.input.size(), c.unread) << c.name << ": answers read";
    // The hint goes with a failed name only. A script's empty answer ends with status 0 and gets
    // none.
    if (!c.terminal && c.status == 1) {
      EXPECT_EQ(sys.con.hints, "   Standard input is not a terminal: no other name is asked for\n") << c.name;
    }
    // The system starts without files, so this shows that no run left one behind.
    EXPECT_EQ(sys.files.size(), 0u) << c.name;
  }
}

TEST(Driver, DeckThatCannotBeReadToItsEnd) {
  // A deck ending in the reference point card: a read cut anywhere still
  // gives cards, so the cut must end the run, never make a model of it.
  const std::string deck = "T\n    1    0    0\n1 0 0 0 0 0 0 0. 0. 0. 0 0. 0 0\n\n     120.0     120.0      72.0\n";
  // The cases add 12 to this place, which cuts the card just after its first value, 120.0. The
  // rest would read as blank fields, that is as zeros, so the cut could pass for a whole card.
  const std::size_t last = deck.find("     120.0");
  struct Case {
    const char* name;
    long fail_after;
    bool out_of_memory;
    std::string hint;
  } cases[] = {
      {"in the title", 1, false, "pngen: cannot read the deck: Input/output error\n"},
      {"in the node card", 30, false, "pngen: cannot read the deck: Input/output error\n"},
      {"in the last card", static_cast<long>(last) + 12, false, "pngen: cannot read the deck: Input/output error\n"},
      {"before the last line end", static_cast<long>(deck.size()) - 1, false,
       "pngen: cannot read the deck: Input/output error\n"},
      {"memory runs out in the node cards", 30, true, "pngen: out of memory while reading the node cards\n"},
      {"memory runs out in the last card", static_cast<long>(last) + 12, true,
       "pngen: out of memory while reading the load cards\n"},
  };
  for (const auto& c : cases) {
    MemSystem sys;
    sys.files["deck.dat"] = deck;
    // A model from an earlier run is already there. A failed run must leave it as it was, which
    // the comparison with "OLD" below checks.
    sys.files["deck.qst"] = "OLD";
    sys.input_fail_after = c.fail_after;
    sys.input_out_of_memory = c.out_of_memory;
    Result r = run_on(sys, {"deck.dat"}, "deck.qst");
    EXPECT_EQ(r.status, 1) << c.name << "\n" << r.out;
    EXPECT_EQ(sys.con.hints, c.hint) << c.name;
    EXPECT_EQ(r.model, "OLD") << c.name;
    EXPECT_NE(r.out.find("\n!!!!!!!!!!!!!!!!!!!!!!!!!!!!\nProgram aborted due to error\n"), std::string::npos)
        << c.name << "\n"
        << r.out;
    EXPECT_NE(r.out.find("\nStop - Program terminated.\n"), std::string::npos) << c.name;
  }
  // Read whole, the same deck converts.
  MemSystem sys;
  sys.files["deck.dat"] = deck;
  // With the limit at the full length every byte arrives and the run succeeds; one byte less, as
  // in the table, must fail.
  sys.input_fail_after = static_cast<long>(deck.size());
  EXPECT_EQ(run_on(sys, {"deck.dat"}, "deck.qst").status, 0);
}
