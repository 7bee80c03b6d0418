// The findings of a run, handed to its sink as they are made.
#include "run/diagnostics.h"

#include "run/run.h"

namespace pngen {

namespace {

// Counts a warning here, as it is handed on, whether or not there is a sink, so strict_end works
// without one.
void deliver(Run& run, Finding&& f) {
  Diagnostics& d = run.diag;
  if (f.severity == Severity::warning && d.warnings++ == 0) d.warned_at = f.line;
  if (d.sink) d.sink->finding(f);
}

}  // namespace

void close_finding(Run& run) {
  Diagnostics& d = run.diag;
  if (!d.is_open) return;
  d.is_open = false;
  d.hidden = false;
  deliver(run, std::move(d.open));
  d.open = Finding{};
}

void open_finding(Run& run, Severity severity, const char* code, std::string message, bool hidden) {
  close_finding(run);
  Diagnostics& d = run.diag;
  d.open = Finding{};
  d.open.severity = severity;
  d.open.code = code;
  d.open.message = std::move(message);
  d.is_open = true;
  d.hidden = hidden;
}

void pointer_line(Run& run, std::int32_t line, std::int32_t first, std::int32_t last, const std::string& text) {
  Diagnostics& d = run.diag;
  if (!d.is_open) {
    note(run, "note", line, first, last, text);
    return;
  }
  // Hiding affects standard error only: the finding still reaches the sink and still counts as a
  // warning.
  if (!d.hidden) run.sys.console().hint("pngen: " + text + "\n");
  d.open.line = line;
  d.open.first = first;
  d.open.last = last;
  d.open.detail = text;
  close_finding(run);
}

void note(Run& run, const char* code, std::int32_t line, std::int32_t first, std::int32_t last, const std::string& text,
          std::optional<DeckEdit> fix, bool shown) {
  close_finding(run);
  if (shown) run.sys.console().hint("pngen: " + text + "\n");
  Finding f;
  f.severity = Severity::note;
  f.code = code;
  f.line = line;
  f.first = first;
  f.last = last;
  f.message = text;
  f.fix = std::move(fix);
  deliver(run, std::move(f));
}

void strict_end(Run& run) {
  Diagnostics& d = run.diag;
  // Must precede the test: an open warning is not yet in `warnings`, so --strict would miss it.
  close_finding(run);
  if (!run.strict || d.warnings == 0 || d.strict_ended) return;
  d.strict_ended = true;
  const std::string where = d.warned_at > 0 ? "the warning on line " + std::to_string(d.warned_at) : "a warning";
  run.sys.console().hint("pngen: --strict: " + where + " ends the run; no model file is written\n");
  abort_run(run);
}

}  // namespace pngen
