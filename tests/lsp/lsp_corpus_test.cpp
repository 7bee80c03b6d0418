// The editor service's fuzz corpus replayed as an ordinary test (and so
// under the sanitizers too): every session ends, whatever it holds, and the
// server writes no file.
#include <gtest/gtest.h>

#ifdef PNGEN_TEST_LSP

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "driver/program.h"
#include "lsp/server.h"
#include "support/harness.h"

namespace fs = std::filesystem;

TEST(LspCorpus, EverySessionEnds) {
  const fs::path dir = fs::path(PNGEN_SOURCE_DIR) / "fuzz" / "corpus" / "lsp";
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file()) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());
  for (const fs::path& f : files) {
    std::FILE* in = std::fopen(f.c_str(), "rb");
    ASSERT_NE(in, nullptr) << f;
    const int out = ::open("/dev/null", O_WRONLY);
    pngen::test::MemSystem sys;
    pngen::lsp::ServerSetup setup(sys);
    setup.in_fd = fileno(in);
    setup.out_fd = out;
    setup.write_pages = false;
    setup.convert = [](const std::vector<std::string>& args, pngen::System& s,
                       const std::function<void(pngen::Run&)>& prepare) {
      return pngen::run_program(args, s, prepare);
    };
    const int status = pngen::lsp::serve(setup);
    EXPECT_TRUE(status == 0 || status == 1) << f.filename();
    ::close(out);
    std::fclose(in);
  }
}

#endif
