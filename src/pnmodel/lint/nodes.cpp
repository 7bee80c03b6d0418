// The node checks: element node references, nodes no element uses, and nodes
// that meet or nearly meet but that no element joins, found through grids of
// cells of about one node each so that the search is linear in the model's
// size, however far a few nodes lie from the others.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "pnmodel/lint/check.h"

namespace pngen::pnmodel::checks {

namespace {

/// The tolerances of the search for nodes that meet: tol (of the model's size), the near limit
/// (a part of the shortest element edge at the nodes) and the tenth of that edge that bounds tol.
struct Reach {
  double tol = 0, near = 0;
  /// The shortest edge at a node; infinity when none ends there.
  static double edge_of(const ModelState& m, std::uint32_t v) {
    const double e = m.edge_at(v);
    return e > 0 ? e : std::numeric_limits<double>::infinity();
  }
  /// Within how far of each other two nodes whose shortest edges are ea and eb count as
  /// coincident: tol, though never beyond a tenth of the shorter edge (so that a node far
  /// out, which makes the model's size huge, does not make every node coincide).
  double coincident(double ea, double eb) const {
    const double e = std::min(ea, eb);
    return std::isfinite(e) ? std::min(tol, 0.1 * e) : tol;
  }
  /// Within how far they count as meeting at all: coincident, or near (that part of the edge).
  double meet(double ea, double eb) const {
    const double e = std::min(ea, eb);
    return std::isfinite(e) ? std::max(coincident(ea, eb), near * e) : tol;
  }
  /// How far a node looks for others: as far as it could meet one.
  double of(const ModelState& m, std::uint32_t v) const {
    const double e = edge_of(m, v);
    return meet(e, e);
  }
};

/// The nodes one level of the search looks at: every node the elements use with finite
/// coordinates (the first level), or a list of them.
struct Level {
  const ModelState& m;
  const std::vector<std::uint32_t>* ids = nullptr;  ///< nullptr: the first level
  std::size_t size() const { return ids ? ids->size() : static_cast<std::size_t>(m.nn); }
  /// The node at place i, or 0 when the place holds none the search looks at.
  std::uint32_t node(std::size_t i) const {
    if (ids) return (*ids)[i];
    const auto v = static_cast<std::uint32_t>(i + 1);
    return (m.flags(v) & kUsed) ? v : 0;
  }
};

/// The grid one level of the search buckets its nodes into: cells over the box that holds
/// all but the farthest few of them (those fall into the border cells), about one node per
/// cell and each at least 4 times as wide as the reach of most of the level's nodes.
struct CellGrid {
  double lo[3] = {0, 0, 0};
  double h = 1, inv_h = 1;
  std::size_t n[3] = {1, 1, 1};
  double last[3] = {0, 0, 0};  ///< n - 1 per axis
  std::size_t cells = 1;

  static double coord(const Vec3& p, int k) { return k == 0 ? p.x : k == 1 ? p.y : p.z; }
  std::size_t index(const Vec3& p, int k) const {
    // Truncation is the floor here, and cheaper than a call: below 1 is cell 0, past the last cell the last
    // (a place below the last fits a signed number, whose conversion is the cheaper one).
    const double c = (coord(p, k) - lo[k]) * inv_h;
    if (!(c < last[k])) return n[k] - 1;
    return c < 1 ? std::size_t{0} : static_cast<std::size_t>(static_cast<std::int64_t>(c));
  }
  std::size_t cell_of(const Vec3& p) const { return index(p, 0) + n[0] * (index(p, 1) + n[1] * index(p, 2)); }

  /// Over the box [blo, bhi] for `count` nodes whose typical reach is `typical`.
  CellGrid(const double (&blo)[3], const double (&bhi)[3], std::size_t count, double typical) {
    double ext[3], vol = 1;
    int dims = 0;
    for (int k = 0; k < 3; ++k) {
      const double margin = 0.01 * (bhi[k] - blo[k]);
      lo[k] = blo[k] - margin;
      ext[k] = bhi[k] - blo[k] + 2 * margin;
      if (ext[k] > 0) vol *= ext[k], ++dims;
    }
    h = dims ? std::pow(4 * vol / static_cast<double>(std::max<std::size_t>(count, 1)), 1.0 / dims) : 1.0;
    h = std::max(h, 4 * typical);
    if (!(h > 0) || !std::isfinite(h)) h = 1;
    for (;;) {
      cells = 1;
      for (int k = 0; k < 3; ++k) {
        const double c = ext[k] > 0 ? std::floor(ext[k] / h) + 1 : 1;
        n[k] = c > 1e7 ? 10000000 : static_cast<std::size_t>(c);
        cells *= n[k];
      }
      if (cells <= count / 2 + 8) break;
      h *= 1.26;
    }
    inv_h = 1.0 / h;
    for (int k = 0; k < 3; ++k) last[k] = static_cast<double>(n[k] - 1);
  }
};

/// The box of all but the farthest 1 % each way of a level's nodes, from a sample of them, and
/// the typical reach; false when the level has no node.
bool sample_box(const ModelState& m, const Reach& reach, const Level& level, double (&lo)[3], double (&hi)[3],
                double& typical) {
  const std::size_t step = std::max<std::size_t>(1, level.size() / 4096);
  std::vector<double> sample[3], r;
  for (std::size_t i = 0; i < level.size(); i += step) {
    const std::uint32_t v = level.node(i);
    if (!v) continue;
    const Vec3 p = m.at(v);
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) continue;
    sample[0].push_back(p.x), sample[1].push_back(p.y), sample[2].push_back(p.z);
    r.push_back(reach.of(m, v));
  }
  if (r.empty()) return false;
  for (int k = 0; k < 3; ++k) {
    std::vector<double>& s = sample[k];
    std::sort(s.begin(), s.end());
    const std::size_t cut = s.size() / 100;
    lo[k] = s[cut], hi[k] = s[s.size() - 1 - cut];
  }
  std::nth_element(r.begin(), r.begin() + static_cast<std::ptrdiff_t>(r.size() / 2), r.end());
  typical = r[r.size() / 2];
  return true;
}

/// A level's nodes by cell: the nodes of cell c are those of places order[start[c]] to
/// order[start[c + 1] - 1], in the order of their places.
struct ByCell {
  Zeroed<std::uint32_t> start, order;
};

/// A counting sort of a level's nodes by cell, stable; places without a node or with a
/// coordinate that is not finite stay out. On threads: the cells fall into at most 1024
/// buckets of consecutive cells; ranges of places count their nodes per bucket and then spread
/// them over the buckets, keeping their order, and each bucket's nodes are then sorted by cell
/// on their own.
void sort_by_cell(ModelState& m, const CellGrid& grid, const Level& level, ByCell& by) {
  const std::size_t count = level.size();
  const std::size_t cells = grid.cells;
  constexpr std::uint32_t kOut = ~std::uint32_t{0};
  Zeroed<std::uint32_t> cell(count);
  by.start.assign(cells + 1);
  Zeroed<std::uint32_t>& start = by.start;
  Zeroed<std::uint32_t>& order = by.order;
  int shift = 0;
  while ((cells >> shift) >= 1024) ++shift;
  const std::size_t nb = ((cells - 1) >> shift) + 1;
  const std::size_t nr = m.workers.ranges_for(count, kGrain);
  std::vector<std::size_t> bucket_at(nr * nb, 0);  // per range and bucket: a count, then where its nodes go
  m.workers.in_ranges(count, nr, [&](std::size_t k, std::size_t from, std::size_t to) {
    std::size_t* n = &bucket_at[k * nb];
    for (std::size_t i = from; i < to; ++i) {
      const std::uint32_t v = level.node(i);
      const Vec3 p = v ? m.at(v) : Vec3{};
      if (v && std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) {
        cell[i] = static_cast<std::uint32_t>(grid.cell_of(p));
        ++n[cell[i] >> shift];
      } else {
        cell[i] = kOut;
      }
    }
  });
  std::vector<std::size_t> bucket_start(nb + 1);
  std::size_t placed = 0;
  for (std::size_t b = 0; b < nb; ++b) {
    bucket_start[b] = placed;
    for (std::size_t k = 0; k < nr; ++k) placed += std::exchange(bucket_at[k * nb + b], placed);
  }
  bucket_start[nb] = placed;
  order.assign(placed);
  m.workers.in_ranges(count, nr, [&](std::size_t k, std::size_t from, std::size_t to) {
    std::size_t* next = &bucket_at[k * nb];
    for (std::size_t i = from; i < to; ++i)
      if (cell[i] != kOut) order[next[cell[i] >> shift]++] = static_cast<std::uint32_t>(i);
  });
  m.workers.in_ranges(nb, m.workers.ranges_for(nb, 1), [&](std::size_t, std::size_t b_from, std::size_t b_to) {
    std::vector<std::uint32_t> mine;  // a bucket's nodes, sorted back into place by cell
    for (std::size_t b = b_from; b < b_to; ++b) {
      const std::size_t c0 = b << shift, c1 = std::min(cells, (b + 1) << shift);
      const std::size_t i0 = bucket_start[b], i1 = bucket_start[b + 1];
      mine.assign(order.begin() + i0, order.begin() + i1);
      for (const std::uint32_t v : mine) ++start[cell[v]];
      std::size_t run = i0;
      for (std::size_t c = c0; c < c1; ++c) run += std::exchange(start[c], static_cast<std::uint32_t>(run));
      for (const std::uint32_t v : mine) order[start[cell[v]]++] = level.node(v);  // the place's node, for the search
      for (std::size_t c = c1 - 1; c > c0; --c) start[c] = start[c - 1];           // back to where each cell starts
      start[c0] = static_cast<std::uint32_t>(i0);
    }
  });
  start[cells] = static_cast<std::uint32_t>(placed);
}

/// Sorts each cell's nodes by x, in ranges of cells on threads; most cells hold a node or two.
void sort_cells_by_x(ModelState& m, std::size_t cells, std::size_t nrange, ByCell& by) {
  Zeroed<std::uint32_t>& order = by.order;
  auto x = [&](std::uint32_t v) { return m.xyz(v, 0); };
  m.workers.in_ranges(cells, nrange, [&](std::size_t, std::size_t c_from, std::size_t c_to) {
    for (std::size_t c = c_from; c < c_to; ++c) {
      const std::uint32_t b = by.start[c], e = by.start[c + 1];
      if (e - b > 32) {
        std::sort(order.begin() + b, order.begin() + e, [&](std::uint32_t u, std::uint32_t w) { return x(u) < x(w); });
        continue;
      }
      for (std::uint32_t i = b + 1; i < e; ++i)
        for (std::uint32_t j = i; j > b && x(order[j]) < x(order[j - 1]); --j) std::swap(order[j], order[j - 1]);
    }
  });
}

using Pairs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

/// The pairs that meet among the nodes of cells [c_from, c_to) of a level and the nodes of the
/// level's grid: a node whose reach is a quarter of a cell or less looks at the nodes of its
/// own cell within its reach in x, and, when it lies within its reach of a cell face, at those
/// of the neighbouring cells; the others (into `wide`) wait for the next level. Each pair may
/// come twice.
void pairs_in(const ModelState& m, const Reach& reach, const CellGrid& grid, const ByCell& by, std::size_t c_from,
              std::size_t c_to, Pairs& pairs, std::vector<std::uint32_t>& wide) {
  constexpr int kMostTwins = 8;  // per node; a heap of coincident nodes is reported by its first pairs
  const auto& start = by.start;
  const auto& order = by.order;
  auto x = [&](std::uint32_t v) { return m.xyz(v, 0); };
  // The cell's place along each axis, counted on from the first cell's: a node's own place
  // is its cell's, as cell_of put it there.
  std::size_t idx[3] = {c_from % grid.n[0], c_from / grid.n[0] % grid.n[1], c_from / grid.n[0] / grid.n[1]};
  // Per axis, for the cell: how far its low face lies from the grid's, and whether cells lie
  // below and above it.
  double face[3];
  bool below[3], above[3];
  auto cell_faces = [&] {
    for (int k = 0; k < 3; ++k) {
      face[k] = static_cast<double>(idx[k]) * grid.h;
      below[k] = idx[k] > 0;
      above[k] = idx[k] + 1 < grid.n[k];
    }
  };
  cell_faces();
  for (std::size_t c = c_from; c < c_to; ++c) {
    if (c > c_from) {
      if (++idx[0] == grid.n[0]) {
        idx[0] = 0;
        if (++idx[1] == grid.n[1]) idx[1] = 0, ++idx[2];
      }
      cell_faces();
    }
    for (std::uint32_t i = start[c]; i < start[c + 1]; ++i) {
      const std::uint32_t v = order[i];
      const double ev = Reach::edge_of(m, v), rv = reach.meet(ev, ev);
      if (rv > grid.h / 4) {
        wide.push_back(v);
        continue;
      }
      const Vec3 p = m.at(v);
      int found = 0;
      auto pair_up = [&](std::uint32_t u) {
        const double d2 = norm2(m.at(u) - p);
        if (d2 > rv * rv) return;
        const double t = reach.meet(ev, Reach::edge_of(m, u));
        if (d2 > t * t) return;
        pairs.push_back({std::min(u, v), std::max(u, v)});
        ++found;
      };
      // The own cell, both ways in x.
      for (std::uint32_t j = i + 1; j < start[c + 1] && x(order[j]) - p.x <= rv && found < kMostTwins; ++j)
        pair_up(order[j]);
      for (std::uint32_t j = i; j > start[c] && p.x - x(order[j - 1]) <= rv && found < kMostTwins; --j)
        pair_up(order[j - 1]);
      // Neighbouring cells that a point within reach could lie in.
      int lo_off[3], hi_off[3];
      bool near = false;
      for (int k = 0; k < 3; ++k) {
        const double f = CellGrid::coord(p, k) - grid.lo[k] - face[k];
        lo_off[k] = -static_cast<int>(below[k] & (f <= rv));
        hi_off[k] = static_cast<int>(above[k] & (grid.h - f <= rv));
        near |= lo_off[k] | hi_off[k];
      }
      if (!near) continue;
      for (int dz = lo_off[2]; dz <= hi_off[2]; ++dz)
        for (int dy = lo_off[1]; dy <= hi_off[1]; ++dy)
          for (int dx = lo_off[0]; dx <= hi_off[0]; ++dx) {
            const std::size_t o = (idx[0] + dx) + grid.n[0] * ((idx[1] + dy) + grid.n[1] * (idx[2] + dz));
            if (o == c) continue;
            auto first = std::lower_bound(order.begin() + start[o], order.begin() + start[o + 1], p.x - rv,
                                          [&](std::uint32_t a, double xv) { return x(a) < xv; });
            for (auto it = first; it != order.begin() + start[o + 1] && x(*it) - p.x <= rv && found < kMostTwins; ++it)
              pair_up(*it);
          }
    }
  }
}

/// The pairs that meet, level by level: the first level is every node the elements use; the
/// nodes whose reach is too large for a level's cells are searched again among themselves on
/// a grid of larger cells (the pairs of such a node with another are found from the other).
void search(ModelState& m, const Reach& reach, Pairs& out) {
  std::vector<std::uint32_t> ids;
  for (int level = 0; level < 8; ++level) {
    const Level at{m, level == 0 ? nullptr : &ids};
    double lo[3], hi[3], typical = 0;
    if (!sample_box(m, reach, at, lo, hi, typical)) return;
    const CellGrid grid(lo, hi, at.size(), typical);
    ByCell by;
    sort_by_cell(m, grid, at, by);
    // The cells, in ranges of cells on threads: each range sorts its cells by x and finds the
    // pairs of its nodes; the pairs are merged in range order.
    const std::size_t nrange = m.workers.ranges_for(grid.cells, kGrain);
    sort_cells_by_x(m, grid.cells, nrange, by);
    std::vector<Pairs> found_in(nrange);
    std::vector<std::vector<std::uint32_t>> wide_in(nrange);
    m.workers.in_ranges(grid.cells, nrange, [&](std::size_t k, std::size_t c_from, std::size_t c_to) {
      pairs_in(m, reach, grid, by, c_from, c_to, found_in[k], wide_in[k]);
    });
    for (const Pairs& pairs : found_in) out.insert(out.end(), pairs.begin(), pairs.end());
    std::vector<std::uint32_t> wide;
    for (const auto& w : wide_in) wide.insert(wide.end(), w.begin(), w.end());
    if (wide.size() < 2) return;
    if (wide.size() == ids.size() || level == 7) {
      // No cell can be made wide enough: the last few are compared with each other.
      if (wide.size() <= 4096)
        for (std::size_t i = 0; i < wide.size(); ++i)
          for (std::size_t j = i + 1; j < wide.size(); ++j) {
            const std::uint32_t a = wide[i], b = wide[j];
            const double t = reach.meet(Reach::edge_of(m, a), Reach::edge_of(m, b));
            if (norm2(m.at(a) - m.at(b)) <= t * t) out.push_back({std::min(a, b), std::max(a, b)});
          }
      return;
    }
    std::sort(wide.begin(), wide.end());
    ids = std::move(wide);
  }
}

/// The pairs among the candidates that an element joins: every element with two candidate
/// nodes or more is read again.
void rejoin(ModelState& m) {
  for (std::size_t g = 0; g < m.m.groups.size(); ++g) {
    const GroupInfo& gi = m.m.groups[g];
    const ElementType* row = element_type(gi.hdr.type);
    if (!row || gi.elem_count <= 0) continue;
    const RecReader read(*row, m.lng());
    if (!read) continue;
    for (std::int64_t e = 0; e < gi.elem_count; ++e) {
      const Rec r = read(m.b + gi.elem_offset + static_cast<std::size_t>(e) * gi.elem_size);
      int twins = 0;
      for (int k = 0; k < r.slots; ++k)
        twins += m.valid(r.n[static_cast<std::size_t>(k)]) && (m.flags(r.n[static_cast<std::size_t>(k)]) & kTwin);
      if (twins < 2) continue;
      for (int a = 0; a < r.slots; ++a)
        for (int b = a + 1; b < r.slots; ++b) {
          const std::int64_t x = r.n[static_cast<std::size_t>(a)], y = r.n[static_cast<std::size_t>(b)];
          if (m.valid(x) && m.valid(y) && x != y)
            m.unjoined.erase(ModelState::pair_key(static_cast<std::uint64_t>(x), static_cast<std::uint64_t>(y)));
        }
    }
  }
}

/// The pairs among the candidates that the node cards tie: every translation of the model
/// slaved with the same code at both nodes.
void untie(ModelState& m) {
  std::vector<std::pair<std::uint32_t, std::uint64_t>> by_node;  // (node, direction and code)
  by_node.reserve(m.slave_codes.size());
  for (const auto& [code, n] : m.slave_codes) by_node.emplace_back(n, code);
  std::sort(by_node.begin(), by_node.end());
  auto codes = [&](std::uint32_t n, std::int64_t(&c)[3]) {
    c[0] = c[1] = c[2] = -1;
    for (auto it = std::lower_bound(by_node.begin(), by_node.end(), std::pair<std::uint32_t, std::uint64_t>{n, 0});
         it != by_node.end() && it->first == n; ++it)
      if ((it->second >> 32) < 3) c[it->second >> 32] = static_cast<std::int64_t>(it->second & 0xffffffffu);
  };
  for (const auto& [a, b] : m.twins) {
    std::int64_t ca[3], cb[3];
    codes(a, ca);
    codes(b, cb);
    bool tied = (m.dofs & 0x38) != 0;
    for (int d = 0; d < 3; ++d)
      if (m.dofs & dof_bit(d)) tied = tied && ca[d] > 1 && ca[d] == cb[d];
    if (tied) m.unjoined.erase(ModelState::pair_key(a, b));
  }
}

/// The search's tolerances in this run.
Reach reach_of(const ModelState& m) {
  Reach r;
  r.tol = m.tol;
  r.near = m.limit(*find_check("near-nodes"));
  return r;
}

/// The bulk of the nodes the elements use: the box of all but the farthest 1 % each way (from a
/// sample), and the nodes farther from it than kFar times its diagonal.
void find_bulk(ModelState& m) {
  double lo[3], hi[3], typical = 0;
  if (!sample_box(m, reach_of(m), Level{m}, lo, hi, typical)) return;
  double d2 = 0;
  for (int k = 0; k < 3; ++k) {
    m.bulk_lo[k] = lo[k], m.bulk_hi[k] = hi[k];
    d2 += (hi[k] - lo[k]) * (hi[k] - lo[k]);
  }
  m.bulk_diag = std::sqrt(d2);
  if (!(m.bulk_diag > 0)) return;
  // Only a node outside the model's box by that much can be: most models have none.
  const double reach = ModelState::kFar * m.bulk_diag;
  bool any = false;
  for (int k = 0; k < 3; ++k) any = any || m.rep.box_min[k] < lo[k] - reach || m.rep.box_max[k] > hi[k] + reach;
  if (!any) return;
  for (std::int64_t v = 1; v <= m.nn; ++v) {
    if (!(m.flags(v) & kUsed)) continue;
    const Vec3 p = m.at(v);
    const double c[3] = {p.x, p.y, p.z};
    for (int k = 0; k < 3; ++k)
      if (c[k] < lo[k] - reach || c[k] > hi[k] + reach) {
        m.far.push_back(static_cast<std::uint32_t>(v));
        break;
      }
  }
}

}  // namespace

void find_coincident(ModelState& m) {
  find_bulk(m);
  if (m.nn < 2) return;
  Pairs pairs;
  search(m, reach_of(m), pairs);
  std::sort(pairs.begin(), pairs.end());
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
  for (const auto& [a, b] : pairs) {
    m.twins.push_back({a, b});
    m.node[a].flags |= kTwin;
    m.node[b].flags |= kTwin;
    m.unjoined.insert(ModelState::pair_key(a, b));
  }
  if (!pairs.empty()) rejoin(m);
  if (!m.unjoined.empty() && !m.slave_codes.empty()) untie(m);
}

void node_missing(const CheckInfo& c, ElementScope& s) {
  const ElementView& v = s.v;
  for (int k = 0; k < v.r.slots; ++k)
    if (v.r.n[static_cast<std::size_t>(k)] == 0 && (k < v.needed || !v.optional_rest))
      s.add(c, {}, "node " + std::to_string(k + 1) + " of the element is 0");
}

void node_range(const CheckInfo& c, ElementScope& s) {
  const ElementView& v = s.v;
  const std::int64_t nn = s.m.nn;
  for (int k = 0; k < v.r.nref; ++k) {
    const std::int64_t n = v.r.ref[k];
    if (n != 0 && !s.m.valid(n))
      s.add(c, {n},
            std::string(v.row->has_slot(Slot::Direction) ? "direction node " : "reference node ") + std::to_string(n) +
                " is beyond the model's " + std::to_string(nn) + " nodes",
            static_cast<double>(n), static_cast<double>(nn));
  }
  if (v.shape == Shape::None) return;  // no cell: its node fields are not looked at
  for (int k = 0; k < v.r.slots; ++k) {
    const std::int64_t n = v.r.n[static_cast<std::size_t>(k)];
    if (n != 0 && !s.m.valid(n))
      s.add(c, {n},
            "node " + std::to_string(k + 1) + " of the element is " + std::to_string(n) + ", beyond the model's " +
                std::to_string(nn) + " nodes",
            static_cast<double>(n), static_cast<double>(nn));
  }
}

namespace {

/// The nodes that no element uses and that are free in some direction, `ref` those that only
/// give directions; in blocks of nodes on threads, the findings merged in node order.
void unused(const CheckInfo& c, ModelScope& s, bool ref) {
  ModelState& m = s.m;
  const auto nn = static_cast<std::size_t>(m.nn);
  std::vector<FindingSink> found((nn + kGrain - 1) / kGrain, FindingSink(m.opt.keep));
  m.workers.in_ranges(
      found.size(), m.workers.ranges_for(found.size(), 1), [&](std::size_t, std::size_t from, std::size_t to) {
        for (std::size_t b = from; b < to; ++b)
          for (std::size_t i = b * kGrain; i < std::min(nn, (b + 1) * kGrain); ++i) {
            const std::uint8_t f = m.flags(static_cast<std::int64_t>(i + 1));
            if ((f & kUsed) || ((f & kRef) != 0) != ref) continue;
            std::uint8_t bc = m.bc[i];
            if (!m.slaved.empty()) bc |= m.slaved[i];
            const std::uint8_t free = static_cast<std::uint8_t>(m.dofs & ~bc);
            if (!free) continue;
            const auto n = static_cast<std::int64_t>(i + 1);
            if (!found[b].wants(c, c.severity)) {
              found[b].count(c, c.severity);
              continue;
            }
            m.put(found[b], c, c.severity, 0, 0, {n},
                  std::string(ref ? "node " + std::to_string(n) +
                                        " only gives an element its directions (no element takes stiffness from it)"
                                  : "no element uses node " + std::to_string(n)) +
                      ", and it is free in " + dof_names(free) + ": its stiffness is singular unless it is restrained",
                  kNone, kNone);
          }
      });
  for (auto& block : found) m.found.merge(block);
}

}  // namespace

void unused_node(const CheckInfo& c, ModelScope& s) { unused(c, s, false); }
void unused_ref_node(const CheckInfo& c, ModelScope& s) { unused(c, s, true); }

void coincident_nodes(const CheckInfo& c, ModelScope& s) {
  const ModelState& m = s.m;
  const Reach reach = reach_of(m);
  for (const auto& [a, b] : m.twins) {
    if (!m.unjoined.count(ModelState::pair_key(a, b))) continue;
    const double ea = Reach::edge_of(m, a), eb = Reach::edge_of(m, b), d = norm(m.at(a) - m.at(b));
    const double t = reach.coincident(ea, eb);
    if (d > t) continue;
    if (!s.wants(c)) {
      s.count(c);
      continue;
    }
    const std::string limit = t < m.tol ? fmt(t) + ", a tenth of the shortest element edge at them"
                                        : fmt(m.tol) + ", " + fmt(m.limit(c)) + " x model size";
    s.add(c, {a, b},
          "nodes " + std::to_string(a) + " and " + std::to_string(b) + " are " + fmt(d) + " apart (limit " + limit +
              ") and no element joins them: the mesh is split there",
          d, t);
  }
}

void far_node(const CheckInfo& c, ModelScope& s) {
  const ModelState& m = s.m;
  for (const std::uint32_t v : m.far) {
    if (!s.wants(c)) {
      s.count(c);
      continue;
    }
    const Vec3 p = m.at(v);
    const double c3[3] = {p.x, p.y, p.z};
    double d = 0;  // from the bulk's box
    for (int k = 0; k < 3; ++k) {
      const double out = std::max({m.bulk_lo[k] - c3[k], c3[k] - m.bulk_hi[k], 0.0});
      d += out * out;
    }
    const double ratio = std::sqrt(d) / m.bulk_diag;
    s.add(c, {v},
          "node " + std::to_string(v) + " at (" + fmt(p.x) + ", " + fmt(p.y) + ", " + fmt(p.z) + ") lies " +
              fmt(ratio) + " times the size of the rest of the model (" + fmt(m.bulk_diag) + ") away from it (limit " +
              fmt(ModelState::kFar) + "): a coordinate out of place? The support check leaves it out",
          ratio, ModelState::kFar);
  }
}

void near_nodes(const CheckInfo& c, ModelScope& s) {
  const ModelState& m = s.m;
  const Reach reach = reach_of(m);
  for (const auto& [a, b] : m.twins) {
    if (!m.unjoined.count(ModelState::pair_key(a, b))) continue;
    const double ea = Reach::edge_of(m, a), eb = Reach::edge_of(m, b), d = norm(m.at(a) - m.at(b));
    const double e = std::min(ea, eb);
    if (d <= reach.coincident(ea, eb) || !std::isfinite(e) || d > reach.near * e) continue;
    if (!s.wants(c)) {
      s.count(c);
      continue;
    }
    s.add(c, {a, b},
          "nodes " + std::to_string(a) + " and " + std::to_string(b) + " are " + fmt(d) + " apart, " + fmt(d / e) +
              " of the shortest element edge at them (" + fmt(e) + "; limit " + fmt(reach.near) +
              "), and no element joins them: meant to be one node?",
          d / e, reach.near);
  }
}

}  // namespace pngen::pnmodel::checks
