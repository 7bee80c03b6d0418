// The outline of a deck (document symbols), from the cards its last
// conversion read: title, master card, node cards, each group with its
// cards, the load cases, the multipliers and the cards that end the deck.
#include <cstring>
#include <map>

#include "cards/card_layouts.h"
#include "cards/card_readers.h"
#include "lsp/features.h"

namespace pngen::lsp {

namespace {

// The protocol's symbol kinds.
constexpr int kNamespace = 3, kClass = 5, kProperty = 7, kVariable = 13, kConstant = 14, kString = 15, kNumber = 16,
              kArray = 18, kObject = 19, kStruct = 23, kEvent = 24;

std::string trimmed(std::string_view s) {
  const std::size_t b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  return std::string(s.substr(b, s.find_last_not_of(" \t") - b + 1));
}

struct Builder {
  const DeckView& view;
  std::size_t per_section;

  std::int32_t end_of(std::int32_t n) const {
    std::int32_t e = n;
    while (e < view.last_line()) {
      const DeckTrace::Line* l = view.line(e + 1);
      if (!l || l->first_line != n) break;
      ++e;
    }
    return e;
  }
  Range span(std::int32_t first, std::int32_t last) const {
    Range a = view.line_range(first), b = view.line_range(last);
    a.start.character = 0;
    if (b.end.line == a.start.line && b.end.character == 0) b.end.character = 1;
    return {a.start, b.end};
  }
  json symbol(const std::string& name, const std::string& detail, int kind, std::int32_t first,
              std::int32_t last) const {
    const Range r = span(first, last);
    json s = {{"name", name.empty() ? std::string("(blank)") : name},
              {"kind", kind},
              {"range", range_json(r)},
              {"selectionRange", range_json(span(first, first))}};
    if (!detail.empty()) s["detail"] = detail;
    return s;
  }
  std::string value(std::int32_t n, std::size_t k) const {
    const DeckSpan sp = view.value_span(n, k);
    if (sp.first == 0) return {};
    const std::string_view t = view.text(n);
    return sp.first <= t.size() ? trimmed(t.substr(sp.first - 1, sp.last - sp.first + 1)) : std::string();
  }
};

/// A section of the outline: cards gathered under one name.
struct Section {
  json symbol;
  json children = json::array();
  std::int32_t first = 0, last = 0;
  std::size_t cards = 0;
};

}  // namespace

json document_symbols(const DeckView& view, std::size_t per_section) {
  Builder b{view, per_section};
  json out = json::array(), tail = json::array();
  Section nodes, loads, multipliers;
  std::map<std::int32_t, Section> cases;  // by load case
  std::vector<Section> groups(view.trace().groups.size());
  std::vector<Section> elements(view.trace().groups.size());
  // A card joins its section; its symbol is made only while the section lists its cards.
  auto add_to = [&](Section& s, const auto& child, std::int32_t first, std::int32_t last) {
    if (!s.first) s.first = first;
    s.last = last;
    if (s.cards++ < per_section) s.children.push_back(child());
  };
  auto close = [&](Section& s, const std::string& name, const std::string& detail, int kind) {
    json sym = b.symbol(name, detail, kind, s.first, s.last);
    if (s.cards > per_section) sym["detail"] = detail + " (the first " + std::to_string(per_section) + " listed)";
    sym["children"] = std::move(s.children);
    return sym;
  };
  for (std::int32_t n = 1; n <= view.last_line(); ++n) {
    const DeckTrace::Line* l = view.line(n);
    if (!l || l->part || l->first_line != n) continue;
    const std::int32_t e = b.end_of(n);
    const CardLayout* lay = l->layout;
    auto card = [&] { return view.card_name(n); };
    if (lay == &kTitleCard || lay == &kTitleLook) {
      out.push_back(b.symbol(trimmed(view.text(n)), "title card", kString, n, e));
    } else if (lay == &kMasterCard || lay == &kMasterFree || lay == &kMasterLook) {
      out.push_back(b.symbol("master control card",
                             "NUMNP " + b.value(n, 0) + ", NELTYP " + b.value(n, 1) + ", LL " + b.value(n, 2), kStruct,
                             n, e));
    } else if (lay == &kNodeCard || lay == &kNodeAhead || lay == &kNodeSlaves) {
      add_to(
          nodes, [&] { return b.symbol("node " + std::to_string(l->ordinal), card(), kVariable, n, e); }, n, e);
    } else if (l->group > 0 && static_cast<std::size_t>(l->group) <= groups.size()) {
      const auto g = static_cast<std::size_t>(l->group - 1);
      Section& s = groups[g];
      if (lay == &kControlCard || lay == &kControlFree) {
        add_to(
            s,
            [&] {
              return b.symbol("control card", "type " + b.value(n, 0) + ", " + b.value(n, 1) + " elements", kProperty,
                              n, e);
            },
            n, e);
      } else if (lay->count == CardLayout::counted && std::strncmp(lay->card, "element card", 12) == 0) {
        add_to(
            elements[g],
            [&] {
              const std::string c = card();
              return b.symbol(c.substr(0, c.find(" of group")), "", kObject, n, e);
            },
            n, e);
        s.last = e;
      } else {
        const int kind = std::strcmp(lay->card, "factor card") == 0 ? kNumber : kStruct;
        add_to(
            s,
            [&] {
              const std::string c = card();
              return b.symbol(c.substr(0, c.find(" of group")), "", kind, n, e);
            },
            n, e);
      }
    } else if (lay == &kFirstLoadCard || lay == &kFirstLoadFree || lay == &kLoadCard || lay == &kLoadFree) {
      const std::string first = b.value(n, 0);
      // The centrifugal card: X, Y or Z in column 5, or a word that begins with one.
      const std::string_view t = view.text(n);
      const char c = lay == &kFirstLoadCard ? (t.size() >= 5 ? t[4] : ' ') : lay == &kFirstLoadFree ? first[0] : ' ';
      const char key = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
      if (key == 'X' || key == 'Y' || key == 'Z') {
        add_to(
            loads, [&] { return b.symbol("centrifugal card", "load case " + b.value(n, 1), kEvent, n, e); }, n, e);
      } else if (card_atol(first.c_str()) == 0) {
        add_to(
            loads, [&] { return b.symbol("end of the load cards", "node 0", kConstant, n, e); }, n, e);
      } else {
        const std::int32_t lc = card_atol(b.value(n, 1).c_str());
        Section& c = cases[lc];
        add_to(
            c, [&] { return b.symbol("node " + first, card(), kVariable, n, e); }, n, e);
        if (!loads.first) loads.first = n;
        loads.last = e;
      }
    } else if (lay == &kMultiplierCard) {
      add_to(
          multipliers, [&] { return b.symbol("load case " + std::to_string(l->ordinal), card(), kNumber, n, e); }, n,
          e);
    } else if (lay == &kModalCard) {
      tail.push_back(b.symbol("modal control card", "", kStruct, n, e));
    } else if (lay == &kReferenceCard) {
      tail.push_back(b.symbol("reference point card", b.value(n, 0) + ", " + b.value(n, 1) + ", " + b.value(n, 2),
                              kConstant, n, e));
    }
  }
  if (nodes.cards) out.push_back(close(nodes, "nodes", std::to_string(nodes.cards) + " node cards", kArray));
  for (std::size_t g = 0; g < groups.size(); ++g) {
    Section& s = groups[g];
    if (!s.cards && !elements[g].cards) continue;
    const DeckTrace::Group& tg = view.trace().groups[g];
    if (elements[g].cards)
      add_to(
          s, [&] { return close(elements[g], "element cards", std::to_string(elements[g].cards) + " cards", kArray); },
          elements[g].first, elements[g].last);
    std::string name = "group " + std::to_string(g + 1);
    if (std::strncmp(tg.name, "Unknown", 7) != 0) name += ": " + std::string(tg.name);
    out.push_back(close(s, name, "type " + std::to_string(tg.type), kClass));
  }
  if (loads.cards || !cases.empty()) {
    json children = json::array();
    for (auto& [lc, c] : cases)
      children.push_back(close(c, "load case " + std::to_string(lc), std::to_string(c.cards) + " loads", kEvent));
    for (auto& child : loads.children) children.push_back(std::move(child));
    loads.children = std::move(children);
    out.push_back(close(loads, "loads", "", kNamespace));
  }
  if (multipliers.cards)
    out.push_back(close(multipliers, "load-case multipliers", std::to_string(multipliers.cards) + " cards", kArray));
  for (auto& t : tail) out.push_back(std::move(t));
  return out;
}

}  // namespace pngen::lsp
