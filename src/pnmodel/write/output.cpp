// The descriptor-backed output stream, and the replacement of an older file.
#include "pnmodel/write/output.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "model/replace_file.h"
#include "model/terminal_text.h"

namespace pngen::pnmodel {

// Collects output in buf_ and passes it through drain() to write_all(), which keeps the first
// errno in error_ and writes no more until open() clears it. open() chooses between writing
// directly and filling a new file, and only commit() puts that new file in place; without it the
// destructor drops the file. TerminalTextBuf works apart from this: it holds text in pending_
// until a line end, a flush or its destruction, then writes it escaped.
FdBuf::FdBuf(int fd, bool owned) : fd_(fd), owned_(owned) { setp(buf_.data(), buf_.data() + buf_.size()); }

FdBuf::~FdBuf() {
  if (replacing_) {
    drop();
    return;
  }
  drain();
  if (owned_ && fd_ >= 0) ::close(fd_);
}

// When the object is used again, call commit() first: bytes still buffered for the earlier file
// are discarded here, not written.
bool FdBuf::open(const std::string& name, bool unnamed) {
  if (replacing_)
    drop();
  else if (owned_ && fd_ >= 0)
    ::close(fd_);
  setp(buf_.data(), buf_.data() + buf_.size());
  fd_ = -1;
  owned_ = false;
  error_ = 0;
  auto refuse = [&](int err) {
    error_ = err;
    return false;
  };
  struct stat st {};
  const bool older = ::stat(name.c_str(), &st) == 0;
  // ENOENT also covers a symbolic link whose target does not exist yet; follow_links then finds
  // where the new file goes.
  if (!older && errno != ENOENT) return refuse(errno);
  if (older && S_ISDIR(st.st_mode)) return refuse(EISDIR);
  if (older && !S_ISREG(st.st_mode)) {
    // A device or a FIFO is written as it is: it cannot be replaced, and
    // whatever it holds is not a file's bytes to keep.
    fd_ = ::open(name.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd_ < 0) return refuse(errno);
    owned_ = true;
    return true;
  }
  // The new file goes where the symbolic links lead, so that they stay links.
  std::string target = name;
  if (!follow_links(target)) return refuse(errno);
  if (older) {
    // Refused as opening it for writing would refuse it (no permission, a
    // read-only file system, a running program).
    const int probe = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
    // Opened without O_TRUNC, the probe leaves the older file's bytes alone.
    if (probe < 0) return refuse(errno);
    ::close(probe);
  }
  int fd = unnamed ? unnamed_file(split_path(target).first, O_WRONLY) : -1;
  // tmp_ is filled only on this path; an empty tmp_ later tells commit() that the file still needs
  // a name.
  if (fd < 0 && (fd = open_temporary(target, O_WRONLY, tmp_)) < 0) return refuse(errno);
  // The mask removes the file type bits: 0100644 becomes 0644.
  if (older) ::fchmod(fd, st.st_mode & 07777);
  fd_ = fd;
  owned_ = true;
  replacing_ = true;
  target_ = std::move(target);
  return true;
}

bool FdBuf::commit() {
  drain();
  if (!replacing_) {
    if (owned_ && fd_ >= 0) {
      if (::close(fd_) != 0 && error_ == 0) error_ = errno;
      fd_ = -1;
      owned_ = false;
    }
    return error_ == 0;
  }
  // Naming comes before the close, because an unnamed file is gone once its last descriptor is
  // closed.
  if (error_ == 0 && tmp_.empty() && !name_temporary(fd_, target_, tmp_) && error_ == 0) error_ = errno;
  if (error_ == 0) {
    const int fd = fd_;
    // Cleared before the close, so that drop() does not close the same descriptor again if the
    // close fails.
    fd_ = -1;
    if (::close(fd) != 0) error_ = errno;
  }
  // Reached only when every write and the close succeeded; until this step the older file is
  // untouched.
  if (error_ == 0 && ::rename(tmp_.c_str(), target_.c_str()) != 0) error_ = errno;
  if (error_ != 0) {
    drop();
    return false;
  }
  disarm_temporary();
  tmp_.clear();
  replacing_ = false;
  owned_ = false;
  return true;
}

/// Gives up the new file: the older one stays as it was.
void FdBuf::drop() {
  // An unnamed file needs no more than this close; a named one must be unlinked too. error_ is
  // left as it is, so the reason can still be read after commit() fails.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  owned_ = false;
  if (!tmp_.empty()) {
    ::unlink(tmp_.c_str());
    disarm_temporary();
    tmp_.clear();
  }
  replacing_ = false;
  setp(buf_.data(), buf_.data() + buf_.size());
}

bool FdBuf::write_all(const char* p, std::size_t n) {
  while (n > 0 && error_ == 0) {
    // Writing after a failed open() or after an owned descriptor was closed is reported as EBADF.
    if (fd_ < 0) {
      error_ = EBADF;
      break;
    }
    const ssize_t w = ::write(fd_, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      error_ = errno;
    } else {
      // A write may take only part: of 100 bytes with 60 written, the loop goes on with the
      // remaining 40.
      p += w;
      n -= static_cast<std::size_t>(w);
    }
  }
  return error_ == 0;
}

bool FdBuf::drain() {
  // Counted before setp, which moves pptr back to the start. The buffer is emptied even when the
  // write fails.
  const std::size_t n = static_cast<std::size_t>(pptr() - pbase());
  setp(buf_.data(), buf_.data() + buf_.size());
  return n == 0 || write_all(buf_.data(), n);
}

FdBuf::int_type FdBuf::overflow(int_type c) {
  if (!drain()) return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

std::streamsize FdBuf::xsputn(const char* s, std::streamsize n) {
  const auto room = epptr() - pptr();
  if (n <= room) {
    std::memcpy(pptr(), s, static_cast<std::size_t>(n));
    pbump(static_cast<int>(n));
    return n;
  }
  // The buffered bytes must go out first to keep the order. Text shorter than the 65536-byte
  // buffer is then buffered, and anything longer or equal is written directly.
  if (!drain()) return 0;
  if (n < static_cast<std::streamsize>(buf_.size())) {
    std::memcpy(pptr(), s, static_cast<std::size_t>(n));
    pbump(static_cast<int>(n));
    return n;
  }
  return write_all(s, static_cast<std::size_t>(n)) ? n : 0;
}

int FdBuf::sync() { return drain() ? 0 : -1; }

std::string error_text(int error) { return std::strerror(error); }

TerminalTextBuf::~TerminalTextBuf() { emit(true); }

TerminalTextBuf::int_type TerminalTextBuf::overflow(int_type c) {
  if (c == traits_type::eof()) return traits_type::not_eof(c);
  // No put area is ever set, so single characters arrive here one by one.
  pending_.push_back(traits_type::to_char_type(c));
  if (c == '\n') emit(false);
  return c;
}

std::streamsize TerminalTextBuf::xsputn(const char* s, std::streamsize n) {
  pending_.append(s, static_cast<std::size_t>(n));
  // Searching the new part is enough: earlier line ends were already emitted, so the older text
  // holds none.
  if (pending_.find('\n', pending_.size() - static_cast<std::size_t>(n)) != std::string::npos) emit(false);
  return n;
}

int TerminalTextBuf::sync() {
  emit(true);
  return 0;
}

void TerminalTextBuf::emit(bool all) {
  // Without a line end rfind gives npos, and npos + 1 is 0: nothing to write.
  const std::size_t end = all ? pending_.size() : pending_.rfind('\n') + 1;
  if (end == 0) return;
  const std::string text = terminal_safe(std::string_view(pending_).substr(0, end));
  for (std::size_t at = 0; at < text.size();) {
    const ssize_t w = ::write(fd_, text.data() + at, text.size() - at);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) break;
    at += static_cast<std::size_t>(w);
  }
  // Erased even after a failed write, so that text which cannot be written does not pile up.
  pending_.erase(0, end);
}

}  // namespace pngen::pnmodel
