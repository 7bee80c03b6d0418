// The pnmodel program as a script sees it: its command line, inputs that are
// not model files, outputs that cannot be written or that are the input.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "support/harness.h"

#ifdef PNMODEL_BINARY

using namespace pngen::test;
namespace fs = std::filesystem;

namespace {

// What one shell command left behind. The two texts are whole captures of what reached the
// redirected streams, so output that a command sends elsewhere, such as to /dev/full, doesn't
// appear in them.
struct Ran {
  // An exit status lies in 0..255, so -1 can't equal the status a case expects; it stands for a
  // shell that did not end by a normal exit.
  int status = -1;
  std::string out, err;
};

/// Runs `command` with the shell in `dir`; PNMODEL stands for the program.
Ran shell(const fs::path& dir, std::string command) {
  // The search starts again at the front after each replacement and ends when the word is gone, so
  // the program's path must not itself contain PNMODEL in capitals. The lower-case pnmodel is left
  // alone, because find() tells case apart; 7 is the length of the word replaced.
  for (std::size_t at; (at = command.find("PNMODEL")) != std::string::npos;) command.replace(at, 7, PNMODEL_BINARY);
  // The braces make the redirections cover the whole command line: in "PNMODEL vtk ... && head -c
  // 5 out.vtu" both programs write to .out. A redirection inside the command still wins for its
  // own program. Since cd comes first, .out, .err and the relative names in the cases all lie in
  // `dir`, and the quotes let that path hold blanks.
  const std::string full = "cd '" + dir.string() + "' && { " + command + " ; } >.out 2>.err";
  // system() waits for the shell and returns a wait status, not the exit status itself: on Linux
  // an exit with 2 comes back as 512, which the macros below turn into 2 again.
  const int rc = std::system(full.c_str());
  Ran r;
  r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  r.out = read_file(dir / ".out");
  r.err = read_file(dir / ".err");
  // Both captures must go before the caller looks at the directory: the test takes a name that
  // starts with a dot for a forgotten temporary file, and these two would match.
  fs::remove(dir / ".out");
  fs::remove(dir / ".err");
  return r;
}

/// A sound SHORT model of three nodes and two load cases, made by the converter.
std::string small_model() {
  // The expectations in the table depend on this deck. Its title LOADS is the second line of the
  // legacy .vtk output, its two load cases appear in the message about case 3, and the SHORT form,
  // made because no /l is passed, gives the first dump record its size of 64.
  const Result r =
      convert(deck({"LOADS", "    3    0    2    0  0 0", "1 0 0 0 0 0 0 0.0 0.0 0.0 0 20.0 0 0",
                    "2 0 0 0 0 0 0 1.0 2.0 3.0 0 21.0", "3 0 0 0 0 0 0 1.0 0.0 0.0 0 0.0", "    2    1       5.0",
                    "    3    2                           1.0", "", "       1.0", "       0.0", ""}));
  // A non-fatal check, because the ASSERT macros return without a value and so can't stand in a
  // function that returns a string.
  EXPECT_TRUE(r.has_model) << r.out;
  return r.model;
}

// One row of the table, filled by position, so the order of the fields matters. A row that leaves
// out the last field gets no extra check.
struct CliCase {
  const char* name;
  std::string command;
  // The status of the shell line, hence of the last command that ran in it: after "| tail -1" it
  // is tail's, after "; echo $?" it is echo's. For the program itself the rows tell 2, for a wrong
  // command line or an input that is no regular file, from 1, for a missing or broken model or a
  // failed output.
  int status;
  // Compared over its own length: "640\n" looks at the first four characters, and what follows
  // them is not checked.
  std::string out;  ///< the start of standard output ("" when it must be empty)
  // Left empty beside a nonzero status, it asks merely that the message begin with "pnmodel: ";
  // beside status 0 it demands that nothing was written.
  std::string err;  ///< standard error, exactly
  // Called with the test directory after the streams are compared and before the next row resets
  // it, so it sees the files just as the command left them.
  std::function<void(const fs::path&)> after = {};
};

}  // namespace

// Each row runs in a freshly filled directory and is judged by status, both streams, its own check
// and a search for leftovers. The checks are non-fatal, so one failing row doesn't hide the rows
// after it.
TEST(PnmodelProgram, CommandLineAndFiles) {
  // The process id keeps test processes that run at the same time out of each other's directory.
  // An earlier process may have had the same id, so what it left is removed first; a missing
  // directory is no error there.
  const fs::path dir = fs::temp_directory_path() / ("pnmodel_cli_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "sub");
  const std::string model = small_model();
  std::string broken = model;
  // The end record takes the last 8 bytes of a model, so this leaves 5 of them: the records before
  // it are intact and the fault lies at the very end of the file.
  broken.resize(broken.size() - 3);
  // Rows change files, modes and directories, for example with mkdir pub, which would fail if pub
  // were still there. Building the directory anew makes the rows independent of their order.
  auto reset = [&] {
    fs::remove_all(dir);
    fs::create_directories(dir / "sub");
    // The unnamed stream is closed at the end of the statement, so the bytes are in the file
    // before a command reads it. Binary mode keeps them unchanged.
    std::ofstream(dir / "m.qst", std::ios::binary) << model;
    std::ofstream(dir / "broken.qst", std::ios::binary) << broken;
    std::ofstream(dir / "old.vtu", std::ios::binary) << "old";
    // The target is an absolute path. The link's name shares nothing with the model's, so the row
    // that writes to it passes only if the program compares the files behind the names.
    fs::create_symlink(dir / "m.qst", dir / "link.vtu");
  };
  // Comparing the whole content also catches an output cut to nothing or one holding just the
  // first block that "ulimit -f 1" lets through.
  const auto old_kept = [&](const fs::path& d) {
    EXPECT_EQ(read_file(d / "old.vtu"), "old") << "the older output was changed";
  };
  // 255 characters: the longest name a directory holds, too long for a temporary name made from it.
  const std::string longest = std::string(251, 'n') + ".vtu";
  // The protected file is writable for root, so those cases run as an ordinary user.
  const std::string as_user = ::geteuid() == 0 ? "setpriv --reuid=nobody --regid=nogroup --clear-groups " : "";
  // A prefix for a command: the closing && runs the program only if the whole setup worked. Mode
  // 777 lets another user create files in pub and 644 lets that user read the model; each row then
  // takes away one permission. The older file comes from echo, so it reads "old\n" here and not
  // "old".
  const std::string shared =
      "mkdir pub && chmod 777 pub && cp m.qst pub/ && chmod 644 pub/m.qst && echo old >pub/old.vtu && ";
  // Rows that use it append with >> because the shell would empty the file on a plain > before the
  // program starts. With >> the model stays whole if the program refuses, and a single byte
  // written at its end shows up here.
  const auto model_kept = [&](const fs::path& d) {
    EXPECT_EQ(read_file(d / "m.qst"), model) << "the model was changed";
  };
  // Goes with unknown or misplaced commands, options and operands. Rows with a bad option value or
  // a pair of options that exclude each other also exit with 2 but expect no such line, and the
  // exact comparison keeps the two kinds apart.
  const std::string try_help = "Try 'pnmodel --help' for more information.\n";

  // Some rows rest on system behaviour. Writes to /dev/full fail with "No space left on device".
  // An ignored XFSZ is inherited by the program, so passing the size limit gives a write error
  // instead of a fatal signal; the row without the trap expects the same message, with the status
  // printed by echo. The FIFO needs its reader in the background, since opening it for writing
  // waits for one, and "wait" lets cat finish before head reads the copy.
  const std::vector<CliCase> cases = {
      {"help", "PNMODEL --help", 0, "usage: pnmodel COMMAND", ""},
      {"-h after a verb", "PNMODEL info -h", 0, "usage: pnmodel COMMAND", ""},
      {"version", "PNMODEL --version", 0, "pnmodel ", ""},
      {"no arguments", "PNMODEL", 2, "",
       "usage: pnmodel COMMAND [OPTIONS] FILE...  (commands: info, dump, check, diff, vtk, lint, html)\n" + try_help},
      {"unknown verb", "PNMODEL frobnicate m.qst", 2, "", "pnmodel: unknown command frobnicate\n" + try_help},
      {"unknown option", "PNMODEL info --frob m.qst", 2, "", "pnmodel: unknown option --frob\n" + try_help},
      {"unknown option with a value", "PNMODEL dump --xml=1 m.qst", 2, "",
       "pnmodel: unknown option --xml\n" + try_help},
      {"option of another verb", "PNMODEL info --json m.qst", 2, "",
       "pnmodel: option --json does not apply to info\n" + try_help},
      {"too few operands", "PNMODEL diff m.qst", 2, "", "usage: pnmodel diff A B\n" + try_help},
      {"too many operands", "PNMODEL check m.qst m.qst", 2, "", "usage: pnmodel check FILE\n" + try_help},
      {"option before the file", "PNMODEL dump --json m.qst", 0, "{\"offset\":0,\"size\":64,", ""},
      {"option before the verb", "PNMODEL --json dump m.qst", 0, "{\"offset\":0,\"size\":64,", ""},
      {"option after the file", "PNMODEL dump m.qst --json", 0, "{\"offset\":0,\"size\":64,", ""},
      {"-- ends the options", "PNMODEL check -- m.qst", 0, "m.qst: sound", ""},
      {"a directory", "PNMODEL info sub", 2, "", "pnmodel: cannot read sub: Is a directory\n"},
      {"an endless device", "PNMODEL check /dev/zero", 2, "", "pnmodel: cannot read /dev/zero: not a regular file\n"},
      {"a pipe on standard input", "cat m.qst | PNMODEL info -", 2, "", "pnmodel: cannot read -: not a regular file\n"},
      {"a pipe by name", "cat m.qst | PNMODEL dump /dev/stdin", 2, "",
       "pnmodel: cannot read /dev/stdin: not a regular file\n"},
      {"a file on standard input", "PNMODEL check - < m.qst", 0, "-: sound (SHORT", ""},
      {"a missing file", "PNMODEL check nosuch.qst", 1, "",
       "pnmodel: cannot open nosuch.qst: No such file or directory\n"},
      {"diff of a directory", "PNMODEL diff m.qst sub", 2, "", "pnmodel: cannot read sub: Is a directory\n"},
      {"info to a full disk", "PNMODEL info m.qst >/dev/full", 1, "",
       "pnmodel: cannot write standard output: No space left on device\n"},
      {"dump to a full disk", "PNMODEL dump --json m.qst >/dev/full", 1, "",
       "pnmodel: cannot write standard output: No space left on device\n"},
      {"check to a full disk", "PNMODEL check m.qst >/dev/full", 1, "",
       "pnmodel: cannot write standard output: No space left on device\n"},
      {"diff to a full disk", "PNMODEL diff m.qst broken.qst >/dev/full", 1, "",
       "pnmodel: cannot write standard output: No space left on device\n"},
      {"help to a full disk", "PNMODEL --help >/dev/full", 1, "",
       "pnmodel: cannot write standard output: No space left on device\n"},
      {"vtk to a full disk by name", "PNMODEL vtk m.qst /dev/full", 1, "",
       "pnmodel: cannot write /dev/full: No space left on device\n",
       [](const fs::path&) { EXPECT_TRUE(fs::is_character_file("/dev/full")); }},
      {"vtk to standard output on a full disk", "PNMODEL vtk m.qst - >/dev/full", 1, "",
       "pnmodel: cannot write standard output: No space left on device\n"},
      {"vtk to standard output", "PNMODEL vtk m.qst -", 0,
       "<?xml version=\"1.0\"?>\n<VTKFile type=\"UnstructuredGrid\"", ""},
      {"vtk to a .vtk name: the legacy format", "PNMODEL vtk m.qst out.vtk && head -c 47 out.vtk", 0,
       "# vtk DataFile Version 4.2\nLOADS\nBINARY\nDATASET", ""},
      {"vtk --ascii to a .vtk name", "PNMODEL vtk --ascii m.qst out.vtk && head -c 46 out.vtk", 0,
       "# vtk DataFile Version 4.2\nLOADS\nASCII\nDATASET", ""},
      {"vtk to a .VTK name: the legacy format too", "PNMODEL vtk m.qst OUT.VTK && head -c 26 OUT.VTK", 0,
       "# vtk DataFile Version 4.2", ""},
      {"vtk --compress to a .vtk name", "PNMODEL vtk --compress m.qst out.vtk", 2, "",
       "pnmodel: out.vtk: the legacy .vtk format has no compression; name the output .vtu\n",
       [](const fs::path& d) { EXPECT_FALSE(fs::exists(d / "out.vtk")); }},
      {"vtk to a .vtu name: VTK XML", "PNMODEL vtk m.qst out.vtu && head -c 21 out.vtu", 0, "<?xml version=\"1.0\"?>",
       ""},
      {"vtk of a case the model lacks", "PNMODEL vtk --cases 1,3 m.qst out.vtu", 2, "",
       "pnmodel: --cases: load case 3 is not in the model, which has 2 load cases\n",
       [](const fs::path& d) { EXPECT_FALSE(fs::exists(d / "out.vtu")); }},
      {"vtk onto its input", "PNMODEL vtk m.qst m.qst", 1, "", "pnmodel: 'm.qst' and 'm.qst' are the same file\n",
       model_kept},
      {"vtk onto its input by another name", "PNMODEL vtk m.qst ./sub/../m.qst", 1, "",
       "pnmodel: 'm.qst' and './sub/../m.qst' are the same file\n", model_kept},
      {"vtk onto a link to its input", "PNMODEL vtk m.qst link.vtu", 1, "",
       "pnmodel: 'm.qst' and 'link.vtu' are the same file\n", model_kept},
      {"standard output appended to the input", "PNMODEL info m.qst >>m.qst", 1, "",
       "pnmodel: 'm.qst' and standard output are the same file\n", model_kept},
      {"vtk to standard output appended to the input", "PNMODEL vtk m.qst - >>m.qst", 1, "",
       "pnmodel: 'm.qst' and standard output are the same file\n", model_kept},
      {"vtk of a broken model leaves the old output", "PNMODEL vtk broken.qst old.vtu", 1, "", "",
       [](const fs::path& d) { EXPECT_EQ(read_file(d / "old.vtu"), "old"); }},
      {"vtk with a bad case list", "PNMODEL vtk --cases 2-1 m.qst out.vtu", 2, "", "",
       [](const fs::path& d) { EXPECT_FALSE(fs::exists(d / "out.vtu")); }},
      {"vtk ascii and compressed", "PNMODEL vtk --ascii --compress m.qst out.vtu", 2, "",
       "pnmodel: --ascii and --compress exclude each other\n"},
      {"vtk ascii and base64", "PNMODEL vtk --base64 --ascii m.qst out.vtu", 2, "",
       "pnmodel: --ascii and --base64 exclude each other\n",
       [](const fs::path& d) { EXPECT_FALSE(fs::exists(d / "out.vtu")); }},
      {"vtk --base64 to a .vtk name", "PNMODEL vtk --base64 m.qst out.vtk", 2, "",
       "pnmodel: out.vtk: the legacy .vtk format has no base64 form; name the output .vtu\n",
       [](const fs::path& d) { EXPECT_FALSE(fs::exists(d / "out.vtk")); }},
      {"vtk --base64: appended base64", "PNMODEL vtk --base64 m.qst out.vtu && grep -c 'encoding=\"base64\"' out.vtu",
       0, "1\n", ""},
      {"vtk into a missing directory", "PNMODEL vtk m.qst nodir/out.vtu", 1, "",
       "pnmodel: cannot create nodir/out.vtu: No such file or directory\n"},
      {"html writes one page", "PNMODEL html m.qst out.vtu && head -c 15 out.vtu && grep -c '\"lint\":null' out.vtu", 0,
       "<!DOCTYPE html>1\n", ""},
      {"html --lint carries the findings",
       "PNMODEL html --lint m.qst out.vtu && grep -c '\"lint\":{\"total\":' out.vtu", 0, "1\n", ""},
      {"lint --limit sets a check's limit", "PNMODEL lint --limit poor-shape=2 --limit=warped=1 m.qst | tail -1", 0,
       "load case 2:", ""},
      {"lint --limit of a check without one", "PNMODEL lint --limit node-range=2 m.qst", 2, "",
       "pnmodel: --limit node-range=2: expected NAME=V, NAME a check with a limit (the table of checks in the "
       "README)\n"},
      {"lint --limit without a number", "PNMODEL lint --limit poor-shape=x m.qst", 2, "",
       "pnmodel: --limit poor-shape=x: expected a number after poor-shape=\n"},
      {"html takes no option of another verb", "PNMODEL html --json m.qst out.vtu", 2, "",
       "pnmodel: option --json does not apply to html\n" + try_help},
      {"html to a full disk by name", "PNMODEL html m.qst /dev/full", 1, "",
       "pnmodel: cannot write /dev/full: No space left on device\n"},
      {"html onto its input", "PNMODEL html m.qst m.qst", 1, "", "pnmodel: 'm.qst' and 'm.qst' are the same file\n",
       model_kept},
      {"html of a broken model leaves the old output", "PNMODEL html broken.qst old.vtu", 1, "", "",
       [](const fs::path& d) { EXPECT_EQ(read_file(d / "old.vtu"), "old"); }},
      {"html into a missing directory", "PNMODEL html m.qst nodir/out.html", 1, "",
       "pnmodel: cannot create nodir/out.html: No such file or directory\n"},
      // An older output is replaced only by a complete one, and keeps what its owner set.
      {"vtk over a private older file keeps its mode",
       "chmod 600 old.vtu && PNMODEL vtk m.qst old.vtu && stat -c %a old.vtu && head -c 5 old.vtu", 0, "600\n<?xml",
       ""},
      {"html over a private older file keeps its mode",
       "chmod 640 old.vtu && PNMODEL html m.qst old.vtu && stat -c %a old.vtu && head -c 5 old.vtu", 0, "640\n<!DOC",
       ""},
      {"a new output takes the mode of the umask", "umask 027 && PNMODEL vtk m.qst out.vtu && stat -c %a out.vtu", 0,
       "640\n", ""},
      {"vtk through a symbolic link writes its target",
       "echo old >sub/real.vtu && ln -s sub/real.vtu lnk.vtu && PNMODEL vtk m.qst lnk.vtu && "
       "readlink lnk.vtu && head -c 5 sub/real.vtu",
       0, "sub/real.vtu\n<?xml", ""},
      {"html through a dangling link creates its target",
       "ln -s sub/new.html lnk.html && PNMODEL html m.qst lnk.html && readlink lnk.html && "
       "head -c 5 sub/new.html",
       0, "sub/new.html\n<!DOC", ""},
      {"vtk past the file size limit keeps the older output",
       "trap '' XFSZ && ulimit -f 1 && PNMODEL vtk --ascii m.qst old.vtu", 1, "",
       "pnmodel: cannot write old.vtu: File too large\n", old_kept},
      {"html past the file size limit keeps the older output",
       "trap '' XFSZ && ulimit -f 1 && PNMODEL html m.qst old.vtu", 1, "",
       "pnmodel: cannot write old.vtu: File too large\n", old_kept},
      {"vtk past the file size limit, the signal not ignored, says so",
       "{ ulimit -c 0; ulimit -f 1; PNMODEL vtk --ascii m.qst old.vtu; echo $?; } 2>&1", 0,
       "pnmodel: cannot write old.vtu: File too large\n1\n", "", old_kept},
      {"vtk to the longest name", "PNMODEL vtk m.qst " + longest + " && head -c 5 " + longest, 0, "<?xml", ""},
      {"a write-protected older output is refused",
       shared + "chmod 444 pub/old.vtu && " + as_user + "PNMODEL vtk pub/m.qst pub/old.vtu", 1, "",
       "pnmodel: cannot create pub/old.vtu: Permission denied\n",
       [](const fs::path& d) { EXPECT_EQ(read_file(d / "pub/old.vtu"), "old\n"); }},
      {"an older output in a directory the user cannot write is kept",
       shared + "chmod 666 pub/old.vtu && chmod 755 pub && " + as_user + "PNMODEL html pub/m.qst pub/old.vtu", 1, "",
       "pnmodel: cannot create pub/old.vtu: Permission denied\n",
       [](const fs::path& d) { EXPECT_EQ(read_file(d / "pub/old.vtu"), "old\n"); }},
      {"a directory as the output", "PNMODEL vtk m.qst sub", 1, "", "pnmodel: cannot create sub: Is a directory\n"},
      // Outputs that are not regular files are written as they are, never replaced or removed.
      {"vtk to /dev/null", "PNMODEL vtk m.qst /dev/null", 0, "", "",
       [](const fs::path&) { EXPECT_TRUE(fs::is_character_file("/dev/null")); }},
      {"html to /dev/null", "PNMODEL html m.qst /dev/null", 0, "", "",
       [](const fs::path&) { EXPECT_TRUE(fs::is_character_file("/dev/null")); }},
      {"html to a full disk by name leaves the device", "PNMODEL html m.qst /dev/full", 1, "",
       "pnmodel: cannot write /dev/full: No space left on device\n",
       [](const fs::path&) { EXPECT_TRUE(fs::is_character_file("/dev/full")); }},
      {"vtk to a FIFO", "mkfifo f.vtu && { cat f.vtu >got & } && PNMODEL vtk m.qst f.vtu && wait && head -c 5 got", 0,
       "<?xml", "", [](const fs::path& d) { EXPECT_EQ(fs::status(d / "f.vtu").type(), fs::file_type::fifo); }},
  };
  for (const auto& c : cases) {
    // Adds the row's name to each failure reported in this pass, including those from the row's
    // own check, whose source line alone may not tell which row it was.
    SCOPED_TRACE(c.name);
    reset();
    const Ran r = shell(dir, c.command);
    EXPECT_EQ(r.status, c.status) << r.err;
    // Empty needs its own branch: a prefix of length 0 equals "" for whatever was printed, so the
    // comparison below would accept unexpected output.
    if (c.out.empty())
      EXPECT_EQ(r.out, "");
    else
      EXPECT_EQ(r.out.substr(0, c.out.size()), c.out);
    // For --help, with status 0 and no expected message, standard error must be empty. For the
    // broken model, with status 1 and no expected message, the other branch runs, which leaves the
    // wording of the fault open.
    if (!c.err.empty() || c.status == 0) {
      EXPECT_EQ(r.err, c.err);
    } else {
      // With start position 0, rfind() can match only at the front, so 0 means that the text
      // begins with the prefix; an empty message gives npos and fails.
      EXPECT_EQ(r.err.rfind("pnmodel: ", 0), 0u) << r.err;
    }
    // Calling an empty std::function throws, so rows without a check of their own are passed over.
    if (c.after) c.after(dir);
    // No run, failed or not, leaves a temporary file behind.
    for (const auto& e : fs::recursive_directory_iterator(dir))
      EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
  }
  // Removes what the last row left, since reset() runs only before a row. Failed expectations
  // don't end the test early, so they don't keep this from being reached.
  fs::remove_all(dir);
}

#endif
