// The shape checks: each element measured once by the routine of its
// shape (line, quad, brick, tetrahedron, point), which marks the nodes it
// uses; the checks then read the measure: zero lengths and areas, repeated
// nodes, inverted and poorly shaped elements, warped quads, misplaced
// mid-edge nodes, beams without a usable reference node, thicknesses.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "pnmodel/lint/check.h"

namespace pngen::inspect::checks {

namespace {

constexpr double kHuge = std::numeric_limits<double>::max();

// Mid-edge nodes of a 10-node tetrahedron after its corners: edges 1-2, 2-3, 3-1, 1-4, 2-4, 3-4.
constexpr int kTetEdge[6][2] = {{0, 1}, {1, 2}, {2, 0}, {0, 3}, {1, 3}, {2, 3}};
const char* const kTetEdgeName[6] = {"1-2", "2-3", "3-1", "1-4", "2-4", "3-4"};

/// Whether the element's node references can be read: every needed node is
/// not 0 and every node given is within the model.
bool readable(const ModelState& m, const ElementView& v) {
  for (int k = 0; k < v.r.slots; ++k) {
    const std::int64_t n = v.r.n[static_cast<std::size_t>(k)];
    if (n == 0 ? (k < v.needed || !v.optional_rest) : !m.valid(n)) return false;
  }
  return true;
}

/// Marks the element's first `count` nodes as used (with what the group's type holds at them, a
/// beam's ends less what they release) and joins them into one part.
void use_nodes(ModelState& m, const Rec& r, int count) {
  std::uint32_t first = 0;
  for (int k = 0; k < count; ++k) {
    const std::int64_t n = r.n[static_cast<std::size_t>(k)];
    if (!m.valid(n)) continue;
    std::uint8_t bits = m.cur.node_bits;
    if (k < 2 && r.release[k]) {
      // A released translation leaves the end short of a translation, a released rotation of a rotation.
      if (r.release[k] & 0x38) bits = static_cast<std::uint8_t>(bits & ~kFullT);
      if (r.release[k] & 0x07) bits = static_cast<std::uint8_t>(bits & ~kFullR);
    }
    m.mark(n, bits);
    if (first == 0)
      first = static_cast<std::uint32_t>(n);
    else if (static_cast<std::uint32_t>(n) != first)
      m.join(first, static_cast<std::uint32_t>(n));
  }
}

/// An edge of the element between nodes a and b (both readable).
void edge(ModelState& m, std::int64_t a, std::int64_t b) {
  const auto len2 = static_cast<float>(norm2(m.at(b) - m.at(a)));
  m.edge_end(a, len2);
  m.edge_end(b, len2);
}

/// A hash of a node number: the hashes of an element's nodes are added, whatever their order.
constexpr std::uint32_t mix(std::uint64_t n) { return static_cast<std::uint32_t>((n * 0x9E3779B97F4A7C15ull) >> 32); }

/// Sets the element's key from its distinct nodes. A boundary element's node is not one of its
/// direction nodes: it is the key's lowest node and is hashed apart.
void key_element(const ModelState& m, ElementView& v) {
  std::array<std::int64_t, 10> nodes{};
  const int count = element_nodes(m, *v.row, v.r, nodes);
  ElementKey& k = v.key;
  k = {};
  if (count == 0) return;
  const bool vertex = v.shape == Shape::Vertex;
  k.low = static_cast<std::uint32_t>(nodes[0]);
  for (int i = 0; i < count; ++i) {
    const auto n = static_cast<std::uint64_t>(nodes[static_cast<std::size_t>(i)]);
    k.hash += mix(vertex && i == 0 ? n | (std::uint64_t{1} << 40) : n);
    if (!vertex) k.low = std::min(k.low, static_cast<std::uint32_t>(n));
  }
}

void measure_line(ModelState& m, ElementView& v) {
  v.needed = 2;
  v.refs_ok = readable(m, v);
  use_nodes(m, v.r, 2);
  if (!v.refs_ok) return;
  key_element(m, v);
  v.a = m.at(v.r.n[0]), v.b = m.at(v.r.n[1]);
  v.measure = norm(v.b - v.a);
  edge(m, v.r.n[0], v.r.n[1]);
}

void measure_quad(ModelState& m, ElementView& v) {
  v.needed = 4;
  v.optional_rest = true;
  v.refs_ok = readable(m, v);
  use_nodes(m, v.r, v.r.slots);
  if (!v.refs_ok) return;
  key_element(m, v);
  const std::int64_t* n = v.r.n.data();
  for (int k = 0; k < 4; ++k) {  // the distinct corners, in order
    bool seen = false;
    for (int i = 0; i < v.nkeep; ++i) seen = seen || n[v.keep[static_cast<std::size_t>(i)]] == n[k];
    if (!seen) v.keep[static_cast<std::size_t>(v.nkeep++)] = k;
  }
  for (int k = 0; k < v.nkeep && v.nkeep >= 2; ++k)
    edge(m, n[v.keep[static_cast<std::size_t>(k)]], n[v.keep[static_cast<std::size_t>((k + 1) % v.nkeep)]]);
  if (v.nkeep < 3) return;
  v.p = {m.at(n[0]), m.at(n[1]), m.at(n[2]), m.at(n[3])};
  const auto keep = [&](int k) { return v.p[static_cast<std::size_t>(v.keep[static_cast<std::size_t>(k % v.nkeep)])]; };
  for (int k = 0; k < v.nkeep; ++k) v.longest = std::max(v.longest, norm(keep(k + 1) - keep(k)));
  const bool tri = v.nkeep == 3;
  v.measure = tri ? 0.5 * norm(cross(keep(1) - keep(0), keep(2) - keep(0))) : quad_area(v.p);
  v.has_area = !(v.longest <= 0 || v.measure <= m.area_limit * v.longest * v.longest);
  if (!v.has_area) return;
  if (v.row->plane && m.flat_axis >= 0) {
    const int a1 = (m.flat_axis + 1) % 3, a2 = (m.flat_axis + 2) % 3;
    double sa = 0;
    for (int k = 0; k < v.nkeep; ++k) {
      const Vec3 p = keep(k), q = keep(k + 1);
      const double c[2][3] = {{p.x, p.y, p.z}, {q.x, q.y, q.z}};
      sa += c[0][a1] * c[1][a2] - c[1][a1] * c[0][a2];
    }
    v.signed_area = 0.5 * sa;
  }
  v.sj_known = true;
  if (tri) {
    v.sj = tri_scaled_jacobian({keep(0), keep(1), keep(2)});
    const TriShape t = tri_shape({keep(0), keep(1), keep(2)});
    v.shaped = true;
    v.aspect = t.aspect, v.min_angle = t.min_angle, v.max_angle = t.max_angle;
  } else {
    v.sj = quad_scaled_jacobian(v.p);
    v.warp = quad_warp_degrees(v.p);
    if (v.sj > 0) {
      const QuadShape q = quad_shape(v.p);
      v.shaped = true;
      v.aspect = q.aspect, v.skew = q.skew, v.taper = q.taper, v.min_angle = q.min_angle, v.max_angle = q.max_angle;
    }
  }
}

/// The corners' x, y and z of an element whose nodes are all in range.
inline void corners(const ModelState& m, const Rec& r, float (&x)[8], float (&y)[8], float (&z)[8]) {
  for (int k = 0; k < 8; ++k) {
    const std::int64_t n = r.n[static_cast<std::size_t>(k)];
    x[k] = m.xyz(n, 0), y[k] = m.xyz(n, 1), z[k] = m.xyz(n, 2);
  }
}

/// Most bricks in one pass: eight distinct nodes in range and a shape clearly good.
/// @return : true when the brick is measured and clean.
inline bool plain_brick(ModelState& m, ElementView& v) {
  const Rec& r = v.r;
  if (r.slots != 8) return false;
  bool plain = true;
  for (int k = 0; k < 8; ++k)
    plain &= r.n[static_cast<std::size_t>(k)] >= 1 && r.n[static_cast<std::size_t>(k)] <= m.nn;
  for (int k = 1; k < 8; ++k)
    for (int i = 0; i < k; ++i) plain &= r.n[static_cast<std::size_t>(i)] != r.n[static_cast<std::size_t>(k)];
  if (!plain) return false;
  float x[8], y[8], z[8];
  std::uint32_t low = ~0u, hash = 0;
  for (int k = 0; k < 8; ++k) {
    const std::int64_t n = r.n[static_cast<std::size_t>(k)];
    m.mark(n, m.cur.node_bits);
    if (k > 0) m.join(static_cast<std::uint32_t>(r.n[0]), static_cast<std::uint32_t>(n));
    x[k] = m.xyz(n, 0), y[k] = m.xyz(n, 1), z[k] = m.xyz(n, 2);
    low = std::min(low, static_cast<std::uint32_t>(n));
    hash += mix(static_cast<std::uint64_t>(n));
  }
  v.key = {low, hash};
  const HexGlance glance = hex_glance(x, y, z, m.hex_limits);
  for (int k = 0; k < 8; ++k) m.edge_end(r.n[static_cast<std::size_t>(k)], glance.edge2[k]);
  if (!glance.good) return false;
  v.measure = glance.volume;
  return true;
}

void measure_brick(ModelState& m, ElementView& v) {
  v.needed = 8;
  if (plain_brick(m, v)) {
    v.refs_ok = v.clean = true;
    return;
  }
  // Any other brick takes the full measures from the start.
  v.refs_ok = readable(m, v);
  use_nodes(m, v.r, 8);
  if (!v.refs_ok) return;
  key_element(m, v);
  for (int k = 0; k < 8; ++k) {
    bool seen = false;
    for (int i = 0; i < k; ++i) seen = seen || v.r.n[static_cast<std::size_t>(i)] == v.r.n[static_cast<std::size_t>(k)];
    v.distinct += !seen;
  }
  if (v.distinct < 8) {
    static constexpr int kEdge[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                         {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    for (const auto& e : kEdge) edge(m, v.r.n[static_cast<std::size_t>(e[0])], v.r.n[static_cast<std::size_t>(e[1])]);
  }
  std::array<Vec3, 8> p;
  for (int k = 0; k < 8; ++k) p[static_cast<std::size_t>(k)] = m.at(v.r.n[static_cast<std::size_t>(k)]);
  const HexMeasure hm = hex_measure(p, std::max(m.poor, 1e-300));
  v.measure = hm.volume;
  if (v.distinct < 8) return;
  const HexShape h = hex_shape(p);
  const HexLimits& lim = m.hex_limits;
  const bool shape_ok = h.aspect <= lim.aspect && h.skew <= lim.skew && h.taper <= lim.taper;
  if (hm.volume > 0 && !hm.below && shape_ok) {
    v.clean = true;
    return;
  }
  v.sj = hex_scaled_jacobian(p);
  v.sj_known = true;
  if (v.sj > 0 && v.sj < kHuge && hm.volume > 0) {
    v.shaped = true;
    v.aspect = h.aspect, v.skew = h.skew, v.taper = h.taper;
  }
}

void measure_tet(ModelState& m, ElementView& v) {
  for (int k = 4; k < 10; ++k) v.mids += v.r.n[static_cast<std::size_t>(k)] != 0;
  // Four corners and no mid-edge nodes, or all six.
  if (v.mids == 0) v.r.slots = 4;
  v.needed = v.mids == 0 ? 4 : 10;
  v.refs_ok = readable(m, v);
  use_nodes(m, v.r, v.r.slots);
  if (!v.refs_ok) return;
  key_element(m, v);
  const Rec& r = v.r;
  const std::array<Vec3, 4> p{m.at(r.n[0]), m.at(r.n[1]), m.at(r.n[2]), m.at(r.n[3])};
  for (int k = 0; k < 6; ++k) {
    const auto a = static_cast<std::size_t>(kTetEdge[k][0]), b = static_cast<std::size_t>(kTetEdge[k][1]);
    const auto len2 = static_cast<float>(norm2(p[b] - p[a]));
    m.edge_end(r.n[a], len2);
    m.edge_end(r.n[b], len2);
    if (v.mids) m.edge_end(r.n[static_cast<std::size_t>(4 + k)], len2);  // a mid-edge node: its edge
  }
  v.measure = tet_volume(p);
  v.sj = tet_scaled_jacobian(p);
  v.sj_known = true;
  for (int k = 0; k < 4; ++k)
    for (int i = k + 1; i < 4; ++i)
      v.repeated = v.repeated || r.n[static_cast<std::size_t>(k)] == r.n[static_cast<std::size_t>(i)];
  if (!v.repeated && v.sj > 0 && v.sj < kHuge) {
    const TetShape t = tet_shape(p);
    v.shaped = true;
    v.aspect = t.aspect, v.min_angle = t.min_angle;
  }
}

/// A tetrahedron that repeats a corner, is inverted or flat.
bool tet_inverted(const ElementView& v) { return v.repeated || v.sj <= 0 || v.sj >= kHuge; }

/// An element of the line, quad or tetrahedron checks once it is measured and readable.
bool line_measured(const ElementView& v) { return v.shape == Shape::Line && v.refs_ok; }

}  // namespace

const char* measure_of(Shape s) {
  switch (s) {
    case Shape::Line: return "length";
    case Shape::Quad: return "area";
    case Shape::Brick:
    case Shape::Tetra10: return "volume";
    case Shape::None:
    case Shape::Vertex: return "";
  }
  return "";
}

int element_nodes(const ModelState& m, const ElementType& t, const Rec& r, std::array<std::int64_t, 10>& out) {
  int corners = 0;
  switch (t.shape) {
    case Shape::Line: corners = 2; break;
    case Shape::Quad: corners = 4; break;
    case Shape::Brick: corners = 8; break;
    case Shape::Tetra10: corners = 4; break;
    case Shape::Vertex: corners = 1; break;
    case Shape::None: return 0;
  }
  int count = 0, from = 0;
  auto take = [&](std::int64_t n) {
    if (!m.valid(n)) return false;
    for (int i = from; i < count; ++i)
      if (out[static_cast<std::size_t>(i)] == n) return true;
    out[static_cast<std::size_t>(count++)] = n;
    return true;
  };
  for (int k = 0; k < corners && k < r.slots; ++k)
    if (!take(r.n[static_cast<std::size_t>(k)])) return 0;
  // A boundary element is the same element as another only at the same node (the first) and
  // with the same direction nodes.
  if (t.shape == Shape::Vertex) {
    from = 1;
    for (int k = 0; k < r.nref; ++k)
      if (r.ref[k] != 0 && !take(r.ref[k])) return 0;
  }
  return count;
}

void measure(ModelState& m, ElementView& v) {
  for (int k = 0; k < v.r.nref; ++k) {
    const std::int64_t n = v.r.ref[k];
    if (n != 0 && m.valid(n)) m.mark(n, kRef);
  }
  switch (v.shape) {
    case Shape::Line: return measure_line(m, v);
    case Shape::Quad: return measure_quad(m, v);
    case Shape::Brick: return measure_brick(m, v);
    case Shape::Tetra10: return measure_tet(m, v);
    case Shape::Vertex:
      v.needed = 1;
      v.refs_ok = readable(m, v);
      if (!v.refs_ok) return;
      m.mark(v.r.n[0], kUsed | kSupport | kTie);  // a boundary element supports its node
      key_element(m, v);
      return;
    case Shape::None: return;
  }
}

namespace {

/// The nodes of a brick's record, read as the decoder lays them out; false unless all eight are
/// distinct and within the model.
template <bool Long>
inline bool brick_nodes(const ModelState& m, const ElementDecoder& d, const std::uint8_t* p, std::uint32_t (&n)[8]) {
  std::uint32_t in = 1;
  for (int k = 0; k < 8; ++k) {
    // A SHORT node field is unsigned 16 bits; a LONG one below 1 (or beyond the model) is caught here.
    n[k] = Long ? get_le32(p + d.node_at[static_cast<std::size_t>(k)])
                : get_le16(p + d.node_at[static_cast<std::size_t>(k)]);
    in &= static_cast<std::uint32_t>(n[k] - 1 < static_cast<std::uint64_t>(m.nn));
  }
  if (!in) return false;
  // The 28 pairs, four at a time: within each half by turning it one and two places, across the
  // halves by turning one of them all the way round.
  using U4 = std::uint32_t __attribute__((vector_size(16)));
  U4 a, b;
  __builtin_memcpy(&a, n, sizeof a);
  __builtin_memcpy(&b, n + 4, sizeof b);
  const U4 a1 = __builtin_shufflevector(a, a, 1, 2, 3, 0), a2 = __builtin_shufflevector(a, a, 2, 3, 0, 1);
  const U4 b1 = __builtin_shufflevector(b, b, 1, 2, 3, 0), b2 = __builtin_shufflevector(b, b, 2, 3, 0, 1),
           b3 = __builtin_shufflevector(b, b, 3, 0, 1, 2);
  const auto same = (a == a1) | (a == a2) | (b == b1) | (b == b2) | (a == b) | (a == b1) | (a == b2) | (a == b3);
  return (same[0] | same[1] | same[2] | same[3]) == 0;
}

template <bool Long>
inline unsigned fast_bricks_of(ModelState& m, const ElementDecoder& d, const std::uint8_t* const (&recs)[4],
                               unsigned take, ElementKey* keys, double (&volume)[4]) {
  std::uint32_t n[4][8];
  unsigned in = 0;  // the bricks with eight distinct nodes within the model
  for (int j = 0; j < 4; ++j)
    if ((take >> j & 1) && brick_nodes<Long>(m, d, recs[j], n[j])) in |= 1u << j;
  if (!in) return 0;
  // The coordinates and the nodes' states first, all of them loads that may run side by side;
  // the atomic updates (each a barrier to later loads) after the measures, and only those needed.
  // A lane without a brick looks at one of the others again, and nothing is done with it.
  float x[8][4], y[8][4], z[8][4];
  std::uint32_t parent[4][8], edge[4][8];
  std::uint8_t flags[4][8];
  const int some = std::countr_zero(in);
  for (int j = 0; j < 4; ++j) {
    const bool mine = in >> j & 1;
    const std::uint32_t* nj = n[mine ? j : some];
    std::uint32_t low = nj[0], hash = 0;
    for (int k = 0; k < 8; ++k) {
      const std::uint8_t* at = m.node_at + static_cast<std::size_t>(nj[k] - 1) * m.node_size + m.point_at;
      x[k][j] = get_lef(at), y[k][j] = get_lef(at + 4), z[k][j] = get_lef(at + 8);
      if (!mine) continue;
      NodeState& st = m.node[nj[k]];
      parent[j][k] = std::atomic_ref<std::uint32_t>(st.parent).load(std::memory_order_relaxed);
      edge[j][k] = std::atomic_ref<std::uint32_t>(st.edge2).load(std::memory_order_relaxed);
      flags[j][k] = std::atomic_ref<std::uint8_t>(st.flags).load(std::memory_order_relaxed);
      low = std::min(low, nj[k]);
      hash += mix(nj[k]);
    }
    if (mine) keys[j] = {low, hash};
  }
  HexGlance glance[4];
  hex_glance4(x, y, z, m.hex_limits, glance);
  const std::uint8_t bits = m.cur.node_bits;
  unsigned good = 0;
  for (int j = 0; j < 4; ++j) {
    if (!(in >> j & 1)) continue;
    const std::uint32_t* nj = n[j];
    // Most nodes are joined already: straight under the root of the first's part.
    const std::uint32_t first = parent[j][0] == 0 ? nj[0] : m.root(nj[0]);
    for (int k = 0; k < 8; ++k) {
      if ((flags[j][k] & bits) != bits) m.mark(nj[k], bits);
      if (k > 0 && nj[k] != first && parent[j][k] != first) m.join(first, nj[k]);
      const std::uint32_t e = std::bit_cast<std::uint32_t>(glance[j].edge2[k]);
      if (edge[j][k] == 0 || e < edge[j][k]) m.edge_end(nj[k], glance[j].edge2[k]);
    }
    volume[j] = glance[j].volume;
    if (glance[j].good) good |= 1u << j;
  }
  return good;
}

}  // namespace

unsigned fast_bricks(ModelState& m, const ElementDecoder& d, const std::uint8_t* const (&recs)[4], unsigned take,
                     ElementKey* keys, double (&volume)[4]) {
  return d.node_width == ElementDecoder::I32 ? fast_bricks_of<true>(m, d, recs, take, keys, volume)
                                             : fast_bricks_of<false>(m, d, recs, take, keys, volume);
}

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
    s.add(
        c, {},
        kind_of(v) + " has no area (" + fmt(v.measure) + ", limit " + fmt(s.m.area_limit) + " x longest edge squared)",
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

}  // namespace pngen::inspect::checks
