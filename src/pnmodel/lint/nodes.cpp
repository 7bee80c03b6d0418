// The node checks: element node references, nodes no element uses, and
// coincident nodes, found through a grid of cells of about one node each so
// that the search is linear in the model's size.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "pnmodel/lint/check.h"

namespace pngen::inspect::checks {

namespace {

/// The grid the nodes are bucketed into: about one node per cell, each cell
/// at least 4 tol wide, at most nn / 2 + 8 cells.
struct CellGrid {
  double lo[3] = {0, 0, 0};
  double h = 1, inv_h = 1;
  std::size_t n[3] = {1, 1, 1};
  std::size_t cells = 1;

  static double coord(const Vec3& p, int k) { return k == 0 ? p.x : k == 1 ? p.y : p.z; }
  std::size_t index(const Vec3& p, int k) const {
    // Truncation is the floor here, and cheaper than a call: below 1 is cell 0, past the last cell the last.
    const double c = (coord(p, k) - lo[k]) * inv_h;
    if (!(c < static_cast<double>(n[k] - 1))) return n[k] - 1;
    return c < 1 ? std::size_t{0} : static_cast<std::size_t>(c);
  }
  std::size_t cell_of(const Vec3& p) const { return index(p, 0) + n[0] * (index(p, 1) + n[1] * index(p, 2)); }

  explicit CellGrid(const ModelState& m) {
    const auto nn = static_cast<std::size_t>(m.nn);
    double ext[3], vol = 1;
    int dims = 0;
    for (int k = 0; k < 3; ++k) {
      lo[k] = m.rep.box_min[k];
      ext[k] = m.rep.box_max[k] - m.rep.box_min[k];
      if (ext[k] > m.tol && ext[k] > 0) vol *= ext[k], ++dims;
    }
    h = dims ? std::pow(4 * vol / static_cast<double>(nn), 1.0 / dims) : 1.0;
    h = std::max(h, 4 * m.tol);
    for (;;) {
      cells = 1;
      for (int k = 0; k < 3; ++k) {
        const double c = ext[k] > 0 ? std::floor(ext[k] / h) + 1 : 1;
        n[k] = c > 1e7 ? 10000000 : static_cast<std::size_t>(c);
        cells *= n[k];
      }
      if (cells <= nn / 2 + 8) break;
      h *= 1.26;
    }
    inv_h = 1.0 / h;
  }
};

/// The nodes with finite coordinates, by cell: the nodes of cell c are
/// order[start[c]] to order[start[c + 1] - 1], by node number.
struct ByCell {
  Zeroed<std::uint32_t> start, order;
};

/// A counting sort of the nodes by cell, stable (by node number within a cell); nodes with a
/// coordinate that is not finite stay out. On threads: the cells fall into at most 1024 buckets
/// of consecutive cells; node ranges count their nodes per bucket and then spread them over
/// the buckets, keeping their order, and each bucket's nodes are then sorted by cell on their own.
void sort_by_cell(ModelState& m, const CellGrid& grid, ByCell& by) {
  const auto nn = static_cast<std::size_t>(m.nn);
  const std::size_t cells = grid.cells;
  constexpr std::uint32_t kOut = ~std::uint32_t{0};
  Zeroed<std::uint32_t> cell(nn + 1);
  by.start.assign(cells + 1);
  Zeroed<std::uint32_t>& start = by.start;
  Zeroed<std::uint32_t>& order = by.order;
  int shift = 0;
  while ((cells >> shift) >= 1024) ++shift;
  const std::size_t nb = ((cells - 1) >> shift) + 1;
  const std::size_t nr = m.workers.ranges_for(nn, kGrain);
  std::vector<std::size_t> bucket_at(nr * nb, 0);  // per node range and bucket: a count, then where its nodes go
  m.workers.in_ranges(nn, nr, [&](std::size_t k, std::size_t from, std::size_t to) {
    std::size_t* count = &bucket_at[k * nb];
    for (std::size_t v = from + 1; v <= to; ++v) {
      const Vec3 p = m.at(static_cast<std::int64_t>(v));
      if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) {
        cell[v] = static_cast<std::uint32_t>(grid.cell_of(p));
        ++count[cell[v] >> shift];
      } else {
        cell[v] = kOut;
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
  m.workers.in_ranges(nn, nr, [&](std::size_t k, std::size_t from, std::size_t to) {
    std::size_t* next = &bucket_at[k * nb];
    for (std::size_t v = from + 1; v <= to; ++v)
      if (cell[v] != kOut) order[next[cell[v] >> shift]++] = static_cast<std::uint32_t>(v);
  });
  // As many ranges of buckets as there are of nodes: a few nodes are sorted where they are.
  m.workers.in_ranges(nb, std::min(nb, nr), [&](std::size_t, std::size_t b_from, std::size_t b_to) {
    std::vector<std::uint32_t> mine;  // a bucket's nodes, sorted back into place by cell
    for (std::size_t b = b_from; b < b_to; ++b) {
      const std::size_t c0 = b << shift, c1 = std::min(cells, (b + 1) << shift);
      const std::size_t i0 = bucket_start[b], i1 = bucket_start[b + 1];
      mine.assign(order.begin() + i0, order.begin() + i1);
      for (const std::uint32_t v : mine) ++start[cell[v]];
      std::size_t run = i0;
      for (std::size_t c = c0; c < c1; ++c) run += std::exchange(start[c], static_cast<std::uint32_t>(run));
      for (const std::uint32_t v : mine) order[start[cell[v]]++] = v;
      for (std::size_t c = c1 - 1; c > c0; --c) start[c] = start[c - 1];  // back to where each cell starts
      start[c0] = static_cast<std::uint32_t>(i0);
    }
  });
  start[cells] = static_cast<std::uint32_t>(placed);
}

/// Sorts each cell's nodes by x, in ranges of cells on threads; most cells hold a node or two.
void sort_cells_by_x(ModelState& m, std::size_t cells, std::size_t nrange, ByCell& by) {
  Zeroed<std::uint32_t>& order = by.order;
  m.workers.in_ranges(cells, nrange, [&](std::size_t, std::size_t c_from, std::size_t c_to) {
    for (std::size_t c = c_from; c < c_to; ++c) {
      const std::uint32_t b = by.start[c], e = by.start[c + 1];
      if (e - b > 32) {
        std::sort(order.begin() + b, order.begin() + e,
                  [&](std::uint32_t u, std::uint32_t w) { return m.xyz(u, 0) < m.xyz(w, 0); });
        continue;
      }
      for (std::uint32_t i = b + 1; i < e; ++i)
        for (std::uint32_t j = i; j > b && m.at(order[j]).x < m.at(order[j - 1]).x; --j)
          std::swap(order[j], order[j - 1]);
    }
  });
}

using Pairs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

/// The pairs within tol of the nodes of cells [c_from, c_to): a node is compared with the
/// nodes of its own cell that follow it in x, and, when it lies within tol of a cell face,
/// with those of the neighbouring cells (each pair once, from the lower cell).
void pairs_in(const ModelState& m, const CellGrid& grid, const ByCell& by, std::size_t c_from, std::size_t c_to,
              Pairs& pairs) {
  const double tol = m.tol, tol2 = tol * tol;
  constexpr int kMostTwins = 8;  // per node; a heap of coincident nodes is reported by its first pairs
  const auto& start = by.start;
  const auto& order = by.order;
  auto pair_up = [&](std::uint32_t a, std::uint32_t b, int& found) {
    if (norm2(m.at(a) - m.at(b)) > tol2) return;
    pairs.push_back({std::min(a, b), std::max(a, b)});
    ++found;
  };
  for (std::size_t c = c_from; c < c_to; ++c)
    for (std::uint32_t i = start[c]; i < start[c + 1]; ++i) {
      const std::uint32_t v = order[i];
      const Vec3 p = m.at(v);
      int found = 0;
      for (std::uint32_t j = i + 1; j < start[c + 1] && m.at(order[j]).x - p.x <= tol && found < kMostTwins; ++j)
        pair_up(v, order[j], found);
      // Neighbouring cells that a point within tol could lie in.
      std::size_t idx[3];
      int lo_off[3], hi_off[3];
      bool near = false;
      for (int k = 0; k < 3; ++k) {
        idx[k] = grid.index(p, k);
        const double f = CellGrid::coord(p, k) - grid.lo[k] - static_cast<double>(idx[k]) * grid.h;
        lo_off[k] = idx[k] > 0 && f <= tol ? -1 : 0;
        hi_off[k] = idx[k] + 1 < grid.n[k] && grid.h - f <= tol ? 1 : 0;
        near = near || lo_off[k] || hi_off[k];
      }
      if (!near) continue;
      for (int dz = lo_off[2]; dz <= hi_off[2]; ++dz)
        for (int dy = lo_off[1]; dy <= hi_off[1]; ++dy)
          for (int dx = lo_off[0]; dx <= hi_off[0]; ++dx) {
            const std::size_t o = (idx[0] + dx) + grid.n[0] * ((idx[1] + dy) + grid.n[1] * (idx[2] + dz));
            if (o <= c) continue;
            auto first = std::lower_bound(order.begin() + start[o], order.begin() + start[o + 1], p.x - tol,
                                          [&](std::uint32_t a, double x) { return m.at(a).x < x; });
            for (auto it = first; it != order.begin() + start[o + 1] && m.at(*it).x - p.x <= tol && found < kMostTwins;
                 ++it)
              pair_up(v, *it, found);
          }
    }
}

}  // namespace

void find_coincident(ModelState& m) {
  if (m.nn < 2) return;
  const CellGrid grid(m);
  ByCell by;
  sort_by_cell(m, grid, by);
  // The cells, in ranges of cells on threads: each range sorts its cells by x and finds the pairs
  // of its nodes; the pairs are merged in range order.
  const std::size_t nrange = m.workers.ranges_for(grid.cells, kGrain);
  sort_cells_by_x(m, grid.cells, nrange, by);
  std::vector<Pairs> found_in(nrange);
  m.workers.in_ranges(grid.cells, nrange, [&](std::size_t k, std::size_t c_from, std::size_t c_to) {
    pairs_in(m, grid, by, c_from, c_to, found_in[k]);
  });
  for (const auto& pairs : found_in)
    for (const auto& [a, b] : pairs) {
      m.twins.push_back({a, b});
      m.flag[a] |= kTwin;
      m.flag[b] |= kTwin;
      m.unjoined.insert(ModelState::pair_key(a, b));
    }
  std::sort(m.twins.begin(), m.twins.end());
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
            const std::uint8_t f = m.flag[i + 1];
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
  for (const auto& [a, b] : m.twins) {
    if (!m.unjoined.count(ModelState::pair_key(a, b))) continue;
    if (!(m.flag[a] & kUsed) || !(m.flag[b] & kUsed)) continue;
    const double d = norm(m.at(a) - m.at(b));
    s.add(c, {a, b},
          "nodes " + std::to_string(a) + " and " + std::to_string(b) + " are " + fmt(d) + " apart (limit " +
              fmt(m.tol) + ", " + fmt(m.limit(c)) + " x model size) and no element joins them: the mesh is split there",
          d, m.tol);
  }
}

}  // namespace pngen::inspect::checks
