// The editor service on arbitrary bytes as its client's messages: framing,
// JSON, requests about decks converted in memory. A run may refuse any
// message, but never crash, read or write out of bounds, or hang. The
// preview command is refused, so that nothing is written.
#include <cstdint>
#include <cstdio>

#include "support/lsp_session.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::FILE* in = std::tmpfile();
  if (!in) return 0;
  if (size > 0 && std::fwrite(data, 1, size, in) != size) {
    std::fclose(in);
    return 0;
  }
  std::rewind(in);
  pngen::test::serve_session(in);
  std::fclose(in);
  return 0;
}
