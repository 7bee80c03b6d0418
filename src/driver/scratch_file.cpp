// Scratch files on a POSIX machine: unnamed from the start where the system
// allows, else unlinked right after they are created.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

#include "driver/posix_system.h"

namespace pngen {

namespace {

class FdScratch : public ScratchFile {
 public:
  explicit FdScratch(int fd) : fd_(fd) {}
  ~FdScratch() override { ::close(fd_); }
  bool write(const std::uint8_t* p, std::size_t n) override {
    while (n > 0) {
      ssize_t w = ::write(fd_, p, n);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      p += w;
      n -= static_cast<std::size_t>(w);
    }
    return true;
  }
  bool rewind() override { return ::lseek(fd_, 0, SEEK_SET) == 0; }
  std::size_t read(std::uint8_t* buf, std::size_t n) override {
    std::size_t got = 0;
    while (got < n) {
      ssize_t r = ::read(fd_, buf + got, n - got);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      got += static_cast<std::size_t>(r);
    }
    return got;
  }

 private:
  int fd_;
};

}  // namespace

std::unique_ptr<ScratchFile> open_scratch_file(const std::string& beside) {
  std::size_t slash = beside.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : beside.substr(0, slash + 1);
#ifdef O_TMPFILE
  int fd = ::open(dir.empty() ? "." : dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return std::make_unique<FdScratch>(fd);
#endif
  // No unnamed files here: a fresh name, given up as soon as the file is open.
  std::random_device rd;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(rd()));
    const std::string name = dir + ".pngen-scratch." + suffix + ".tmp";
    int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return nullptr;
    }
    if (::unlink(name.c_str()) != 0) {
      ::close(fd);
      ::unlink(name.c_str());
      return nullptr;
    }
    return std::make_unique<FdScratch>(fd);
  }
  return nullptr;
}

}  // namespace pngen
