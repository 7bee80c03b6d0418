// Card readers: the format-directed reader of column-bound cards, the
// free-field readers of single values, and the input diagnostics.
#pragma once

#include <cstdint>
#include <span>

#include "run/run.h"

namespace pngen {

/// Where one value (or, after `*`, one array item) of a format goes.
struct Target {
  enum Kind { none, i32, i16, f64, f32, text, chr };
  Kind kind = none;
  void* p = nullptr;
  std::size_t n = 0;  ///< elements available (characters for text)

  Target(std::nullptr_t) {}
  Target(std::int32_t* v) : kind(i32), p(v), n(1) {}
  Target(std::int16_t* v) : kind(i16), p(v), n(1) {}
  Target(double* v) : kind(f64), p(v), n(1) {}
  Target(float* v) : kind(f32), p(v), n(1) {}
  Target(char* c) : kind(chr), p(c), n(1) {}
  Target(std::span<std::int32_t> v) : kind(i32), p(v.data()), n(v.size()) {}
  Target(std::span<std::int16_t> v) : kind(i16), p(v.data()), n(v.size()) {}
  Target(std::span<double> v) : kind(f64), p(v.data()), n(v.size()) {}
  Target(std::span<float> v) : kind(f32), p(v.data()), n(v.size()) {}
  Target(std::span<char> v) : kind(chr), p(v.data()), n(v.size()) {}
  static Target string(std::span<char> buf) {
    Target t(nullptr);
    t.kind = text;
    t.p = buf.data();
    t.n = buf.size();
    return t;
  }
};

/// Reads one card and stores its fields as `format` describes.
void for_fscanf_v(Run& run, const char* format, std::span<const Target> args);
template <class... A>
void for_fscanf(Run& run, const char* format, A&&... args) {
  const Target t[] = {Target(nullptr), Target(args)...};
  for_fscanf_v(run, format, std::span<const Target>(t + 1, sizeof...(A)));
}

/// Value of a fixed real field, with the abbreviated exponents of card decks.
double ascii2double(const char* ascii);

/// Decimal integer conversion of card fields: wraps around at 32 bits.
std::int32_t card_atol(const char* s);

/// Standard decimal-to-double conversion (sign, digits, point, exponent);
/// `dexp` lets D and d introduce the exponent too. Stores the characters
/// taken in `used` (0 when the text begins no number, giving 0.0).
double dec_strtod(const char* s, std::size_t* used, bool dexp);

/// A fatal input error of the deck's content: " ### Input error at line #N: "
/// and the text, then the end of the run.
[[noreturn]] void input_error(Run& run, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

/// Reads the next line for the free-field readers.
void for_newline(Run& run);
/// The next integer of the current line (free field).
std::int32_t for_getlong(Run& run);
/// The next real of the current line (free field).
double for_getfloat(Run& run);
/// Read a value as for_getlong and for_getfloat do, with their warnings and
/// errors, without converting it: for values that are not kept.
void for_skiplong(Run& run);
void for_skipfloat(Run& run);
/// A reader warning of kind `errnum`, printed once per run and kind.
void for_war(Run& run, std::int16_t errnum);
/// A reader error of kind `errnum`: the message, then the end of the run.
[[noreturn]] void for_err(Run& run, std::int16_t errnum);

/// Reads one card as text for the free-format readings: commas become blanks.
/// `buf` holds at least 81 characters.
void read_free_card(Run& run, std::span<char> buf);

/// The reading of a free-format card by the standard formatted-input scan:
/// each conversion skips white space, and the first entry that does not
/// convert stops the scan, leaving that value and all later ones alone.
class FreeScan {
 public:
  explicit FreeScan(const char* text) : p_(text) {}
  FreeScan& ld(std::int32_t& v);
  FreeScan& hd(std::int16_t& v);
  FreeScan& lf(double& v);
  FreeScan& f(float& v);
  /// A word of at most cap - 1 characters (the rest of a longer word stays).
  FreeScan& s(std::span<char> buf);
  bool ok() const { return ok_; }

 private:
  bool skip_space();
  const char* p_;
  bool ok_ = true;
};

}  // namespace pngen
