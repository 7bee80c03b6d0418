// The yardstick for the converter: the least work any converter of a deck
// must do. It reads the deck in 64 KiB blocks, finds the line ends with
// memchr, converts every number with std::from_chars (a field made of a sign
// and digits as an integer, any other as a double; words that are no number,
// such as the title, are passed over) and, given -o, writes a binary file of
// the size asked for in 64000-byte blocks, filled with the converted values.
// Fields are separated by blanks, tabs and commas. Prints the count of
// numbers and a checksum, so that none of the work can be optimised away.
//
//   baseline DECK [-o OUT --bytes N]
#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool separator(char c) { return c == ' ' || c == ',' || c == '\t' || c == '\r' || c == '\n'; }

/// The output: converted values packed into 64000-byte blocks, written while
/// fewer than `want` bytes are out; the rest padded at the end.
class BlockOut {
 public:
  BlockOut(int fd, std::uint64_t want) : fd_(fd), want_(want) {}
  void put(const void* v, std::size_t n) {
    if (fd_ < 0) return;
    std::memcpy(block_ + used_, v, n);
    used_ += n;
    if (used_ + 8 > sizeof block_) {
      std::memset(block_ + used_, 0, sizeof block_ - used_);
      flush();
    }
  }
  void finish() {
    if (fd_ < 0) return;
    if (used_ > 0) {
      std::memset(block_ + used_, 0, sizeof block_ - used_);
      flush();
    }
    std::memset(block_, 0, sizeof block_);
    while (written_ < want_) flush();
  }

 private:
  void flush() {
    used_ = 0;
    if (written_ >= want_) return;
    const std::size_t n = want_ - written_ < sizeof block_ ? static_cast<std::size_t>(want_ - written_) : sizeof block_;
    if (::write(fd_, block_, n) != static_cast<ssize_t>(n)) {
      std::perror("baseline: write");
      std::exit(1);
    }
    written_ += n;
  }
  int fd_;
  std::uint64_t want_, written_ = 0;
  std::size_t used_ = 0;
  char block_[64000];
};

}  // namespace

int main(int argc, char** argv) {
  const char* deck = nullptr;
  const char* out = nullptr;
  std::uint64_t bytes = 0;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "-o" && i + 1 < argc) {
      out = argv[++i];
    } else if (a == "--bytes" && i + 1 < argc) {
      bytes = std::strtoull(argv[++i], nullptr, 10);
    } else if (!deck) {
      deck = argv[i];
    } else {
      deck = nullptr;
      break;
    }
  }
  if (!deck) {
    std::fprintf(stderr, "usage: baseline DECK [-o OUT --bytes N]\n");
    return 2;
  }
  int in = ::open(deck, O_RDONLY);
  if (in < 0) {
    std::perror(deck);
    return 1;
  }
  int ofd = -1;
  if (out) {
    ofd = ::open(out, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (ofd < 0) {
      std::perror(out);
      return 1;
    }
  }
  BlockOut sink(ofd, bytes);

  constexpr std::size_t kBlock = 1 << 16;
  std::vector<char> buf(2 * kBlock);
  std::size_t have = 0;  // bytes of a line begun in the last block
  std::uint64_t isum = 0, count = 0, lines = 0;
  double fsum = 0.0;
  auto parse_line = [&](const char* p, const char* end) {
    ++lines;
    while (p < end) {
      while (p < end && separator(*p)) ++p;
      const char* q = p;
      while (q < end && !separator(*q)) ++q;
      if (q == p) break;
      const char* d = (*p == '+' || *p == '-') ? p + 1 : p;
      bool integer = d < q;
      for (const char* s = d; s < q && integer; ++s) integer = *s >= '0' && *s <= '9';
      if (integer) {
        std::int64_t v = 0;
        if (std::from_chars(*p == '+' ? p + 1 : p, q, v).ec == std::errc()) {
          isum += static_cast<std::uint64_t>(v);
          ++count;
          const auto w = static_cast<std::int32_t>(v);
          sink.put(&w, sizeof w);
        }
      } else {
        double v = 0.0;
        if (std::from_chars(*p == '+' ? p + 1 : p, q, v).ec == std::errc()) {
          fsum += v;
          ++count;
          const auto f = static_cast<float>(v);
          sink.put(&f, sizeof f);
        }
      }
      p = q;
    }
  };
  for (;;) {
    if (buf.size() - have < kBlock) buf.resize(buf.size() * 2);
    ssize_t got = ::read(in, buf.data() + have, kBlock);
    if (got < 0) {
      std::perror("baseline: read");
      return 1;
    }
    if (got == 0) break;
    const char* p = buf.data();
    const char* end = buf.data() + have + static_cast<std::size_t>(got);
    while (const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(end - p))) {
      const char* e = static_cast<const char*>(nl);
      parse_line(p, e);
      p = e + 1;
    }
    have = static_cast<std::size_t>(end - p);
    std::memmove(buf.data(), p, have);
  }
  if (have > 0) parse_line(buf.data(), buf.data() + have);
  ::close(in);
  sink.finish();
  if (ofd >= 0 && ::close(ofd) != 0) {
    std::perror("baseline: close");
    return 1;
  }
  std::printf("%llu lines, %llu numbers, checksum %llu %.6e\n", static_cast<unsigned long long>(lines),
              static_cast<unsigned long long>(count), static_cast<unsigned long long>(isum), fsum);
  return 0;
}
