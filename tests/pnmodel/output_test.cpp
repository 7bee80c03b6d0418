// pnmodel's output files: a new file takes the older one's place only once it
// is complete; where no unnamed file can be made it has a temporary name,
// which every failure and the signals that end a run remove.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "pnmodel/write/output.h"
#include "support/harness.h"

namespace fs = std::filesystem;
using pngen::pnmodel::FdBuf;

namespace {

struct TempDir {
  fs::path path;
  TempDir() {
    char tmpl[] = "/tmp/pnmodel-out-XXXXXX";
    path = ::mkdtemp(tmpl);
  }
  ~TempDir() { fs::remove_all(path); }
};

/// The names in `dir`, sorted.
std::vector<std::string> names(const fs::path& dir) {
  std::vector<std::string> v;
  for (const auto& e : fs::directory_iterator(dir)) v.push_back(e.path().filename().string());
  std::sort(v.begin(), v.end());
  return v;
}

int mode_of(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return static_cast<int>(st.st_mode & 07777);
}

void write_file(const fs::path& p, const std::string& bytes, int mode) {
  std::ofstream(p, std::ios::binary) << bytes;
  ::chmod(p.c_str(), static_cast<mode_t>(mode));
}

}  // namespace

TEST(PnmodelOutput, ReplacesTheOlderFileOnlyOnCommit) {
  for (const bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed" : "named");
    TempDir dir;
    const fs::path old = dir.path / "old.vtu";
    write_file(old, "old", 0600);
    {
      FdBuf buf(-1);
      ASSERT_TRUE(buf.open(old.string(), unnamed));
      EXPECT_TRUE(buf.replacing());
      std::ostream os(&buf);
      os << std::string(100000, 'n');
      os.flush();
      const auto during = names(dir.path);
      if (unnamed) {
        EXPECT_EQ(during, std::vector<std::string>{"old.vtu"});
      } else {
        // ".old.vtu.XXXXXXXX.tmp": the older file's name, eight hex digits.
        ASSERT_EQ(during.size(), 2u);
        EXPECT_EQ(during[0].size(), 21u) << during[0];
        EXPECT_EQ(during[0].rfind(".old.vtu.", 0), 0u) << during[0];
        EXPECT_TRUE(during[0].ends_with(".tmp")) << during[0];
      }
      EXPECT_EQ(pngen::test::read_file(old), "old");
    }  // given up without commit()
    EXPECT_EQ(names(dir.path), std::vector<std::string>{"old.vtu"});
    EXPECT_EQ(pngen::test::read_file(old), "old");
    {
      FdBuf buf(-1);
      ASSERT_TRUE(buf.open(old.string(), unnamed));
      std::ostream os(&buf);
      os << "new";
      EXPECT_TRUE(buf.commit());
    }
    EXPECT_EQ(names(dir.path), std::vector<std::string>{"old.vtu"});
    EXPECT_EQ(pngen::test::read_file(old), "new");
    EXPECT_EQ(mode_of(old), 0600);
  }
}

TEST(PnmodelOutput, TemporaryNameOfTheLongestName) {
  TempDir dir;
  const std::string name = std::string(251, 'n') + ".vtu";  // 255 characters
  write_file(dir.path / name, "old", 0644);
  FdBuf buf(-1);
  ASSERT_TRUE(buf.open((dir.path / name).string(), false)) << pngen::pnmodel::error_text(buf.error());
  std::ostream os(&buf);
  os << "new";
  os.flush();
  EXPECT_EQ(names(dir.path).size(), 2u);
  EXPECT_TRUE(buf.commit());
  EXPECT_EQ(names(dir.path), std::vector<std::string>{name});
  EXPECT_EQ(pngen::test::read_file(dir.path / name), "new");
}

TEST(PnmodelOutput, SignalRemovesTheNamedTemporaryFile) {
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    TempDir dir;
    const fs::path old = dir.path / "old.vtu";
    write_file(old, "old", 0644);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
      // Half an export: some bytes under the temporary name, then the signal.
      ::close(ready[0]);
      FdBuf buf(-1);
      if (!buf.open(old.string(), false)) ::_exit(3);
      std::ostream os(&buf);
      os << std::string(100000, 'n');
      os.flush();
      if (::write(ready[1], "x", 1) != 1) ::_exit(4);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);
    EXPECT_EQ(names(dir.path).size(), 2u);
    ::kill(pid, sig);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "status " << status;
    EXPECT_EQ(names(dir.path), std::vector<std::string>{"old.vtu"});
    EXPECT_EQ(pngen::test::read_file(old), "old");
  }
}

#ifdef PNMODEL_BINARY

namespace {

/// A SHORT model of `n` nodes and `cases` load cases, one load in each: its
/// export carries n x cases load vectors, enough bytes to take a while.
std::string loaded_model(int n, int cases) {
  char line[96];
  std::snprintf(line, sizeof line, "%5d%5d%5d\n", n, 0, cases);
  std::string d = std::string("LOADED\n") + line;
  for (int i = 1; i <= n; ++i) {
    std::snprintf(line, sizeof line, "%d 0 0 0 1 1 1 %d.5 %d.25 %d. 0 %d.%s\n", i, i, i % 17, i % 3, 20 + i % 7,
                  i == 1 ? " 0 0" : "");
    d += line;
  }
  for (int c = 1; c <= cases; ++c) {
    std::snprintf(line, sizeof line, "%5d%5d%10.3f\n", 1 + c * 7 % n, c, 1.0 + c);
    d += line;
  }
  d += "\n";
  for (int c = 1; c <= cases; ++c) d += "       1.0\n";
  d += "\n";
  const pngen::test::Result r = pngen::test::convert(d);
  EXPECT_TRUE(r.has_model) << r.out.substr(0, 2000);
  return r.model;
}

/// Bytes in the largest file that the process `pid` has open in `dir`.
std::uintmax_t writing_in(pid_t pid, const fs::path& dir) {
  std::error_code ec;
  const std::string prefix = dir.string() + "/";
  std::uintmax_t most = 0;
  for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    const auto target = fs::read_symlink(e.path(), ec);
    struct stat st {};
    if (!ec && target.string().rfind(prefix, 0) == 0 && ::stat(e.path().c_str(), &st) == 0)
      most = std::max<std::uintmax_t>(most, static_cast<std::uintmax_t>(st.st_size));
  }
  return most;
}

}  // namespace

TEST(PnmodelOutput, TerminatedExportLeavesTheOlderFile) {
  TempDir dir;
  std::ofstream(dir.path / "big.qst", std::ios::binary) << loaded_model(10000, 100);
  write_file(dir.path / "old.vtu", "old", 0644);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.path.c_str()) != 0) ::_exit(99);
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    ::execl(PNMODEL_BINARY, "pnmodel", "vtk", "--ascii", "big.qst", "old.vtu", static_cast<char*>(nullptr));
    ::_exit(98);
  }
  // Sent once the export has written a megabyte (of some 30): the input is
  // mapped and closed before, so the one file open in the folder is the output.
  bool sent = false;
  int status = 0;
  while (!sent) {
    if (::waitpid(pid, &status, WNOHANG) == pid) break;
    if (writing_in(pid, dir.path) > (1u << 20)) {
      ::kill(pid, SIGTERM);
      sent = true;
    }
  }
  EXPECT_EQ(names(dir.path), (std::vector<std::string>{"big.qst", "old.vtu"}));
  if (!sent) GTEST_SKIP() << "the export ended before it could be interrupted";
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
  EXPECT_EQ(names(dir.path), (std::vector<std::string>{"big.qst", "old.vtu"}));
  const std::string left = pngen::test::read_file(dir.path / "old.vtu");
  EXPECT_TRUE(left == "old") << "the older output now holds " << left.size() << " bytes";
}

#endif
