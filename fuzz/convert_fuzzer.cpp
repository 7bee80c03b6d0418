// Whole conversions of arbitrary bytes as the deck. The first byte picks the
// switches; a run may end in any of its errors, but never crash, read or
// write out of bounds, hang, or leave a model file after an error.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t sw = data[0];
  pngen::test::MemSystem sys;
  sys.files["deck.dat"] = std::string(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<std::string> args;
  if (sw & 1) args.push_back("/l");
  if (sw & 2) args.push_back("/c");
  // A small buffer now and then drives the block and pre-pass paths with small decks.
  if (sw & 4) sys.alloc.free_bytes = 4000 + (sw >> 3) * 700;
  args.push_back("deck.dat");
  pngen::test::Result r = pngen::test::run_on(sys, args, "");
  bool model = false;
  for (const auto& [name, bytes] : sys.files)
    if (name != "deck.dat") model = true;
  if (r.status != 0 && model) std::abort();  // an error must leave no model file
  return 0;
}
