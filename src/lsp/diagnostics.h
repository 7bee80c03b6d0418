// What a conversion found, as the editor's diagnostics: the console's input
// errors and warnings and standard error's warnings, each at the line and
// columns its pointer names, and the model checks' findings at the cards
// they come from.
#pragma once

#include <string>
#include <vector>

#include "lsp/conversion.h"
#include "lsp/deck_view.h"

namespace pngen::lsp {

struct Related {
  DeckSpan span;
  std::string message;
};

/// A certain mend of the deck: the text that takes the place of a span.
struct Fix {
  std::string title;  ///< what it does, with the line as it reads after it
  /// The run's line and its columns from 1, `first` to `last`; `last` one
  /// less than `first` inserts before `first`.
  std::int32_t line = 0;
  std::size_t first = 1, last = 0;
  std::string text;
};

struct DeckDiagnostic {
  int severity = 1;    ///< 1 error, 2 warning, 3 information, as the protocol numbers them
  std::string code;    ///< what kind: "input-error", "warning", "data-ignored", a check's name
  std::string source;  ///< "pngen", or "pngen lint" for the model checks
  std::string message;
  DeckSpan span;
  std::vector<Related> related;
  std::vector<Fix> fixes;
};

/// The line of a fix as it reads after it.
std::string line_after(const DeckView& view, const Fix& fix);

/// The findings of the run: console errors and warnings, pointers and the
/// warnings of standard error, at most `per_kind` of each kind but errors. A
/// run that ended in an error always gives one.
std::vector<DeckDiagnostic> run_diagnostics(const Conversion& c, const DeckView& view, std::size_t per_kind);

/// The model checks' findings on the conversion's model, at most
/// `per_check` of each check, each at the card it comes from.
std::vector<DeckDiagnostic> model_diagnostics(const Conversion& c, const DeckView& view, std::size_t per_check);

}  // namespace pngen::lsp
