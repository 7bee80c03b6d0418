// The model check's findings in the page: each with the element and nodes
// it is about, numbered in the page (an element no face shows is outlined by
// its edges), the count of each kind, and a histogram of the solids' and
// surfaces' scaled Jacobians with the elements of each bin.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "pnmodel/html/faces.h"
#include "pnmodel/html/page_data.h"
#include "pnmodel/lint/lint.h"
#include "pnmodel/lint/quality.h"
#include "pnmodel/write/json.h"

namespace pngen::pnmodel::page {

namespace {

/// Scaled Jacobian of a solid or surface element from its drawn nodes; NaN for others.
double scaled_jacobian(Draw s, const Corners& dn, const PageData& d) {
  auto at = [&](std::size_t i) {
    const fpoint3st p = d.node(dn[i]).ptt;
    return Vec3{p.x, p.y, p.z};
  };
  switch (s) {
    case Draw::Hex: {
      std::array<Vec3, 8> p;
      for (std::size_t i = 0; i < 8; ++i) p[i] = at(i);
      return hex_scaled_jacobian(p);
    }
    case Draw::Tet: {
      std::array<Vec3, 4> p;
      for (std::size_t i = 0; i < 4; ++i) p[i] = at(i);
      return tet_scaled_jacobian(p);
    }
    case Draw::Surface: {
      if (dn.size() == 3) return tri_scaled_jacobian({at(0), at(1), at(2)});
      return quad_scaled_jacobian({at(0), at(1), at(2), at(3)});
    }
    case Draw::None:
    case Draw::Line:
    case Draw::Point: break;
  }
  return std::numeric_limits<double>::quiet_NaN();
}

/// A finding as the page lists it: the element it is about (-1: none) and its nodes, in the page.
struct Listed {
  const Finding* f;
  std::int32_t elem = -1;
  std::vector<std::int32_t> nodes;
};

/// Outlines element e (0-based) of group g, which no face of the page shows, by its edges.
void outline(PageData& d, std::size_t g, std::int64_t e, std::int32_t id) {
  const Draw s = draw_of(d.m.groups[g].hdr.type);
  const auto dn = drawn_nodes(s, d.m.groups[g].hdr.type, d.element(g, e));
  bool ok = !dn.empty();
  for (std::int64_t v : dn) ok = ok && v >= 1 && v <= d.nn;
  if (!ok) return;
  auto edge = [&](std::size_t a, std::size_t b) {
    d.hl_elem.push_back(id);
    d.hl_nodes.push_back(d.use(dn[a]));
    d.hl_nodes.push_back(d.use(dn[b]));
  };
  auto edges = [&](const auto& table) {
    for (const auto& k : table) edge(static_cast<std::size_t>(k[0]), static_cast<std::size_t>(k[1]));
  };
  if (s == Draw::Hex) edges(kHexEdges);
  if (s == Draw::Tet) edges(kTetEdges);
  if (s == Draw::Surface || s == Draw::Line)
    for (std::size_t k = 0; k < dn.size(); ++k) edge(k, (k + 1) % dn.size());
  if (s == Draw::Point) d.use(dn[0]);
}

/// The first kMaxFindingsShown findings, their elements and nodes numbered in the page.
std::vector<Listed> list_findings(PageData& d, const LintReport& rep) {
  std::vector<Listed> out;
  for (const Finding& f : rep.findings) {
    if (out.size() == kMaxFindingsShown) break;
    Listed x{&f, -1, {}};
    if (f.group >= 1 && static_cast<std::size_t>(f.group) <= d.m.groups.size() && f.element >= 1 &&
        f.element <= d.count[static_cast<std::size_t>(f.group) - 1]) {
      const std::size_t g = static_cast<std::size_t>(f.group) - 1;
      const std::size_t before = d.elem_serial.size();
      x.elem = d.elem(d.first[g] + static_cast<std::uint32_t>(f.element - 1));
      // Every element the page numbered before is drawn; one it numbers now is not (inside a
      // solid, or with nodes outside the model): it is outlined by its edges.
      if (d.elem_serial.size() > before) outline(d, g, f.element - 1, x.elem);
    }
    for (std::int64_t v : f.nodes)
      if (v >= 1 && v <= d.nn) x.nodes.push_back(d.use(v));
    out.push_back(std::move(x));
  }
  return out;
}

/// Scaled Jacobians of the solids and surfaces, in 20 bins from -1 to 1, with the first
/// kBinListed elements of each bin (d.q_elem, d.q_off).
void histogram(PageData& d, JsonWriter& w) {
  constexpr int kBins = 20;
  std::array<std::int64_t, kBins> bins{};
  std::array<std::vector<std::int32_t>, kBins> listed;
  std::int64_t outside = 0, measured = 0;
  for (std::size_t g = 0; g < d.m.groups.size(); ++g) {
    const Draw s = draw_of(d.m.groups[g].hdr.type);
    if (s != Draw::Hex && s != Draw::Tet && s != Draw::Surface) continue;
    for (std::int64_t e = 0; e < d.count[g]; ++e) {
      const auto dn = drawn_nodes(s, d.m.groups[g].hdr.type, d.element(g, e));
      bool ok = true;
      for (std::int64_t v : dn) ok = ok && v >= 1 && v <= d.nn;
      if (!ok) continue;
      const double q = scaled_jacobian(s, dn, d);
      ++measured;
      if (!(q >= -1.0 && q <= 1.0 + 1e-9)) {
        ++outside;
        continue;
      }
      const auto bin =
          static_cast<std::size_t>(std::clamp(static_cast<int>(std::floor((q + 1.0) / 2.0 * kBins)), 0, kBins - 1));
      ++bins[bin];
      if (listed[bin].size() < kBinListed) {
        const std::size_t before = d.elem_serial.size();
        const std::int32_t id = d.elem(d.first[g] + static_cast<std::uint32_t>(e));
        if (d.elem_serial.size() > before) outline(d, g, e, id);
        listed[bin].push_back(id);
      }
    }
    d.release_elements(g, 0, static_cast<std::size_t>(d.count[g]));
  }
  d.q_off.assign(1, 0);
  for (const auto& l : listed) {
    d.q_elem.insert(d.q_elem.end(), l.begin(), l.end());
    d.q_off.push_back(static_cast<std::int32_t>(d.q_elem.size()));
  }
  std::string note = std::to_string(measured) + " solid and surface elements measured";
  if (outside) note += "; " + std::to_string(outside) + " with no defined value (an edge of zero length) left out";
  w.key("histogram").object().field("title", "Scaled Jacobian").key("edges").array();
  for (int i = 0; i <= kBins; ++i) w.value(static_cast<float>(-1.0 + 2.0 * i / kBins));
  w.end().key("counts").array();
  for (const std::int64_t n : bins) w.value(n);
  w.end().key("listed").array();
  for (const auto& l : listed) w.value(l.size());
  w.end()
      .field("poor", static_cast<float>(d.options.lint_options.poor_shape))
      .field("measured", measured)
      .field("note", note)
      .end();
}

}  // namespace

void gather_findings(PageData& d) {
  const LintReport rep = lint_model(d.file, d.options.lint_options);
  const std::vector<Listed> listed = list_findings(d, rep);
  d.lint_json.clear();
  JsonWriter w(d.lint_json, true);
  w.object()
      .field("total", rep.total())
      .field("shown", listed.size())
      .field("errors", rep.count(Severity::Error))
      .field("warnings", rep.count(Severity::Warning))
      .field("notes", rep.count(Severity::Note))
      .key("findings")
      .array();
  for (const Listed& x : listed) {
    w.object()
        .field("severity", severity_name(x.f->severity()))
        .field("check", x.f->check->name)
        .field("text", finding_line(*x.f))
        .field("elem", x.elem)
        .key("nodes")
        .array();
    for (const std::int32_t v : x.nodes) w.value(v);
    w.end().end();
  }
  w.end();
  // How many findings of each kind lint made, of which it kept the first (and the page lists those).
  w.key("kinds").array();
  for (const CheckCount& c : rep.counts)
    for (int k = 0; k < 3; ++k)
      if (c.made[k])
        w.object()
            .field("severity", severity_name(static_cast<Severity>(k)))
            .field("check", c.check->name)
            .field("count", c.made[k])
            .end();
  w.end();
  histogram(d, w);
  w.end();
}

}  // namespace pngen::pnmodel::page
