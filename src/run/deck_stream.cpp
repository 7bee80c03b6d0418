// Reading the deck as a DOS text stream, a buffer at a time.
#include "run/deck_stream.h"

#include <algorithm>
#include <cstring>

namespace pngen {

DeckReader::DeckReader(std::unique_ptr<ByteSource> src, std::size_t bufsize)
    : src_(std::move(src)), buf_(bufsize < 16 ? 16 : bufsize) {}

bool DeckReader::fill(std::size_t need) {
  if (len_ - pos_ >= need) return true;
  if (src_end_) return false;
  next_cr_ = next_z_ = next_nul_ = kUnknown;
  if (pos_ > 0) {
    std::memmove(buf_.data(), buf_.data() + pos_, len_ - pos_);
    base_ += pos_;
    len_ -= pos_;
    pos_ = 0;
  }
  while (len_ - pos_ < need && !src_end_) {
    std::size_t got = src_->read(buf_.data() + len_, buf_.size() - len_);
    if (got == 0) {
      src_end_ = true;
      check_source();
    }
    len_ += got;
  }
  return len_ - pos_ >= need;
}

std::size_t DeckReader::gets(char* out, std::size_t cap, bool& hit_end) {
  hit_end = false;
  nul_ = false;
  std::size_t n = 0;
  while (n + 1 < cap) {
    if (ctrlz_ || !fill(1)) {
      hit_end = true;
      break;
    }
    // Copy the plain run of characters up to the next one that needs a look:
    // a line end, a carriage return, a Ctrl-Z or a NUL.
    const std::uint8_t* p = buf_.data() + pos_;
    std::size_t avail = std::min(len_ - pos_, cap - 1 - n);
    const std::size_t special =
        std::min({next_byte(next_cr_, '\r'), next_byte(next_z_, 0x1A), next_byte(next_nul_, 0)});
    std::size_t k = std::min(avail, special - pos_);
    if (const void* nl = std::memchr(p, '\n', k))
      k = static_cast<std::size_t>(static_cast<const std::uint8_t*>(nl) - p);
    std::memcpy(out + n, p, k);
    n += k;
    pos_ += k;
    if (k == avail) continue;
    const std::uint8_t c = p[k];
    if (c == '\n') {
      ++pos_;
      out[n++] = '\n';
      break;
    }
    if (c == 0x1A) {  // Ctrl-Z: the end of a DOS text file; the pointer stays on it
      ctrlz_ = true;
      hit_end = true;
      break;
    }
    if (c == 0) {  // a NUL is a character of the line, which the caller is told of
      ++pos_;
      out[n++] = '\0';
      nul_ = true;
      continue;
    }
    // A carriage return: dropped before a line feed, kept otherwise.
    if (fill(2) && buf_[pos_ + 1] == '\n') {
      pos_ += 2;
      out[n++] = '\n';
      break;
    }
    ++pos_;
    out[n++] = '\r';
  }
  if (cap > 0) out[n] = '\0';
  return n;
}

std::size_t DeckReader::next_byte(std::size_t& at, std::uint8_t c) {
  if (at == kUnknown || at < pos_) {
    const void* q = std::memchr(buf_.data() + pos_, c, len_ - pos_);
    at = q ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(q) - buf_.data()) : len_;
  }
  return at;
}

void DeckReader::check_source() {
  if (!on_failure_) return;
  if (const std::string why = src_->failure(); !why.empty()) on_failure_(why);
}

bool DeckReader::seek(std::uint64_t offset) {
  ctrlz_ = false;
  next_cr_ = next_z_ = next_nul_ = kUnknown;
  if (offset >= base_ && offset <= base_ + len_) {
    pos_ = static_cast<std::size_t>(offset - base_);
    return true;
  }
  if (!src_->seek(offset)) {
    check_source();
    return false;
  }
  base_ = offset;
  pos_ = len_ = 0;
  src_end_ = false;
  return true;
}

}  // namespace pngen
