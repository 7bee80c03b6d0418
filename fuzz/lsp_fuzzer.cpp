// The editor service on arbitrary bytes as its client's messages: framing,
// JSON, requests about decks converted in memory. A run may refuse any
// message, but never crash, read or write out of bounds, or hang. The
// preview command is refused, so that nothing is written.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fcntl.h>

#include "driver/program.h"
#include "lsp/server.h"
#include "support/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::FILE* in = std::tmpfile();
  if (!in) return 0;
  if (size > 0 && std::fwrite(data, 1, size, in) != size) {
    std::fclose(in);
    return 0;
  }
  std::rewind(in);
  const int out = ::open("/dev/null", O_WRONLY);
  pngen::test::MemSystem sys;
  pngen::lsp::ServerSetup setup(sys);
  setup.in_fd = fileno(in);
  setup.out_fd = out;
  setup.write_pages = false;
  setup.convert = [](const std::vector<std::string>& args, pngen::System& s,
                     const std::function<void(pngen::Run&)>& prepare) { return pngen::run_program(args, s, prepare); };
  pngen::lsp::serve(setup);
  ::close(out);
  std::fclose(in);
  return 0;
}
