// The editor service's fuzz corpus replayed as an ordinary test (and so
// under the sanitizers too): every session ends, whatever it holds, and the
// server writes no file.
#include <gtest/gtest.h>

#ifdef PNGEN_TEST_LSP

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "support/lsp_session.h"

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
    const int status = pngen::test::serve_session(in);
    EXPECT_TRUE(status == 0 || status == 1) << f.filename();
    std::fclose(in);
  }
}

#endif
