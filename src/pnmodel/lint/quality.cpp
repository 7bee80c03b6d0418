// Shape measures. The scaled Jacobians follow the definitions of the Verdict
// library step for step, including its treatment of zero-length edges, so
// that each number equals the one a mesh quality filter reports.
#include "pnmodel/lint/quality.h"

#include <algorithm>
#include <limits>

namespace pngen::pnmodel {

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

namespace {

// Four floats side by side (GCC's and Clang's vector extension, on any processor): a brick's
// bottom corners 1-4 or its top corners 5-8, one lane each.
using F4 = float __attribute__((vector_size(16)));
using I4 = int __attribute__((vector_size(16)));

F4 load4(const float* p) {
  F4 v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}
/// The next corner round the face: lanes 2, 3, 4, 1.
F4 next(F4 v) { return __builtin_shufflevector(v, v, 1, 2, 3, 0); }
/// The corner before: lanes 4, 1, 2, 3.
F4 prev(F4 v) { return __builtin_shufflevector(v, v, 3, 0, 1, 2); }
float sum4(F4 v) { return (v[0] + v[1]) + (v[2] + v[3]); }
F4 min4(F4 a, F4 b) { return a < b ? a : b; }
bool any4(I4 v) { return (v[0] | v[1] | v[2] | v[3]) != 0; }

}  // namespace

HexGlance hex_glance(const float (&x)[8], const float (&y)[8], const float (&z)[8], const HexLimits& lim) {
  // The edges, four at a time: the bottom face's (1-2, 2-3, 3-4, 4-1), the top's (5-6 to 8-5) and
  // the uprights (1-5 to 4-8).
  const F4 bx = load4(x), by = load4(y), bz = load4(z), tx = load4(x + 4), ty = load4(y + 4), tz = load4(z + 4);
  const F4 ebx = next(bx) - bx, eby = next(by) - by, ebz = next(bz) - bz;
  const F4 etx = next(tx) - tx, ety = next(ty) - ty, etz = next(tz) - tz;
  const F4 evx = tx - bx, evy = ty - by, evz = tz - bz;
  const F4 lb = ebx * ebx + eby * eby + ebz * ebz, lt = etx * etx + ety * ety + etz * etz,
           lv = evx * evx + evy * evy + evz * evz;
  // At each corner its three edges in the right-handed order of its parametric directions, as
  // in hex_scaled_jacobian: a bottom corner the edge to the next corner, the one from the corner
  // before (reversed) and its upright; a top corner the one from the corner before (reversed),
  // the edge to the next and its upright (reversed). Corners 1-4: -det(e, e_prev, v); 5-8:
  // det(e_prev, e, v).
  auto det = [](F4 ax, F4 ay, F4 az, F4 cx, F4 cy, F4 cz, F4 dx, F4 dy, F4 dz) {
    return ax * (cy * dz - cz * dy) + ay * (cz * dx - cx * dz) + az * (cx * dy - cy * dx);
  };
  const F4 jb = -det(ebx, eby, ebz, prev(ebx), prev(eby), prev(ebz), evx, evy, evz);
  const F4 jt = det(prev(etx), prev(ety), prev(etz), etx, ety, etz, evx, evy, evz);
  const F4 pb = lb * prev(lb) * lv, pt = prev(lt) * lt * lv;
  const float q = static_cast<float>(lim.q), q2 = static_cast<float>(lim.q * (1 + 1e-4) * lim.q * (1 + 1e-4));
  const F4 q2v = {q2, q2, q2, q2};
  I4 bad = (jb <= 0) | (jt <= 0) | (jb * jb < q2v * pb) | (jt * jt < q2v * pt);
  HexGlance g;
  const F4 mb = min4(min4(lb, prev(lb)), lv), mt = min4(min4(prev(lt), lt), lv);
  __builtin_memcpy(g.edge2, &mb, sizeof mb);
  __builtin_memcpy(g.edge2 + 4, &mt, sizeof mt);
  // The principal axes (the mean edge vectors of the three directions, as in
  // hex_scaled_jacobian) and the cross derivatives of directions 1-2, 1-3 and 2-3.
  const F4 s1 = {1, 0, -1, 0}, s2 = {0, 1, 0, -1}, c12 = {-1, 0, -1, 0}, c13 = {-1, 0, 1, 0}, c23b = {-1, -2, 1, 0},
           c23t = {1, 2, 1, 0};
  const float v[3][3] = {{sum4(s1 * (ebx + etx)), sum4(s1 * (eby + ety)), sum4(s1 * (ebz + etz))},
                         {sum4(s2 * (ebx + etx)), sum4(s2 * (eby + ety)), sum4(s2 * (ebz + etz))},
                         {sum4(evx), sum4(evy), sum4(evz)}};
  const float cdv[3][3] = {
      {sum4(c12 * (ebx + etx)), sum4(c12 * (eby + ety)), sum4(c12 * (ebz + etz))},
      {sum4(c13 * (ebx - etx)), sum4(c13 * (eby - ety)), sum4(c13 * (ebz - etz))},
      {sum4(c23b * ebx + c23t * etx), sum4(c23b * eby + c23t * ety), sum4(c23b * ebz + c23t * etz)}};
  const float jc = v[0][0] * (v[1][1] * v[2][2] - v[1][2] * v[2][1]) +
                   v[0][1] * (v[1][2] * v[2][0] - v[1][0] * v[2][2]) +
                   v[0][2] * (v[1][0] * v[2][1] - v[1][1] * v[2][0]);
  float l[3];
  for (int k = 0; k < 3; ++k) l[k] = v[k][0] * v[k][0] + v[k][1] * v[k][1] + v[k][2] * v[k][2];
  int worse = (q > 0 ? 0 : 1) | static_cast<int>(jc <= 0) | static_cast<int>(jc * jc < q2 * (l[0] * l[1] * l[2]));
  // The aspect ratio, skew and taper as squares against limits made 1e-4 stricter.
  const float m = 1 - 1e-4f;
  const float a2 = static_cast<float>(std::min(lim.aspect, 1e18)) * m,
              s2l = static_cast<float>(std::min(lim.skew, 1e18)) * m,
              t2 = static_cast<float>(std::min(lim.taper, 1e18)) * m;
  constexpr int kPair[3][2] = {{0, 1}, {0, 2}, {1, 2}};
  for (int k = 0; k < 3; ++k) {
    const float li = l[kPair[k][0]], lj = l[kPair[k][1]];
    const float* vi = v[kPair[k][0]];
    const float* vj = v[kPair[k][1]];
    const float d = vi[0] * vj[0] + vi[1] * vj[1] + vi[2] * vj[2];
    const float cd = cdv[k][0] * cdv[k][0] + cdv[k][1] * cdv[k][1] + cdv[k][2] * cdv[k][2];
    worse |= static_cast<int>(std::max(li, lj) > a2 * a2 * std::min(li, lj)) |
             static_cast<int>(d * d > s2l * s2l * li * lj) | static_cast<int>(cd > t2 * t2 * std::min(li, lj));
  }
  // In corner order, as the volume has always been summed.
  const float corners = ((((((jb[0] + jb[1]) + jb[2]) + jb[3]) + jt[0]) + jt[1]) + jt[2]) + jt[3];
  g.volume = static_cast<double>(corners) / 24.0 + static_cast<double>(jc) / 96.0;
  g.good = !any4(bad) && worse == 0;
  return g;
}

void hex_glance4(const float (&x)[8][4], const float (&y)[8][4], const float (&z)[8][4], const HexLimits& lim,
                 HexGlance (&out)[4]) {
  // hex_glance step for step, each of its corner lanes a variable here and each brick a lane:
  // bottom edge i runs from corner i to the next round the face, top edge i from corner 4 + i to
  // the next, upright i from corner i to 4 + i.
  F4 ebx[4], eby[4], ebz[4], etx[4], ety[4], etz[4], evx[4], evy[4], evz[4], lb[4], lt[4], lv[4];
  for (int i = 0; i < 4; ++i) {
    const int j = (i + 1) & 3;
    ebx[i] = load4(x[j]) - load4(x[i]), eby[i] = load4(y[j]) - load4(y[i]), ebz[i] = load4(z[j]) - load4(z[i]);
    etx[i] = load4(x[4 + j]) - load4(x[4 + i]), ety[i] = load4(y[4 + j]) - load4(y[4 + i]),
    etz[i] = load4(z[4 + j]) - load4(z[4 + i]);
    evx[i] = load4(x[4 + i]) - load4(x[i]), evy[i] = load4(y[4 + i]) - load4(y[i]),
    evz[i] = load4(z[4 + i]) - load4(z[i]);
  }
  for (int i = 0; i < 4; ++i) {
    lb[i] = ebx[i] * ebx[i] + eby[i] * eby[i] + ebz[i] * ebz[i];
    lt[i] = etx[i] * etx[i] + ety[i] * ety[i] + etz[i] * etz[i];
    lv[i] = evx[i] * evx[i] + evy[i] * evy[i] + evz[i] * evz[i];
  }
  auto det = [](F4 ax, F4 ay, F4 az, F4 cx, F4 cy, F4 cz, F4 dx, F4 dy, F4 dz) {
    return ax * (cy * dz - cz * dy) + ay * (cz * dx - cx * dz) + az * (cx * dy - cy * dx);
  };
  const float q = static_cast<float>(lim.q), q2 = static_cast<float>(lim.q * (1 + 1e-4) * lim.q * (1 + 1e-4));
  const F4 q2v = {q2, q2, q2, q2};
  F4 jb[4], jt[4];
  I4 bad = {0, 0, 0, 0};
  for (int i = 0; i < 4; ++i) {
    const int p = (i + 3) & 3;  // the corner before
    jb[i] = -det(ebx[i], eby[i], ebz[i], ebx[p], eby[p], ebz[p], evx[i], evy[i], evz[i]);
    jt[i] = det(etx[p], ety[p], etz[p], etx[i], ety[i], etz[i], evx[i], evy[i], evz[i]);
    const F4 pb = lb[i] * lb[p] * lv[i], pt = lt[p] * lt[i] * lv[i];
    bad |= (jb[i] <= 0) | (jt[i] <= 0) | (jb[i] * jb[i] < q2v * pb) | (jt[i] * jt[i] < q2v * pt);
    const F4 mb = min4(min4(lb[i], lb[p]), lv[i]), mt = min4(min4(lt[p], lt[i]), lv[i]);
    for (int b = 0; b < 4; ++b) out[b].edge2[i] = mb[b], out[b].edge2[4 + i] = mt[b];
  }
  // The principal axes and the cross derivatives: hex_glance's sums of four corner lanes, each
  // lane first multiplied by its sign as there, added pairwise in the same order.
  auto sum = [](const F4(&w)[4]) { return (w[0] + w[1]) + (w[2] + w[3]); };
  auto signed_sum = [&](const float(&s)[4], const F4(&a)[4], const F4(&b)[4], float sb) {
    F4 w[4];
    for (int i = 0; i < 4; ++i) {
      const F4 si = {s[i], s[i], s[i], s[i]};
      w[i] = si * (sb > 0 ? a[i] + b[i] : a[i] - b[i]);
    }
    return sum(w);
  };
  static constexpr float s1[4] = {1, 0, -1, 0}, s2[4] = {0, 1, 0, -1}, c12[4] = {-1, 0, -1, 0}, c13[4] = {-1, 0, 1, 0},
                         c23b[4] = {-1, -2, 1, 0}, c23t[4] = {1, 2, 1, 0};
  auto cross_sum = [&](const F4(&a)[4], const F4(&b)[4]) {
    F4 w[4];
    for (int i = 0; i < 4; ++i) {
      const F4 sa = {c23b[i], c23b[i], c23b[i], c23b[i]}, sb = {c23t[i], c23t[i], c23t[i], c23t[i]};
      w[i] = sa * a[i] + sb * b[i];
    }
    return sum(w);
  };
  const F4 v[3][3] = {{signed_sum(s1, ebx, etx, 1), signed_sum(s1, eby, ety, 1), signed_sum(s1, ebz, etz, 1)},
                      {signed_sum(s2, ebx, etx, 1), signed_sum(s2, eby, ety, 1), signed_sum(s2, ebz, etz, 1)},
                      {sum(evx), sum(evy), sum(evz)}};
  const F4 cdv[3][3] = {{signed_sum(c12, ebx, etx, 1), signed_sum(c12, eby, ety, 1), signed_sum(c12, ebz, etz, 1)},
                        {signed_sum(c13, ebx, etx, -1), signed_sum(c13, eby, ety, -1), signed_sum(c13, ebz, etz, -1)},
                        {cross_sum(ebx, etx), cross_sum(eby, ety), cross_sum(ebz, etz)}};
  const F4 jc = v[0][0] * (v[1][1] * v[2][2] - v[1][2] * v[2][1]) + v[0][1] * (v[1][2] * v[2][0] - v[1][0] * v[2][2]) +
                v[0][2] * (v[1][0] * v[2][1] - v[1][1] * v[2][0]);
  F4 l[3];
  for (int k = 0; k < 3; ++k) l[k] = v[k][0] * v[k][0] + v[k][1] * v[k][1] + v[k][2] * v[k][2];
  const int never = q > 0 ? 0 : -1;
  I4 worse = I4{never, never, never, never} | (jc <= 0) | (jc * jc < q2 * (l[0] * l[1] * l[2]));
  const float m = 1 - 1e-4f;
  const float a2 = static_cast<float>(std::min(lim.aspect, 1e18)) * m,
              s2l = static_cast<float>(std::min(lim.skew, 1e18)) * m,
              t2 = static_cast<float>(std::min(lim.taper, 1e18)) * m;
  constexpr int kPair[3][2] = {{0, 1}, {0, 2}, {1, 2}};
  for (int k = 0; k < 3; ++k) {
    const F4 li = l[kPair[k][0]], lj = l[kPair[k][1]];
    const F4* vi = v[kPair[k][0]];
    const F4* vj = v[kPair[k][1]];
    const F4 d = vi[0] * vj[0] + vi[1] * vj[1] + vi[2] * vj[2];
    const F4 cd = cdv[k][0] * cdv[k][0] + cdv[k][1] * cdv[k][1] + cdv[k][2] * cdv[k][2];
    const F4 most = li < lj ? lj : li, least = lj < li ? lj : li;  // std::max and std::min
    worse |= (most > a2 * a2 * least) | (d * d > s2l * s2l * li * lj) | (cd > t2 * t2 * least);
  }
  const F4 corners = ((((((jb[0] + jb[1]) + jb[2]) + jb[3]) + jt[0]) + jt[1]) + jt[2]) + jt[3];
  for (int b = 0; b < 4; ++b) {
    out[b].volume = static_cast<double>(corners[b]) / 24.0 + static_cast<double>(jc[b]) / 96.0;
    out[b].good = bad[b] == 0 && worse[b] == 0;
  }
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

}  // namespace pngen::pnmodel
