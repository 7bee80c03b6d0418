// The topology checks: how the elements join. The parts of the model are
// the sets of nodes that the elements (rigid links and gaps among them) join,
// found by joining the nodes of each element as it is measured, each part
// under its lowest node. Elements that are there twice (the same set of
// nodes, in one group or in two) are found by the lowest of their nodes and a
// hash of the set, each element's key made as it was measured; those that
// share both are read again and compared.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "pnmodel/lint/check.h"

namespace pngen::pnmodel::checks {

namespace {

/// An element by its group (0-based) and place in it (0-based).
struct At {
  std::uint32_t g = 0, e = 0;
};

/// The distinct nodes of an element, sorted; empty when it has none that can be read.
std::vector<std::int64_t> nodes_of(const ModelState& m, At at) {
  const GroupInfo& gi = m.m.groups[at.g];
  const ElementType* row = element_type(gi.hdr.type);
  const RecReader read(*row, m.lng());
  Rec r = read(m.b + gi.elem_offset + static_cast<std::size_t>(at.e) * gi.elem_size);
  if (row->shape == Shape::Tetra10 && r.n[4] == 0) r.slots = 4;
  std::array<std::int64_t, 10> n{};
  const int count = element_nodes(m, *row, r, n);
  std::vector<std::int64_t> out(n.begin(), n.begin() + count);
  // A boundary element's node comes first; the other nodes are a set.
  std::sort(out.begin() + (row->shape == Shape::Vertex && count > 0 ? 1 : 0), out.end());
  return out;
}

const ElementKey& key_at(const ModelState& m, At at) { return m.keys[at.g][at.e]; }

/// Compares the elements of one run of the same lowest node: those with the same hash and the
/// same nodes are twins of the first of them.
void compare(ModelState& m, std::vector<At>& run) {
  if (run.size() < 2) return;
  std::stable_sort(run.begin(), run.end(), [&](At a, At b) { return key_at(m, a).hash < key_at(m, b).hash; });
  for (std::size_t i = 0; i < run.size();) {
    std::size_t j = i + 1;
    while (j < run.size() && key_at(m, run[j]).hash == key_at(m, run[i]).hash) ++j;
    if (j - i >= 2) {
      // The same hash: the elements in file order, each against the first of its kind before it.
      std::vector<At> same(run.begin() + static_cast<std::ptrdiff_t>(i), run.begin() + static_cast<std::ptrdiff_t>(j));
      std::vector<std::vector<std::int64_t>> sets;
      for (const At a : same) sets.push_back(nodes_of(m, a));
      for (std::size_t b = 1; b < same.size(); ++b)
        for (std::size_t a = 0; a < b; ++a)
          if (sets[a] == sets[b] && !sets[a].empty()) {
            m.duplicates.push_back(
                {static_cast<int>(same[a].g + 1), static_cast<int>(same[b].g + 1), same[a].e + 1, same[b].e + 1});
            break;
          }
    }
    i = j;
  }
}

}  // namespace

void settle_parts(ModelState& m) {
  const auto nn = static_cast<std::size_t>(m.nn);
  if (nn == 0) return;
  // Nodes the elements use whose direction shares a code above 1 are tied in it: one part.
  // Special-node records usually come in node order with few codes: often in order already.
  if (!std::is_sorted(m.slave_codes.begin(), m.slave_codes.end()))
    std::sort(m.slave_codes.begin(), m.slave_codes.end());
  for (std::size_t i = 0, first = 0; i < m.slave_codes.size(); ++i) {
    const auto [code, n] = m.slave_codes[i];
    if (i == 0 || code != m.slave_codes[i - 1].first) first = 0;
    if (n > nn || !(m.node[n].flags & kUsed)) continue;
    if (first == 0)
      first = n;
    else if (n != first)
      m.join(static_cast<std::uint32_t>(first), n);
  }
  // Every node the elements use straight under its root; the roots are the parts.
  const std::size_t nr = m.workers.ranges_for(nn, kGrain);
  std::vector<std::vector<std::uint32_t>> roots(nr);
  m.workers.in_ranges(nn, nr, [&](std::size_t k, std::size_t from, std::size_t to) {
    for (std::size_t i = from + 1; i <= to; ++i) {
      if (!(m.node[i].flags & kUsed)) continue;
      const std::uint32_t r = m.root(static_cast<std::uint32_t>(i));
      if (r == i)
        roots[k].push_back(r);
      else
        std::atomic_ref<std::uint32_t>(m.node[i].parent).store(r, std::memory_order_relaxed);
    }
  });
  for (const auto& rs : roots)
    for (const std::uint32_t r : rs) {
      m.parts.emplace_back();
      m.parts.back().root = r;
    }
  if (m.parts.empty()) return;
  if (m.parts.size() > 1) {
    m.part_of.assign(nn + 1);
    for (std::size_t p = 0; p < m.parts.size(); ++p) m.part_of[m.parts[p].root] = static_cast<std::uint32_t>(p + 1);
    m.workers.in_ranges(nn, nr, [&](std::size_t, std::size_t from, std::size_t to) {
      for (std::size_t i = from + 1; i <= to; ++i)
        if ((m.node[i].flags & kUsed) && m.node[i].parent != 0) m.part_of[i] = m.part_of[m.node[i].parent];
    });
  }
  // The elements of each part, and its first, by the lowest node of each.
  if (m.parts.size() == 1) {
    ModelState::Part& p = m.parts[0];
    for (std::uint32_t g = 0; g < m.keys.size(); ++g) {
      const Zeroed<ElementKey>& keys = m.keys[g];
      std::int64_t count = 0;
      for (const ElementKey& k : keys) count += k.low != 0;
      if (count == 0) continue;
      if (p.elements == 0) {
        std::uint32_t e = 0;
        while (keys[e].low == 0) ++e;
        p.g = static_cast<int>(g + 1), p.e = e + 1;
      }
      p.elements += count;
    }
    return;
  }
  for (std::uint32_t g = 0; g < m.keys.size(); ++g)
    for (std::uint32_t e = 0; e < m.keys[g].size(); ++e) {
      const std::uint32_t low = m.keys[g][e].low;
      if (low == 0) continue;
      ModelState::Part& p = m.parts[part_index(m, low)];
      if (p.elements++ == 0) p.g = static_cast<int>(g + 1), p.e = e + 1;
    }
}

void find_duplicates(ModelState& m) {
  // The elements with a key, in file order; most meshes number their elements so that the
  // lowest node never falls, and then the elements of one lowest node stand together.
  std::size_t total = 0;
  bool rising = true;
  std::uint32_t last = 0;
  for (std::size_t g = 0; g < m.keys.size(); ++g)
    for (const ElementKey& k : m.keys[g]) {
      if (k.low == 0) continue;
      ++total;
      rising = rising && k.low >= last;
      last = k.low;
    }
  if (total < 2) return;
  std::vector<At> run;
  if (rising) {
    // Most elements have a lowest node of their own: a run is gathered only from its second.
    At before{};
    std::uint32_t before_low = 0;
    for (std::uint32_t g = 0; g < m.keys.size(); ++g)
      for (std::uint32_t e = 0; e < m.keys[g].size(); ++e) {
        const std::uint32_t low = m.keys[g][e].low;
        if (low == 0) continue;
        if (low == before_low) {
          if (run.empty()) run.push_back(before);
          run.push_back({g, e});
        } else if (!run.empty()) {
          compare(m, run);
          run.clear();
        }
        before = {g, e}, before_low = low;
      }
    compare(m, run);
  } else {
    // A counting sort by the lowest node, stable: each node's elements in file order.
    Zeroed<std::uint32_t> start(static_cast<std::size_t>(m.nn) + 2);
    for (const auto& keys : m.keys)
      for (const ElementKey& k : keys)
        if (k.low != 0) ++start[k.low + 1];
    for (std::size_t v = 1; v < start.size(); ++v) start[v] += start[v - 1];
    std::vector<At> by_node(total);
    for (std::uint32_t g = 0; g < m.keys.size(); ++g)
      for (std::uint32_t e = 0; e < m.keys[g].size(); ++e) {
        const std::uint32_t low = m.keys[g][e].low;
        if (low != 0) by_node[start[low]++] = {g, e};
      }
    // start[v] is now where node v + 1's elements begin.
    std::size_t from = 0;
    for (std::size_t v = 1; v + 1 < start.size(); ++v) {
      const std::size_t to = start[v];
      if (to - from >= 2) {
        run.assign(by_node.begin() + static_cast<std::ptrdiff_t>(from),
                   by_node.begin() + static_cast<std::ptrdiff_t>(to));
        compare(m, run);
      }
      from = to;
    }
  }
  std::sort(m.duplicates.begin(), m.duplicates.end(), [](const ModelState::Twin& a, const ModelState::Twin& b) {
    return std::pair(a.g2, a.e2) < std::pair(b.g2, b.e2);
  });
}

void duplicate_element(const CheckInfo& c, ModelScope& s) {
  ModelState& m = s.m;
  for (const ModelState::Twin& t : m.duplicates) {
    if (!m.found.wants(c, c.severity)) {
      m.found.count(c, c.severity);
      continue;
    }
    const GroupInfo& first = m.m.groups[static_cast<std::size_t>(t.g1 - 1)];
    const std::string other =
        t.g1 == t.g2 ? "element " + std::to_string(t.e1) + " of the group"
                     : "group " + std::to_string(t.g1) + " (type " + std::to_string(first.hdr.type) + ", " +
                           type_name(first.hdr.type, first.npar[4]) + ") element " + std::to_string(t.e1);
    m.put(m.found, c, c.severity, t.g2, t.e2, {},
          "the element has the same nodes as " + other + ": the model holds it twice, and its stiffness twice", kNone,
          kNone);
  }
}

}  // namespace pngen::pnmodel::checks
