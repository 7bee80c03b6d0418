// Finding a count one off: the cards before and after a dropped, refused or
// misread card weighed against the counts, and the notes that tell it.
#include "cards/slips.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "cards/card_place.h"
#include "cards/card_readers.h"
#include "model/element_types.h"

namespace pngen {

namespace {

/// One word of a line: its columns (from 1), whether it is a whole number
/// ('i'), a real ('r') or something else ('w'), and its value.
struct Token {
  std::size_t first = 0, last = 0;
  char kind = 'w';
  double value = 0;
};

bool separates(char c) { return c == ' ' || c == '\t' || c == ',' || c == '\r'; }

char kind_of_word(const std::string& w, double& value) {
  std::size_t i = w[0] == '+' || w[0] == '-' ? 1 : 0;
  if (i < w.size() && w.find_first_not_of("0123456789", i) == std::string::npos) {
    value = std::strtod(w.c_str(), nullptr);
    return 'i';
  }
  std::size_t used = 0;
  value = dec_strtod(w.c_str(), &used, true);
  if (used == w.size()) return 'r';
  // The abbreviated exponents of card decks ("1.5-3") are reals too.
  if (used > 0 && w.find_first_of("+-", 1) != std::string::npos &&
      w.find_first_not_of("0123456789.+-eEdD", 0) == std::string::npos) {
    value = ascii2double(w.c_str());
    return 'r';
  }
  return 'w';
}

std::vector<Token> tokens(const std::string& line) {
  std::vector<Token> out;
  for (std::size_t i = 0; i < line.size();) {
    if (separates(line[i])) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < line.size() && !separates(line[j])) ++j;
    Token t;
    t.first = i + 1;
    t.last = j;
    t.kind = kind_of_word(line.substr(i, j - i), t.value);
    out.push_back(t);
    i = j;
  }
  return out;
}

/// How alike two lines are: the same number of words (or two more on one
/// of them, as the first node card has), of the same kinds (a whole number
/// where the other has a real counts half), standing at the same columns
/// (ending or starting there).
struct Likeness {
  bool same_count = false;
  double kinds = 0;  ///< from 0 to 1
  double align = 0;  ///< from 0 to 1
};

Likeness likeness(const std::vector<Token>& a, const std::vector<Token>& b) {
  Likeness l;
  const std::size_t n = std::min(a.size(), b.size());
  const std::size_t more = std::max(a.size(), b.size()) - n;
  if (n == 0 || (more > 0 && (more > 2 || n < 4))) return l;
  l.same_count = true;
  double kinds = 0, align = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i].kind == b[i].kind)
      kinds += 1;
    else if (a[i].kind != 'w' && b[i].kind != 'w')
      kinds += 0.5;
    if (a[i].last == b[i].last || a[i].first == b[i].first) align += 1;
  }
  l.kinds = kinds / static_cast<double>(n);
  l.align = align / static_cast<double>(n);
  return l;
}

/// A value field of a column-bound format: its columns and letter.
struct Field {
  std::size_t first = 0, last = 0;
  char letter = 'X';
  std::size_t value = 0;  ///< the value's number on the card
};

std::vector<Field> fields_of(const char* f) {
  std::vector<Field> out;
  for (const FormatField& ff : format_fields(f)) {
    const bool kept = ff.value >= 0;
    out.push_back(
        {ff.first, ff.first + ff.width - 1, kept ? ff.letter : 'X', kept ? static_cast<std::size_t>(ff.value) : 0});
  }
  return out;
}

bool own_number(const Run& run, const CardLayout& layout, std::size_t k);

/// What each number field of a column-bound line holds as the reader cuts
/// it: b blank, i a whole number, r a real, w anything else.
std::string field_kinds(const std::string& line, const char* format) {
  std::string out;
  for (const Field& f : fields_of(format)) {
    if (f.letter == 'X' || f.letter == 'A' || f.letter == 'a') continue;
    if (f.first > line.size()) {
      out += 'b';
      continue;
    }
    const std::vector<Token> in = tokens(line.substr(f.first - 1, f.last - f.first + 1));
    out += in.empty() ? 'b' : in.size() > 1 ? 'w' : in[0].kind;
  }
  return out;
}

/// How alike two lines are as cards of `layout`: field by field for a
/// column-bound card, word by word for the others (where the first node
/// card's two more values are allowed).
Likeness likeness_as(const std::string& a, const std::string& b, const CardLayout& layout) {
  if (!layout.format || layout.kinds) return likeness(tokens(a), tokens(b));
  const std::string ka = field_kinds(a, layout.format), kb = field_kinds(b, layout.format);
  Likeness l;
  double kinds = 0;
  std::size_t n = 0;
  for (std::size_t i = 0; i < ka.size() && i < kb.size(); ++i) {
    if (ka[i] == 'b' && kb[i] == 'b') continue;
    ++n;
    if (ka[i] == kb[i] && ka[i] != 'w')
      kinds += 1;
    else if ((ka[i] == 'i' && kb[i] == 'r') || (ka[i] == 'r' && kb[i] == 'i'))
      kinds += 0.5;
  }
  if (n == 0) return l;
  l.same_count = true;
  l.kinds = kinds / static_cast<double>(n);
  l.align = 1;  // the columns are the format's
  return l;
}

/// Whether `b` reads as the card after `a` of the same kind: alike in its
/// words, and numbered one on where the cards carry a number (a node or
/// element number first), or standing in the same columns.
bool follows_like(const Run& run, const std::string& a, const std::string& b, const CardLayout& layout) {
  const std::vector<Token> ta = tokens(a), tb = tokens(b);
  const Likeness l = likeness_as(a, b, layout);
  if (!l.same_count || l.kinds < 0.9 || ta.empty() || tb.empty()) return false;
  const bool numbered = own_number(run, layout, 0) && ta[0].kind != 'w' && tb[0].kind != 'w';
  return (numbered && tb[0].value == ta[0].value + 1) || l.align >= 0.75;
}

/// Whether two lines are plainly not cards of one kind.
bool unlike(const std::string& a, const std::string& b, const CardLayout& layout) {
  const Likeness l = likeness_as(a, b, layout);
  return !l.same_count || l.kinds < 0.75;
}

enum class Fit { yes, no, unknown };

bool is_control(const CardLayout& l) { return &l == &kControlCard || &l == &kControlFree; }
bool is_first_load(const CardLayout& l) { return &l == &kFirstLoadCard || &l == &kFirstLoadFree; }

/// Whether value `k` is the card's own number: its key, or a first value
/// that numbers materials or nodes (a material card's number).
bool own_number(const Run& run, const CardLayout& layout, std::size_t k) {
  if (layout.key >= 0) return static_cast<int>(k) == layout.key;
  if (k != 0) return false;
  const ValueRole r = value_role(value_name(run, layout, 0));
  return r == ValueRole::material || r == ValueRole::node;
}

bool odd_for(const Run& run, const CardLayout& layout, std::size_t k, double v) {
  return odd_value(run, value_role(value_name(run, layout, k)), v);
}

/// Whether `v` is within what a field of type T holds (so that it converts to one).
template <class T>
bool holds(double v) {
  return v >= static_cast<double>(std::numeric_limits<T>::min()) &&
         v <= static_cast<double>(std::numeric_limits<T>::max());
}

/// The element type of a control card's type code and sub-type, and whether it knows the
/// sub-type; nullptr for values past what the fields hold.
const ElementType* type_of(double code, double sub) {
  if (!holds<std::int32_t>(code) || !holds<std::int16_t>(sub)) return nullptr;
  const ElementType* t = element_type(static_cast<std::int32_t>(code));
  return t && t->knows_subtype(static_cast<std::int16_t>(sub)) ? t : nullptr;
}

/// The control card's own test: a type code of the table, a sub-type it knows.
bool known_type(double code, double sub) { return type_of(code, sub) != nullptr; }

/// fits for a free-field card of a known shape: its first values of the
/// kinds the shape gives, none odd for what it is (the card's own number
/// apart, past the count).
Fit fits_shape(const Run& run, const std::vector<Token>& ts, const CardLayout& layout, bool past_count) {
  const std::size_t n = std::strlen(layout.shape);
  if (ts.size() < n) return Fit::no;
  for (std::size_t k = 0; k < n; ++k) {
    const char want = layout.shape[k];
    if (ts[k].kind == 'w' || (want == 'i' && ts[k].kind != 'i')) return Fit::no;
    if (!(past_count && own_number(run, layout, k)) && odd_for(run, layout, k, ts[k].value)) return Fit::no;
  }
  return Fit::yes;
}

/// fits for a free-format card: no more words than its kinds, each of its
/// kind and not odd; a control card's type code known; the first load
/// card's first word a node number or the centrifugal card's axis.
Fit fits_kinds(const Run& run, const std::string& line, const std::vector<Token>& ts, const CardLayout& layout) {
  const std::size_t n = std::strlen(layout.kinds);
  if (ts.size() > n) return Fit::no;
  for (std::size_t k = 0; k < ts.size(); ++k) {
    const char want = layout.kinds[k];
    if (want == 'd' && ts[k].kind != 'i') return Fit::no;
    if (want == 'f' && ts[k].kind == 'w') return Fit::no;
    if (want != 's' && odd_for(run, layout, k, ts[k].value)) return Fit::no;
  }
  if (is_control(layout) && !known_type(ts[0].value, ts.size() > 4 ? ts[4].value : 0)) return Fit::no;
  if (is_first_load(layout) && ts[0].kind != 'i' && !std::strchr("XYZxyz", line[ts[0].first - 1])) return Fit::no;
  return Fit::yes;
}

/// fits for a column-bound card, cut by the format as the reader cuts it:
/// each number field blank or one number of its kind, nothing past the last
/// field, no value odd; the first load card's node number one whole number
/// in columns 1 to 5 (or a key letter in column 5); a control card's type
/// code known.
Fit fits_columns(const Run& run, const std::string& line, const CardLayout& layout, bool past_count) {
  const bool first_load = is_first_load(layout);
  const std::vector<Field> fs = fields_of(layout.format);
  std::vector<double> values(fs.size(), 0);
  std::vector<bool> filled(fs.size(), false);
  std::size_t end = 0;
  for (std::size_t f = 0; f < fs.size(); ++f) {
    end = fs[f].last;
    const char letter = fs[f].letter;
    if (letter == 'X' || letter == 'A' || letter == 'a' || fs[f].first > line.size()) continue;
    const std::vector<Token> in = tokens(line.substr(fs[f].first - 1, fs[f].last - fs[f].first + 1));
    if (in.empty()) continue;
    if (in.size() > 1 || in[0].kind == 'w') return Fit::no;
    if ((letter == 'I' || letter == 'i') && in[0].kind != 'i') return Fit::no;
    filled[f] = true;
    values[f] = in[0].value;
  }
  for (std::size_t c = end; c < line.size(); ++c)
    if (!separates(line[c])) return Fit::no;
  for (std::size_t f = 0; f < fs.size(); ++f) {
    const char letter = fs[f].letter;
    if (letter == 'X' || letter == 'A' || letter == 'a') continue;
    if (past_count && own_number(run, layout, fs[f].value)) continue;
    if ((filled[f] || !first_load) && odd_for(run, layout, fs[f].value, values[f])) return Fit::no;
  }
  if (first_load) {
    const std::string head = line.substr(0, std::min<std::size_t>(line.size(), 5));
    const char key = head.size() == 5 ? static_cast<char>(head[4] & ~0x20) : 0;
    if (key != 'X' && key != 'Y' && key != 'Z') {
      const std::vector<Token> in = tokens(head);
      if (in.size() > 1 || (in.size() == 1 && in[0].kind != 'i')) return Fit::no;
      if (odd_for(run, layout, 0, in.empty() ? 0 : in[0].value)) return Fit::no;
    }
  }
  if (is_control(layout) && !known_type(values.empty() ? 0 : values[0], values.size() > 4 ? values[4] : 0))
    return Fit::no;
  return Fit::yes;
}

/// Whether `line` reads cleanly as a card of `layout`: every word within
/// one field of the kind it needs, no value odd for what it is, and, for a
/// control card, an element type code of the table. Free-field cards have no
/// columns to tell by: unknown.
Fit fits(const Run& run, const std::string& line, const CardLayout& layout, bool past_count = false) {
  const std::vector<Token> ts = tokens(line);
  // A blank card is the first load card that ends the loads, and a column-bound
  // card whose values may all be 0 (a factor card); no free-field card.
  if (ts.empty()) {
    if (is_first_load(layout)) return Fit::yes;
    if (!layout.format || layout.kinds) return layout.kinds || layout.shape ? Fit::no : Fit::unknown;
  }
  if (!layout.format && layout.shape) return fits_shape(run, ts, layout, past_count);
  if (layout.kinds) return fits_kinds(run, line, ts, layout);
  if (!layout.format) return Fit::unknown;
  return fits_columns(run, line, layout, past_count);
}

/// The first line of the card being read.
std::string card_first_line(const Run& run) {
  const CardPlace& c = run.place;
  if (!c.earlier.empty()) return c.earlier.front().text;
  return c.fixed ? c.image : run.for_line;
}

/// The line that begins at byte `at` of the deck, read again ("" for
/// kNowhere); the reading of the deck goes on where it was.
std::string line_at(Run& run, std::uint64_t at) {
  if (at == CountedCards::kNowhere || !run.fpin) return {};
  const std::uint64_t here = run.fpin->tell();
  char buf[256];
  bool end = false;
  std::size_t n = 0;
  if (run.fpin->seek(at)) n = run.fpin->gets(buf, sizeof buf, end);
  if (!run.fpin->seek(here)) return {};
  if (n > 0 && buf[n - 1] == '\n') --n;
  return std::string(buf, std::strlen(buf) < n ? std::strlen(buf) : n);
}

/// What a card of `layout` would be called: "element card 13 of group 1
/// (3-D Beam)", "the element group control card of group 2 (3-D Truss)", "a
/// nodal load card".
std::string card_called(const Run& run, const CardLayout& layout, std::int32_t ordinal, std::int32_t group,
                        const char* group_name, const std::string& line) {
  if (&layout == &kControlCard || &layout == &kControlFree) {
    std::string s = "the element group control card of group " + std::to_string(group);
    // The type code and the sub-type: columns 1-5 and 21-25, or entries 1 and 5.
    double code = 0, sub = 0;
    if (layout.kinds) {
      const std::vector<Token> ts = tokens(line);
      code = ts.empty() ? 0 : ts[0].value;
      sub = ts.size() > 4 ? ts[4].value : 0;
    } else {
      code =
          static_cast<double>(std::strtol(line.substr(0, std::min<std::size_t>(line.size(), 5)).c_str(), nullptr, 10));
      sub = line.size() > 20 ? static_cast<double>(std::strtol(line.substr(20, 5).c_str(), nullptr, 10)) : 0;
    }
    if (const ElementType* t = type_of(code, sub))
      s += std::string(" (") + t->name(static_cast<std::int16_t>(sub)) + ")";
    return s;
  }
  if (&layout == &kFirstLoadCard || &layout == &kFirstLoadFree || &layout == &kLoadCard || &layout == &kLoadFree)
    return tokens(line).empty() ? "the blank card that ends the load cards" : "a nodal load card";
  (void)run;
  std::string s = layout.card;
  if (layout.count == CardLayout::counted && ordinal > 0)
    s.append(" ").append(std::to_string(ordinal));
  else
    s = std::string("a ").append(s);
  if (group > 0) {
    s += " of group " + std::to_string(group);
    if (group_name) s += std::string(" (") + group_name + ")";
  }
  return s;
}

/// The edit that sets the count `c` to `to`, where its columns are known.
std::optional<DeckEdit> count_edit(const CountedCards& c, std::int32_t to, const char* title) {
  if (c.first <= 0 || c.last < c.first) return std::nullopt;
  std::string text = std::to_string(to);
  const auto width = static_cast<std::size_t>(c.last - c.first + 1);
  if (text.size() > width) return std::nullopt;
  text.insert(0, width - text.size(), ' ');
  return DeckEdit{c.line, c.first, c.last, text, title};
}

void tell(Run& run, const CountedCards& c, std::int32_t line, const std::string& looks, bool too_low) {
  const std::string text = "line " + std::to_string(line) + " looks like " + looks + ": is " + c.name + " on line " +
                           std::to_string(c.line) + " (" + std::to_string(c.count) + ") one too " +
                           (too_low ? "low?" : "high?");
  note(run, too_low ? "count-too-low" : "count-too-high", line, 0, 0, text,
       count_edit(c, too_low ? c.count + 1 : c.count - 1,
                  too_low ? "raise the count by one" : "lower the count by one"));
}

/// The columns of value `k` of the kept card `at`, where a count stands.
void count_columns(CountedCards& c, const CardPlace::Line& at, const CardLayout& at_layout, std::size_t k) {
  c.line = at.line;
  if (at.fixed && at_layout.kinds) {
    const std::string text = at.text.substr(0, std::min<std::size_t>(at.text.size(), 80));
    std::size_t n = 0;
    for (const auto& [b, e] : free_entry_spans(text.c_str()))
      if (e > b && n++ == k) c.first = static_cast<std::int32_t>(b + 1), c.last = static_cast<std::int32_t>(e);
  } else if (at.fixed && at.format) {
    // The columns of value k, as the reader cuts them.
    std::size_t first = 0, width = 0;
    if (value_columns(at.format, k, first, width)) {
      c.first = static_cast<std::int32_t>(first);
      c.last = static_cast<std::int32_t>(first + width - 1);
    }
  }
}

}  // namespace

void count_cards(Run& run, const CardLayout* layout, const char* name, std::int32_t count, const CardPlace::Line& at,
                 const CardLayout& at_layout, std::size_t k, const CardLayout* next) {
  SlipWatch& w = run.watch;
  CountedCards c;
  c.layout = layout;
  c.next = next;
  c.name = name;
  c.count = count;
  c.group = run.place.group;
  c.group_name = run.place.group_name;
  count_columns(c, at, at_layout, k);  // for the edit that mends it
  // Cards already read to their count, or a count of none, end at the card that begins next.
  if (w.now.name && (w.now.read > 0 || w.now.count == 0)) w.ending.push_back(std::move(w.now));
  w.now_told = false;
  // No cards at all: the card that follows may be the one the count missed.
  if (count == 0 && !layout) c.name = nullptr;
  w.now = std::move(c);
}

namespace {

void finish_cards(Run& run, CountedCards r, std::int32_t line, const CardLayout* layout);

/// The counted cards being read are over: they join those read before (a few
/// are kept), with the card that follows them.
void finish(Run& run, std::int32_t line, const CardLayout* layout) {
  SlipWatch& w = run.watch;
  CountedCards r = std::move(w.now);
  w.now = CountedCards{};
  finish_cards(run, std::move(r), line, layout);
}

void finish_cards(Run& run, CountedCards r, std::int32_t line, const CardLayout* layout) {
  SlipWatch& w = run.watch;
  r.after = line;
  r.after_layout = layout;
  r.serial = ++w.serial;
  constexpr std::size_t kKept = 6;
  if (w.done.size() == kKept) w.done.erase(w.done.begin());
  w.done.push_back(std::move(r));
}

/// The note on the counted cards `d` that the cards around them show, if any.
/// `latest`: they are the counted cards read last.
bool weigh(Run& run, const CountedCards& d, bool latest) {
  const CardPlace& c = run.place;
  if (!d.layout || !d.after_layout || c.first_line < d.after) return false;
  if (d.ran_on != 0 && d.ran_on != d.last_line) return false;  // a card of them was short, not their count
  const std::string after = c.first_line == d.after ? card_first_line(run) : line_at(run, d.after_at);
  const std::string last = line_at(run, d.last_at), before = line_at(run, d.before_at);
  const CardLayout& read_as = *d.after_layout;
  const bool read_ill = fits(run, after, read_as) != Fit::yes;
  // The card after them is one more of them, like the last of them and
  // numbered one on: the count is one too low.
  if (read_ill && d.read > 0 && follows_like(run, last, after, *d.layout)) {
    tell(run, d, d.after, card_called(run, *d.layout, d.count + 1, d.group, d.group_name, after), true);
    return true;
  }
  // The last of them is the card their reader expected next, unlike the one
  // before it or not one of them as it stands (or, alone, not one of them,
  // with the card after it read ill): one too high.
  const bool alone = d.count == 1 || before.empty();
  const Fit own = fits(run, last, *d.layout, true);
  if (d.read > 0 && fits(run, last, read_as) == Fit::yes &&
      (alone ? read_ill && own != Fit::yes : unlike(last, before, *d.layout) || own == Fit::no)) {
    const bool control = is_control(read_as);
    tell(run, d, d.last_line,
         card_called(run, read_as, 0, control ? d.group + 1 : d.group, control ? nullptr : d.group_name, last), false);
    return true;
  }
  if (!latest || !read_ill) return false;
  // The groups' own count: a load card read as a control card, or a control
  // card read as the first load card.
  const bool as_control = is_control(read_as);
  const bool as_first_load = &read_as == &kFirstLoadCard || &read_as == &kFirstLoadFree;
  if ((as_control || as_first_load) && run.watch.master.line) {
    const CardLayout& other =
        as_control ? (run.in_long ? kFirstLoadFree : kFirstLoadCard) : (run.in_long ? kControlFree : kControlCard);
    if (fits(run, after, other) == Fit::yes) {
      CountedCards neltyp;
      neltyp.name = "NELTYP";
      neltyp.count = run.mhdr.l.ngroups;
      count_columns(neltyp, run.watch.master, run.in_long ? kMasterFree : kMasterCard, 1);
      tell(run, neltyp, d.after, card_called(run, other, 0, run.mhdr.l.ngroups + 1, nullptr, after), as_first_load);
      return true;
    }
  }
  // The card after them fits their layout (its own number, one past the
  // count, left out of the test of values), and not unlike the last of them.
  if (fits(run, after, *d.layout, true) == Fit::yes && (d.read == 0 || !unlike(last, after, *d.layout))) {
    tell(run, d, d.after, card_called(run, *d.layout, d.count + 1, d.group, d.group_name, after), true);
    return true;
  }
  return false;
}

}  // namespace

void follow_card(Run& run, const CardLayout* layout) {
  SlipWatch& w = run.watch;
  const std::int32_t line = run.inpln + 1;    // where the card begins
  const std::uint64_t at = run.fpin->tell();  // and where its first line stands
  const std::uint64_t previous = w.card_at;   // the first line of the card before it
  w.card_at = at;
  if (!w.ending.empty()) {
    for (CountedCards& e : w.ending) {
      if (e.read > 0) e.last_at = previous;
      e.after_at = at;
      finish_cards(run, std::move(e), line, layout);
    }
    w.ending.clear();
  }
  CountedCards& r = w.now;
  if (!r.name) return;
  if (r.count == 0) {
    // A count of 0 ends with the first card that follows.
    r.after_at = at;
    finish(run, line, layout);
    return;
  }
  if (!r.layout) {
    if (!layout || layout->count != CardLayout::counted) return;
    r.layout = layout;
  }
  if (layout == r.layout) {
    if (line <= r.last_line) return;  // one of them read again
    if (r.read > 0 && r.read == r.count - 1) r.before_at = previous;
    ++r.read;
    r.last_line = line;
    return;
  }
  // A card read again from an earlier place (the first node card read ahead) ends nothing.
  if (line <= r.last_line || r.read == 0) return;
  r.last_at = previous;
  r.after_at = at;
  finish(run, line, layout);
}

void weigh_slips(Run& run) {
  SlipWatch& w = run.watch;
  if (w.told_through == UINT32_MAX) return;  // a note is out: what follows may be one place off for it
  const CardPlace& c = run.place;
  // The last of the counted cards being read, in trouble: it may be the card that follows them.
  if (w.now.name && !w.now_told && w.now.layout == c.layout && w.now.read == w.now.count &&
      c.first_line == w.now.last_line && w.now.next && (w.now.ran_on == 0 || w.now.ran_on == w.now.last_line)) {
    const std::string l = card_first_line(run), before = line_at(run, w.now.before_at);
    const bool alone = w.now.count == 1 || w.now.before_at == CountedCards::kNowhere;
    const Fit own = fits(run, l, *w.now.layout, true);
    if (fits(run, l, *w.now.next) == Fit::yes &&
        (alone ? own != Fit::yes : unlike(l, before, *w.now.layout) || own == Fit::no)) {
      w.now_told = true;
      w.told_through = UINT32_MAX;
      const bool control = is_control(*w.now.next);
      tell(run, w.now, c.first_line,
           card_called(run, *w.now.next, 0, control ? w.now.group + 1 : w.now.group,
                       control ? nullptr : w.now.group_name, l),
           false);
      return;
    }
  }
  // The counted cards read so far, the earliest first: a count one off puts
  // every card after it one place off, and the first slip is the one to mend.
  for (std::size_t i = 0; i < w.done.size(); ++i) {
    const CountedCards& d = w.done[i];
    if (d.serial <= w.told_through) continue;
    // Counted cards that ended at the same card as the latest (a count of 0) are latest too.
    if (weigh(run, d, d.after == w.done.back().after)) {
      // The cards after a count one off are one place off too: the first note is the one to heed.
      w.told_through = UINT32_MAX;
      return;
    }
  }
}

}  // namespace pngen
