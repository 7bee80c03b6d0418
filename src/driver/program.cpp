// The program as a function: the switches read, the run driven through its
// passes, and the run's end turned into the exit status.
#include "driver/program.h"

#include <algorithm>
#include <climits>
#include <new>
#include <optional>
#include <stdexcept>

#ifndef PNGEN_VERSION
#define PNGEN_VERSION "unknown"
#endif

#include "run/console.h"
#include "run/work_buffer.h"
#include "passes/run_header.h"
#include "passes/passes.h"

namespace pngen {

std::int16_t keycmp(const char* s, const char* t) {
  auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  for (; *t != ' ' && *t != '\0'; ++s, ++t)
    if (up(*s) != up(*t)) return 0;
  return 1;
}

namespace {

const char* const kUsage =
    "Usage: pngen [switches] [-o MODEL] [DECK]\n"
    "\n"
    "Converts the finite-element input deck DECK into the binary model file\n"
    "read by the Panorel viewer and post-processor. DECK - reads standard input.\n"
    "\n"
    "Switches (case-insensitive; the last of /l and /s wins):\n"
    "  /s, -s   write the SHORT (16-bit) model file (the default)\n"
    "  /l, -l   write the LONG (32-bit) model file; a free-format deck is always LONG\n"
    "  /c, -c   start the next stage (xnexth.exe, else xnext.exe) when done\n"
    "  -o FILE, --output=FILE\n"
    "           write the model file as FILE instead of the name made from DECK\n"
    "  --memory=SIZE  use a work buffer of SIZE bytes (K, M or G suffix allowed, at\n"
    "             least 64000) instead of the standard 64000; for decks that end in\n"
    "             \"Problem size is too big to fit in memory\" (many nodal loads,\n"
    "             temperature points or rigid element nodes). PNGEN_MEMORY sets a\n"
    "             default; the model file is the same whenever both sizes suffice.\n"
    "  --explain  also write to standard error an account of every input line:\n"
    "             what it was read as, each value's name, columns, text and\n"
    "             stored value, why the deck is free-format, and every value a\n"
    "             SHORT file cannot hold with what it is stored as\n"
    "  --explain=FROM-TO  the same for input lines FROM to TO only (FROM- to the\n"
    "             end, or one line N)\n"
    "  --lsp      serve editors as a language server on standard input and\n"
    "             output (diagnostics, hover, outline, go to, quick fixes); the\n"
    "             switches given with it are those of every deck it converts\n"
    "  -h, --help show this text\n"
    "  --version  show the version\n"
    "  --strict   end the run with exit status 1, writing no model file, at the\n"
    "             first warning or input error that would be passed over (for\n"
    "             scripts and CI): the console's \"** Warning\" and \"!! ...\n"
    "             data ignored.\" lines, \"WT density not consistent\", and every\n"
    "             \"pngen: warning:\" line of standard error\n"
    "  --         the next argument is the deck, even when it looks like a switch\n"
    "\n"
    "The model file is written beside the deck, named after it: the extension of\n"
    "the deck's name (from its first \".\") becomes .qtt when the analysis code\n"
    "NDYN is 10 or 11, .qet when it is 40 or 41, and .qst otherwise\n"
    "(runs/beam.dat gives runs/beam.qst). Without DECK the name is asked for.\n"
    "A model that would replace its own deck is refused, and so is a file that is\n"
    "not a text deck (a model file, a binary file). An unknown switch word (/q)\n"
    "and an empty argument beside the deck are ignored with a warning.\n"
    "After each input error or warning a line on standard error names the card\n"
    "and the value to change (\"pngen: line 13, node card 11 (node 10), value 8\n"
    "(x coordinate), columns 16-19: \"1.5x\"\"); warnings of standard error alone\n"
    "tell of fields that are more than a number, of a number likely one column\n"
    "off, of a TAB in a column-bound card and of empty entries of free-format\n"
    "cards; notes tell of values a card takes from a later line and of a count\n"
    "one off (\"line 35 looks like element card 13 of group 1 (3-D Beam): is the\n"
    "element count on line 16 (12) one too low?\").\n"
    "Exit status: 0 after a normal run or an empty answer, 1 after an error.\n"
    "See pngen(1).\n";

/// An argument that names a path ("/scratch/run1/deck.dat") is never a switch.
bool is_path(const std::string& a) { return a.size() > 1 && a[0] == '/' && a.find('/', 1) != std::string::npos; }

bool is_switch(const std::string& a, const char* slash, const char* dash) {
  return !is_path(a) && (keycmp(a.c_str(), slash) || keycmp(a.c_str(), dash));
}

/// Parses a work buffer size: bytes, or a number with a K, M or G suffix.
/// @return : false when unparsable or out of range.
bool parse_size(const std::string& text, std::uint32_t& bytes) {
  std::size_t i = 0;
  std::uint64_t v = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    v = v * 10 + static_cast<std::uint64_t>(text[i++] - '0');
    if (v > (std::uint64_t{1} << 40)) return false;
  }
  if (i == 0) return false;
  if (i < text.size()) {
    char s = text[i++];
    if (s == 'k' || s == 'K')
      v <<= 10;
    else if (s == 'm' || s == 'M')
      v <<= 20;
    else if (s == 'g' || s == 'G')
      v <<= 30;
    else
      return false;
    if (i < text.size() && (text[i] == 'b' || text[i] == 'B')) ++i;
  }
  if (i != text.size() || v < kFirstRequestBytes || v > kMaxMemory) return false;
  bytes = static_cast<std::uint32_t>(v / 16 * 16);
  return true;
}

void drive(Run& run, const std::vector<std::string>& args, std::optional<std::string> input) {
  banner(run, version, cdate);
  run.membuf = getmem(run, &run.memsize);
  showmem(run, static_cast<std::int32_t>(run.memsize));

  for (std::size_t i = 1; i < args.size(); ++i) {
    if (is_switch(args[i], "/l", "-l"))
      run.out_long = 1;
    else if (is_switch(args[i], "/s", "-s"))
      run.out_long = 0;
  }

  run.doing = "reading the title and the master control card";
  dopnhdr(run, input);
  run.doing = "reading the node cards";
  donodes(run);
  run.doing = "reading the element groups";
  dogroups(run);
  run.doing = "reading the load cards";
  doloads(run);
  strict_check(run);
  run.doing = "writing the model file";
  redohdr(run);
  run.doing = "ending the run";

  freemem(run);
  run.fname.resize(extension_start(run.fname));
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (!is_switch(args[i], "/c", "-c")) continue;
    quit(run, 512);
    run.sys.console().flush();
    if (is386() == 1) {
      std::string value, sbrnd;
      if (run.sys.getenv("BRND", value)) sbrnd = "/D" + value;
      run.sys.exec("xnexth.exe", {"xnexth.exe", run.fname, "/C", sbrnd});
      run.sys.exec("xnext.exe", {"xnext.exe", run.fname, "/C"});
    } else {
      run.sys.exec("xnext.exe", {"xnext.exe", run.fname, "/C"});
    }
  }
  quit(run, 0);
}

/// What the command line asks for, once checked.
struct Command {
  std::vector<std::string> switches;  ///< the program's name, then the variant and chain switches
  std::optional<std::string> input, output;
  std::string memory;
  bool memory_given = false, explain = false, help = false, version = false, strict = false, lsp = false;
  std::vector<std::string> ignored;                       ///< the warnings of arguments passed over
  std::int32_t explain_from = 0, explain_to = INT32_MAX;  ///< the input lines the account covers
};

/// Parses the input lines of --explain=FROM-TO (also FROM-, -TO and N).
/// @return : false when unparsable or empty.
bool parse_lines(const std::string& text, std::int32_t& from, std::int32_t& to) {
  auto number = [](const std::string& t, std::int32_t& v) {
    if (t.empty() || t.size() > 9) return false;
    v = 0;
    for (char c : t) {
      if (c < '0' || c > '9') return false;
      v = v * 10 + (c - '0');
    }
    return true;
  };
  const std::size_t dash = text.find('-');
  if (dash == std::string::npos) {
    if (!number(text, from)) return false;
    to = from;
  } else {
    const std::string a = text.substr(0, dash), b = text.substr(dash + 1);
    if (a.empty() && b.empty()) return false;
    from = 0;
    to = INT32_MAX;
    if (!a.empty() && !number(a, from)) return false;
    if (!b.empty() && !number(b, to)) return false;
  }
  return from <= to;
}

/// A word that can only be meant as a switch: a slash or a dash and a few
/// characters that no file name of a deck would be ("/q", "-x"), never a
/// path or a name with an extension.
bool is_switch_word(const std::string& a) {
  if (a.size() < 2 || (a[0] != '/' && a[0] != '-') || a.rfind("--", 0) == 0) return false;
  return a.find_first_of("/.\\", 1) == std::string::npos;
}

/// Sorts the arguments; an unknown option or a second deck is an error.
/// @return : the message of the error, empty when there is none.
std::string parse_command(const std::vector<std::string>& args, Command& c) {
  bool options = true;                    // until "--"
  std::vector<std::string> names, words;  // deck names, and words that look like switches
  std::size_t empties = 0;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (i == 0) {
      c.switches.push_back(a);
    } else if (options && a == "--") {
      options = false;
    } else if (options && a == "--strict") {
      c.strict = true;
    } else if (options && a == "--explain") {
      c.explain = true;
    } else if (options && a.rfind("--explain=", 0) == 0) {
      c.explain = true;
      if (!parse_lines(a.substr(10), c.explain_from, c.explain_to))
        return "bad line range '" + a.substr(10) +
               "' for --explain: give FROM-TO, FROM- or a line, as in --explain=10-20";
    } else if (options && a.rfind("--memory=", 0) == 0) {
      c.memory = a.substr(9);
      c.memory_given = true;
    } else if (options && a == "--lsp") {
      c.lsp = true;
    } else if (options && (a == "--help" || a == "-h")) {
      c.help = true;
    } else if (options && a == "--version") {
      c.version = true;
    } else if (options && (a == "-o" || a == "--output" || a.rfind("--output=", 0) == 0)) {
      if (a.size() > 8) {
        c.output = a.substr(9);
      } else if (i + 1 < args.size()) {
        c.output = args[++i];
      } else {
        return "option " + a + " needs a file name";
      }
      if (c.output->empty()) return "option --output needs a file name";
    } else if (options && a.size() > 2 && a.rfind("--", 0) == 0) {
      return "unknown option " + a;
    } else if (options && (is_switch(a, "/l", "-l") || is_switch(a, "/s", "-s") || is_switch(a, "/c", "-c"))) {
      c.switches.push_back(a);
    } else if (options && is_switch_word(a)) {
      words.push_back(a);
    } else if (a.empty()) {
      ++empties;
    } else if (names.empty()) {
      names.push_back(a);
    } else {
      return "one deck at a time: " + names[0] + " is the deck, " + a + " is extra";
    }
  }
  // A word like a switch names the deck only when nothing else does; beside
  // a deck, such words and empty arguments are passed over with a warning.
  // An empty argument alone is a deck that a script failed to name.
  if (names.empty() && !words.empty()) {
    names.push_back(words.front());
    words.erase(words.begin());
  }
  if (names.empty() && empties > 0) return "the deck name is empty";
  if (!names.empty()) c.input = names[0];
  for (const std::string& w : words) c.ignored.push_back("unknown switch " + w + " ignored");
  for (std::size_t k = 0; k < empties; ++k) c.ignored.push_back("empty argument ignored");
  if (c.lsp && (c.input || c.output || c.explain))
    return "--lsp converts the decks an editor opens: give it no deck, --output or --explain";
  if (c.input && *c.input == "-" && !c.output) return "a deck read from standard input needs --output=FILE";
  return {};
}

/// `pngen --lsp`: the editor service is a program of its own, pngen-lsp, so
/// that a conversion carries none of its code; it is started in this one's
/// place, from this program's folder or else along the path, with the
/// switches that apply to every deck it converts.
int serve_editors(const std::vector<std::string>& all_args, const Command& cmd, System& sys) {
  std::vector<std::string> argv{"pngen-lsp"};
  argv.insert(argv.end(), cmd.switches.begin() + 1, cmd.switches.end());
  if (cmd.memory_given) argv.push_back("--memory=" + cmd.memory);
  const std::string& self = all_args.empty() ? std::string() : all_args[0];
  if (const std::size_t slash = self.rfind('/'); slash != std::string::npos)
    sys.exec(self.substr(0, slash + 1) + "pngen-lsp", argv);
  sys.exec("pngen-lsp", argv);
#ifdef PNGEN_LSP
  sys.console().hint("pngen: --lsp starts pngen-lsp, which is neither beside pngen nor on the path\n");
#else
  sys.console().hint(
      "pngen: --lsp is not built in: this pngen was built without nlohmann-json (apt-get install "
      "nlohmann-json3-dev, then configure and build again)\n");
#endif
  return 1;
}

}  // namespace

int run_program(const std::vector<std::string>& all_args, System& sys) { return run_program(all_args, sys, {}); }

int run_program(const std::vector<std::string>& all_args, System& sys, const std::function<void(Run&)>& prepare) {
  Command cmd;
  cmd.memory_given = sys.getenv("PNGEN_MEMORY", cmd.memory);
  if (std::string error = parse_command(all_args, cmd); !error.empty()) {
    sys.console().hint("pngen: " + error + "\n");
    return 1;
  }
  if (cmd.help) {
    sys.console().write(kUsage);
    sys.console().flush();
    return 0;
  }
  if (cmd.version) {
    sys.console().write(std::string(version) + "\npngen " PNGEN_VERSION "\n");
    sys.console().flush();
    return 0;
  }
  std::uint32_t first_request = kFirstRequestBytes;
  if (cmd.memory_given && !parse_size(cmd.memory, first_request)) {
    sys.console().hint("pngen: bad work buffer size '" + cmd.memory +
                       "': give bytes, or a number with K, M or G, from 64000 to 1G\n");
    return 1;
  }
  if (cmd.lsp) return serve_editors(all_args, cmd, sys);
  Run run(sys);
  for (const std::string& w : cmd.ignored) {
    sys.console().hint("pngen: warning: " + w + "\n");
    open_finding(run, Severity::warning, w[0] == 'e' ? "empty-argument" : "unknown-switch", w);
    close_finding(run);
  }
  if (cmd.strict && !cmd.ignored.empty()) {
    sys.console().hint("pngen: --strict: a warning of the command line ends the run\n");
    return 1;
  }
  run.strict = cmd.strict;
  run.first_request = first_request;
  run.explain = cmd.explain;
  run.explain_from = cmd.explain_from;
  run.explain_to = cmd.explain_to;
  run.output = cmd.output;
  if (prepare) prepare(run);
  try {
    try {
      drive(run, cmd.switches, cmd.input);
    } catch (const std::bad_alloc&) {
      // What was held for the failed step is given back by now; the run
      // ends as after any other fatal error, the model file not made.
      run.sys.console().hint(std::string("pngen: out of memory while ") + run.doing + "\n");
      abort_run(run);
    } catch (const std::length_error&) {
      // A request for more than any container holds: memory all the same.
      run.sys.console().hint(std::string("pngen: out of memory while ") + run.doing + "\n");
      abort_run(run);
    }
  } catch (const RunEnd& e) {
    run.sys.console().flush();
    return e.status;
  }
  return 0;
}

}  // namespace pngen
