// The support checks: whether the restraints and boundary elements hold
// the model. The directions held at each node are summed into the rigid-body
// motions they see; the motions the model can make and the supports leave
// free are the null space of those sums, as far as the model's nodes see it.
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

/// The points at which one direction is seen (or held): their count and
/// first and second moments, from which the sums of r r^T over the rows
/// r = (e_a, p x e_a) of a translation, or (0, e_a) of a rotation, follow.
struct Moments {
  double n = 0, s[3] = {0, 0, 0}, q[3][3] = {};
  void add(const Vec3& p) {
    const double c[3] = {p.x, p.y, p.z};
    n += 1;
    for (int i = 0; i < 3; ++i) {
      s[i] += c[i];
      for (int j = 0; j < 3; ++j) q[i][j] += c[i] * c[j];
    }
  }
  /// Adds the points of `o`.
  void add(const Moments& o) {
    n += o.n;
    for (int i = 0; i < 3; ++i) {
      s[i] += o.s[i];
      for (int j = 0; j < 3; ++j) q[i][j] += o.q[i][j];
    }
  }
};

/// Sums of r r^T: the rigid-body motions (t, w) that a set of directions at points sees.
struct Motions {
  double m[6][6] = {};
  /// Adds direction d (0..5: x, y, z translation, x, y, z rotation) at the points of `mo`.
  void add(int d, const Moments& mo) {
    if (mo.n == 0) return;
    if (d >= 3) {
      m[d][d] += mo.n;
      return;
    }
    // p x e_d = C p, C's column k being e_k x e_d.
    double c[3][3] = {};
    for (int k = 0; k < 3; ++k) {
      const Vec3 ek{k == 0 ? 1.0 : 0.0, k == 1 ? 1.0 : 0.0, k == 2 ? 1.0 : 0.0};
      const Vec3 ed{d == 0 ? 1.0 : 0.0, d == 1 ? 1.0 : 0.0, d == 2 ? 1.0 : 0.0};
      const Vec3 col = cross(ek, ed);
      c[0][k] = col.x, c[1][k] = col.y, c[2][k] = col.z;
    }
    m[d][d] += mo.n;
    for (int i = 0; i < 3; ++i) {
      double cs = 0;
      for (int k = 0; k < 3; ++k) cs += c[i][k] * mo.s[k];
      m[d][3 + i] += cs;
      m[3 + i][d] += cs;
      for (int j = 0; j < 3; ++j) {
        double cqc = 0;
        for (int k = 0; k < 3; ++k)
          for (int l = 0; l < 3; ++l) cqc += c[i][k] * mo.q[k][l] * c[j][l];
        m[3 + i][3 + j] += cqc;
      }
    }
  }
};

/// One Jacobi rotation of rows and columns p and q of `a`, kept in `vec`.
void rotate(int n, double a[6][6], double vec[6][6], int p, int q) {
  const double theta = (a[q][q] - a[p][p]) / (2 * a[p][q]);
  const double t = (theta >= 0 ? 1 : -1) / (std::abs(theta) + std::sqrt(theta * theta + 1));
  const double c = 1 / std::sqrt(t * t + 1), s = t * c;
  for (int k = 0; k < n; ++k) {
    const double akp = a[k][p], akq = a[k][q];
    a[k][p] = c * akp - s * akq;
    a[k][q] = s * akp + c * akq;
  }
  for (int k = 0; k < n; ++k) {
    const double apk = a[p][k], aqk = a[q][k];
    a[p][k] = c * apk - s * aqk;
    a[q][k] = s * apk + c * aqk;
  }
  for (int k = 0; k < n; ++k) {
    const double vkp = vec[k][p], vkq = vec[k][q];
    vec[k][p] = c * vkp - s * vkq;
    vec[k][q] = s * vkp + c * vkq;
  }
}

}  // namespace

/// Eigenvalues (ascending) and eigenvectors (columns) of a symmetric n x n matrix, by Jacobi rotations.
void eigen(int n, double a[6][6], double val[6], double vec[6][6]) {
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) vec[i][j] = i == j;
  for (int sweep = 0; sweep < 60; ++sweep) {
    double off = 0;
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j) off += a[i][j] * a[i][j];
    if (off < 1e-300) break;
    for (int p = 0; p < n; ++p)
      for (int q = p + 1; q < n; ++q)
        if (std::abs(a[p][q]) >= 1e-300) rotate(n, a, vec, p, q);
  }
  int idx[6] = {0, 1, 2, 3, 4, 5};
  for (int i = 1; i < n; ++i)  // insertion sort by eigenvalue
    for (int j = i; j > 0 && a[idx[j]][idx[j]] < a[idx[j - 1]][idx[j - 1]]; --j) std::swap(idx[j], idx[j - 1]);
  double v2[6][6];
  for (int k = 0; k < n; ++k) {
    val[k] = a[idx[k]][idx[k]];
    for (int i = 0; i < n; ++i) v2[i][k] = vec[i][idx[k]];
  }
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < n; ++k) vec[i][k] = v2[i][k];
}

namespace {

/// "(x, y, z)". Built by appending: GCC's -Wrestrict misreads chains of concatenations.
std::string point_text(Vec3 p) {
  std::string s = "(";
  s.append(fmt(p.x)).append(", ").append(fmt(p.y)).append(", ").append(fmt(p.z)).append(")");
  return s;
}

}  // namespace

std::string direction(Vec3 v) {
  const double l = norm(v);
  v = (1.0 / l) * v;
  const double a[3] = {v.x, v.y, v.z};
  for (int k = 0; k < 3; ++k)
    if (std::abs(a[k]) > 0.9999) return kDof[k];
  return point_text({std::round(v.x * 1e4) / 1e4, std::round(v.y * 1e4) / 1e4, std::round(v.z * 1e4) / 1e4});
}

namespace {

/// What is far below the model's size is 0: rounding leaves traces of the centring.
Vec3 cleaned(Vec3 p, double tiny) {
  for (double* v : {&p.x, &p.y, &p.z})
    if (std::abs(*v) < tiny) *v = 0;
  return p;
}

/// The free motion q = (t, w) of the centred coordinates scaled by s.
FreeMotion motion_of(const ModelState& m, const double q[6], Vec3 c, double s) {
  const Vec3 t{q[0], q[1], q[2]}, w{q[3], q[4], q[5]};
  FreeMotion f;
  if (norm(w) < 1e-6 * norm(t)) {
    f.dir = m.unmapped(t);
    return f;
  }
  // u(p) = t + w x p: a rotation about the axis through a = (w x t) / |w|^2 (screw part ignored).
  const Vec3 a = (1.0 / norm2(w)) * cross(w, t);
  f.rotation = true;
  f.dir = m.unmapped(w);
  f.through = cleaned(m.unmapped(m.mapped(c) + (1.0 / s) * a), 1e-9 / s);
  return f;
}

std::string describe_motion(const FreeMotion& f) {
  if (!f.rotation) return "translation along " + direction(f.dir);
  return "rotation about an axis along " + direction(f.dir) + " through " + point_text(f.through);
}

/// The point that two or more free rotations' axes all pass through, when they do (within
/// `tiny`); false when they do not or a motion is a translation.
bool common_point(const std::vector<FreeMotion>& modes, double tiny, Vec3& p) {
  if (modes.size() < 2) return false;
  // The point nearest to every axis: sum (I - u u^T) p = sum (I - u u^T) a, by Cramer's rule.
  double a[3][3] = {}, r[3] = {0, 0, 0};
  for (const FreeMotion& f : modes) {
    if (!f.rotation) return false;
    const Vec3 u = (1.0 / norm(f.dir)) * f.dir;
    const double uu[3] = {u.x, u.y, u.z}, pt[3] = {f.through.x, f.through.y, f.through.z};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        const double pij = (i == j) - uu[i] * uu[j];
        a[i][j] += pij;
        r[i] += pij * pt[j];
      }
  }
  auto det = [](const double(&x)[3][3]) {
    return x[0][0] * (x[1][1] * x[2][2] - x[1][2] * x[2][1]) - x[0][1] * (x[1][0] * x[2][2] - x[1][2] * x[2][0]) +
           x[0][2] * (x[1][0] * x[2][1] - x[1][1] * x[2][0]);
  };
  const double d = det(a);
  if (std::abs(d) < 1e-9) return false;  // parallel axes: no one point
  double c[3];
  for (int k = 0; k < 3; ++k) {
    double x[3][3];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) x[i][j] = j == k ? r[i] : a[i][j];
    c[k] = det(x) / d;
  }
  p = cleaned({c[0], c[1], c[2]}, tiny);
  for (const FreeMotion& f : modes) {
    const Vec3 u = (1.0 / norm(f.dir)) * f.dir;
    if (norm(cross(p - f.through, u)) > tiny) return false;
  }
  return true;
}

}  // namespace

/// A thermal or electrostatic model: its supports are fixed values.
bool field_model(const ModelState& m) {
  const std::int32_t ndyn = m.hdr.ndyn;
  return m.field || ndyn == 10 || ndyn == 11 || ndyn == 40 || ndyn == 41;
}

namespace {

/// What the directions held see of one part: the sums over the nodes of it.
struct SupportSums {
  Motions seen, held;
  Vec3 c;          ///< the centre the coordinates are taken from
  double s = 1.0;  ///< and their scale, so that rotations and translations weigh alike
};

/// The points of one part, as the sums gather them node by node: where translations are seen
/// (every node), where rotations are (the nodes whose elements carry them), where each
/// direction is held; and the part's nodes and box.
struct PartSums {
  Moments seen_t, seen_r, held_at[6];
  std::int64_t nodes = 0, held_nodes = 0, held_node = 0;
  double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
  bool boxed = false;
  void add(const PartSums& o) {
    seen_t.add(o.seen_t), seen_r.add(o.seen_r);
    for (int d = 0; d < 6; ++d) held_at[d].add(o.held_at[d]);
    if (o.held_nodes && held_nodes == 0) held_node = o.held_node;
    held_nodes += o.held_nodes;
    nodes += o.nodes;
    for (int k = 0; k < 3 && o.boxed; ++k) {
      lo[k] = boxed ? std::min(lo[k], o.lo[k]) : o.lo[k];
      hi[k] = boxed ? std::max(hi[k], o.hi[k]) : o.hi[k];
    }
    boxed = boxed || o.boxed;
  }
};

/// Where the sums are taken from: centred and scaled by the bulk of the nodes (a node far out
/// would drown the others').
SupportSums frame_of(const ModelState& m) {
  SupportSums out;
  const bool bulk = m.bulk_diag > 0;
  const double* lo = bulk ? m.bulk_lo : m.rep.box_min;
  const double* hi = bulk ? m.bulk_hi : m.rep.box_max;
  out.c = {0.5 * (lo[0] + hi[0]), 0.5 * (lo[1] + hi[1]), 0.5 * (lo[2] + hi[2])};
  const double size = bulk ? m.bulk_diag : m.diag;
  out.s = size > 0 ? 2.0 / size : 1.0;
  return out;
}

/// Adds node i (1-based, used by the elements) to the sums of its part.
void add_node(const ModelState& m, const SupportSums& frame, std::size_t i, PartSums& part) {
  const auto n = static_cast<std::int64_t>(i);
  const Vec3 at = m.at(n);
  if (std::isfinite(at.x + at.y + at.z)) {
    const double c[3] = {at.x, at.y, at.z};
    for (int k = 0; k < 3; ++k) {
      part.lo[k] = part.boxed ? std::min(part.lo[k], c[k]) : c[k];
      part.hi[k] = part.boxed ? std::max(part.hi[k], c[k]) : c[k];
    }
    part.boxed = true;
  }
  ++part.nodes;
  if (m.is_far(n)) return;
  const Vec3 p = m.mapped(frame.s * (at - frame.c));
  if (!std::isfinite(p.x + p.y + p.z)) return;
  const std::uint8_t f = m.flags(n);
  part.seen_t.add(p);
  // A rotation is seen, and held, only where an element carries rotations or a rigid link
  // ties them.
  const bool turns = (f & (kRot | kTie)) != 0;
  if (turns) part.seen_r.add(p);
  const std::uint8_t dofs = turns ? m.dofs : static_cast<std::uint8_t>(m.dofs & 0x38);
  const std::uint8_t bc = (f & kSupport) ? dofs : static_cast<std::uint8_t>(m.bc[i - 1] & dofs);
  if (!bc) return;
  if (part.held_nodes++ == 0) part.held_node = n;
  for (int d = 0; d < 6; ++d)
    if (bc & dof_bit(d)) part.held_at[d].add(p);
}

/// The sums of every part. One part: in blocks of nodes on threads, the blocks' sums added in
/// block order, so that they do not depend on the number of threads. Several: the nodes sorted
/// by part, each part's summed in node order, parts on threads.
std::vector<PartSums> part_sums(ModelState& m, const SupportSums& frame) {
  const auto nn = static_cast<std::size_t>(m.nn);
  std::vector<PartSums> sums(m.parts.size());
  if (m.parts.size() == 1) {
    std::vector<PartSums> blocks((nn + kGrain - 1) / kGrain);
    m.workers.in_ranges(blocks.size(), m.workers.ranges_for(blocks.size(), 1),
                        [&](std::size_t, std::size_t from, std::size_t to) {
                          for (std::size_t b = from; b < to; ++b) {
                            PartSums sum;  // here, not in `blocks`: its sums stay off the shared lines
                            for (std::size_t i = b * kGrain + 1; i <= std::min(nn, (b + 1) * kGrain); ++i)
                              if (m.node[i].flags & kUsed) add_node(m, frame, i, sum);
                            blocks[b] = sum;
                          }
                        });
    for (const PartSums& b : blocks) sums[0].add(b);
    return sums;
  }
  std::vector<std::uint32_t> start(m.parts.size() + 1, 0);
  for (std::size_t i = 1; i <= nn; ++i)
    if (m.node[i].flags & kUsed) ++start[part_index(m, static_cast<std::int64_t>(i)) + 1];
  for (std::size_t p = 1; p < start.size(); ++p) start[p] += start[p - 1];
  std::vector<std::uint32_t> order(start.back());
  std::vector<std::uint32_t> next(start.begin(), start.end() - 1);
  for (std::size_t i = 1; i <= nn; ++i)
    if (m.node[i].flags & kUsed)
      order[next[part_index(m, static_cast<std::int64_t>(i))]++] = static_cast<std::uint32_t>(i);
  m.workers.in_ranges(m.parts.size(), m.workers.ranges_for(m.parts.size(), 1),
                      [&](std::size_t, std::size_t from, std::size_t to) {
                        for (std::size_t p = from; p < to; ++p) {
                          PartSums sum;
                          for (std::uint32_t k = start[p]; k < start[p + 1]; ++k) add_node(m, frame, order[k], sum);
                          sums[p] = sum;
                        }
                      });
  return sums;
}

/// The rigid-body motions the supports leave free that the model's nodes see.
std::vector<FreeMotion> free_motions(const ModelState& m, SupportSums& sums) {
  // Motions the supports leave free: the null space of `held`, as far as the model sees it.
  double hv[6], hvec[6][6];
  eigen(6, sums.held.m, hv, hvec);
  double scale = 0;
  for (int i = 0; i < 6; ++i) scale = std::max(scale, sums.seen.m[i][i]);
  const double tol = 1e-9 * std::max(scale, 1.0);
  int nnull = 0;
  double nullv[6][6];
  for (int k = 0; k < 6; ++k)
    if (hv[k] <= tol) {
      for (int i = 0; i < 6; ++i) nullv[i][nnull] = hvec[i][k];
      ++nnull;
    }
  if (nnull == 0) return {};
  double proj[6][6] = {}, pv[6], pvec[6][6];
  for (int a = 0; a < nnull; ++a)
    for (int b = 0; b < nnull; ++b) {
      double v = 0;
      for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j) v += nullv[i][a] * sums.seen.m[i][j] * nullv[j][b];
      proj[a][b] = v;
    }
  eigen(nnull, proj, pv, pvec);
  std::vector<FreeMotion> modes;
  for (int k = 0; k < nnull; ++k) {
    if (pv[k] <= tol) continue;
    double q[6] = {};
    for (int i = 0; i < 6; ++i)
      for (int a = 0; a < nnull; ++a) q[i] += nullv[i][a] * pvec[a][k];
    modes.push_back(motion_of(m, q, sums.c, sums.s));
  }
  return modes;
}

/// Whether the support checks of a structural model apply: elements and nodes to hold.
bool structural(const ModelState& m) { return m.any_elements && m.nn != 0 && !field_model(m); }

}  // namespace

void plane_axes(ModelState& m) {
  // A 2-D model lies in a coordinate plane and has two translation directions: they are
  // read as the plane's two axes, in order, whatever their names (the header names a 2-D
  // model's directions y and z).
  if (!(m.all_plane && m.any_plane) || m.flat_axis < 0) return;
  int dof[3], nd = 0;
  for (int d = 0; d < 3; ++d)
    if (m.dofs & dof_bit(d)) dof[nd++] = d;
  if (nd != 2) return;
  int axis[2], na = 0;
  for (int k = 0; k < 3; ++k)
    if (k != m.flat_axis) axis[na++] = k;
  const int third = 3 - dof[0] - dof[1];
  m.axis_of[dof[0]] = axis[0], m.axis_of[dof[1]] = axis[1], m.axis_of[third] = m.flat_axis;
  if (m.axis_of[0] != 0 || m.axis_of[1] != 1 || m.axis_of[2] != 2)
    m.axes_note = std::string(" (the 2-D model's directions ") + kDof[dof[0]] + ", " + kDof[dof[1]] +
                  " read as its plane's " + kDof[axis[0]] + ", " + kDof[axis[1]] + ")";
}

void hold_model(ModelState& m) {
  if (m.parts.empty()) return;
  const SupportSums frame = frame_of(m);
  const std::vector<PartSums> sums = part_sums(m, frame);
  for (std::size_t p = 0; p < sums.size(); ++p) {
    ModelState::Part& part = m.parts[p];
    const PartSums& ps = sums[p];
    part.nodes = ps.nodes;
    part.boxed = ps.boxed;
    for (int k = 0; k < 3; ++k) part.lo[k] = ps.lo[k], part.hi[k] = ps.hi[k];
    part.held_nodes = ps.held_nodes, part.held_node = ps.held_node;
    part.any_held = ps.held_nodes > 0;
    m.hold.any_held = m.hold.any_held || part.any_held;
  }
  if (!structural(m)) return;
  m.hold.looked = true;
  for (std::size_t p = 0; p < sums.size(); ++p) {
    if (!m.parts[p].any_held) continue;
    SupportSums one = frame;
    for (int d = 0; d < 6; ++d)
      if (m.dofs & dof_bit(d)) {
        one.seen.add(d, d < 3 ? sums[p].seen_t : sums[p].seen_r);
        one.held.add(d, sums[p].held_at[d]);
      }
    m.parts[p].free_motions = free_motions(m, one);
  }
}

void no_support(const CheckInfo& c, ModelScope& s) {
  const ModelState& m = s.m;
  if (!m.hold.looked || m.hold.any_held) return;
  s.add(c, {},
        "no node used by an element is restrained in any direction (" + dof_names(m.dofs) +
            "), and no boundary element supports one: the model can move as a rigid body");
}

namespace {

/// "the part of 12 elements from node 9 (x 0 .. 2, y 0 .. 1, z 0 .. 1)".
std::string part_text(const ModelState::Part& p) {
  std::string s = "the part of " + std::to_string(p.elements) + (p.elements == 1 ? " element" : " elements") +
                  " from node " + std::to_string(p.root);
  if (p.boxed)
    s.append(" (x ")
        .append(fmt(p.lo[0]))
        .append(" .. ")
        .append(fmt(p.hi[0]))
        .append(", y ")
        .append(fmt(p.lo[1]))
        .append(" .. ")
        .append(fmt(p.hi[1]))
        .append(", z ")
        .append(fmt(p.lo[2]))
        .append(" .. ")
        .append(fmt(p.hi[2]))
        .append(")");
  return s;
}

/// The free motions of a part, in words.
std::string motions_text(const ModelState& m, const ModelState::Part& part) {
  const std::vector<FreeMotion>& modes = part.free_motions;
  std::string text;
  Vec3 pin;
  const double tiny = 1e-6 * std::max(m.bulk_diag > 0 ? m.bulk_diag : m.diag, 1e-30);
  if (common_point(modes, tiny, pin)) {
    // Rotations about axes that all pass through one point: the supports hold the model there
    // as a pin.
    if (modes.size() == 3) {
      text = "rotations about every axis through " + point_text(pin);
    } else {
      text = "rotations about axes along ";
      for (std::size_t i = 0; i < modes.size(); ++i)
        text += (i == 0 ? "" : i + 1 == modes.size() ? " and " : ", ") + direction(modes[i].dir);
      text += ", all through " + point_text(pin);
    }
    const bool at_node = part.held_nodes == 1 && norm(m.at(part.held_node) - pin) <= tiny;
    text += at_node ? " (node " + std::to_string(part.held_node) + ", the only node held, acts as a pin)"
                    : " (the supports hold the model there as a pin)";
  } else {
    for (std::size_t i = 0; i < modes.size(); ++i) text += (i ? "; " : "") + describe_motion(modes[i]);
  }
  return text;
}

}  // namespace

void rigid_body(const CheckInfo& c, ModelScope& s) {
  ModelState& m = s.m;
  if (!m.hold.looked || !m.hold.any_held) return;  // nothing held at all: no-support
  const bool one = m.parts.size() == 1;
  for (const ModelState::Part& part : m.parts) {
    if (part.elements == 0) continue;  // a node of boundary elements alone
    if (!part.any_held) {
      m.put(m.found, c, c.severity, part.g, part.e, {static_cast<std::int64_t>(part.root)},
            part_text(part) +
                " is held by nothing: no node of it is restrained, no boundary element supports it "
                "and no element joins it to the rest of the model, so it can move as a rigid body",
            6.0, 0.0);
      continue;
    }
    const std::vector<FreeMotion>& modes = part.free_motions;
    if (modes.empty()) continue;
    const std::string what = "the supports leave " + std::to_string(modes.size()) + " rigid-body motion" +
                             (modes.size() == 1 ? "" : "s") + " free: " + motions_text(m, part) + m.axes_note;
    if (one)
      s.add(c, {}, what, static_cast<double>(modes.size()), 0.0);
    else
      m.put(m.found, c, c.severity, part.g, part.e, {static_cast<std::int64_t>(part.root)},
            part_text(part) + ": " + what, static_cast<double>(modes.size()), 0.0);
  }
}

void no_fixed_value(const CheckInfo& c, ModelScope& s) {
  const ModelState& m = s.m;
  if (!m.any_elements || m.nn == 0 || !field_model(m)) return;
  for (std::int64_t n = 1; n <= m.nn; ++n) {
    const std::uint8_t f = m.flags(n);
    if ((f & kUsed) && ((f & kSupport) || (m.bc[static_cast<std::size_t>(n - 1)] & m.dofs))) return;
  }
  s.add(c, {},
        "no node has a fixed value (restraint code or boundary element); the field is fixed only if convection "
        "or radiation acts, which these checks do not follow");
}

}  // namespace pngen::pnmodel::checks
