// Finding a count one off: the cards before and after a dropped, refused or
// misread card weighed against the counts, and the notes that tell it.
#include "cards/slips.h"

#include <cstdlib>
#include <cstring>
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

/// Whether `b` reads as the card after `a` of the same kind: alike in its
/// words, and numbered one on where the cards carry a number (a node or
/// element number first), or standing in the same columns.
bool follows_like(const std::string& a, const std::string& b, const CardLayout& layout) {
  const std::vector<Token> ta = tokens(a), tb = tokens(b);
  const Likeness l = likeness(ta, tb);
  if (!l.same_count || l.kinds < 0.9) return false;
  const bool numbered = layout.key == 0 && ta[0].kind != 'w' && tb[0].kind != 'w';
  return (numbered && tb[0].value == ta[0].value + 1) || l.align >= 0.75;
}

/// Whether two lines are plainly not cards of one kind.
bool unlike(const std::string& a, const std::string& b) {
  const Likeness l = likeness(tokens(a), tokens(b));
  return !l.same_count || l.kinds < 0.75;
}

/// A value field of a column-bound format: its columns and letter.
struct Field {
  std::size_t first = 0, last = 0;
  char letter = 'X';
  std::size_t value = 0;  ///< the value's number on the card
};

std::vector<Field> fields_of(const char* f) {
  std::vector<Field> out;
  std::size_t column = 1, value = 0;
  for (;;) {
    while (*f == ' ') ++f;
    if (*f == '\0') return out;
    if (*f == '*') ++f;
    unsigned rep = 0, w = 0;
    while (*f >= '0' && *f <= '9') rep = rep * 10 + static_cast<unsigned>(*f++ - '0');
    const char letter = *f ? *f++ : ' ';
    while (*f >= '0' && *f <= '9') w = w * 10 + static_cast<unsigned>(*f++ - '0');
    while (*f && *f != ' ') ++f;
    if (rep == 0) rep = 1;
    if (w == 0) w = 1;
    for (unsigned r = 0; r < rep; ++r, column += w) {
      const bool kept = std::strchr("IiFfAa", letter) != nullptr;
      out.push_back({column, column + w - 1, kept ? letter : 'X', kept ? value++ : 0});
    }
  }
}

enum class Fit { yes, no, unknown };

bool odd_for(const Run& run, const CardLayout& layout, std::size_t k, double v) {
  return odd_value(run, value_role(value_name(run, layout, k)), v);
}

/// The control card's own test: a type code of the table, a sub-type it knows.
bool known_type(double code, double sub) {
  const ElementType* t = element_type(static_cast<std::int32_t>(code));
  return t && t->knows_subtype(static_cast<std::int16_t>(sub));
}

/// Whether `line` reads cleanly as a card of `layout`: every word within
/// one field of the kind it needs, no value odd for what it is, and, for a
/// control card, an element type code of the table. Free-field cards have no
/// columns to tell by: unknown.
Fit fits(const Run& run, const std::string& line, const CardLayout& layout, bool past_count = false) {
  const bool control = &layout == &kControlCard || &layout == &kControlFree;
  const bool first_load = &layout == &kFirstLoadCard || &layout == &kFirstLoadFree;
  const std::vector<Token> ts = tokens(line);
  // A blank card is the first load card that ends the loads, and no card else.
  if (ts.empty())
    return first_load ? Fit::yes : (layout.format || layout.kinds || layout.shape) ? Fit::no : Fit::unknown;
  if (!layout.format && layout.shape) {
    const std::size_t n = std::strlen(layout.shape);
    if (ts.size() < n) return Fit::no;
    for (std::size_t k = 0; k < n; ++k) {
      const char want = layout.shape[k];
      if (ts[k].kind == 'w' || (want == 'i' && ts[k].kind != 'i')) return Fit::no;
      if (!(past_count && static_cast<int>(k) == layout.key) && odd_for(run, layout, k, ts[k].value)) return Fit::no;
    }
    return Fit::yes;
  }
  if (layout.kinds) {
    const std::size_t n = std::strlen(layout.kinds);
    if (ts.size() > n) return Fit::no;
    for (std::size_t k = 0; k < ts.size(); ++k) {
      const char want = layout.kinds[k];
      if (want == 'd' && ts[k].kind != 'i') return Fit::no;
      if (want == 'f' && ts[k].kind == 'w') return Fit::no;
      if (want != 's' && odd_for(run, layout, k, ts[k].value)) return Fit::no;
    }
    if (control && !known_type(ts[0].value, ts.size() > 4 ? ts[4].value : 0)) return Fit::no;
    // The first word of the first load card: a node number, or the centrifugal card's axis.
    if (first_load && ts[0].kind != 'i' && !std::strchr("XYZxyz", line[ts[0].first - 1])) return Fit::no;
    return Fit::yes;
  }
  if (!layout.format) return Fit::unknown;
  // Cut by the format as the reader cuts it: each number field blank or one
  // number of its kind, nothing past the last field.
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
    if ((filled[f] || !first_load) && odd_for(run, layout, fs[f].value, values[f])) return Fit::no;
  }
  if (first_load) {
    // The node number is the text of columns 1 to 5, or a key letter in column 5.
    const std::string head = line.substr(0, std::min<std::size_t>(line.size(), 5));
    const char key = head.size() == 5 ? static_cast<char>(head[4] & ~0x20) : 0;
    if (key != 'X' && key != 'Y' && key != 'Z') {
      const double node = std::strtod(head.c_str(), nullptr);
      if (head.find_first_not_of(" +-0123456789") != std::string::npos || odd_for(run, layout, 0, node)) return Fit::no;
    }
  }
  if (control && !known_type(values.empty() ? 0 : values[0], values.size() > 4 ? values[4] : 0)) return Fit::no;
  return Fit::yes;
}

/// The first line of the card being read.
std::string card_first_line(const Run& run) {
  const CardPlace& c = run.place;
  if (!c.earlier.empty()) return c.earlier.front().text;
  return c.fixed ? c.image : run.for_line;
}

/// What a card of `layout` would be called: "element card 13 of group 1
/// (3-D Beam)", "the element group control card of group 2 (3-D Truss)", "a
/// nodal load card".
std::string card_called(const Run& run, const CardLayout& layout, std::int32_t ordinal, std::int32_t group,
                        const char* group_name, const std::string& line) {
  if (&layout == &kControlCard || &layout == &kControlFree) {
    std::string s = "the element group control card of group " + std::to_string(group);
    // The type code and the sub-type: columns 1-5 and 21-25, or entries 1 and 5.
    long code = 0, sub = 0;
    if (layout.kinds) {
      const std::vector<Token> ts = tokens(line);
      code = ts.empty() ? 0 : static_cast<long>(ts[0].value);
      sub = ts.size() > 4 ? static_cast<long>(ts[4].value) : 0;
    } else {
      code = std::strtol(line.substr(0, std::min<std::size_t>(line.size(), 5)).c_str(), nullptr, 10);
      sub = line.size() > 20 ? std::strtol(line.substr(20, 5).c_str(), nullptr, 10) : 0;
    }
    const ElementType* t = element_type(static_cast<std::int32_t>(code));
    if (t && t->knows_subtype(static_cast<std::int16_t>(sub)))
      s += std::string(" (") + t->name(static_cast<std::int16_t>(sub)) + ")";
    return s;
  }
  if (&layout == &kFirstLoadCard || &layout == &kFirstLoadFree || &layout == &kLoadCard || &layout == &kLoadFree)
    return tokens(line).empty() ? "the blank card that ends the load cards" : "a nodal load card";
  (void)run;
  std::string s = layout.card;
  if (layout.count == CardLayout::counted && ordinal > 0) s += " " + std::to_string(ordinal);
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
    for (const Field& f : fields_of(at.format))
      if (f.letter != 'X' && f.value == k)
        c.first = static_cast<std::int32_t>(f.first), c.last = static_cast<std::int32_t>(f.last);
  }
}

bool is_control(const CardLayout& l) { return &l == &kControlCard || &l == &kControlFree; }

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
  // No cards at all: the card that follows may be the one the count missed.
  if (count == 0 && !layout) c.name = nullptr;
  w.now = std::move(c);
}

void follow_card(Run& run, const CardLayout* layout) {
  SlipWatch& w = run.watch;
  const std::int32_t line = run.inpln + 1;  // where the card begins
  if (w.keep_after && line > w.after) {
    // The card after the counted ones ends here: its first line is kept.
    w.after_text = card_first_line(run);
    w.keep_after = false;
  }
  CountedCards& r = w.now;
  if (!r.name) return;
  if (r.count == 0) {
    // A count of 0 ends with the first card that follows.
    w.done = std::move(r);
    w.now = CountedCards{};
    w.after = line;
    w.after_layout = layout;
    w.after_text.clear();
    w.keep_after = true;
    w.told = false;
    return;
  }
  if (!r.layout) {
    if (!layout || layout->count != CardLayout::counted) return;
    r.layout = layout;
  }
  if (layout == r.layout) {
    if (line <= r.last_line) return;  // one of them read again
    if (r.read > 0 && r.read == r.count - 1) r.before_text = card_first_line(run);
    ++r.read;
    r.last_line = line;
    return;
  }
  // A card read again from an earlier place (the first node card read ahead) ends nothing.
  if (line <= r.last_line || r.read == 0) return;
  r.last_text = card_first_line(run);
  w.done = std::move(r);
  w.now = CountedCards{};
  w.after = line;
  w.after_layout = layout;
  w.after_text.clear();
  w.keep_after = true;
  w.told = w.done.told;
}

void weigh_slips(Run& run) {
  SlipWatch& w = run.watch;
  const CardPlace& c = run.place;
  // The last of the counted cards being read, in trouble: it may be the card that follows them.
  if (w.now.name && w.now.layout == c.layout && w.now.read == w.now.count && c.first_line == w.now.last_line &&
      w.now.next) {
    const std::string l = card_first_line(run);
    const bool alone = w.now.count == 1 || w.now.before_text.empty();
    if (fits(run, l, *w.now.next) == Fit::yes && (alone || unlike(l, w.now.before_text))) {
      w.told = w.now.told = true;
      tell(run, w.now, c.first_line, card_called(run, *w.now.next, 0, w.now.group + 1, nullptr, l), false);
    }
    return;
  }
  // The cards after counted ones, up to the next counted ones: what the count may have missed.
  if (w.now.name && w.now.read > 0) return;
  if (!w.done.name || !w.done.layout || !w.after_layout || c.first_line < w.after) return;
  if (c.first_line != w.after && w.keep_after) return;
  const std::string after = c.first_line == w.after ? card_first_line(run) : w.after_text;
  const CardLayout& read_as = *w.after_layout;
  const bool read_ill = fits(run, after, read_as) != Fit::yes;
  const CountedCards& d = w.done;
  if (!read_ill) return;
  // The hypotheses, the likeliest first. The card after them is one more of
  // them, like the last of them and numbered one on: the count is one too low.
  if (d.read > 0 && follows_like(d.last_text, after, *d.layout)) {
    w.told = true;
    tell(run, d, w.after, card_called(run, *d.layout, d.count + 1, d.group, d.group_name, after), true);
    return;
  }
  // The last of them is the card their reader expected next: the count is one too high.
  const bool alone = d.count == 1 || d.before_text.empty();
  if (d.read > 0 && fits(run, d.last_text, read_as) == Fit::yes && (alone || unlike(d.last_text, d.before_text))) {
    w.told = true;
    tell(run, d, d.last_line, card_called(run, read_as, 0, is_control(read_as) ? d.group + 1 : 0, nullptr, d.last_text),
         false);
    return;
  }
  // The groups' own count: a load card read as a control card, or a control
  // card read as the first load card.
  const bool as_control = is_control(read_as);
  const bool as_first_load = &read_as == &kFirstLoadCard || &read_as == &kFirstLoadFree;
  if ((as_control || as_first_load) && w.master.line) {
    const CardLayout& other =
        as_control ? (run.in_long ? kFirstLoadFree : kFirstLoadCard) : (run.in_long ? kControlFree : kControlCard);
    if (fits(run, after, other) == Fit::yes) {
      CountedCards neltyp;
      neltyp.name = "NELTYP";
      neltyp.count = run.mhdr.l.ngroups;
      count_columns(neltyp, w.master, run.in_long ? kMasterFree : kMasterCard, 1);
      w.told = true;
      tell(run, neltyp, w.after, card_called(run, other, 0, run.mhdr.l.ngroups + 1, nullptr, after), as_first_load);
      return;
    }
  }
  // The card after them fits their layout (its own number, one past the
  // count, left out of the test of values), and not unlike the last of them.
  if (fits(run, after, *d.layout, true) == Fit::yes && (d.read == 0 || !unlike(d.last_text, after))) {
    w.told = true;
    tell(run, d, w.after, card_called(run, *d.layout, d.count + 1, d.group, d.group_name, after), true);
  }
}

}  // namespace pngen
