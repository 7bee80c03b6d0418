// What an editor needs to know of one run besides the model and its
// findings: for each deck line, the card it was read as and where its
// free-field values stand; which line each node, element and load came from.
// Kept only when the run is given one (Run::trace); a plain run pays a test
// of a null pointer.
#pragma once

#include <cstdint>
#include <vector>

namespace pngen {

struct CardLayout;  // cards/card_layouts.h

struct DeckTrace {
  /// One line of the deck as it was read last (the node cards are read more
  /// than once; the last reading is the one whose values are kept).
  struct Line {
    std::uint64_t offset = 0;            ///< byte offset of the line in the deck
    const CardLayout* layout = nullptr;  ///< the card; nullptr: the line was not read
    const CardLayout* part = nullptr;    ///< the further line of that card, or nullptr
    std::int32_t group = 0;              ///< element group, from 1; 0 outside the groups
    std::int32_t ordinal = 0;            ///< the card's number among the cards of its layout
    std::int32_t first_line = 0;         ///< the line the card began on
    std::uint32_t value_begin = 0;       ///< free field: the line's first entry of `values`
    std::uint16_t first_value = 0;       ///< free field: the card's value the line begins with
    std::uint16_t value_count = 0;       ///< free field: the values read from the line
    bool fixed = false;                  ///< read by the column-bound reader
  };
  /// Index: line number less 1, line numbers as the messages count them.
  std::vector<Line> lines;

  /// Where a free-field value began in its line, and what it was read as.
  struct Value {
    std::uint8_t at = 0;  ///< byte position in the line, from 0 (a card holds 254 bytes)
    bool real = false;    ///< read as a real number, else as a whole number
  };
  /// The values of every free-field line, line after line.
  std::vector<Value> values;

  /// The line of the card of each node record, by node number less 1.
  std::vector<std::int32_t> nodes;

  struct Group {
    std::int32_t line = 0;  ///< the group's control card
    std::int32_t type = 0;  ///< its element type code
    const char* name = "";  ///< the type's printed name
    /// The first line of the card of each element record, in file order.
    std::vector<std::int32_t> elements;
  };
  std::vector<Group> groups;

  /// One nodal load card that was kept, in card order.
  struct Load {
    std::int32_t line = 0;
    std::int32_t node = 0;
    std::int32_t lcase = 0;
  };
  std::vector<Load> loads;

  /// The entry of line `number` (from 1), made when the line is first read.
  Line& line(std::int32_t number) {
    const auto i = static_cast<std::size_t>(number > 0 ? number - 1 : 0);
    if (i >= lines.size()) lines.resize(i + 1);
    return lines[i];
  }
  /// Notes the line of node `number`'s card.
  void node(std::int32_t number, std::int32_t card_line) {
    if (number <= 0) return;
    const auto i = static_cast<std::size_t>(number - 1);
    if (i >= nodes.size()) nodes.resize(i + 1);
    nodes[i] = card_line;
  }
};

}  // namespace pngen
