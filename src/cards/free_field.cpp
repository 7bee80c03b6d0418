// The free-field readers of single values: the next whole number or real of
// the line, the card read on across lines when it is short of its values,
// with the notes of the values taken from later lines.
#include "cards/card_readers.h"

#include "cards/card_place.h"
#include "cards/reader_parts.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <string>

namespace pngen {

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

/// Whether `w` (`n` characters) is digits, one comma and digits ("240,0"),
/// after an optional sign.
bool decimal_comma_word(const char* w, std::size_t n) {
  std::size_t i = w[0] == '+' || w[0] == '-' ? 1 : 0;
  const std::size_t before = i;
  while (i < n && is_digit(w[i])) ++i;
  if (i == before || i >= n || w[i] != ',') return false;
  const std::size_t after = ++i;
  while (i < n && is_digit(w[i])) ++i;
  return i == n && i > after;
}

/// Warns of a decimal comma in a line read free-field: a comma ends a
/// number, so "240,0" is two values to the reader, and the values after it
/// move on by one. Only where the line's values stand between blanks and
/// no comma of it stands at the edge of a word or twice in one: a line of
/// comma-separated values is left alone.
[[gnu::noinline]] void check_decimal_comma(Run& run) {
  CardPlace& place = run.place;
  if (run.inpln <= place.comma_through) return;
  place.comma_through = run.inpln;
  const char* line = run.for_line;
  const std::size_t n = std::strlen(line);
  std::size_t words = 0, first = 0, last = 0;
  for (std::size_t i = 0; i < n;) {
    if (is_blank(line[i])) {
      ++i;
      continue;
    }
    const std::size_t b = i;
    while (i < n && !is_blank(line[i])) ++i;
    ++words;
    if (!std::memchr(line + b, ',', i - b)) continue;
    if (!decimal_comma_word(line + b, i - b)) return;  // commas that separate values
    if (last == 0) first = b + 1, last = i;
  }
  if (last == 0 || words < 2) return;
  const std::string word(line + first - 1, last - first + 1);
  const std::size_t comma = word.find(',');
  quiet_warning(run, kDecimalComma,
                "a comma between digits ends a number: " + quoted(word) + " is read as two values, " +
                    word.substr(0, comma) + " and " + word.substr(comma + 1) +
                    ", and the values after it move on by one (a decimal point is written as a point)");
  const auto at = static_cast<std::int32_t>(first + comma);
  run.diag.open.fix = DeckEdit{run.inpln, at, at, ".", "write the decimal point as a point"};
  pointer_line(run, run.inpln, static_cast<std::int32_t>(first), static_cast<std::int32_t>(last),
               "line " + std::to_string(run.inpln) + ", " + card_words(run) + ", columns " + std::to_string(first) +
                   "-" + std::to_string(last) + ": " + quoted(word));
}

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
  if (std::memchr(run.for_line, ',', n)) [[unlikely]]
    check_decimal_comma(run);
}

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

/// Moves for_ptr to the first character that can begin a number, reading on
/// across lines with warning 1, and counts the value into the card.
/// @return : the value's number on the card, from 0.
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

/// Value `k` of the card, the real `v` read from the text at `s`: noted when it was taken from
/// a later line, and told in the account as kept (`kept`) or as read and not kept.
void told_float(Run& run, std::size_t k, const char* s, double v, bool kept) {
  if (run.place.taken_from) [[unlikely]]
    taken_note(run, k, s);
  if (explaining(run)) {
    char stored[32];
    std::snprintf(stored, sizeof stored, "%.9g", v);
    explain_value(run, k, s, kept ? stored : nullptr);
  }
}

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
      told_float(run, k, s, v, kept);
      return v;
    }
  }
  const double v = static_cast<float>(dec_strtod(s, nullptr, true));
  pass_float(run, s);
  told_float(run, k, s, v, kept);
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

}  // namespace pngen
