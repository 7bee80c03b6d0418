// pngen-lsp, the editor service that `pngen --lsp` starts: the language
// server on standard input and output, converting decks with the program's
// own run. Its arguments are switches for every deck (/l, /s, --memory=SIZE).
#include <csignal>

#include "driver/posix_system.h"
#include "driver/program.h"
#include "lsp/server.h"

int main(int argc, char** argv) {
  // A client that has gone away ends the input; its closed pipe must not end the server first.
  std::signal(SIGPIPE, SIG_IGN);
  pngen::PosixSystem sys;
  pngen::lsp::ServerSetup setup(sys);
  setup.switches.assign(argv + 1, argv + argc);
  setup.convert = [](const std::vector<std::string>& args, pngen::System& s,
                     const std::function<void(pngen::Run&)>& prepare) { return pngen::run_program(args, s, prepare); };
  return pngen::lsp::serve(setup);
}
