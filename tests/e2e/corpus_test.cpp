// The fuzzers' corpora replayed as ordinary tests (and so under the
// sanitizers too): every input ends normally, and no run that fails leaves
// a model file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "pnmodel/examine/examine.h"
#include "pnmodel/vtk/vtk.h"
#include "support/harness.h"

using namespace pngen::test;
namespace fs = std::filesystem;

namespace {

std::vector<fs::path> inputs(const char* corpus) {
  std::vector<fs::path> out;
  fs::path dir = fs::path(PNGEN_SOURCE_DIR) / "fuzz" / "corpus" / corpus;
  if (fs::exists(dir))
    for (const auto& e : fs::directory_iterator(dir))
      if (e.is_regular_file()) out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

TEST(Corpus, DecksConvertOrFailCleanly) {
  auto files = inputs("convert");
  ASSERT_FALSE(files.empty());
  for (const auto& f : files) {
    std::string data = read_file(f);
    if (data.empty()) continue;
    MemSystem sys;
    sys.files["deck.dat"] = data.substr(1);
    std::vector<std::string> args;
    const auto sw = static_cast<unsigned char>(data[0]);
    if (sw & 1) args.push_back("/l");
    if (sw & 4) sys.alloc.free_bytes = 4000 + (sw >> 3) * 700;
    args.push_back("deck.dat");
    Result r = run_on(sys, args, "deck.qst");
    if (r.status != 0) { EXPECT_EQ(sys.files.size(), 1u) << f.filename() << " left a model file after an error"; }
  }
}

TEST(Corpus, ModelFilesReadWithoutFault) {
  auto files = inputs("model");
  ASSERT_FALSE(files.empty());
  for (const auto& f : files) {
    std::string data = read_file(f);
    std::ostringstream out, err;
    pngen::pnmodel::info(data, "f", out);
    pngen::pnmodel::dump(data, false, out, err);
    pngen::pnmodel::vtk(data, {}, out, err);
    // The seeds are model files the converter wrote: each must check sound.
    EXPECT_EQ(pngen::pnmodel::check(data, "f", out), 0) << f.filename() << "\n" << out.str().substr(0, 400);
  }
}
