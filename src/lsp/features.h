// The editor's questions about an open deck, answered from its last
// conversion: hover, outline, colouring by meaning, value names inline, go
// to a node's card and its uses. Each answer is the protocol's JSON.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "lsp/conversion.h"
#include "lsp/deck_view.h"

namespace pngen::lsp {

using json = nlohmann::json;

json range_json(const Range& r);
json location_json(const std::string& uri, const Range& r);

/// The hover at byte `offset`: the account the explaining run `explained`
/// gives of the value there, with a node's coordinates and restraints and a
/// type code's type. null where there is no card.
json hover_at(const DeckView& view, const Conversion& conv, const Conversion* explained, std::size_t offset);

/// The outline: title, master card, node cards, groups with their cards,
/// load cases and multipliers; at most `per_section` cards listed in one section.
json document_symbols(const DeckView& view, std::size_t per_section);

/// The token types of the colouring, in legend order.
json token_legend();
/// The semantic tokens of lines `from` to `to` (the run's line numbers, from 1).
json semantic_tokens(const DeckView& view, std::int32_t from, std::int32_t to);

/// The value names of lines `from` to `to`, as inlay hints before each value.
json inlay_hints(const DeckView& view, std::int32_t from, std::int32_t to);

/// Where the value at byte `offset` is defined: a node number's node card,
/// a material number's material card. null where it names nothing.
json definition(const DeckView& view, std::size_t offset);
/// Every card that names the node at byte `offset` (its elements and loads),
/// with its node card when `declaration`.
json references(const DeckView& view, std::size_t offset, bool declaration);

/// The node number a value stands for, read as the run reads it; 0 for none.
std::int64_t node_of(const DeckView& view, std::int32_t line, const DeckValue& v);

}  // namespace pngen::lsp
