// What stands where on the deck's lines, from the last conversion's trace.
#include "lsp/deck_view.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "cards/card_layouts.h"
#include "cards/card_place.h"
#include "cards/card_readers.h"
#include "run/run.h"

namespace pngen::lsp {

namespace {

/// A machine that does nothing: the run that names the control card's values needs one.
class NoConsole : public Console {
 public:
  void write(std::string_view) override {}
  void color(int, int) override {}
  bool read_line(std::string&) override { return false; }
};
// Hands out no memory at all, so the run built on it can serve for looking up names but not for
// converting a deck.
class NoAllocator : public Allocator {
 public:
  std::uint8_t* allocate(std::uint32_t) override { return nullptr; }
  void release(std::uint8_t*) override {}
};
class NoSystem : public System {
 public:
  Console& console() override { return console_; }
  Allocator& allocator() override { return alloc_; }
  std::unique_ptr<ByteSource> open_input(const std::string&, std::string*, const std::string&) override {
    return nullptr;
  }
  std::unique_ptr<ModelSink> open_output(const std::string&, std::string*) override { return nullptr; }
  std::int32_t now() override { return 0; }
  bool getenv(const char*, std::string&) override { return false; }
  void exec(const std::string&, const std::vector<std::string>&) override {}

 private:
  NoConsole console_;
  NoAllocator alloc_;
};

bool contains(std::string_view s, const char* word) { return s.find(word) != std::string_view::npos; }

// Maps a format letter to the kinds that meaning_of() tests: 'd' for integers, 'f' for reals, and
// 's' for whatever else the format holds.
char kind_of_letter(char letter) {
  switch (letter) {
    case 'I':
    case 'i': return 'd';
    case 'F':
    case 'f': return 'f';
    default: return 's';
  }
}

}  // namespace

struct DeckView::Names {
  // Must stay declared before `run`, which is built on a reference to it.
  NoSystem sys;
  Run run{sys};
  /// The names asked for, by layout, type code (for names that depend on it) and value.
  struct Key {
    const CardLayout* layout;
    std::int32_t type;
    std::size_t k;
    bool operator==(const Key&) const = default;
  };
  struct Hash {
    std::size_t operator()(const Key& key) const {
      // The type code is mixed in because one layout and index can have different names in groups
      // of different types.
      return std::hash<const void*>()(key.layout) ^
             (std::hash<std::size_t>()(key.k) * 31 + static_cast<std::size_t>(key.type));
    }
  };
  // References to the elements of an unordered_map survive later insertions, which lets
  // value_name() return them directly.
  std::unordered_map<Key, std::string, Hash> names;
};

// Sorts a value by the words of its name, and the order of the tests decides. Counts are found
// first because a name such as "number of nodes" also contains "node". A node number wins even
// over kind 's', and a name listed as a number wins over kind 'f'.
Meaning meaning_of(const CardLayout* layout, std::string_view name, char kind) {
  // The part before the first ", ", or the whole name when there is none; the exact comparisons
  // use it, while contains() searches the full name.
  const std::string_view head = name.substr(0, name.find(", "));
  const bool counts = contains(name, "number of") || contains(name, "count") || contains(name, "lines that follow") ||
                      contains(name, "lines passed over") || head == "nnode" || head == "NITER";
  // Node numbers: the element cards' corner and direction nodes, the load
  // cards' node, the node card's own number, the axis nodes.
  bool node = !counts && (contains(name, "node") ||
                          (head.size() >= 2 && head[0] == 'n' &&
                           std::all_of(head.begin() + 1, head.end(), [](char c) { return c >= '0' && c <= '9'; })));
  // Single letters are too common to mean nodes everywhere, so they count as such on this one
  // layout only.
  if (layout == &kBoundaryElement && (head == "i" || head == "j" || head == "k" || head == "l")) node = true;
  if (node) return Meaning::node;
  if (kind == 's') return Meaning::text;
  if (counts) return Meaning::count;
  // The numbers that name a card or a table entry, whatever they are read as.
  const bool names_one = (head.size() >= 6 && head.compare(head.size() - 6, 6, "number") == 0) || head == "Matid" ||
                         head == "matid" || head == "Areaid" || head == "Lamno" || head == "Maxis";
  if (names_one) return Meaning::number;
  if (kind == 'f') return Meaning::real;
  static const char* const kCodes[] = {"code", "type", "flag", "selector", "Iorder", "iface", "BCface", "igeo", "modex",
                                       "nad",  "keqb", "n10s", "idef",     "igst",   "iest",  "iwt",    "minb", "iplt",
                                       "nsrc", "iip",  "IFPR", "IFSS",     "NORTH",  "irel",  "jrel",   "ilc"};
  // A case-sensitive search anywhere in the name, reached only by values that no earlier test has
  // claimed.
  for (const char* c : kCodes)
    if (contains(name, c)) return Meaning::code;
  return Meaning::number;
}

DeckView::DeckView(const Document& doc, const DeckTrace& trace, bool utf8)
    : doc_(doc), trace_(trace), utf8_(utf8), names_(std::make_unique<Names>()) {}

// Defined here because destroying `names_` needs the complete Names, which the header's users do
// not see.
DeckView::~DeckView() = default;

// Takes line numbers from 1. Null covers both a number outside the trace and an entry without a
// layout, so callers need a single test.
const DeckTrace::Line* DeckView::line(std::int32_t n) const {
  if (n < 1 || n > last_line()) return nullptr;
  const DeckTrace::Line& l = trace_.lines[static_cast<std::size_t>(n - 1)];
  return l.layout ? &l : nullptr;
}

std::size_t DeckView::offset(std::int32_t n) const {
  // The offset comes from the trace, so it is held to the size of the document's present text.
  if (const DeckTrace::Line* l = line(n)) return std::min<std::size_t>(l->offset, doc_.text().size());
  // A line the run did not reach: counted on from the last one it read.
  for (std::int32_t m = std::min(n - 1, last_line()); m >= 1; --m)
    if (const DeckTrace::Line* l = line(m))
      return doc_.line_start(doc_.line_of(l->offset) + static_cast<std::size_t>(n - m));
  // With no traced line before it, deck line n is taken to be document line n - 1, which counts
  // from 0.
  return doc_.line_start(static_cast<std::size_t>(std::max(n - 1, 0)));
}

std::string_view DeckView::text(std::int32_t n) const {
  const std::string& t = doc_.text();
  const std::size_t b = offset(n);
  std::size_t e = t.find('\n', b);
  if (e == std::string::npos) e = t.size();
  // The '\r' is dropped only when a '\n' follows it; one that ends the whole document stays part
  // of the text.
  if (e > b && t[e - 1] == '\r' && e < t.size()) --e;
  return std::string_view(t).substr(b, std::min<std::size_t>(e - b, 254));
}

std::int32_t DeckView::line_at(std::size_t offset, std::size_t* column) const {
  const auto& lines = trace_.lines;
  auto it = std::upper_bound(lines.begin(), lines.end(), offset,
                             [](std::size_t o, const DeckTrace::Line& l) { return o < l.offset; });
  if (it == lines.begin()) return 0;
  const auto n = static_cast<std::int32_t>(it - lines.begin());
  const DeckTrace::Line* l = line(n);
  if (!l) return 0;
  const std::string_view t = text(n);
  // Past the line's text lies its line end, then a line the run did not read.
  if (offset > l->offset + t.size()) return 0;
  if (column) *column = offset - l->offset + 1;
  return n;
}

Range DeckView::range(const DeckSpan& span) const {
  auto at = [&](std::size_t o) { return doc_.position(o, utf8_); };
  if (span.after_end) {
    // The deck ends before a card: its last line with text.
    for (std::size_t i = doc_.line_count(); i-- > 0;) {
      const std::string_view t = doc_.line(i);
      if (t.find_first_not_of(" \t") == std::string_view::npos) continue;
      const std::size_t b = doc_.line_start(i);
      return {at(b + t.find_first_not_of(" \t")), at(b + t.size())};
    }
    return {at(0), at(0)};
  }
  const std::size_t b = offset(span.line);
  const std::string_view t = text(span.line);
  const std::size_t lo = t.find_first_not_of(" \t");
  if (span.first > 0 && span.first <= t.size()) {
    // A `last` below `first` still marks one character: first 5 with last 0 gives bytes 4 to 5 of
    // the line.
    const std::size_t from = span.first - 1, to = std::min(std::max(span.last, span.first), t.size());
    return {at(b + from), at(b + to)};
  }
  // Without usable columns the range is the line's text less its outer blanks; a blank line gives
  // an empty range at its start.
  if (lo == std::string_view::npos) return {at(b), at(b)};
  return {at(b + lo), at(b + t.find_last_not_of(" \t") + 1)};
}

const std::string& DeckView::value_name(const CardLayout* layout, std::int32_t group, std::size_t k) const {
  static const std::string none;
  if (!layout) return none;
  std::int32_t type = 0;
  // The type stays 0 for layouts whose names do not depend on it, so all groups share one cached
  // name.
  if (layout->name_of && group >= 1 && static_cast<std::size_t>(group) <= trace_.groups.size())
    type = trace_.groups[static_cast<std::size_t>(group - 1)].type;
  const Names::Key key{layout, type, k};
  const auto it = names_->names.find(key);
  if (it != names_->names.end()) return it->second;
  Run& run = names_->run;
  // The type reaches pngen::value_name() through the run. Clearing the array first keeps anything
  // from an earlier lookup out of this one.
  run.elfr.l.npar = {};
  run.elfr.l.npar[0] = type;
  return names_->names.emplace(key, pngen::value_name(run, *layout, k)).first->second;
}

std::vector<DeckValue> DeckView::values(std::int32_t n) const {
  std::vector<DeckValue> out;
  const DeckTrace::Line* l = line(n);
  if (!l) return out;
  // Where the line has a part layout, the names and formats come from that and not from the
  // card's.
  const CardLayout* lay = l->part ? l->part : l->layout;
  const std::string_view t = text(n);
  auto add = [&](std::size_t first, std::size_t last, std::size_t index, char kind) {
    DeckValue v;
    v.first = first, v.last = last, v.index = index, v.kind = kind;
    v.name = value_name(lay, l->group, index);
    v.meaning = meaning_of(lay, v.name, kind);
    out.push_back(std::move(v));
  };
  if (l->fixed && lay->kinds) {
    // A free-format card: its entries between commas and blanks, the empty ones giving no value.
    const std::string card(t.substr(0, 80));
    const std::size_t nkinds = std::strlen(lay->kinds);
    std::size_t index = 0;
    for (const auto& [b, e] : free_entry_spans(card.c_str())) {
      if (e == b) continue;
      // Spans count from 0 with the end excluded, so b + 1 and e are the columns from 1 with the
      // last included. The index moves on only for entries that hold something: in "3,,5" the 5
      // has index 1. Entries beyond the listed kinds are taken as text.
      add(b + 1, e, index, index < nkinds ? lay->kinds[index] : 's');
      ++index;
    }
  } else if (l->fixed) {
    if (!lay->format) return out;
    for (const FormatField& f : format_fields(lay->format)) {
      // Fields with a negative value index carry no value, and those starting beyond the line's
      // text have nothing to show. A field that begins in the text but runs past it is cut: first
      // 11, width 10 on a line of 15 bytes gives columns 11 to 15.
      if (f.value < 0 || f.first > t.size()) continue;
      add(f.first, std::min(f.first + f.width - 1, t.size()), static_cast<std::size_t>(f.value),
          kind_of_letter(f.letter));
    }
  } else {
    // The values as the free-field readers found them, each read as the trace says.
    const std::string line(t);
    std::size_t from = 0;
    for (std::size_t i = 0; i < l->value_count; ++i) {
      // The mask has 64 bits, and shifting by more is undefined, so values from the 65th on are
      // read as integers.
      const bool real = i < 64 && (l->reals >> i & 1) != 0;
      std::size_t first = 0, end = 0;
      // Each search starts where the last value ended, so once one is not found the later ones
      // cannot be placed either.
      if (!next_free_value(line.c_str(), from, real, first, end)) break;
      // Adding `first_value` lets a line's values be numbered from wherever the trace says it
      // starts within the card.
      add(first + 1, end, l->first_value + i, real ? 'f' : 'd');
      from = end;
    }
  }
  return out;
}

std::string trimmed(std::string_view s) {
  const std::size_t b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  return std::string(s.substr(b, s.find_last_not_of(" \t") - b + 1));
}

// An index the line does not have comes back from value_span() with first 0, which the overload
// below turns into an empty string.
std::string DeckView::value_text(std::int32_t n, std::size_t k) const {
  const DeckSpan sp = value_span(n, k);
  DeckValue v;
  v.first = sp.first, v.last = sp.last;
  return value_text(n, v);
}

std::string DeckView::value_text(std::int32_t n, const DeckValue& v) const {
  const std::string_view t = text(n);
  if (v.first == 0 || v.first > t.size()) return {};
  return trimmed(t.substr(v.first - 1, v.last - v.first + 1));
}

// Expects the card's first line. For a line further into a card, the next line's `first_line`
// differs from `n` and the answer is `n` itself.
std::int32_t DeckView::card_end(std::int32_t n) const {
  std::int32_t e = n;
  while (e < last_line()) {
    const DeckTrace::Line* l = line(e + 1);
    if (!l || l->first_line != n) break;
    ++e;
  }
  return e;
}

std::string DeckView::group_title(std::int32_t g) const {
  std::string s = "group " + std::to_string(g);
  if (g >= 1 && static_cast<std::size_t>(g) <= trace_.groups.size()) {
    const std::string name = trace_.groups[static_cast<std::size_t>(g - 1)].name;
    // rfind() from position 0 tests only the start of the name; a group whose name begins with
    // "Unknown" is shown by its number alone.
    if (name.rfind("Unknown", 0) != 0) s += " (" + name + ")";
  }
  return s;
}

DeckSpan DeckView::value_span(std::int32_t n, std::size_t k) const {
  for (const DeckValue& v : values(n))
    if (v.index == k) return {n, v.first, v.last, false};
  // Zero columns mean "not on this line", and range() answers such a span with the line's whole
  // text.
  return {n, 0, 0, false};
}

std::string DeckView::card_name(std::int32_t n) const {
  const DeckTrace::Line* l = line(n);
  if (!l) return {};
  std::string s = l->layout->card;
  if (l->layout->count == CardLayout::counted) s += " " + std::to_string(l->ordinal);
  if (l->layout->key >= 0 && l->layout->key_word) {
    // The key is looked up on the card's first line, so a continuation line is named after the
    // same key as the line that opened the card.
    const std::string key = value_text(l->first_line, static_cast<std::size_t>(l->layout->key));
    if (!key.empty()) s += std::string(" (") + l->layout->key_word + " " + key + ")";
  }
  if (l->group > 0) s += " of " + group_title(l->group);
  if (l->part) s += std::string(", ") + l->part->card;
  return s;
}

}  // namespace pngen::lsp
