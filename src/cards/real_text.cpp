// The text of numbers on cards, as the old compilers read it: whole numbers
// that wrap at 32 bits, reals with the abbreviated exponents of card decks,
// and whether a field holds a number and nothing else.
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cards/card_readers.h"
#include "cards/reader_parts.h"

namespace pngen {

std::int32_t card_atol(const char* s) {
  while (*s == ' ' || *s == '\t') ++s;
  bool neg = false;
  if (*s == '+' || *s == '-') neg = (*s++ == '-');
  std::uint32_t v = 0;
  while (is_digit(*s)) v = v * 10u + static_cast<std::uint32_t>(*s++ - '0');
  if (neg) v = 0u - v;
  return static_cast<std::int32_t>(v);
}

double dec_strtod(const char* s, std::size_t* used, bool dexp) {
  const char* p = s;
  while (*p == ' ' || *p == '\t') ++p;
  bool neg = false;
  if (*p == '+' || *p == '-') neg = (*p++ == '-');
  const char* const mant = p;
  Digits dg;
  p += dg.scan(p);
  const char* const digits_end = p;
  if (dg.count == 0) {
    if (used) *used = 0;
    return 0.0;
  }
  bool d_exponent = false;
  if (*p == 'e' || *p == 'E' || (dexp && (*p == 'd' || *p == 'D'))) {
    const char* q = p + 1;
    if (*q == '+' || *q == '-') ++q;
    if (is_digit(*q)) {
      d_exponent = *p == 'd' || *p == 'D';
      while (is_digit(*q)) ++q;
      p = q;
    }
  }
  if (used) *used = static_cast<std::size_t>(p - s);
  if (p == digits_end && dg.exact()) return neg ? -dg.value() : dg.value();
  double v = 0.0;
  auto r = d_exponent ? std::from_chars_result{mant, std::errc::invalid_argument}
                      : std::from_chars(mant, p, v, std::chars_format::general);
  if (r.ec != std::errc{} || r.ptr != p) {
    // A D exponent, or a value out of range: convert a copy in the usual form.
    std::string copy(mant, p);
    for (char& c : copy)
      if (c == 'd' || c == 'D') c = 'e';
    v = std::strtod(copy.c_str(), nullptr);
  }
  return neg ? -v : v;
}

namespace {
/// Spells out an abbreviated exponent in the number of `copy` (`len` chars,
/// room for one more) from position `from` to its first blank: "1.5+3" is
/// "1.5E+3", and "1.5E 3" is "1.5E+3".
void spell_exponent(char* copy, std::size_t len, std::size_t from) {
  for (std::size_t k = from; k < len && copy[k] != ' '; ++k) {
    const char c = copy[k];
    if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
      if (copy[k + 1] == ' ') copy[k + 1] = '+';
      break;
    }
    if (c == '+' || c == '-') {
      std::memmove(copy + k + 1, copy + k, len - k + 1);
      copy[k] = 'E';
      break;
    }
  }
}
}  // namespace

double ascii2double(const char* ascii) {
  if (*ascii == '\0') return 0.0;
  char copy[kCardBytes + 2];
  std::size_t len = std::strlen(ascii);
  if (len > kCardBytes) len = kCardBytes;
  std::memcpy(copy, ascii, len);
  copy[len] = '\0';
  std::size_t i = 0;
  while (i < len && !(is_digit(copy[i]) || copy[i] == '+' || copy[i] == '-' || copy[i] == '.')) ++i;
  if (i < len) spell_exponent(copy, len, i + 1);
  return dec_strtod(copy, nullptr, true);
}

bool clean_whole(const char* s) {
  while (is_blank(*s)) ++s;
  if (*s == '\0') return true;
  if (*s == '+' || *s == '-') ++s;
  if (!is_digit(*s)) return false;
  while (is_digit(*s)) ++s;
  while (is_blank(*s)) ++s;
  return *s == '\0';
}

bool clean_real(const char* s) {
  const char* b = s;
  while (is_blank(*b)) ++b;
  if (*b == '\0') return true;
  {
    // The usual field, a sign, digits and a point, needs no more than a look.
    const char* q = b;
    if (*q == '+' || *q == '-') ++q;
    std::size_t digits = 0;
    while (is_digit(*q)) ++q, ++digits;
    if (*q == '.') ++q;
    while (is_digit(*q)) ++q, ++digits;
    while (is_blank(*q)) ++q;
    if (*q == '\0' && digits > 0) return true;
  }
  char copy[kCardBytes + 2];
  std::size_t len = std::strlen(b);
  if (len > kCardBytes) len = kCardBytes;
  std::memcpy(copy, b, len);
  copy[len] = '\0';
  spell_exponent(copy, len, 1);  // the abbreviated exponents, as ascii2double reads them
  std::size_t used = 0;
  dec_strtod(copy, &used, true);
  if (used == 0) return false;
  for (const char* q = copy + used; *q; ++q)
    if (!is_blank(*q)) return false;
  return true;
}

}  // namespace pngen
