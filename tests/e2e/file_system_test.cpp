// The program on real file systems and in scripts: each case sets up a
// folder, runs one command line, and checks the exit status, a message and
// every file left afterwards with its bytes and mode.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "driver/posix_system.h"
#include "driver/program.h"
#include "support/harness.h"

namespace fs = std::filesystem;
using pngen::test::hex;

namespace {

/// A one-node deck and its SHORT model, worked out field by field.
const std::string kDeck = "T\n    1    0    0\n1 0 0 0 0 0 0 1. 2. 3. 0 4. 0 0\n\n\n";
const std::string kModel =
    hex("40 00 14 00 10 00 02 00"                                // len 64, version 20, ghlen 16, txtlen 2
        "00 00 01 00 00 00 00 00"                                // nsnodes 0, nnodes 1, ngroups 0, nlcase 0
        "00 00 00 00 05 00 00 00"                                // nfmlc 0, flaux 0, dview 5 (no groups), nfreq 0
        "80 00 00 00 00 00 00 00"                                // flags 128 (minb 0), ndyn 0, nad 0, keqb 0
        "00 00 33 33 c1 43"                                      // nrsc 0, grav 386.4
        "00 00 00 00 00 00 00 00 00 00 00 00"                    // xref
        "3f 00 06 00 54 00 00 00"                                // bcmask 63, idmax 6, lchoff 84 (64 + 2 + 18)
        "00 00 00 00 00 00"                                      // runid 0, ll 0
        "54 00"                                                  // the title and its terminator
        "00 00 80 3f 00 00 00 40 00 00 40 40 00 00 00 00 80 40"  // node 1 at (1, 2, 3), codes 0, temperature 4
        "00 00 00 00 00 00 00 00");                              // end record
/// The same deck with the analysis code NDYN 10 (a .qtt model).
const std::string kDeck10 = "T\n    1    0    0    0   10\n1 0 0 0 0 0 0 1. 2. 3. 0 4. 0 0\n\n\n";

struct TempDir {
  fs::path path;
  TempDir() {
    char tmpl[] = "/tmp/pngen-fs-XXXXXX";
    path = mkdtemp(tmpl);
    fs::permissions(path, fs::perms::all);  // open to the unprivileged user of the protected-file case
  }
  ~TempDir() { fs::remove_all(path); }
  std::string read(const std::string& name) const {
    std::ifstream in(path / name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
};

/// One file left afterwards: its mode and bytes, or where a link points.
struct Entry {
  int mode = 0;
  std::string bytes;  ///< contents of a file, target of a link
  bool link = false;
  bool operator==(const Entry&) const = default;
};
using Tree = std::map<std::string, Entry>;

std::ostream& operator<<(std::ostream& os, const Tree& t) {
  for (const auto& [name, e] : t)
    os << "\n  " << name << (e.link ? " -> " + e.bytes : "") << " mode " << std::oct << e.mode << std::dec << " "
       << (e.link ? 0 : e.bytes.size()) << " bytes";
  return os;
}

/// Every entry under `root` but the console capture, by relative name. Read
/// from inside `root`, as the deepest names are too long with it in front.
Tree tree(const fs::path& root) {
  const fs::path back = fs::current_path();
  fs::current_path(root);
  Tree t;
  for (auto it = fs::recursive_directory_iterator("."); it != fs::recursive_directory_iterator(); ++it) {
    const std::string path = it->path().string();
    const std::string name = path.substr(2);
    if (name == "out.txt" || name == "err.txt") continue;
    struct stat st;
    lstat(path.c_str(), &st);
    Entry e;
    e.mode = st.st_mode & 07777;
    if (S_ISLNK(st.st_mode)) {
      e.link = true, e.mode = 0;
      e.bytes = fs::read_symlink(path).string();
    } else if (S_ISREG(st.st_mode)) {
      std::ifstream in(path, std::ios::binary);
      std::stringstream ss;
      ss << in.rdbuf();
      e.bytes = ss.str();
    } else if (S_ISDIR(st.st_mode)) {
      e.mode = -1;  // folders: present, mode not checked
    }
    t[name] = e;
  }
  fs::current_path(back);
  return t;
}

int shell(const std::string& cmd) {
  int rc = std::system(cmd.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

Entry file(const std::string& bytes, int mode = 0644) { return Entry{mode, bytes, false}; }
Entry link(const std::string& target) { return Entry{0, target, true}; }
Entry folder() { return Entry{-1, "", false}; }

std::string name_of(std::size_t n, char c = 'm') { return std::string(n, c); }

/// A relative folder path of `n` characters (components of at most 200).
std::string deep_folder(std::size_t n) {
  std::string p;
  while (p.size() < n) {
    std::size_t k = std::min<std::size_t>(200, n - p.size());
    if (!p.empty()) {
      p += '/';
      if (k > 1) --k;
    }
    p += std::string(k, 'd');
  }
  return p;
}

struct FsCase {
  const char* name;
  std::string setup;    ///< shell commands run in the folder first (the deck is in deck.dat)
  std::string command;  ///< run in the folder; PNGEN is the program
  int status;
  std::string message;   ///< text the console output or standard error holds
  Tree after;            ///< every file afterwards
  bool as_user = false;  ///< the case needs AS_USER to be another user (it runs only as root)
};

}  // namespace

TEST(FileSystem, CasesLeaveTheFilesTheyShould) {
  const std::string m242 = name_of(238), m255 = name_of(251);  // names of 242 and 255 characters with .qst
  // A model's path of PATH_MAX - 10 characters: too short for the usual temporary name beside it.
  const std::string deep = deep_folder(PATH_MAX - 30);
  const std::string deep_model = deep + "/" + name_of(PATH_MAX - 10 - deep.size() - 1 - 4) + ".qst";
  const std::string deep_deck = deep_model.substr(0, deep_model.size() - 4) + ".dat";
  Tree deep_tree;
  {
    std::string p;
    for (std::size_t at = 0; (at = deep.find('/', at + 1)) != std::string::npos;)
      deep_tree[deep.substr(0, at)] = folder();
    deep_tree[deep] = folder();
    deep_tree[deep_deck] = file(kDeck);
    deep_tree[deep_model] = file(kModel);
  }
  const FsCase cases[] = {
      {"deck named like its model",
       "mv deck.dat model.qst",
       "PNGEN model.qst",
       1,
       "\a\a   Cannot open output file\n",
       {{"model.qst", file(kDeck)}}},
      {"deck named .qst",
       "mv deck.dat .qst",
       "PNGEN .qst",
       1,
       "   .qst: it would replace the deck; name the model with --output=FILE\n",
       {{".qst", file(kDeck)}}},
      {"NDYN 10 deck named run.qtt",
       "printf '" + kDeck10.substr(0, 28) + "\\n' > run.qtt && rm deck.dat",
       "PNGEN run.qtt",
       1,
       "Cannot open output file",
       {{"run.qtt", file(kDeck10.substr(0, 28) + "\n")}}},
      {"deck reached through sub/..",
       "mkdir sub && mv deck.dat model.qst",
       "PNGEN sub/../model.qst",
       1,
       "Cannot open output file",
       {{"model.qst", file(kDeck)}, {"sub", folder()}}},
      {"deck a link named like its model",
       "mv deck.dat data && ln -s data model.qst",
       "PNGEN model.qst",
       1,
       "Cannot open output file",
       {{"data", file(kDeck)}, {"model.qst", link("data")}}},
      {"--output names the deck",
       "",
       "PNGEN -o deck.dat deck.dat",
       1,
       "Cannot open output file",
       {{"deck.dat", file(kDeck)}}},
      {"standard input redirected from the model's name",
       "mv deck.dat m.qst",
       "PNGEN -o m.qst - < m.qst",
       1,
       "Cannot open output file",
       {{"m.qst", file(kDeck)}}},
      {"hard link of the deck as model",
       "ln deck.dat deck.qst",
       "PNGEN deck.dat",
       1,
       "Cannot open output file",
       {{"deck.dat", file(kDeck)}, {"deck.qst", file(kDeck)}}},
      {"private older model",
       "echo OLD > deck.qst && chmod 600 deck.qst",
       "PNGEN deck.dat",
       0,
       "** Output file name   = deck.qst\n",
       {{"deck.dat", file(kDeck)}, {"deck.qst", file(kModel, 0600)}}},
      {"write-protected older model",
       "echo OLD > deck.qst && chmod 444 deck.qst",
       "AS_USER PNGEN deck.dat",
       1,
       "   deck.qst: Permission denied\n",
       {{"deck.dat", file(kDeck)}, {"deck.qst", file("OLD\n", 0444)}}},
      {"linked older model",
       "mkdir shared && echo OLD > shared/m.qst && chmod 640 shared/m.qst && "
       "ln -s shared/m.qst deck.qst",
       "PNGEN deck.dat",
       0,
       "Output file name",
       {{"deck.dat", file(kDeck)},
        {"deck.qst", link("shared/m.qst")},
        {"shared", folder()},
        {"shared/m.qst", file(kModel, 0640)}}},
      {"dangling link as older model",
       "ln -s made.qst deck.qst",
       "PNGEN deck.dat",
       0,
       "Output file name",
       {{"deck.dat", file(kDeck)}, {"deck.qst", link("made.qst")}, {"made.qst", file(kModel)}}},
      {"model named 242 characters",
       "mv deck.dat " + m242 + ".dat",
       "PNGEN " + m242 + ".dat",
       0,
       "Output file name",
       {{m242 + ".dat", file(kDeck)}, {m242 + ".qst", file(kModel)}}},
      {"model named 255 characters",
       "mv deck.dat " + m255 + ".dat",
       "PNGEN " + m255 + ".dat",
       0,
       "Output file name",
       {{m255 + ".dat", file(kDeck)}, {m255 + ".qst", file(kModel)}}},
      {"model path near PATH_MAX", "mkdir -p " + deep + " && mv deck.dat " + deep_deck, "PNGEN " + deep_deck, 0,
       "Output file name", deep_tree},
      // Standard input that is not a terminal answers no prompt after a deck that cannot be opened.
      {"missing deck, end of input",
       "rm deck.dat",
       "PNGEN nosuch.dat < /dev/null",
       1,
       "\a\a   Input file [nosuch.dat] does not exist\n\n!!!!!!!!!!!!!!!!!!!!!!!!!!!!\nProgram aborted due to error\n",
       {}},
      {"missing deck, a blank line on a pipe",
       "rm deck.dat",
       "printf '\\n' | PNGEN nosuch.dat",
       1,
       "\a\a   Input file [nosuch.dat] does not exist\n\n!!!!",
       {}},
      {"missing deck, standard input left unread",
       "",
       "printf 'deck.dat\\n' | { PNGEN nosuch.dat; s=$?; cat > rest.txt; exit $s; }",
       1,
       "   Standard input is not a terminal: no other name is asked for\n",
       {{"deck.dat", file(kDeck)}, {"rest.txt", file("deck.dat\n")}}},
      {"/dev/stdin that cannot be opened",
       "",
       "cat deck.dat | AS_USER PNGEN /dev/stdin",
       1,
       "\a\a   Input file [/dev/stdin] cannot be opened: Permission denied\n\n!!!!",
       {{"deck.dat", file(kDeck)}},
       true},
      {"deck is a folder",
       "mkdir dir.dat",
       "PNGEN dir.dat < /dev/null",
       1,
       "\a\a   Input file [dir.dat] cannot be opened: Is a directory\n",
       {{"deck.dat", file(kDeck)}, {"dir.dat", folder()}}},
      {"deck name too long",
       "",
       "PNGEN " + name_of(256) + ".dat < /dev/null",
       1,
       "   Input file [" + name_of(256) + ".dat] cannot be opened: File name too long\n",
       {{"deck.dat", file(kDeck)}}},
      {"deck not readable",
       "chmod 200 deck.dat",
       "AS_USER PNGEN deck.dat < /dev/null",
       1,
       "\a\a   Input file [deck.dat] cannot be opened: Permission denied\n\n!!!!",
       {{"deck.dat", file(kDeck, 0200)}}},
      {"prompt fed 1 MB without a line end",
       "",
       "head -c 1048576 /dev/zero | tr '\\0' a | PNGEN",
       1,
       ">> \a\a   Input file name longer than 4095 characters\n",
       {{"deck.dat", file(kDeck)}}},
      {"file size limit",
       "awk 'BEGIN { print \"T\"; print \"20000    0    0\"; for (i = 1; i <= 20000; ++i) "
       "print i \" 0 0 0 0 0 0 1. 2. 3. 0 4. 0 0\" }' > deck.dat && echo OLD > deck.qst",
       "bash -c 'ulimit -f 100; exec PNGEN deck.dat /l'",
       1,
       "\a\a   Cannot write output file\n",
       {{"deck.dat", file("")}, {"deck.qst", file("OLD\n")}}},
      {"deck on standard input",
       "",
       "PNGEN -o m.qst - < deck.dat",
       0,
       "** Output file name   = m.qst\n",
       {{"deck.dat", file(kDeck)}, {"m.qst", file(kModel)}}},
      {"deck on a pipe",
       "",
       "cat deck.dat | PNGEN --output=m.qst -",
       0,
       "Output file name",
       {{"deck.dat", file(kDeck)}, {"m.qst", file(kModel)}}},
      {"deck on a FIFO",
       "mv deck.dat real && mkfifo deck.dat",
       "{ cat real > deck.dat & } && PNGEN deck.dat",
       0,
       "Output file name",
       {{"deck.dat", Entry{0644, "", false}}, {"deck.qst", file(kModel)}, {"real", file(kDeck)}}},
      {"a model on /dev/null", "", "PNGEN -o /dev/null deck.dat", 0, "Output file name", {{"deck.dat", file(kDeck)}}},
      {"a model on a full disk",
       "",
       "PNGEN -o /dev/full deck.dat",
       1,
       "\a\a   Cannot write output file\n\n!!!!!!!!!!!!!!!!!!!!!!!!!!!!\nProgram aborted due to error\n",
       {{"deck.dat", file(kDeck)}}},
      {"the reason of a failed write",
       "awk 'BEGIN { print \"T\"; print \"20000    0    0\"; for (i = 1; i <= 20000; ++i) "
       "print i \" 0 0 0 0 0 0 1. 2. 3. 0 4. 0 0\" }' > deck.dat && echo OLD > deck.qst",
       "bash -c 'ulimit -f 100; exec PNGEN deck.dat /l' > /dev/null",
       1,
       "pngen: cannot write deck.qst: File too large\n",
       {{"deck.dat", file("")}, {"deck.qst", file("OLD\n")}}},
  };
  const bool root = geteuid() == 0;
  for (const auto& c : cases) {
    if (c.as_user && !root) continue;
    TempDir dir;
    std::ofstream(dir.path / "deck.dat", std::ios::binary) << kDeck;
    fs::permissions(dir.path / "deck.dat", fs::perms(0644));
    std::string cmd = c.command;
    auto put = [&](const std::string& key, const std::string& value) {
      for (std::size_t at; (at = cmd.find(key)) != std::string::npos;) cmd.replace(at, key.size(), value);
    };
    // The protected file is writable for root, so that case runs as an ordinary user.
    put("AS_USER ", root ? "setpriv --reuid=nobody --regid=nogroup --clear-groups " : "");
    put("PNGEN", PNGEN_BINARY);
    ASSERT_EQ(shell("cd " + dir.path.string() + " && umask 022 && " + c.setup + (c.setup.empty() ? "true" : "")), 0)
        << c.name;
    int status = shell("cd " + dir.path.string() + " && umask 022 && " + cmd + " > out.txt 2> err.txt");
    std::string out = dir.read("out.txt") + dir.read("err.txt");
    EXPECT_EQ(status, c.status) << c.name << "\n" << out;
    EXPECT_NE(out.find(c.message), std::string::npos) << c.name << "\n" << out;
    Tree want = c.after, got = tree(dir.path);
    if (std::string(c.name) == "file size limit" || std::string(c.name) == "the reason of a failed write")
      got["deck.dat"].bytes.clear();  // the deck is big; its bytes do not matter
    EXPECT_EQ(got, want) << c.name << "\ngot:" << got << "\nwant:" << want;
  }
}

TEST(FileSystem, DeckOnAPipeOf30MB) {
  // 99999 node cards filled to 253 characters and blank lines after them:
  // far more than the reader holds, so the second reading of the node cards
  // comes from the spool's file.
  TempDir dir;
  const std::string make =
      "awk 'BEGIN { print \"PIPE\"; print \"99999    0    0\"; "
      "for (i = 1; i <= 99999; ++i) printf \"%-253s\\n\", i \" 0 0 0 0 0 0 1. 2. 3. 0 4. 0 0\"; "
      "for (i = 0; i < 5000000; ++i) print \"\" }'";
  const std::string cd = "cd " + dir.path.string() + " && ";
  ASSERT_EQ(shell(cd + make + " > deck.dat"), 0);
  ASSERT_GT(fs::file_size(dir.path / "deck.dat"), 30'000'000u);
  EXPECT_EQ(shell(cd + make + " | " PNGEN_BINARY " /l -o pipe.qst - > out.txt"), 0) << dir.read("out.txt");
  EXPECT_EQ(shell(cd + "mkfifo fifo.dat && { " + make + " > fifo.dat & } && " PNGEN_BINARY " /l fifo.dat > out.txt"), 0)
      << dir.read("out.txt");
  // Where TMPDIR does not exist, the spool goes beside the model.
  EXPECT_EQ(shell(cd + make + " | TMPDIR=/nonexistent " PNGEN_BINARY " /l -o memory.qst - > out.txt"), 0)
      << dir.read("out.txt");
  EXPECT_EQ(shell(cd + PNGEN_BINARY " /l deck.dat > out.txt"), 0) << dir.read("out.txt");
  const std::string model = dir.read("deck.qst");
  EXPECT_EQ(model.size(), 84u + 5 + 99999 * 18 + 8);  // header, "PIPE" and its terminator, nodes, end record
  EXPECT_TRUE(dir.read("pipe.qst") == model);
  EXPECT_TRUE(dir.read("fifo.qst") == model);
  EXPECT_TRUE(dir.read("memory.qst") == model);
}

namespace {

/// Runs the program in a child process on a PosixSystem that writes model
/// files under a temporary name, as where no unnamed file can be made.
/// `while_running` is called in the parent with the child's id.
int run_named(const fs::path& dir, std::vector<std::string> args, const std::function<void(pid_t)>& while_running) {
  pid_t pid = fork();
  if (pid == 0) {
    int out = ::open((dir / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1), dup2(out, 2);
    if (chdir(dir.c_str()) != 0) _exit(99);
    pngen::PosixSystem sys(false);
    _exit(pngen::run_program(args, sys));
  }
  while_running(pid);
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

/// Waits until a file other than `known` appears in `dir`; @return : its name.
std::string wait_for_new_file(const fs::path& dir, const std::vector<std::string>& known) {
  for (int i = 0; i < 500; ++i) {
    for (const auto& e : fs::directory_iterator(dir)) {
      std::string n = e.path().filename().string();
      if (std::find(known.begin(), known.end(), n) == known.end()) return n;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return {};
}

}  // namespace

TEST(FileSystem, SignalRemovesTheNamedTemporaryFile) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    TempDir dir;
    ASSERT_EQ(mkfifo((dir.path / "deck.dat").c_str(), 0644), 0);
    std::string temporary;
    int status = run_named(dir.path, {"pngen", "deck.dat"}, [&](pid_t pid) {
      // The deck stops in the middle of its node cards, so the run waits inside its model file.
      int fd = ::open((dir.path / "deck.dat").c_str(), O_WRONLY);
      const std::string part = "T\n    3    0    0\n1 0 0 0 0 0 0 1. 2. 3. 0 4. 0 0\n";
      EXPECT_EQ(::write(fd, part.data(), part.size()), static_cast<ssize_t>(part.size()));
      temporary = wait_for_new_file(dir.path, {"deck.dat", "out.txt"});
      kill(pid, sig);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      ::close(fd);
    });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << sig << " status " << status;
    EXPECT_EQ(temporary.rfind(".deck.qst.", 0), 0u) << temporary;
    EXPECT_EQ(tree(dir.path), (Tree{{"deck.dat", Entry{0644, "", false}}})) << sig;
  }
}

TEST(FileSystem, NamedTemporaryFileFitsLongNames) {
  const std::string m255 = name_of(251), m242 = name_of(238);
  for (const std::string& base : {m242, m255, std::string("a")}) {
    TempDir dir;
    std::ofstream(dir.path / (base + ".dat"), std::ios::binary) << kDeck;
    fs::permissions(dir.path / (base + ".dat"), fs::perms(0644));
    int status = run_named(dir.path, {"pngen", base + ".dat"}, [](pid_t) {});
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << base.size() << "\n" << dir.read("out.txt");
    EXPECT_EQ(tree(dir.path), (Tree{{base + ".dat", file(kDeck)}, {base + ".qst", file(kModel)}})) << base.size();
  }
  {
    // A model's path of PATH_MAX - 10 characters.
    TempDir dir;
    const std::string deep = deep_folder(PATH_MAX - 30);
    const std::string model = deep + "/" + name_of(PATH_MAX - 10 - deep.size() - 1 - 4) + ".qst";
    const std::string deck = model.substr(0, model.size() - 4) + ".dat";
    ASSERT_EQ(shell("cd " + dir.path.string() + " && mkdir -p " + deep +
                    " && printf 'T\\n    1    0    0\\n"
                    "1 0 0 0 0 0 0 1. 2. 3. 0 4. 0 0\\n\\n\\n' > " +
                    deck),
              0);
    int status = run_named(dir.path, {"pngen", deck}, [](pid_t) {});
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << dir.read("out.txt");
    Tree t = tree(dir.path);
    EXPECT_EQ(t[deck], file(kDeck));
    EXPECT_EQ(t[model], file(kModel));
    std::size_t files = 0;
    for (const auto& [name, e] : t) files += e.mode != -1;
    EXPECT_EQ(files, 2u);
  }
  // A one-character model name: the temporary name is no longer than it.
  TempDir dir;
  std::ofstream(dir.path / "deck.dat", std::ios::binary) << kDeck;
  fs::permissions(dir.path / "deck.dat", fs::perms(0644));
  int status = run_named(dir.path, {"pngen", "-o", "m", "deck.dat"}, [](pid_t) {});
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << dir.read("out.txt");
  EXPECT_EQ(tree(dir.path), (Tree{{"deck.dat", file(kDeck)}, {"m", file(kModel)}}));
}

namespace {

/// A deck of `nodes` node cards filled to 253 characters, then one load
/// card, the multiplier cards and the reference point card (120, 120, 72),
/// which comes last: a deck cut anywhere in its last card still reads.
std::string padded_deck(int nodes) {
  std::string d = "PIPE\n" + std::to_string(nodes) + ",0,1\n";
  char card[300];
  for (int i = 1; i <= nodes; ++i) {
    std::snprintf(card, sizeof card, "%-253s\n", (std::to_string(i) + " 0 0 0 0 0 0 1. 2. 3. 0 4. 0 0").c_str());
    d += card;
  }
  return d + "1,1,5.0,0,0,0,0,0\n\n       1.0\n     120.0     120.0      72.0\n";
}

/// Runs the program in a child process whose standard input is a pipe that
/// another child fills with `deck`, on a PosixSystem set up by `prepare`
/// (in the child), in `dir` with TMPDIR set to `tmpdir` (unset when empty).
/// Standard output goes to out.txt, standard error to err.txt. @return : the exit status, or -1.
int run_piped(const fs::path& dir, const std::string& deck, std::vector<std::string> args, const std::string& tmpdir,
              const std::function<void(pngen::PosixSystem&)>& prepare = {}) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  const pid_t writer = fork();
  if (writer == 0) {
    ::close(fds[0]);
    for (std::size_t at = 0; at < deck.size();) {
      const ssize_t w = ::write(fds[1], deck.data() + at, deck.size() - at);
      if (w <= 0) _exit(0);  // the reader is gone
      at += static_cast<std::size_t>(w);
    }
    _exit(0);
  }
  const pid_t pid = fork();
  if (pid == 0) {
    ::close(fds[1]);
    dup2(fds[0], 0);
    int out = ::open((dir / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = ::open((dir / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1), dup2(err, 2);
    if (chdir(dir.c_str()) != 0) _exit(99);
    if (tmpdir.empty())
      ::unsetenv("TMPDIR");
    else
      ::setenv("TMPDIR", tmpdir.c_str(), 1);
    pngen::PosixSystem sys;
    if (prepare) prepare(sys);
    args.insert(args.begin(), "pngen");
    const int rc = pngen::run_program(args, sys);
    std::fflush(stdout);
    _exit(rc);
  }
  ::close(fds[0]);
  ::close(fds[1]);
  int status = 0, ignored = 0;
  waitpid(pid, &status, 0);
  waitpid(writer, &ignored, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const char* const kAbortFrame =
    "\n!!!!!!!!!!!!!!!!!!!!!!!!!!!!\nProgram aborted due to error\n!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n\a\a";

}  // namespace

TEST(FileSystem, DeckOnAPipeIsNeverCutShort) {
  // 50 000 node cards: 12.7 MB, more than the 8 MiB the spool holds in memory.
  const std::string deck = padded_deck(50000);
  ASSERT_GT(deck.size(), 12'600'000u);
  TempDir dir;
  const std::string d = dir.path.string();
  std::ofstream(dir.path / "deck.dat", std::ios::binary) << deck;
  ASSERT_EQ(shell("cd " + d + " && " PNGEN_BINARY " -o whole.qst deck.dat > /dev/null"), 0);
  const std::string model = dir.read("whole.qst");
  // The reference point (120, 120, 72) in the header.
  ASSERT_NE(model.find(hex("00 00 f0 42 00 00 f0 42 00 00 90 42")), std::string::npos);

  struct Case {
    const char* name;
    std::string tmpdir;
    std::function<void(pngen::PosixSystem&)> prepare;
    int status;
    std::string err;  ///< standard error, exactly
  };
  const Case cases[] = {
      {"spool's file fills its disk", d, [](pngen::PosixSystem& s) { s.spool.room = 4'000'000; }, 1,
       "pngen: cannot spool standard input to " + d + ": No space left on device\n"},
      {"spool's file fills its disk in the last card", d,
       [&](pngen::PosixSystem& s) { s.spool.room = deck.size() - 20; }, 1,
       "pngen: cannot spool standard input to " + d + ": No space left on device\n"},
      {"no TMPDIR: beside the model", "", [](pngen::PosixSystem& s) { s.spool.system_temp = "/nonexistent/b"; }, 0, ""},
      {"TMPDIR missing: beside the model", "/nonexistent/a",
       [](pngen::PosixSystem& s) { s.spool.system_temp = "/nonexistent/b"; }, 0, ""},
  };
  for (const auto& c : cases) {
    std::ofstream(dir.path / "m.qst", std::ios::binary) << "OLD\n";
    const int status = run_piped(dir.path, deck, {"-o", "m.qst", "-"}, c.tmpdir, c.prepare);
    const std::string out = dir.read("out.txt");
    EXPECT_EQ(status, c.status) << c.name << "\n" << out << dir.read("err.txt");
    EXPECT_EQ(dir.read("err.txt"), c.err) << c.name;
    if (c.status == 0) {
      EXPECT_TRUE(dir.read("m.qst") == model) << c.name;
    } else {
      EXPECT_EQ(dir.read("m.qst"), "OLD\n") << c.name;
      EXPECT_NE(out.find(kAbortFrame), std::string::npos) << c.name << "\n" << out;
      EXPECT_NE(out.find("\nStop - Program terminated.\n"), std::string::npos) << c.name;
    }
  }
}

TEST(FileSystem, DeckOnAPipeWithoutAnyPlaceToSpool) {
  TempDir dir;
  const auto nowhere = [](pngen::PosixSystem& s) { s.spool.system_temp = "/nonexistent/system"; };
  // The model goes to a device, so there is no model's folder to spool in.
  const std::string large = padded_deck(40000);
  ASSERT_GT(large.size(), std::size_t{9} << 20);
  EXPECT_EQ(run_piped(dir.path, large, {"-o", "/dev/null", "-"}, "/nonexistent/tmp", nowhere), 1);
  EXPECT_EQ(dir.read("err.txt"),
            "pngen: cannot spool standard input: no file can be made in /nonexistent/tmp (No such file or directory) "
            "or /nonexistent/system (No such file or directory)\n"
            "   standard input is held in memory up to 8 MiB only: save a larger deck to a file and name that file "
            "on the command line\n");
  EXPECT_NE(dir.read("out.txt").find(kAbortFrame), std::string::npos) << dir.read("out.txt");
  // A deck the memory holds needs no place on disk.
  const std::string small = padded_deck(20000);
  ASSERT_LT(small.size(), std::size_t{8} << 20);
  EXPECT_EQ(run_piped(dir.path, small, {"-o", "piped.qst", "-"}, "/nonexistent/tmp", nowhere), 0)
      << dir.read("out.txt");
  std::ofstream(dir.path / "small.dat", std::ios::binary) << small;
  ASSERT_EQ(shell("cd " + dir.path.string() + " && " PNGEN_BINARY " small.dat > /dev/null"), 0);
  EXPECT_TRUE(dir.read("piped.qst") == dir.read("small.qst"));
  EXPECT_GT(dir.read("piped.qst").size(), 20000u * 18);
}

TEST(FileSystem, DeckOnAPipeFillsASmallDisk) {
  TempDir dir;
  const std::string d = dir.path.string();
  if (geteuid() != 0 || shell("mkdir " + d + "/small && mount -t tmpfs -o size=12m tmpfs " + d + "/small 2>/dev/null"))
    GTEST_SKIP() << "no 12 MiB tmpfs can be mounted here (needs root)";
  std::ofstream(dir.path / "deck.dat", std::ios::binary) << padded_deck(50000);
  std::ofstream(dir.path / "m.qst", std::ios::binary) << "OLD\n";
  const int status = shell("cd " + d + " && cat deck.dat | TMPDIR=" + d +
                           "/small " PNGEN_BINARY " /l -o m.qst - > out.txt 2> err.txt");
  shell("umount " + d + "/small");
  EXPECT_EQ(status, 1) << dir.read("out.txt");
  EXPECT_EQ(dir.read("err.txt"), "pngen: cannot spool standard input to " + d + "/small: No space left on device\n");
  EXPECT_NE(dir.read("out.txt").find(kAbortFrame), std::string::npos);
  EXPECT_EQ(dir.read("m.qst"), "OLD\n");
}

TEST(FileSystem, DeckOnAPipeUnderAMemoryLimit) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#else
  // 30 MB on a pipe with no TMPDIR: the spool goes beside the model, and
  // 40 MB of address space are enough.
  TempDir dir;
  const std::string cd = "cd " + dir.path.string() + " && ";
  const std::string make =
      "awk 'BEGIN { print \"PIPE\"; print \"99999    0    0\"; "
      "for (i = 1; i <= 99999; ++i) printf \"%-253s\\n\", i \" 0 0 0 0 0 0 1. 2. 3. 0 4. 0 0\"; "
      "for (i = 0; i < 5000000; ++i) print \"\" }'";
  ASSERT_EQ(shell(cd + make + " > deck.dat"), 0);
  ASSERT_EQ(shell(cd + PNGEN_BINARY " /l deck.dat > out.txt"), 0);
  EXPECT_EQ(shell(cd + "bash -c 'ulimit -v 40000; cat deck.dat | TMPDIR=/nonexistent " PNGEN_BINARY
                       " /l -o m.qst - > out.txt 2> err.txt'"),
            0)
      << dir.read("out.txt") << dir.read("err.txt");
  EXPECT_TRUE(dir.read("m.qst") == dir.read("deck.qst"));
  // With too little memory for the spool the run says so and ends as after any error.
  ASSERT_EQ(shell(cd + "echo OLD > m.qst"), 0);
  EXPECT_EQ(shell(cd + "bash -c 'ulimit -v 10000; cat deck.dat | " PNGEN_BINARY " /l -o m.qst - > out.txt 2> err.txt'"),
            1);
  EXPECT_EQ(dir.read("err.txt"), "pngen: out of memory while reading the title and the master control card\n");
  EXPECT_NE(dir.read("out.txt").find(kAbortFrame), std::string::npos) << dir.read("out.txt");
  EXPECT_EQ(dir.read("m.qst"), "OLD\n");
#endif
}

TEST(FileSystem, ControlCharactersOfNamesAndDecksAreEscaped) {
  TempDir dir;
  const std::string cd = "cd " + dir.path.string() + " && ";
  // A title that would retitle the window, and a load card that holds the same past column 80.
  ASSERT_EQ(shell(cd + "printf 'T\\033]0;X\\007\\n    1    0    0\\n1 0 0 0 0 0 0 1. 2. 3. 0 4. 0 0\\n\\n\\n' > t.dat"),
            0);
  ASSERT_EQ(shell(cd + "printf 'T\\n1,0,1\\n1 0 0 0 0 0 0 1. 2. 3. 0 4. 0 0\\n1,1,5.0%73s\\033]0;X\\007\\n\\n"
                       "       1.0\\n       0.0       0.0       0.0\\n' '' > f.dat"),
            0);
  const struct {
    const char* name;
    std::string command;
    int status;
    std::string out, err;  ///< text the console output and standard error hold
  } cases[] = {
      {"a missing deck's name", "PNGEN \"$(printf 'nosuch\\033]0;X\\007.dat')\" < /dev/null", 1,
       "\a\a   Input file [nosuch\\x1b]0;X\\x07.dat] does not exist\n", ""},
      {"an option", "PNGEN \"$(printf -- '--\\033[2J')\" deck.dat", 1, "", "pngen: unknown option --\\x1b[2J\n"},
      {"the title in the account", "PNGEN --explain=1 t.dat", 0, "", "[T\\x1b]0;X\\x07]"},
      {"card text in a pointer", "PNGEN f.dat", 0, "** Output file name   = f.qst\n",
       "pngen: line 4, first load card (centrifugal card or nodal load): \"\\x1b]0;X\\x07\"\n"},
  };
  for (const auto& c : cases) {
    std::string cmd = c.command;
    cmd.replace(cmd.find("PNGEN"), 5, PNGEN_BINARY);
    EXPECT_EQ(shell(cd + cmd + " > out.txt 2> err.txt"), c.status) << c.name;
    const std::string out = dir.read("out.txt"), err = dir.read("err.txt");
    EXPECT_NE(out.find(c.out), std::string::npos) << c.name << "\n" << out;
    EXPECT_NE(err.find(c.err), std::string::npos) << c.name << "\n" << err;
    EXPECT_EQ(out.find('\x1b'), std::string::npos) << c.name << "\n" << out;
    EXPECT_EQ(err.find_first_of("\x1b\a"), std::string::npos) << c.name << "\n" << err;
  }
}

namespace {

/// A free-format deck of n x n x n bricks in one group, with a few loads.
std::string brick_deck(int n) {
  const int p = n + 1;
  std::string d = "Bricks\n" + std::to_string(p * p * p) + ",1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,386.4\n";
  char line[200];
  int id = 0;
  for (int k = 0; k < p; ++k)
    for (int j = 0; j < p; ++j)
      for (int i = 0; i < p; ++i) {
        ++id;
        std::snprintf(line, sizeof line, "%d %d 0 0 1 1 1 %d. %d. %d. 0 20.%s\n", id, k == 0 ? 1 : 0, i, j, k,
                      id == 1 ? " 0 0" : "");
        d += line;
      }
  std::snprintf(line, sizeof line, "5,%d,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n", n * n * n);
  d += line;
  d += "    1 3.000e+07    0.3000    0.2830 6.500e-06 1.150e+07\n";
  for (int r = 1; r <= 5; ++r)
    d += r == 1 ? "    1.0000    0.0000    0.0000    0.0000\n" : "    0.0000    0.0000    0.0000    0.0000\n";
  auto node = [&](int i, int j, int k) { return 1 + i + p * (j + p * k); };
  int e = 0;
  for (int k = 0; k < n; ++k)
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        std::snprintf(line, sizeof line, "%d. %d %d %d %d %d %d %d %d 0 1 0. 0 0 0 0 0. 0. 20.0\n", ++e, node(i, j, k),
                      node(i + 1, j, k), node(i + 1, j + 1, k), node(i, j + 1, k), node(i, j, k + 1),
                      node(i + 1, j, k + 1), node(i + 1, j + 1, k + 1), node(i, j + 1, k + 1));
        d += line;
      }
  d += std::to_string(p * p * p) + ",1,10.0,0,-100.0,0,0,0\n\n    1.0000    0.0000    0.0000    0.0000\n\n";
  return d;
}

}  // namespace

TEST(FileSystem, PnmodelWritersPastTheFileSizeLimit) {
  // Every writer of pnmodel on a model whose outputs pass 1 KiB, under a
  // limit of 1 KiB and with SIGXFSZ as the shell leaves it: a message and
  // status 1, never death by the signal; the older output stays.
  TempDir dir;
  const std::string cd = "cd " + dir.path.string() + " && ";
  std::ofstream(dir.path / "m.dat", std::ios::binary) << brick_deck(4);
  ASSERT_EQ(shell(cd + PNGEN_BINARY " m.dat > /dev/null"), 0);
  const struct {
    const char* command;  ///< PNMODEL's arguments; OUT is the output
    const char* out;
    bool compress = false;
  } cases[] = {
      {"vtk m.qst OUT", "old.vtu"},
      {"vtk --ascii m.qst OUT", "old.vtu"},
      {"vtk --compress m.qst OUT", "old.vtu", true},
      {"vtk --base64 m.qst OUT", "old.vtu"},
      {"vtk m.qst OUT", "old.vtk"},
      {"vtk --ascii m.qst OUT", "old.vtk"},
      {"html m.qst OUT", "old.html"},
      {"html --lint m.qst OUT", "old.html"},
      {"dump m.qst > OUT", "old.txt"},
      {"dump --json m.qst > OUT", "old.txt"},
      {"vtk m.qst - > OUT", "old.vtu"},
  };
  for (const auto& c : cases) {
    std::string cmd = c.command;
    cmd.replace(cmd.find("OUT"), 3, c.out);
    std::ofstream(dir.path / c.out, std::ios::binary) << "old\n";
    const int status =
        shell(cd + "bash -c 'ulimit -c 0; ulimit -f 1; exec " PNMODEL_BINARY " " + cmd + "' 2> err.txt > out.txt");
    const std::string err = dir.read("err.txt");
    if (c.compress && err.find("zlib") != std::string::npos) continue;  // built without zlib
    EXPECT_EQ(status, 1) << cmd << "\n" << err;
    const bool to_stdout = cmd.find('>') != std::string::npos;
    EXPECT_EQ(err, to_stdout ? "pnmodel: cannot write standard output: File too large\n"
                             : "pnmodel: cannot write " + std::string(c.out) + ": File too large\n")
        << cmd;
    if (!to_stdout) { EXPECT_EQ(dir.read(c.out), "old\n") << cmd; }
  }
  for (const auto& e : fs::directory_iterator(dir.path))
    EXPECT_NE(e.path().filename().string()[0], '.') << "a temporary file is left: " << e.path();
}

TEST(FileSystem, PnmodelUnderAMemoryLimit) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#else
  // 216,000 bricks; the limit is what the program needs to start, the file's
  // mapping and 768 KiB: too little for any of these commands, which must
  // say so, end with status 2 and leave the older output.
  TempDir dir;
  const std::string cd = "cd " + dir.path.string() + " && ";
  std::ofstream(dir.path / "m.dat", std::ios::binary) << brick_deck(60);
  ASSERT_EQ(shell(cd + PNGEN_BINARY " m.dat > /dev/null"), 0);
  const auto model_kib = static_cast<long>(fs::file_size(dir.path / "m.qst") / 1024);
  long start_kib = 4096;  // the least address space the program starts in, to 256 KiB
  while (start_kib < (1 << 20) && shell("bash -c 'ulimit -v " + std::to_string(start_kib) +
                                        "; exec " PNMODEL_BINARY " --version' > /dev/null 2>&1") != 0)
    start_kib += 256;
  const std::string limit = std::to_string(start_kib + model_kib + 768);
  const struct {
    const char* command;
    const char* doing;
  } cases[] = {
      {"lint m.qst", "checking the model in"},          {"lint --json m.qst", "checking the model in"},
      {"html m.qst old.html", "writing the page of"},   {"html --lint m.qst old.html", "writing the page of"},
      {"vtk m.qst old.vtu", "writing the VTK grid of"}, {"vtk --compress m.qst old.vtu", "writing the VTK grid of"},
  };
  for (const auto& c : cases) {
    std::ofstream(dir.path / "old.html", std::ios::binary) << "old\n";
    std::ofstream(dir.path / "old.vtu", std::ios::binary) << "old\n";
    const int status = shell(cd + "bash -c 'ulimit -c 0; ulimit -v " + limit + "; exec " PNMODEL_BINARY " " +
                             c.command + "' 2> err.txt > out.txt");
    const std::string err = dir.read("err.txt");
    if (err.find("zlib") != std::string::npos) continue;  // built without zlib
    EXPECT_EQ(status, 2) << c.command << "\n" << err;
    EXPECT_EQ(err, std::string("pnmodel: out of memory while ") + c.doing + " m.qst\n") << c.command;
    EXPECT_EQ(dir.read("old.html"), "old\n") << c.command;
    EXPECT_EQ(dir.read("old.vtu"), "old\n") << c.command;
  }
  for (const auto& e : fs::directory_iterator(dir.path))
    EXPECT_NE(e.path().filename().string()[0], '.') << "a temporary file is left: " << e.path();
#endif
}

TEST(FileSystem, PnmodelOnTrailingBytes) {
  // 3 MB after the end record: dump shows the first and last KiB of them
  // and their count, diff where two such files first differ; nothing holds
  // the bytes as text.
  TempDir dir;
  const std::string cd = "cd " + dir.path.string() + " && ";
  std::ofstream(dir.path / "m.dat", std::ios::binary) << brick_deck(2);
  ASSERT_EQ(shell(cd + PNGEN_BINARY " m.dat > /dev/null"), 0);
  const std::string model = dir.read("m.qst");
  std::string tail(3000000, '\xab');
  tail[0] = '\x01', tail[tail.size() - 1] = '\x02';
  std::ofstream(dir.path / "t.qst", std::ios::binary) << model << tail;
  tail[2000000] = '\x03';
  std::ofstream(dir.path / "u.qst", std::ios::binary) << model << tail;
  const std::string shown = "01" +
                            [] {
                              std::string s;
                              for (int i = 1; i < 1024; ++i) s += " ab";
                              return s;
                            }() +
                            " ... (3000000 bytes; the 2997952 between the first and the last 1024 not shown) ... " +
                            [] {
                              std::string s;
                              for (int i = 1; i < 1024; ++i) s += "ab ";
                              return s;
                            }() +
                            "02";
  ASSERT_EQ(shell(cd + PNMODEL_BINARY " dump t.qst > dump.txt"), 0);
  const std::string dump = dir.read("dump.txt");
  EXPECT_LT(dump.size(), 20000u);
  EXPECT_NE(dump.find(std::to_string(model.size()) +
                      "  BYTES              trailing bytes               bytes=" + shown + "\n"),
            std::string::npos)
      << dump.substr(dump.size() - 300);
  ASSERT_EQ(shell(cd + PNMODEL_BINARY " dump --json t.qst > dump.json"), 0);
  const std::string json = dir.read("dump.json");
  EXPECT_LT(json.size(), 20000u);
  EXPECT_NE(json.find("\"fields\":{\"bytes\":\"" + shown + "\"}}\n"), std::string::npos);
  EXPECT_EQ(shell(cd + PNMODEL_BINARY " diff t.qst u.qst > diff.txt"), 1);
  EXPECT_EQ(dir.read("diff.txt"), "record " + std::to_string(4 + 27 + 1 + 1 + 1 + 8 + 1 + 1 + 1 + 1) +
                                      ": BYTES (trailing bytes) at offset " + std::to_string(model.size()) +
                                      "\n  bytes: first differ at byte 2000000 of 3000000 (offset " +
                                      std::to_string(model.size() + 2000000) + "): ab | 03\n");
}

TEST(FileSystem, PnmodelEscapesControlCharactersOfNames) {
  TempDir dir;
  const std::string cd = "cd " + dir.path.string() + " && ";
  std::ofstream(dir.path / "m.dat", std::ios::binary) << brick_deck(1);
  ASSERT_EQ(shell(cd + PNGEN_BINARY " m.dat > /dev/null && cp m.qst \"$(printf 'a\\033]0;X\\007.qst')\""), 0);
  EXPECT_EQ(shell(cd + PNMODEL_BINARY " info \"$(printf 'no\\033]0;X\\007.qst')\" > out.txt 2> err.txt"), 1);
  EXPECT_EQ(dir.read("err.txt"), "pnmodel: cannot open no\\x1b]0;X\\x07.qst: No such file or directory\n");
  EXPECT_NE(shell(cd + PNMODEL_BINARY " lint \"$(printf 'a\\033]0;X\\007.qst')\" > out.txt 2> err.txt"), 2);
  EXPECT_NE(dir.read("out.txt").find("summary of a\\x1b]0;X\\x07.qst: "), std::string::npos) << dir.read("out.txt");
  EXPECT_EQ(dir.read("out.txt").find('\x1b'), std::string::npos);
  EXPECT_EQ(shell(cd + PNMODEL_BINARY " vtk m.qst \"$(printf 'd\\033[2J/x.vtu')\" > out.txt 2> err.txt"), 1);
  EXPECT_EQ(dir.read("err.txt"), "pnmodel: cannot create d\\x1b[2J/x.vtu: No such file or directory\n");
}
