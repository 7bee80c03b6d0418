// The run's services on a POSIX machine: the terminal console, files and
// scratch files, the clock, the environment, memory and the next stage.
#include "driver/posix_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

#include "model/replace_file.h"
#include "model/terminal_text.h"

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
  int c = 0;
  while (line.size() < kMaxLine && (c = std::getc(stdin)) != EOF && c != '\n') line.push_back(static_cast<char>(c));
  if (line.size() >= kMaxLine) return true;  // cut: the caller refuses it
  if (c == EOF && line.empty()) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

void StdConsole::flush() { std::fflush(stdout); }

bool StdConsole::interactive() { return isatty(STDIN_FILENO) != 0; }

void StdConsole::hint(std::string_view text) {
  std::fflush(stdout);
  // Standard error is read on a terminal: the deck's titles and names in it
  // are shown with their control characters escaped.
  if (is_terminal_safe(text)) {
    std::fwrite(text.data(), 1, text.size(), stderr);
  } else {
    const std::string safe = terminal_safe(text);
    std::fwrite(safe.data(), 1, safe.size(), stderr);
  }
}

std::uint8_t* HeapAllocator::allocate(std::uint32_t bytes) { return new (std::nothrow) std::uint8_t[bytes]; }
void HeapAllocator::release(std::uint8_t* block) { delete[] block; }

namespace {

std::string reason(int err) { return err == ENOENT ? std::string() : std::string(std::strerror(err)); }

/// An unnamed file in the folder `dir`, or -1 with errno set.
int temporary_file_in(const std::string& dir) {
#ifdef O_TMPFILE
  int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
#endif
  std::string name = dir + "/pngen-XXXXXX";
  int fd2 = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd2 >= 0) ::unlink(name.c_str());
  return fd2;
}

/// An unnamed file in the temporary folder: $TMPDIR, or /tmp where that
/// is unset or takes none. @return : the file, or -1 with errno set.
int temporary_file() {
  const char* env = std::getenv("TMPDIR");
  if (env && *env) {
    const int fd = temporary_file_in(env);
    if (fd >= 0) return fd;
  }
  return temporary_file_in("/tmp");
}

/// A deck that can be repositioned; `base` is where its first byte stands.
class FdSource : public ByteSource {
 public:
  FdSource(int fd, off_t base, std::string name) : fd_(fd), base_(base), name_(std::move(name)) {}
  ~FdSource() override { ::close(fd_); }
  std::size_t read(std::uint8_t* buf, std::size_t n) override {
    for (;;) {
      ssize_t got = ::read(fd_, buf, n);
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno != EINTR) {
        failure_ = "cannot read " + name_ + ": " + std::strerror(errno);
        return 0;
      }
    }
  }
  bool seek(std::uint64_t pos) override {
    if (::lseek(fd_, base_ + static_cast<off_t>(pos), SEEK_SET) >= 0) return true;
    failure_ = "cannot reposition " + name_ + ": " + std::strerror(errno);
    return false;
  }
  std::string failure() const override { return failure_; }

 private:
  int fd_;
  off_t base_;
  std::string name_, failure_;
};

/// A deck that cannot be repositioned (a pipe, a FIFO, a terminal): every
/// byte read from it is kept, in memory up to a bound and then in an unnamed
/// file in the first of `folders` that takes one, so that the deck can be
/// read again from any position. A spool that cannot take the whole deck
/// fails; it never reads as a deck that ends there.
class SpoolSource : public ByteSource {
 public:
  SpoolSource(int fd, std::string name, std::vector<std::string> folders, std::uint64_t room)
      : fd_(fd), name_(std::move(name)), folders_(std::move(folders)), room_(room) {}
  ~SpoolSource() override {
    ::close(fd_);
    if (file_ >= 0) ::close(file_);
  }
  std::size_t read(std::uint8_t* buf, std::size_t n) override {
    if (pos_ == size_ && !more(n)) return 0;
    std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(n, size_ - pos_));
    if (file_ < 0) {
      std::memcpy(buf, mem_.data() + pos_, k);
    } else {
      ssize_t got;
      do got = ::pread(file_, buf, k, static_cast<off_t>(pos_));
      while (got < 0 && errno == EINTR);
      if (got <= 0) {
        failure_ = "cannot read back the spool of " + name_ + " in " + folder_ + ": " +
                   (got < 0 ? std::strerror(errno) : "the file is shorter than what was written to it");
        return 0;
      }
      k = static_cast<std::size_t>(got);
    }
    pos_ += k;
    return k;
  }
  bool seek(std::uint64_t pos) override {
    while (size_ < pos)
      if (!more(kChunk)) {
        if (failure_.empty()) failure_ = "cannot reposition " + name_ + ": it ends before that position";
        return false;
      }
    pos_ = pos;
    return true;
  }
  std::string failure() const override { return failure_; }

 private:
  static constexpr std::size_t kChunk = 1 << 16;
  /// Bytes kept in memory before the spool moves to a file.
  static constexpr std::size_t kMemoryBound = std::size_t{8} << 20;

  /// Reads up to `n` more bytes of the deck onto the end of the spool.
  /// @return : false at the end of the deck, or on a failure (failure_ set).
  bool more(std::size_t n) {
    if (!failure_.empty()) return false;
    n = std::min(n, kChunk);
    std::uint8_t chunk[kChunk];
    ssize_t got;
    do got = ::read(fd_, chunk, n);
    while (got < 0 && errno == EINTR);
    if (got < 0) failure_ = "cannot read " + name_ + ": " + std::strerror(errno);
    if (got <= 0) return false;
    const auto k = static_cast<std::size_t>(got);
    if (file_ < 0 && mem_.size() + k > kMemoryBound) {
      if (!open_file()) return false;
      if (!put(mem_.data(), mem_.size(), 0)) return false;
      std::vector<std::uint8_t>().swap(mem_);
    }
    if (file_ >= 0) {
      if (!put(chunk, k, size_)) return false;
    } else {
      if (mem_.capacity() == 0) mem_.reserve(kMemoryBound);
      mem_.insert(mem_.end(), chunk, chunk + k);
    }
    size_ += k;
    return true;
  }
  /// Makes the spool's file in the first folder that takes one.
  bool open_file() {
    std::string tried;
    for (std::size_t i = 0; i < folders_.size(); ++i) {
      file_ = temporary_file_in(folders_[i]);
      if (file_ >= 0) {
        folder_ = folders_[i];
        return true;
      }
      tried += (i == 0                     ? ""
                : i + 1 == folders_.size() ? " or "
                                           : ", ") +
               folders_[i] + " (" + std::strerror(errno) + ")";
    }
    failure_ = "cannot spool " + name_ + ": no file can be made in " + tried + "\n   " + name_ +
               " is held in memory up to " + std::to_string(kMemoryBound >> 20) +
               " MiB only: save a larger deck to a file and name that file on the command line";
    return false;
  }
  bool put(const std::uint8_t* p, std::size_t n, std::uint64_t at) {
    while (n > 0) {
      ssize_t w;
      if (at + n > room_) {
        errno = ENOSPC;
        w = at < room_ ? ::pwrite(file_, p, static_cast<std::size_t>(room_ - at), static_cast<off_t>(at)) : -1;
      } else {
        w = ::pwrite(file_, p, n, static_cast<off_t>(at));
      }
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        failure_ = "cannot spool " + name_ + " to " + folder_ + ": " + std::strerror(w < 0 ? errno : ENOSPC);
        return false;
      }
      p += w, at += static_cast<std::uint64_t>(w), n -= static_cast<std::size_t>(w);
    }
    return true;
  }

  int fd_;
  std::string name_;                  // "standard input", or the deck's name
  std::vector<std::string> folders_;  // where the spool's file may go, in order
  std::uint64_t room_;                // bytes the spool's file may take
  std::vector<std::uint8_t> mem_;
  int file_ = -1;       // the spool's file, once memory is not enough
  std::string folder_;  // the folder it is in
  std::string failure_;
  std::uint64_t size_ = 0, pos_ = 0;
};

/// The model file while it is written: an unnamed file in the model's
/// directory where the system has them (so that an interrupted run leaves
/// nothing), else a temporary name that a signal handler removes; renamed
/// over the model's name on commit. When the model's name is a device or a
/// FIFO, the file is an unnamed one in the temporary folder, copied into
/// the device on commit.
class FileSink : public ModelSink {
 public:
  FileSink(int fd, std::string tmp, std::string name, bool copy)
      : fd_(fd), tmp_(std::move(tmp)), name_(std::move(name)), copy_(copy) {
    buf_.reserve(kBuf);
  }
  ~FileSink() override {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_ && !tmp_.empty()) {
      ::unlink(tmp_.c_str());
      disarm_temporary();
    }
  }
  bool write(const std::uint8_t* data, std::size_t n) override {
    if (failed_) return false;
    if (buf_.size() + n > kBuf && !drain()) return false;
    if (n >= kBuf) return put(fd_, data, n);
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
    if (copy_) return copy_out() || fail();
    if (tmp_.empty() && !name_temporary(fd_, name_, tmp_)) return fail();
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return fail();
    if (::rename(tmp_.c_str(), name_.c_str()) != 0) return fail();
    committed_ = true;
    disarm_temporary();
    return true;
  }

 private:
  static constexpr std::size_t kBuf = 1 << 16;
  /// Copies the finished file into the device or FIFO of the model's name.
  bool copy_out() {
    int out = ::open(name_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (out < 0) return false;
    bool ok = ::lseek(fd_, 0, SEEK_SET) == 0;
    std::uint8_t chunk[kBuf];
    for (ssize_t got; ok && (got = ::read(fd_, chunk, sizeof chunk)) != 0;) {
      if (got < 0 && errno == EINTR) continue;
      ok = got > 0 && put(out, chunk, static_cast<std::size_t>(got));
    }
    ok = ::close(out) == 0 && ok;
    committed_ = ok;
    return ok;
  }
  std::string failure() const override { return error_ ? std::strerror(error_) : std::string(); }

  bool fail() {
    if (!failed_ && errno != 0) error_ = errno;
    failed_ = true;
    return false;
  }
  bool put(int fd, const std::uint8_t* p, std::size_t n) {
    while (n > 0) {
      ssize_t w = ::write(fd, p, n);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return fail();
      p += w;
      n -= static_cast<std::size_t>(w);
    }
    return true;
  }
  bool drain() {
    bool ok = put(fd_, buf_.data(), buf_.size());
    buf_.clear();
    return ok;
  }
  int fd_;
  std::string tmp_, name_;
  bool copy_;
  std::vector<std::uint8_t> buf_;
  bool failed_ = false, committed_ = false;
  int error_ = 0;  // errno of the first failure
};

}  // namespace

std::vector<std::string> spool_folders(const std::string& model, const SpoolPlan& plan) {
  std::vector<std::string> folders;
  auto add = [&](std::string dir) {
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    if (!dir.empty() && std::find(folders.begin(), folders.end(), dir) == folders.end()) folders.push_back(dir);
  };
  if (const char* env = std::getenv("TMPDIR")) add(env);
  if (!model.empty()) {
    // Beside the model, unless the model goes to a device or a FIFO.
    struct stat st;
    if (::stat(model.c_str(), &st) != 0 || S_ISREG(st.st_mode)) {
      const std::size_t slash = model.rfind('/');
      add(slash == std::string::npos ? "." : slash == 0 ? "/" : model.substr(0, slash));
    }
  }
  add(plan.system_temp);
  return folders;
}

std::unique_ptr<ByteSource> open_deck_file(const std::string& name, std::string* why, const std::string& model,
                                           const SpoolPlan& plan) {
  int fd = name == "-" ? ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0) : ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  int err = fd < 0 ? errno : ::fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
  if (err != 0) {
    if (fd >= 0) ::close(fd);
    if (why) *why = reason(err);
    return nullptr;
  }
  const std::string label = name == "-" ? "standard input" : name;
  off_t base = ::lseek(fd, 0, SEEK_CUR);
  if (base < 0 || !S_ISREG(st.st_mode))
    return std::make_unique<SpoolSource>(fd, label, spool_folders(model, plan), plan.room);
  return std::make_unique<FdSource>(fd, base, label);
}

bool same_file(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  // "-" is standard input, which may be a file redirected from the model's name.
  auto look = [](const std::string& name, struct stat& st) {
    return name == "-" ? ::fstat(STDIN_FILENO, &st) == 0 : ::stat(name.c_str(), &st) == 0;
  };
  if (look(a, sa) && look(b, sb)) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  return false;
}

std::unique_ptr<ModelSink> open_model_file(const std::string& name, bool unnamed, std::string* why) {
  auto refuse = [&](int err) -> std::unique_ptr<ModelSink> {
    if (why) *why = std::strerror(err);
    return nullptr;
  };
  // An older model keeps what its owner set: it is written through its
  // symbolic links, keeps its mode, and is refused when it is not writable.
  std::string target = name;
  if (!follow_links(target)) return refuse(errno == ELOOP ? ELOOP : ENAMETOOLONG);
  struct stat st;
  const bool older = ::stat(target.c_str(), &st) == 0;
  if (older) {
    if (S_ISDIR(st.st_mode)) return refuse(EISDIR);
    int probe = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
    if (probe < 0) return refuse(errno);
    ::close(probe);
    if (!S_ISREG(st.st_mode)) {
      int fd = temporary_file();
      if (fd < 0) return refuse(errno);
      return std::make_unique<FileSink>(fd, std::string(), target, true);
    }
  }
  std::string tmp;
  int fd = unnamed ? unnamed_file(split_path(target).first, O_RDWR) : -1;
  if (fd < 0 && (fd = open_temporary(target, O_RDWR, tmp)) < 0) return refuse(errno);
  if (older) ::fchmod(fd, st.st_mode & 07777);
  return std::make_unique<FileSink>(fd, tmp, target, false);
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
