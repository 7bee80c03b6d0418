// What lint writes: each finding as a text line or a JSON object, the
// summary, and the lint command, which lists each check's first findings.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>

#include "pnmodel/lint/check.h"
#include "pnmodel/write/json.h"

namespace pngen::inspect {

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
  return std::count_if(findings.begin(), findings.end(), [&](const Finding& f) { return f.severity() == s; });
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

void point(JsonWriter& w, const double (&v)[3]) { w.array().value(v[0]).value(v[1]).value(v[2]).end(); }

}  // namespace

std::string summary_json(const LintReport& r) {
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
  for (const CheckInfo& c : check_table()) {
    const auto n = std::count_if(r.findings.begin(), r.findings.end(), [&](const Finding& f) { return f.check == &c; });
    if (n) w.key(c.name).object().field("severity", severity_name(c.severity)).field("count", n).end();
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

int lint(std::string_view file, const std::string& name, bool json, long max, const LintOptions& opt, std::ostream& out,
         const PassedFn& passed, const KeepFn& keep) {
  const LintReport r = lint_model(file, opt, passed, keep);
  if (json) {
    for (const Finding& f : r.findings) out << finding_json(f) << "\n";
    out << summary_json(r) << "\n";
  } else {
    const CheckInfo* cur = nullptr;
    long shown = 0, more = 0;
    auto flush = [&] {
      if (more > 0) out << "... and " << more << " more " << cur->name << "\n";
    };
    for (const Finding& f : r.findings) {
      if (f.check != cur) {
        flush();
        cur = f.check;
        shown = more = 0;
      }
      if (shown < max) {
        out << finding_line(f) << "\n";
        ++shown;
      } else {
        ++more;
      }
    }
    flush();
    out << "summary of " << name << ": ";
    if (!r.readable) {
      out << "the file cannot be read to its end; no model checks were made\n";
      return 2;
    }
    auto counted = [](std::int64_t n, const char* what) {
      return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
    };
    out << counted(r.count(Severity::Error), "error") << ", " << counted(r.count(Severity::Warning), "warning") << ", "
        << counted(r.count(Severity::Note), "note") << "\n";
    for (const CheckInfo& c : check_table()) {
      const auto n =
          std::count_if(r.findings.begin(), r.findings.end(), [&](const Finding& f) { return f.check == &c; });
      if (n) out << "  " << severity_name(c.severity) << " " << c.name << ": " << n << "\n";
    }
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
    for (const CaseSummary& c : r.cases)
      out << "load case " << c.lcase << ": force (" << fmt(c.force[0]) << ", " << fmt(c.force[1]) << ", "
          << fmt(c.force[2]) << "), moment about the origin (" << fmt(c.moment[0]) << ", " << fmt(c.moment[1]) << ", "
          << fmt(c.moment[2]) << "), " << c.loaded_nodes << " loaded node" << (c.loaded_nodes == 1 ? "" : "s") << "\n";
  }
  if (!r.readable) return 2;
  return r.count(Severity::Error) > 0 ? 1 : 0;
}

}  // namespace pngen::inspect
