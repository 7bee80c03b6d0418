#include "cards/card_readers.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

namespace pngen {

namespace {

/// A card holds what a C line read into 255 bytes holds: 254 characters.
constexpr std::size_t kCardBytes = 255;
constexpr std::size_t kFieldMax = 80;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

/// Reads one line as a card; a NUL ends its text. @return : false when
/// nothing could be read at all.
bool read_card(Run& run, char* card, bool& hit_end, std::size_t& len) {
  std::size_t n = run.fpin->gets(card, kCardBytes, hit_end);
  if (n == 0 && hit_end) return false;
  n = std::strlen(card);
  if (n > 0 && card[n - 1] == '\n') card[--n] = '\0';
  len = n;
  return true;
}

[[noreturn]] void bad_target(const char* format) {
  throw std::logic_error(std::string("card format and targets disagree: ") + format);
}

/// The --explain line of one stored field: its columns, text and value.
void explain_field(Run& run, const Target& t, std::size_t idx, std::size_t first, unsigned width, const char* text) {
  bool blank = true;
  for (const char* c = text; *c; ++c) blank &= *c == ' ';
  char value[96];
  switch (t.kind) {
    case Target::i32: std::snprintf(value, sizeof value, "%ld", static_cast<long>(static_cast<std::int32_t*>(t.p)[idx])); break;
    case Target::i16: std::snprintf(value, sizeof value, "%d", static_cast<std::int16_t*>(t.p)[idx]); break;
    case Target::f64: std::snprintf(value, sizeof value, "%.9g", static_cast<double*>(t.p)[idx]); break;
    case Target::f32: std::snprintf(value, sizeof value, "%.9g", static_cast<double>(static_cast<float*>(t.p)[idx])); break;
    case Target::chr: std::snprintf(value, sizeof value, "'%c'", static_cast<char*>(t.p)[idx] ? static_cast<char*>(t.p)[idx] : ' '); break;
    case Target::text: std::snprintf(value, sizeof value, "\"%.80s\"", static_cast<char*>(t.p)); break;
    case Target::none: value[0] = '\0'; break;
  }
  const bool number = t.kind == Target::i32 || t.kind == Target::i16 || t.kind == Target::f64 || t.kind == Target::f32;
  explain(run, "  columns %zu-%zu [%s] -> %s%s", first, first + width - 1, text, value,
          number && blank ? " (blank: 0)" : "");
}

}  // namespace

std::int32_t card_atol(const char* s) {
  while (*s == ' ' || *s == '\t') ++s;
  bool neg = false;
  if (*s == '+' || *s == '-') neg = (*s++ == '-');
  std::uint32_t v = 0;
  while (is_digit(*s)) v = v * 10u + static_cast<std::uint32_t>(*s++ - '0');
  if (neg) v = 0u - v;
  return static_cast<std::int32_t>(v);
}

namespace {

constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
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

}  // namespace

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

double ascii2double(const char* ascii) {
  if (*ascii == '\0') return 0.0;
  char copy[kCardBytes + 2];
  std::size_t len = std::strlen(ascii);
  if (len > kCardBytes) len = kCardBytes;
  std::memcpy(copy, ascii, len);
  copy[len] = '\0';
  std::size_t i = 0;
  while (i < len && !(is_digit(copy[i]) || copy[i] == '+' || copy[i] == '-' || copy[i] == '.')) ++i;
  if (i < len) {
    for (std::size_t k = i + 1; k < len && copy[k] != ' '; ++k) {
      char c = copy[k];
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
  return dec_strtod(copy, nullptr, true);
}

namespace {

/// One item of a format: "*" (array), repeat count, descriptor letter, width.
struct FormatItem {
  bool array = false;
  unsigned rep = 1;
  char letter = ' ';
  unsigned width = 1;
};

/// Parses the item at `f` and steps past it, up to the next blank.
/// @return : false at the end of the format.
bool next_item(const char*& f, FormatItem& item, const char* format) {
  while (*f == ' ') ++f;
  if (*f == '\0') return false;
  item = FormatItem{};
  if (*f == '*') {
    item.array = true;
    ++f;
  }
  unsigned rep = 0;
  while (is_digit(*f)) rep = rep * 10 + static_cast<unsigned>(*f++ - '0');
  item.rep = rep == 0 ? 1 : rep;
  item.letter = *f ? *f++ : ' ';
  unsigned width = 0;
  while (is_digit(*f)) width = width * 10 + static_cast<unsigned>(*f++ - '0');
  item.width = width == 0 ? 1 : width;
  if (item.width > kFieldMax) bad_target(format);
  while (*f && *f != ' ') ++f;
  return true;
}

/// What a descriptor letter stores; `none` for a skipped field.
Target::Kind kind_of(char letter) {
  switch (letter) {
    case 'I': return Target::i32;
    case 'i': return Target::i16;
    case 'F': return Target::f64;
    case 'f': return Target::f32;
    case 'A': return Target::text;
    case 'a': return Target::chr;
    default: return Target::none;
  }
}

/// Copies the next field of at most `width` characters from the card at
/// `cur` into `field`, stopping at the end of the card, and advances `cur`.
/// @return : the characters taken.
std::size_t cut_field(const char* card, std::size_t cardlen, std::size_t& cur, unsigned width, char* field) {
  const std::size_t take = cardlen - cur < width ? cardlen - cur : width;
  std::memcpy(field, card + cur, take);
  field[take] = '\0';
  cur += take;
  return take;
}

/// Converts one field and stores it at element `idx` of `t`.
void store_field(const Target& t, std::size_t idx, const char* field, std::size_t take, unsigned width,
                 const char* format) {
  switch (t.kind) {
    case Target::i32: static_cast<std::int32_t*>(t.p)[idx] = card_atol(field); break;
    case Target::i16: static_cast<std::int16_t*>(t.p)[idx] = static_cast<std::int16_t>(card_atol(field)); break;
    case Target::f64: static_cast<double*>(t.p)[idx] = ascii2double(field); break;
    case Target::f32: static_cast<float*>(t.p)[idx] = static_cast<float>(ascii2double(field)); break;
    case Target::chr: static_cast<char*>(t.p)[idx] = field[0]; break;
    case Target::text: {
      if (t.n < width + 1) bad_target(format);
      std::size_t n = take;
      while (n > 0 && field[n - 1] == ' ') --n;
      std::memcpy(t.p, field, n);
      static_cast<char*>(t.p)[n] = '\0';
      break;
    }
    case Target::none: break;
  }
}

}  // namespace

void for_fscanf_v(Run& run, const char* format, std::span<const Target> args) {
  char card[kCardBytes + 1];
  bool hit_end = false;
  std::size_t cardlen = 0;
  if (!read_card(run, card, hit_end, cardlen)) for_err(run, 1);
  ++run.inpln;
  explain(run, "line %ld: %s, by columns \"%s\": [%s]", static_cast<long>(run.inpln), run.card.c_str(), format, card);

  std::size_t cur = 0;
  std::size_t column = 1;  // where the field stands by the format, for --explain
  std::size_t argi = 0;
  const char* f = format;
  FormatItem item;
  while (next_item(f, item, format)) {
    Target base(nullptr);
    std::size_t elem = 0;
    if (item.array) {
      if (argi >= args.size()) bad_target(format);
      base = args[argi++];
    }
    const Target::Kind want = kind_of(item.letter);
    for (unsigned r = 0; r < item.rep; ++r) {
      char field[kFieldMax + 1];
      const std::size_t take = cut_field(card, cardlen, cur, item.width, field);
      const std::size_t first = column;
      column += item.width;
      if (want == Target::none) {  // a skipped field
        explain(run, "  columns %zu-%zu skipped", first, first + item.width - 1);
        continue;
      }
      Target t(nullptr);
      std::size_t idx = 0;
      if (item.array) {
        t = base;
        idx = elem++;
      } else {
        if (argi >= args.size()) bad_target(format);
        t = args[argi++];
      }
      if (t.kind == Target::none) {  // a null target: the columns are consumed only
        explain(run, "  columns %zu-%zu [%s] read, not kept", first, first + item.width - 1, field);
        continue;
      }
      if (t.kind != want || idx >= t.n) bad_target(format);
      store_field(t, idx, field, take, item.width, format);
      if (run.explain) explain_field(run, t, idx, first, item.width, field);
    }
  }
}

void read_free_card(Run& run, std::span<char> buf) {
  if (run.explain || buf.size() < kFieldMax + 1) {
    for_fscanf(run, "A80", Target::string(buf));
  } else {
    // What "A80" stores, without the format: the first 80 characters, trailing blanks dropped.
    char card[kCardBytes + 1];
    bool hit_end = false;
    std::size_t n = 0;
    if (!read_card(run, card, hit_end, n)) for_err(run, 1);
    ++run.inpln;
    n = std::min(n, kFieldMax);
    while (n > 0 && card[n - 1] == ' ') --n;
    std::memcpy(buf.data(), card, n);
    buf[n] = '\0';
  }
  for (char* c = buf.data(); *c; ++c)
    if (*c == ',') *c = ' ';
}

// ---- free-field readers ------------------------------------------------------

namespace {

/// A number ends at the end of the line, a comma, a control character or
/// blank, or a character outside 7-bit ASCII.
bool ends_number(char c) {
  auto u = static_cast<unsigned char>(c);
  return u <= 32 || u >= 128 || c == ',';
}

/// Characters that can begin a whole number (1) or a real number (2).
constexpr std::array<std::uint8_t, 256> kStarts = [] {
  std::array<std::uint8_t, 256> t{};
  for (int c = '0'; c <= '9'; ++c) t[static_cast<std::size_t>(c)] = 3;
  t['+'] = t['-'] = 3;
  t['.'] = 2;
  return t;
}();

/// Moves for_ptr to the first character that can begin a number, reading on
/// across lines with warning 1.
void find_number(Run& run, bool real) {
  for (;;) {
    if (run.for_line[run.for_ptr] == '\0') {
      for_war(run, 1);
      for_newline(run);
    }
    const std::uint8_t want = real ? 2 : 1;
    const char* line = run.for_line;
    std::size_t p = run.for_ptr;
    for (char c; (c = line[p]) != '\0'; ++p)
      if (kStarts[static_cast<unsigned char>(c)] & want) {
        run.for_ptr = p;
        return;
      }
    run.for_ptr = p;
  }
}

}  // namespace

void for_newline(Run& run) {
  bool hit_end = false;
  // A last line without a line end is a card, as for the column-bound reader.
  const std::size_t n = run.fpin->gets(run.for_line, kCardBytes, hit_end);
  if (n == 0 && hit_end) {
    run.for_line[0] = '\0';
    run.for_ptr = 0;
    for_err(run, 1);
  }
  // A NUL in the line ends its text before any line end, so only a line end
  // at the very end is taken off.
  if (n > 0 && run.for_line[n - 1] == '\n') run.for_line[n - 1] = '\0';
  run.for_ptr = 0;
  ++run.inpln;
  explain(run, "line %ld: %s, free-field: [%s]", static_cast<long>(run.inpln), run.card.c_str(), run.for_line);
}

namespace {

/// Checks the rest of a whole number from s[1] and moves the scan position
/// past it; a character that cannot belong to it is input error 3.
void pass_long(Run& run, const char* s) {
  std::size_t i = 1;
  for (; !ends_number(s[i]); ++i)
    if (!is_digit(s[i])) {
      run.for_ptr += i;
      for_err(run, 3);
    }
  run.for_ptr += i;
}

/// Checks the rest of a real number from s[1] and moves the scan position
/// past it, or onto the sign of a second number run together with it.
void pass_float(Run& run, const char* s) {
  bool exponent = false;
  std::size_t i = 1;
  for (; !ends_number(s[i]); ++i) {
    char c = s[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (is_digit(c) || c == '.') continue;
    if (c == 'D' || c == 'E') {
      exponent = true;
    } else if (c == '+' || c == '-') {
      if (exponent) {
        exponent = false;
      } else {
        for_war(run, 2);
        run.for_ptr += i;
        return;
      }
    } else {
      run.for_ptr += i;
      for_err(run, 4);
    }
  }
  run.for_ptr += i;
}

}  // namespace

std::int32_t for_getlong(Run& run) {
  find_number(run, false);
  // One scan converts and checks: digits after the optional sign, up to the end of the number.
  const char* s = run.for_line + run.for_ptr;
  std::size_t j = 0;
  bool neg = false;
  if (s[0] == '+' || s[0] == '-') neg = s[j++] == '-';
  std::uint32_t v = 0;
  while (is_digit(s[j])) v = v * 10u + static_cast<std::uint32_t>(s[j++] - '0');
  if (j == 0) j = 1;
  run.for_ptr += j;
  if (!ends_number(s[j])) for_err(run, 3);
  return static_cast<std::int32_t>(neg ? 0u - v : v);
}

double for_getfloat(Run& run) {
  find_number(run, true);
  const char* s = run.for_line + run.for_ptr;
  // The usual real, a sign, digits and a point, ended where a number ends,
  // is converted and checked in one scan; any other goes the long way.
  std::size_t i = s[0] == '+' || s[0] == '-' ? 1 : 0;
  const std::size_t mant = i;
  Digits dg;
  i += dg.scan(s + i);
  if (dg.count > 0 && ends_number(s[i]) && dg.exact()) {
    run.for_ptr += i;
    return static_cast<float>(s[0] == '-' ? -dg.value() : dg.value());
  }
  if (dg.count > 0 && ends_number(s[i])) {
    double d = 0.0;
    const auto r = std::from_chars(s + mant, s + i, d, std::chars_format::general);
    if (r.ec == std::errc{} && r.ptr == s + i) {
      run.for_ptr += i;
      return static_cast<float>(s[0] == '-' ? -d : d);
    }
  }
  const double v = static_cast<float>(dec_strtod(s, nullptr, true));
  pass_float(run, s);
  return v;
}

void for_skiplong(Run& run) {
  find_number(run, false);
  pass_long(run, run.for_line + run.for_ptr);
}

void for_skipfloat(Run& run) {
  find_number(run, true);
  pass_float(run, run.for_line + run.for_ptr);
}

void for_war(Run& run, std::int16_t errnum) {
  auto bits = static_cast<std::uint16_t>(errnum);
  if ((bits & run.warned) == 0) {
    const char* text = errnum == 1 ? "Premature End Of Line" : errnum == 2 ? "Float Run-together" : "Unknown warning";
    say(run, "\a** Warning, input line #%ld: %s\n", static_cast<long>(run.inpln), text);
  }
  run.warned |= bits;
}

void for_err(Run& run, std::int16_t errnum) {
  static constexpr const char* texts[] = {"",
                                          "Premature End Of File",
                                          "Non-short value",
                                          "Non-long value",
                                          "Non-float value",
                                          "Non-double value",
                                          "Non-unsigned short value"};
  const char* text = errnum >= 0 && errnum <= 6 ? texts[errnum] : "Unknown error";
  say(run, " ### Input error at line #%ld: %s\n     Use \"free format\" input if possible\n",
      static_cast<long>(run.inpln), text);
  abort_run(run);
}

void input_error(Run& run, const char* fmt, ...) {
  char text[256];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  say(run, " ### Input error at line #%ld: %s\n", static_cast<long>(run.inpln), text);
  abort_run(run);
}

// ---- free-format scan ---------------------------------------------------------

bool FreeScan::skip_space() {
  if (!ok_) return false;
  while (*p_ == ' ' || (*p_ >= '\t' && *p_ <= '\r')) ++p_;
  if (*p_ == '\0') ok_ = false;
  return ok_;
}

FreeScan& FreeScan::ld(std::int32_t& v) {
  if (!skip_space()) return *this;
  const char* q = p_;
  if (*q == '+' || *q == '-') ++q;
  if (!is_digit(*q)) {
    ok_ = false;
    return *this;
  }
  v = card_atol(p_);
  while (is_digit(*q)) ++q;
  p_ = q;
  return *this;
}

FreeScan& FreeScan::hd(std::int16_t& v) {
  std::int32_t w = v;
  ld(w);
  if (ok_) v = static_cast<std::int16_t>(w);
  return *this;
}

FreeScan& FreeScan::lf(double& v) {
  if (!skip_space()) return *this;
  std::size_t used = 0;
  double d = dec_strtod(p_, &used, false);
  if (used == 0) {
    ok_ = false;
    return *this;
  }
  v = d;
  p_ += used;
  return *this;
}

FreeScan& FreeScan::f(float& v) {
  double d = v;
  lf(d);
  if (ok_) v = static_cast<float>(d);
  return *this;
}

FreeScan& FreeScan::s(std::span<char> buf) {
  if (!skip_space()) return *this;
  std::size_t n = 0;
  while (*p_ && !(*p_ == ' ' || (*p_ >= '\t' && *p_ <= '\r'))) {
    if (n + 1 < buf.size()) buf[n++] = *p_;
    ++p_;
  }
  buf[n] = '\0';
  return *this;
}

}  // namespace pngen
