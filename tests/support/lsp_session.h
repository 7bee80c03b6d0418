// One session of the editor service read from a file, as the fuzzer and the
// replay of its corpus run it: the replies go nowhere, the decks are
// converted on a machine in memory, and the preview command is refused, so
// that nothing is written.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "driver/program.h"
#include "lsp/server.h"
#include "support/harness.h"

namespace pngen::test {

/// Serves the client's messages that `in` holds. @return : the server's exit status.
inline int serve_session(std::FILE* in) {
  const int out = ::open("/dev/null", O_WRONLY);
  MemSystem sys;
  lsp::ServerSetup setup(sys);
  setup.in_fd = fileno(in);
  setup.out_fd = out;
  setup.write_pages = false;
  setup.convert = [](const std::vector<std::string>& args, System& s, const std::function<void(Run&)>& prepare) {
    return run_program(args, s, prepare);
  };
  const int status = lsp::serve(setup);
  ::close(out);
  return status;
}

}  // namespace pngen::test
