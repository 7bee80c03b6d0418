// Diagnostics as the protocol's JSON, and the quick fixes offered for them.
#include "lsp/actions.h"

#include <algorithm>

namespace pngen::lsp {

namespace {

/// The bytes of the text that a fix replaces.
std::pair<std::size_t, std::size_t> fix_bytes(const DeckView& view, const Fix& f) {
  const std::size_t b = view.offset(f.line);
  const std::size_t len = view.text(f.line).size();
  const std::size_t from = b + std::min(f.first - 1, len);
  // Columns count from 1 and `last` is included, so 3 to 5 gives bytes b+2 up to b+5. A `last`
  // below `first` is raised to first - 1, which makes the range empty and the fix an insertion.
  // Both ends are held to the line's text, so a fix never eats the line end.
  const std::size_t to = b + std::min(std::max(f.last, f.first - 1), len);
  return {from, to};
}

}  // namespace

json diagnostic_json(const DeckView& view, const DeckDiagnostic& d) {
  json j = {{"range", range_json(view.range(d.span))},
            {"severity", d.severity},
            {"code", d.code},
            {"source", d.source},
            {"message", d.message}};
  // The key is left out altogether when there is nothing related, rather than sent as an empty
  // array.
  if (!d.related.empty()) {
    json rel = json::array();
    for (const Related& r : d.related)
      rel.push_back({{"location", location_json(view.doc().uri(), view.range(r.span))}, {"message", r.message}});
    j["relatedInformation"] = std::move(rel);
  }
  return j;
}

json code_actions(const DeckView& view, const std::vector<DeckDiagnostic>& diagnostics, std::size_t from,
                  std::size_t to) {
  json out = json::array();
  const Document& doc = view.doc();
  const Position a = doc.position(from, view.utf8()), b = doc.position(to, view.utf8());
  for (const DeckDiagnostic& d : diagnostics) {
    if (d.fixes.empty()) continue;
    // Only the line numbers are compared below, so a diagnostic elsewhere on a touched line still
    // offers its fixes.
    const Range r = view.range(d.span);
    // The fixes of every diagnostic on the lines asked about.
    if (r.end.line < a.line || b.line < r.start.line) continue;
    for (const Fix& f : d.fixes) {
      const auto [x, y] = fix_bytes(view, f);
      const json edit = {{"range", range_json({doc.position(x, view.utf8()), doc.position(y, view.utf8())})},
                         {"newText", f.text}};
      // Each fix becomes an action of its own, carrying its diagnostic. It is marked preferred
      // only when the diagnostic has no other fix to choose from.
      out.push_back({{"title", f.title},
                     {"kind", "quickfix"},
                     {"isPreferred", d.fixes.size() == 1},
                     {"diagnostics", json::array({diagnostic_json(view, d)})},
                     {"edit", {{"changes", {{doc.uri(), json::array({edit})}}}}}});
    }
  }
  return out;
}

}  // namespace pngen::lsp
