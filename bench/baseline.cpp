// The yardstick for the converter: reads a deck line by line and parses every
// number on every line with std::from_chars, doing nothing else with them.
// Fields are separated by blanks, tabs and commas; a field made of a sign and
// digits is read as an integer, any other as a real; words that are no number
// (the title) are passed over. Prints the count of numbers and a checksum, so
// that none of the work can be optimised away.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

bool separator(char c) { return c == ' ' || c == ',' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: baseline DECK\n");
    return 2;
  }
  std::FILE* f = std::fopen(argv[1], "rb");
  if (!f) {
    std::perror(argv[1]);
    return 1;
  }
  static char iobuf[1 << 16];
  std::setvbuf(f, iobuf, _IOFBF, sizeof iobuf);

  char line[4096];
  std::uint64_t isum = 0, count = 0, lines = 0;
  double fsum = 0.0;
  while (std::fgets(line, sizeof line, f)) {
    ++lines;
    const char* p = line;
    const char* end = line + std::strlen(line);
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
        }
      } else {
        double v = 0.0;
        if (std::from_chars(*p == '+' ? p + 1 : p, q, v).ec == std::errc()) {
          fsum += v;
          ++count;
        }
      }
      p = q;
    }
  }
  std::fclose(f);
  std::printf("%llu lines, %llu numbers, checksum %llu %.6e\n", static_cast<unsigned long long>(lines),
              static_cast<unsigned long long>(count), static_cast<unsigned long long>(isum), fsum);
  return 0;
}
