// What a run tells about its deck beside the console text: every pointer,
// warning and hint of standard error is also a finding, a record with its
// line, columns and kind, handed to a sink (an editor's diagnostics) when
// the system has one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pngen {

/// How much a finding weighs.
enum class Severity : std::uint8_t {
  error,    ///< the run ends with it
  warning,  ///< the run goes on past it: a reader warning, a card dropped, a doubtful field (--strict ends the run)
  note,     ///< advice: the likely cause of a finding, or what a value taken from elsewhere means
};

/// An edit of the deck that mends a finding, given only where it is certain:
/// columns `first` to `last` (from 1, inclusive) of line `line` become
/// `text`; `last` = `first` - 1 inserts `text` before column `first`.
struct DeckEdit {
  std::int32_t line = 0;
  std::int32_t first = 0, last = 0;
  std::string text;
  std::string title;  ///< what the edit does, as a menu would name it
};

/// One thing the run tells about the deck or its command line.
struct Finding {
  Severity severity = Severity::warning;
  /// The kind, stable for programs: "input-error", "data-ignored",
  /// "reader-warning", "field-text", "shifted-column", "free-entry", "tab",
  /// "taken-from-line", "count-too-low", "count-too-high", "short-limit",
  /// "not-16-bits", "density", "not-a-deck", "unknown-switch", ...
  std::string code;
  std::int32_t line = 0;             ///< input line, from 1; 0 when it concerns no line
  std::int32_t first = 0, last = 0;  ///< columns, from 1, inclusive; 0 and 0 for the whole line
  std::string message;               ///< what is wrong, in one line
  std::string detail;  ///< where, as the pointer line of standard error says it ("line 13, node card 11 ...")
  std::optional<DeckEdit> fix;
};

/// Takes the findings of a run as they arise.
class DiagnosticSink {
 public:
  virtual ~DiagnosticSink() = default;
  virtual void finding(const Finding& f) = 0;
};

/// The state of a run's findings (lives in the run context).
struct Diagnostics {
  DiagnosticSink* sink = nullptr;
  /// The finding whose pointer line is still to come; its message is out already.
  Finding open;
  bool is_open = false;
  /// The open finding is one of a kind shown often enough: its pointer stays off standard error.
  bool hidden = false;
  std::int32_t warnings = 0;   ///< warnings so far, which --strict refuses
  std::int32_t warned_at = 0;  ///< the line of the first of them
  bool strict_ended = false;   ///< --strict has ended the run
};

}  // namespace pngen
