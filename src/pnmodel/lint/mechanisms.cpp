// The mechanism checks: whether the elements and supports at each node hold
// every direction the model uses. Trusses in one plane or on one line, beam
// ends that all release a rotation, and beams and shells that the rest of the
// model holds only at one point or along one line leave a direction free.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pnmodel/lint/check.h"

namespace pngen::pnmodel::checks {
namespace {

/// The directions the elements at a node give it stiffness in, as sums of e e^T: translations
/// and rotations (in the coordinates).
struct Span {
  double t[3][3] = {}, r[3][3] = {};
  const char* noun = "";
  static void add(double (&m)[3][3], Vec3 e) {
    const double v[3] = {e.x, e.y, e.z};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) m[i][j] += v[i] * v[j];
  }
  static void add_plane(double (&m)[3][3], Vec3 n) {
    const double v[3] = {n.x, n.y, n.z};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) m[i][j] += (i == j) - v[i] * v[j];
  }
};

Vec3 unit(Vec3 v) {
  const double l = norm(v);
  return l > 0 ? (1.0 / l) * v : Vec3{};
}

/// A beam's local axes at end i: x' along the beam, y' towards the reference node across it.
void beam_axes(const ModelState& m, const Rec& r, Vec3 (&ax)[3]) {
  const Vec3 a = m.at(r.n[0]), b = m.at(r.n[1]);
  ax[0] = unit(b - a);
  Vec3 toward = r.nref > 0 && m.valid(r.ref[0]) ? m.at(r.ref[0]) - a : Vec3{0, 0, 1};
  Vec3 y = toward - dot(toward, ax[0]) * ax[0];
  if (norm(y) < 1e-9 * std::max(norm(toward), 1e-300)) {  // no reference across the beam: any
    y = std::abs(ax[0].z) < 0.9 ? cross(Vec3{0, 0, 1}, ax[0]) : cross(Vec3{1, 0, 0}, ax[0]);
  }
  ax[1] = unit(y);
  ax[2] = cross(ax[0], ax[1]);
}

/// The directions of the model among `axes` (unit vectors of the coordinates) that the span
/// `m` plus the held coordinate axes `held` leave free: the eigenvectors of their sum, limited
/// to the model's axes, whose eigenvalues are all but 0.
std::vector<Vec3> free_of(const double (&span)[3][3], const bool (&needed)[3], const bool (&held)[3]) {
  int idx[3], k = 0;
  for (int a = 0; a < 3; ++a)
    if (needed[a]) idx[k++] = a;
  if (k == 0) return {};
  double a[6][6] = {}, val[6], vec[6][6];
  double top = 0;
  for (int i = 0; i < k; ++i)
    for (int j = 0; j < k; ++j) {
      a[i][j] = span[idx[i]][idx[j]] + (i == j && held[idx[i]] ? 1.0 : 0.0);
      if (i == j) top = std::max(top, a[i][j]);
    }
  eigen(k, a, val, vec);
  std::vector<Vec3> out;
  const double tol = 1e-8 * std::max(top, 1.0);
  for (int e = 0; e < k; ++e) {
    if (val[e] > tol) continue;
    double d[3] = {0, 0, 0};
    for (int i = 0; i < k; ++i) d[idx[i]] = vec[i][e];
    out.push_back({d[0], d[1], d[2]});
  }
  return out;
}

/// The translations the span holds: its rank.
int rank_of(const double (&span)[3][3]) {
  double a[6][6] = {}, val[6], vec[6][6];
  double top = 0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) a[i][j] = span[i][j], top = std::max(top, i == j ? span[i][j] : 0.0);
  eigen(3, a, val, vec);
  int rank = 0;
  for (int e = 0; e < 3; ++e) rank += val[e] > 1e-8 * std::max(top, 1.0);
  return rank;
}

}  // namespace

void find_mechanisms(ModelState& m) {
  if (!m.hold.looked) return;
  bool any = false;
  for (const char p : m.partial) any = any || p;
  if (!any) return;
  // The nodes the elements of the partial groups reach and do not hold in full: a span each.
  const auto nn = static_cast<std::size_t>(m.nn);
  Zeroed<std::uint32_t> at(nn + 1);
  std::vector<Span> spans;
  std::vector<std::uint32_t> nodes;
  auto span_of = [&](std::int64_t n) -> Span& {
    std::uint32_t& k = at[static_cast<std::size_t>(n)];
    if (k == 0) {
      spans.emplace_back();
      nodes.push_back(static_cast<std::uint32_t>(n));
      k = static_cast<std::uint32_t>(spans.size());
    }
    return spans[k - 1];
  };
  for (std::size_t g = 0; g < m.m.groups.size() && g < m.partial.size(); ++g) {
    if (!m.partial[g]) continue;
    const GroupInfo& gi = m.m.groups[g];
    const ElementType* row = element_type(gi.hdr.type);
    if (!row) continue;
    const RecReader read(*row, m.lng());
    if (!read) continue;
    for (std::int64_t e = 0; e < gi.elem_count; ++e) {
      const Rec r = read(m.b + gi.elem_offset + static_cast<std::size_t>(e) * gi.elem_size);
      bool ok = r.slots >= 2;
      for (int k = 0; k < std::min(r.slots, 4) && ok; ++k) ok = m.valid(r.n[static_cast<std::size_t>(k)]);
      if (!ok) continue;
      auto open = [&](std::int64_t n, std::uint8_t need) {
        const std::uint8_t f = m.flags(n);
        return !(f & kTie) && (f & need) != need;
      };
      if (row->holds == Holds::Axis) {
        const Vec3 a = unit(m.at(r.n[1]) - m.at(r.n[0]));
        for (int k = 0; k < 2; ++k)
          if (open(r.n[static_cast<std::size_t>(k)], kFullT)) {
            Span& sp = span_of(r.n[static_cast<std::size_t>(k)]);
            Span::add(sp.t, a);
            sp.noun = row->noun;
          }
      } else if (row->holds == Holds::Plane) {
        const Vec3 p0 = m.at(r.n[0]), p1 = m.at(r.n[1]), p2 = m.at(r.n[2]), p3 = m.at(r.n[3]);
        const Vec3 n = unit(cross(p2 - p0, p3 - p1));
        for (int k = 0; k < 4; ++k)
          if (open(r.n[static_cast<std::size_t>(k)], kFullT)) {
            Span& sp = span_of(r.n[static_cast<std::size_t>(k)]);
            Span::add_plane(sp.t, n);
            sp.noun = row->noun;
          }
      } else if (row->holds == Holds::All && (r.release[0] || r.release[1])) {
        Vec3 ax[3];
        beam_axes(m, r, ax);
        for (int k = 0; k < 2; ++k) {
          const std::uint8_t rel = r.release[k];
          const std::int64_t n = r.n[static_cast<std::size_t>(k)];
          if (!rel || !open(n, kFullT | kFullR)) continue;
          Span& sp = span_of(n);
          sp.noun = "beam end";
          for (int d = 0; d < 3; ++d) {
            if (!(rel & dof_bit(d))) Span::add(sp.t, ax[d]);
            if (!(rel & dof_bit(3 + d))) Span::add(sp.r, ax[d]);
          }
        }
      }
    }
  }
  // Each such node against the directions of the model: its supports and what slaves a
  // direction to another node hold it too; a full element there, all of it.
  for (std::size_t k = 0; k < spans.size(); ++k) {
    const std::int64_t n = nodes[k];
    const std::uint8_t f = m.flags(n);
    if (f & kTie) continue;
    std::uint8_t bc = m.bc[static_cast<std::size_t>(n - 1)];
    if (!m.slaved.empty()) bc |= m.slaved[static_cast<std::size_t>(n - 1)];
    if (f & kSupport) bc = 63;
    bool need_t[3] = {false, false, false}, held_t[3] = {false, false, false};
    bool need_r[3] = {false, false, false}, held_r[3] = {false, false, false};
    for (int d = 0; d < 3; ++d) {
      const int axis = m.axis_of[d];
      need_t[axis] = !(f & kFullT) && (m.dofs & dof_bit(d));
      held_t[axis] = (bc & dof_bit(d)) != 0;
      need_r[d] = (f & kRot) && !(f & kFullR) && (m.dofs & dof_bit(3 + d));
      held_r[d] = (bc & dof_bit(3 + d)) != 0;
    }
    ModelState::Mechanism mech;
    mech.node = static_cast<std::uint32_t>(n);
    mech.free_t = free_of(spans[k].t, need_t, held_t);
    mech.free_r = free_of(spans[k].r, need_r, held_r);
    if (mech.free_t.empty() && mech.free_r.empty()) continue;
    mech.rank_t = rank_of(spans[k].t);
    mech.noun = spans[k].noun;
    m.mechanisms.push_back(std::move(mech));
  }
  std::sort(m.mechanisms.begin(), m.mechanisms.end(),
            [](const ModelState::Mechanism& a, const ModelState::Mechanism& b) { return a.node < b.node; });
}

void find_turning_clusters(ModelState& m) {
  if (!(m.dofs & 0x07) || m.nn == 0) return;
  // Groups whose elements carry rotations and hold their nodes in full (beams, shells), and
  // groups of elements that hold translations only (solids, trusses, membranes, gaps).
  std::vector<std::size_t> turning, plain;
  for (std::size_t g = 0; g < m.m.groups.size(); ++g) {
    const ElementType* row = element_type(m.m.groups[g].hdr.type);
    if (!row || m.m.groups[g].elem_count <= 0) continue;
    if (row->holds == Holds::Ties) return;  // a rigid link or boundary element: left to the supports
    if (row->rotations && row->holds == Holds::All)
      turning.push_back(g);
    else if (!row->rotations && row->holds != Holds::Nothing)
      plain.push_back(g);
  }
  if (turning.empty() || plain.empty()) return;
  const auto nn = static_cast<std::size_t>(m.nn);
  std::vector<std::uint32_t> up(nn + 1, 0);  // 0: no turning element there; else the parent
  auto root = [&](std::uint32_t n) {
    while (up[n] != n) n = up[n] = up[up[n]];
    return n;
  };
  std::vector<std::uint8_t> state(nn + 1, 0);  // 1: released, 2: pinned by a plain element
  auto each = [&](const std::vector<std::size_t>& groups, auto&& fn) {
    for (const std::size_t g : groups) {
      const GroupInfo& gi = m.m.groups[g];
      const RecReader read(*element_type(gi.hdr.type), m.lng());
      if (!read) continue;
      for (std::int64_t e = 0; e < gi.elem_count; ++e)
        fn(g, e, read(m.b + gi.elem_offset + static_cast<std::size_t>(e) * gi.elem_size));
    }
  };
  each(turning, [&](std::size_t, std::int64_t, const Rec& r) {
    std::uint32_t first = 0;
    for (int k = 0; k < r.slots; ++k) {
      const std::int64_t v = r.n[static_cast<std::size_t>(k)];
      if (!m.valid(v)) continue;
      auto n = static_cast<std::uint32_t>(v);
      if (up[n] == 0) up[n] = n;
      if (r.release[0] || r.release[1]) state[n] |= 1;
      if (first == 0)
        first = n;
      else if (root(n) != root(first))
        up[root(n)] = root(first);
    }
  });
  // A cluster is held when a node of it has a rotation held, or a support, tie or release there.
  std::vector<std::uint8_t> held(nn + 1, 0);
  for (std::uint32_t n = 1; n <= nn; ++n) {
    if (up[n] == 0) continue;
    std::uint8_t bc = m.bc[n - 1];
    if (!m.slaved.empty()) bc |= m.slaved[n - 1];
    if ((bc & 0x07) || (m.flags(n) & (kSupport | kTie)) || (state[n] & 1)) held[root(n)] = 1;
  }
  bool any = false;
  for (std::uint32_t n = 1; n <= nn && !any; ++n) any = up[n] != 0 && !held[root(n)];
  if (!any) return;
  each(plain, [&](std::size_t, std::int64_t, const Rec& r) {
    for (int k = 0; k < r.slots; ++k) {
      const std::int64_t v = r.n[static_cast<std::size_t>(k)];
      if (m.valid(v) && up[static_cast<std::size_t>(v)] != 0) state[static_cast<std::size_t>(v)] |= 2;
    }
  });
  // The points at which the rest holds each cluster: nodes a plain element shares, and nodes
  // held in a translation. Those on one point or one line leave it free to turn.
  auto pinned = [&](std::uint32_t n) {
    std::uint8_t bc = m.bc[n - 1];
    if (!m.slaved.empty()) bc |= m.slaved[n - 1];
    return (state[n] & 2) || (bc & 0x38);
  };
  std::vector<std::uint32_t> p0(nn + 1, 0), p1(nn + 1, 0), pins(nn + 1, 0), touched(nn + 1, 0);
  for (std::uint32_t n = 1; n <= nn; ++n) {
    if (up[n] == 0 || !pinned(n)) continue;
    const std::uint32_t c = root(n);
    if (held[c]) continue;
    if (state[n] & 2) touched[c] = 1;
    ++pins[c];
    if (p0[c] == 0) p0[c] = n;
    if (p1[c] == 0 || norm2(m.at(n) - m.at(p0[c])) > norm2(m.at(p1[c]) - m.at(p0[c]))) p1[c] = n;
  }
  const double tol = 1e-6 * std::max(m.diag, 1e-300);
  std::vector<double> off(nn + 1, 0);
  for (std::uint32_t n = 1; n <= nn; ++n) {
    if (up[n] == 0 || !pinned(n)) continue;
    const std::uint32_t c = root(n);
    if (held[c] || !touched[c]) continue;
    const Vec3 a = m.at(p0[c]), d = m.at(p1[c]) - a;
    const double l = norm(d);
    const double dist = l <= tol ? norm(m.at(n) - a) : norm(cross(m.at(n) - a, d)) / l;
    off[c] = std::max(off[c], dist);
  }
  std::vector<std::int64_t> elements(nn + 1, 0), where_g(nn + 1, -1), where_e(nn + 1, -1);
  each(turning, [&](std::size_t g, std::int64_t e, const Rec& r) {
    for (int k = 0; k < r.slots; ++k) {
      const std::int64_t v = r.n[static_cast<std::size_t>(k)];
      if (!m.valid(v)) continue;
      const std::uint32_t c = root(static_cast<std::uint32_t>(v));
      if (!elements[c]++) where_g[c] = static_cast<std::int64_t>(g), where_e[c] = e;
      break;
    }
  });
  for (std::uint32_t c = 1; c <= nn; ++c) {
    if (up[c] != c || held[c] || !touched[c] || off[c] > tol) continue;
    const Vec3 a = m.at(p0[c]), d = m.at(p1[c]) - a;
    const bool point = norm(d) <= tol;
    // About a line, the turn is one of the model's directions only when it has all three rotations.
    if (!point && (m.dofs & 0x07) != 0x07) continue;
    const bool one = elements[c] == 1;
    std::string text = "the " + std::to_string(elements[c]) + (one ? " beam or shell" : " beams and shells") +
                       " from group " + std::to_string(where_g[c] + 1) + " element " + std::to_string(where_e[c] + 1) +
                       (one ? " is" : " are") + " held only at ";
    if (point)
      text += "node " + std::to_string(p0[c]) +
              " (by elements without rotations or by a translation support): " + (one ? "it" : "they") +
              " can turn about every axis through the node";
    else
      text += std::to_string(pins[c]) + " nodes on one line, from node " + std::to_string(p0[c]) + " to node " +
              std::to_string(p1[c]) +
              " (by elements without rotations or by translation supports): " + (one ? "it" : "they") +
              " can turn about that line, along " + direction(unit(d));
    text += std::string(", and no support holds a rotation of ") + (one ? "it: its" : "them: their") +
            " stiffness is singular";
    ModelState::Mechanism mech;
    mech.node = p0[c];
    mech.text = std::move(text);
    m.mechanisms.push_back(std::move(mech));
  }
  std::stable_sort(m.mechanisms.begin(), m.mechanisms.end(),
                   [](const ModelState::Mechanism& a, const ModelState::Mechanism& b) { return a.node < b.node; });
}

void mechanism(const CheckInfo& c, ModelScope& s) {
  ModelState& m = s.m;
  for (const ModelState::Mechanism& mech : m.mechanisms) {
    if (!s.wants(c)) {
      s.count(c);
      continue;
    }
    if (!mech.text.empty()) {
      s.add(c, {static_cast<std::int64_t>(mech.node)}, mech.text + m.axes_note, 3.0, 0.0);
      continue;
    }
    auto dirs = [&](const std::vector<Vec3>& v) {
      std::string t;
      for (std::size_t i = 0; i < v.size(); ++i)
        t += (i == 0 ? "" : i + 1 == v.size() ? " and " : ", ") + direction(v[i]);
      return t;
    };
    const std::string nouns = std::string(mech.noun) + (std::string_view(mech.noun).ends_with("s") ? "es" : "s");
    std::string text = "node " + std::to_string(mech.node) + " is free ";
    if (!mech.free_t.empty()) {
      const std::string why = mech.rank_t == 0   ? "nothing there holds it"
                              : mech.rank_t == 1 ? "its " + nouns + " all lie along one line"
                                                 : "its " + nouns + " all lie in one plane";
      text += "along " + dirs(mech.free_t) + " (" + why + ", and no support holds it so)";
    }
    if (!mech.free_r.empty())
      text += std::string(mech.free_t.empty() ? "" : ", and ") + "to turn about " + dirs(mech.free_r) +
              " (the beam ends there release it, and nothing else holds it)";
    text += ": its stiffness is singular";
    s.add(c, {static_cast<std::int64_t>(mech.node)}, text + m.axes_note,
          static_cast<double>(mech.free_t.size() + mech.free_r.size()), 0.0);
  }
}

}  // namespace pngen::pnmodel::checks
