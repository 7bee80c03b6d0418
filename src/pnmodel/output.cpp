// The descriptor-backed output stream.
#include "pnmodel/output.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pngen::inspect {

FdBuf::FdBuf(int fd, bool owned) : fd_(fd), owned_(owned) { setp(buf_.data(), buf_.data() + buf_.size()); }

FdBuf::~FdBuf() { close(); }

bool FdBuf::open(const std::string& name) {
  close();
  // A regular file is written over in place and cut to its new length at the
  // end: rewriting pages the system holds already is much cheaper than
  // freeing them all first and allocating new ones.
  fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  owned_ = fd_ >= 0;
  error_ = fd_ < 0 ? errno : 0;
  struct stat st {};
  regular_ = fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
  written_ = 0;
  return fd_ >= 0;
}

bool FdBuf::close() {
  drain();
  if (regular_ && fd_ >= 0 && error_ == 0 && ::ftruncate(fd_, static_cast<off_t>(written_)) != 0) error_ = errno;
  if (owned_ && fd_ >= 0) {
    if (::close(fd_) != 0 && error_ == 0) error_ = errno;
    fd_ = -1;
    owned_ = false;
  }
  return error_ == 0;
}

bool FdBuf::write_all(const char* p, std::size_t n) {
  while (n > 0 && error_ == 0) {
    if (fd_ < 0) {
      error_ = EBADF;
      break;
    }
    const ssize_t w = ::write(fd_, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      error_ = errno;
    } else {
      written_ += static_cast<std::uint64_t>(w);
      p += w;
      n -= static_cast<std::size_t>(w);
    }
  }
  return error_ == 0;
}

bool FdBuf::drain() {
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

}  // namespace pngen::inspect
