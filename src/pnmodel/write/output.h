// Output of pnmodel: a buffered stream over a file descriptor that remembers
// why a write failed, so that a full disk or a closed pipe is reported and
// never passes for success. A file written by name replaces the older file
// of that name only once all of it was written.
#pragma once

#include <array>
#include <cstdint>
#include <streambuf>
#include <string>

namespace pngen::pnmodel {

class FdBuf : public std::streambuf {
 public:
  /// Writes to `fd`; with `owned` the descriptor is closed by commit() or the destructor.
  explicit FdBuf(int fd, bool owned = false);
  FdBuf(const FdBuf&) = delete;
  FdBuf& operator=(const FdBuf&) = delete;
  /// Flushes; a replacement not committed is dropped, the older file kept.
  ~FdBuf() override;

  /// Opens `name` for writing. A regular file, or a name where nothing is
  /// yet, is written as a new file beside it (beside the target of a symbolic
  /// link): an unnamed one where the system has them, else a temporary name
  /// removed on every failure and by SIGINT, SIGTERM, SIGHUP or SIGXFSZ. It
  /// takes the older file's mode, and an older file that cannot be opened for
  /// writing is refused. Anything else (a device, a FIFO) is written directly.
  /// `unnamed` false uses a temporary name from the start, as on a system
  /// without unnamed files. False with error() set.
  bool open(const std::string& name, bool unnamed = true);
  /// Flushes and, for an owned descriptor, closes it; a replacement is then
  /// renamed over the older file. False (nothing replaced) when any write failed.
  bool commit();
  int fd() const { return fd_; }
  /// True when open() is writing a new file that commit() puts in place.
  bool replacing() const { return replacing_; }
  /// errno of the first failed write or close, 0 while all went well.
  int error() const { return error_; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  bool drain();
  bool write_all(const char* p, std::size_t n);
  void drop();
  int fd_;
  bool owned_;
  bool replacing_ = false;
  std::string tmp_;     ///< the new file's temporary name; empty while it has none
  std::string target_;  ///< the file that the new one replaces
  int error_ = 0;
  std::array<char, 1 << 16> buf_{};
};

/// Text for a terminal (standard error): written a line at a time with its
/// control characters escaped, so that a file name or a model's title in a
/// message cannot move the cursor or retitle the window. Failed writes are
/// not reported (there is nowhere left to report them).
class TerminalTextBuf : public std::streambuf {
 public:
  explicit TerminalTextBuf(int fd) : fd_(fd) {}
  TerminalTextBuf(const TerminalTextBuf&) = delete;
  TerminalTextBuf& operator=(const TerminalTextBuf&) = delete;
  /// Writes what is left of the last line.
  ~TerminalTextBuf() override;

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  /// Writes the complete lines of pending_, and with `all` the rest too.
  void emit(bool all);
  int fd_;
  std::string pending_;
};

/// "No space left on device" for an errno value.
std::string error_text(int error);

}  // namespace pngen::pnmodel
