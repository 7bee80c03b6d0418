// Output of pnmodel: a buffered stream over a file descriptor that remembers
// why a write failed, so that a full disk or a closed pipe is reported and
// never passes for success.
#pragma once

#include <array>
#include <cstdint>
#include <streambuf>
#include <string>

namespace pngen::inspect {

class FdBuf : public std::streambuf {
 public:
  /// Writes to `fd`; with `owned` the descriptor is closed by close() or the destructor.
  explicit FdBuf(int fd, bool owned = false);
  FdBuf(const FdBuf&) = delete;
  FdBuf& operator=(const FdBuf&) = delete;
  ~FdBuf() override;

  /// Opens (creating it when missing) `name` for writing; what it held before
  /// is gone once close() has cut it to the bytes written. False with error() set.
  bool open(const std::string& name);
  /// Flushes and, for an owned descriptor, closes it. False when any write failed.
  bool close();
  int fd() const { return fd_; }
  /// True when open() gave a regular file (one that may be removed when its writing failed).
  bool regular() const { return regular_; }
  /// errno of the first failed write or close, 0 while all went well.
  int error() const { return error_; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  bool drain();
  bool write_all(const char* p, std::size_t n);
  int fd_;
  bool owned_;
  bool regular_ = false;
  std::uint64_t written_ = 0;
  int error_ = 0;
  std::array<char, 1 << 16> buf_{};
};

/// "No space left on device" for an errno value.
std::string error_text(int error);

}  // namespace pngen::inspect
