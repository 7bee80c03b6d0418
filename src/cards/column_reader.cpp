// The reader of column-bound cards: each card cut into fields by its format,
// each field stored and told in the account, and checked for text that is
// more than a number, for a TAB, and for a number one column off.
#include "cards/card_readers.h"

#include "cards/card_place.h"
#include "cards/reader_parts.h"
#include "cards/slips.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

namespace pngen {

bool read_card(Run& run, char* card, bool& hit_end, std::size_t& len) {
  std::size_t n = run.fpin->gets(card, kCardBytes, hit_end);
  if (n == 0 && hit_end) return false;
  if (run.fpin->had_nul()) n = std::strlen(card);
  if (n > 0 && card[n - 1] == '\n') card[--n] = '\0';
  len = n;
  return true;
}

std::string card_title(const Run& run) {
  const CardPlace& c = run.place;
  if (!c.layout) return run.card;
  return c.part ? std::string(c.layout->card) + ", " + c.part->card : std::string(c.layout->card);
}

namespace {

[[noreturn]] void bad_target(const char* format) {
  throw std::logic_error(std::string("card format and targets disagree: ") + format);
}

/// The number a number target holds at `idx`, as the accounts and the notes show it.
template <std::size_t N>
void stored_number(const Target& t, std::size_t idx, char (&out)[N]) {
  switch (t.kind) {
    case Target::i32: std::snprintf(out, N, "%ld", static_cast<long>(static_cast<std::int32_t*>(t.p)[idx])); break;
    case Target::i16: std::snprintf(out, N, "%d", static_cast<std::int16_t*>(t.p)[idx]); break;
    case Target::f64: std::snprintf(out, N, "%.9g", static_cast<double*>(t.p)[idx]); break;
    default: std::snprintf(out, N, "%.9g", static_cast<double>(static_cast<float*>(t.p)[idx])); break;
  }
}

/// The --explain line of one stored field: its columns, text and value.
void explain_field(Run& run, const Target& t, std::size_t idx, std::size_t first, unsigned width, const char* text,
                   const std::string& name) {
  bool blank = true;
  for (const char* c = text; *c; ++c) blank &= *c == ' ';
  char value[96];
  switch (t.kind) {
    case Target::i32:
    case Target::i16:
    case Target::f64:
    case Target::f32: stored_number(t, idx, value); break;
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

/// Warns of a number field whose text is more than a number: the reader
/// takes what it can and drops the rest without a word.
void check_field_text(Run& run, const Target& t, std::size_t idx, std::size_t value, const char* field) {
  const bool whole = t.kind == Target::i32 || t.kind == Target::i16;
  const bool real = t.kind == Target::f64 || t.kind == Target::f32;
  if (!(whole ? clean_whole(field) : real ? clean_real(field) : true)) {
    char stored[64];
    stored_number(t, idx, stored);
    quiet_warning(run, kFieldText,
                  std::string(whole ? "the field is not a whole number" : "the field is not a number") +
                      " as it stands: it is read as " + stored + ", the rest of it is dropped");
    point_value(run, value);
  }
}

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

/// Reads the next line as a column-bound card of `format`, with its line of
/// the account and the check for a TAB. @return : the card's length.
std::size_t take_card(Run& run, const char* format) {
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
  return cardlen;
}

/// Stores value `v` of the card, the text `field` (`take` characters) of the
/// field of `width` columns from column `first`, in element `idx` of `t`:
/// with its line of the account, the check of its text, and the card's key
/// when it is that value.
void take_value(Run& run, const Target& t, std::size_t idx, Target::Kind want, std::size_t v, const char* field,
                std::size_t take, std::size_t first, unsigned width, const char* format) {
  std::string name;
  if (explaining(run)) {
    name = value_words(run, v);
    if (!name.empty()) name = " (" + name + ")";
  }
  if (t.kind == Target::none) {  // a null target: the columns are consumed only
    explain(run, "  columns %zu-%zu%s [%s] read, not kept", first, first + width - 1, name.c_str(), field);
    return;
  }
  if (t.kind != want || idx >= t.n) bad_target(format);
  store_field(t, idx, field, take, width, format);
  if (explaining(run)) explain_field(run, t, idx, first, width, field, name);
  check_field_text(run, t, idx, v, field);
  CardPlace& place = run.place;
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

void read_columns(Run& run, const char* format, std::span<const Target> args) {
  const char* const card = run.place.image;
  const std::size_t cardlen = take_card(run, format);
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
      Target t = base;
      std::size_t idx = 0;
      if (item.array) {
        idx = elem++;
      } else {
        if (argi >= args.size()) bad_target(format);
        t = args[argi++];
      }
      take_value(run, t, idx, want, v, field, take, first, item.width, format);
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

}  // namespace pngen
