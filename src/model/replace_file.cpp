// A new file made beside the one it replaces and renamed over it once whole;
// its temporary name removed on every failure and by the signals that end a run.
#include "model/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <random>

namespace pngen {

namespace {

/// The one process-wide variable of each program, and the one place where
/// such a variable is justified: a file that cannot be written unnamed has a
/// temporary name while it is written, and when a signal ends the program a
/// handler must remove it; a handler can reach nothing but a static object.
/// The path is stored before the file is made, so the handler only unlinks
/// (async-signal-safe).
struct PendingTemporary {
  char path[PATH_MAX];
  volatile std::sig_atomic_t armed;
  bool handlers_installed;
};
PendingTemporary g_pending{};

extern "C" void remove_pending_and_raise(int sig) {
  remove_pending_temporary();
  // SA_RESETHAND has restored the default action: the raised signal ends the
  // process with the usual status once the handler returns.
  ::raise(sig);
}

/// Installs the handler once, for each of the signals not ignored by whoever
/// started the program (a job started with "&" or nohup keeps ignoring them;
/// with SIGXFSZ ignored, as pngen ignores it, a write past the file size
/// limit fails instead).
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

std::string proc_path(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

/// Tries `make` on new temporary names beside `target` (armed before each
/// try) until one does not exist yet. @return : false (errno set).
template <class Make>
bool on_temporary_name(const std::string& target, std::string& tmp, Make&& make) {
  std::random_device rd;
  const auto [dir, base] = split_path(target);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = temporary_name(dir, base, rd);
    if (!arm(name)) {
      errno = ENAMETOOLONG;
      return false;
    }
    if (make(name)) {
      tmp = std::move(name);
      return true;
    }
    const int err = errno;
    disarm_temporary();
    if (err != EEXIST) {
      errno = err;
      return false;
    }
  }
  errno = EEXIST;
  return false;
}

}  // namespace

std::pair<std::string, std::string> split_path(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  if (slash == std::string::npos) return {std::string(), name};
  return {name.substr(0, slash + 1), name.substr(slash + 1)};
}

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

int unnamed_file(const std::string& dir, int access) {
#ifdef O_TMPFILE
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_TMPFILE | access | O_CLOEXEC, 0666);
  if (fd >= 0 && ::access(proc_path(fd).c_str(), F_OK) == 0) return fd;
  if (fd >= 0) ::close(fd);
#else
  (void)dir;
  (void)access;
#endif
  return -1;
}

int open_temporary(const std::string& target, int access, std::string& tmp) {
  int fd = -1;
  on_temporary_name(target, tmp, [&](const std::string& name) {
    fd = ::open(name.c_str(), access | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    return fd >= 0;
  });
  return fd;
}

bool name_temporary(int fd, const std::string& target, std::string& tmp) {
  const std::string proc = proc_path(fd);
  return on_temporary_name(target, tmp, [&](const std::string& name) {
    return ::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
  });
}

void disarm_temporary() noexcept { g_pending.armed = 0; }

void remove_pending_temporary() noexcept {
  if (g_pending.armed) ::unlink(g_pending.path);
}

}  // namespace pngen
