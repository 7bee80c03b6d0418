#include "driver/program.h"

#include <optional>

#include "driver/misc.h"
#include "model/dopnhdr.h"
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
    "Usage: pngen [switches] DECK\n"
    "\n"
    "Converts the finite-element input deck DECK into the binary model file\n"
    "read by the Panorel viewer and post-processor.\n"
    "\n"
    "Switches (case-insensitive; the last of /l and /s wins):\n"
    "  /s, -s   write the SHORT (16-bit) model file (the default)\n"
    "  /l, -l   write the LONG (32-bit) model file; a free-format deck is always LONG\n"
    "  /c, -c   start the next stage (xnexth.exe, else xnext.exe) when done\n"
    "  --help     show this text\n"
    "  --version  show the version\n"
    "\n"
    "The model file is written beside the deck, named after it: the extension of\n"
    "the deck's name (from its first \".\") becomes .qtt when the analysis code\n"
    "NDYN is 10 or 11, .qet when it is 40 or 41, and .qst otherwise\n"
    "(runs/beam.dat gives runs/beam.qst). Without DECK the name is asked for.\n"
    "Exit status: 0 after a normal run or an empty answer, 1 after an error.\n";

/// An argument that names a path ("/scratch/run1/deck.dat") is never a switch.
bool is_path(const std::string& a) { return a.size() > 1 && a[0] == '/' && a.find('/', 1) != std::string::npos; }

bool is_switch(const std::string& a, const char* slash, const char* dash) {
  return !is_path(a) && (keycmp(a.c_str(), slash) || keycmp(a.c_str(), dash));
}

void drive(Run& run, const std::vector<std::string>& args) {
  banner(run, version, cdate);
  run.membuf = getmem(run, &run.memsize);
  showmem(run, static_cast<std::int32_t>(run.memsize));

  std::optional<std::string> input;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (is_switch(a, "/l", "-l"))
      run.out_long = 1;
    else if (is_switch(a, "/s", "-s"))
      run.out_long = 0;
    else if (is_switch(a, "/c", "-c"))
      continue;
    else if (!input)
      input = a;
  }

  dopnhdr(run, input);
  donodes(run);
  dogroups(run);
  doloads(run);
  redohdr(run);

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

}  // namespace

int run_program(const std::vector<std::string>& args, System& sys) {
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--help") {
      sys.console().write(kUsage);
      sys.console().flush();
      return 0;
    }
    if (args[i] == "--version") {
      sys.console().write(std::string(version) + "\n");
      sys.console().flush();
      return 0;
    }
  }
  Run run(sys);
  try {
    drive(run, args);
  } catch (const RunEnd& e) {
    run.sys.console().flush();
    return e.status;
  }
  return 0;
}

}  // namespace pngen
