// Diagnostics as the protocol's JSON, and the quick fixes (code actions)
// that mend the deck where the mend is certain.
#pragma once

#include <vector>

#include "lsp/diagnostics.h"
#include "lsp/features.h"

namespace pngen::lsp {

json diagnostic_json(const DeckView& view, const DeckDiagnostic& d);

/// The quick fixes of the diagnostics that touch bytes `from` to `to`.
json code_actions(const DeckView& view, const std::vector<DeckDiagnostic>& diagnostics, std::size_t from,
                  std::size_t to);

}  // namespace pngen::lsp
