// The measure of each element by the routine of its shape (line, quad,
// brick, tetrahedron, point): whether its nodes can be read, the nodes it
// uses marked, its length, area or volume, scaled Jacobian and the other
// shape measures that the shape checks (shapes.cpp) read.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "pnmodel/lint/check.h"
#include "pnmodel/read/distinct.h"

namespace pngen::pnmodel::checks {

namespace {

constexpr double kHuge = std::numeric_limits<double>::max();

// Mid-edge nodes of a 10-node tetrahedron after its corners: edges 1-2, 2-3, 3-1, 1-4, 2-4, 3-4.
constexpr int kTetEdge[6][2] = {{0, 1}, {1, 2}, {2, 0}, {0, 3}, {1, 3}, {2, 3}};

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
  return in && eight_distinct(n);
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
  // The tables' places are read once here: the stores below could otherwise be taken to change them.
  const std::uint8_t* const point1 = m.node_at + m.point_at;  // node 1's point
  const std::size_t stride = m.node_size;
  NodeState* const state = m.node.data();
  float x[8][4], y[8][4], z[8][4];
  std::uint32_t parent[4][8], edge[4][8];
  std::uint8_t flags[4][8];
  const int some = std::countr_zero(in);
  for (int j = 0; j < 4; ++j) {
    const std::uint32_t* nj = n[(in >> j & 1) ? j : some];
    for (int k = 0; k < 8; ++k) {
      const std::uint8_t* at = point1 + static_cast<std::size_t>(nj[k] - 1) * stride;
      x[k][j] = get_lef(at), y[k][j] = get_lef(at + 4), z[k][j] = get_lef(at + 8);
    }
  }
  for (int j = 0; j < 4; ++j) {
    if (!(in >> j & 1)) continue;
    const std::uint32_t* nj = n[j];
    std::uint32_t low = nj[0], hash = 0;
    for (int k = 0; k < 8; ++k) {
      NodeState& st = state[nj[k]];
      parent[j][k] = std::atomic_ref<std::uint32_t>(st.parent).load(std::memory_order_relaxed);
      edge[j][k] = std::atomic_ref<std::uint32_t>(st.edge2).load(std::memory_order_relaxed);
      flags[j][k] = std::atomic_ref<std::uint8_t>(st.flags).load(std::memory_order_relaxed);
      low = std::min(low, nj[k]);
      hash += mix(nj[k]);
    }
    keys[j] = {low, hash};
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

}  // namespace pngen::pnmodel::checks
