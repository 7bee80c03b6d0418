#include "driver/posix_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <random>

namespace pngen {

StdConsole::StdConsole() { colors_ = isatty(STDOUT_FILENO) && std::getenv("NO_COLOR") == nullptr; }

void StdConsole::write(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

void StdConsole::color(int fg, int bg) {
  if (!colors_) return;
  if (fg == 7 && bg == 0) {
    std::fputs("\x1b[0m", stdout);
    return;
  }
  // PC colour numbers are blue-green-red; ANSI's are red-green-blue.
  static constexpr int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  int f = (fg & 8 ? 90 : 30) + ansi[fg & 7];
  int b = (bg & 8 ? 100 : 40) + ansi[bg & 7];
  std::fprintf(stdout, "\x1b[%d;%dm", f, b);
}

bool StdConsole::read_line(std::string& line) {
  line.clear();
  int c;
  while ((c = std::getc(stdin)) != EOF && c != '\n') line.push_back(static_cast<char>(c));
  if (c == EOF && line.empty()) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

void StdConsole::flush() { std::fflush(stdout); }

void StdConsole::hint(std::string_view text) {
  std::fflush(stdout);
  std::fwrite(text.data(), 1, text.size(), stderr);
}

std::uint8_t* HeapAllocator::allocate(std::uint32_t bytes) { return new (std::nothrow) std::uint8_t[bytes]; }
void HeapAllocator::release(std::uint8_t* block) { delete[] block; }

namespace {

class FdSource : public ByteSource {
 public:
  explicit FdSource(int fd) : fd_(fd) {}
  ~FdSource() override { ::close(fd_); }
  std::size_t read(std::uint8_t* buf, std::size_t n) override {
    for (;;) {
      ssize_t got = ::read(fd_, buf, n);
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno != EINTR) return 0;
    }
  }
  bool seek(std::uint64_t pos) override { return ::lseek(fd_, static_cast<off_t>(pos), SEEK_SET) >= 0; }

 private:
  int fd_;
};

/// A name "DIR.BASE.XXXXXXXX.tmp" beside the model file, new on every call.
std::string temporary_name(const std::string& name, std::random_device& rd) {
  std::size_t slash = name.rfind('/');
  std::string dir = slash == std::string::npos ? "" : name.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(rd()));
  return dir + "." + base + "." + suffix + ".tmp";
}

/// The model file while it is written: an unnamed file in the model's
/// directory where the system has them (so that an interrupted run leaves
/// nothing), else a temporary name; renamed over the model's name on commit.
class FileSink : public ModelSink {
 public:
  FileSink(int fd, std::string tmp, std::string name) : fd_(fd), tmp_(std::move(tmp)), name_(std::move(name)) {
    buf_.reserve(kBuf);
  }
  ~FileSink() override {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_ && !tmp_.empty()) ::unlink(tmp_.c_str());
  }
  bool write(const std::uint8_t* data, std::size_t n) override {
    if (failed_) return false;
    if (buf_.size() + n > kBuf && !drain()) return false;
    if (n >= kBuf) return put(data, n);
    buf_.insert(buf_.end(), data, data + n);
    return true;
  }
  bool rewind() override {
    if (failed_ || !drain()) return false;
    if (::lseek(fd_, 0, SEEK_SET) < 0) return fail();
    return true;
  }
  bool commit() override {
    if (failed_ || !drain()) return false;
    if (tmp_.empty() && !give_name()) return fail();
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return fail();
    if (::rename(tmp_.c_str(), name_.c_str()) != 0) return fail();
    committed_ = true;
    return true;
  }

 private:
  static constexpr std::size_t kBuf = 1 << 16;
  /// Links the unnamed file under a temporary name, to be renamed next.
  bool give_name() {
    std::random_device rd;
    const std::string proc = "/proc/self/fd/" + std::to_string(fd_);
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string tmp = temporary_name(name_, rd);
      if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, tmp.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        tmp_ = tmp;
        return true;
      }
      if (errno != EEXIST) return false;
    }
    return false;
  }
  bool fail() {
    failed_ = true;
    return false;
  }
  bool put(const std::uint8_t* p, std::size_t n) {
    while (n > 0) {
      ssize_t w = ::write(fd_, p, n);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return fail();
      p += w;
      n -= static_cast<std::size_t>(w);
    }
    return true;
  }
  bool drain() {
    bool ok = put(buf_.data(), buf_.size());
    buf_.clear();
    return ok;
  }
  int fd_;
  std::string tmp_, name_;
  std::vector<std::uint8_t> buf_;
  bool failed_ = false, committed_ = false;
};

}  // namespace

std::unique_ptr<ByteSource> open_deck_file(const std::string& name) {
  int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<FdSource>(fd);
}

std::unique_ptr<ModelSink> open_model_file(const std::string& name) {
  std::size_t slash = name.rfind('/');
  std::string dir = slash == std::string::npos ? "." : name.substr(0, slash + 1);
#ifdef O_TMPFILE
  {
    int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    // The unnamed file is named at the end through /proc; without /proc, use a name from the start.
    if (fd >= 0 && ::access(("/proc/self/fd/" + std::to_string(fd)).c_str(), F_OK) == 0)
      return std::make_unique<FileSink>(fd, std::string(), name);
    if (fd >= 0) ::close(fd);
  }
#endif
  std::random_device rd;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string tmp = temporary_name(name, rd);
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return std::make_unique<FileSink>(fd, tmp, name);
    if (errno != EEXIST) return nullptr;
  }
  return nullptr;
}

std::int32_t PosixSystem::now() { return static_cast<std::int32_t>(std::time(nullptr)); }

bool PosixSystem::getenv(const char* name, std::string& value) {
  const char* v = std::getenv(name);
  if (!v) return false;
  value = v;
  return true;
}

void PosixSystem::exec(const std::string& file, const std::vector<std::string>& argv) {
  std::vector<char*> av;
  for (const auto& a : argv) av.push_back(const_cast<char*>(a.c_str()));
  av.push_back(nullptr);
  std::fflush(stdout);
  ::execvp(file.c_str(), av.data());
}

}  // namespace pngen
