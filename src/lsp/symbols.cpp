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

/// A section of the outline: cards gathered under one name.
struct Section {
  json children = json::array();
  std::int32_t first = 0, last = 0;
  std::size_t cards = 0;
};

/// The outline, made a card at a time in the deck's order: the cards that
/// stand alone (title, master card, the cards that end the deck) and the
/// sections that gather the rest (nodes, each group, the load cases, the
/// multipliers), each listing at most `per_section` of its cards.
class Outline {
 public:
  Outline(const DeckView& view, std::size_t per_section)
      : view_(view),
        per_section_(per_section),
        groups_(view.trace().groups.size()),
        elements_(view.trace().groups.size()) {}

  /// The card that begins on line `n`, read as `l`.
  void add(std::int32_t n, const DeckTrace::Line& l) {
    const std::int32_t e = view_.card_end(n);
    const CardLayout* lay = l.layout;
    if (lay == &kTitleCard || lay == &kTitleLook) {
      out_.push_back(symbol(trimmed(view_.text(n)), "title card", kString, n, e));
    } else if (lay == &kMasterCard || lay == &kMasterFree || lay == &kMasterLook) {
      out_.push_back(symbol("master control card",
                            "NUMNP " + read_as(n, 0) + ", NELTYP " + read_as(n, 1) + ", LL " + read_as(n, 2), kStruct,
                            n, e));
    } else if (lay == &kNodeCard || lay == &kNodeAhead || lay == &kNodeSlaves) {
      add_to(
          nodes_, [&] { return symbol("node " + std::to_string(l.ordinal), view_.card_name(n), kVariable, n, e); }, n,
          e);
    } else if (l.group > 0 && static_cast<std::size_t>(l.group) <= groups_.size()) {
      add_group_card(l, n, e);
    } else if (lay == &kFirstLoadCard || lay == &kFirstLoadFree || lay == &kLoadCard || lay == &kLoadFree) {
      add_load_card(lay, n, e);
    } else if (lay == &kMultiplierCard) {
      add_to(
          multipliers_,
          [&] { return symbol("load case " + std::to_string(l.ordinal), view_.card_name(n), kNumber, n, e); }, n, e);
    } else if (lay == &kModalCard) {
      tail_.push_back(symbol("modal control card", "", kStruct, n, e));
    } else if (lay == &kReferenceCard) {
      tail_.push_back(
          symbol("reference point card", read_as(n, 0) + ", " + read_as(n, 1) + ", " + read_as(n, 2), kConstant, n, e));
    }
  }

  /// The outline of the cards added: the sections closed, in the deck's order.
  json finish() {
    json out = std::move(out_);
    if (nodes_.cards) out.push_back(close(nodes_, "nodes", std::to_string(nodes_.cards) + " node cards", kArray));
    for (std::size_t g = 0; g < groups_.size(); ++g)
      if (groups_[g].cards || elements_[g].cards) out.push_back(close_group(g));
    if (loads_.cards || !cases_.empty()) out.push_back(close_loads());
    if (multipliers_.cards)
      out.push_back(
          close(multipliers_, "load-case multipliers", std::to_string(multipliers_.cards) + " cards", kArray));
    for (auto& t : tail_) out.push_back(std::move(t));
    return out;
  }

 private:
  /// A card of a group: its control card, an element card, or one of its
  /// material, table and factor cards.
  void add_group_card(const DeckTrace::Line& l, std::int32_t n, std::int32_t e) {
    const auto g = static_cast<std::size_t>(l.group - 1);
    const CardLayout* lay = l.layout;
    Section& s = groups_[g];
    if (lay == &kControlCard || lay == &kControlFree) {
      add_to(
          s,
          [&] {
            return symbol("control card", "type " + read_as(n, 0) + ", " + read_as(n, 1) + " elements", kProperty, n,
                          e);
          },
          n, e);
    } else if (lay->count == CardLayout::counted && std::strncmp(lay->card, "element card", 12) == 0) {
      add_to(
          elements_[g], [&] { return symbol(card_in_group(n), "", kObject, n, e); }, n, e);
      s.last = e;
    } else {
      const int kind = std::strcmp(lay->card, "factor card") == 0 ? kNumber : kStruct;
      add_to(
          s, [&] { return symbol(card_in_group(n), "", kind, n, e); }, n, e);
    }
  }

  /// A load card: a centrifugal card, the card that ends the loads, or a
  /// load of its load case.
  void add_load_card(const CardLayout* lay, std::int32_t n, std::int32_t e) {
    const std::string first = view_.value_text(n, 0);
    // The centrifugal card: X, Y or Z in column 5, or a word that begins with one.
    const std::string_view t = view_.text(n);
    const char c = lay == &kFirstLoadCard ? (t.size() >= 5 ? t[4] : ' ') : lay == &kFirstLoadFree ? first[0] : ' ';
    const char key = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    if (key == 'X' || key == 'Y' || key == 'Z') {
      add_to(
          loads_, [&] { return symbol("centrifugal card", "load case " + read_as(n, 1), kEvent, n, e); }, n, e);
    } else if (card_atol(first.c_str()) == 0) {
      add_to(
          loads_, [&] { return symbol("end of the load cards", "node 0", kConstant, n, e); }, n, e);
    } else {
      const std::int32_t lc = card_atol(view_.value_text(n, 1).c_str());
      add_to(
          cases_[lc], [&] { return symbol("node " + first, view_.card_name(n), kVariable, n, e); }, n, e);
      if (!loads_.first) loads_.first = n;
      loads_.last = e;
    }
  }

  /// Group `g` (from 0) with its cards, its element cards in a section of their own.
  json close_group(std::size_t g) {
    Section& s = groups_[g];
    Section& el = elements_[g];
    const DeckTrace::Group& tg = view_.trace().groups[g];
    if (el.cards)
      add_to(
          s, [&] { return close(el, "element cards", std::to_string(el.cards) + " cards", kArray); }, el.first,
          el.last);
    std::string name = "group " + std::to_string(g + 1);
    if (std::strncmp(tg.name, "Unknown", 7) != 0) name += ": " + std::string(tg.name);
    return close(s, name, "type " + std::to_string(tg.type), kClass);
  }

  /// The loads: a section per load case, then the cards that are no case's load.
  json close_loads() {
    json children = json::array();
    for (auto& [lc, c] : cases_)
      children.push_back(close(c, "load case " + std::to_string(lc), std::to_string(c.cards) + " loads", kEvent));
    for (auto& child : loads_.children) children.push_back(std::move(child));
    loads_.children = std::move(children);
    return close(loads_, "loads", "", kNamespace);
  }

  /// A card joins its section; its symbol is made only while the section lists its cards.
  template <class Make>
  void add_to(Section& s, const Make& child, std::int32_t first, std::int32_t last) {
    if (!s.first) s.first = first;
    s.last = last;
    if (s.cards++ < per_section_) s.children.push_back(child());
  }

  json close(Section& s, const std::string& name, const std::string& detail, int kind) const {
    json sym = symbol(name, detail, kind, s.first, s.last);
    if (s.cards > per_section_) sym["detail"] = detail + " (the first " + std::to_string(per_section_) + " listed)";
    sym["children"] = std::move(s.children);
    return sym;
  }

  Range span(std::int32_t first, std::int32_t last) const {
    Range a = view_.line_range(first), b = view_.line_range(last);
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

  /// Value `k` of line `n` as the card gives it, "0" for a blank field, which is read as 0.
  std::string read_as(std::int32_t n, std::size_t k) const {
    std::string t = view_.value_text(n, k);
    return t.empty() ? "0" : t;
  }

  /// The name of a group's card without the group ("material card 2").
  std::string card_in_group(std::int32_t n) const {
    const std::string c = view_.card_name(n);
    return c.substr(0, c.find(" of group"));
  }

  const DeckView& view_;
  std::size_t per_section_;
  json out_ = json::array(), tail_ = json::array();
  Section nodes_, loads_, multipliers_;
  std::map<std::int32_t, Section> cases_;  // by load case
  std::vector<Section> groups_, elements_;
};

}  // namespace

json document_symbols(const DeckView& view, std::size_t per_section) {
  Outline outline(view, per_section);
  for (std::int32_t n = 1; n <= view.last_line(); ++n) {
    const DeckTrace::Line* l = view.line(n);
    if (l && !l->part && l->first_line == n) outline.add(n, *l);
  }
  return outline.finish();
}

}  // namespace pngen::lsp
