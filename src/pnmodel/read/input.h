// A model file opened for reading: a read-only mapping of a regular file,
// whose pages the reader hands back as a walk passes them, so that the
// memory a verb holds does not grow with the file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pngen::pnmodel {

class MappedInput {
 public:
  /// How an open ended: 0 mapped, 1 the file could not be opened, 2 it is
  /// not something pnmodel reads (not a regular file, too large).
  enum class Status { Mapped = 0, CannotOpen = 1, CannotRead = 2 };

  MappedInput() = default;
  MappedInput(const MappedInput&) = delete;
  MappedInput& operator=(const MappedInput&) = delete;
  ~MappedInput();

  /// Opens and maps `name` ("-": standard input); on failure `reason()` says why.
  Status open(const std::string& name);

  std::string_view view() const { return {data_, size_}; }
  const std::string& reason() const { return reason_; }
  /// Device and inode of the open file, for telling whether an output is this file.
  unsigned long long device() const { return dev_; }
  unsigned long long inode() const { return ino_; }

  /// Gives back the pages before `offset`: the bytes stay readable (read
  /// again from the file), but no longer count as this process's memory.
  void release_before(std::size_t offset);
  /// Calls release_before at most once per `kStep` bytes passed. An offset
  /// behind the pages given back starts over: another walk of the file.
  void passed(std::size_t offset) {
    if (offset < released_)
      released_ = 0;
    else if (offset >= released_ + kStep)
      release_before(offset);
  }

  /// Gives back the whole pages inside [from, to) but those of the kept span; from any thread.
  void release(std::size_t from, std::size_t to) const;

  /// Keeps the pages of [from, to) while the others are given back (one such span at a time).
  void keep(std::size_t from, std::size_t to) { keep_from_ = from, keep_to_ = to; }

  /// The largest file pnmodel reads: what this process can map.
  static std::size_t max_size();

 private:
  static constexpr std::size_t kStep = std::size_t{256} << 10;
  const char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t released_ = 0;
  std::size_t keep_from_ = 0, keep_to_ = 0;  ///< the span kept, empty when equal
  bool mapped_ = false;
  unsigned long long dev_ = 0, ino_ = 0;
  std::string reason_;
};

}  // namespace pngen::pnmodel
