// The pointer lines under input messages and the warnings of standard error:
// which columns of a card hold which value, and how a value is quoted.
#include "cards/card_place.h"

#include "cards/slips.h"

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

namespace pngen {

namespace {

/// Values of a free-field card end at the end of the line, a comma, a
/// blank or control character, or a character outside 7-bit ASCII.
bool ends_value(char c) {
  // The cast matters where plain char is signed: a byte of 128 or more would otherwise compare as
  // negative.
  auto u = static_cast<unsigned char>(c);
  return u <= 32 || u >= 128 || c == ',';
}

// strchr also finds the terminating null of its string, so '\0' has to be ruled out separately.
bool is_value_letter(char c) { return std::strchr("IiFfAa", c) != nullptr && c != '\0'; }

// Works on a pointer and a length, so a field can be cut from the middle of a line; a field of
// blanks gives an empty string.
std::string trimmed(const char* p, std::size_t n) {
  while (n > 0 && (*p == ' ' || *p == '\t')) ++p, --n;
  while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == '\t')) --n;
  return std::string(p, n);
}

}  // namespace

// Bytes outside 32 to 126 are written as hex, so a tab shows as \x09 and the message stays on one
// line. Quotes and backslashes in the text are kept as they are.
std::string quoted(const std::string& text) {
  std::string q = "\"";
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    if (u < 32 || u >= 127) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", u);
      q += hex;
    } else {
      q += c;
    }
  }
  return q + "\"";
}

// Walks the blank-separated items of a format: repeat count, letter, width, rest ignored. "I5 2X
// 2F10.0" gives value 0 in columns 1-5, two one-column fields without a value, then value 1 from
// column 8 and value 2 from column 18, each 10 wide.
std::vector<FormatField> format_fields(const char* f) {
  std::vector<FormatField> fields;
  std::size_t column = 1;
  long value = 0;
  for (;;) {
    while (*f == ' ') ++f;
    if (*f == '\0') return fields;
    if (*f == '*') ++f;
    unsigned rep = 0, w = 0;
    while (*f >= '0' && *f <= '9') rep = rep * 10 + static_cast<unsigned>(*f++ - '0');
    // At the end of the string the pointer stays on the null, so the loops below stop at once.
    const char letter = *f ? *f++ : ' ';
    while (*f >= '0' && *f <= '9') w = w * 10 + static_cast<unsigned>(*f++ - '0');
    if (rep == 0) rep = 1;
    if (w == 0) w = 1;
    while (*f && *f != ' ') ++f;
    // Every field moves the column on, but only value letters use up a value number; the others
    // carry -1, so skipped columns do not shift the numbering.
    for (unsigned r = 0; r < rep; ++r, column += w)
      fields.push_back({column, w, letter, is_value_letter(letter) ? value++ : -1});
  }
}

// `first` and `width` are set only when true is returned; on false they keep what the caller put
// in.
bool value_columns(const char* f, std::size_t k, std::size_t& first, std::size_t& width) {
  for (const FormatField& field : format_fields(f))
    if (field.value == static_cast<long>(k)) {
      first = field.first;
      width = field.width;
      return true;
    }
  return false;
}

// Copies the current place into the trace record of line run.inpln, so both must already describe
// that line. Does nothing without a trace.
void trace_line(Run& run, std::uint64_t offset) {
  if (!run.trace) return;
  const CardPlace& c = run.place;
  DeckTrace::Line& l = run.trace->line(run.inpln);
  // The address of the record is kept, so it has to stay where it is as long as `current` is used.
  run.trace->current = &l;
  l.offset = offset;
  l.layout = c.layout;
  l.part = c.part;
  l.group = c.group;
  l.ordinal = c.ordinal;
  l.first_line = c.first_line;
  // The number is capped at 65535, so a larger one does not wrap round in 16 bits.
  l.first_value = static_cast<std::uint16_t>(std::min<std::size_t>(c.value, UINT16_MAX));
  l.reals = 0;
  l.value_count = 0;
  l.fixed = c.fixed;
}

// Gives offsets from 0, the end exclusive. "1, 2 3,,4" yields (0,1), (3,4), (5,6), (7,7) and
// (8,9): blanks separate words as commas do, and the empty entry sits at the comma that ends it.
std::vector<std::pair<std::size_t, std::size_t>> free_entry_spans(const char* text) {
  std::vector<std::pair<std::size_t, std::size_t>> spans;
  const char* p = text;
  for (;;) {
    // One piece between commas: its words, or an empty entry (at the comma
    // that ends it) when it holds none and a comma follows it.
    const char* end = std::strchr(p, ',');
    const char* stop = end ? end : p + std::strlen(p);
    bool words = false;
    for (const char* q = p; q < stop;) {
      if (*q == ' ' || *q == '\t') {
        ++q;
        continue;
      }
      const char* b = q;
      while (q < stop && *q != ' ' && *q != '\t') ++q;
      spans.emplace_back(static_cast<std::size_t>(b - text), static_cast<std::size_t>(q - text));
      words = true;
    }
    // Returning before the empty-entry step means that a trailing comma, or an empty text, adds no
    // entry: "1," has one.
    if (!end) return spans;
    if (!words) spans.emplace_back(static_cast<std::size_t>(end - text), static_cast<std::size_t>(end - text));
    p = end + 1;
  }
}

std::vector<std::string> free_entries(const char* text) {
  std::vector<std::string> entries;
  for (const auto& [b, e] : free_entry_spans(text)) entries.emplace_back(text + b, text + e);
  return entries;
}

namespace {

/// The text of the key value of the current free-field card while it stands
/// in the current line; empty otherwise.
std::string free_key(const Run& run) {
  const CardPlace& c = run.place;
  if (c.part || !c.layout || c.layout->key < 0) return {};
  const auto k = static_cast<std::size_t>(c.layout->key);
  // The key must have been read already, stand in the current line and not an earlier one, and
  // have its position kept in value_at.
  if (k >= c.value || k < c.line_first || k >= CardPlace::kValues) return {};
  const char* s = run.for_line + c.value_at[k];
  // The first character is taken untested; the s[0] test covers an empty rest of line, and the
  // null ends the scan because it counts as a control character.
  std::size_t n = 1;
  while (s[0] && !ends_value(s[n])) ++n;
  return s[0] ? std::string(s, n) : std::string();
}

}  // namespace

/// Keeps the text of the card's key while it still stands in the current line.
void keep_key(Run& run) {
  // The first key found stays until begin_card clears it; an empty result leaves the way open for
  // a later try.
  CardPlace& c = run.place;
  if (!c.key[0] && !c.fixed) {
    const std::string key = free_key(run);
    std::snprintf(c.key, sizeof c.key, "%.23s", key.c_str());
  }
}

/// Keeps the current line of the card: a further line of it replaces it now.
void leave_line(Run& run) {
  // Must run before begin_card changes `part` and the value counts, since the line is filed under
  // the part it was read as.
  CardPlace& c = run.place;
  CardPlace::Line l;
  l.line = run.inpln;
  l.part = c.part;
  l.fixed = c.fixed;
  l.format = c.format;
  l.first_value = c.line_first;
  // A column-bound line has no upper value limit here because its format decides which values
  // exist; a free-field line ends at the last value read.
  l.end_value = c.fixed ? SIZE_MAX : c.value;
  if (c.fixed) {
    l.text = c.image;
  } else {
    l.text = run.for_line;
    // Entry i of `at` belongs to value first_value + i, which locate relies on. Positions from
    // kValues on were not kept, so `at` can be shorter than the value range.
    for (std::size_t k = c.line_first; k < c.value && k < CardPlace::kValues; ++k) l.at.push_back(c.value_at[k]);
  }
  c.earlier.push_back(std::move(l));
}

// Call this before the card's line is read. A further line restarts the value numbers at 0 but
// keeps the card's layout, number, key and first line; a new card resets them.
void begin_card(Run& run, const CardLayout* layout) {
  CardPlace& c = run.place;
  c.seeking = false;
  c.taken_from = 0;
  if (layout && layout->count == CardLayout::part) {
    // The key of a free-field card is taken from its line before a further line replaces it.
    keep_key(run);
    leave_line(run);
    c.part = layout;
    c.value = 0;
    c.line_first = 0;
    return;
  }
  // Both calls come before the resets below, while the place still holds the previous card and its
  // earlier lines.
  strict_check(run);
  follow_cards(run, layout);
  if (!c.earlier.empty()) c.earlier.clear();
  c.value = 0;
  c.line_first = 0;
  c.part = nullptr;
  c.layout = layout;
  c.key[0] = '\0';
  c.first_line = run.inpln + 1;
  // Cards without a number of their own leave `ordinal` as it was; card_words_as prints it only
  // for counted layouts.
  if (!layout || (layout->count != CardLayout::counted && !layout->counts_as)) return;
  // Layouts that share a counter run on in one series: after a card numbered 1, the next card that
  // counts as its kind gets 2. Counters are found by the address of the layout, not by its name.
  const CardLayout* counter = layout->counts_as ? layout->counts_as : layout;
  for (auto& [l, n] : c.counts)
    if (l == counter) {
      c.ordinal = ++n;
      return;
    }
  c.counts.emplace_back(counter, 1);
  c.ordinal = 1;
}

// The next counted card of each kind becomes number 1 again; the ordinal of the current card is
// not touched.
void start_section(Run& run) { run.place.counts.clear(); }

// A group of 0 or less leaves the group out of the card's words, and so does a null name for the
// part in brackets.
void set_group(Run& run, std::int32_t group, const char* name) {
  run.place.group = group;
  run.place.group_name = name;
}

std::string card_words_as(const Run& run, const CardLayout* part) {
  const CardPlace& c = run.place;
  std::string s = c.layout ? c.layout->card : run.card;
  if (c.layout && c.layout->count == CardLayout::counted) s.append(" ").append(std::to_string(c.ordinal));
  // The kept key comes first because its line may have been replaced; only a free-field card can
  // still take it from the current line.
  const std::string key = c.key[0] ? std::string(c.key) : c.fixed ? std::string() : free_key(run);
  if (c.layout && c.layout->key_word && !key.empty()) s += std::string(" (") + c.layout->key_word + " " + key + ")";
  if (c.group > 0) {
    s += " of group " + std::to_string(c.group);
    if (c.group_name) s += std::string(" (") + c.group_name + ")";
  }
  if (part) s += std::string(", ") + part->card;
  return s;
}

std::string card_words(const Run& run) { return card_words_as(run, run.place.part); }

std::string value_words(const Run& run, std::size_t k) {
  // A further line numbers its values from 0 again, so its own layout has to name them.
  const CardLayout* l = run.place.part ? run.place.part : run.place.layout;
  return l ? value_name(run, *l, k) : std::string();
}

namespace {

/// Where a value stands: its line, its columns and the words that say so
/// (", value 8 (x coordinate), columns 15-18: "1.5x"").
struct Spot {
  std::int32_t line = 0;
  // Columns count from 1 and `last` is included; both stay 0 when no columns are known.
  std::size_t first = 0, last = 0;
  std::string where;
};

std::string columns_words(std::size_t first, std::size_t last) {
  return first == last ? ", column " + std::to_string(first)
                       : ", columns " + std::to_string(first) + "-" + std::to_string(last);
}

/// The spot of value `k` of a free-field line whose value begins at `at`.
void free_spot(Spot& s, const char* line, std::size_t at, const std::string& named, std::size_t k) {
  // `at` counts from 0: "1.5x" at offset 14 is reported as columns 15-18. At the end of the line
  // no columns are given and the quoted text is empty.
  const char* v = line + at;
  std::size_t n = 1;
  while (v[0] && !ends_value(v[n])) ++n;
  if (!v[0]) n = 0;
  s.where = ", value " + std::to_string(k + 1) + named;
  if (n > 0) {
    s.first = at + 1;
    s.last = at + n;
    s.where += columns_words(s.first, s.last);
  }
  s.where += ": " + quoted(std::string(v, n));
}

/// The spot of value `k` of a column-bound line read by `format`.
bool fixed_spot(Spot& s, const char* image, const char* format, const std::string& named, std::size_t k) {
  std::size_t first = 0, width = 0;
  // On false the spot is unchanged, and the callers fall back to the value number or search no
  // further.
  if (!format || !value_columns(format, k, first, width)) return false;
  s.first = first;
  s.last = first + width - 1;
  s.where = columns_words(s.first, s.last) + named;
  const std::size_t len = std::strlen(image);
  // On a line shorter than the field only the part that is there is quoted, perhaps nothing, while
  // the columns still name the whole field.
  const std::string text =
      first - 1 < len ? trimmed(image + first - 1, std::min(width, len - (first - 1))) : std::string();
  s.where += ": " + quoted(text);
  return true;
}

/// The spot of entry `k` of a free-format card.
void entry_spot(Spot& s, const char* image, const std::string& named, std::size_t k) {
  // Only the first 80 characters are split, so an entry beyond them counts as absent and gets
  // neither columns nor quoted text.
  const std::string text(image, std::min<std::size_t>(std::strlen(image), 80));
  const auto spans = free_entry_spans(text.c_str());
  s.where = ", entry " + std::to_string(k + 1) + named;
  if (k < spans.size()) {
    const auto [b, e] = spans[k];
    s.first = b + 1;
    // An empty entry is pointed at by the comma that ends it: the span (7,7) becomes column 8.
    s.last = e > b ? e : b + 1;
    s.where += ": " + quoted(text.substr(b, e - b));
  }
}

/// Where value `k` of the values of `part` (nullptr: the card's own line) stands.
Spot locate(const Run& run, const CardLayout* part, std::size_t k) {
  const CardPlace& c = run.place;
  const CardLayout* l = part ? part : c.layout;
  const std::string name = l ? value_name(run, *l, k) : std::string();
  const std::string named = name.empty() ? "" : " (" + name + ")";
  Spot s;
  s.line = run.inpln;
  // The current line answers only for the part it was read as. A free-field value that stood on a
  // line before it falls through to the saved lines.
  if (part == c.part) {
    if (c.fixed && l && l->kinds) {
      entry_spot(s, c.image, named, k);
      return s;
    }
    if (c.fixed) {
      if (!fixed_spot(s, c.image, c.format, named, k)) s.where = ", value " + std::to_string(k + 1) + named;
      return s;
    }
    if (k < CardPlace::kValues && k >= c.line_first && k < c.value) {
      free_spot(s, run.for_line, c.value_at[k], named, k);
      return s;
    }
  }
  // Newest first, so that when several saved lines have the same part and hold the value number,
  // the latest one is used.
  for (auto e = c.earlier.rbegin(); e != c.earlier.rend(); ++e) {
    if (e->part != part || k < e->first_value || k >= e->end_value) continue;
    s.line = e->line;
    if (e->fixed && l && l->kinds) {
      entry_spot(s, e->text.c_str(), named, k);
      return s;
    }
    if (e->fixed && fixed_spot(s, e->text.c_str(), e->format, named, k)) return s;
    if (!e->fixed && k - e->first_value < e->at.size()) {
      free_spot(s, e->text.c_str(), e->at[k - e->first_value], named, k);
      return s;
    }
    break;
  }
  // The loop may have moved s.line to a saved line without finding the spot, so it is set back for
  // the words without columns.
  s.line = run.inpln;
  s.where = ", value " + std::to_string(k + 1) + named;
  return s;
}

void point_spot(Run& run, const Spot& s, const CardLayout* part, const std::string& tail) {
  pointer_line(run, s.line, static_cast<std::int32_t>(s.first), static_cast<std::int32_t>(s.last),
               "line " + std::to_string(s.line) + ", " + card_words_as(run, part) + s.where + tail);
  consider_slips(run);
}

}  // namespace

// Gives the caller its own copy, for point_kept to use once other cards have been read; unlike
// leave_line it does not change the place.
CardPlace::Line keep_line(const Run& run) {
  const CardPlace& c = run.place;
  CardPlace::Line l;
  l.line = run.inpln;
  l.part = c.part;
  l.fixed = c.fixed;
  l.format = c.format;
  l.first_value = c.line_first;
  l.end_value = c.fixed ? SIZE_MAX : c.value;
  l.text = c.fixed ? c.image : run.for_line;
  if (!c.fixed)
    for (std::size_t k = c.line_first; k < c.value && k < CardPlace::kValues; ++k) l.at.push_back(c.value_at[k]);
  return l;
}

void point_kept(Run& run, const CardPlace::Line& kept, const CardLayout& layout, std::size_t k,
                const std::string& tail) {
  const std::string name = value_name(run, layout, k);
  const std::string named = name.empty() ? "" : " (" + name + ")";
  Spot s;
  s.line = kept.line;
  if (kept.fixed && layout.kinds)
    entry_spot(s, kept.text.c_str(), named, k);
  else if (!kept.fixed || !fixed_spot(s, kept.text.c_str(), kept.format, named, k))
    s.where = ", value " + std::to_string(k + 1) + named;
  // The words come from the layout passed in, since the place may already describe another card;
  // so no card number or key is given. The group is still the current one.
  std::string words = layout.card;
  const CardPlace& c = run.place;
  if (c.group > 0) {
    words += " of group " + std::to_string(c.group);
    if (c.group_name) words += std::string(" (") + c.group_name + ")";
  }
  pointer_line(run, s.line, static_cast<std::int32_t>(s.first), static_cast<std::int32_t>(s.last),
               "line " + std::to_string(s.line) + ", " + words + s.where + tail);
}

void point(Run& run, const std::string& rest) {
  pointer_line(run, run.inpln, 0, 0, "line " + std::to_string(run.inpln) + ", " + card_words(run) + rest);
  consider_slips(run);
}

void point_value(Run& run, std::size_t k, const std::string& tail) {
  point_spot(run, locate(run, run.place.part, k), run.place.part, tail);
}

// Looks for the name in the current line's layout, then in the card's own when a further line is
// current. When neither has it, the message points at the card as a whole.
void point_named(Run& run, const char* name, const std::string& tail) {
  auto find = [&](const CardLayout* l) {
    // Layouts with name_of are passed over, as their names change with the values read.
    if (l && !l->name_of)
      for (std::size_t k = 0; k < 64; ++k) {
        const std::string n = value_name(run, *l, k);
        if (n.empty()) break;
        // A name also matches by its part before the first ", ".
        if (n == name || n.substr(0, n.find(", ")) == name) return k;
      }
    return std::string::npos;
  };
  CardPlace& c = run.place;
  if (const std::size_t k = find(c.part ? c.part : c.layout); k != std::string::npos) return point_value(run, k, tail);
  // A value of the card's first line, read before the further line that is current now.
  if (const std::size_t k = c.part ? find(c.layout) : std::string::npos; k != std::string::npos)
    return point_spot(run, locate(run, nullptr, k), nullptr, tail);
  point(run, tail);
}

void point_columns(Run& run, std::size_t first, std::size_t last, const std::string& names) {
  // `first` counts from 1. The quoted text is clipped to the line: with 25 characters, columns
  // 21-30 quote the last five.
  const std::size_t len = std::strlen(run.place.image);
  std::string text =
      first - 1 < len ? std::string(run.place.image + first - 1, std::min(last, len) - (first - 1)) : std::string();
  pointer_line(run, run.inpln, static_cast<std::int32_t>(first), static_cast<std::int32_t>(last),
               "line " + std::to_string(run.inpln) + ", " + card_words(run) + ", columns " + std::to_string(first) +
                   "-" + std::to_string(last) + " (" + names + "): " + quoted(text));
  consider_slips(run);
}

// The first 20 warnings of a kind are printed; later ones are still passed to open_finding, marked
// as not shown. The result tells whether this one was printed.
bool quiet_warning(Run& run, QuietWarning kind, const std::string& text) {
  // Indexed by QuietWarning, so the order must follow that enum; the assertion below checks only
  // the number of codes.
  static constexpr const char* kCodes[] = {"field-text",      "shifted-column", "free-entry",   "tab",
                                           "taken-from-line", "unread-lines",   "decimal-comma"};
  static_assert(std::size(kCodes) == kQuietKinds);
  constexpr std::uint32_t kShown = 20;
  std::uint32_t& n = run.place.quiet[kind];
  const bool shown = n < kShown;
  // The old count is compared, so this notice appears once, at the 21st warning, while the count
  // goes on.
  if (n++ == kShown) run.sys.console().hint("pngen: warning: further warnings of this kind are not shown\n");
  if (shown) run.sys.console().hint("pngen: warning: " + text + "\n");
  open_finding(run, Severity::warning, kCodes[kind], text, !shown);
  return shown;
}

void short_limit_hint(Run& run, const char* what, long limit) {
  note(run, "short-limit", 0, 0, 0,
       "a SHORT model file holds at most " + std::to_string(limit) + " " + what +
           "; /l writes the LONG variant, which holds more");
}

}  // namespace pngen
