// The run header: the first pass, which opens the deck and the model file
// and writes the provisional main header, and the last step of a run, which
// writes the header again with what the passes added. The first pass, step
// by step (the functions below name their steps):
//   1. Take the deck's name from the command line, or ask for it at the console.
//   2. An empty name ends the run (status 0).
//   3. Open the deck. One that cannot be opened is reported and the name asked
//      for again (step 1); standard input cannot answer the prompt.
//   4. Start the run timer (the deck is read through its reader's own buffer).
//      A file that is no text deck (a model file, bytes that no deck holds,
//      UTF-16 text, markup, a VTK file) ends the run before anything is
//      written.
//   5. First look: the title card and the master control card, as text.
//   6. A comma on the master control card means free format: the control and
//      load cards are read comma-separated, and the model file is LONG.
//   7. Rewind the deck and read the title card for good.
//   8. Read the master control card: comma-separated in free format, else in
//      its fixed columns.
//   9. A SHORT model ends the run on a count its header holds in a signed
//      16-bit field and that does not fit: nodes, element types, load cases.
//  10. A gravitational constant of at most 1.0e-10 becomes 386.4.
//  11. Print the problem summary; negative counts, and more frequencies than a
//      16-bit field holds, end the run.
//  12. Name the model file after the deck with the extension of the analysis
//      code (".qtt" for 10 and 11, ".qet" for 40 and 41, ".qst" for the
//      others), unless --output named it.
//  13. Open the model file; one that would be the deck itself is refused.
//  14. The model file's writes are buffered by the writer that opened it.
//  15. Fill the provisional main header.
//  16. Write the header in the model's variant, then the title and its
//      terminating zero byte.
// The last step rewinds the model file, writes the header again in place of
// the provisional one, prints the model's name and closes the file.
#include "passes/run_header.h"

#include <cctype>
#include <climits>
#include <cstring>
#include <string_view>

#include "cards/card_place.h"
#include "model/terminal_text.h"
#include "cards/card_readers.h"
#include "run/console.h"

namespace pngen {

namespace {

/// The 18 values of the master control card.
struct Master {
  std::int32_t numnp = 0, ngroup = 0, ll = 0, nf = 0, igeo = 0, ndyn = 0, modex = 0, nad = 0, keqb = 0, n10s = 0,
               idef = 0, igst = 0, iest = 0, iwt = 0, minb = 0, iplt = 0, nsrc = 0;
  double grav = 0;
};

/// The longest answer the prompt takes: a path the system accepts.
constexpr std::size_t kMaxAnswer = Console::kMaxLine - 1;
static_assert(Console::kMaxLine >= PATH_MAX);

/// Asks for the deck's name at the console. End of input is a refusal like
/// an empty answer, except after a deck that could not be opened: then a
/// script is waiting for a model that will not come, and the run fails.
std::string ask_deck_name(Run& run, bool after_failure) {
  say(run, "** Please enter BRANNIC FEA input file name: ([CR] to quit) >> ");
  run.sys.console().flush();
  std::string line;
  if (!run.sys.console().read_line(line)) {
    if (after_failure) quit(run, 2);
    line.clear();
  }
  if (line.size() > kMaxAnswer) {
    say(run, "\a\a   Input file name longer than %zu characters\n", kMaxAnswer);
    quit(run, 2);
  }
  return line;
}

/// Steps 1 to 3: the deck from the command line or the prompt, until one opens.
void open_deck(Run& run, std::optional<std::string>& parm) {
  bool failed = false;
  for (;;) {
    const bool asked = !parm;
    run.fname = asked ? ask_deck_name(run, failed) : *parm;
    parm.reset();
    if (run.fname.empty()) quit(run, 1);
    std::string why;
    if (asked && run.fname == "-") {
      why = "standard input answers this prompt";
    } else if (auto src = run.sys.open_input(run.fname, &why, run.output ? *run.output : run.fname)) {
      run.fpin = std::make_unique<DeckReader>(std::move(src));
      // A deck that cannot be read to its end (a full spool, a read error)
      // is no deck that ends there: the run fails.
      run.fpin->on_failure([&run](const std::string& failure) {
        run.sys.console().hint("pngen: " + failure + "\n");
        abort_run(run);
      });
      run.deck_opened = true;
      return;
    }
    if (why.empty())
      say(run, "\a\a   Input file [%s] does not exist\n", terminal_safe(run.fname).c_str());
    else
      say(run, "\a\a   Input file [%s] cannot be opened: %s\n", terminal_safe(run.fname).c_str(), why.c_str());
    failed = true;
    // Standard input was to be the deck: no answer can come from it.
    if (!asked && run.fname == "-") quit(run, 2);
    // A script or a pipe is not a person: what it would answer is no name
    // to try (it may well be the deck itself), so the run fails here.
    if (!run.sys.console().interactive()) {
      run.sys.console().hint("   Standard input is not a terminal: no other name is asked for\n");
      quit(run, 2);
    }
  }
}

namespace {

/// The line of `text` that begins at `at`, without its line end, and where
/// the next one begins.
std::string_view line_from(std::string_view text, std::size_t& at) {
  if (at >= text.size()) return {};
  const std::size_t end = std::min(text.find('\n', at), text.size());
  std::string_view line = text.substr(at, end - at);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  at = end + 1;
  return line;
}

bool begins_with_word(std::string_view line, std::string_view word) {
  const std::size_t i = line.find_first_not_of(" \t");
  if (i == std::string_view::npos || line.size() - i < word.size()) return false;
  for (std::size_t k = 0; k < word.size(); ++k)
    if (std::tolower(static_cast<unsigned char>(line[i + k])) != word[k]) return false;
  return true;
}

/// What a text of another kind calls itself in its first lines: markup
/// (XML, HTML, VTK XML) or a legacy VTK file. A deck's second line is its
/// master control card, which holds numbers; markup has a tag there, and a
/// legacy VTK file names its format on its third line, where a deck has its
/// first node card.
std::string other_text(std::string_view text) {
  static constexpr char kBom[] = "\xEF\xBB\xBF";
  if (text.substr(0, 3) == kBom) text.remove_prefix(3);
  std::size_t at = 0;
  const std::string_view first = line_from(text, at);
  const std::string_view second = line_from(text, at);
  const std::string_view third = line_from(text, at);
  if (begins_with_word(first, "# vtk datafile version") &&
      (begins_with_word(third, "ascii") || begins_with_word(third, "binary")))
    return "it looks like a legacy VTK file";
  const bool markup = begins_with_word(first, "<?xml") || begins_with_word(first, "<!doctype") ||
                      begins_with_word(first, "<html") || begins_with_word(first, "<vtkfile");
  if (!markup || !(begins_with_word(second, "<") || begins_with_word(first, "<vtkfile"))) return {};
  if (begins_with_word(first, "<vtkfile") || begins_with_word(second, "<vtkfile"))
    return "it looks like a VTK XML file";
  if (begins_with_word(first, "<!doctype html") || begins_with_word(first, "<html") ||
      begins_with_word(second, "<html"))
    return "it looks like an HTML page";
  return "it looks like an XML file";
}

}  // namespace

/// What the first bytes of the deck say it is when it is no text deck, for
/// "pngen: X is not a text deck (...)"; empty for a text deck. A deck holds
/// printable characters, TAB, line ends, VT and FF, bytes above 127 (a title
/// in another code page), and now and then another control character; its
/// text ends at a Ctrl-Z. A NUL, or control characters as more than one
/// byte in ten, mark another kind of file, and so do text of two bytes a
/// character and markup. Only the bytes the first read of the deck brought
/// are looked at, so that a deck on a pipe is not waited for.
std::string not_a_deck(Run& run) {
  // One character taken makes the reader fill its buffer; going back to the
  // start keeps what it read.
  char first[2];
  bool end = false;
  run.fpin->gets(first, sizeof first, end);
  if (!run.fpin->seek(0)) quit(run, 2);
  const std::span<const std::uint8_t> ahead = run.fpin->ahead();
  static constexpr unsigned char kShort[] = {0x40, 0x00, 0x14, 0x00, 0x10, 0x00};
  static constexpr unsigned char kLong[] = {0x54, 0x00, 0xEC, 0xFF, 0x20, 0x00, 0x00, 0x00};
  if (ahead.size() >= sizeof kShort && std::memcmp(ahead.data(), kShort, sizeof kShort) == 0)
    return "it looks like a SHORT model file";
  if (ahead.size() >= sizeof kLong && std::memcmp(ahead.data(), kLong, sizeof kLong) == 0)
    return "it looks like a LONG model file";
  const std::size_t look = std::min<std::size_t>(ahead.size(), 4096);
  // UTF-16: its byte order mark, or ASCII letters each beside a NUL.
  if (look >= 2 && ((ahead[0] == 0xFF && ahead[1] == 0xFE) || (ahead[0] == 0xFE && ahead[1] == 0xFF)))
    return "it looks like UTF-16 text, two bytes a character";
  if (look >= 8) {
    bool wide = true;
    for (std::size_t i = 0; i + 1 < 8 && wide; i += 2) {
      const bool le = ahead[i] != 0 && ahead[i + 1] == 0, be = ahead[i] == 0 && ahead[i + 1] != 0;
      wide = le || be;
    }
    if (wide) return "it looks like UTF-16 text, two bytes a character";
  }
  const std::string kind = other_text(std::string_view(reinterpret_cast<const char*>(ahead.data()), look));
  if (!kind.empty()) return kind;
  std::size_t n = 0, controls = 0, control_at = 0;
  for (; n < look && ahead[n] != 0x1A; ++n) {
    const unsigned c = ahead[n];
    if (c == 0) return "it holds a NUL byte at offset " + std::to_string(n) + ", which no deck holds";
    if ((c >= 32 && c != 127) || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r') continue;
    if (controls++ == 0) control_at = n;
  }
  if (controls < 8 || controls * 10 <= n) return {};
  char what[96];
  std::snprintf(what, sizeof what, "it holds the control byte 0x%02X at offset %zu, which no deck holds",
                static_cast<unsigned>(ahead[control_at]), control_at);
  return what;
}

/// Step 4's refusal of a file that is no text deck, and the warning of a
/// UTF-8 byte order mark, which the title card takes as three characters.
void refuse_other_files(Run& run) {
  const std::string why = not_a_deck(run);
  if (why.empty()) {
    const std::span<const std::uint8_t> ahead = run.fpin->ahead();
    if (ahead.size() >= 3 && ahead[0] == 0xEF && ahead[1] == 0xBB && ahead[2] == 0xBF) {
      const std::string text =
          "the deck begins with a UTF-8 byte order mark (EF BB BF): the title keeps its three bytes as its first "
          "characters";
      run.sys.console().hint("pngen: warning: " + text + "\n");
      open_finding(run, Severity::warning, "byte-order-mark", text);
      pointer_line(run, 1, 1, 3, "line 1, title card, columns 1-3: the byte order mark an editor wrote");
    }
    return;
  }
  open_finding(run, Severity::error, "not-a-deck", run.fname + " is not a text deck (" + why + ")");
  pointer_line(run, 0, 0, 0, terminal_safe(run.fname) + " is not a text deck (" + why + ")");
  quit(run, 2);
}

/// Steps 5 and 6: a first look at the title and master control card decides
/// between fixed columns and free format.
void decide_format(Run& run, char (&title)[73]) {
  char master[81];
  for_fscanf(run, kTitleLook, Target::string(title));
  for_fscanf(run, kMasterLook, Target::string(master));
  if (const char* comma = std::strchr(master, ',')) {
    run.in_long = 1;
    run.out_long = 1;
    explain(run,
            "free format: the master control card holds a comma in column %ld; the deck's control and load cards "
            "are read comma-separated and the model file is LONG",
            static_cast<long>(comma - master + 1));
  } else {
    explain(run, "fixed columns: the master control card holds no comma");
  }
}

/// Steps 7 and 8: the title and the master control card, read for good.
Master read_master(Run& run, char (&title)[73]) {
  if (!run.fpin->seek(0)) quit(run, 2);
  run.inpln = 0;
  for_fscanf(run, kTitleCard, Target::string(title));
  Master m;
  if (run.in_long) {
    char master[81];
    read_free_card(run, kMasterFree, master);
    FreeScan(run, master)
        .ld(m.numnp)
        .ld(m.ngroup)
        .ld(m.ll)
        .ld(m.nf)
        .ld(m.igeo)
        .ld(m.ndyn)
        .ld(m.modex)
        .ld(m.nad)
        .ld(m.keqb)
        .ld(m.n10s)
        .ld(m.idef)
        .ld(m.igst)
        .ld(m.iest)
        .ld(m.iwt)
        .ld(m.minb)
        .ld(m.iplt)
        .ld(m.nsrc)
        .lf(m.grav);
  } else {
    for_fscanf(run, kMasterCard, &m.numnp, &m.ngroup, &m.ll, &m.nf, &m.igeo, &m.ndyn, &m.modex, &m.nad, &m.keqb,
               &m.n10s, &m.idef, &m.igst, &m.iest, &m.iwt, &m.minb, &m.iplt, &m.nsrc, &m.grav);
  }
  return m;
}

/// After a master control card that read ill: a title card of whole numbers
/// alone (three at least, as NUMNP, NELTYP and LL) is likely that card, the
/// deck having no title.
void title_missing(Run& run, const char* title) {
  std::size_t words = 0;
  for (const char* p = title; *p;) {
    if (*p == ' ' || *p == ',' || *p == '\t' || *p == '\r' || *p == '\n') {
      ++p;
      continue;
    }
    const char* q = p;
    if (*q == '+' || *q == '-') ++q;
    const char* digits = q;
    while (*q >= '0' && *q <= '9') ++q;
    if (q == digits || (*q && *q != ' ' && *q != ',' && *q != '\t' && *q != '\r' && *q != '\n')) return;
    ++words;
    p = q;
  }
  if (words < 3) return;
  note(run, "title-missing", 1, 0, 0, "line 1 looks like the master control card: is the title card missing?");
  // Every card after it stands one line early: no count is to blame.
  run.watch.told_through = UINT32_MAX;
}

/// Step 9: the counts a SHORT header holds in signed 16-bit fields.
void check_short_limits(Run& run, const Master& m) {
  if (run.out_long) return;
  auto limit = [&](const char* what, std::int32_t n, std::size_t value) {
    if (n <= 32767) return;
    say(run, "\nNumber of %s %d inconsistent with short file format\n\n", what, static_cast<int>(n));
    short_limit_hint(run, what, 32767);
    open_finding(run, Severity::error, "short-limit",
                 "Number of " + std::string(what) + " " + std::to_string(n) + " inconsistent with short file format");
    point_value(run, value);
    quit(run, 2);
  };
  limit("nodes", m.numnp, 0);
  limit("element types", m.ngroup, 1);
  limit("load cases", m.ll, 2);
  // The other values the SHORT header keeps in 16 bits.
  if (m.keqb < -32768 || m.keqb > 32767) short_misfit_stop(run, {"keqb", m.keqb, 32767});
}

void negative_count(Run& run, const char* name, std::int32_t value, std::size_t k) {
  input_error_at(run, k, "Negative count (%s = %ld)", name, static_cast<long>(value));
}

/// Step 11 and the checks of the counts the later passes loop over.
void print_summary(Run& run, const Master& m) {
  say(run,
      "   Number of nodes (NUMNP)          = %5ld\n"
      "   Number of element types (NELTYP) = %5ld\n"
      "   Number of load cases (LL)        = %5ld\n"
      "   Number of frequencies (NF)       = %5ld\n"
      "   Analysis code (NDYN)             = %5ld\n"
      "   Gravitational constant (GRAV)    = %11.5f\n",
      static_cast<long>(m.numnp), static_cast<long>(m.ngroup), static_cast<long>(m.ll), static_cast<long>(m.nf),
      static_cast<long>(m.ndyn), m.grav);

  // Negative counts would drive the later passes' loops and sizes.
  if (m.numnp < 0) negative_count(run, "NUMNP", m.numnp, 0);
  if (m.ngroup < 0) negative_count(run, "NELTYP", m.ngroup, 1);
  if (m.ll < 0) negative_count(run, "LL", m.ll, 2);
  // NF is kept in a 16-bit field in both variants: a larger count would be
  // stored wrapped, as another number of frequencies.
  if (m.nf > 32767) input_error_at(run, 3, "Number of frequencies (NF = %ld) exceeds 32767", static_cast<long>(m.nf));
  // So is the analysis code, which also names the model file: a wrapped one
  // would write one code into a file named for another.
  if (m.ndyn < -32768 || m.ndyn > 32767)
    input_error_at(run, 5, "Analysis code (NDYN = %ld) does not fit its 16-bit field", static_cast<long>(m.ndyn));
}

/// Steps 12 and 13: the model file, named after the deck unless --output
/// named it. A model that would be the deck itself is never opened.
void open_model(Run& run, std::int32_t ndyn) {
  const std::string deck = run.fname;
  if (run.output)
    run.fname = *run.output;
  else
    run.fname.replace(extension_start(run.fname), std::string::npos, model_extension(ndyn));
  say(run, "** Opening output file [%s] ...\n", terminal_safe(run.fname).c_str());
  std::string why;
  if (run.sys.same_file(deck, run.fname))
    why = "it would replace the deck; name the model with --output=FILE";
  else
    run.fpout = run.sys.open_output(run.fname, &why);
  if (!run.fpout) {
    say(run, "\a\a   Cannot open output file\n");
    if (!why.empty()) run.sys.console().hint("   " + run.fname + ": " + why + "\n");
    quit(run, 2);
  }
}

/// Step 15: the provisional main header.
void fill_header(Run& run, const Master& m, std::int32_t txtlen) {
  LONG_MAIN_HDR& h = run.mhdr.l;
  h = LONG_MAIN_HDR{};
  const bool lng = run.out_long != 0;
  h.len = static_cast<std::int16_t>(variant_size<MAIN_HDR_pair>(lng));
  h.version = lng ? -20 : 20;
  h.ghlen = static_cast<std::int32_t>(variant_size<FGROUP_HDR_pair>(lng));
  h.txtlen = txtlen;
  h.nsnodes = 0;
  h.nnodes = m.numnp;
  h.ngroups = m.ngroup;
  h.nlcase = m.ndyn == 1 ? 2 : m.ll;
  h.nfmlc = 0;
  h.flaux = m.ndyn == 1 ? 2 : 0;
  h.dview = 7;
  h.nfreq = static_cast<std::int16_t>(m.nf);
  int flags = 0;
  if (m.igeo == 1) flags += 1;
  if (m.idef == 1) flags += 4;
  if (m.igst == 1) flags += 8;
  if (m.iest == 1) flags += 16;
  if (m.iwt == 1) flags += 32;
  if (m.iwt == 2) flags += 64;
  if (m.minb >= 0) flags += 128;
  h.flags = static_cast<std::int16_t>(flags);
  h.ndyn = static_cast<std::int16_t>(m.ndyn);
  h.nad = 0;
  h.keqb = m.keqb;
  h.nrsc = 0;
  h.grav = static_cast<float>(m.grav);
  h.xref = {};
  h.bcmask = 63;
  h.idmax = 0;
  h.lchoff = h.len + txtlen;
  h.runid = 0;
  h.ll = m.ll;
}

}  // namespace

void dopnhdr(Run& run, std::optional<std::string> parm) {
  open_deck(run, parm);
  savetime(run);  // step 4
  refuse_other_files(run);

  char title[73];
  decide_format(run, title);
  const std::int32_t warned = run.diag.warnings;
  Master m = read_master(run, title);
  if (run.diag.warnings > warned) title_missing(run, title);
  run.watch.master = keep_line(run);
  check_short_limits(run, m);
  if (m.grav <= 1.0e-10) m.grav = 386.4;  // step 10
  print_summary(run, m);

  const std::int32_t txtlen = static_cast<std::int32_t>(std::strlen(title)) + 1;
  fill_header(run, m, txtlen);
  open_model(run, m.ndyn);
  // Step 16.
  put_variant(run, run.mhdr.l);
  put_bytes(run, reinterpret_cast<const std::uint8_t*>(title), static_cast<std::size_t>(txtlen));
}

void redohdr(Run& run) {
  if (!run.fpout->rewind()) write_failed(run);
  put_variant(run, run.mhdr.l);
  say(run, "\n** Output file name   = %s\n", terminal_safe(run.fname).c_str());
  if (!run.fpout->commit()) write_failed(run);
  run.fpout.reset();
}

}  // namespace pngen
