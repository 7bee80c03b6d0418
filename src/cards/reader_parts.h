// What the files of the card readers share: the size of a card, the
// characters numbers are made of, the digits of a decimal gathered in one
// scan, and the pieces of a card's reading that more than one reader uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "run/run.h"

namespace pngen {

/// A card holds what a C line read into 255 bytes holds: 254 characters.
inline constexpr std::size_t kCardBytes = 255;
/// The widest field a format has, and the columns a free-format card is read to.
inline constexpr std::size_t kFieldMax = 80;

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }
inline bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

inline constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

/// The digits of a decimal number without exponent, gathered while it is
/// scanned. When they make at most 2^53 with at most 22 after the point, the
/// number is m / 10^frac in one correctly rounded division: the very double
/// a full conversion gives, at a fraction of its cost.
struct Digits {
  std::uint64_t m = 0;
  unsigned count = 0, frac = 0;
  /// @return : the characters taken, [digits][.digits] from `p`.
  std::size_t scan(const char* p) {
    const char* q = p;
    for (; is_digit(*q); ++q, ++count) m = m * 10 + static_cast<unsigned>(*q - '0');
    if (*q == '.') {
      for (++q; is_digit(*q); ++q, ++count, ++frac) m = m * 10 + static_cast<unsigned>(*q - '0');
    }
    return static_cast<std::size_t>(q - p);
  }
  bool exact() const { return count <= 19 && m <= (std::uint64_t{1} << 53) && frac <= 22; }
  double value() const {
    const auto v = static_cast<double>(m);
    return frac ? v / kPow10[frac] : v;
  }
};

/// Reads one line as a card; a NUL ends its text. @return : false when
/// nothing could be read at all.
bool read_card(Run& run, char* card, bool& hit_end, std::size_t& len);

/// The name for the account and the pointers of the card being read.
std::string card_title(const Run& run);

/// A value's name up to its first comma: "NUMNP" of "NUMNP, number of nodes".
inline std::string short_name(const std::string& name) { return name.substr(0, name.find(", ")); }

/// Whether a whole-number field holds a number and nothing else (or nothing).
bool clean_whole(const char* s);
/// Whether a real field holds a number and nothing else (or nothing), in
/// the forms ascii2double understands.
bool clean_real(const char* s);

}  // namespace pngen
