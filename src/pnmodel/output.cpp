// The descriptor-backed output stream, and the replacement of an older file.
#include "pnmodel/output.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pngen::inspect {

namespace {

// ---- the named temporary file and the signals that end a run -----------------

/// pnmodel's one process-wide variable, and the one place where such a
/// variable is justified: an output that cannot be written unnamed has a
/// temporary name while it is written, and when a signal ends the program a
/// handler must remove it; a handler can reach nothing but a static object.
/// The path is stored before the file is made, so the handler only unlinks.
struct PendingTemporary {
  char path[PATH_MAX];
  volatile std::sig_atomic_t armed;
  bool handlers_installed;
};
PendingTemporary g_pending{};

extern "C" void remove_pending_and_raise(int sig) {
  remove_pending_output();
  // SA_RESETHAND has restored the default action: the raised signal ends the
  // process with the usual status once the handler returns.
  ::raise(sig);
}

/// Installs the handler once, for each of the signals not ignored by whoever
/// started the program (a job started with "&" or nohup keeps ignoring them;
/// with SIGXFSZ ignored, a write past the file size limit fails instead).
void guard_signals() {
  if (g_pending.handlers_installed) return;
  g_pending.handlers_installed = true;
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ}) {
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    struct sigaction sa {};
    sa.sa_handler = remove_pending_and_raise;
    sa.sa_flags = SA_RESETHAND;
    sigemptyset(&sa.sa_mask);
    ::sigaction(sig, &sa, nullptr);
  }
}

/// Records `path` for the handler; false when it does not fit.
bool arm(const std::string& path) {
  if (path.size() >= sizeof g_pending.path) return false;
  guard_signals();
  g_pending.armed = 0;
  std::memcpy(g_pending.path, path.c_str(), path.size() + 1);
  g_pending.armed = 1;
  return true;
}
void disarm() { g_pending.armed = 0; }

/// Splits a path into its directory ("" or ending in "/") and last name.
std::pair<std::string, std::string> split_path(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  if (slash == std::string::npos) return {std::string(), name};
  return {name.substr(0, slash + 1), name.substr(slash + 1)};
}

/// A temporary name beside `base` in `dir`, new on every call:
/// ".BASE.XXXXXXXX.tmp" where that fits the system's limits, else a name
/// no longer than BASE itself, which fits wherever BASE does.
std::string temporary_name(const std::string& dir, const std::string& base, std::random_device& rd) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "%08x%04x", static_cast<unsigned>(rd()), static_cast<unsigned>(rd() & 0xffff));
  long name_max = ::pathconf(dir.empty() ? "." : dir.c_str(), _PC_NAME_MAX);
  if (name_max <= 0) name_max = NAME_MAX;
  const std::string t = "." + base + "." + std::string(hex, 8) + ".tmp";
  if (t.size() <= static_cast<std::size_t>(name_max) && dir.size() + t.size() < PATH_MAX) return dir + t;
  const std::size_t len = std::min<std::size_t>(base.size(), 13);
  if (len < 2) return dir + std::string(hex, 1);
  return dir + "." + std::string(hex, len - 1);
}

/// Follows symbolic links from `name` to the file they lead to, which need
/// not exist yet. @return : false (errno set) for a loop or a name too long.
bool follow_links(std::string& name) {
  for (int hops = 0; hops < 40; ++hops) {
    char target[PATH_MAX];
    const ssize_t n = ::readlink(name.c_str(), target, sizeof target);
    if (n < 0) {
      if (errno == EINVAL || errno == ENOENT) return true;  // not a link, or nothing there
      return false;
    }
    if (static_cast<std::size_t>(n) >= sizeof target) {
      errno = ENAMETOOLONG;
      return false;
    }
    const std::string t(target, static_cast<std::size_t>(n));
    name = t[0] == '/' ? t : split_path(name).first + t;
    if (name.size() >= PATH_MAX) {
      errno = ENAMETOOLONG;
      return false;
    }
  }
  errno = ELOOP;
  return false;
}

std::string proc_path(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

/// An unnamed file in `dir` that can be named later through /proc, or -1.
int unnamed_file(const std::string& dir) {
#ifdef O_TMPFILE
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd >= 0 && ::access(proc_path(fd).c_str(), F_OK) == 0) return fd;
  if (fd >= 0) ::close(fd);
#else
  (void)dir;
#endif
  return -1;
}

}  // namespace

void remove_pending_output() noexcept {
  if (g_pending.armed) ::unlink(g_pending.path);
}

FdBuf::FdBuf(int fd, bool owned) : fd_(fd), owned_(owned) { setp(buf_.data(), buf_.data() + buf_.size()); }

FdBuf::~FdBuf() {
  if (replacing_) {
    drop();
    return;
  }
  drain();
  if (owned_ && fd_ >= 0) ::close(fd_);
}

bool FdBuf::open(const std::string& name, bool unnamed) {
  if (replacing_) drop();
  else if (owned_ && fd_ >= 0) ::close(fd_);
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
    if (probe < 0) return refuse(errno);
    ::close(probe);
  }
  const std::string dir = split_path(target).first;
  int fd = unnamed ? unnamed_file(dir) : -1;
  if (fd < 0) {
    std::random_device rd;
    const std::string base = split_path(target).second;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
      std::string tmp = temporary_name(dir, base, rd);
      if (!arm(tmp)) return refuse(ENAMETOOLONG);
      fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd >= 0) {
        tmp_ = std::move(tmp);
      } else {
        const int err = errno;
        disarm();
        if (err != EEXIST) return refuse(err);
      }
    }
    if (fd < 0) return refuse(EEXIST);
  }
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
  if (error_ == 0 && tmp_.empty() && !give_name() && error_ == 0) error_ = errno;
  if (error_ == 0) {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) error_ = errno;
  }
  if (error_ == 0 && ::rename(tmp_.c_str(), target_.c_str()) != 0) error_ = errno;
  if (error_ != 0) {
    drop();
    return false;
  }
  disarm();
  tmp_.clear();
  replacing_ = false;
  owned_ = false;
  return true;
}

/// Links the unnamed file under a temporary name, to be renamed next.
bool FdBuf::give_name() {
  std::random_device rd;
  const std::string proc = proc_path(fd_);
  const auto [dir, base] = split_path(target_);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string tmp = temporary_name(dir, base, rd);
    if (!arm(tmp)) {
      errno = ENAMETOOLONG;
      return false;
    }
    if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, tmp.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      tmp_ = std::move(tmp);
      return true;
    }
    const int err = errno;
    disarm();
    if (err != EEXIST) {
      errno = err;
      return false;
    }
  }
  errno = EEXIST;
  return false;
}

/// Gives up the new file: the older one stays as it was.
void FdBuf::drop() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  owned_ = false;
  if (!tmp_.empty()) {
    ::unlink(tmp_.c_str());
    disarm();
    tmp_.clear();
  }
  replacing_ = false;
  setp(buf_.data(), buf_.data() + buf_.size());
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
