// The model file as a read-only mapping.
#include "pnmodel/read/input.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pngen::pnmodel {

namespace {

std::size_t page_size() {
  const long p = ::sysconf(_SC_PAGESIZE);
  return p > 0 ? static_cast<std::size_t>(p) : 4096;
}

}  // namespace

MappedInput::~MappedInput() {
  if (mapped_) ::munmap(const_cast<char*>(data_), size_);
}

std::size_t MappedInput::max_size() {
  // Offsets into the mapping must stay representable as differences of pointers.
  return static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max());
}

MappedInput::Status MappedInput::open(const std::string& name) {
  // Not blocking: a FIFO without a writer must not hang the open.
  // "-" is standard input, read like any file when it is a regular one.
  const int fd = name == "-" ? ::fcntl(0, F_DUPFD_CLOEXEC, 0) : ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    reason_ = std::strerror(errno);
    return Status::CannotOpen;
  }
  struct stat st {};
  Status status = Status::Mapped;
  if (::fstat(fd, &st) != 0) {
    reason_ = std::strerror(errno);
    status = Status::CannotRead;
  } else if (S_ISDIR(st.st_mode)) {
    reason_ = std::strerror(EISDIR);
    status = Status::CannotRead;
  } else if (!S_ISREG(st.st_mode)) {
    reason_ = "not a regular file";
    status = Status::CannotRead;
  } else if (st.st_size < 0 || static_cast<std::uintmax_t>(st.st_size) > max_size()) {
    reason_ =
        "file of " + std::to_string(st.st_size) + " bytes is too large (at most " + std::to_string(max_size()) + ")";
    status = Status::CannotRead;
  } else {
    dev_ = st.st_dev;
    ino_ = st.st_ino;
    size_ = static_cast<std::size_t>(st.st_size);
    if (size_ > 0) {
      void* p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
      if (p == MAP_FAILED) {
        reason_ = std::strerror(errno);
        size_ = 0;
        status = Status::CannotRead;
      } else {
        data_ = static_cast<const char*>(p);
        mapped_ = true;
        ::madvise(p, size_, MADV_SEQUENTIAL);
        // Pages, not 2 MiB blocks: a block would be mapped whole at its first
        // touch and stay counted until the walk has passed all of it.
        ::madvise(p, size_, MADV_NOHUGEPAGE);
      }
    }
  }
  ::close(fd);
  return status;
}

void MappedInput::release_before(std::size_t offset) {
  if (!mapped_) return;
  const std::size_t page = page_size();
  const std::size_t end = std::min(offset, size_) / page * page;
  if (end <= released_) return;
  auto give_back = [&](std::size_t from, std::size_t to) {
    if (to > from) ::madvise(const_cast<char*>(data_) + from, to - from, MADV_DONTNEED);
  };
  if (keep_to_ <= keep_from_) {
    give_back(released_, end);
  } else {
    // Whole pages outside the kept span: it keeps every page it touches.
    const std::size_t lo = keep_from_ / page * page, hi = std::min((keep_to_ + page - 1) / page * page, size_);
    give_back(released_, std::min(end, lo));
    give_back(std::max(released_, hi), end);
  }
  released_ = end;
}

void MappedInput::release(std::size_t from, std::size_t to) const {
  if (!mapped_) return;
  const std::size_t page = page_size();
  const std::size_t a = (std::min(from, size_) + page - 1) / page * page;
  const std::size_t b = std::min(to, size_) / page * page;
  auto give_back = [&](std::size_t lo, std::size_t hi) {
    if (hi > lo) ::madvise(const_cast<char*>(data_) + lo, hi - lo, MADV_DONTNEED);
  };
  if (keep_to_ <= keep_from_) {
    give_back(a, b);
    return;
  }
  const std::size_t klo = keep_from_ / page * page, khi = std::min((keep_to_ + page - 1) / page * page, size_);
  give_back(a, std::min(b, klo));
  give_back(std::max(a, khi), b);
}

}  // namespace pngen::pnmodel
