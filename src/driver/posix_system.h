// The run's services on a POSIX machine.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "run/services.h"

namespace pngen {

/// Console on stdout/stdin; colours as ANSI sequences only on a terminal
/// and when NO_COLOR is not set. Hints go to stderr with their control
/// characters escaped; the console text goes out as the program has it.
class StdConsole : public Console {
 public:
  StdConsole();
  void write(std::string_view text) override;
  void color(int fg, int bg) override;
  bool read_line(std::string& line) override;
  void flush() override;
  bool interactive() override;
  void hint(std::string_view text) override;

 private:
  bool colors_;
};

class HeapAllocator : public Allocator {
 public:
  std::uint8_t* allocate(std::uint32_t bytes) override;
  void release(std::uint8_t* block) override;
};

/// Opens the model file `name`, written beside it (beside the target of a
/// symbolic link) and put in its place on commit. `unnamed` false makes it
/// use a temporary name from the start, as on systems without unnamed files.
/// @return : nullptr where the file cannot be created, or an older file of
/// that name could not be opened for writing.
std::unique_ptr<ModelSink> open_model_file(const std::string& name, bool unnamed = true, std::string* why = nullptr);
/// Where the spool of a deck that cannot be repositioned may go, and how
/// much it may take; the defaults are the machine's own.
struct SpoolPlan {
  std::string system_temp = "/tmp";  ///< the system's temporary folder, tried last
  /// Bytes a spool file takes before its writes fail as on a full disk.
  std::uint64_t room = UINT64_MAX;
};
/// The folders a spool file is tried in, in order: $TMPDIR, the folder of the
/// model file `model` (unless that is a device or a FIFO), the system's.
std::vector<std::string> spool_folders(const std::string& model, const SpoolPlan& plan);
/// Opens a deck; "-" is standard input. A deck that cannot be repositioned is
/// spooled: in memory up to 8 MiB, beyond that in a file in spool_folders().
std::unique_ptr<ByteSource> open_deck_file(const std::string& name, std::string* why = nullptr,
                                           const std::string& model = {}, const SpoolPlan& plan = {});
/// True when both names exist and are one file.
bool same_file(const std::string& a, const std::string& b);
/// An unnamed scratch file in the folder of `beside`.
std::unique_ptr<ScratchFile> open_scratch_file(const std::string& beside);

class PosixSystem : public System {
 public:
  /// `unnamed_files` false: model files are written under a temporary name,
  /// as on a system without unnamed files or without /proc.
  explicit PosixSystem(bool unnamed_files = true) : unnamed_(unnamed_files) {}
  Console& console() override { return console_; }
  Allocator& allocator() override { return alloc_; }
  std::unique_ptr<ByteSource> open_input(const std::string& name, std::string* why = nullptr,
                                         const std::string& model = {}) override {
    return open_deck_file(name, why, model, spool);
  }
  std::unique_ptr<ModelSink> open_output(const std::string& name, std::string* why = nullptr) override {
    return open_model_file(name, unnamed_, why);
  }
  bool same_file(const std::string& a, const std::string& b) override { return pngen::same_file(a, b); }
  std::unique_ptr<ScratchFile> open_scratch(const std::string& beside) override { return open_scratch_file(beside); }
  std::int32_t now() override;
  bool getenv(const char* name, std::string& value) override;
  void exec(const std::string& file, const std::vector<std::string>& argv) override;

  /// Where decks from pipes are spooled (tests narrow it).
  SpoolPlan spool;

 private:
  StdConsole console_;
  HeapAllocator alloc_;
  bool unnamed_;
};

}  // namespace pngen
