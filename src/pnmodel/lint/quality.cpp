// Shape measures. The scaled Jacobians follow the definitions of the Verdict
// library step for step, including its treatment of zero-length edges, so
// that each number equals the one a mesh quality filter reports.
#include "pnmodel/lint/quality.h"

#include <algorithm>
#include <limits>

namespace pngen::inspect {

namespace {

constexpr double kHuge = std::numeric_limits<double>::max();
constexpr double kTiny = std::numeric_limits<double>::min();

/// Verdict's final clamp: a positive result no larger than kHuge, a negative one no smaller than -kHuge.
double clamp_result(double v) { return v > 0 ? std::min(v, kHuge) : std::max(v, -kHuge); }

}  // namespace

double hex_scaled_jacobian(const std::array<Vec3, 8>& p) {
  // The three edges at each corner, in the right-handed order of the corner's
  // parametric directions.
  static constexpr int kCorner[8][4] = {{0, 1, 3, 4}, {1, 2, 0, 5}, {2, 3, 1, 6}, {3, 0, 2, 7},
                                        {4, 7, 5, 0}, {5, 4, 6, 1}, {6, 5, 7, 2}, {7, 6, 4, 3}};
  // The centre: the mean edge vector of each parametric direction (the factor cancels).
  const Vec3 xi = (p[1] - p[0]) + (p[2] - p[3]) + (p[5] - p[4]) + (p[6] - p[7]);
  const Vec3 et = (p[3] - p[0]) + (p[2] - p[1]) + (p[7] - p[4]) + (p[6] - p[5]);
  const Vec3 ze = (p[4] - p[0]) + (p[5] - p[1]) + (p[6] - p[2]) + (p[7] - p[3]);
  double jac = dot(xi, cross(et, ze));
  const double scale = std::sqrt(norm2(xi) * norm2(et) * norm2(ze));
  double least = scale < kTiny ? 0.0 : jac / scale;
  for (const auto& c : kCorner) {
    const Vec3 a = p[c[1]] - p[c[0]], b = p[c[2]] - p[c[0]], d = p[c[3]] - p[c[0]];
    const double la = norm2(a), lb = norm2(b), ld = norm2(d);
    if (la < kTiny || lb < kTiny || ld < kTiny) return kHuge;
    jac = dot(a, cross(b, d)) / std::sqrt(la * lb * ld);
    least = std::min(least, jac);
  }
  return clamp_result(least);
}

HexMeasure hex_measure(const std::array<Vec3, 8>& p, double q) {
  // As hex_scaled_jacobian, with each quotient compared through its square:
  // no root, no division. The corner and centre determinants also give the
  // volume: for a trilinear brick it is exactly 1/3 of the mean corner
  // determinant plus 2/3 of the centre one.
  static constexpr int kCorner[8][4] = {{0, 1, 3, 4}, {1, 2, 0, 5}, {2, 3, 1, 6}, {3, 0, 2, 7},
                                        {4, 7, 5, 0}, {5, 4, 6, 1}, {6, 5, 7, 2}, {7, 6, 4, 3}};
  const double q2 = q * q;
  HexMeasure m;
  double corners = 0;
  bool degenerate = false;
  for (const auto& c : kCorner) {
    const Vec3 a = p[c[1]] - p[c[0]], b = p[c[2]] - p[c[0]], d = p[c[3]] - p[c[0]];
    const double la = norm2(a), lb = norm2(b), ld = norm2(d);
    const double jac = dot(a, cross(b, d));
    corners += jac;
    degenerate = degenerate || la < kTiny || lb < kTiny || ld < kTiny;
    m.below = m.below || (q > 0 ? jac <= 0 || jac * jac < q2 * (la * lb * ld) : jac < q * std::sqrt(la * lb * ld));
  }
  const Vec3 xi = (p[1] - p[0]) + (p[2] - p[3]) + (p[5] - p[4]) + (p[6] - p[7]);
  const Vec3 et = (p[3] - p[0]) + (p[2] - p[1]) + (p[7] - p[4]) + (p[6] - p[5]);
  const Vec3 ze = (p[4] - p[0]) + (p[5] - p[1]) + (p[6] - p[2]) + (p[7] - p[3]);
  const double jac = dot(xi, cross(et, ze)), s2 = norm2(xi) * norm2(et) * norm2(ze);
  m.volume = corners / 24.0 + jac / 96.0;
  if (!m.below) m.below = q > 0 ? jac <= 0 || jac * jac < q2 * s2 : jac < q * std::sqrt(s2);
  m.below = m.below || degenerate;
  return m;
}

HexGlance hex_glance(const float (&x)[8], const float (&y)[8], const float (&z)[8], const HexLimits& lim) {
  const double q = lim.q;
  static constexpr int kA[8] = {1, 2, 3, 0, 7, 4, 5, 6}, kB[8] = {3, 0, 1, 2, 5, 6, 7, 4},
                       kD[8] = {4, 5, 6, 7, 0, 1, 2, 3};
  const float q2 = static_cast<float>(q * (1 + 1e-4) * q * (1 + 1e-4));
  // Corner by corner in arrays of eight, each step the same for all corners: the compiler does them side by side.
  float ax[8], ay[8], az[8], bx[8], by[8], bz[8], dx[8], dy[8], dz[8];
  for (int c = 0; c < 8; ++c) {
    ax[c] = x[kA[c]] - x[c], ay[c] = y[kA[c]] - y[c], az[c] = z[kA[c]] - z[c];
    bx[c] = x[kB[c]] - x[c], by[c] = y[kB[c]] - y[c], bz[c] = z[kB[c]] - z[c];
    dx[c] = x[kD[c]] - x[c], dy[c] = y[kD[c]] - y[c], dz[c] = z[kD[c]] - z[c];
  }
  float j[8];
  int bad = q > 0 ? 0 : 1;
  HexGlance g;
  for (int c = 0; c < 8; ++c) {
    j[c] = ax[c] * (by[c] * dz[c] - bz[c] * dy[c]) + ay[c] * (bz[c] * dx[c] - bx[c] * dz[c]) +
           az[c] * (bx[c] * dy[c] - by[c] * dx[c]);
    const float la = ax[c] * ax[c] + ay[c] * ay[c] + az[c] * az[c], lb = bx[c] * bx[c] + by[c] * by[c] + bz[c] * bz[c],
                ld = dx[c] * dx[c] + dy[c] * dy[c] + dz[c] * dz[c];
    g.edge2[c] = std::min({la, lb, ld});
    bad |= static_cast<int>(j[c] <= 0) | static_cast<int>(j[c] * j[c] < q2 * (la * lb * ld));
  }
  float corners = 0;
  for (int c = 0; c < 8; ++c) corners += j[c];  // in corner order, as the volume has always been summed
  float v[3][3];                                // the centre's three edge sums, as in hex_scaled_jacobian
  const float* c3[3] = {x, y, z};
  for (int k = 0; k < 3; ++k) {
    const float* p = c3[k];
    v[0][k] = p[1] - p[0] + p[2] - p[3] + p[5] - p[4] + p[6] - p[7];
    v[1][k] = p[3] - p[0] + p[2] - p[1] + p[7] - p[4] + p[6] - p[5];
    v[2][k] = p[4] - p[0] + p[5] - p[1] + p[6] - p[2] + p[7] - p[3];
  }
  const float jc = v[0][0] * (v[1][1] * v[2][2] - v[1][2] * v[2][1]) +
                   v[0][1] * (v[1][2] * v[2][0] - v[1][0] * v[2][2]) +
                   v[0][2] * (v[1][0] * v[2][1] - v[1][1] * v[2][0]);
  float l[3];
  for (int k = 0; k < 3; ++k) l[k] = v[k][0] * v[k][0] + v[k][1] * v[k][1] + v[k][2] * v[k][2];
  const float lc = l[0] * l[1] * l[2];
  bad |= static_cast<int>(jc <= 0) | static_cast<int>(jc * jc < q2 * lc);
  // The principal axes are v[0..2]: their lengths (aspect), the cosines between them (skew), and
  // the cross derivatives over the shorter of each pair (taper), each as squares against a limit
  // made 1e-4 stricter.
  const float m = 1 - 1e-4f;
  const float a2 = static_cast<float>(std::min(lim.aspect, 1e18)) * m,
              s2 = static_cast<float>(std::min(lim.skew, 1e18)) * m,
              t2 = static_cast<float>(std::min(lim.taper, 1e18)) * m;
  float cdv[3][3];
  for (int k = 0; k < 3; ++k) {
    const float* p = c3[k];
    cdv[0][k] = p[0] - p[1] + p[2] - p[3] + p[4] - p[5] + p[6] - p[7];
    cdv[1][k] = p[0] - p[1] + p[3] - p[2] + p[5] - p[4] + p[6] - p[7];
    cdv[2][k] = p[0] - p[2] + p[1] - p[3] + p[6] - p[4] + p[7] - p[5];
  }
  constexpr int kPair[3][2] = {{0, 1}, {0, 2}, {1, 2}};
  for (int k = 0; k < 3; ++k) {
    const float li = l[kPair[k][0]], lj = l[kPair[k][1]];
    const float* vi = v[kPair[k][0]];
    const float* vj = v[kPair[k][1]];
    const float d = vi[0] * vj[0] + vi[1] * vj[1] + vi[2] * vj[2];
    const float cd = cdv[k][0] * cdv[k][0] + cdv[k][1] * cdv[k][1] + cdv[k][2] * cdv[k][2];
    bad |= static_cast<int>(std::max(li, lj) > a2 * a2 * std::min(li, lj)) |
           static_cast<int>(d * d > s2 * s2 * li * lj) | static_cast<int>(cd > t2 * t2 * std::min(li, lj));
  }
  g.volume = static_cast<double>(corners) / 24.0 + static_cast<double>(jc) / 96.0;
  g.good = bad == 0;
  return g;
}

double hex_volume(const std::array<Vec3, 8>& p) {
  // The divergence theorem over the six bilinear faces: each face's flux of
  // the position vector is its mean corner dotted with half the cross
  // product of its diagonals, which is exact for the trilinear brick.
  static constexpr int kFace[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                      {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
  double v = 0;
  for (const auto& f : kFace) {
    const Vec3 a = p[f[0]], b = p[f[1]], c = p[f[2]], d = p[f[3]];
    v += dot(a + b + c + d, cross(c - a, d - b));
  }
  return v / 24.0;
}

double tet_scaled_jacobian(const std::array<Vec3, 4>& p) {
  const Vec3 s0 = p[1] - p[0], s1 = p[2] - p[1], s2 = p[0] - p[2];
  const Vec3 s3 = p[3] - p[0], s4 = p[3] - p[1], s5 = p[3] - p[2];
  const double jac = dot(s3, cross(s2, s0));
  const double l0 = norm2(s0), l1 = norm2(s1), l2 = norm2(s2), l3 = norm2(s3), l4 = norm2(s4), l5 = norm2(s5);
  const double prod = std::max({l0 * l2 * l3, l0 * l1 * l4, l1 * l2 * l5, l3 * l4 * l5});
  double len = std::sqrt(prod);
  if (len < std::abs(jac)) len = std::abs(jac);
  if (len < kTiny) return kHuge;
  return clamp_result(std::sqrt(2.0) * jac / len);
}

double tet_volume(const std::array<Vec3, 4>& p) { return dot(p[3] - p[0], cross(p[1] - p[0], p[2] - p[0])) / 6.0; }

double tri_scaled_jacobian(const std::array<Vec3, 3>& p) {
  const Vec3 a = p[1] - p[0], b = p[2] - p[0], c = p[2] - p[1];
  const double la = norm(a), lb = norm(b), lc = norm(c);
  const double longest = std::max({la * lb, la * lc, lb * lc});
  if (longest < kTiny) return 0.0;
  return clamp_result(norm(cross(a, b)) * (2.0 / std::sqrt(3.0)) / longest);
}

double quad_scaled_jacobian(const std::array<Vec3, 4>& p) {
  // A quad whose fourth corner repeats the third is measured as the triangle.
  if (p[3].x == p[2].x && p[3].y == p[2].y && p[3].z == p[2].z) return tri_scaled_jacobian({p[0], p[1], p[2]});
  const Vec3 e[4] = {p[1] - p[0], p[2] - p[1], p[3] - p[2], p[0] - p[3]};
  double len[4];
  for (int k = 0; k < 4; ++k) {
    len[k] = norm(e[k]);
    if (len[k] < kTiny) return 0.0;
  }
  Vec3 n = cross((p[1] - p[0]) + (p[2] - p[3]), (p[3] - p[0]) + (p[2] - p[1]));
  const double nl = norm(n);
  if (nl >= kTiny) n = (1.0 / nl) * n;
  double least = kHuge;
  for (int k = 0; k < 4; ++k) {
    const int prev = (k + 3) % 4;
    const double area = dot(n, cross(e[prev], e[k]));
    least = std::min(least, area / (len[prev] * len[k]));
  }
  return clamp_result(least);
}

namespace {

constexpr double kDegrees = 57.29577951308232;  // 180 / pi

/// The angle in degrees between two vectors; 0 when one has no length.
double angle_between(Vec3 a, Vec3 b) {
  const double la = norm(a), lb = norm(b);
  if (!(la > 0) || !(lb > 0)) return 0;
  return std::acos(std::clamp(dot(a, b) / (la * lb), -1.0, 1.0)) * kDegrees;
}

}  // namespace

TriShape tri_shape(const std::array<Vec3, 3>& p) {
  TriShape t;
  const Vec3 v0 = p[1] - p[0], v1 = p[2] - p[1], v2 = p[0] - p[2];
  const double a = norm(v0), b = norm(v1), c = norm(v2);
  const double hm = std::max({a, b, c});
  const double twice = norm(cross(v0, v1));
  t.aspect = twice < kTiny ? kHuge : clamp_result(std::sqrt(3.0) / 6.0 * hm * (a + b + c) / twice);
  if (a == 0 || b == 0 || c == 0) return t;
  // The smallest angle is the one opposite the shortest side, the largest the one opposite the longest.
  const Vec3 s0 = v0, s1 = v1, s2 = p[2] - p[0], s3 = p[1] - p[2];
  auto opposite = [&](int side) {
    return side == 0 ? angle_between(s2, s1) : side == 1 ? angle_between(s0, s2) : angle_between(s0, s3);
  };
  const double l2[3] = {norm2(s0), norm2(s1), norm2(s2)};
  int shortest = 0, longest = 0;
  for (int k = 1; k < 3; ++k) {
    if (l2[k] < l2[shortest]) shortest = k;
    if (l2[k] > l2[longest]) longest = k;
  }
  t.min_angle = opposite(shortest);
  t.max_angle = opposite(longest);
  return t;
}

QuadShape quad_shape(const std::array<Vec3, 4>& p) {
  QuadShape q;
  const Vec3 e[4] = {p[1] - p[0], p[2] - p[1], p[3] - p[2], p[0] - p[3]};
  const double len[4] = {norm(e[0]), norm(e[1]), norm(e[2]), norm(e[3])};
  // The corner areas along the unit normal at the centre.
  Vec3 n = cross(e[0] - e[2], e[1] - e[3]);
  const double nl = norm(n);
  if (nl > 0) n = (1.0 / nl) * n;
  double area[4];
  for (int k = 0; k < 4; ++k) area[k] = dot(n, cross(e[(k + 3) % 4], e[k]));
  // Half the longest edge times the perimeter over the areas of the triangles at corners 2 and 4.
  const double twice = norm(cross(e[0], e[1])) + norm(cross(e[2], e[3]));
  q.aspect = twice < kTiny ? kHuge
                           : clamp_result(0.5 * std::max({len[0], len[1], len[2], len[3]}) *
                                          (len[0] + len[1] + len[2] + len[3]) / twice);
  Vec3 ax1 = p[1] + p[2] - p[3] - p[0], ax2 = p[2] + p[3] - p[0] - p[1];
  const double l1 = norm(ax1), l2 = norm(ax2);
  q.skew = l1 < kTiny || l2 < kTiny ? 0.0 : std::min(std::abs(dot(ax1, ax2)) / (l1 * l2), kHuge);
  const double shorter = std::min(l1, l2);
  q.taper = shorter < kTiny ? kHuge : std::min(norm(p[0] + p[2] - p[1] - p[3]) / shorter, kHuge);
  if (p[3].x == p[2].x && p[3].y == p[2].y && p[3].z == p[2].z) {
    const TriShape t = tri_shape({p[0], p[1], p[2]});
    q.min_angle = t.min_angle, q.max_angle = t.max_angle;
    return q;
  }
  if (!(len[0] > kTiny && len[1] > kTiny && len[2] > kTiny && len[3] > kTiny)) {
    q.min_angle = 360, q.max_angle = 0;
    return q;
  }
  double lo = 360, hi = 0;
  for (int k = 0; k < 4; ++k) {
    const int next = (k + 1) % 4;
    const double a = std::acos(std::clamp(-dot(e[k], e[next]) / (len[k] * len[next]), -1.0, 1.0)) * kDegrees;
    lo = std::min(lo, a), hi = std::max(hi, a);
  }
  // A corner of negative area is a reflex angle.
  if (area[0] < 0 || area[1] < 0 || area[2] < 0 || area[3] < 0) hi = 360 - hi;
  q.min_angle = lo, q.max_angle = hi;
  return q;
}

HexShape hex_shape(const std::array<Vec3, 8>& p) {
  HexShape h;
  const Vec3 ax[3] = {(p[1] - p[0]) + (p[2] - p[3]) + (p[5] - p[4]) + (p[6] - p[7]),
                      (p[3] - p[0]) + (p[2] - p[1]) + (p[7] - p[4]) + (p[6] - p[5]),
                      (p[4] - p[0]) + (p[5] - p[1]) + (p[6] - p[2]) + (p[7] - p[3])};
  // The cross derivatives of the directions 1-2, 1-3 and 2-3.
  const Vec3 cd[3] = {(p[0] - p[1]) + (p[2] - p[3]) + (p[4] - p[5]) + (p[6] - p[7]),
                      (p[0] - p[1]) + (p[3] - p[2]) + (p[5] - p[4]) + (p[6] - p[7]),
                      (p[0] - p[2]) + (p[1] - p[3]) + (p[6] - p[4]) + (p[7] - p[5])};
  const double l[3] = {norm(ax[0]), norm(ax[1]), norm(ax[2])};
  constexpr int kPair[3][2] = {{0, 1}, {0, 2}, {1, 2}};
  for (const auto& pr : kPair) {
    const double a = l[pr[0]], b = l[pr[1]], lo = std::min(a, b);
    h.aspect = std::max(h.aspect, lo < kTiny ? kHuge : std::max(a, b) / lo);
  }
  if (l[0] <= kTiny || l[1] <= kTiny || l[2] <= kTiny) {
    h.skew = kHuge;
  } else {
    for (const auto& pr : kPair) h.skew = std::max(h.skew, std::abs(dot(ax[pr[0]], ax[pr[1]])) / (l[pr[0]] * l[pr[1]]));
  }
  for (int k = 0; k < 3; ++k) {
    const double lo = std::min(l[kPair[k][0]], l[kPair[k][1]]);
    h.taper = std::max(h.taper, lo < kTiny ? kHuge : norm(cd[k]) / lo);
  }
  h.aspect = std::min(h.aspect, kHuge), h.taper = std::min(h.taper, kHuge);
  return h;
}

TetShape tet_shape(const std::array<Vec3, 4>& p) {
  TetShape t;
  const Vec3 ab = p[1] - p[0], ac = p[2] - p[0], ad = p[3] - p[0], bc = p[2] - p[1], bd = p[3] - p[1], cd = p[3] - p[2];
  const double det = dot(ab, cross(ac, ad));
  const double hm = std::sqrt(std::max({norm2(ab), norm2(bc), norm2(ac), norm2(ad), norm2(bd), norm2(cd)}));
  const double faces = norm(cross(ab, bc)) + norm(cross(ab, ad)) + norm(cross(ac, ad)) + norm(cross(bc, cd));
  t.aspect = std::abs(det) < kTiny ? kHuge : clamp_result(std::sqrt(6.0) / 12.0 * hm * faces / std::abs(det));
  // The dihedral angles: between the normals of the four faces, as Verdict takes them.
  const Vec3 n[4] = {cross(ab, bc), cross(ab, ad), cross(ad, cd), cross(bc, cd)};
  double most = -1;  // the largest cosine gives the smallest angle
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j) {
      const double li = norm(n[i]), lj = norm(n[j]);
      most = std::max(most, li > 0 && lj > 0 ? dot(n[i], n[j]) / (li * lj) : 1.0);
    }
  t.min_angle = std::acos(std::clamp(most, -1.0, 1.0)) * kDegrees;
  return t;
}

double quad_area(const std::array<Vec3, 4>& p) { return 0.5 * norm(cross(p[2] - p[0], p[3] - p[1])); }

double quad_warp_degrees(const std::array<Vec3, 4>& p) {
  auto angle = [](Vec3 a, Vec3 b) {
    const double la = norm(a), lb = norm(b);
    if (la <= 0 || lb <= 0) return 0.0;
    const double c = std::clamp(dot(a, b) / (la * lb), -1.0, 1.0);
    return std::acos(c) * 57.29577951308232;
  };
  const double w1 = angle(cross(p[1] - p[0], p[2] - p[0]), cross(p[2] - p[0], p[3] - p[0]));
  const double w2 = angle(cross(p[2] - p[1], p[3] - p[1]), cross(p[3] - p[1], p[0] - p[1]));
  return std::max(w1, w2);
}

}  // namespace pngen::inspect
