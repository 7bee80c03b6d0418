// What a run needs from the machine, behind small interfaces so that tests
// and the fuzzer can run conversions in memory: console, memory, clock,
// files, environment and the start of the next stage.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "run/diagnostics.h"

namespace pngen {

/// The console: text out, colour changes, and one line in for the prompt.
class Console {
 public:
  virtual ~Console() = default;
  virtual void write(std::string_view text) = 0;
  /// Sets the PC text colours (0 black, 1 blue, 2 green, 7 light grey, 14 yellow).
  virtual void color(int fg, int bg) = 0;
  /// Reads one line without its line end; false when there is none. Reading
  /// stops after kMaxLine characters, so a line that long or longer comes back
  /// cut there and the caller can refuse it.
  virtual bool read_line(std::string& line) = 0;
  static constexpr std::size_t kMaxLine = 4096;
  virtual void flush() {}
  /// @return : true when the line read comes from a person at a terminal,
  /// false when it comes from a script, a file or a pipe.
  virtual bool interactive() { return true; }
  /// Advice beside the console text (standard error), never mixed into it.
  virtual void hint(std::string_view text) { (void)text; }
};

/// Trial memory requests that may be refused.
class Allocator {
 public:
  virtual ~Allocator() = default;
  /// @return : a block of `bytes` bytes, or nullptr when refused.
  virtual std::uint8_t* allocate(std::uint32_t bytes) = 0;
  virtual void release(std::uint8_t* block) = 0;
};

/// Raw bytes of the input deck, read front to back with repositioning.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  /// @return : bytes read into `buf`, 0 at the end or when the deck cannot
  /// be read on (then failure() tells why).
  virtual std::size_t read(std::uint8_t* buf, std::size_t n) = 0;
  virtual bool seek(std::uint64_t pos) = 0;
  /// @return : why the deck could not be read on or repositioned, a line
  /// such as "cannot spool standard input to /tmp: No space left on device";
  /// empty while nothing has failed (a read of 0 bytes is then the end).
  virtual std::string failure() const { return {}; }
};

/// The model file being written. It appears under its final name only on
/// commit(); until then, and when dropped without commit, nothing of it is
/// left and an older file of that name is untouched.
class ModelSink {
 public:
  virtual ~ModelSink() = default;
  virtual bool write(const std::uint8_t* data, std::size_t n) = 0;
  virtual bool rewind() = 0;
  virtual bool commit() = 0;
  /// @return : why a write, rewind or commit failed ("No space left on
  /// device"); empty while none has, or when the reason is not known.
  virtual std::string failure() const { return {}; }
};

/// Room on disk for what a pass must keep longer than the work buffer holds:
/// written front to back, then read back from the start. It has no name, so
/// nothing of it is left however the run ends.
class ScratchFile {
 public:
  virtual ~ScratchFile() = default;
  virtual bool write(const std::uint8_t* data, std::size_t n) = 0;
  /// Ends the writing; reading starts at the beginning.
  virtual bool rewind() = 0;
  /// @return : bytes read into `buf`, fewer than `n` only at the end or on a failure.
  virtual std::size_t read(std::uint8_t* buf, std::size_t n) = 0;
};

/// Files, clock, environment and program start, as the run sees them.
class System {
 public:
  virtual ~System() = default;
  virtual Console& console() = 0;
  virtual Allocator& allocator() = 0;
  /// Opens the deck; "-" is standard input. A deck that cannot be read
  /// twice (a pipe) is kept as it is read, on disk when it is large, in a
  /// temporary folder or beside the model file `model`.
  /// @return : the open deck, or nullptr when it cannot be opened for reading;
  /// then `why` (when given) tells the reason, left empty when the file does not exist.
  virtual std::unique_ptr<ByteSource> open_input(const std::string& name, std::string* why = nullptr,
                                                 const std::string& model = {}) = 0;
  /// @return : true when the names `a` and `b` reach the same file (writing
  /// one would replace the other).
  virtual bool same_file(const std::string& a, const std::string& b) { return a == b; }
  /// @return : a sink that will become `name`, or nullptr when it cannot be
  /// created; then `why` (when given) tells the reason.
  virtual std::unique_ptr<ModelSink> open_output(const std::string& name, std::string* why = nullptr) = 0;
  /// @return : a scratch file in the folder of the file `beside`, or nullptr
  /// when none can be had (the pass then does without).
  virtual std::unique_ptr<ScratchFile> open_scratch(const std::string& beside) {
    (void)beside;
    return nullptr;
  }
  /// @return : where the findings of a run go besides standard error, or nullptr.
  virtual DiagnosticSink* diagnostics() { return nullptr; }
  /// Calendar time in whole seconds.
  virtual std::int32_t now() = 0;
  /// @return : false when the variable is not set.
  virtual bool getenv(const char* name, std::string& value) = 0;
  /// Replaces the process by `file`, searched along the path; returns only on failure.
  virtual void exec(const std::string& file, const std::vector<std::string>& argv) = 0;
};

}  // namespace pngen
