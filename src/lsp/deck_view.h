// What stands where on the deck's lines, as the last conversion read them:
// each line's card, each value's columns, kind, name and meaning; and the
// run's line numbers turned into the editor's places.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lsp/document.h"
#include "run/trace.h"

namespace pngen::lsp {

/// A place on the deck as the run counts it: an input line (from 1) and
/// columns from 1 (0 and 0: the whole line).
struct DeckSpan {
  std::int32_t line = 0;
  std::size_t first = 0, last = 0;
  bool after_end = false;  ///< after the last line (the deck ends before a card)
};

struct Range {
  Position start, end;
};

/// What a value is, for colouring by meaning.
enum class Meaning {
  count,   ///< how many cards, items or nodes follow
  node,    ///< a node number (a reference to a node card)
  code,    ///< a code or flag: element type, translation code, analysis code
  real,    ///< a real number
  text,    ///< text: the title, a word
  number,  ///< any other whole number: the number of a card, a material, a load case
};

/// One value of a deck line.
struct DeckValue {
  std::size_t first = 0, last = 0;  ///< its columns, from 1
  std::size_t index = 0;            ///< its number on the card, from 0
  char kind = 'd';                  ///< d a whole number, f a real, s text
  std::string_view name;            ///< its name from the card's layout (may be empty), kept by the view
  Meaning meaning = Meaning::number;
};

class DeckView {
 public:
  DeckView(const Document& doc, const DeckTrace& trace, bool utf8);
  ~DeckView();

  const Document& doc() const { return doc_; }
  const DeckTrace& trace() const { return trace_; }
  bool utf8() const { return utf8_; }

  /// The run's last line (lines after it were not read).
  std::int32_t last_line() const { return static_cast<std::int32_t>(trace_.lines.size()); }
  /// The trace's entry of line `n`; nullptr when the run did not read it.
  const DeckTrace::Line* line(std::int32_t n) const;
  /// The byte offset in the text where line `n` begins.
  std::size_t offset(std::int32_t n) const;
  /// Line `n` as the run read it: at most 254 bytes, without its line end.
  std::string_view text(std::int32_t n) const;
  /// The line that holds byte `offset`, and its column (from 1); 0 when none does.
  std::int32_t line_at(std::size_t offset, std::size_t* column = nullptr) const;

  /// The editor's range of a place on the deck.
  Range range(const DeckSpan& span) const;
  /// The range of line `n`'s text, blanks at either end left out.
  Range line_range(std::int32_t n) const { return range({n, 0, 0, false}); }

  /// The values of line `n` as the run read them, in column order.
  std::vector<DeckValue> values(std::int32_t n) const;
  /// The span of value `k` of the card's line `n` (the whole line when it has none).
  DeckSpan value_span(std::int32_t n, std::size_t k) const;
  /// The name of value `k` of a card of `layout` in group `group` (from 1; 0 none),
  /// with its meaning for a value of `kind`; kept by the view.
  const std::string& value_name(const CardLayout* layout, std::int32_t group, std::size_t k) const;
  /// What line `n` was read as: "node card 11 (node 10)", "material card 2 of
  /// group 3 (3-D Truss), second line"; empty when the run did not read it.
  std::string card_name(std::int32_t n) const;
  /// The text of value `k` of line `n`, blanks at either end left out.
  std::string value_text(std::int32_t n, std::size_t k) const;
  /// The text of value `v` of line `n`, blanks at either end left out.
  std::string value_text(std::int32_t n, const DeckValue& v) const;
  /// The last line of the card that begins on line `n`.
  std::int32_t card_end(std::int32_t n) const;
  /// "group 3 (3-D Truss)": group `g` (from 1) with its type's name where the type is known.
  std::string group_title(std::int32_t g) const;

 private:
  struct Names;
  const Document& doc_;
  const DeckTrace& trace_;
  bool utf8_;
  std::unique_ptr<Names> names_;
};

/// `s` without the blanks and TABs at either end.
std::string trimmed(std::string_view s);

/// The meaning of a value from its card, name and kind.
Meaning meaning_of(const CardLayout* layout, std::string_view name, char kind);

}  // namespace pngen::lsp
