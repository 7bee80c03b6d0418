// The protocol's framing: messages as "Content-Length: N" headers, a blank
// line and N bytes of JSON, read from and written to file descriptors.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pngen::lsp {

class Transport {
 public:
  Transport(int in_fd, int out_fd) : in_(in_fd), out_(out_fd) {}

  enum class Got {
    message,    ///< a whole message is in the body
    malformed,  ///< a header block without a usable Content-Length, passed over
    quiet,      ///< nothing came within the time given
    end,        ///< the input has ended (or failed)
  };
  /// Waits up to `timeout_ms` (-1: as long as it takes) for the next message,
  /// whose body stays readable until the next read.
  Got read(std::string_view& body, int timeout_ms);

  /// Writes one message; a client that has gone away is not an error here
  /// (its input ends next).
  void write(std::string_view body);

  /// The longest header block taken; a longer one is passed over as malformed.
  static constexpr std::size_t kMaxHeader = 8192;

 private:
  /// The whole message at the front of the buffer, if it has come.
  Got take(std::string_view& body);
  /// Reads what the input has, waiting up to `timeout_ms`. @return : false at its end.
  bool fill(int timeout_ms, bool& got);

  int in_, out_;
  std::string buf_;
  std::size_t pos_ = 0;  ///< start of the unread bytes of buf_
  bool ended_ = false;
};

}  // namespace pngen::lsp
