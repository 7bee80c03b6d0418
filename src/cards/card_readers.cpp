// The card readers: column-bound cards read by their formats, single values
// read free-field, numbers read as the old compilers read them, and the
// messages of bad input.
#include "cards/card_readers.h"

#include "cards/card_place.h"
#include "cards/slips.h"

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
  if (run.fpin->had_nul()) n = std::strlen(card);
  if (n > 0 && card[n - 1] == '\n') card[--n] = '\0';
  len = n;
  return true;
}

[[noreturn]] void bad_target(const char* format) {
  throw std::logic_error(std::string("card format and targets disagree: ") + format);
}

/// The --explain line of one stored field: its columns, text and value.
void explain_field(Run& run, const Target& t, std::size_t idx, std::size_t first, unsigned width, const char* text,
                   const std::string& name) {
  bool blank = true;
  for (const char* c = text; *c; ++c) blank &= *c == ' ';
  char value[96];
  switch (t.kind) {
    case Target::i32:
      std::snprintf(value, sizeof value, "%ld", static_cast<long>(static_cast<std::int32_t*>(t.p)[idx]));
      break;
    case Target::i16: std::snprintf(value, sizeof value, "%d", static_cast<std::int16_t*>(t.p)[idx]); break;
    case Target::f64: std::snprintf(value, sizeof value, "%.9g", static_cast<double*>(t.p)[idx]); break;
    case Target::f32:
      std::snprintf(value, sizeof value, "%.9g", static_cast<double>(static_cast<float*>(t.p)[idx]));
      break;
    case Target::chr:
      std::snprintf(value, sizeof value, "'%c'", static_cast<char*>(t.p)[idx] ? static_cast<char*>(t.p)[idx] : ' ');
      break;
    case Target::text: std::snprintf(value, sizeof value, "\"%.80s\"", static_cast<char*>(t.p)); break;
    case Target::none: value[0] = '\0'; break;
  }
  const bool number = t.kind == Target::i32 || t.kind == Target::i16 || t.kind == Target::f64 || t.kind == Target::f32;
  explain(run, "  columns %zu-%zu%s [%s] -> %s%s", first, first + width - 1, name.c_str(), text, value,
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

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

/// Whether a whole-number field holds a number and nothing else (or nothing).
bool clean_whole(const char* s) {
  while (is_blank(*s)) ++s;
  if (*s == '\0') return true;
  if (*s == '+' || *s == '-') ++s;
  if (!is_digit(*s)) return false;
  while (is_digit(*s)) ++s;
  while (is_blank(*s)) ++s;
  return *s == '\0';
}

/// Whether a real field holds a number and nothing else (or nothing), in
/// the forms ascii2double understands.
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

/// Warns of a number field whose text is more than a number: the reader
/// takes what it can and drops the rest without a word.
void check_field_text(Run& run, const Target& t, std::size_t idx, std::size_t value, const char* field) {
  const bool whole = t.kind == Target::i32 || t.kind == Target::i16;
  const bool real = t.kind == Target::f64 || t.kind == Target::f32;
  if (!(whole ? clean_whole(field) : real ? clean_real(field) : true)) {
    char stored[64];
    switch (t.kind) {
      case Target::i32:
        std::snprintf(stored, sizeof stored, "%ld", static_cast<long>(static_cast<std::int32_t*>(t.p)[idx]));
        break;
      case Target::i16: std::snprintf(stored, sizeof stored, "%d", static_cast<std::int16_t*>(t.p)[idx]); break;
      case Target::f64: std::snprintf(stored, sizeof stored, "%.9g", static_cast<double*>(t.p)[idx]); break;
      default: std::snprintf(stored, sizeof stored, "%.9g", static_cast<double>(static_cast<float*>(t.p)[idx])); break;
    }
    quiet_warning(run, kFieldText,
                  std::string(whole ? "the field is not a whole number" : "the field is not a number") +
                      " as it stands: it is read as " + stored + ", the rest of it is dropped");
    point_value(run, value);
  }
}

/// A value's name up to its first comma: "NUMNP" of "NUMNP, number of nodes".
std::string short_name(const std::string& name) { return name.substr(0, name.find(", ")); }

/// A number field on the card, for the check of shifted columns.
struct NumberField {
  std::size_t first = 0, width = 0, value = 0;
  bool whole = false;  ///< an integer field (I, i), else a real one
  std::size_t last() const { return first + width - 1; }
};
/// Number fields a card is checked for; a format has fewer.
constexpr std::size_t kMaxNumberFields = 40;

/// How the numbers of one kind of field (whole or real) stand in their
/// fields on this card, apart from those under test: against the field's
/// right end, its left end, or no telling.
enum class Justified { unknown, right, left };

Justified justification(const char* card, std::size_t len, std::span<const NumberField> fields, bool whole,
                        std::size_t skip_a, std::size_t skip_b) {
  auto at = [&](std::size_t col) { return col >= 1 && col <= len ? card[col - 1] : ' '; };
  int right = 0, left = 0;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const NumberField& f = fields[i];
    if (i == skip_a || i == skip_b || f.whole != whole) continue;
    bool any = false;
    for (std::size_t c = f.first; c <= f.last(); ++c) any |= !is_blank(at(c));
    if (!any) continue;
    const bool r = !is_blank(at(f.last())) && is_blank(at(f.last() + 1));
    const bool l = !is_blank(at(f.first)) && is_blank(at(f.first - 1));
    if (r && l) continue;  // a field filled edge to edge tells nothing
    right += r;
    left += l;
  }
  return right > left ? Justified::right : left > right ? Justified::left : Justified::unknown;
}

/// The value of a number field as the reader takes it.
double field_value(const char* card, std::size_t len, const NumberField& f) {
  char field[kFieldMax + 1];
  const std::size_t take = f.first - 1 < len ? std::min(f.width, len - (f.first - 1)) : 0;
  std::memcpy(field, card + (f.first - 1), take);
  field[take] = '\0';
  return f.whole ? static_cast<double>(card_atol(field)) : ascii2double(field);
}

/// Warns where a number likely stands one column off: a word runs across the
/// boundary of two number fields, with a digit on either side, and either a
/// value read from the two fields is odd for what it is (a node number past
/// NUMNP, a modulus of 0, a density of 1e5), or the part of the word on one
/// side is a single character that, moved back, puts the word where the
/// card's other numbers of its kind stand (all against the right end of
/// their fields, or all against the left end). A field filled edge to edge
/// is never the one that moved: numbers packed side by side stay unwarned,
/// and so do cards that keep whole numbers to the right and reals to the
/// left of their fields.
void check_boundaries(Run& run, std::span<const NumberField> fields) {
  const char* card = run.place.image;
  const std::size_t len = std::strlen(card);
  auto at = [&](std::size_t col) { return col >= 1 && col <= len ? card[col - 1] : ' '; };
  for (std::size_t i = 0; i + 1 < fields.size(); ++i) {
    const NumberField& a = fields[i];
    const NumberField& b = fields[i + 1];
    const std::size_t edge = a.last();
    if (b.first != edge + 1 || !is_digit(at(edge)) || !is_digit(at(edge + 1))) continue;
    std::size_t ws = edge, we = edge + 1;  // the word that runs across
    while (ws > 1 && !is_blank(at(ws - 1))) --ws;
    while (we < len && !is_blank(at(we + 1))) ++we;
    if (ws <= a.first || we >= b.last()) continue;  // a field filled edge to edge
    const CardLayout* l = run.place.part ? run.place.part : run.place.layout;
    bool odd = false;
    if (l)
      for (const NumberField* f : {&a, &b})
        odd |= odd_value(run, value_role(value_name(run, *l, f->value)), field_value(card, len, *f));
    // Moved back one column: a spilled last character back into a when b's
    // kind stands right, a spilled first character back into b when a's stands left.
    const bool back_left = we == edge + 1 && justification(card, len, fields, b.whole, i, i + 1) == Justified::right &&
                           is_blank(at(ws - 1));
    const bool back_right =
        ws == edge && justification(card, len, fields, a.whole, i, i + 1) == Justified::left && is_blank(at(we + 1));
    if (!odd && !back_left && !back_right) continue;
    const std::string an = short_name(value_words(run, a.value)), bn = short_name(value_words(run, b.value));
    quiet_warning(run, kShiftedColumn,
                  "a number runs across columns " + std::to_string(edge) + " and " + std::to_string(edge + 1) +
                      ", the boundary of two fields: likely a shifted column");
    if (back_left != back_right) {
      // The word one column back, with the blank it leaves on its other side.
      const std::string word(card + ws - 1, we - ws + 1);
      const std::size_t from = back_left ? ws - 1 : ws, to = back_left ? we : we + 1;
      run.diag.open.fix = DeckEdit{run.inpln, static_cast<std::int32_t>(from), static_cast<std::int32_t>(to),
                                   back_left ? word + " " : " " + word,
                                   "move " + word + " back one column, into " + (back_left ? an : bn)};
    }
    point_columns(run, a.first, b.last(),
                  (an.empty() ? "value " + std::to_string(a.value + 1) : an) + " and " +
                      (bn.empty() ? "value " + std::to_string(b.value + 1) : bn));
  }
}

/// The name for the account and the pointers of the card being read.
std::string card_title(const Run& run) {
  const CardPlace& c = run.place;
  if (!c.layout) return run.card;
  return c.part ? std::string(c.layout->card) + ", " + c.part->card : std::string(c.layout->card);
}

/// Warns of the first TAB of a column-bound card where its format reads
/// values: the reader counts it as one column, so the fields after it stand
/// where an editor that expands it does not show them. A card read whole as
/// text (a title, a free-format card) takes a TAB as it is.
void check_tab(Run& run, const char* card, std::size_t len, const char* format) {
  const void* tab = std::memchr(card, '\t', len);
  if (!tab) return;
  const std::size_t col = static_cast<std::size_t>(static_cast<const char*>(tab) - card) + 1;
  std::size_t column = 1, value = 0, in_first = 0, in_last = 0, in_value = 0;
  bool numbers = false, inside = false;
  const char* f = format;
  FormatItem item;
  while (next_item(f, item, format)) {
    const Target::Kind kind = kind_of(item.letter);
    for (unsigned r = 0; r < item.rep; ++r, column += item.width) {
      if (kind == Target::none) continue;
      numbers |= kind != Target::text;
      if (col >= column && col < column + item.width) {
        inside = true;
        in_first = column, in_last = column + item.width - 1, in_value = value;
      } else if (col < column) {
        inside = true;  // a field after the TAB moves with it
      }
      ++value;
    }
  }
  if (!numbers || !inside) return;
  quiet_warning(run, kTab,
                "a TAB in column " + std::to_string(col) +
                    " counts as one column: the fields after it are cut as if it were one blank");
  // Blanks up to the next tab stop put the fields where an editor shows them.
  run.diag.open.fix =
      DeckEdit{run.inpln, static_cast<std::int32_t>(col), static_cast<std::int32_t>(col),
               std::string(8 - (col - 1) % 8, ' '), "replace the TAB by blanks up to the next tab stop"};
  std::string where = "line " + std::to_string(run.inpln) + ", " + card_words(run) + ", column " + std::to_string(col);
  if (in_last) {
    const std::string name = short_name(value_words(run, in_value));
    where += " (in " + (name.empty() ? "value " + std::to_string(in_value + 1) : name) + ", columns " +
             std::to_string(in_first) + "-" + std::to_string(in_last) + ")";
  }
  pointer_line(run, run.inpln, static_cast<std::int32_t>(col), static_cast<std::int32_t>(col), where);
  consider_slips(run);
}

void read_columns(Run& run, const char* format, std::span<const Target> args) {
  CardPlace& place = run.place;
  char* const card = place.image;
  bool hit_end = false;
  std::size_t cardlen = 0;
  const std::uint64_t at = run.trace ? run.fpin->tell() : 0;
  if (!read_card(run, card, hit_end, cardlen)) for_err(run, 1);
  ++run.inpln;
  place.fixed = true;
  place.format = format;
  if (run.trace) trace_line(run, at);
  if (explaining(run))
    explain(run, "line %ld: %s, by columns \"%s\": [%s]", static_cast<long>(run.inpln), card_title(run).c_str(), format,
            card);
  if (std::memchr(card, '\t', cardlen)) check_tab(run, card, cardlen, format);

  std::size_t cur = 0;
  std::size_t column = 1;  // where the field stands by the format
  std::size_t argi = 0;
  std::size_t value = 0;  // values of the format so far, skipped columns not counted
  NumberField numbers[kMaxNumberFields];
  std::size_t nnumbers = 0;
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
      const std::size_t v = value++;
      if (want != Target::text && want != Target::chr && nnumbers < kMaxNumberFields)
        numbers[nnumbers++] = {first, item.width, v, want == Target::i32 || want == Target::i16};
      Target t(nullptr);
      std::size_t idx = 0;
      if (item.array) {
        t = base;
        idx = elem++;
      } else {
        if (argi >= args.size()) bad_target(format);
        t = args[argi++];
      }
      std::string name;
      if (explaining(run)) {
        name = value_words(run, v);
        if (!name.empty()) name = " (" + name + ")";
      }
      if (t.kind == Target::none) {  // a null target: the columns are consumed only
        explain(run, "  columns %zu-%zu%s [%s] read, not kept", first, first + item.width - 1, name.c_str(), field);
        continue;
      }
      if (t.kind != want || idx >= t.n) bad_target(format);
      store_field(t, idx, field, take, item.width, format);
      if (explaining(run)) explain_field(run, t, idx, first, item.width, field, name);
      check_field_text(run, t, idx, v, field);
      const CardLayout* l = place.layout;
      if (l && !l->kinds && l->key == static_cast<int>(v) && !place.part) {
        std::snprintf(place.key, sizeof place.key, "%.23s", field);
        // The key as a word: without the blanks around it.
        char* k = place.key;
        while (*k == ' ') ++k;
        std::memmove(place.key, k, std::strlen(k) + 1);
        for (std::size_t n = std::strlen(place.key); n > 0 && place.key[n - 1] == ' ';) place.key[--n] = '\0';
      }
    }
  }
  if (nnumbers > 1) check_boundaries(run, std::span<const NumberField>(numbers, nnumbers));
}

}  // namespace

void for_fscanf_v(Run& run, const char* format, std::span<const Target> args) {
  begin_card(run, nullptr);
  read_columns(run, format, args);
}

void for_fscanf_v(Run& run, const CardLayout& layout, std::span<const Target> args) {
  begin_card(run, &layout);
  read_columns(run, layout.format, args);
}

namespace {

/// The warnings of a free-format card: entries left empty between commas,
/// which move the values after them, the first entry that is not a number
/// of its kind, where the scan stops, and text beyond the 80 columns read.
/// Whether a free-format card is plainly in order: no empty entry, every
/// word a number of its kind (the usual forms only), nothing past column 80.
/// Keeps the card's key on the way. Cheap, for the many cards that are.
bool plain_free_card(Run& run, const CardLayout& l) {
  const char* p = run.place.image;
  const char* kinds = l.kinds;
  std::size_t token = 0;
  bool piece_words = false;  // the piece since the last comma has a word
  std::size_t col = 0;
  for (; p[col] && col < 80;) {
    const char c = p[col];
    if (c == ' ' || c == '\t') {
      ++col;
      continue;
    }
    if (c == ',') {
      if (!piece_words) return false;  // an empty entry, or a comma first
      piece_words = false;
      ++col;
      continue;
    }
    const std::size_t b = col;
    while (col < 80 && p[col] && p[col] != ' ' && p[col] != '\t' && p[col] != ',') ++col;
    piece_words = true;
    const std::size_t index = token;  // the value this word gives
    const char kind = kinds[token] ? kinds[token] : 's';
    if (kinds[token]) ++token;
    std::size_t i = b;
    if (kind != 's') {
      if (p[i] == '+' || p[i] == '-') ++i;
      std::size_t digits = 0;
      while (i < col && is_digit(p[i])) ++i, ++digits;
      if (kind == 'f' && i < col && p[i] == '.') {
        ++i;
        while (i < col && is_digit(p[i])) ++i, ++digits;
      }
      if (kind == 'f' && digits > 0 && i < col && (p[i] == 'e' || p[i] == 'E')) {
        ++i;
        if (i < col && (p[i] == '+' || p[i] == '-')) ++i;
        std::size_t e = 0;
        while (i < col && is_digit(p[i])) ++i, ++e;
        if (e == 0) return false;
      }
      if (digits == 0 || i != col) return false;
    }
    if (static_cast<int>(index) == l.key) {
      const std::size_t n = std::min<std::size_t>(col - b, sizeof run.place.key - 1);
      std::memcpy(run.place.key, p + b, n);
      run.place.key[n] = '\0';
    }
  }
  for (; p[col]; ++col)
    if (!is_blank(p[col])) return false;
  return true;
}

void check_free_card(Run& run, const char* converted) {
  const CardLayout* l = run.place.layout;
  if (!l || !l->kinds) return;
  if (plain_free_card(run, *l)) return;
  const std::string text(run.place.image, std::min<std::size_t>(std::strlen(run.place.image), 80));
  const std::vector<std::string> entries = free_entries(text.c_str());
  if (l->key >= 0) {
    std::size_t token = 0;
    for (const auto& e : entries)
      if (!e.empty() && token++ == static_cast<std::size_t>(l->key))
        std::snprintf(run.place.key, sizeof run.place.key, "%.23s", e.c_str());
  }
  for (std::size_t e = 0; e < entries.size(); ++e)
    if (entries[e].empty()) {
      quiet_warning(run, kFreeEntry,
                    "entry " + std::to_string(e + 1) + " is empty: the values after it move forward by one");
      point_value(run, e);
    }

  // How far the scan gets, and the first entry that stops it.
  const std::size_t nkinds = std::strlen(l->kinds);
  FreeScan scan(converted);
  std::size_t read = 0;
  for (; read < nkinds; ++read) {
    std::int32_t d = 0;
    double x = 0;
    char word[81];
    const char k = l->kinds[read];
    if (k == 'd')
      scan.ld(d);
    else if (k == 'f')
      scan.lf(x);
    else
      scan.s(word);
    if (!scan.ok()) break;
  }
  std::size_t token = 0;
  for (std::size_t e = 0; e < entries.size() && token < nkinds; ++e) {
    if (entries[e].empty()) continue;
    const std::string& w = entries[e];
    const char k = l->kinds[token++];
    bool clean = true;
    if (k == 'd') {
      std::size_t i = w[0] == '+' || w[0] == '-' ? 1 : 0;
      clean = i < w.size();
      for (; i < w.size(); ++i) clean &= is_digit(w[i]);
    } else if (k == 'f') {
      std::size_t used = 0;
      dec_strtod(w.c_str(), &used, false);
      clean = used == w.size();
    }
    if (clean) continue;
    std::string what =
        std::string("entry ") + std::to_string(e + 1) + (k == 'd' ? " is not a whole number" : " is not a number");
    if (read < nkinds) {
      const std::string next = short_name(value_name(run, *l, read));
      what += ": the reading stops there, and the values from " + (next.empty() ? "it" : next) + " on stay 0";
    } else {
      what += ": its rest is read as the next value";
    }
    quiet_warning(run, kFreeEntry, what);
    point_value(run, e);
    break;
  }
  const char* rest = run.place.image + std::min<std::size_t>(std::strlen(run.place.image), 80);
  bool more = false;
  for (const char* q = rest; *q; ++q) more |= !is_blank(*q);
  if (more) {
    quiet_warning(run, kFreeEntry, "the card runs past column 80: what stands after it is not read");
    point(run, ": \"" + std::string(rest) + "\"");
  }
}

}  // namespace

void read_free_card(Run& run, std::span<char> buf) {
  if (explains_line(run, run.inpln + 1) || buf.size() < kFieldMax + 1) {
    for_fscanf(run, "A80", Target::string(buf));
  } else {
    // What "A80" stores, without the format: the first 80 characters, trailing blanks dropped.
    begin_card(run, nullptr);
    bool hit_end = false;
    std::size_t n = 0;
    const std::uint64_t at = run.trace ? run.fpin->tell() : 0;
    if (!read_card(run, run.place.image, hit_end, n)) for_err(run, 1);
    ++run.inpln;
    run.place.fixed = true;
    run.place.format = "A80";
    if (run.trace) trace_line(run, at);
    n = std::min(n, kFieldMax);
    while (n > 0 && run.place.image[n - 1] == ' ') --n;
    std::memcpy(buf.data(), run.place.image, n);
    buf[n] = '\0';
  }
  for (char* c = buf.data(); *c; ++c)
    if (*c == ',') *c = ' ';
}

namespace {

/// Converts the plain card `p` (`len` characters and a terminator) by the
/// kinds in `kinds`. @return : false at the first thing that is not plain.
bool plain_free_values(const char* p, std::size_t len, const char* kinds, int key, char (&keep)[24], FreeNumbers& v) {
  const std::size_t end = std::min(len, kFieldMax);
  std::size_t col = 0, token = 0;
  bool piece_words = false;  // the piece since the last comma has a word
  while (col < end) {
    const char c = p[col];
    if (c == ' ' || c == '\t') {
      ++col;
      continue;
    }
    if (c == ',') {
      if (!piece_words) return false;  // an empty entry, or a comma first
      piece_words = false;
      ++col;
      continue;
    }
    piece_words = true;
    const std::size_t b = col;
    const char kind = kinds[token];
    // The terminator stops every scan below; a number that runs past column
    // 80 is caught after it.
    if (kind == 'd') {
      std::size_t i = b;
      const bool neg = p[i] == '-';
      if (p[i] == '+' || p[i] == '-') ++i;
      const std::size_t first = i;
      std::uint32_t u = 0;
      while (is_digit(p[i])) u = u * 10u + static_cast<std::uint32_t>(p[i++] - '0');
      if (i == first) return false;
      col = i;
      if (token < FreeNumbers::kMax) v.whole[token] = static_cast<std::int32_t>(neg ? 0u - u : u);
    } else if (kind == 'f') {
      std::size_t i = b;
      const bool neg = p[i] == '-';
      if (p[i] == '+' || p[i] == '-') ++i;
      std::uint64_t m = 0;
      unsigned count = 0, frac = 0;
      for (; is_digit(p[i]); ++i, ++count) m = m * 10 + static_cast<unsigned>(p[i] - '0');
      if (p[i] == '.')
        for (++i; is_digit(p[i]); ++i, ++count, ++frac) m = m * 10 + static_cast<unsigned>(p[i] - '0');
      if (count == 0) return false;
      bool exponent = false;
      if (p[i] == 'e' || p[i] == 'E') {
        ++i;
        if (p[i] == '+' || p[i] == '-') ++i;
        const std::size_t first = i;
        while (is_digit(p[i])) ++i;
        if (i == first) return false;
        exponent = true;
      }
      col = i;
      if (col > end) return false;
      double d;
      if (!exponent && count <= 19 && m <= (std::uint64_t{1} << 53) && frac <= 22) {
        // As dec_strtod converts it: one correctly rounded division.
        d = static_cast<double>(m);
        if (frac) d /= kPow10[frac];
        if (neg) d = -d;
      } else {
        char text[kFieldMax + 1];
        std::memcpy(text, p + b, col - b);
        text[col - b] = '\0';
        d = dec_strtod(text, nullptr, false);
      }
      if (token < FreeNumbers::kMax) v.real[token] = d;
    } else {
      // A word after the values the card has: any text.
      while (col < end && p[col] != ' ' && p[col] != '\t' && p[col] != ',') ++col;
    }
    if (col > end) return false;
    if (const char c2 = p[col]; c2 != ' ' && c2 != '\t' && c2 != ',' && c2 != '\0') return false;  // 12a, 1.5x
    if (static_cast<int>(token) == key) {
      const std::size_t n = std::min<std::size_t>(col - b, sizeof keep - 1);
      std::memcpy(keep, p + b, n);
      keep[n] = '\0';
    }
    if (kind) ++token;
  }
  for (std::size_t i = end; i < len; ++i)
    if (!is_blank(p[i])) return false;
  // The values the card does not have.
  for (; kinds[token] && token < FreeNumbers::kMax; ++token) v.whole[token] = 0, v.real[token] = 0;
  return true;
}

}  // namespace

bool read_plain_free_card(Run& run, const CardLayout& layout, std::span<char> buf, FreeNumbers& v) {
  if (explains_line(run, run.inpln + 1) || buf.size() < kFieldMax + 1 || !layout.kinds) {
    read_free_card(run, layout, buf);
    return false;
  }
  begin_card(run, &layout);
  CardPlace& place = run.place;
  bool hit_end = false;
  std::size_t n = 0;
  const std::uint64_t at = run.trace ? run.fpin->tell() : 0;
  if (!read_card(run, place.image, hit_end, n)) for_err(run, 1);
  ++run.inpln;
  place.fixed = true;
  place.format = layout.format;
  if (run.trace) trace_line(run, at);
  if (plain_free_values(place.image, n, layout.kinds, layout.key, place.key, v)) return true;
  // Not plain: read on as read_free_card does, with the warnings.
  place.key[0] = '\0';
  n = std::min(n, kFieldMax);
  while (n > 0 && place.image[n - 1] == ' ') --n;
  std::memcpy(buf.data(), place.image, n);
  buf[n] = '\0';
  for (char* c = buf.data(); *c; ++c)
    if (*c == ',') *c = ' ';
  check_free_card(run, buf.data());
  return false;
}

void read_free_card(Run& run, const CardLayout& layout, std::span<char> buf) {
  if (explains_line(run, run.inpln + 1) || buf.size() < kFieldMax + 1) {
    for_fscanf(run, layout, Target::string(buf));
  } else {
    // What "A80" stores, without the format: the first 80 characters, trailing blanks dropped.
    begin_card(run, &layout);
    CardPlace& place = run.place;
    bool hit_end = false;
    std::size_t n = 0;
    const std::uint64_t at = run.trace ? run.fpin->tell() : 0;
    if (!read_card(run, place.image, hit_end, n)) for_err(run, 1);
    ++run.inpln;
    place.fixed = true;
    place.format = layout.format;
    if (run.trace) trace_line(run, at);
    n = std::min(n, kFieldMax);
    while (n > 0 && place.image[n - 1] == ' ') --n;
    std::memcpy(buf.data(), place.image, n);
    buf[n] = '\0';
  }
  for (char* c = buf.data(); *c; ++c)
    if (*c == ',') *c = ' ';
  check_free_card(run, buf.data());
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

/// Reads the next line of the deck into for_line; the end of the deck is
/// input error 1.
void next_line(Run& run) {
  bool hit_end = false;
  const std::uint64_t at = run.trace ? run.fpin->tell() : 0;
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
  run.place.fixed = false;
  if (run.trace) trace_line(run, at);
  if (explaining(run))
    explain(run, "line %ld: %s, free-field: [%s]", static_cast<long>(run.inpln), card_title(run).c_str(), run.for_line);
}

/// Moves for_ptr to the first character that can begin a number, reading on
/// across lines with warning 1, and counts the value into the card.
/// @return : the value's number on the card, from 0.
/// The card goes on in the next line: warning 1 and its pointer, the line read.
[[gnu::noinline]] void continue_card(Run& run) {
  CardPlace& place = run.place;
  if (run.watch.now.name && run.watch.now.ran_on == 0) run.watch.now.ran_on = place.first_line;
  for_war(run, 1);
  point_value(run, place.value, ": not on the line; it and the values after it are taken from the next line");
  // A card short of its values puts the cards after it one line on: unless
  // its pointer told a count one too high (this card being the next one's),
  // no count is to blame, and no note on one follows.
  run.watch.told_through = UINT32_MAX;
  place.seeking = true;  // for the pointer when the deck ends here
  keep_key(run);
  leave_line(run);
  next_line(run);
  place.line_first = place.value;
  place.taken_from = run.inpln;
}

inline std::size_t find_number(Run& run, bool real) {
  CardPlace& place = run.place;
  for (;;) {
    if (run.for_line[run.for_ptr] == '\0') continue_card(run);
    const std::uint8_t want = real ? 2 : 1;
    const char* line = run.for_line;
    std::size_t p = run.for_ptr;
    for (char c; (c = line[p]) != '\0'; ++p)
      if (kStarts[static_cast<unsigned char>(c)] & want) {
        run.for_ptr = p;
        const std::size_t k = place.value++;
        if (k < CardPlace::kValues) place.value_at[k] = static_cast<std::uint16_t>(p);
        if (run.trace) run.trace->value(real);
        return k;
      }
    run.for_ptr = p;
  }
}

/// The text of the value that begins at `s`, up to its end.
std::string value_text(const char* s) {
  std::size_t n = 1;
  while (!ends_number(s[n])) ++n;
  return std::string(s, n);
}

/// The --explain line of a free-field value; `stored` nullptr for a value not kept.
void explain_value(Run& run, std::size_t k, const char* s, const char* stored) {
  std::string name = value_words(run, k);
  if (!name.empty()) name = " (" + name + ")";
  if (stored)
    explain(run, "  value %zu%s [%s] -> %s", k + 1, name.c_str(), value_text(s).c_str(), stored);
  else
    explain(run, "  value %zu%s [%s] read, not kept", k + 1, name.c_str(), value_text(s).c_str());
}

/// The note of a value that a card which ran on takes from a later line:
/// its name, its text, and what it means where that is plain.
[[gnu::noinline]] void taken_note(Run& run, std::size_t k, const char* s) {
  CardPlace& c = run.place;
  // A card read again (read ahead, the special-node pre-pass) tells it once.
  if (!c.taken_noted.insert({run.inpln, c.part, k}).second) return;
  std::int32_t from = c.first_line;
  if (c.part)
    for (const auto& e : c.earlier)
      if (e.part == c.part) {
        from = e.line;
        break;
      }
  const std::string text = value_text(s);
  const CardLayout* l = c.part ? c.part : c.layout;
  std::string name = short_name(value_words(run, k));
  if (name.empty()) {
    name = "value " + std::to_string(k + 1);
  } else if (l && !l->name_of) {
    // A name that several values bear ("unused real") gets its place.
    for (std::size_t j = 0; j < 40; ++j)
      if (j != k && short_name(value_name(run, *l, j)) == name) {
        name += " (value " + std::to_string(k + 1) + ")";
        break;
      }
  }
  const std::string meaning = l ? value_meaning(*l, k, text.c_str()) : std::string();
  constexpr std::uint32_t kShown = 20;
  std::uint32_t& n = c.quiet[kTakenFrom];
  if (n == kShown) run.sys.console().hint("pngen: further values taken from later lines are not shown\n");
  const bool shown = n++ < kShown;
  // The columns are those of the later line, where the value stands.
  const std::size_t at = static_cast<std::size_t>(s - run.for_line);
  note(run, "taken-from-line", run.inpln, static_cast<std::int32_t>(at + 1),
       static_cast<std::int32_t>(at + text.size()),
       "line " + std::to_string(from) + ", " + card_words(run) + ": " + name + " = " + text + " taken from line " +
           std::to_string(run.inpln) + (meaning.empty() ? "" : ": " + meaning),
       std::nullopt, shown);
}

}  // namespace

void for_newline(Run& run) {
  begin_card(run, nullptr);
  next_line(run);
}

void for_newline(Run& run, const CardLayout& layout) {
  begin_card(run, &layout);
  next_line(run);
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
        point_value(run, run.place.value - 1,
                    ": two numbers run together; read as " + std::string(s, i) + ", and " + value_text(s + i) +
                        " as the next value");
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

bool next_free_value(const char* line, std::size_t from, bool real, std::size_t& first, std::size_t& end) {
  const std::uint8_t want = real ? 2 : 1;
  std::size_t p = from;
  while (line[p] != '\0' && !(kStarts[static_cast<unsigned char>(line[p])] & want)) ++p;
  if (line[p] == '\0') return false;
  first = p;
  const char* s = line + p;
  std::size_t i = 1;
  bool exponent = false;
  for (; !ends_number(s[i]); ++i) {
    // A real ends where a second one's sign begins, as pass_float reads them.
    const char c = static_cast<char>(s[i] >= 'a' && s[i] <= 'z' ? s[i] - 'a' + 'A' : s[i]);
    if (!real) continue;
    if (c == 'D' || c == 'E') {
      exponent = true;
    } else if (c == '+' || c == '-') {
      if (!exponent) break;
      exponent = false;
    }
  }
  end = p + i;
  return true;
}

std::int32_t for_getlong(Run& run) {
  const std::size_t k = find_number(run, false);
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
  const auto value = static_cast<std::int32_t>(neg ? 0u - v : v);
  if (run.place.taken_from) [[unlikely]]
    taken_note(run, k, s);
  if (explaining(run)) {
    char stored[16];
    std::snprintf(stored, sizeof stored, "%ld", static_cast<long>(value));
    explain_value(run, k, s, stored);
  }
  return value;
}

namespace {

/// for_getfloat, told in the account as kept (`kept`) or as read and not kept.
double get_float(Run& run, bool kept) {
  const std::size_t k = find_number(run, true);
  const char* s = run.for_line + run.for_ptr;
  // The usual real, a sign, digits and a point, ended where a number ends,
  // is converted and checked in one scan; any other goes the long way.
  std::size_t i = s[0] == '+' || s[0] == '-' ? 1 : 0;
  const std::size_t mant = i;
  Digits dg;
  i += dg.scan(s + i);
  if (dg.count > 0 && ends_number(s[i])) {
    double d = 0.0;
    bool done = dg.exact();
    if (done) {
      d = dg.value();
    } else {
      const auto r = std::from_chars(s + mant, s + i, d, std::chars_format::general);
      done = r.ec == std::errc{} && r.ptr == s + i;
    }
    if (done) {
      run.for_ptr += i;
      const double v = static_cast<float>(s[0] == '-' ? -d : d);
      if (run.place.taken_from) [[unlikely]]
        taken_note(run, k, s);
      if (explaining(run)) {
        char stored[32];
        std::snprintf(stored, sizeof stored, "%.9g", v);
        explain_value(run, k, s, kept ? stored : nullptr);
      }
      return v;
    }
  }
  const double v = static_cast<float>(dec_strtod(s, nullptr, true));
  pass_float(run, s);
  if (run.place.taken_from) [[unlikely]]
    taken_note(run, k, s);
  if (explaining(run)) {
    char stored[32];
    std::snprintf(stored, sizeof stored, "%.9g", v);
    explain_value(run, k, s, kept ? stored : nullptr);
  }
  return v;
}

}  // namespace

double for_getfloat(Run& run) { return get_float(run, true); }

double for_takefloat(Run& run) { return get_float(run, false); }

void for_skiplong(Run& run) {
  const std::size_t k = find_number(run, false);
  const char* s = run.for_line + run.for_ptr;
  pass_long(run, s);
  if (run.place.taken_from) [[unlikely]]
    taken_note(run, k, s);
  if (explaining(run)) explain_value(run, k, s, nullptr);
}

void for_skipfloat(Run& run) {
  const std::size_t k = find_number(run, true);
  const char* s = run.for_line + run.for_ptr;
  pass_float(run, s);
  if (run.place.taken_from) [[unlikely]]
    taken_note(run, k, s);
  if (explaining(run)) explain_value(run, k, s, nullptr);
}

void for_war(Run& run, std::int16_t errnum) {
  auto bits = static_cast<std::uint16_t>(errnum);
  const char* text = errnum == 1 ? "Premature End Of Line" : errnum == 2 ? "Float Run-together" : "Unknown warning";
  const bool shown = (bits & run.warned) == 0;
  if (shown) say(run, "\a** Warning, input line #%ld: %s\n", static_cast<long>(run.inpln), text);
  run.warned |= bits;
  // Its pointer, which follows, is shown with the console's warning only.
  open_finding(run, Severity::warning, "reader-warning", text, !shown);
}

namespace {

/// The pointer after input error 1: the card, or the value, that the deck
/// ended before.
void point_at_end(Run& run) {
  if (run.inpln == 0) {
    pointer_line(run, 0, 0, 0, "the deck is empty");
    return;
  }
  std::string where = "after line " + std::to_string(run.inpln) + ", " + card_words(run);
  if (run.place.seeking) {
    const std::string name = value_words(run, run.place.value);
    where += ", value " + std::to_string(run.place.value + 1) + (name.empty() ? "" : " (" + name + ")") +
             ": the deck ends before this value";
  } else {
    where += ": the deck ends before this card";
  }
  // The count that asked for the card, where it is plain which one did.
  const CardLayout* l = run.place.layout;
  std::string why = " (a card is missing, or a count on an earlier card is too large)";
  if (l == &kNodeCard || l == &kNodeSlaves || l == &kNodeAhead) {
    why = " (a node card is missing, or NUMNP on line 2, " + std::to_string(run.mhdr.l.nnodes) + ", is too large)";
  } else if (l && run.place.group > 0 && std::strncmp(l->card, "element card", 12) == 0) {
    why = " (an element card is missing, or npar[1] of the group's control card on line " +
          std::to_string(run.place.group_line) + ", " + std::to_string(run.ghdr.l.nele) + ", is too large)";
  } else if (l == &kControlCard || l == &kControlFree) {
    why = " (a group is missing, or NELTYP on line 2, " + std::to_string(run.mhdr.l.ngroups) + ", is too large)";
  } else if ((l == &kMultiplierCard || l == &kReferenceCard || l == &kModalCard) && run.mhdr.l.ndyn == 0) {
    why = " (a card is missing, or LL on line 2, " + std::to_string(run.mhdr.l.ll) + ", is too large)";
  }
  pointer_line(run, run.inpln, 0, 0, where + why);
}

}  // namespace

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
  open_finding(run, Severity::error, "input-error", text);
  if (errnum == 1)
    point_at_end(run);
  else if (errnum == 3 || errnum == 4)
    point_value(run, run.place.value - 1, errnum == 3 ? ": not a whole number" : ": not a number");
  abort_run(run);
}

namespace {

[[noreturn]] void input_error_v(Run& run, long value, const char* fmt, va_list ap) {
  char text[256];
  std::vsnprintf(text, sizeof text, fmt, ap);
  say(run, " ### Input error at line #%ld: %s\n", static_cast<long>(run.inpln), text);
  open_finding(run, Severity::error, "input-error", text);
  if (value >= 0)
    point_value(run, static_cast<std::size_t>(value));
  else
    point(run, "");
  abort_run(run);
}

}  // namespace

void input_error(Run& run, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  input_error_v(run, -1, fmt, ap);
}

void input_error_at(Run& run, std::size_t value, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  input_error_v(run, static_cast<long>(value), fmt, ap);
}

void check_unread_lines(Run& run) {
  char line[kCardBytes];
  std::int32_t first = 0, count = 0;
  std::string text;
  // A few thousand lines tell enough; a deck that goes on longer is said to.
  constexpr std::int32_t kLook = 4096;
  bool more = false;
  for (std::int32_t n = 1;; ++n) {
    bool end = false;
    const std::size_t got = run.fpin->gets(line, sizeof line, end);
    if (got == 0 && end) break;
    if (n > kLook) {
      more = true;
      break;
    }
    std::size_t len = std::strlen(line);
    while (len > 0 && (line[len - 1] == '\n' || is_blank(line[len - 1]))) --len;
    bool blank = true;
    for (std::size_t i = 0; i < len; ++i) blank &= is_blank(line[i]);
    if (blank) continue;
    if (count++ == 0) {
      first = run.inpln + n;
      text.assign(line, len);
    }
  }
  if (count == 0) return;
  quiet_warning(run, kUnread,
                "the deck goes on after its last card: line " + std::to_string(first) +
                    (count > 1 || more ? " and " + std::string(more ? "more" : std::to_string(count - 1) + " more") +
                                             (more || count > 2 ? " lines are" : " line are")
                                       : " is") +
                    " not read");
  pointer_line(run, first, 0, 0, "line " + std::to_string(first) + ", not read: " + quoted(text));
  consider_slips(run);
}

void value_too_wide(Run& run, std::size_t k, std::int64_t v, int bits) {
  std::string name = short_name(value_words(run, k));
  if (name.empty()) name = "value " + std::to_string(k + 1);
  input_error_at(run, k, "%s = %lld does not fit its %d-bit field", name.c_str(), static_cast<long long>(v), bits);
}

std::int32_t field_whole(const Run& run, std::size_t k) {
  const CardPlace& c = run.place;
  const CardLayout* l = c.part ? c.part : c.layout;
  if (l && l->kinds) {
    // The scan of a free-format card takes its words in turn, empty entries left out.
    std::size_t n = 0;
    for (const std::string& e :
         free_entries(std::string(c.image, std::min<std::size_t>(std::strlen(c.image), 80)).c_str()))
      if (!e.empty() && n++ == k) return card_atol(e.c_str());
    return 0;
  }
  std::size_t first = 0, width = 0, column = 1, value = 0;
  const char* f = c.format;
  FormatItem item;
  while (f && next_item(f, item, c.format))
    for (unsigned r = 0; r < item.rep; ++r, column += item.width)
      if (kind_of(item.letter) != Target::none && value++ == k) first = column, width = item.width;
  const std::size_t len = std::strlen(c.image);
  if (first == 0 || first > len) return 0;
  char field[kFieldMax + 1];
  const std::size_t take = std::min<std::size_t>(width, len - (first - 1));
  std::memcpy(field, c.image + first - 1, take);
  field[take] = '\0';
  return card_atol(field);
}

void short_misfit_stop(Run& run, const ShortMisfit& m) {
  say(run, "\nValue %lld of %s inconsistent with short file format\n\n", static_cast<long long>(m.value),
      m.name.c_str());
  note(run, "short-limit", 0, 0, 0,
       "a SHORT model file keeps " + m.name + " in 16 bits, from -32768 to " + std::to_string(m.high) +
           "; /l writes the LONG variant, which holds more");
  open_finding(run, Severity::error, "short-limit",
               "Value " + std::to_string(m.value) + " of " + m.name + " inconsistent with short file format");
  point_named(run, m.name.c_str());
  abort_run(run);
}

// ---- free-format scan ---------------------------------------------------------

bool FreeScan::skip_space() {
  if (!ok_) return false;
  while (*p_ == ' ' || (*p_ >= '\t' && *p_ <= '\r')) ++p_;
  if (*p_ == '\0') ok_ = false;
  return ok_;
}

void FreeScan::explain_value(const char* from, const char* stored) {
  const std::size_t k = n_++;
  if (!run_) return;
  std::string name = value_words(*run_, k);
  if (!name.empty()) name = " (" + name + ")";
  explain(*run_, "  value %zu%s [%.*s] -> %s", k + 1, name.c_str(), static_cast<int>(p_ - from), from, stored);
}

bool FreeScan::ld_raw(std::int32_t& v) {
  if (!skip_space()) return false;
  const char* q = p_;
  if (*q == '+' || *q == '-') ++q;
  if (!is_digit(*q)) {
    ok_ = false;
    return false;
  }
  v = card_atol(p_);
  while (is_digit(*q)) ++q;
  p_ = q;
  return true;
}

bool FreeScan::lf_raw(double& v) {
  if (!skip_space()) return false;
  std::size_t used = 0;
  double d = dec_strtod(p_, &used, false);
  if (used == 0) {
    ok_ = false;
    return false;
  }
  v = d;
  p_ += used;
  return true;
}

FreeScan& FreeScan::ld(std::int32_t& v) {
  const char* from = p_;
  if (ld_raw(v)) {
    while (from < p_ && (*from == ' ' || (*from >= '\t' && *from <= '\r'))) ++from;
    char stored[16];
    if (run_) std::snprintf(stored, sizeof stored, "%ld", static_cast<long>(v));
    explain_value(from, stored);
  }
  return *this;
}

FreeScan& FreeScan::hd(std::int16_t& v) {
  const char* from = p_;
  std::int32_t w = v;
  if (ld_raw(w)) {
    v = static_cast<std::int16_t>(w);
    while (from < p_ && (*from == ' ' || (*from >= '\t' && *from <= '\r'))) ++from;
    char stored[16];
    if (run_) std::snprintf(stored, sizeof stored, "%d", v);
    explain_value(from, stored);
  }
  return *this;
}

FreeScan& FreeScan::lf(double& v) {
  const char* from = p_;
  if (lf_raw(v)) {
    while (from < p_ && (*from == ' ' || (*from >= '\t' && *from <= '\r'))) ++from;
    char stored[32];
    if (run_) std::snprintf(stored, sizeof stored, "%.9g", v);
    explain_value(from, stored);
  }
  return *this;
}

FreeScan& FreeScan::f(float& v) {
  const char* from = p_;
  double d = v;
  if (lf_raw(d)) {
    v = static_cast<float>(d);
    while (from < p_ && (*from == ' ' || (*from >= '\t' && *from <= '\r'))) ++from;
    char stored[32];
    if (run_) std::snprintf(stored, sizeof stored, "%.9g", static_cast<double>(v));
    explain_value(from, stored);
  }
  return *this;
}

FreeScan& FreeScan::s(std::span<char> buf) {
  if (!skip_space()) return *this;
  const char* from = p_;
  std::size_t n = 0;
  while (*p_ && !(*p_ == ' ' || (*p_ >= '\t' && *p_ <= '\r'))) {
    if (n + 1 < buf.size()) buf[n++] = *p_;
    ++p_;
  }
  buf[n] = '\0';
  std::string stored = "\"";
  stored.append(buf.data()).append("\"");
  explain_value(from, stored.c_str());
  return *this;
}

}  // namespace pngen
