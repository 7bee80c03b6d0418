// The input deck as a DOS text stream: CR LF reads as LF, a Ctrl-Z ends the
// deck, and positions are byte offsets in the file.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "run/services.h"

namespace pngen {

class DeckReader {
 public:
  explicit DeckReader(std::unique_ptr<ByteSource> src, std::size_t bufsize = 1 << 16);

  /// Reads a line as a C line read does: at most cap - 1 characters, up to
  /// and including the newline, then a terminator.
  /// @return : characters stored; `hit_end` tells whether the end of the
  /// deck was met during this read.
  std::size_t gets(char* buf, std::size_t cap, bool& hit_end);
  /// True when the line of the last gets holds a NUL character.
  bool had_nul() const { return nul_; }

  /// The bytes read ahead and not yet taken, as the last read of the file
  /// left them: a look at what follows that waits for nothing more.
  std::span<const std::uint8_t> ahead() const { return {buf_.data() + pos_, len_ - pos_}; }

  /// Byte offset of the read pointer in the file.
  std::uint64_t tell() const { return base_ + pos_; }
  bool seek(std::uint64_t offset);

  /// `f` is called with the reason when the deck cannot be read on or
  /// repositioned (a spool that is full, a read error), so that such a deck
  /// never reads as one that ends there. It is meant to end the run; when it
  /// returns, the deck reads as ended.
  void on_failure(std::function<void(const std::string&)> f) { on_failure_ = std::move(f); }

 private:
  /// Makes at least `need` unread bytes available when the file has them.
  bool fill(std::size_t need);
  /// Index in buf_ of the next byte `c` at or after pos_ (len_ when there is
  /// none), remembered in `at` until the reading passes it.
  std::size_t next_byte(std::size_t& at, std::uint8_t c);
  static constexpr std::size_t kUnknown = static_cast<std::size_t>(-1);
  /// Hands a failure of the source, if there is one, to on_failure_.
  void check_source();

  std::unique_ptr<ByteSource> src_;
  std::vector<std::uint8_t> buf_;
  std::uint64_t base_ = 0;  // file offset of buf_[0]
  std::size_t pos_ = 0, len_ = 0;
  bool src_end_ = false;  // the source has no more bytes
  bool ctrlz_ = false;    // a Ctrl-Z at pos_ ended the deck
  // The next carriage return and Ctrl-Z, so that a line costs one search.
  std::size_t next_cr_ = kUnknown, next_z_ = kUnknown, next_nul_ = kUnknown;
  bool nul_ = false;
  std::function<void(const std::string&)> on_failure_;
};

}  // namespace pngen
