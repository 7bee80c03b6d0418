// Card readers: the format-directed reader of column-bound cards, the
// free-field readers of single values, and the input diagnostics. Their
// definitions stand in column_reader.cpp, free_field.cpp, free_cards.cpp,
// real_text.cpp and card_readers.cpp.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>

#include "cards/card_layouts.h"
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

/// Reads one card of `layout`, which gives its format and the names of its values.
void for_fscanf_v(Run& run, const CardLayout& layout, std::span<const Target> args);
template <class... A>
void for_fscanf(Run& run, const CardLayout& layout, A&&... args) {
  const Target t[] = {Target(nullptr), Target(args)...};
  for_fscanf_v(run, layout, std::span<const Target>(t + 1, sizeof...(A)));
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
/// The same, pointing at value `value` (from 0) of the current card.
[[noreturn]] void input_error_at(Run& run, std::size_t value, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));

/// Ends the run on value `k` of the current card, `v`, which its field of
/// `bits` bits in both variants cannot hold: an input error.
[[noreturn]] void value_too_wide(Run& run, std::size_t k, std::int64_t v, int bits);
/// The whole number that value `k` of the current column-bound or
/// free-format card holds, in 32 bits, whatever its field keeps of it.
std::int32_t field_whole(const Run& run, std::size_t k);

/// The first field of a LONG record whose value its SHORT twin cannot hold.
struct ShortMisfit {
  std::string name;  ///< the field, with its index from 1 for an array ("n3"); empty when all fit
  std::int64_t value = 0;
  std::int64_t high = 0;  ///< the most the SHORT field holds
};
/// Ends the run on a misfit: the console's "inconsistent with short file
/// format", the /l hint, and the pointer at the card's value of that name.
[[noreturn]] void short_misfit_stop(Run& run, const ShortMisfit& m);

namespace detail {
template <class L, class S, class TL, class TS>
void find_misfit(ShortMisfit& m, const L& rec, const pair_field<L, S, TL, TS>& f) {
  if (!m.name.empty()) return;
  // A 16-bit twin keeps a value whose low 16 bits read back as it: from
  // -32768 to 32767 signed, to 65535 unsigned (a code of -1 stays -1's bits).
  constexpr bool narrowed16 = std::is_same_v<TS, std::int16_t> || std::is_same_v<TS, std::uint16_t>;
  constexpr std::int64_t high = std::is_same_v<TS, std::uint16_t> ? 65535 : 32767;
  if constexpr (std::is_same_v<TL, std::int32_t> && narrowed16) {
    const std::int64_t v = rec.*(f.lmember);
    if (v < -32768 || v > high) m = {f.name, v, high};
  } else if constexpr (is_i32_array<TL>::value && !std::is_same_v<TL, TS>) {
    constexpr std::int64_t ahigh = std::is_same_v<typename TS::value_type, std::uint16_t> ? 65535 : 32767;
    const auto& a = rec.*(f.lmember);
    for (std::size_t i = 0; i < a.size() && m.name.empty(); ++i)
      if (a[i] < -32768 || a[i] > ahigh) m = {std::string(f.name) + std::to_string(i + 1), a[i], ahigh};
  }
}
}  // namespace detail

/// In a SHORT run, ends it when a field of `rec`, just read from the current
/// card, holds a value that the SHORT record cannot.
template <class L>
void check_short_fit(Run& run, const L& rec) {
  if (run.out_long) return;
  ShortMisfit m;
  std::apply([&](const auto&... f) { (detail::find_misfit(m, rec, f), ...); }, record_traits<L>::pair::fields);
  if (!m.name.empty()) [[unlikely]]
    short_misfit_stop(run, m);
}

/// After the last card: warns of lines that are not blank and that no card
/// read (the deck goes on past what its counts ask for), and points at the first.
void check_unread_lines(Run& run);

/// Reads the next line for the free-field readers.
void for_newline(Run& run);
/// Starts a free-field card of `layout` (or a further line of the current card).
void for_newline(Run& run, const CardLayout& layout);
/// Where the free-field readers find the next value of `line` from byte
/// `from`, read as a real or as a whole number: its first byte and the one
/// after it (a real run together with the next ends at the next one's sign).
/// @return : false when the line holds no more values.
bool next_free_value(const char* line, std::size_t from, bool real, std::size_t& first, std::size_t& end);
/// The next integer of the current line (free field).
std::int32_t for_getlong(Run& run);
/// The next real of the current line (free field).
double for_getfloat(Run& run);
/// Read a value as for_getlong and for_getfloat do, with their warnings and
/// errors, without converting it: for values that are not kept.
void for_skiplong(Run& run);
void for_skipfloat(Run& run);
/// A real read as for_getfloat reads it, told in the account as for_skipfloat
/// tells it: for a reading that keeps values aside while it stands for one
/// that does not keep them.
double for_takefloat(Run& run);
/// A reader warning of kind `errnum`, printed once per run and kind.
void for_war(Run& run, std::int16_t errnum);
/// A reader error of kind `errnum`: the message, then the end of the run.
[[noreturn]] void for_err(Run& run, std::int16_t errnum);

/// Reads one card as text for the free-format readings: commas become blanks.
/// `buf` holds at least 81 characters.
void read_free_card(Run& run, std::span<char> buf);
/// The same for a free-format card of `layout`, with the warnings of its
/// empty entries and of the entry where the scan stops.
void read_free_card(Run& run, const CardLayout& layout, std::span<char> buf);

/// The values of a free-format card that is plainly in order, by position:
/// a whole number at i in whole[i], a real in real[i]; the values the card
/// does not have are 0.
struct FreeNumbers {
  static constexpr std::size_t kMax = 16;
  std::int32_t whole[kMax];
  double real[kMax];
};
/// Reads a free-format card of `layout` (whose kinds are 'd' and 'f') and,
/// when it is plainly in order (numbers of the usual forms between blanks or
/// single commas, nothing past column 80), converts its values in the same
/// scan, as FreeScan would. @return : true with the values in `v`; false
/// when the card is not plain or an account is being written: then the card
/// has been read as read_free_card reads it, its text in `buf`, its warnings
/// given, for FreeScan to convert.
bool read_plain_free_card(Run& run, const CardLayout& layout, std::span<char> buf, FreeNumbers& v);

/// The reading of a free-format card by the standard formatted-input scan:
/// each conversion skips white space, and the first entry that does not
/// convert stops the scan, leaving that value and all later ones alone.
class FreeScan {
 public:
  explicit FreeScan(const char* text) : p_(text) {}
  /// A scan that tells --explain of each value, named by the current card's layout.
  FreeScan(Run& run, const char* text) : p_(text), run_(explaining(run) ? &run : nullptr) {}
  FreeScan& ld(std::int32_t& v);
  FreeScan& hd(std::int16_t& v);
  FreeScan& lf(double& v);
  FreeScan& f(float& v);
  /// A word of at most cap - 1 characters (the rest of a longer word stays).
  FreeScan& s(std::span<char> buf);
  bool ok() const { return ok_; }

 private:
  bool skip_space();
  void explain_value(const char* from, const char* stored);
  bool ld_raw(std::int32_t& v);
  bool lf_raw(double& v);
  const char* p_;
  bool ok_ = true;
  Run* run_ = nullptr;
  std::size_t n_ = 0;  ///< values converted
};

}  // namespace pngen
