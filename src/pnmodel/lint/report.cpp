// What lint writes: each finding as a text line or a JSON object, the
// summary, and the lint command, which lists each check's first findings.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "model/terminal_text.h"
#include "pnmodel/lint/check.h"
#include "pnmodel/write/json.h"

namespace pngen::pnmodel {

namespace checks {

std::string fmt(double v) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}
std::string list(const std::vector<std::int64_t>& v, std::size_t most) {
  std::string s;
  for (std::size_t i = 0; i < v.size() && i < most; ++i) s += (i ? ", " : "") + std::to_string(v[i]);
  if (v.size() > most) s += ", ... (" + std::to_string(v.size()) + " in all)";
  return s;
}
std::string dof_names(std::uint8_t bits) {
  std::string s;
  for (int d = 0; d < 6; ++d)
    if (bits & dof_bit(d)) s += std::string(s.empty() ? "" : ", ") + kDof[d];
  return s;
}

void FindingSink::add(Finding&& f) {
  Counts& n = at(*f.check);
  const int s = static_cast<int>(f.level);
  ++n.made[s];
  if (static_cast<std::size_t>(n.kept[s]) >= keep_) return;
  ++n.kept[s];
  kept_.push_back(std::move(f));
}

void FindingSink::merge(FindingSink& later) {
  if (counts_.size() < later.counts_.size()) counts_.resize(later.counts_.size());
  for (std::size_t i = 0; i < later.counts_.size(); ++i)
    for (int s = 0; s < 3; ++s) counts_[i].made[s] += later.counts_[i].made[s] - later.counts_[i].kept[s];
  for (Finding& f : later.kept_) {
    // Counted again as it is added (kept or not): its count was left out above.
    add(std::move(f));
  }
  later.kept_.clear();
  later.counts_.clear();
}

void FindingSink::into(LintReport& r) {
  // Errors first, then warnings and notes; each in file order, and at one place in table order.
  std::stable_sort(kept_.begin(), kept_.end(), [](const Finding& a, const Finding& b) {
    if (a.level != b.level) return a.level < b.level;
    if (a.at != b.at) return a.at < b.at;
    return check_index(*a.check) < check_index(*b.check);
  });
  r.findings = std::move(kept_);
  kept_.clear();
  r.counts.clear();
  for (std::size_t i = 0; i < counts_.size(); ++i) {
    const Counts& n = counts_[i];
    if (n.made[0] + n.made[1] + n.made[2] == 0) continue;
    CheckCount c;
    c.check = &check_table()[i];
    for (int s = 0; s < 3; ++s) c.made[s] = n.made[s];
    c.kept = n.kept[0] + n.kept[1] + n.kept[2];
    r.counts.push_back(c);
  }
}

}  // namespace checks

using namespace checks;

namespace {

std::string where_of(const Finding& f) {
  std::string s;
  if (f.group > 0) {
    s = "group " + std::to_string(f.group) + " (type " + std::to_string(f.type) + ", " + f.type_name + ")";
    if (f.element > 0) s += " element " + std::to_string(f.element);
  } else if (f.nodes.size() == 1) {
    s = "node " + std::to_string(f.nodes[0]);
  } else if (f.nodes.size() > 1) {
    s = "nodes " + list(f.nodes);
  } else {
    s = "model";
  }
  return s;
}

}  // namespace

const char* severity_name(Severity s) {
  switch (s) {
    case Severity::Error: return "error";
    case Severity::Warning: return "warning";
    case Severity::Note: return "note";
  }
  return "?";
}

std::int64_t LintReport::count(Severity s) const {
  std::int64_t n = 0;
  for (const CheckCount& c : counts) n += c.made[static_cast<int>(s)];
  return n;
}

std::int64_t LintReport::total() const {
  std::int64_t n = 0;
  for (const CheckCount& c : counts) n += c.total();
  return n;
}

const CheckCount* LintReport::count_of(const CheckInfo& c) const {
  for (const CheckCount& k : counts)
    if (k.check == &c) return &k;
  return nullptr;
}

std::string finding_line(const Finding& f) {
  return std::string(severity_name(f.severity())) + " " + f.check->name + ": " + where_of(f) + ": " + f.message;
}

std::string finding_json(const Finding& f) {
  std::string s;
  JsonWriter w(s);
  const bool grouped = f.group > 0;
  w.object().field("severity", severity_name(f.severity())).field("check", f.check->name).key("group");
  grouped ? w.value(f.group) : w.null();
  w.key("type");
  grouped ? w.value(f.type) : w.null();
  if (grouped) w.field("type_name", f.type_name);
  w.key("element");
  f.element > 0 ? w.value(f.element) : w.null();
  w.key("node");
  if (f.nodes.empty()) {
    w.null();
  } else if (f.nodes.size() == 1) {
    w.value(f.nodes[0]);
  } else {
    w.array();
    for (const std::int64_t n : f.nodes) w.value(n);
    w.end();
  }
  w.key("value");
  f.value ? w.value(*f.value) : w.null();
  w.key("limit");
  f.limit ? w.value(*f.limit) : w.null();
  w.field("message", f.message).end();
  return s;
}

namespace {

/// The findings a report lists: of each check the first `max`, in the report's order (errors
/// first, then warnings and notes, each in file order). `listed` gets how many of each check.
std::vector<const Finding*> listed(const LintReport& r, long max, std::vector<std::int64_t>& listed_of) {
  std::vector<const Finding*> out;
  listed_of.assign(check_table().size(), 0);
  for (const Finding& f : r.findings) {
    std::int64_t& n = listed_of[check_index(*f.check)];
    if (n >= max) continue;
    ++n;
    out.push_back(&f);
  }
  return out;
}

/// The most severe severity a check's findings have.
Severity worst(const CheckCount& c) {
  return c.made[0] ? Severity::Error : c.made[1] ? Severity::Warning : Severity::Note;
}

void point(JsonWriter& w, const double (&v)[3]) { w.array().value(v[0]).value(v[1]).value(v[2]).end(); }

std::string summary_json(const LintReport& r, const std::vector<std::int64_t>* listed_of, std::size_t most_parts) {
  std::string s;
  JsonWriter w(s);
  w.object()
      .field("summary", true)
      .field("readable", r.readable)
      .field("errors", r.count(Severity::Error))
      .field("warnings", r.count(Severity::Warning))
      .field("notes", r.count(Severity::Note))
      .key("checks")
      .object();
  for (const CheckCount& c : r.counts) {
    const std::int64_t shown = listed_of ? (*listed_of)[check_index(*c.check)] : c.kept;
    w.key(c.check->name)
        .object()
        .field("severity", severity_name(worst(c)))
        .field("count", c.total())
        .field("listed", shown)
        .end();
  }
  w.end().field("nodes", r.nnodes).key("bounding_box");
  if (r.has_box) {
    w.object().key("min");
    point(w, r.box_min);
    w.key("max");
    point(w, r.box_max);
    w.end();
  } else {
    w.null();
  }
  w.key("groups").array();
  for (const GroupSummary& g : r.groups) {
    w.object().field("group", g.group).field("type", g.type).field("name", g.name).field("elements", g.elements);
    if (*g.measure) w.field(g.measure, g.total);
    w.end();
  }
  w.end().field("part_count", static_cast<std::int64_t>(r.parts.size())).key("parts").array();
  for (std::size_t i = 0; i < r.parts.size() && i < most_parts; ++i) {
    const PartSummary& p = r.parts[i];
    w.object()
        .field("part", static_cast<std::int64_t>(i + 1))
        .field("node", p.node)
        .field("elements", p.elements)
        .field("nodes", p.nodes)
        .key("min");
    point(w, p.box_min);
    w.key("max");
    point(w, p.box_max);
    w.end();
  }
  w.end().field("surface_count", static_cast<std::int64_t>(r.surfaces.size())).key("surfaces").array();
  for (std::size_t i = 0; i < r.surfaces.size() && i < most_parts; ++i) {
    const SurfaceSummary& s = r.surfaces[i];
    w.object()
        .field("surface", static_cast<std::int64_t>(i + 1))
        .field("group", static_cast<std::int64_t>(s.group))
        .field("element", s.element)
        .field("elements", s.elements)
        .field("flipped", s.flipped)
        .field("free_edges", s.free_edges)
        .field("free_length", s.free_length)
        .key("edges")
        .array();
    for (std::size_t e = 0; e < s.edges.size() && e < most_parts; ++e)
      w.array().value(s.edges[e][0]).value(s.edges[e][1]).end();
    w.end().end();
  }
  w.end().key("load_cases").array();
  for (const CaseSummary& c : r.cases) {
    w.object().field("load_case", c.lcase).key("force");
    point(w, c.force);
    w.key("moment");
    point(w, c.moment);
    w.field("loaded_nodes", c.loaded_nodes).end();
  }
  w.end().end();
  return s;
}

}  // namespace

std::string summary_json(const LintReport& r) {
  return summary_json(r, nullptr, std::numeric_limits<std::size_t>::max());
}

int lint(std::string_view file, const std::string& name, bool json, long max, const LintOptions& opt, std::ostream& out,
         const PassedFn& passed, const KeepFn& keep) {
  LintOptions o = opt;
  o.keep = static_cast<std::size_t>(std::max(max, 0L));
  const LintReport r = lint_model(file, o, passed, keep);
  std::vector<std::int64_t> listed_of;
  const std::vector<const Finding*> shown = listed(r, max, listed_of);
  if (json) {
    for (const Finding* f : shown) out << finding_json(*f) << "\n";
    out << summary_json(r, &listed_of, static_cast<std::size_t>(std::max(max, 0L))) << "\n";
  } else {
    // By severity, each block in file order; then what each check of the block has more.
    std::vector<std::int64_t> in_block(check_table().size(), 0);
    std::size_t i = 0;
    for (int level = 0; level < 3; ++level) {
      const auto sev = static_cast<Severity>(level);
      std::fill(in_block.begin(), in_block.end(), 0);
      for (; i < shown.size() && shown[i]->level == sev; ++i) {
        out << terminal_safe(finding_line(*shown[i])) << "\n";
        ++in_block[check_index(*shown[i]->check)];
      }
      for (const CheckCount& c : r.counts) {
        const std::int64_t more = c.made[level] - in_block[check_index(*c.check)];
        if (more > 0) out << "... and " << more << " more " << c.check->name << "\n";
      }
    }
    // The text is read on a terminal: a file name's control characters are shown escaped.
    out << "summary of " << terminal_safe(name) << ": ";
    if (!r.readable) {
      out << "the file cannot be read to its end; no model checks were made\n";
      return 2;
    }
    auto counted = [](std::int64_t n, const char* what) {
      return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
    };
    out << counted(r.count(Severity::Error), "error") << ", " << counted(r.count(Severity::Warning), "warning") << ", "
        << counted(r.count(Severity::Note), "note") << "\n";
    for (int level = 0; level < 3; ++level)
      for (const CheckCount& c : r.counts)
        if (c.made[level])
          out << "  " << severity_name(static_cast<Severity>(level)) << " " << c.check->name << ": " << c.made[level]
              << "\n";
    if (r.has_box)
      out << "bounding box: x " << fmt(r.box_min[0]) << " .. " << fmt(r.box_max[0]) << ", y " << fmt(r.box_min[1])
          << " .. " << fmt(r.box_max[1]) << ", z " << fmt(r.box_min[2]) << " .. " << fmt(r.box_max[2]) << " ("
          << r.nnodes << " nodes)\n";
    else
      out << "bounding box: none (no nodes)\n";
    for (const GroupSummary& g : r.groups) {
      out << "group " << g.group << " (type " << g.type << ", " << g.name << "): " << g.elements << " element"
          << (g.elements == 1 ? "" : "s");
      if (*g.measure) out << ", total " << g.measure << " " << fmt(g.total);
      out << "\n";
    }
    // The parts: the first `max` of them, by their lowest node.
    const auto most = static_cast<std::size_t>(std::max(max, 0L));
    for (std::size_t k = 0; k < r.parts.size() && k < most; ++k) {
      const PartSummary& p = r.parts[k];
      out << "part " << k + 1 << " of " << r.parts.size() << ": " << p.elements << " element"
          << (p.elements == 1 ? "" : "s") << ", " << p.nodes << " node" << (p.nodes == 1 ? "" : "s") << " from node "
          << p.node << ", x " << fmt(p.box_min[0]) << " .. " << fmt(p.box_max[0]) << ", y " << fmt(p.box_min[1])
          << " .. " << fmt(p.box_max[1]) << ", z " << fmt(p.box_min[2]) << " .. " << fmt(p.box_max[2]) << "\n";
    }
    if (r.parts.size() > most) out << "... and " << r.parts.size() - most << " more parts\n";
    // The shell surfaces, each with its free edges: the first `max` of both.
    for (std::size_t k = 0; k < r.surfaces.size() && k < most; ++k) {
      const SurfaceSummary& s = r.surfaces[k];
      out << "shell surface " << k + 1 << " of " << r.surfaces.size() << ": " << s.elements << " shell"
          << (s.elements == 1 ? "" : "s") << " from group " << s.group << " element " << s.element;
      if (s.flipped) out << " (" << s.flipped << " facing the other way)";
      if (s.free_edges == 0) {
        out << ", no free edge\n";
        continue;
      }
      out << ", " << s.free_edges << " free edge" << (s.free_edges == 1 ? "" : "s") << " of length "
          << fmt(s.free_length) << ": nodes ";
      const std::size_t shown = std::min(s.edges.size(), most);
      for (std::size_t e = 0; e < shown; ++e) out << (e ? ", " : "") << s.edges[e][0] << "-" << s.edges[e][1];
      if (static_cast<std::int64_t>(shown) < s.free_edges)
        out << " and " << s.free_edges - static_cast<std::int64_t>(shown) << " more";
      out << "\n";
    }
    if (r.surfaces.size() > most) out << "... and " << r.surfaces.size() - most << " more shell surfaces\n";
    for (const CaseSummary& c : r.cases)
      out << "load case " << c.lcase << ": force (" << fmt(c.force[0]) << ", " << fmt(c.force[1]) << ", "
          << fmt(c.force[2]) << "), moment about the origin (" << fmt(c.moment[0]) << ", " << fmt(c.moment[1]) << ", "
          << fmt(c.moment[2]) << "), " << c.loaded_nodes << " loaded node" << (c.loaded_nodes == 1 ? "" : "s") << "\n";
  }
  if (!r.readable) return 2;
  return r.count(Severity::Error) > 0 ? 1 : 0;
}

}  // namespace pngen::pnmodel
