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
                     "npar[1], the number of elements of " + view.group_title(r.group) + ", asked for this card"});
    else if (l == &kControlCard || l == &kControlFree)
      out.push_back({view.value_span(2, 1), "NELTYP, the number of element groups, asked for this card"});
  }
  // (While a control card is read, the group's line is still the last group's.)
  const bool control = l == &kControlCard || l == &kControlFree;
  if (r.group > 0 && r.group_line > 0 && r.group_line != r.finding.line && !control)
    out.push_back({{r.group_line, 0, 0, false}, "the control card of " + view.group_title(r.group)});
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

/// Findings of one kind but errors past `per_kind` are counted into the last
/// one shown.
class KindCap {
 public:
  explicit KindCap(std::size_t per_kind) : per_kind_(per_kind) {}

  /// Whether a finding of kind `code` is shown, as diagnostic `at`; one that
  /// is not is counted.
  bool admit(const std::string& code, std::size_t at) {
    auto& [shown, last] = kinds_[code];
    if (shown >= per_kind_) {
      ++more_[code];
      return false;
    }
    ++shown;
    last = at;
    return true;
  }

  /// The count of each kind's findings not shown, said by its last one shown.
  void count_the_rest(std::vector<DeckDiagnostic>& out) {
    for (const auto& [code, n] : more_)
      if (kinds_[code].first > 0)  // (with pngen.maxFindings 0 none of the kind is shown)
        out[kinds_[code].second].message +=
            "\n(and " + std::to_string(n) + " more like it further on, not shown: pngen.maxFindings)";
  }

 private:
  std::size_t per_kind_;
  std::map<std::string, std::pair<std::size_t, std::size_t>> kinds_;  // shown, the last one's index in out
  std::map<std::string, std::size_t> more_;
};

int run_severity(Severity s) { return s == Severity::error ? 1 : s == Severity::warning ? 2 : 3; }

/// The words of a run's finding: its message, the pointer's words, the advice
/// told before it and what the console advises, as the editor's settings say it.
std::string run_message(const Finding& f, const std::string& advice) {
  std::string m = f.code == "input-error"      ? "Input error: " + f.message
                  : f.code == "reader-warning" ? "Warning: " + f.message
                                               : f.message;
  if (!f.detail.empty() && f.detail != f.message) m += "\n" + pointer_words(f.detail);
  m += advice;
  if (f.code == "too-big")
    m += "\nGive it a larger work buffer: the setting pngen.switches [\"--memory=16M\"], or "
         "pngen.deckSwitches for this deck alone";
  if (f.code == "short-limit" && f.severity == Severity::error)
    m += "\nThe LONG variant holds more: the setting pngen.variant \"long\"";
  return m;
}

/// An edit of the deck as a menu shows it: a capital first, and the line as
/// it reads after the fix.
Fix menu_fix(const DeckView& view, const DeckEdit& edit) {
  Fix x;
  x.title = edit.title;
  x.line = edit.line;
  x.first = static_cast<std::size_t>(std::max(edit.first, 1));
  x.last = static_cast<std::size_t>(std::max(edit.last, 0));
  x.text = edit.text;
  if (!x.title.empty() && x.title[0] >= 'a' && x.title[0] <= 'z')
    x.title[0] = static_cast<char>(x.title[0] - 'a' + 'A');
  x.title += ": \"" + line_after(view, x) + "\"";
  return x;
}

/// The diagnostic of one finding of the run, with `advice` told before it.
DeckDiagnostic run_diagnostic(const DeckView& view, const RunFinding& r, const std::string& advice) {
  const Finding& f = r.finding;
  DeckDiagnostic d;
  d.severity = run_severity(f.severity);
  d.code = f.code;
  d.source = "pngen";
  d.message = run_message(f, advice);
  const bool after_end = starts(f.detail, "after line ");
  // A finding that names no line stands where the run stood.
  const std::int32_t line = f.line > 0 ? f.line : r.read_line;
  d.span = {std::max(line, 1), static_cast<std::size_t>(std::max(f.first, 0)),
            static_cast<std::size_t>(std::max(f.last, 0)), after_end};
  d.related = related_of(view, r, after_end);
  std::optional<DeckEdit> fix = f.fix;
  if (!fix) fix = certain_fix(view, f);
  if (!fix) return d;
  // A fix that mends another line (a count on its control card) shows where that line is.
  if (fix->line != f.line && fix->line > 0)
    d.related.push_back({{fix->line, static_cast<std::size_t>(std::max(fix->first, 0)),
                          static_cast<std::size_t>(std::max(fix->last, 0)), false},
                         f.code.rfind("count-", 0) == 0 ? "the count" : "what the fix changes"});
  d.fixes.push_back(menu_fix(view, *fix));
  return d;
}

/// A run that ended in an error none of its findings tells.
void add_run_error(const Conversion& c, std::vector<DeckDiagnostic>& out) {
  const bool error = std::any_of(out.begin(), out.end(), [](const DeckDiagnostic& d) { return d.severity == 1; });
  if (c.status == 0 || error) return;
  DeckDiagnostic d;
  d.code = "run-error";
  d.source = "pngen";
  d.message = c.failure.empty() ? "the conversion ended with an error" : "the conversion stopped: " + c.failure;
  d.span = {std::max(c.messages.empty() ? 1 : c.messages.back().line, 1), 0, 0, false};
  out.push_back(std::move(d));
}

/// The cards the model's records came from, by the run's trace: each node,
/// element and load record's card, each group's control card and table cards.
class RecordCards {
 public:
  RecordCards(const Conversion& c, const DeckView& view)
      : view_(view),
        t_(view.trace()),
        m_(pnmodel::read_model(c.model)),
        bytes_(reinterpret_cast<const std::uint8_t*>(c.model.data())) {}

  /// The card a finding comes from: an element's card, a load's, a group's
  /// table card or control card, a node's; the master control card when the
  /// trace knows no other.
  std::int32_t card_of(const pnmodel::Finding& f) {
    std::int32_t line = record_card(f);
    if (!line && std::strcmp(f.check->name, "empty-load-case") == 0) line = multiplier_card(f.message);
    return line ? line : 2;
  }

  /// The trace of group `g` (from 1); nullptr when it has none.
  const DeckTrace::Group* group(int g) const {
    return g >= 1 && static_cast<std::size_t>(g) <= t_.groups.size() ? &t_.groups[static_cast<std::size_t>(g - 1)]
                                                                     : nullptr;
  }

  /// The card of node record `n` (from 1); 0 when there is none.
  std::int32_t node_card(std::int64_t n) const {
    return n >= 1 && static_cast<std::size_t>(n) <= t_.nodes.size() ? t_.nodes[static_cast<std::size_t>(n - 1)] : 0;
  }

 private:
  std::int32_t record_card(const pnmodel::Finding& f) {
    const DeckTrace::Group* g = group(f.group);
    const std::string check = f.check->name;
    const std::size_t load_size = m_.is_long ? wire_size<LONG_LCFM>() : wire_size<SHORT_LCFM>();
    if (g && f.element > 0 && static_cast<std::size_t>(f.element) <= g->elements.size())
      return g->elements[static_cast<std::size_t>(f.element - 1)];
    if (const std::int64_t k = record_at(f.at, m_.lcfm_offset, m_.nfmlc, load_size); k >= 0)
      return load_card(static_cast<std::size_t>(k));
    if (check.rfind("load-", 0) == 0 && number_after(f.message, "load ") > 0)
      return load_card(static_cast<std::size_t>(number_after(f.message, "load ") - 1));
    if (g) {
      const std::int32_t line = table_card(f.group, f.message);
      return line ? line : g->line;
    }
    if (check == "no-support" || check == "rigid-body") return free_part_card(f);
    if (const std::int64_t k = record_at(f.at, m_.nodes_offset, m_.nnodes, wire_size<fnodest>()); k >= 0)
      return node_card(k + 1);
    if (!f.nodes.empty()) return node_card(f.nodes.front());
    return 0;
  }

  /// The place of the record at byte `at` in a section of `count` records of
  /// `size` bytes from `from`; -1 when it is not one of them.
  static std::int64_t record_at(std::uint64_t at, std::size_t from, std::int64_t count, std::size_t size) {
    if (at < from || size == 0) return -1;
    const std::uint64_t k = (at - from) / size;
    return k < static_cast<std::uint64_t>(count) ? static_cast<std::int64_t>(k) : -1;
  }

  /// The card of load record `k` of the file (from 0).
  std::int32_t load_card(std::size_t k) {
    // The load records in file order: by load case, each case's in card order.
    if (load_order_.empty()) {
      for (std::size_t i = 0; i < t_.loads.size(); ++i) load_order_.push_back(i);
      std::stable_sort(load_order_.begin(), load_order_.end(),
                       [&](std::size_t a, std::size_t b) { return t_.loads[a].lcase < t_.loads[b].lcase; });
    }
    return k < load_order_.size() ? t_.loads[load_order_[k]].line : 0;
  }

  /// The card of a group's table entry named in a message ("material 2", "cross-section 1").
  std::int32_t table_card(int g, const std::string& message) const {
    static const std::pair<const char*, const char*> kinds[] = {
        {"cross-section ", "cross-section card"}, {"laminate ", "laminate card"}, {"material ", "material card"}};
    for (const auto& [word, card] : kinds) {
      const long n = number_after(message, word);
      if (n <= 0) continue;
      for (std::int32_t line = 1; line <= view_.last_line(); ++line) {
        const DeckTrace::Line* l = view_.line(line);
        if (l && !l->part && l->group == g && l->ordinal == n && std::strcmp(l->layout->card, card) == 0) return line;
      }
    }
    return 0;
  }

  /// A part the supports leave free: the first element card of the part with
  /// the finding's node, or of the model when the finding names none.
  std::int32_t free_part_card(const pnmodel::Finding& f) const {
    std::int32_t line = f.nodes.empty() ? 0 : first_element_card(f.nodes.front());
    for (std::size_t i = 0; !line && i < t_.groups.size(); ++i)
      if (!t_.groups[i].elements.empty()) line = t_.groups[i].elements.front();
    return line;
  }

  /// The first element card (in file order) of an element that holds node `node`.
  std::int32_t first_element_card(std::int64_t node) const {
    for (std::size_t g = 0; g < m_.groups.size() && g < t_.groups.size(); ++g) {
      const pnmodel::GroupInfo& gi = m_.groups[g];
      const ElementDecoder* dec = element_decoder(gi.hdr.type, m_.is_long);
      if (!dec || gi.elem_size != dec->size) continue;
      for (std::int64_t e = 0; e < gi.elem_count && static_cast<std::size_t>(e) < t_.groups[g].elements.size(); ++e) {
        const std::uint8_t* p = bytes_ + gi.elem_offset + static_cast<std::size_t>(e) * gi.elem_size;
        bool has = false;
        dec->nodes(p, [&](std::size_t, std::int64_t v) { has = has || v == node; });
        if (has) return t_.groups[g].elements[static_cast<std::size_t>(e)];
      }
    }
    return 0;
  }

  /// The multiplier card of the load case a message names; 0 when the deck has none.
  std::int32_t multiplier_card(const std::string& message) const {
    const long lc = number_after(message, "load case ");
    for (std::int32_t n = 1; n <= view_.last_line(); ++n) {
      const DeckTrace::Line* l = view_.line(n);
      if (l && l->layout == &kMultiplierCard && l->ordinal == lc) return n;
    }
    return 0;
  }

  const DeckView& view_;
  const DeckTrace& t_;
  const pnmodel::Model m_;
  const std::uint8_t* bytes_;
  std::vector<std::size_t> load_order_;
};

/// The diagnostic of one model check finding, at its card, with the group's
/// control card and the nodes it names as related places.
DeckDiagnostic lint_diagnostic(const DeckView& view, RecordCards& cards, const pnmodel::Finding& f) {
  DeckDiagnostic d;
  d.severity = f.severity() == pnmodel::Severity::Note ? 3 : 2;
  d.code = f.check->name;
  d.source = "pngen lint";
  // The finding's line without its severity and check, which the diagnostic carries.
  const std::string text = pnmodel::finding_line(f);
  const std::size_t skip = std::strlen(pnmodel::severity_name(f.severity())) + 1 + std::strlen(f.check->name) + 2;
  d.message = text.size() > skip ? text.substr(skip) : f.message;
  const std::int32_t line = cards.card_of(f);
  d.span = {line, 0, 0, false};
  if (const DeckTrace::Group* g = cards.group(f.group); g && g->line != line)
    d.related.push_back({{g->line, 0, 0, false}, "the control card of " + view.group_title(f.group)});
  for (std::size_t i = 0; f.element == 0 && i < f.nodes.size() && d.related.size() < 8; ++i)
    if (const std::int32_t nl = cards.node_card(f.nodes[i]); nl && nl != line)
      d.related.push_back({{nl, 0, 0, false}, "node " + std::to_string(f.nodes[i])});
  return d;
}

/// The findings of a check past the ones kept, counted into its last one shown.
void count_unkept(const pnmodel::LintReport& report, std::vector<DeckDiagnostic>& out) {
  for (const pnmodel::CheckCount& n : report.counts) {
    if (n.total() <= n.kept || n.kept == 0) continue;
    for (auto d = out.rbegin(); d != out.rend(); ++d)
      if (d->code == n.check->name) {
        d->message += "\n(and " + std::to_string(n.total() - n.kept) + " more like it, not shown: pngen.maxFindings)";
        break;
      }
  }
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
  KindCap cap(per_kind);
  bool dropped = false;  // the finding before was one too many of its kind
  std::string advice;    // advice told before the finding of its kind that follows it
  for (std::size_t i = 0; i < c.findings.size(); ++i) {
    const Finding& f = c.findings[i].finding;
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
    dropped = f.severity != Severity::error && !cap.admit(f.code, out.size());
    if (dropped) continue;
    out.push_back(run_diagnostic(view, c.findings[i], advice));
    advice.clear();
  }
  cap.count_the_rest(out);
  add_run_error(c, out);
  return out;
}

std::vector<DeckDiagnostic> model_diagnostics(const Conversion& c, const DeckView& view, std::size_t per_check) {
  std::vector<DeckDiagnostic> out;
  if (!c.has_model) return out;
  pnmodel::LintOptions opt;
  opt.keep = per_check;
  const pnmodel::LintReport report = pnmodel::lint_model(c.model, opt);
  RecordCards cards(c, view);
  for (const pnmodel::Finding& f : report.findings) out.push_back(lint_diagnostic(view, cards, f));
  count_unkept(report, out);
  return out;
}

}  // namespace pngen::lsp
