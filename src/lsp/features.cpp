// Hover, outline, colouring, inline names and navigation of an open deck,
// answered from its last conversion.
#include "lsp/features.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

#include "cards/card_layouts.h"
#include "cards/card_readers.h"
#include "model/codec.h"
#include "model/element_types.h"
#include "pnmodel/read/model_file.h"

namespace pngen::lsp {

namespace {

bool starts(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Nine significant digits without trailing zeros: 2.5 stays 2.5, and 1e10 becomes 1e+10.
std::string number_text(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9g", v);
  return buf;
}

/// The value of line `n` whose columns hold `column`.
const DeckValue* value_at(const std::vector<DeckValue>& values, std::size_t column) {
  // Columns count from 1 and both ends belong to the value. The result points into `values`, so
  // the caller must keep that vector alive while using it; a column between two fields finds
  // nothing.
  for (const DeckValue& v : values)
    if (column >= v.first && column <= v.last) return &v;
  return nullptr;
}

// Widened to the start of the first line, so that a jump to a card covers its lines from the left
// margin.
Range card_range(const DeckView& view, std::int32_t first, std::int32_t last) {
  Range a = view.line_range(first), b = view.line_range(last);
  a.start.character = 0;
  return {a.start, b.end};
}

/// What the --explain account says of one value: its name, text and what was stored.
struct Account {
  // While this is false, hover_at shows the deck's own text for the value and says nothing of what
  // was stored.
  bool found = false;
  std::string name, text, stored;
};

// Takes the account out of the message text of the explaining run, so it depends on the exact
// wording and spacing of those messages. Without such a run, or when no message fits, `found`
// stays false.
Account account_of(const Conversion* explained, std::int32_t line, const DeckValue& v, bool fixed) {
  Account a;
  if (!explained) return a;
  const auto& ms = explained->messages;
  const std::string head = "line " + std::to_string(line) + ": ";
  // The last reading of the line is the one whose values are kept.
  std::size_t from = ms.size();
  // Searched from the end; `from` keeps the value ms.size() when the line has no account at all.
  for (std::size_t i = ms.size(); i-- > 0;)
    if (ms[i].standard_error && starts(ms[i].text, head)) {
      from = i;
      break;
    }
  if (from == ms.size()) return a;
  // A fixed-column value is known by its first column, a free one by its place counted from 1. The
  // closing hyphen or blank is part of the key: without it "value 1" would also fit "value 12".
  const std::string key =
      fixed ? "  columns " + std::to_string(v.first) + "-" : "  value " + std::to_string(v.index + 1) + " ";
  // The account's lines follow, the warnings and pointers of the line among them, up to the next line's.
  for (std::size_t i = from + 1; i < ms.size() && !starts(ms[i].text, "line "); ++i) {
    const std::string& t = ms[i].text;
    if (!ms[i].standard_error || !starts(t, key)) continue;
    // A message "  value 3 (Matid) [7] -> 7" gives the name Matid, the text 7 and the stored value
    // 7. The arrow is sought from the end, and one that stands before the bracket does not count
    // as the storing arrow.
    const std::size_t open = t.find(" [");
    std::size_t arrow = t.rfind(" -> ");
    const bool kept = arrow != std::string::npos && arrow > open;
    if (!kept) arrow = t.rfind(" read, not kept");
    if (open == std::string::npos || arrow == std::string::npos || arrow < open) continue;
    const std::size_t paren = t.find(" (");
    if (paren != std::string::npos && paren < open) a.name = t.substr(paren + 2, t.rfind(')', open) - paren - 2);
    // The 3 stands for the blank and bracket that open the text and the bracket that closes it
    // before the arrow.
    a.text = t.substr(open + 2, arrow - open - 3);
    a.stored = kept ? t.substr(arrow + 4) : "not kept";
    // The search goes on after a hit, so if several messages fit the key, the last one is kept.
    a.found = true;
  }
  return a;
}

/// The node card's translation and rotation codes, as they stand on it.
std::string restraints(const DeckView& view, std::int64_t node, std::uint8_t bc) {
  static const char* const kDirections[] = {"x translation", "y translation", "z translation",
                                            "x rotation",    "y rotation",    "z rotation"};
  // The codes are read from the deck's own card where it has them, since they tell a slaved
  // direction, with its code, from a held one; the model's `bc` bits can only say on or off.
  const auto& nodes = view.trace().nodes;
  std::int32_t codes[6] = {};
  bool have_codes = false;
  if (node >= 1 && static_cast<std::size_t>(node) <= nodes.size()) {
    const std::int32_t line = nodes[static_cast<std::size_t>(node - 1)];
    // A card may run over several lines, so the lines up to its end are read; a value's index
    // tells which direction it is for, 1 for x translation to 6 for z rotation.
    for (std::int32_t n = line; n >= 1 && n <= view.card_end(line); ++n)
      for (const DeckValue& v : view.values(n))
        if (v.index >= 1 && v.index <= 6) {
          codes[v.index - 1] = card_atol(view.value_text(n, v).c_str());
          have_codes = true;
        }
  }
  std::string held, slaved;
  for (int d = 0; d < 6; ++d) {
    // Without codes the directions come from the bits of `bc`, highest first: 32 is x translation
    // and 1 is z rotation, so 56 = 32 + 16 + 8 holds the three translations.
    const bool on = have_codes ? codes[d] != 0 : (bc & (32 >> d)) != 0;
    if (!on) continue;
    // Code 1 means held; a greater one is reported as slaved, together with the code itself.
    if (have_codes && codes[d] > 1)
      slaved += std::string(slaved.empty() ? "" : ", ") + kDirections[d] + " (code " + std::to_string(codes[d]) + ")";
    else
      held += std::string(held.empty() ? "" : ", ") + kDirections[d];
  }
  if (held.empty() && slaved.empty()) return "free";
  if (slaved.empty()) return "held in " + held;
  return held.empty() ? "slaved in " + slaved : "held in " + held + "; slaved in " + slaved;
}

std::string node_facts(const DeckView& view, const Conversion& conv, std::int64_t node) {
  // Node numbers start at 1 and the trace keeps the card line of node k at index k - 1, hence the
  // check of both ends before the lookup.
  const auto& nodes = view.trace().nodes;
  if (node < 1 || static_cast<std::size_t>(node) > nodes.size())
    return "node " + std::to_string(node) + ": no such node card (the model has " + std::to_string(nodes.size()) +
           " nodes)";
  const std::int32_t line = nodes[static_cast<std::size_t>(node - 1)];
  std::string s = "**node " + std::to_string(node) + "**";
  std::uint8_t bc = 0;
  if (conv.has_model) {
    // The coordinates come from the converted model, not from the card, so they are what the run
    // stored. A deck that gave no model still gets its restraints and card line.
    const pnmodel::Model m = pnmodel::read_model(conv.model);
    constexpr std::size_t size = wire_size<fnodest>();
    const std::size_t at = m.nodes_offset + static_cast<std::size_t>(node - 1) * size;
    // Both the model's own node count and the bytes present are checked, so a model cut short
    // gives no coordinates instead of a read past its end. Node 3 starts two records after
    // nodes_offset.
    if (node <= m.nnodes && at + size <= conv.model.size()) {
      const fnodest r = decode<fnodest>(reinterpret_cast<const std::uint8_t*>(conv.model.data()) + at);
      s += ": x " + number_text(r.ptt.x) + ", y " + number_text(r.ptt.y) + ", z " + number_text(r.ptt.z);
      bc = r.bc;
    }
  }
  return s + "; " + restraints(view, node, bc) + "; " + view.card_name(line) + ", line " + std::to_string(line);
}

std::string type_facts(const DeckView& view, std::int32_t line, const std::string& text) {
  // The code is read with card_atol, as the node codes are, and then looked up in the table of
  // element types.
  const std::int32_t code = card_atol(text.c_str());
  const ElementType* t = element_type(code);
  if (!t) return "type " + std::to_string(code) + ": not an element type code";
  // Stays 0 when the line has no fifth value, and sub-type 0 is then the one looked up.
  std::int16_t sub = 0;
  for (const DeckValue& v : view.values(line))
    if (v.index == 4) sub = static_cast<std::int16_t>(card_atol(view.value_text(line, v).c_str()));
  // A sub-type that the type does not know gives no name; the type's first name stands in and the
  // text says so.
  const char* name = t->name(sub);
  std::string s = "type " + std::to_string(code) + ": " + (name ? name : t->names[0]);
  if (!name) s += " (sub-type " + std::to_string(sub) + " is not one of the type's)";
  return s + ", " + std::to_string(t->numnode) + " nodes per element";
}

/// The table card a group's number value names: Matid a material card, Areaid a cross-section card.
const char* table_of(std::string_view name) {
  // The name proper ends at the first ", "; what follows is explanation. A name without one is
  // taken whole, as find then gives npos.
  const std::string_view head = name.substr(0, name.find(", "));
  if (head == "Matid" || head == "matid") return "material card";
  if (head == "Areaid") return "cross-section card";
  if (head == "Lamno") return "laminate card";
  return nullptr;
}

std::int32_t find_card(const DeckView& view, std::int32_t group, const char* card, std::int32_t ordinal) {
  // Walks the lines from the first, as the trace is indexed by line and not by card. Lines that
  // carry only a part of a card are passed over, so the result is the line on which the card
  // begins; 0 means no such card.
  for (std::int32_t n = 1; n <= view.last_line(); ++n) {
    const DeckTrace::Line* l = view.line(n);
    if (l && !l->part && l->group == group && l->ordinal == ordinal && std::strcmp(l->layout->card, card) == 0)
      return n;
  }
  return 0;
}

// Layouts are compared by address, so this holds for the three shared layout objects themselves
// and not for a copy of one.
bool is_node_card(const CardLayout* l) { return l == &kNodeCard || l == &kNodeAhead || l == &kNodeSlaves; }

/// The node that the value at `offset` is or names; 0 for none.
std::int64_t node_at(const DeckView& view, std::size_t offset, std::int32_t* line, const DeckValue** value,
                     std::vector<DeckValue>& values) {
  std::size_t col = 0;
  const std::int32_t n = view.line_at(offset, &col);
  if (!n) return 0;
  // The caller owns this vector because `*value` points into it; it must live as long as that
  // pointer is used.
  values = view.values(n);
  const DeckValue* v = value_at(values, col);
  if (!v || v->meaning != Meaning::node) return 0;
  if (line) *line = n;
  if (value) *value = v;
  const DeckTrace::Line* l = view.line(n);
  // A node card's own number: the node is the card's place among the node cards.
  if (is_node_card(l->layout) && v->index == 0) return l->ordinal;
  return node_of(view, n, *v);
}

}  // namespace

json range_json(const Range& r) {
  return {{"start", {{"line", r.start.line}, {"character", r.start.character}}},
          {"end", {{"line", r.end.line}, {"character", r.end.character}}}};
}

json location_json(const std::string& uri, const Range& r) { return {{"uri", uri}, {"range", range_json(r)}}; }

std::int64_t node_of(const DeckView& view, std::int32_t line, const DeckValue& v) {
  const std::string t = view.value_text(line, v);
  // A real field may hold a node number as 9.0; the fraction is cut off, so 9.7 gives 9.
  // Infinities, NaN and sizes from 2e9 up give 0, which callers take as no node, and keep the cast
  // within its range.
  if (v.kind == 'f') {
    const double d = ascii2double(t.c_str());
    return std::isfinite(d) && std::fabs(d) < 2e9 ? static_cast<std::int64_t>(d) : 0;
  }
  return card_atol(t.c_str());
}

json hover_at(const DeckView& view, const Conversion& conv, const Conversion* explained, std::size_t offset) {
  std::size_t col = 0;
  const std::int32_t n = view.line_at(offset, &col);
  if (!n) return nullptr;
  const DeckTrace::Line* l = view.line(n);
  const std::vector<DeckValue> values = view.values(n);
  const DeckValue* v = value_at(values, col);
  std::string md = "**" + view.card_name(n) + "**, line " + std::to_string(n);
  Range range = view.line_range(n);
  if (v) {
    // The account is keyed by columns only when the line was read in fixed columns and its layout,
    // or the part's if it has one, sets no `kinds`. Otherwise the value's place is the key.
    const Account a = account_of(explained, n, *v, l->fixed && !(l->part ? l->part : l->layout)->kinds);
    // The account's name goes before the layout's, and a value with neither is called by its
    // number.
    const std::string name = a.found && !a.name.empty() ? a.name : std::string(v->name);
    md += "\n\n" + (name.empty() ? std::string("value ") + std::to_string(v->index + 1) : "**" + name + "**");
    md += " (value " + std::to_string(v->index + 1) + ", ";
    md += v->first == v->last ? "column " + std::to_string(v->first)
                              : "columns " + std::to_string(v->first) + "-" + std::to_string(v->last);
    md += ")\n\n";
    const std::string text = a.found ? a.text : view.value_text(n, *v);
    md += "text `" + text + "`";
    if (a.found) md += ", stored `" + a.stored + "`";
    const std::int64_t node = v->meaning == Meaning::node ? node_of(view, n, *v) : 0;
    // On a node card the first value is the node's own number, so the card is not described again
    // under itself; the facts are for values that name another card's node.
    if (v->meaning == Meaning::node && !(is_node_card(l->layout) && v->index == 0) && node != 0)
      md += "\n\n" + node_facts(view, conv, node);
    if (l->layout == &kControlCard || l->layout == &kControlFree) {
      // The first value of a control card is the element type code, and type_facts finds the
      // sub-type on the same line.
      if (v->index == 0) md += "\n\n" + type_facts(view, n, view.value_text(n, *v));
    }
    // Narrowed from the whole line to the value, so the editor marks just the columns that the
    // text is about.
    range = view.range({n, v->first, v->last, false});
  }
  return {{"contents", {{"kind", "markdown"}, {"value", md}}}, {"range", range_json(range)}};
}

// The order matters: semantic_tokens sends the index into this list, so a change here must be made
// in its switch too.
json token_legend() { return json::array({"keyword", "variable", "enumMember", "number", "string", "parameter"}); }

json semantic_tokens(const DeckView& view, std::int32_t from, std::int32_t to) {
  std::vector<std::uint32_t> data;
  std::int64_t prev_line = 0, prev_char = 0;
  from = std::max(from, 1);
  // Lines past the run's last are cut off, so a caller may pass any large number as the end.
  to = std::min(to, view.last_line());
  for (std::int32_t n = from; n <= to; ++n) {
    const DeckTrace::Line* l = view.line(n);
    if (!l) continue;
    for (const DeckValue& v : view.values(n)) {
      const Range r = view.range({n, v.first, v.last, false});
      // A token must lie within one line and have a width; a field that is past the end of a short
      // line may come out empty and is left out.
      if (r.start.line != r.end.line || r.end.character <= r.start.character) continue;
      // Distances are sent unsigned and relative to the token before, so one that starts earlier
      // would wrap round to a huge number and shift the tokens after it.
      if (r.start.line < prev_line || (r.start.line == prev_line && r.start.character < prev_char)) continue;
      int type = 5;
      switch (v.meaning) {
        case Meaning::count: type = 0; break;
        case Meaning::node: type = 1; break;
        case Meaning::code: type = 2; break;
        case Meaning::real: type = 3; break;
        case Meaning::text: type = 4; break;
        case Meaning::number: type = 5; break;
      }
      // A node card's own number declares the node.
      const std::uint32_t modifiers = is_node_card(l->layout) && v.index == 0 ? 1 : 0;
      const std::int64_t dl = r.start.line - prev_line;
      const std::int64_t dc = dl == 0 ? r.start.character - prev_char : r.start.character;
      data.insert(data.end(), {static_cast<std::uint32_t>(dl), static_cast<std::uint32_t>(dc),
                               static_cast<std::uint32_t>(r.end.character - r.start.character),
                               static_cast<std::uint32_t>(type), modifiers});
      prev_line = r.start.line;
      prev_char = r.start.character;
    }
  }
  return {{"data", data}};
}

json inlay_hints(const DeckView& view, std::int32_t from, std::int32_t to) {
  json hints = json::array();
  from = std::max(from, 1);
  to = std::min(to, view.last_line());
  for (std::int32_t n = from; n <= to; ++n) {
    const std::string_view t = view.text(n);
    for (const DeckValue& v : view.values(n)) {
      // Unnamed and unused fields get no hint, as it would tell the reader nothing.
      if (v.name.empty() || starts(v.name, "unused")) continue;
      // Before the value's first character, past the blanks of its field.
      std::size_t at = v.first - 1;
      while (at + 1 < v.last && at < t.size() && t[at] == ' ') ++at;
      // `at` counts bytes from 0. A field in columns 6 to 10 that holds "   12" starts at 5 and
      // moves to 8; a blank field stops at its last column. The document then turns the byte into
      // the client's units.
      const Position p = view.doc().position(view.offset(n) + at, view.utf8());
      hints.push_back({{"position", {{"line", p.line}, {"character", p.character}}},
                       {"label", std::string(v.name.substr(0, v.name.find(", "))) + ":"},
                       {"kind", 2},
                       {"tooltip", v.name}});
    }
  }
  return hints;
}

json definition(const DeckView& view, std::size_t offset) {
  std::size_t col = 0;
  const std::int32_t n = view.line_at(offset, &col);
  if (!n) return nullptr;
  const std::vector<DeckValue> values = view.values(n);
  const DeckValue* v = value_at(values, col);
  if (!v) return nullptr;
  const DeckTrace::Line* l = view.line(n);
  const std::string& uri = view.doc().uri();
  if (v->meaning == Meaning::node) {
    // On a node card's first value the card's place among the node cards counts, not the number
    // typed there; elsewhere the value names the node.
    const std::int64_t node = is_node_card(l->layout) && v->index == 0 ? l->ordinal : node_of(view, n, *v);
    const auto& nodes = view.trace().nodes;
    if (node < 1 || static_cast<std::size_t>(node) > nodes.size()) return nullptr;
    const std::int32_t card = nodes[static_cast<std::size_t>(node - 1)];
    return location_json(uri, card_range(view, card, view.card_end(card)));
  }
  if (const char* table = table_of(v->name)) {
    // Tables are numbered within their group, so the search is kept to the group of this line.
    // node_of serves here only to read the number as the run does.
    const std::int32_t card = find_card(view, l->group, table, static_cast<std::int32_t>(node_of(view, n, *v)));
    if (card) return location_json(uri, card_range(view, card, view.card_end(card)));
  }
  return nullptr;
}

json references(const DeckView& view, std::size_t offset, bool declaration) {
  std::vector<DeckValue> values;
  const std::int64_t node = node_at(view, offset, nullptr, nullptr, values);
  json out = json::array();
  // A value that is no node, or that reads as 0, has no uses: the answer is an empty list, not an
  // error.
  if (node == 0) return out;
  const std::string& uri = view.doc().uri();
  const auto& nodes = view.trace().nodes;
  if (declaration && node >= 1 && static_cast<std::size_t>(node) <= nodes.size()) {
    const std::int32_t card = nodes[static_cast<std::size_t>(node - 1)];
    // Only the node's number on its card is marked, the value of index 0, while definition covers
    // the whole card.
    out.push_back(location_json(uri, view.range(view.value_span(card, 0))));
  }
  // Only a line whose text holds the node's digits can name it (as 9, 09, 9. or 9.0): the others
  // are passed over without reading their values.
  const std::string digits = std::to_string(node);
  for (std::int32_t n = 1; n <= view.last_line(); ++n) {
    const DeckTrace::Line* l = view.line(n);
    // The digits are a cheap first sieve: for node 9 a line with 19 passes too, and the comparison
    // by node_of below decides. Node cards are skipped here because the declaration was added
    // above.
    if (!l || is_node_card(l->layout) || view.text(n).find(digits) == std::string_view::npos) continue;
    for (const DeckValue& v : view.values(n))
      if (v.meaning == Meaning::node && node_of(view, n, v) == node)
        out.push_back(location_json(uri, view.range({n, v.first, v.last, false})));
  }
  return out;
}

}  // namespace pngen::lsp
