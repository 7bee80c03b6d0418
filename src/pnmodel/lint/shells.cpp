// The shell checks and the shell surfaces. Each edge of each plate or shell
// element is keyed by its two nodes; the edges sorted by key stand together
// with the shells that share them. Two shells that share an edge and run
// along it the same way face opposite ways: over the shells joined by edges
// that exactly two share, each surface is turned one way from its first shell,
// and the shells of the smaller side are the ones that face the other way.
// An edge that no other shell shares is a free edge of its surface.
#include "pnmodel/lint/shells.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "model/element_types.h"
#include "model/records.h"
#include "pnmodel/lint/check.h"
#include "pnmodel/lint/element_plan.h"

namespace pngen::pnmodel {

namespace {

/// Whether elements of the type are plates or shells: quads that carry rotations.
bool shell_type(const ElementType& t) { return t.shape == Shape::Quad && t.rotations && !t.plane; }

/// The shells of the model, in file order.
std::vector<Shell> read_shells(std::string_view file, const Model& model) {
  std::vector<Shell> out;
  const auto* b = reinterpret_cast<const std::uint8_t*>(file.data());
  for (std::size_t g = 0; g < model.groups.size(); ++g) {
    const GroupInfo& gi = model.groups[g];
    const ElementType* row = element_type(gi.hdr.type);
    if (!row || !shell_type(*row) || gi.elem_count <= 0) continue;
    const checks::RecReader read(*row, model.is_long);
    if (!read) continue;
    for (std::int64_t e = 0; e < gi.elem_count; ++e) {
      const checks::Rec r = read(b + gi.elem_offset + static_cast<std::size_t>(e) * gi.elem_size);
      Shell s;
      s.group = static_cast<std::uint32_t>(g + 1), s.element = static_cast<std::uint32_t>(e + 1);
      s.pressure = r.pressure;
      bool ok = r.slots >= 4;
      // The distinct corners in turn: a triangle repeats one of them.
      for (int k = 0; k < 4 && ok; ++k) {
        const std::int64_t v = r.n[static_cast<std::size_t>(k)];
        if (v <= 0 || v > std::int64_t{0xffffffff}) ok = false;
        const auto n = static_cast<std::uint32_t>(v);
        if (ok && (s.corners == 0 || (n != s.n[static_cast<std::size_t>(s.corners - 1)] && n != s.n[0])))
          s.n[static_cast<std::size_t>(s.corners++)] = n;
      }
      if (!ok || s.corners < 3) continue;
      if (s.corners == 4 && (s.n[0] == s.n[2] || s.n[1] == s.n[3])) continue;  // folded onto a line
      out.push_back(s);
    }
  }
  return out;
}

/// One edge of a shell: its nodes' key (lower, higher), the shell, which of its edges, and
/// whether it runs from the lower node to the higher.
struct Edge {
  std::uint64_t key = 0;
  std::uint32_t shell = 0;
  std::uint8_t k = 0;
  bool up = false;
};

/// Whether two shells stand on the same corners.
bool same_corners(const Shell& a, const Shell& b) {
  if (a.corners != b.corners) return false;
  // The corners of each are distinct: every one of a's among b's.
  for (int i = 0; i < a.corners; ++i) {
    bool in = false;
    for (int j = 0; j < b.corners; ++j) in = in || a.n[static_cast<std::size_t>(i)] == b.n[static_cast<std::size_t>(j)];
    if (!in) return false;
  }
  return true;
}

/// Sorts the edges (made in the order of the shells and their edges) by key, then shell and edge:
/// by their lower node through a counting sort where the node numbers allow one, each lower
/// node's few edges then by the higher node.
void sort_edges(std::vector<Edge>& edges, std::int64_t nnodes) {
  const auto by_key = [](const Edge& x, const Edge& y) { return x.key < y.key; };
  std::uint64_t top = 0;
  for (const Edge& e : edges) top = std::max(top, e.key >> 32);
  if (top > 2 * std::max<std::uint64_t>(static_cast<std::uint64_t>(std::max<std::int64_t>(nnodes, 0)), edges.size())) {
    std::stable_sort(edges.begin(), edges.end(), by_key);  // node numbers far beyond the model's
    return;
  }
  std::vector<std::uint32_t> start(static_cast<std::size_t>(top) + 2, 0);
  for (const Edge& e : edges) ++start[static_cast<std::size_t>(e.key >> 32) + 1];
  for (std::size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
  std::vector<Edge> out(edges.size());
  {
    std::vector<std::uint32_t> at(start.begin(), start.end() - 1);
    for (const Edge& e : edges) out[at[static_cast<std::size_t>(e.key >> 32)]++] = e;  // stable
  }
  for (std::size_t v = 0; v + 1 < start.size(); ++v) {
    const auto from = out.begin() + start[v], to = out.begin() + start[v + 1];
    if (to - from < 2) continue;
    if (to - from > 32) {
      std::stable_sort(from, to, by_key);
      continue;
    }
    for (auto i = from + 1; i < to; ++i)  // insertion, stable
      for (auto j = i; j > from && by_key(*j, *(j - 1)); --j) std::iter_swap(j, j - 1);
  }
  edges = std::move(out);
}

/// The root of x in the union-find `parent`, halving the path.
std::uint32_t root(std::vector<std::uint32_t>& parent, std::uint32_t x) {
  while (parent[x] != x) x = parent[x] = parent[parent[x]];
  return x;
}

/// A node's point, or NaNs when the model has no such node.
std::array<double, 3> point(std::string_view file, const Model& model, std::uint32_t n) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  if (n < 1 || static_cast<std::int64_t>(n) > model.nnodes) return {nan, nan, nan};
  const auto* b = reinterpret_cast<const std::uint8_t*>(file.data());
  const fnodest r = decode<fnodest>(b + model.nodes_offset + static_cast<std::size_t>(n - 1) * wire_size<fnodest>());
  return {r.ptt.x, r.ptt.y, r.ptt.z};
}

}  // namespace

ShellSurfaces shell_surfaces(std::string_view file, const Model& model) {
  ShellSurfaces out;
  out.shells = read_shells(file, model);
  const std::vector<Shell>& shells = out.shells;
  const auto ns = static_cast<std::uint32_t>(shells.size());
  if (ns == 0) return out;
  std::vector<Edge> edges;
  edges.reserve(static_cast<std::size_t>(ns) * 4);
  for (std::uint32_t s = 0; s < ns; ++s)
    for (int k = 0; k < shells[s].corners; ++k) {
      const std::uint32_t a = shells[s].n[static_cast<std::size_t>(k)],
                          b = shells[s].n[static_cast<std::size_t>((k + 1) % shells[s].corners)];
      edges.push_back(
          {static_cast<std::uint64_t>(std::min(a, b)) << 32 | std::max(a, b), s, static_cast<std::uint8_t>(k), a < b});
    }
  sort_edges(edges, model.nnodes);
  // The surfaces: the shells that share an edge (with any number of others) are one. Along an
  // edge that exactly two shells share, the second is turned against the first (`turn` 1) when
  // both run the same way.
  std::vector<std::uint32_t> parent(ns);
  for (std::uint32_t s = 0; s < ns; ++s) parent[s] = s;
  struct Link {
    std::uint32_t a, b;
    std::uint8_t turn;
  };
  std::vector<Link> links;
  std::vector<std::uint8_t> free(static_cast<std::size_t>(ns) * 4, 0);
  out.against.assign(ns, 0);
  out.shared.assign(ns, 0);
  for (std::size_t i = 0; i < edges.size();) {
    std::size_t j = i + 1;
    while (j < edges.size() && edges[j].key == edges[i].key) ++j;
    if (j - i == 1) {
      free[static_cast<std::size_t>(edges[i].shell) * 4 + edges[i].k] = 1;
    } else {
      for (std::size_t k = i + 1; k < j; ++k) {
        const std::uint32_t x = root(parent, edges[i].shell), y = root(parent, edges[k].shell);
        if (x != y) parent[std::max(x, y)] = std::min(x, y);
      }
      // Two shells on the same nodes are one element there twice (duplicate-element), whichever
      // way each runs: they decide nothing.
      if (j - i == 2 && edges[i].shell != edges[i + 1].shell &&
          !same_corners(shells[edges[i].shell], shells[edges[i + 1].shell])) {
        const bool same = edges[i].up == edges[i + 1].up;
        links.push_back({edges[i].shell, edges[i + 1].shell, static_cast<std::uint8_t>(same)});
        for (const std::uint32_t s : {edges[i].shell, edges[i + 1].shell}) {
          if (out.shared[s] < 255) ++out.shared[s];
          if (same && out.against[s] < 255) ++out.against[s];
        }
      }
    }
    i = j;
  }
  // The surfaces in the order of their first shells (each root is its surface's lowest shell).
  out.surface.assign(ns, 0);
  std::vector<std::uint32_t> index(ns, ~0u);
  for (std::uint32_t s = 0; s < ns; ++s) {
    const std::uint32_t r = root(parent, s);
    if (index[r] == ~0u) {
      index[r] = static_cast<std::uint32_t>(out.surfaces.size());
      out.surfaces.emplace_back();
      out.surfaces.back().first = s;
    }
    out.surface[s] = index[r];
    ++out.surfaces[index[r]].shells;
  }
  // Which way each shell faces: over the links, from the first shell of each set they join,
  // breadth first. A set whose links contradict themselves cannot be turned one way.
  std::vector<std::uint32_t> start(ns + 1, 0), adj(links.size() * 2);
  std::vector<std::uint8_t> adj_turn(links.size() * 2);
  for (const Link& l : links) ++start[l.a + 1], ++start[l.b + 1];
  for (std::uint32_t s = 0; s < ns; ++s) start[s + 1] += start[s];
  {
    std::vector<std::uint32_t> at(start.begin(), start.end() - 1);
    for (const Link& l : links) {
      adj[at[l.a]] = l.b, adj_turn[at[l.a]++] = l.turn;
      adj[at[l.b]] = l.a, adj_turn[at[l.b]++] = l.turn;
    }
  }
  std::vector<std::uint8_t> side(ns, 2);  // 2: not reached yet
  out.flipped.assign(ns, 0);
  std::vector<std::uint32_t> queue, set;
  for (std::uint32_t s0 = 0; s0 < ns; ++s0) {
    if (side[s0] != 2) continue;
    side[s0] = 0;
    queue.assign(1, s0);
    set.clear();
    bool orientable = true;
    std::int64_t turned = 0;
    for (std::size_t q = 0; q < queue.size(); ++q) {
      const std::uint32_t s = queue[q];
      set.push_back(s);
      turned += side[s];
      for (std::uint32_t k = start[s]; k < start[s + 1]; ++k) {
        const std::uint32_t t = adj[k];
        const auto want = static_cast<std::uint8_t>(side[s] ^ adj_turn[k]);
        if (side[t] == 2) {
          side[t] = want;
          queue.push_back(t);
        } else if (side[t] != want) {
          orientable = false;
        }
      }
    }
    ShellSurfaces::Surface& surf = out.surfaces[out.surface[s0]];
    if (!orientable) {
      surf.orientable = false;
      continue;
    }
    // The smaller side faces the other way; of two halves, the side of the set's later shells.
    const auto n = static_cast<std::int64_t>(set.size());
    const std::uint8_t other = 2 * turned > n ? 0 : 1;
    if (turned == 0 || turned == n) continue;
    for (const std::uint32_t s : set)
      if (side[s] == other) out.flipped[s] = 1, ++surf.flipped;
  }
  // A surface that cannot be turned one way has no side that faces the other way.
  for (std::uint32_t s = 0; s < ns; ++s)
    if (!out.surfaces[out.surface[s]].orientable) out.flipped[s] = 0;
  for (ShellSurfaces::Surface& surf : out.surfaces)
    if (!surf.orientable) surf.flipped = 0;
  // The free edges, by surface, in the order of the shells and their edges.
  std::vector<std::uint32_t> by_surface(ns);
  for (std::uint32_t s = 0; s < ns; ++s) by_surface[s] = s;
  std::stable_sort(by_surface.begin(), by_surface.end(),
                   [&](std::uint32_t x, std::uint32_t y) { return out.surface[x] < out.surface[y]; });
  for (const std::uint32_t s : by_surface) {
    const Shell& sh = shells[s];
    for (int k = 0; k < sh.corners; ++k) {
      if (!free[static_cast<std::size_t>(s) * 4 + static_cast<std::size_t>(k)]) continue;
      const std::uint32_t a = sh.n[static_cast<std::size_t>(k)],
                          b = sh.n[static_cast<std::size_t>((k + 1) % sh.corners)];
      out.free_edges.push_back({a, b});
      ShellSurfaces::Surface& surf = out.surfaces[out.surface[s]];
      ++surf.free_edges;
      const std::array<double, 3> p = point(file, model, a), q = point(file, model, b);
      const double len =
          std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) + (p[2] - q[2]) * (p[2] - q[2]));
      if (std::isfinite(len)) surf.free_length += len;
    }
  }
  return out;
}

std::vector<std::array<std::uint32_t, 2>> shell_free_edges(std::string_view file, const Model& model) {
  return shell_surfaces(file, model).free_edges;
}

namespace checks {

void find_shell_surfaces(ModelState& m) {
  m.shells = shell_surfaces(m.file, m.m);
  const ShellSurfaces& sh = m.shells;
  std::size_t at = 0;
  for (const ShellSurfaces::Surface& surf : sh.surfaces) {
    SurfaceSummary sum;
    const Shell& first = sh.shells[surf.first];
    sum.group = static_cast<int>(first.group), sum.element = first.element;
    sum.elements = surf.shells, sum.free_edges = surf.free_edges, sum.free_length = surf.free_length;
    sum.flipped = surf.flipped;
    // The first of its free edges, as many as the report keeps of a kind.
    for (std::int64_t k = 0; k < surf.free_edges; ++k, ++at)
      if (sum.edges.size() < m.opt.keep) sum.edges.push_back({sh.free_edges[at][0], sh.free_edges[at][1]});
    m.rep.surfaces.push_back(std::move(sum));
  }
}

void shell_orientation(const CheckInfo& c, ModelScope& s) {
  ModelState& m = s.m;
  const ShellSurfaces& sh = m.shells;
  for (std::size_t k = 0; k < sh.shells.size(); ++k) {
    if (!sh.flipped[k]) continue;
    const Shell& e = sh.shells[k];
    if (!m.found.wants(c, c.severity)) {
      m.found.count(c, c.severity);
      continue;
    }
    const ShellSurfaces::Surface& surf = sh.surfaces[sh.surface[k]];
    const int against = sh.against[k], shared = sh.shared[k];
    std::string text = "the shell faces the other way from most of its surface (" + std::to_string(surf.flipped) +
                       " of the " + std::to_string(surf.shells) + " shells of its surface " +
                       (surf.flipped == 1 ? "faces" : "face") + " so)";
    if (against > 0)
      text += ": along " + std::to_string(against) + " of the " + std::to_string(shared) + " edge" +
              (shared == 1 ? "" : "s") + " it shares, its nodes run the same way as its neighbour's";
    text += e.pressure != 0 ? "; it carries a pressure of " + fmt(e.pressure) + ", which pushes on its other side"
                            : "; it carries no pressure";
    std::vector<std::int64_t> nodes(e.n.begin(), e.n.begin() + e.corners);
    m.put(m.found, c, c.severity, static_cast<int>(e.group), e.element, std::move(nodes), text,
          static_cast<double>(against), kNone);
  }
}

}  // namespace checks

}  // namespace pngen::pnmodel
