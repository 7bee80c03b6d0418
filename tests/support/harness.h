// A machine in memory for running conversions in tests: files, console,
// clock, environment, memory and program starts are all recorded.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "run/run.h"
#include "run/services.h"

namespace pngen::test {

class MemConsole : public Console {
 public:
  void write(std::string_view text) override { out += text; }
  void color(int fg, int bg) override { colors.push_back({fg, bg}); }
  void hint(std::string_view text) override { hints += text; }
  bool read_line(std::string& line) override {
    if (input.empty()) return false;
    line = input.front();
    input.erase(input.begin());
    return true;
  }
  bool interactive() override { return terminal; }
  std::string out;
  std::string hints;  ///< what went to standard error
  std::vector<std::pair<int, int>> colors;
  std::vector<std::string> input;  ///< answers to the prompt, in order
  bool terminal = true;            ///< the answers come from a person at a terminal
};

/// Grants requests while `free_bytes` (less what is held) allows.
class LimitAllocator : public Allocator {
 public:
  std::uint8_t* allocate(std::uint32_t bytes) override;
  void release(std::uint8_t* block) override;
  std::uint64_t free_bytes = 1u << 30;
  std::uint64_t held = 0;
  std::vector<std::uint32_t> requests;

 private:
  std::map<std::uint8_t*, std::uint32_t> blocks_;
};

/// Keeps every finding of a run.
class MemSink : public DiagnosticSink {
 public:
  void finding(const Finding& f) override { findings.push_back(f); }
  std::vector<Finding> findings;
};

class MemSystem : public System {
 public:
  Console& console() override { return con; }
  DiagnosticSink* diagnostics() override { return &sink; }
  MemSink sink;
  Allocator& allocator() override { return alloc; }
  std::unique_ptr<ByteSource> open_input(const std::string& name, std::string* why = nullptr,
                                         const std::string& model = {}) override;
  std::unique_ptr<ModelSink> open_output(const std::string& name, std::string* why = nullptr) override;
  std::unique_ptr<ScratchFile> open_scratch(const std::string& beside) override;
  std::int32_t now() override { return clock; }
  bool getenv(const char* name, std::string& value) override;
  void exec(const std::string& file, const std::vector<std::string>& argv) override;

  MemConsole con;
  LimitAllocator alloc;
  std::map<std::string, std::string> files;  ///< the file system: name to contents
  std::map<std::string, std::string> env;
  std::int32_t clock = 1000000;
  std::vector<std::vector<std::string>> execs;  ///< every start attempted (file first)
  long input_fail_after = -1;                   ///< bytes of a deck read before it cannot be read on; -1 never
  std::string input_failure = "cannot read the deck: Input/output error";  ///< what the deck then says
  bool input_out_of_memory = false;  ///< the read past input_fail_after runs out of memory instead
  bool fail_create = false;
  long fail_write_after = -1;  ///< bytes written before every write fails; -1 never
  bool fail_commit = false;
  bool no_scratch = false;                  ///< scratch files refused
  long scratch_fail_write_after = -1;       ///< bytes a scratch file takes before its writes fail; -1 never
  long scratch_fail_read_after = -1;        ///< bytes a scratch file gives back before its reads fail; -1 never
  int scratch_opened = 0;                   ///< scratch files handed out
  int scratch_open = 0;                     ///< scratch files not yet dropped
  std::vector<std::string> scratch_beside;  ///< the file each was asked beside
};

/// A run reading `text` as its deck, for calling the card readers directly.
struct ReaderRun {
  MemSystem sys;
  Run run{sys};
  explicit ReaderRun(const std::string& text) {
    sys.files["d"] = text;
    run.fpin = std::make_unique<DeckReader>(sys.open_input("d"));
    run.deck_opened = true;
  }
  std::string out() const { return sys.con.out; }
};

/// The exit status a call ends the run with, or -1 when it returns.
int status_of(const std::function<void()>& f);

struct Result {
  int status = 0;
  std::string out;
  bool has_model = false;
  std::string model;  ///< bytes of the model file, when one was made
};

/// Converts `deck` (stored as `name`) with the switches `args`.
Result convert(const std::string& deck, std::vector<std::string> args = {}, const std::string& name = "deck.dat");
/// Runs the program on a prepared machine.
Result run_on(MemSystem& sys, std::vector<std::string> args, const std::string& model_name);

/// Bytes from hex text ("40 00 14 00"); blanks and line breaks are ignored.
std::string hex(const std::string& text);
/// Hex text of bytes, for failure messages.
std::string to_hex(const std::string& bytes);

/// Little-endian helpers for building expected bytes.
std::string le16(int v);
std::string le32(long v);
std::string lef(float v);

/// The bytes of the file at `path`; empty when it cannot be read.
std::string read_file(const std::string& path);
/// The sample deck, examples/frame.dat.
std::string sample_deck();

/// Free-field node cards `from` to `to`: free nodes at the origin.
std::string origin_node_cards(int from, int to);

/// Joins card lines with LF line ends.
std::string deck(std::initializer_list<const char*> lines);

/// Runs `body` in a child process that may start no thread (root is given
/// up first, since the process limit does not bind root). @return : 0 when
/// the body returned true, 1 when false, 3 or 4 when the limit could not be
/// set, 128 + N when the child ended by signal N.
int in_child_without_threads(const std::function<bool()>& body);

}  // namespace pngen::test
