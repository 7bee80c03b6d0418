// Writing a file in place of an older one, as pngen writes its model files
// and pnmodel its outputs: the new file is made beside the name it takes
// (unnamed where the system allows, else under a temporary name that a
// signal handler removes when SIGINT, SIGTERM, SIGHUP or SIGXFSZ ends the
// program) and renamed over it only once it is complete.
#pragma once

#include <string>
#include <utility>

namespace pngen {

/// Splits a path into its directory ("" or ending in "/") and last name.
std::pair<std::string, std::string> split_path(const std::string& name);

/// Follows symbolic links from `name` to the file they lead to, which need
/// not exist yet. @return : false (errno set) for a loop or a name too long.
bool follow_links(std::string& name);

/// An unnamed file in `dir`, opened with `access` (O_WRONLY or O_RDWR), that
/// can be named later through /proc; -1 where the system has none.
int unnamed_file(const std::string& dir, int access);

/// A new file under a temporary name beside `target`, opened with `access`;
/// the name in `tmp`, which the signal handler removes until it is disarmed.
/// @return : the descriptor, or -1 (errno set).
int open_temporary(const std::string& target, int access, std::string& tmp);

/// Links the unnamed file `fd` under a temporary name beside `target`, to be
/// renamed next; the name in `tmp`, armed like open_temporary's.
/// @return : false (errno set) when no name could be given.
bool name_temporary(int fd, const std::string& target, std::string& tmp);

/// The temporary is renamed or removed: the signal handler leaves it alone.
void disarm_temporary() noexcept;

/// Removes the armed temporary, if any; async-signal-safe, for a handler
/// that ends the program.
void remove_pending_temporary() noexcept;

}  // namespace pngen
