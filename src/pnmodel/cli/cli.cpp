// The pnmodel command line: one table of verbs, options anywhere on the
// line, every input mapped and every output checked.
#include <cctype>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "pnmodel/cli/cli.h"
#include "pnmodel/examine/examine.h"
#include "pnmodel/html/html.h"
#include "pnmodel/vtk/vtk.h"
#include "pnmodel/read/input.h"
#include "pnmodel/lint/lint.h"
#include "pnmodel/write/output.h"

#ifndef PNMODEL_VERSION
// Turns an argument list into one call of a verb's body and an exit status. run_pnmodel answers
// help and version first, then sorts the arguments into a verb, operands and options held in an
// Invocation, and checks these against the verb's row in kVerbs before run_verb starts the body.
// The bodies map their inputs, refuse an output that is the input itself, turn option text into
// settings and hand the mapped bytes to the function that does the work. The status then passes
// through finish_output, which can still change it when standard output could not be written.
#define PNMODEL_VERSION "unknown"
#endif

namespace pngen::pnmodel {

namespace {

// Nothing ties this text to the tables below: a verb or option added to kVerbs or kOptions has to
// be written here too, and the default of 20 for --max repeats the value set in run_lint.
constexpr const char* kHelp =
    "usage: pnmodel COMMAND [OPTIONS] FILE...\n"
    "Reads the model files that pngen writes (.qst, .qtt, .qet).\n"
    "\n"
    "Commands:\n"
    "  info FILE          one screen of what the file holds\n"
    "  dump FILE          every record in file order, with its offset and fields\n"
    "  check FILE         whether the file's structure is sound; else its first fault\n"
    "  diff A B           the first records and fields in which two files differ\n"
    "  vtk FILE OUT       the mesh as a VTK unstructured grid: OUT ending in .vtk\n"
    "                     gives the legacy VTK format, any other name (OUT.vtu) VTK\n"
    "                     XML; - writes VTK XML to standard output\n"
    "  html FILE OUT      the model as one self-contained page for the browser\n"
    "                     (three.js and the data inside; opens from disk, offline)\n"
    "  lint FILE          model checks: references, element shapes, nodes, supports,\n"
    "                     loads and materials, then a summary; exit 0 without\n"
    "                     errors, 1 with, 2 when the file cannot be read\n"
    "\n"
    "Options (anywhere on the line; -- ends them):\n"
    "  --json             dump: one JSON object per record and line\n"
    "  --ascii            vtk: the data as text instead of raw binary\n"
    "  --compress         vtk: the binary data compressed with zlib (VTK XML only)\n"
    "  --base64           vtk: the binary data as base64 text (VTK XML only), for\n"
    "                     readers that take no raw data\n"
    "  --cases LIST       vtk: the load cases to write, as 1,3,5-7, all or none\n"
    "                     (default all: each case with a load gets its force and\n"
    "                     moment vectors; the cases without one are listed by number)\n"
    "  --json             lint: every finding as one JSON object per line, then the\n"
    "                     summary as one with \"summary\": true\n"
    "  --max N            lint: list each kind of finding at most N times (default 20)\n"
    "  --tol T            lint: nodes closer than T x the model size are coincident\n"
    "                     (default 1e-6)\n"
    "  --poor Q           lint: scaled Jacobians below Q are noted (default 0.2)\n"
    "  --limit NAME=V     lint: the limit of check NAME (its table in the README),\n"
    "                     e.g. --limit aspect-ratio=50; several as NAME=V,NAME=V\n"
    "  --lint             html: the model check's findings beside the view (with\n"
    "                     lint's --tol, --poor and --limit)\n"
    "  --solids           html: carry every solid element whole, so that a cut shows\n"
    "                     the inside of a model of any size (by default of one of at\n"
    "                     most 200000 solid elements)\n"
    "  -h, --help         show this text\n"
    "  --version          show the version\n"
    "\n"
    "Exit status: 0 when the command did its work (the file is sound, the files are\n"
    "identical); 1 when the file has a fault, the files differ, or a file cannot be\n"
    "opened or written; 2 for a command line error or an input that is not a\n"
    "regular file pnmodel can read.\n";

// Each option is one bit, so that a set of them fits in one unsigned: the options given on the
// line and the options a verb accepts are compared with a plain AND. A new entry needs the next
// free power of two.
enum Option : unsigned {
  kJson = 1,
  kAscii = 2,
  kCompress = 4,
  kCases = 8,
  kMax = 16,
  kTol = 32,
  kPoor = 64,
  kLint = 128,
  kBase64 = 256,
  kLimit = 512,
  kSolids = 1024
};

/// What one command line asks for, once parsed.
struct Invocation {
  // The operands in line order, without the verb. run_pnmodel checks their number against
  // Verb::nfiles before a body runs, which is why the bodies index them without a check.
  std::vector<std::string> files;
  // The Option bits seen on the line. They also tell an option given with an empty value from one
  // not given at all, which the strings below cannot.
  unsigned options = 0;
  // The option values as typed. Nothing is parsed until the verb's body runs, so a malformed
  // number is reported there.
  std::string cases, max, tol, poor, limit;
  std::ostream& out;
  std::ostream& err;
  int out_fd;
};

// The pointer to member lets take_option store any option's value with one statement, and its
// being null is what marks an option that takes no value.
struct OptionName {
  const char* name;
  Option bit;
  std::string Invocation::*value;  ///< where the option's value goes; null for a flag
};
// The order here decides which option is named when several do not apply to the verb: run_pnmodel
// reports the first in this table, not the first on the line.
constexpr OptionName kOptions[] = {
    {"--json", kJson, nullptr},           {"--ascii", kAscii, nullptr},
    {"--compress", kCompress, nullptr},   {"--cases", kCases, &Invocation::cases},
    {"--max", kMax, &Invocation::max},    {"--tol", kTol, &Invocation::tol},
    {"--poor", kPoor, &Invocation::poor}, {"--lint", kLint, nullptr},
    {"--base64", kBase64, nullptr},       {"--limit", kLimit, &Invocation::limit},
    {"--solids", kSolids, nullptr},
};

using VerbFn = int (*)(const Invocation&);

/// One verb: its name, its operands as the usage shows them, how many
/// there are, the options it accepts and its body.
struct Verb {
  const char* name;
  const char* operands;
  std::size_t nfiles;
  // The Option bits the verb allows; any other bit on the line ends the run before the body
  // starts.
  unsigned options;
  VerbFn run;
  const char* doing;  ///< what it does to its first file, for "out of memory while ..."
};

/// Maps an input, reporting why it cannot be read. @return : 0 when mapped, else the exit status.
int open_input(const std::string& name, MappedInput& in, std::ostream& err) {
  switch (in.open(name)) {
    case MappedInput::Status::Mapped: return 0;
    case MappedInput::Status::CannotOpen:
      err << "pnmodel: cannot open " << name << ": " << in.reason() << "\n";
      return 1;
    case MappedInput::Status::CannotRead:
      err << "pnmodel: cannot read " << name << ": " << in.reason() << "\n";
      return 2;
  }
  // Reached only by a status outside the cases above; it counts as an input that cannot be read.
  return 2;
}

/// Refuses, as cp does, to write over an input: true when the output at
/// `fd` (or, with fd < 0, the existing file `name`) is the input file.
bool is_input(const MappedInput& in, int fd, const std::string& name) {
  struct stat st {};
  // An open descriptor is asked directly; a name is looked up, and a target that does not exist
  // yet makes stat fail, so a new output is never taken for the input.
  const int rc = fd >= 0 ? ::fstat(fd, &st) : ::stat(name.c_str(), &st);
  // Device and inode together identify a file, so another spelling of the path, a symbolic link or
  // a hard link is recognised as well. The test for a regular file leaves out terminals and pipes.
  return rc == 0 && S_ISREG(st.st_mode) && static_cast<unsigned long long>(st.st_dev) == in.device() &&
         static_cast<unsigned long long>(st.st_ino) == in.inode();
}

bool stdout_is_input(const Invocation& inv, const MappedInput& in, const std::string& name) {
  // Covers a redirection such as "pnmodel dump m.qst >> m.qst", where the output would go into the
  // very file being read. Without a descriptor there is nothing to compare and the check passes.
  if (inv.out_fd < 0 || !is_input(in, inv.out_fd, "")) return false;
  inv.err << "pnmodel: '" << name << "' and standard output are the same file\n";
  return true;
}

/// Opens every input of the verb; @return : 0, or the exit status of the first that fails.
int open_all(const Invocation& inv, std::vector<std::unique_ptr<MappedInput>>& ins, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    // Each input lives behind its own pointer, so its address stays the same when the vector
    // grows. On failure the caller's vector still owns those opened so far and releases them.
    ins.push_back(std::make_unique<MappedInput>());
    if (const int rc = open_input(inv.files[i], *ins.back(), inv.err)) return rc;
    if (stdout_is_input(inv, *ins.back(), inv.files[i])) return 1;
  }
  return 0;
}

int run_info(const Invocation& inv) {
  MappedInput in;
  if (const int rc = open_input(inv.files[0], in, inv.err)) return rc;
  if (stdout_is_input(inv, in, inv.files[0])) return 1;
  // The view refers to the mapping held by `in`, which therefore has to outlive the call. The
  // callback hands each position that the reader reports back to the mapping.
  return info(in.view(), inv.files[0], inv.out, [&](std::size_t at) { in.passed(at); });
}

int run_check(const Invocation& inv) {
  MappedInput in;
  if (const int rc = open_input(inv.files[0], in, inv.err)) return rc;
  if (stdout_is_input(inv, in, inv.files[0])) return 1;
  return check(in.view(), inv.files[0], inv.out, [&](std::size_t at) { in.passed(at); });
}

int run_dump(const Invocation& inv) {
  MappedInput in;
  if (const int rc = open_input(inv.files[0], in, inv.err)) return rc;
  if (stdout_is_input(inv, in, inv.files[0])) return 1;
  return dump(in.view(), (inv.options & kJson) != 0, inv.out, inv.err, [&](std::size_t at) { in.passed(at); });
}

int run_diff(const Invocation& inv) {
  std::vector<std::unique_ptr<MappedInput>> ins;
  if (const int rc = open_all(inv, ins, 2)) return rc;
  MappedInput& a = *ins[0];
  MappedInput& b = *ins[1];
  // Each callback is bound to its own mapping, since the two files are read at their own pace and
  // a position in one means nothing in the other.
  return diff(
      a.view(), b.view(), inv.out, [&a](std::size_t at) { a.passed(at); }, [&b](std::size_t at) { b.passed(at); });
}

/// True when `s` ends with `tail` (lower case), in any case: OUT.VTK is a .vtk name too.
bool ends_with(const std::string& s, const char* tail) {
  const std::size_t n = std::strlen(tail);
  // Without this test the subtraction in the loop would wrap around for a name shorter than the
  // tail. For OUT.VTK, 7 characters against 4, the comparison starts at index 3.
  if (s.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != tail[i]) return false;
  return true;
}

int run_vtk(const Invocation& inv) {
  const std::string& name = inv.files[0];
  const std::string& target = inv.files[1];
  VtkOptions opt;
  opt.ascii = (inv.options & kAscii) != 0;
  opt.compress = (inv.options & kCompress) != 0;
  opt.base64 = (inv.options & kBase64) != 0;
  // The options are checked against each other and against the output name before the input is
  // opened, so a command line error gives status 2 even if the input does not exist.
  if (opt.ascii && (opt.compress || opt.base64)) {
    inv.err << "pnmodel: --ascii and " << (opt.compress ? "--compress" : "--base64") << " exclude each other\n";
    return 2;
  }
  // Without --cases, opt.cases keeps the default that VtkOptions gives it.
  if (inv.options & kCases) {
    std::string why;
    if (!parse_cases(inv.cases, opt.cases, why)) {
      inv.err << "pnmodel: --cases " << inv.cases << ": " << why << "\n";
      return 2;
    }
  }
  const bool to_stdout = target == "-";
  // The output name alone chooses the format: model.vtk gives legacy, model.vtu or any other name
  // gives XML, and "-" is XML too.
  opt.legacy = !to_stdout && ends_with(target, ".vtk");
  if (opt.legacy && opt.compress) {
    inv.err << "pnmodel: " << target << ": the legacy .vtk format has no compression; name the output .vtu\n";
    return 2;
  }
  if (opt.legacy && opt.base64) {
    inv.err << "pnmodel: " << target << ": the legacy .vtk format has no base64 form; name the output .vtu\n";
    return 2;
  }
  // Asked after the format checks, so that --compress with a .vtk name gets the message about the
  // format whether or not zlib is there.
  if (opt.compress && !zlib_available()) {
    inv.err << kNoZlib;
    return 2;
  }

  MappedInput in;
  if (const int rc = open_input(name, in, inv.err)) return rc;
  // stdout_is_input writes its own message, while is_input only answers; hence the message below
  // is for a named output alone.
  if (to_stdout ? stdout_is_input(inv, in, name) : is_input(in, -1, target)) {
    if (!to_stdout) inv.err << "pnmodel: '" << name << "' and '" << target << "' are the same file\n";
    return 1;
  }
  // A null target stands for standard output, which is then written through inv.out.
  return vtk_export(in, opt, to_stdout ? nullptr : &target, inv.out, inv.err);
}

/// A number option of lint; false (with a message) when it is not a number within [lo, hi].
bool number_option(const Invocation& inv, const char* name, const std::string& text, double lo, double hi, double& v) {
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it, so an older error would otherwise be
  // taken for one of this number.
  errno = 0;
  v = std::strtod(text.c_str(), &end);
  // The whole text has to be consumed: "5x" stops at the x and is refused. Empty text needs its
  // own test, because there strtod also ends at a terminating zero. A NaN fails both comparisons
  // and is refused as well.
  if (!text.empty() && *end == 0 && errno == 0 && v >= lo && v <= hi) return true;
  inv.err << "pnmodel: " << name << " " << text << ": expected a number from " << lo << " to " << hi << "\n";
  return false;
}

/// The limits of lint's checks that the line sets (--tol, --poor, --limit); false (with a
/// message) for one that cannot be read.
bool lint_limits(const Invocation& inv, LintOptions& opt) {
  if ((inv.options & kTol) && !number_option(inv, "--tol", inv.tol, 0, 1, opt.coincident_tol)) return false;
  if ((inv.options & kPoor) && !number_option(inv, "--poor", inv.poor, -2, 2, opt.poor_shape)) return false;
  if (inv.options & kLimit) {
    std::size_t from = 0;
    // The <= makes the loop look at the empty item after a trailing comma, or at an empty value,
    // and refuse it. For "a=1,b=2", 7 characters long, the commas are taken at 3 and 7, and `from`
    // goes 0, 4, 8, which ends the loop.
    while (from <= inv.limit.size()) {
      const std::size_t comma = std::min(inv.limit.find(',', from), inv.limit.size());
      const std::string item = inv.limit.substr(from, comma - from);
      from = comma + 1;
      const std::size_t eq = item.find('=');
      const std::string name = item.substr(0, eq);
      const CheckInfo* c = find_check(name);
      // A NaN limit marks a check that has none to set, so naming it is refused just like an
      // unknown name.
      if (eq == std::string::npos || !c || std::isnan(c->limit)) {
        inv.err << "pnmodel: --limit " << item
                << ": expected NAME=V, NAME a check with a limit (the table of checks in the README)\n";
        return false;
      }
      const std::string text = item.substr(eq + 1);
      char* end = nullptr;
      errno = 0;
      const double v = std::strtod(text.c_str(), &end);
      // Unlike --tol and --poor, these values have no range of their own here; they only have to
      // be finite.
      if (text.empty() || *end != 0 || errno != 0 || !std::isfinite(v)) {
        inv.err << "pnmodel: --limit " << item << ": expected a number after " << name << "=\n";
        return false;
      }
      opt.limits.emplace_back(name, v);
    }
  }
  return true;
}

int run_lint(const Invocation& inv) {
  LintOptions opt;
  long max = 20;
  double v = 0;
  if (inv.options & kMax) {
    // The cast to long and back finds fractions: 2.5 becomes 2 and is refused, while 1e3 is taken
    // as 1000. The upper bound keeps the value within a long.
    if (!number_option(inv, "--max", inv.max, 0, 1e9, v) || v != static_cast<double>(static_cast<long>(v))) {
      if (v == v) inv.err << "pnmodel: --max " << inv.max << ": expected a whole number\n";
      return 2;
    }
    max = static_cast<long>(v);
  }
  if (!lint_limits(inv, opt)) return 2;
  MappedInput in;
  // Every failure to open gives 2, even where open_input returns 1, because 1 from lint means that
  // the model has errors.
  if (open_input(inv.files[0], in, inv.err)) return 2;
  if (stdout_is_input(inv, in, inv.files[0])) return 2;
  // The second callback lets lint name a range of the file for the mapping to keep, besides
  // reporting the positions it has passed.
  return lint(
      in.view(), inv.files[0], (inv.options & kJson) != 0, max, opt, inv.out, [&](std::size_t at) { in.passed(at); },
      [&](std::size_t from, std::size_t to) { in.keep(from, to); });
}

int run_html(const Invocation& inv) {
  const std::string& name = inv.files[0];
  const std::string& target = inv.files[1];
  MappedInput in;
  if (const int rc = open_input(name, in, inv.err)) return rc;
  if (is_input(in, -1, target)) {
    inv.err << "pnmodel: '" << name << "' and '" << target << "' are the same file\n";
    return 1;
  }
  HtmlOptions opt;
  opt.lint = (inv.options & kLint) != 0;
  opt.whole_solids = (inv.options & kSolids) != 0;
  // These three only set limits of the model check, so without --lint they would have no effect;
  // that is refused rather than ignored.
  if ((inv.options & (kTol | kPoor | kLimit)) && !opt.lint) {
    inv.err << "pnmodel: html: --tol, --poor and --limit go with --lint\n";
    return 2;
  }
  if (!lint_limits(inv, opt.lint_options)) return 2;
  return html_export(in, name, opt, target, inv.err);
}

// The one place where a verb is tied to its operand count, its options and its body. The operand
// text is only shown in the usage line, so it has to be kept in step with the count and the bits
// beside it.
constexpr Verb kVerbs[] = {
    {"info", "FILE", 1, 0, &run_info, "reading"},
    {"dump", "[--json] FILE", 1, kJson, &run_dump, "dumping"},
    {"lint", "[--json] [--max N] [--tol T] [--poor Q] [--limit NAME=V] FILE", 1, kJson | kMax | kTol | kPoor | kLimit,
     &run_lint, "checking the model in"},
    {"check", "FILE", 1, 0, &run_check, "checking"},
    {"diff", "A B", 2, 0, &run_diff, "comparing"},
    {"vtk", "[--ascii | [--compress] [--base64]] [--cases LIST] FILE OUT", 2, kAscii | kCompress | kBase64 | kCases,
     &run_vtk, "writing the VTK grid of"},
    {"html", "[--lint [--tol T] [--poor Q] [--limit NAME=V]] [--solids] FILE OUT.html", 2,
     kLint | kTol | kPoor | kLimit | kSolids, &run_html, "writing the page of"},
};

const Verb* find_verb(const std::string& name) {
  for (const Verb& v : kVerbs)
    if (name == v.name) return &v;
  return nullptr;
}

int usage_error(std::ostream& err, const std::string& text) {
  err << "pnmodel: " << text << "\n";
  err << "Try 'pnmodel --help' for more information.\n";
  return 2;
}

/// The option at args[i] (and its value, which may be the next argument: i moves past it)
/// into `inv`. @return : 0, or the status of a usage error.
int take_option(const std::vector<std::string>& args, std::size_t& i, Invocation& inv) {
  const std::string& a = args[i];
  // "--tol=1e-4" gives the key "--tol"; without an equals sign the key is the whole argument, and
  // the equal lengths later tell that no value was attached.
  const std::string key = a.substr(0, a.find('='));
  const OptionName* opt = nullptr;
  for (const OptionName& o : kOptions)
    if (key == o.name) opt = &o;
  if (!opt) return usage_error(inv.err, "unknown option " + key);
  if (opt->value) {
    std::string value;
    if (key.size() < a.size()) {
      value = a.substr(key.size() + 1);
    } else if (i + 1 < args.size()) {
      // The next argument is taken whatever it looks like, so "--poor -0.5" works although the
      // value starts with a dash.
      value = args[++i];
    } else {
      return usage_error(inv.err, "option " + key + " needs a value");
    }
    // --limit adds to the limits given before; every other option's last value counts.
    std::string& to = inv.*(opt->value);
    // "--limit a=1 --limit b=2" is stored as "a=1,b=2", the same text as one option with a list,
    // so lint_limits needs only one way of reading it.
    to = opt->bit == kLimit && !to.empty() ? to + "," + value : value;
  } else if (key.size() < a.size()) {
    return usage_error(inv.err, "option " + key + " takes no value");
  }
  inv.options |= opt->bit;
  return 0;
}

/// The verb's body; memory that runs out ends it with a message (status 2).
int run_verb(const Verb& verb, const Invocation& inv) {
  try {
    // Both handlers name files[0], which exists because every row of kVerbs asks for at least one
    // operand.
    return verb.run(inv);
  } catch (const std::bad_alloc&) {
    // What the command held is given back by now; an output under way was
    // dropped with it, an older file of its name kept.
    inv.err << "pnmodel: out of memory while " << verb.doing << " " << inv.files[0] << "\n";
  } catch (const std::length_error&) {
    // A request for more than any container holds: memory all the same.
    inv.err << "pnmodel: out of memory while " << verb.doing << " " << inv.files[0] << "\n";
  }
  return 2;
}

}  // namespace

int run_pnmodel(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, int out_fd) {
  // Help and version win wherever they stand, as long as they are options.
  for (const std::string& a : args) {
    // What follows "--" is an operand, so a file named --help can still be given.
    if (a == "--") break;
    if (a == "--help" || a == "-h") {
      out << kHelp;
      return finish_output(0, out, err);
    }
    if (a == "--version") {
      out << "pnmodel " << PNMODEL_VERSION << "\n";
      return finish_output(0, out, err);
    }
  }

  const Verb* verb = nullptr;
  // The values follow the order in which Invocation declares its members; the two streams are
  // references and have to be bound here.
  Invocation inv{{}, 0, {}, {}, {}, {}, {}, out, err, out_fd};
  bool options_done = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (!options_done && a == "--") {
      options_done = true;
      continue;
    }
    // A lone "-" is one character long and so counts as an operand, which is how vtk gets its
    // standard output target.
    if (!options_done && a.size() > 1 && a[0] == '-') {
      // take_option gets the index by reference and moves it past a value given as a separate
      // argument; otherwise that value would be taken for the verb or a file.
      if (const int rc = take_option(args, i, inv)) return rc;
      continue;
    }
    if (!verb) {
      verb = find_verb(a);
      if (!verb) return usage_error(err, "unknown command " + a);
      continue;
    }
    inv.files.push_back(a);
  }
  if (!verb) {
    err << "usage: pnmodel COMMAND [OPTIONS] FILE...  (commands: info, dump, check, diff, vtk, lint, html)\n";
    err << "Try 'pnmodel --help' for more information.\n";
    return 2;
  }
  // This has to wait until the whole line is read, because options may stand before the verb that
  // decides whether they apply.
  for (const OptionName& o : kOptions)
    if ((inv.options & o.bit) && !(verb->options & o.bit))
      return usage_error(err, std::string("option ") + o.name + " does not apply to " + verb->name);
  if (inv.files.size() != verb->nfiles) {
    err << "usage: pnmodel " << verb->name << " " << verb->operands << "\n";
    err << "Try 'pnmodel --help' for more information.\n";
    return 2;
  }
  return finish_output(run_verb(*verb, inv), out, err);
}

int finish_output(int status, std::ostream& out, std::ostream& err) {
  // Buffered text may only fail when it is really written, so the flush comes before the state is
  // looked at.
  out.flush();
  // A stream over another kind of buffer, such as a string stream, gives null here; then the
  // stream's own state alone decides and no error text is added.
  const auto* fd = dynamic_cast<const FdBuf*>(out.rdbuf());
  if (out.good() && (!fd || fd->error() == 0)) return status;
  err << "pnmodel: cannot write standard output";
  if (fd && fd->error()) err << ": " << error_text(fd->error());
  err << "\n";
  return 1;
}

}  // namespace pngen::pnmodel
