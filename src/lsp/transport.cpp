// Reading and writing the protocol's framed messages on file descriptors.
#include "lsp/transport.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pngen::lsp {

namespace {

bool same_word(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

/// The value of Content-Length in a header block; -1 when it has none, or none that reads.
long long content_length(std::string_view headers) {
  long long length = -1;
  while (!headers.empty()) {
    const std::size_t end = headers.find("\r\n");
    const std::string_view line = headers.substr(0, end);
    headers = end == std::string_view::npos ? std::string_view() : headers.substr(end + 2);
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || !same_word(line.substr(0, colon), "content-length")) continue;
    std::string_view v = line.substr(colon + 1);
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
    if (v.empty() || v.size() > 12) return -1;
    long long n = 0;
    for (char c : v) {
      if (c < '0' || c > '9') return -1;
      n = n * 10 + (c - '0');
    }
    length = n;
  }
  return length;
}

}  // namespace

Transport::Got Transport::take(std::string_view& body) {
  const std::string_view unread(buf_.data() + pos_, buf_.size() - pos_);
  const std::size_t end = unread.find("\r\n\r\n");
  if (end == std::string_view::npos) {
    if (unread.size() <= kMaxHeader) return Got::quiet;
    // No header block ends here: pass the bytes over up to a line that may begin one.
    const std::size_t next = unread.find("Content-Length", 1);
    pos_ = next == std::string_view::npos ? buf_.size() : pos_ + next;
    return Got::malformed;
  }
  const long long length = end > kMaxHeader ? -1 : content_length(unread.substr(0, end));
  if (length < 0) {
    pos_ += end + 4;
    return Got::malformed;
  }
  if (unread.size() - end - 4 < static_cast<unsigned long long>(length)) return Got::quiet;
  body = unread.substr(end + 4, static_cast<std::size_t>(length));
  pos_ += end + 4 + static_cast<std::size_t>(length);
  return Got::message;
}

bool Transport::fill(int timeout_ms, bool& got) {
  got = false;
  if (ended_) return false;
  if (pos_ > 0 && (pos_ == buf_.size() || pos_ > (std::size_t{1} << 20))) {
    buf_.erase(0, pos_);
    pos_ = 0;
  }
  pollfd p{in_, POLLIN, 0};
  int r = 0;
  do r = ::poll(&p, 1, timeout_ms);
  while (r < 0 && errno == EINTR);
  if (r == 0) return true;
  if (r < 0) return !(ended_ = true);
  char chunk[1 << 16];
  ssize_t n = 0;
  do n = ::read(in_, chunk, sizeof chunk);
  while (n < 0 && errno == EINTR);
  if (n <= 0) return !(ended_ = true);
  buf_.append(chunk, static_cast<std::size_t>(n));
  got = true;
  return true;
}

Transport::Got Transport::read(std::string_view& body, int timeout_ms) {
  // The message read last is done with: a large one's room goes back.
  if (pos_ == buf_.size() && buf_.capacity() > (std::size_t{1} << 24)) std::string().swap(buf_), pos_ = 0;
  for (;;) {
    const Got g = take(body);
    if (g != Got::quiet) return g;
    // The rest of a message that has begun is waited for, however long it takes.
    const bool begun = pos_ < buf_.size();
    bool got = false;
    if (!fill(begun ? -1 : timeout_ms, got)) return Got::end;
    if (!got) return Got::quiet;
  }
}

void Transport::write(std::string_view body) {
  std::string frame = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  frame.append(body);
  const char* p = frame.data();
  std::size_t left = frame.size();
  while (left > 0) {
    const ssize_t n = ::write(out_, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

}  // namespace pngen::lsp
