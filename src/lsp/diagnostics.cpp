// A conversion's findings and the model check's, as the editor's diagnostics
// at the lines and columns they are about.
#include "lsp/diagnostics.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>

#include "cards/card_layouts.h"
#include "model/element_decoder.h"
#include "pnmodel/lint/lint.h"
#include "pnmodel/read/model_file.h"

namespace pngen::lsp {

namespace {

bool starts(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

/// The number that follows `marker` in `s`; -1 when there is none.
long number_after(const std::string& s, const char* marker) {
  const std::size_t at = s.find(marker);
  if (at == std::string::npos) return -1;
  std::size_t i = at + std::strlen(marker);
  while (i < s.size() && s[i] == ' ') ++i;
  if (i >= s.size() || s[i] < '0' || s[i] > '9') return -1;
  long n = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9' && n < 100000000) n = n * 10 + (s[i++] - '0');
  return n;
}

/// A pointer's words without "line N, " (or "after line N, ").
std::string pointer_words(const std::string& s) {
  for (const char* lead : {"line ", "after line "}) {
    if (!starts(s, lead)) continue;
    const std::size_t comma = s.find(", ");
    return comma == std::string::npos ? s.substr(std::strlen(lead)) : s.substr(comma + 2);
  }
  return s;
}

std::string group_title(const DeckView& view, std::int32_t g) {
  std::string s = "group " + std::to_string(g);
  const auto& groups = view.trace().groups;
  if (g >= 1 && static_cast<std::size_t>(g) <= groups.size()) {
    const std::string name = groups[static_cast<std::size_t>(g - 1)].name;
    if (name.rfind("Unknown", 0) != 0) s += " (" + name + ")";
  }
  return s;
}

/// The places a finding's card relates to: the count that asked for a card
/// the deck lacks, the control card of the card's group.
std::vector<Related> related_of(const DeckView& view, const RunFinding& r, bool after_end) {
  std::vector<Related> out;
  const CardLayout* l = r.layout;
  if (after_end && l) {
    if (l == &kNodeCard || l == &kNodeSlaves || l == &kNodeAhead)
      out.push_back({view.value_span(2, 0), "NUMNP, the number of node cards, asked for this card"});
    else if (r.group > 0 && std::strncmp(l->card, "element card", 12) == 0 && r.group_line > 0)
      out.push_back({view.value_span(r.group_line, 1),
                     "npar[1], the number of elements of " + group_title(view, r.group) + ", asked for this card"});
    else if (l == &kControlCard || l == &kControlFree)
      out.push_back({view.value_span(2, 1), "NELTYP, the number of element groups, asked for this card"});
  }
  // (While a control card is read, the group's line is still the last group's.)
  const bool control = l == &kControlCard || l == &kControlFree;
  if (r.group > 0 && r.group_line > 0 && r.group_line != r.finding.line && !control)
    out.push_back({{r.group_line, 0, 0, false}, "the control card of " + group_title(view, r.group)});
  return out;
}

/// The mends that a finding's words make certain where the run gives none:
/// the comma that ends an empty free-format entry goes.
std::optional<DeckEdit> certain_fix(const DeckView& view, const Finding& f) {
  const std::string_view line = view.text(f.line);
  if (f.code == "free-entry" && starts(f.message, "entry ") && f.message.find(" is empty") != std::string::npos &&
      f.first > 0 && f.first == f.last && static_cast<std::size_t>(f.first) <= line.size() && line[f.first - 1] == ',')
    return DeckEdit{f.line, f.first, f.first, "", "Remove the empty entry"};
  return std::nullopt;
}

}  // namespace

std::string line_after(const DeckView& view, const Fix& fix) {
  std::string t(view.text(fix.line));
  const std::size_t from = std::min(fix.first - 1, t.size());
  const std::size_t to = std::min(std::max(fix.last, fix.first - 1), t.size());
  t.replace(from, to - from, fix.text);
  return t;
}

std::vector<DeckDiagnostic> run_diagnostics(const Conversion& c, const DeckView& view, std::size_t per_kind) {
  std::vector<DeckDiagnostic> out;
  // Findings of one kind past `per_kind` are counted into the last one shown.
  std::map<std::string, std::pair<std::size_t, std::size_t>> kinds;  // shown, its index in out
  std::map<std::string, std::size_t> more;
  bool dropped = false;  // the finding before was one too many of its kind
  std::string advice;    // advice told before the finding of its kind that follows it
  for (std::size_t i = 0; i < c.findings.size(); ++i) {
    const RunFinding& r = c.findings[i];
    const Finding& f = r.finding;
    // Advice that names no line belongs to the finding of its kind after it, or else to the one before it.
    if (f.severity == Severity::note && f.line == 0) {
      const bool next = i + 1 < c.findings.size() && c.findings[i + 1].finding.code == f.code &&
                        c.findings[i + 1].finding.severity != Severity::note;
      if (next) {
        advice += "\n" + f.message;
        continue;
      }
      if (dropped || !out.empty()) {
        if (!dropped) out.back().message += "\n" + f.message;
        continue;
      }
    }
    dropped = false;
    if (f.severity != Severity::error) {
      auto& [shown, at] = kinds[f.code];
      if (shown >= per_kind) {
        ++more[f.code];
        dropped = true;
        continue;
      }
      ++shown;
      at = out.size();
    }
    DeckDiagnostic d;
    d.severity = f.severity == Severity::error ? 1 : f.severity == Severity::warning ? 2 : 3;
    d.code = f.code;
    d.source = "pngen";
    d.message = f.code == "input-error"      ? "Input error: " + f.message
                : f.code == "reader-warning" ? "Warning: " + f.message
                                             : f.message;
    if (!f.detail.empty() && f.detail != f.message) d.message += "\n" + pointer_words(f.detail);
    d.message += advice;
    advice.clear();
    // What the console advises, as the editor's settings say it.
    if (f.code == "too-big")
      d.message +=
          "\nGive it a larger work buffer: the setting pngen.switches [\"--memory=16M\"], or "
          "pngen.deckSwitches for this deck alone";
    if (f.code == "short-limit" && f.severity == Severity::error)
      d.message += "\nThe LONG variant holds more: the setting pngen.variant \"long\"";
    const bool after_end = starts(f.detail, "after line ");
    // A finding that names no line stands where the run stood.
    const std::int32_t line = f.line > 0 ? f.line : r.read_line;
    d.span = {std::max(line, 1), static_cast<std::size_t>(std::max(f.first, 0)),
              static_cast<std::size_t>(std::max(f.last, 0)), after_end};
    d.related = related_of(view, r, after_end);
    std::optional<DeckEdit> fix = f.fix;
    if (!fix) fix = certain_fix(view, f);
    // A fix that mends another line (a count on its control card) shows where that line is.
    if (fix && fix->line != f.line && fix->line > 0)
      d.related.push_back({{fix->line, static_cast<std::size_t>(std::max(fix->first, 0)),
                            static_cast<std::size_t>(std::max(fix->last, 0)), false},
                           f.code.rfind("count-", 0) == 0 ? "the count" : "what the fix changes"});
    if (fix) {
      Fix x;
      x.title = fix->title;
      x.line = fix->line;
      x.first = static_cast<std::size_t>(std::max(fix->first, 1));
      x.last = static_cast<std::size_t>(std::max(fix->last, 0));
      x.text = fix->text;
      // As a menu shows it: a capital first, and the line as it reads after the fix.
      if (!x.title.empty() && x.title[0] >= 'a' && x.title[0] <= 'z')
        x.title[0] = static_cast<char>(x.title[0] - 'a' + 'A');
      x.title += ": \"" + line_after(view, x) + "\"";
      d.fixes.push_back(std::move(x));
    }
    out.push_back(std::move(d));
  }
  for (const auto& [code, n] : more)
    if (kinds[code].first > 0)  // (with pngen.maxFindings 0 none of the kind is shown)
      out[kinds[code].second].message +=
          "\n(and " + std::to_string(n) + " more like it further on, not shown: pngen.maxFindings)";
  const bool error = std::any_of(out.begin(), out.end(), [](const DeckDiagnostic& d) { return d.severity == 1; });
  if (c.status != 0 && !error) {
    DeckDiagnostic d;
    d.code = "run-error";
    d.source = "pngen";
    d.message = c.failure.empty() ? "the conversion ended with an error" : "the conversion stopped: " + c.failure;
    d.span = {std::max(c.messages.empty() ? 1 : c.messages.back().line, 1), 0, 0, false};
    out.push_back(std::move(d));
  }
  return out;
}

std::vector<DeckDiagnostic> model_diagnostics(const Conversion& c, const DeckView& view, std::size_t per_check) {
  std::vector<DeckDiagnostic> out;
  if (!c.has_model) return out;
  inspect::LintOptions opt;
  opt.keep = per_check;
  const inspect::LintReport report = inspect::lint_model(c.model, opt);
  const inspect::Model m = inspect::read_model(c.model);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.model.data());
  const DeckTrace& t = view.trace();
  // The load records in file order: by load case, each case's in card order.
  std::vector<std::size_t> load_order;
  auto load_line = [&](std::size_t k) -> std::int32_t {
    if (load_order.empty()) {
      for (std::size_t i = 0; i < t.loads.size(); ++i) load_order.push_back(i);
      std::stable_sort(load_order.begin(), load_order.end(),
                       [&](std::size_t a, std::size_t b) { return t.loads[a].lcase < t.loads[b].lcase; });
    }
    return k < load_order.size() ? t.loads[load_order[k]].line : 0;
  };
  auto node_line = [&](std::int64_t n) -> std::int32_t {
    return n >= 1 && static_cast<std::size_t>(n) <= t.nodes.size() ? t.nodes[static_cast<std::size_t>(n - 1)] : 0;
  };
  auto group_at = [&](int g) -> const DeckTrace::Group* {
    return g >= 1 && static_cast<std::size_t>(g) <= t.groups.size() ? &t.groups[static_cast<std::size_t>(g - 1)]
                                                                    : nullptr;
  };
  // The card of a group's table entry named in a message ("material 2", "cross-section 1").
  auto table_card = [&](int g, const std::string& message) -> std::int32_t {
    static const std::pair<const char*, const char*> kinds[] = {
        {"cross-section ", "cross-section card"}, {"laminate ", "laminate card"}, {"material ", "material card"}};
    for (const auto& [word, card] : kinds) {
      const long n = number_after(message, word);
      if (n <= 0) continue;
      for (std::int32_t line = 1; line <= view.last_line(); ++line) {
        const DeckTrace::Line* l = view.line(line);
        if (l && !l->part && l->group == g && l->ordinal == n && std::strcmp(l->layout->card, card) == 0) return line;
      }
    }
    return 0;
  };
  // The record a finding stands at: a load or node record's place in its section, or -1.
  auto record_at = [&](std::uint64_t at, std::size_t from, std::int64_t count, std::size_t size) -> std::int64_t {
    if (at < from || size == 0) return -1;
    const std::uint64_t k = (at - from) / size;
    return k < static_cast<std::uint64_t>(count) ? static_cast<std::int64_t>(k) : -1;
  };
  const std::size_t load_size = m.is_long ? wire_size<LONG_LCFM>() : wire_size<SHORT_LCFM>();
  // The first element card (in file order) of the part that holds node `node`.
  auto first_element_of = [&](std::int64_t node) -> std::int32_t {
    for (std::size_t g = 0; g < m.groups.size() && g < t.groups.size(); ++g) {
      const inspect::GroupInfo& gi = m.groups[g];
      const ElementDecoder* dec = element_decoder(gi.hdr.type, m.is_long);
      if (!dec || gi.elem_size != dec->size) continue;
      for (std::int64_t e = 0; e < gi.elem_count && static_cast<std::size_t>(e) < t.groups[g].elements.size(); ++e) {
        const std::uint8_t* p = bytes + gi.elem_offset + static_cast<std::size_t>(e) * gi.elem_size;
        bool has = false;
        dec->nodes(p, [&](std::size_t, std::int64_t v) { has = has || v == node; });
        if (has) return t.groups[g].elements[static_cast<std::size_t>(e)];
      }
    }
    return 0;
  };
  for (const inspect::Finding& f : report.findings) {
    DeckDiagnostic d;
    d.severity = f.severity() == inspect::Severity::Note ? 3 : 2;
    d.code = f.check->name;
    d.source = "pngen lint";
    // The finding's line without its severity and check, which the diagnostic carries.
    const std::string text = inspect::finding_line(f);
    const std::size_t skip = std::strlen(inspect::severity_name(f.severity())) + 1 + std::strlen(f.check->name) + 2;
    d.message = text.size() > skip ? text.substr(skip) : f.message;
    std::int32_t line = 0;
    const DeckTrace::Group* g = group_at(f.group);
    const std::string check = f.check->name;
    if (g && f.element > 0 && static_cast<std::size_t>(f.element) <= g->elements.size()) {
      line = g->elements[static_cast<std::size_t>(f.element - 1)];
    } else if (const std::int64_t k = record_at(f.at, m.lcfm_offset, m.nfmlc, load_size); k >= 0) {
      line = load_line(static_cast<std::size_t>(k));
    } else if (check.rfind("load-", 0) == 0 && number_after(f.message, "load ") > 0) {
      line = load_line(static_cast<std::size_t>(number_after(f.message, "load ") - 1));
    } else if (g) {
      line = table_card(f.group, f.message);
      if (!line) line = g->line;
    } else if (check == "no-support" || check == "rigid-body") {
      // A part the supports leave free: the first element card of the part with its node, or
      // of the model when the finding names none.
      if (!f.nodes.empty()) line = first_element_of(f.nodes.front());
      for (std::size_t i = 0; !line && i < t.groups.size(); ++i)
        if (!t.groups[i].elements.empty()) line = t.groups[i].elements.front();
    } else if (const std::int64_t k = record_at(f.at, m.nodes_offset, m.nnodes, wire_size<fnodest>()); k >= 0) {
      line = node_line(k + 1);
    } else if (!f.nodes.empty()) {
      line = node_line(f.nodes.front());
    }
    if (check == "empty-load-case") {
      // The case's multiplier card, or the master control card that counts the cases.
      const long lc = number_after(f.message, "load case ");
      for (std::int32_t n = 1; n <= view.last_line() && !line; ++n) {
        const DeckTrace::Line* l = view.line(n);
        if (l && l->layout == &kMultiplierCard && l->ordinal == lc) line = n;
      }
      if (!line) line = 2;
    }
    if (!line) line = 2;
    d.span = {line, 0, 0, false};
    if (g && g->line != line)
      d.related.push_back({{g->line, 0, 0, false}, "the control card of " + group_title(view, f.group)});
    for (std::size_t i = 0; f.element == 0 && i < f.nodes.size() && d.related.size() < 8; ++i)
      if (const std::int32_t nl = node_line(f.nodes[i]); nl && nl != line)
        d.related.push_back({{nl, 0, 0, false}, "node " + std::to_string(f.nodes[i])});
    out.push_back(std::move(d));
  }
  // The findings of a check past the ones kept are counted into its last one shown.
  for (const inspect::CheckCount& n : report.counts) {
    if (n.total() <= n.kept || n.kept == 0) continue;
    for (auto d = out.rbegin(); d != out.rend(); ++d)
      if (d->code == n.check->name) {
        d->message += "\n(and " + std::to_string(n.total() - n.kept) + " more like it, not shown: pngen.maxFindings)";
        break;
      }
  }
  return out;
}

}  // namespace pngen::lsp
