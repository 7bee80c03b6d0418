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
    /// Free field: bit k set when value k of the line (from 0, up to 63) was read as a real.
    std::uint64_t reals = 0;
    std::uint16_t first_value = 0;  ///< free field: the card's value the line begins with
    std::uint16_t value_count = 0;  ///< free field: the values read from the line
    bool fixed = false;             ///< read by the column-bound reader
  };
  /// Index: line number less 1, line numbers as the messages count them.
  std::vector<Line> lines;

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
  /// The line read last (its entry in `lines`), whose free-field values are being read.
  Line* current = nullptr;
  /// Notes that a free-field value of the line read last was read, as a real
  /// or a whole number (a line of 254 bytes holds at most 127 values).
  void value(bool real) {
    Line& l = *current;
    const std::uint64_t bit = std::uint64_t{real} << (l.value_count & 63);
    l.reals |= l.value_count < 64 ? bit : 0;
    ++l.value_count;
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
