// The shape checks, on each element as its shape's measure (measure.cpp)
// leaves it: zero lengths and areas, repeated nodes, inverted and poorly
// shaped elements, warped quads, misplaced mid-edge nodes, beams without a
// usable reference node, thicknesses, aspect, skew, taper and angles.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "pnmodel/lint/check.h"

namespace pngen::pnmodel::checks {

namespace {

constexpr double kHuge = std::numeric_limits<double>::max();

// Mid-edge nodes of a 10-node tetrahedron after its corners: edges 1-2, 2-3, 3-1, 1-4, 2-4, 3-4.
constexpr int kTetEdge[6][2] = {{0, 1}, {1, 2}, {2, 0}, {0, 3}, {1, 3}, {2, 3}};
const char* const kTetEdgeName[6] = {"1-2", "2-3", "3-1", "1-4", "2-4", "3-4"};

/// A tetrahedron that repeats a corner, is inverted or flat.
bool tet_inverted(const ElementView& v) { return v.repeated || v.sj <= 0 || v.sj >= kHuge; }

/// An element of the line, quad or tetrahedron checks once it is measured and readable.
bool line_measured(const ElementView& v) { return v.shape == Shape::Line && v.refs_ok; }

}  // namespace

// ---- lines -----------------------------------------------------------------------

void beam_ref_missing(const CheckInfo& c, ElementScope& s) {
  // A beam: its third node gives its local axes.
  if (!s.v.row->has_slot(Slot::Reference) || s.v.r.ref[0] != 0) return;
  s.add(c, {}, "the beam has no reference node (third node 0): its local axes are undefined");
}

void beam_ref_axis(const CheckInfo& c, ElementScope& s) {
  const ElementView& v = s.v;
  const std::int64_t k = v.r.ref[0];
  if (!line_measured(v) || !v.row->has_slot(Slot::Reference) || k == 0 || !s.m.valid(k) || !(v.measure > s.m.tol))
    return;
  const double len = v.measure;
  const double d = norm(cross(s.m.at(k) - v.a, v.b - v.a)) / len;
  const double lim = s.m.limit(c);
  if (d <= lim * len)
    s.add(c, {k},
          "reference node " + std::to_string(k) + " lies on the beam's axis (" + fmt(d / len) +
              " beam lengths from it, limit " + fmt(lim) + "): the beam's local axes are undefined",
          d / len, lim);
}

namespace {

/// A line element of kind `kind` whose ends are within tol of each other.
void zero_length_of(const CheckInfo& c, ElementScope& s, LineKind kind) {
  const ElementView& v = s.v;
  if (!line_measured(v) || v.row->line != kind || !(v.measure <= s.m.tol)) return;
  const std::int64_t a = v.r.n[0], b = v.r.n[1];
  const double len = v.measure;
  const std::string what =
      a == b ? "both ends are node " + std::to_string(a)
             : "nodes " + std::to_string(a) + " and " + std::to_string(b) + " are " + fmt(len) + " apart";
  const char* tail = kind == LineKind::Gap    ? "; the gap's direction is taken from its nodes, so it has none"
                     : kind == LineKind::Link ? "; a link between coincident nodes ties them, which may be meant"
                                              : "; it has no direction and no stiffness";
  s.add(c, {a, b}, std::string("zero-length ") + v.row->noun + ": " + what + " (limit " + fmt(s.m.tol) + ")" + tail,
        len, s.m.tol);
}

}  // namespace

void zero_length(const CheckInfo& c, ElementScope& s) {
  // Every line kind but gaps and links: members, and a kind the table may add.
  const LineKind kind = s.v.row->line;
  if (kind != LineKind::Gap && kind != LineKind::Link) zero_length_of(c, s, kind);
}
void zero_length_gap(const CheckInfo& c, ElementScope& s) { zero_length_of(c, s, LineKind::Gap); }
void zero_length_link(const CheckInfo& c, ElementScope& s) { zero_length_of(c, s, LineKind::Link); }

// ---- quads -----------------------------------------------------------------------

namespace {

/// A quad that could be measured: its nodes readable, three distinct corners or more.
bool quad_measured(const ElementView& v) { return v.shape == Shape::Quad && v.refs_ok && v.nkeep >= 3; }

std::string kind_of(const ElementView& v) { return std::string("the ") + v.row->noun; }

}  // namespace

namespace {

/// For each corner of a brick, the first corner with the same node.
using Collapse = std::array<std::uint8_t, 8>;

Collapse collapse_of(const Rec& r) {
  Collapse c{};
  for (std::uint8_t k = 0; k < 8; ++k) {
    c[k] = k;
    for (std::uint8_t i = 0; i < k; ++i)
      if (r.n[i] == r.n[k]) {
        c[k] = c[i];
        break;
      }
  }
  return c;
}

/// The usual collapsed forms of a brick: a wedge (two opposite edges of a face, each to a
/// point), a pyramid (a face to a point) and a tetrahedron (a face to a point and an edge of
/// the opposite face too).
const std::vector<Collapse>& usual_collapses() {
  static const std::vector<Collapse> all = [] {
    constexpr int kFace[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
    constexpr int kOpposite[6] = {1, 0, 4, 5, 2, 3};
    auto form = [](std::initializer_list<std::initializer_list<int>> merged) {
      Rec r;
      for (int k = 0; k < 8; ++k) r.n[static_cast<std::size_t>(k)] = k + 1;
      for (const auto& m : merged)
        for (int k : m) r.n[static_cast<std::size_t>(k)] = *m.begin() + 1;
      return collapse_of(r);
    };
    std::vector<Collapse> out;
    for (int f = 0; f < 6; ++f) {
      const int* q = kFace[f];
      out.push_back(form({{q[0], q[1]}, {q[2], q[3]}}));
      out.push_back(form({{q[1], q[2]}, {q[3], q[0]}}));
      out.push_back(form({{q[0], q[1], q[2], q[3]}}));
      const int* o = kFace[kOpposite[f]];
      for (int e = 0; e < 4; ++e) out.push_back(form({{q[0], q[1], q[2], q[3]}, {o[e], o[(e + 1) % 4]}}));
    }
    return out;
  }();
  return all;
}

/// Whether a brick's repeated nodes make one of the usual collapsed forms.
bool usual_collapse(const Rec& r) {
  const Collapse c = collapse_of(r);
  for (const Collapse& u : usual_collapses())
    if (u == c) return true;
  return false;
}

/// "3 and 4", "3 and 4, 7 and 8", "1, 2 and 3": the positions that hold the same node.
std::string repeated_positions(const Rec& r, int corners) {
  std::string out;
  std::array<bool, 8> done{};
  for (int k = 0; k < corners; ++k) {
    if (done[static_cast<std::size_t>(k)]) continue;
    std::vector<int> same{k};
    for (int i = k + 1; i < corners; ++i)
      if (r.n[static_cast<std::size_t>(i)] == r.n[static_cast<std::size_t>(k)]) {
        same.push_back(i);
        done[static_cast<std::size_t>(i)] = true;
      }
    if (same.size() < 2) continue;
    if (!out.empty()) out += "; ";
    for (std::size_t j = 0; j < same.size(); ++j)
      out += (j == 0 ? "" : j + 1 == same.size() ? " and " : ", ") + std::to_string(same[j] + 1);
  }
  return out;
}

}  // namespace

void degenerate(const CheckInfo& c, ElementScope& s) {
  const ElementView& v = s.v;
  if (v.shape == Shape::Quad) {
    if (quad_measured(v) && v.nkeep == 3 && v.r.n[3] == v.r.n[2])
      s.add(c, {}, kind_of(v) + "'s node 4 repeats node 3: it is a triangle");
    return;
  }
  if (v.shape != Shape::Brick || !v.refs_ok || v.clean || v.distinct == 8 || v.measure <= 0 || !usual_collapse(v.r))
    return;
  const int d = v.distinct;
  const std::string shape = d == 6 ? "a wedge" : d == 5 ? "a pyramid" : "a tetrahedron";
  s.add(c, {},
        "the brick has " + std::to_string(d) + " distinct nodes: it is " + shape + " (volume " + fmt(v.measure) + ")");
}

void repeated_node(const CheckInfo& c, ElementScope& s) {
  const ElementView& v = s.v;
  if (v.shape == Shape::Brick) {
    if (!v.refs_ok || v.clean || v.distinct == 8 || usual_collapse(v.r)) return;
    s.add(c, {},
          "the brick's nodes " + repeated_positions(v.r, 8) + " are the same node (" + std::to_string(v.distinct) +
              " distinct): not one of the usual collapsed forms (a wedge: two opposite edges of a face each one "
              "node; a pyramid: a face one node; a tetrahedron: a face one node and an edge of the opposite face "
              "one more)");
    return;
  }
  if (!quad_measured(v) || v.nkeep != 3 || v.r.n[3] == v.r.n[2]) return;
  s.add(c, {},
        kind_of(v) + "'s nodes " + repeated_positions(v.r, 4) +
            " are the same node: a triangle, though not in the usual form (node 4 = node 3)");
}

void zero_area(const CheckInfo& c, ElementScope& s) {
  const ElementView& v = s.v;
  if (v.shape != Shape::Quad || !v.refs_ok) return;
  if (v.nkeep < 3) {
    s.add(c, {v.r.n[0], v.r.n[1], v.r.n[2], v.r.n[3]},
          kind_of(v) + " has only " + std::to_string(v.nkeep) + " distinct nodes: no area", 0, s.m.area_limit);
  } else if (!v.has_area) {
    // Four corners whose two halves (by the diagonal from the first) face opposite ways, each of
    // some size: the sides cross, and their areas cancel.
    std::string why;
    if (v.nkeep == 4) {
      const Vec3 n1 = cross(v.p[1] - v.p[0], v.p[2] - v.p[0]), n2 = cross(v.p[2] - v.p[0], v.p[3] - v.p[0]);
      const double least = s.m.area_limit * v.longest * v.longest;
      if (dot(n1, n2) < 0 && norm(n1) / 2 > least && norm(n2) / 2 > least)
        why = ": its sides cross (a bow tie), so its nodes do not run round it in order";
    }
    s.add(c, {},
          kind_of(v) + " has no area (" + fmt(v.measure) + ", limit " + fmt(s.m.area_limit) +
              " x longest edge squared)" + why,
          v.measure, s.m.area_limit * v.longest * v.longest);
  }
}

void negative_area(const CheckInfo& c, ElementScope& s) {
  const ElementView& v = s.v;
  if (!quad_measured(v) || !v.has_area || !v.row->plane || s.m.flat_axis < 0 || !(v.signed_area < 0)) return;
  const int a1 = (s.m.flat_axis + 1) % 3, a2 = (s.m.flat_axis + 2) % 3;
  const char* names[3] = {"x", "y", "z"};
  s.add(c, {},
        std::string("the nodes run clockwise in the ") + names[a1] + "-" + names[a2] + " plane (signed area " +
            fmt(v.signed_area) + ", limit > 0); whether this element type accepts that order is not known here",
        v.signed_area, 0.0);
}

void warped(const CheckInfo& c, ElementScope& s) {
  const ElementView& v = s.v;
  const double lim = s.m.limit(c);
  if (!quad_measured(v) || !v.has_area || v.nkeep != 4 || !(v.warp > lim)) return;
  s.add(c, {}, "the corners are out of one plane: warping " + fmt(v.warp) + " degrees, limit " + fmt(lim), v.warp, lim);
}

void element_thickness(const CheckInfo& c, ElementScope& s) {
  const ElementView& v = s.v;
  if (!quad_measured(v) || !v.has_area) return;
  const ElementType& use = *v.row;
  const bool needs = use.thin || (use.plane_stress >= 0 && s.m.cur.npar[4] == use.plane_stress);
  if (needs && !(v.r.thick > 0)) s.add(c, {}, "thickness " + fmt(v.r.thick) + ", limit > 0", v.r.thick, 0.0);
}

// ---- solids and quads: the scaled Jacobian ---------------------------------------------

void inverted(const CheckInfo& c, ElementScope& s) {
  const ElementView& v = s.v;
  if (!v.refs_ok || v.clean) return;
  const double vol = v.measure, sj = v.sj;
  switch (v.shape) {
    case Shape::Quad:
      if (quad_measured(v) && v.has_area && v.nkeep == 4 && sj <= 0)
        s.add(c, {}, kind_of(v) + " is folded or not convex: scaled Jacobian " + fmt(sj) + ", limit > 0", sj, 0.0);
      return;
    case Shape::Brick:
      if (v.distinct < 8) {
        if (vol <= 0)
          s.add(c, {},
                "the brick has repeated nodes (" + std::to_string(v.distinct) + " distinct) and volume " + fmt(vol) +
                    ", limit > 0",
                vol, 0.0);
      } else if (v.sj_known && (sj <= 0 || vol <= 0 || sj >= kHuge)) {
        s.add(c, {},
              std::string(vol <= 0 ? "the brick is inverted" : "the brick is folded") + ": scaled Jacobian " +
                  (sj >= kHuge ? std::string("undefined (an edge of zero length)") : fmt(sj)) + ", limit > 0 (volume " +
                  fmt(vol) + ")",
              sj, 0.0);
      }
      return;
    case Shape::Tetra10:
      if (tet_inverted(v))
        s.add(c, {},
              std::string(v.repeated ? "the tetrahedron repeats a corner node"
                          : vol < 0  ? "the tetrahedron is inverted"
                                     : "the tetrahedron is flat") +
                  ": scaled Jacobian " + (sj >= kHuge ? std::string("undefined") : fmt(sj)) + ", limit > 0 (volume " +
                  fmt(vol) + ")",
              v.repeated || sj >= kHuge ? 0.0 : sj, 0.0);
      return;
    case Shape::None:
    case Shape::Vertex:
    case Shape::Line: return;
  }
}

void poor_shape(const CheckInfo& c, ElementScope& s) {
  const ElementView& v = s.v;
  if (!v.refs_ok || v.clean || !v.sj_known) return;
  const double sj = v.sj, q = s.m.poor;
  bool poor = false;
  switch (v.shape) {
    case Shape::Quad: poor = v.has_area && (v.nkeep == 3 || sj > 0) && sj < q; break;
    case Shape::Brick: poor = !(sj <= 0 || v.measure <= 0 || sj >= kHuge) && sj < q; break;
    case Shape::Tetra10: poor = !tet_inverted(v) && sj < q; break;
    case Shape::None:
    case Shape::Vertex:
    case Shape::Line: return;
  }
  if (!poor) return;
  // The further below the limit, the worse: a warning below a hundredth of it, an error below a
  // ten-thousandth (an element so flat that its stiffness is all but singular).
  const Severity level = sj < q * 1e-4 ? Severity::Error : sj < q * 1e-2 ? Severity::Warning : Severity::Note;
  s.add_as(level, c, {},
           "scaled Jacobian " + fmt(sj) + ", below " + fmt(q) +
               (level == Severity::Error     ? " (below 1/10000 of it: the element is all but flat)"
                : level == Severity::Warning ? " (below 1/100 of it)"
                                             : ""),
           sj, q);
}

// ---- shape measures beyond the scaled Jacobian ------------------------------------------

namespace {

/// What a shape's measure is called in ParaView's Mesh Quality filter, for an aspect ratio.
const char* aspect_name(const ElementView& v) { return v.shape == Shape::Brick ? "Max Edge Ratio" : "Aspect Ratio"; }

/// "the triangle", "the shell" ...: a quad of three distinct corners is a triangle.
std::string shape_noun(const ElementView& v) {
  return v.shape == Shape::Quad && v.nkeep == 3 ? std::string("the triangle") : std::string("the ") + v.row->noun;
}

}  // namespace

void aspect_ratio(const CheckInfo& c, ElementScope& s) {
  const ElementView& v = s.v;
  const double lim = s.m.limit(c);
  if (!v.shaped || !(v.aspect > lim)) return;
  s.add(c, {},
        shape_noun(v) + " is stretched: aspect ratio " +
            (v.aspect >= kHuge ? std::string("undefined") : fmt(v.aspect)) + " (" + aspect_name(v) +
            " in ParaView's Mesh Quality), limit " + fmt(lim),
        v.aspect, lim);
}

void skew(const CheckInfo& c, ElementScope& s) {
  const ElementView& v = s.v;
  const double lim = s.m.limit(c);
  if (!v.shaped || (v.shape == Shape::Quad && v.nkeep != 4) || !(v.skew > lim)) return;
  s.add(c, {},
        shape_noun(v) + " is skewed: skew " + fmt(v.skew) + " (the |cosine| between its principal axes), limit " +
            fmt(lim),
        v.skew, lim);
}

void taper(const CheckInfo& c, ElementScope& s) {
  const ElementView& v = s.v;
  const double lim = s.m.limit(c);
  if (!v.shaped || (v.shape == Shape::Quad && v.nkeep != 4) || !(v.taper > lim)) return;
  s.add(c, {},
        shape_noun(v) + " is tapered: taper " + fmt(v.taper) +
            " (its cross derivative over the shorter principal axis), limit " + fmt(lim),
        v.taper, lim);
}

void min_angle(const CheckInfo& c, ElementScope& s) {
  const ElementView& v = s.v;
  if (!v.shaped) return;
  // A tetrahedron's dihedral angles run smaller than a face's corner angles: half the limit.
  const bool tet = v.shape == Shape::Tetra10;
  const double lim = tet ? s.m.limit(c) / 2 : s.m.limit(c);
  if (!(v.min_angle < lim)) return;
  s.add(c, {},
        shape_noun(v) + (tet ? "'s smallest dihedral angle is " : "'s smallest angle is ") + fmt(v.min_angle) +
            " degrees, limit " + fmt(lim),
        v.min_angle, lim);
}

void max_angle(const CheckInfo& c, ElementScope& s) {
  const ElementView& v = s.v;
  const double lim = s.m.limit(c);
  if (!v.shaped || v.shape != Shape::Quad || !(v.max_angle > lim)) return;
  s.add(c, {}, shape_noun(v) + "'s largest angle is " + fmt(v.max_angle) + " degrees, limit " + fmt(lim), v.max_angle,
        lim);
}

// ---- 10-node tetrahedra -------------------------------------------------------------

namespace {

/// Where each mid-edge node of a 10-node tetrahedron stands: its distance from each edge's
/// midpoint, and the edge whose midpoint is nearest.
struct MidFit {
  double d[6][6];  ///< d[s][k]: from mid-edge node s to the midpoint of edge k
  double len[6];   ///< the edges' lengths
  int nearest[6];
  MidFit(const std::array<Vec3, 10>& p) {
    Vec3 mid[6];
    for (int k = 0; k < 6; ++k) {
      const Vec3 a = p[static_cast<std::size_t>(kTetEdge[k][0])], b = p[static_cast<std::size_t>(kTetEdge[k][1])];
      mid[k] = 0.5 * (a + b);
      len[k] = norm(b - a);
    }
    for (int s = 0; s < 6; ++s) {
      for (int k = 0; k < 6; ++k) d[s][k] = norm(p[static_cast<std::size_t>(4 + s)] - mid[k]);
      nearest[s] = s;
      for (int k = 0; k < 6; ++k)
        if (d[s][k] < d[s][nearest[s]]) nearest[s] = k;
    }
  }
  /// The offset of node s from its own edge's midpoint, in edge lengths.
  double offset(int s) const {
    return len[s] > 0 ? d[s][s] / len[s] : (d[s][s] > 0 ? std::numeric_limits<double>::infinity() : 0.0);
  }
  /// Node s is clearly nearer another edge's midpoint: less than half as far from it.
  bool elsewhere(int s) const { return nearest[s] != s && d[s][s] > 2 * d[s][nearest[s]]; }
};

/// Which order of the edges the mid-edge nodes fit, each the edge whose midpoint is nearest, in words.
std::string fitting_order(const MidFit& f) {
  bool all = true;
  for (int s = 0; s < 6 && all; ++s)
    for (int u = s + 1; u < 6; ++u) all = all && f.nearest[s] != f.nearest[u];
  if (!all) return "; no common order of the mid-edge nodes fits";
  static constexpr int kSwapLast[6] = {0, 1, 2, 3, 5, 4};
  if (std::equal(f.nearest, f.nearest + 6, kSwapLast))
    return "; they fit gmsh's order, the last two mid-edge nodes swapped (edges 1-4, 3-4, 2-4): the expected "
           "order is 1-2, 2-3, 3-1, 1-4, 2-4, 3-4";
  std::string order = "; they fit the edges ";
  for (int s = 0; s < 6; ++s) order += std::string(s ? ", " : "") + kTetEdgeName[f.nearest[s]];
  return order + " in slot order 5 to 10, where 1-2, 2-3, 3-1, 1-4, 2-4, 3-4 is expected";
}

}  // namespace

void midside(const CheckInfo& c, ElementScope& s) {
  const ElementView& v = s.v;
  if (v.shape != Shape::Tetra10 || !v.refs_ok || v.mids != 6 || tet_inverted(v)) return;
  const double lim = s.m.limit(c);
  std::array<Vec3, 10> p;
  for (int k = 0; k < 10; ++k) p[static_cast<std::size_t>(k)] = s.m.at(v.r.n[static_cast<std::size_t>(k)]);
  const MidFit fit(p);
  // The worst of the nodes that stand nearer another edge, or far from their own.
  int worst = -1;
  for (int k = 0; k < 6; ++k)
    if ((fit.elsewhere(k) || fit.offset(k) > lim) && (worst < 0 || fit.offset(k) > fit.offset(worst))) worst = k;
  if (worst < 0) return;
  const std::int64_t node = v.r.n[static_cast<std::size_t>(4 + worst)];
  const int near = fit.nearest[worst];
  const double other = fit.len[worst] > 0 ? fit.d[worst][near] / fit.len[worst] : 0.0;
  const std::string where = fit.elsewhere(worst) ? ", and " + fmt(other) + " from that of edge " + kTetEdgeName[near]
                                                 : " (limit " + fmt(lim) + ")";
  s.add(c, {node},
        "mid-edge node " + std::to_string(5 + worst) + " (node " + std::to_string(node) + ") is " +
            fmt(fit.offset(worst)) + " edge lengths from the midpoint of edge " + kTetEdgeName[worst] + where +
            fitting_order(fit),
        fit.offset(worst), fit.elsewhere(worst) ? other : lim);
}

}  // namespace pngen::pnmodel::checks
