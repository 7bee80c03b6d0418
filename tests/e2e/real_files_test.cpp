// The program itself on real files: the model file appears whole or not at
// all, also when the disk fills up mid-write.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

struct TempDir {
  fs::path path;
  TempDir() {
    char tmpl[] = "/tmp/pngen-test-XXXXXX";
    path = mkdtemp(tmpl);
  }
  ~TempDir() { fs::remove_all(path); }
  void write(const std::string& name, const std::string& text) const {
    std::ofstream(path / name, std::ios::binary) << text;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(path / name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(path)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
};

/// Runs a shell command line; @return : its exit status.
int shell(const std::string& cmd) {
  int rc = std::system(cmd.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

std::string nodes_deck(int n) {
  std::string d = "REAL FILES\n" + std::string(5 - std::to_string(n).size(), ' ') + std::to_string(n) + "    0    0\n";
  for (int i = 1; i <= n; ++i) d += std::to_string(i) + " 0 0 0 0 0 0 1. 2. 3. 0 4. 0 0\n";
  return d + "\n\n";
}

}  // namespace

TEST(RealFiles, ModelAppearsBesideTheDeck) {
  TempDir dir;
  dir.write("deck.dat", nodes_deck(3));
  std::string cmd = "cd " + dir.path.string() + " && " PNGEN_BINARY " ./deck.dat > out.txt";
  EXPECT_EQ(shell(cmd), 0);
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"deck.dat", "deck.qst", "out.txt"}));
  EXPECT_EQ(dir.read("deck.qst").size(), 64u + 11 + 3 * 18 + 8);
  EXPECT_NE(dir.read("out.txt").find("** Output file name   = ./deck.qst\n"), std::string::npos);
}

TEST(RealFiles, FailedRunLeavesTheOldModelAndNoTemporaryFile) {
  TempDir dir;
  dir.write("deck.dat", "BAD\n    2    0    0\n1 0 0 0 0 0 0 1. 2. 3. 0 4. 0 0\n");
  dir.write("deck.qst", "OLD");
  EXPECT_EQ(shell("cd " + dir.path.string() + " && " PNGEN_BINARY " deck.dat > out.txt"), 1);
  EXPECT_EQ(dir.read("deck.qst"), "OLD");
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"deck.dat", "deck.qst", "out.txt"}));
}

TEST(RealFiles, DiskFullMidWrite) {
  TempDir dir;
  dir.write("deck.dat", nodes_deck(20000));  // a model of about 360 kB
  dir.write("deck.qst", "OLD");
  // With SIGXFSZ ignored, a write past the file size limit fails instead of ending the process.
  std::string cmd = "cd " + dir.path.string() +
                    " && bash -c 'trap \"\" XFSZ; ulimit -f 100; exec " PNGEN_BINARY " deck.dat /l' > out.txt";
  EXPECT_EQ(shell(cmd), 1);
  EXPECT_NE(dir.read("out.txt").find("\a\a   Cannot write output file\n"), std::string::npos) << dir.read("out.txt");
  EXPECT_EQ(dir.read("deck.qst"), "OLD");
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"deck.dat", "deck.qst", "out.txt"}));
}

TEST(RealFiles, InterruptedRunLeavesNothing) {
  TempDir dir;
  // The deck is a pipe that stops in the middle of the node cards, so the run
  // is surely inside its model file when it is killed.
  std::string cmd = "cd " + dir.path.string() +
                    " && mkfifo deck.dat && { { printf 'T\\n    3    0    0\\n1 0 0 0 0 0 0 1. 2. 3. 0 4. 0 0\\n'; "
                    "sleep 3; } > deck.dat & } && ASAN_OPTIONS=verify_asan_link_order=0 stdbuf -oL " PNGEN_BINARY
                    " deck.dat < /dev/null > out.txt & pid=$!; sleep 1; kill -9 $pid; wait";
  shell(cmd);
  EXPECT_NE(dir.read("out.txt").find("** Opening output file [deck.qst] ...\n"), std::string::npos)
      << dir.read("out.txt");
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"deck.dat", "out.txt"}));
}

TEST(RealFiles, LargeModelLeavesNoScratchFile) {
  // 5000 nodes do not fit the standard buffer: the node records wait in a
  // scratch file beside the model while the special-node records go first.
  TempDir dir;
  std::string d = "SCRATCH\n 5000    0    0\n";
  for (int i = 1; i <= 5000; ++i) d += std::to_string(i) + (i % 3 ? " 0" : " 2") + " 0 0 0 0 0 1. 2. 3. 0 4. 0 0\n";
  dir.write("deck.dat", d + "\n\n");
  EXPECT_EQ(shell("cd " + dir.path.string() + " && " PNGEN_BINARY " deck.dat > out.txt"), 0);
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"deck.dat", "deck.qst", "out.txt"}));
  EXPECT_EQ(dir.read("deck.qst").size(), 64u + 8 + 1666 * 14 + 5000 * 18 + 8);
  // A malformed number near the end of the node cards ends the run with nothing left.
  dir.write("bad.dat", d.substr(0, d.size() - 10) + "x\n");
  EXPECT_EQ(shell("cd " + dir.path.string() + " && " PNGEN_BINARY " bad.dat > out.txt"), 1);
  EXPECT_NE(dir.read("out.txt").find("Input error at line #5002"), std::string::npos) << dir.read("out.txt");
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"bad.dat", "deck.dat", "deck.qst", "out.txt"}));
}
