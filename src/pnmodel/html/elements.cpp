// The elements of the page: which records can be read, what each draws,
// what it uses its nodes for, the outer faces of the solid groups (matched on
// threads), the solids a page carries whole for its cut, and the numbering of
// faces, lines, points and their nodes in the page. The element records'
// pages are given back as the passes leave them behind.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "model/element_types.h"
#include "pnmodel/html/faces.h"
#include "pnmodel/html/page_data.h"
#include "pnmodel/lint/shells.h"

namespace pngen::pnmodel::page {

namespace {

/// Element records a range of them reads before it gives back their pages.
constexpr std::size_t kReleaseStep = 16384;

/// A surface, line or point element, as drawn.
struct Drawn {
  std::uint32_t serial;
  Draw shape;
  std::array<std::int32_t, 4> n;
};

std::string outside(const PageData& d, std::size_t g, std::int64_t e, std::int64_t v) {
  return "group " + std::to_string(g + 1) + " element " + std::to_string(e + 1) + ": node " + std::to_string(v) +
         " is outside 1.." + std::to_string(d.nn) + "; element not drawn";
}

/// What the passes over a group's records need of its type, looked up once: the decoder,
/// the node fields that are corners, and what each node field marks its node as.
struct GroupReader {
  const std::uint8_t* records = nullptr;
  std::size_t size = 0;
  const ElementDecoder* decoder = nullptr;
  Draw shape = Draw::None;
  std::array<std::uint8_t, 10> bits{};   ///< per node field: the role it gives its node
  std::array<std::uint8_t, 8> corner{};  ///< the node fields that are corners, in order
  std::size_t corners = 0;

  GroupReader(const PageData& d, std::size_t g, std::uint8_t also) {
    const GroupInfo& gi = d.m.groups[g];
    records = d.bytes + gi.elem_offset;
    size = gi.elem_size;
    decoder = d.decoder[g];
    shape = draw_of(gi.hdr.type);
    const ElementType* t = element_type(gi.hdr.type);
    if (!t || !decoder) return;
    const auto slots = t->node_slots();
    for (std::size_t i = 0; i < slots.size() && i < bits.size(); ++i) {
      if (slots[i] == Slot::Corner || slots[i] == Slot::MidEdge) bits[i] = kElementNode | also;
      if (slots[i] == Slot::Reference || slots[i] == Slot::Direction) bits[i] = kOrients;
      if (slots[i] == Slot::Corner && corners < corner.size()) corner[corners++] = static_cast<std::uint8_t>(i);
    }
  }
  const std::uint8_t* record(std::int64_t e) const { return records + static_cast<std::size_t>(e) * size; }
  /// The corners of record e, as drawn_nodes gives them, read straight from the record.
  Corners corners_of(std::int64_t e) const {
    Corners out;
    if (!decoder) return out;
    const std::uint8_t* p = record(e);
    for (std::size_t i = 0; i < corners; ++i) out.v[i] = decoder->node(p, corner[i]);
    out.n = corners;
    if (shape == Draw::Surface && out.n == 4 && out.v[3] == out.v[2]) out.n = 3;
    return out;
  }
  /// Marks what record e uses its nodes for; from any thread.
  void mark(PageData& d, std::int64_t e) const {
    if (!decoder) return;
    decoder->nodes(record(e), [&](std::size_t k, std::int64_t v) {
      if (v < 1 || v > d.nn || !bits[k]) return;
      // A node is shared by several elements: most marks are there already, and a read is cheaper.
      std::atomic_ref<std::uint8_t> role(d.role[static_cast<std::size_t>(v)]);
      if ((role.load(std::memory_order_relaxed) & bits[k]) != bits[k])
        role.fetch_or(bits[k], std::memory_order_relaxed);
    });
  }
};

/// The element records of each group that can be read, and the serials they get.
void count_elements(PageData& d) {
  d.count.assign(d.m.groups.size(), 0);
  d.decoder.assign(d.m.groups.size(), nullptr);
  d.first.assign(d.m.groups.size() + 1, 0);
  for (std::size_t g = 0; g < d.m.groups.size(); ++g) {
    const GroupInfo& gi = d.m.groups[g];
    d.decoder[g] = element_decoder(gi.hdr.type, d.m.is_long);
    if (d.decoder[g] && gi.elem_size == d.decoder[g]->size && gi.elem_offset <= d.file.size() &&
        (d.file.size() - gi.elem_offset) / gi.elem_size >= static_cast<std::uint64_t>(gi.elem_count))
      d.count[g] = gi.elem_count;
    d.first[g + 1] = d.first[g] + static_cast<std::uint32_t>(d.count[g]);
  }
}

/// A solid group, in ranges of elements on threads: marks the nodes of its drawn elements as
/// in a solid and counts its faces in `start`, by the bucket of their smallest corner. Counts
/// and marks go by atomic increments and stores; the messages of each range are given in
/// range order. @return the largest difference between two corners of a face.
std::int64_t count_solid_faces(PageData& d, RangeWorkers& workers, std::size_t g, std::vector<std::uint32_t>& start) {
  const GroupReader reader(d, g, kInSolid);
  const Draw s = reader.shape;
  const auto n = static_cast<std::size_t>(d.count[g]);
  const std::size_t nr = workers.ranges_for(n, kElementGrain);
  std::vector<std::vector<std::string>> said(nr);
  std::vector<std::size_t> bad(nr, 0);
  std::vector<std::int64_t> spread(nr, 0);
  workers.in_ranges(n, nr, [&](std::size_t k, std::size_t from, std::size_t to) {
    std::size_t given = from;
    std::int64_t widest = 0;  // kept here, not in spread[k]: ranges side by side share a cache line
    for (std::size_t i = from; i < to; ++i) {
      if (i - given == kReleaseStep) d.release_elements(g, given, i), given = i;
      const auto e = static_cast<std::int64_t>(i);
      const auto dn = reader.corners_of(e);
      bool ok = !dn.empty();
      for (std::int64_t v : dn)
        if (v < 1 || v > d.nn) {
          if (said[k].size() < 20) said[k].push_back(outside(d, g, e, v));
          ++bad[k];
          ok = false;
          break;
        }
      if (!ok) continue;
      reader.mark(d, e);
      std::array<std::int32_t, 4> c;
      const bool distinct = all_distinct(dn);
      for (std::size_t f = 0; f < face_count(s); ++f)
        if (face_corners(s, f, dn, c, distinct) >= 3) {
          std::int32_t low = c[0], high = c[0];
          for (std::int32_t v : c)
            if (v >= 0) low = std::min(low, v), high = std::max(high, v);
          widest = std::max<std::int64_t>(widest, high - low);
          std::atomic_ref<std::uint32_t>(start[static_cast<std::size_t>(low) + 1])
              .fetch_add(1, std::memory_order_relaxed);
        }
    }
    d.release_elements(g, given, to);
    spread[k] = widest;
  });
  for (std::size_t k = 0; k < nr; ++k) {
    for (const std::string& text : said[k]) d.report(text);
    d.reported += bad[k] - said[k].size();
  }
  return nr ? *std::max_element(spread.begin(), spread.end()) : 0;
}

/// The surface, line and point elements of group g whose nodes are all in the model, in file order.
void other_elements(PageData& d, std::size_t g, std::vector<Drawn>& other) {
  const std::int32_t code = d.m.groups[g].hdr.type;
  const Draw s = draw_of(code);
  const GroupReader reader(d, g, 0);
  for (std::int64_t e = 0; e < d.count[g]; ++e) {
    const auto dn = reader.corners_of(e);
    bool ok = !dn.empty();
    for (std::int64_t v : dn)
      if (v < 1 || v > d.nn) {
        d.report(outside(d, g, e, v));
        ok = false;
        break;
      }
    if (!ok) continue;
    reader.mark(d, e);
    const std::uint32_t serial = d.first[g] + static_cast<std::uint32_t>(e);
    std::array<std::int32_t, 4> c{-1, -1, -1, -1};
    for (std::size_t i = 0; i < dn.size(); ++i) c[i] = static_cast<std::int32_t>(dn[i]);
    if (s == Draw::Surface && distinct_corners(c, static_cast<int>(dn.size())) < 3) continue;
    other.push_back({serial, s, c});
  }
}

/// The outer faces of the solid groups, by owner and face, with their corners round the face;
/// for a page that carries the solids whole, what is across each face of each (d.cell_nb).
std::vector<Outer> solid_outer_faces(PageData& d, RangeWorkers& workers, const std::vector<std::uint32_t>& start,
                                     std::int64_t spread) {
  // Every face of every drawn solid element whose smallest corner is in [lo, hi), filed by the
  // bucket of that corner.
  auto each_face = [&](auto&& file, std::size_t lo, std::size_t hi) {
    for (std::size_t g = 0; g < d.m.groups.size(); ++g) {
      const GroupReader reader(d, g, 0);
      const Draw s = reader.shape;
      if (s != Draw::Hex && s != Draw::Tet) continue;
      const auto n = static_cast<std::size_t>(d.count[g]);
      workers.in_ranges(n, workers.ranges_for(n, kElementGrain), [&](std::size_t, std::size_t from, std::size_t to) {
        std::size_t given = from;
        for (std::size_t i = from; i < to; ++i) {
          if (i - given == kReleaseStep) d.release_elements(g, given, i), given = i;
          const auto e = static_cast<std::int64_t>(i);
          const auto dn = reader.corners_of(e);
          bool ok = !dn.empty();
          for (std::int64_t v : dn) ok = ok && v >= 1 && v <= d.nn;
          if (!ok) continue;
          const std::uint32_t serial = d.first[g] + static_cast<std::uint32_t>(e);
          std::array<std::int32_t, 4> c;
          const bool distinct = all_distinct(dn);
          for (std::size_t f = 0; f < face_count(s); ++f)
            if (face_corners(s, f, dn, c, distinct) >= 3) {
              c = sorted_corners(c);
              if (static_cast<std::size_t>(c[0]) >= lo && static_cast<std::size_t>(c[0]) < hi)
                file(c, serial, static_cast<std::uint8_t>(f));
            }
        }
        d.release_elements(g, given, to);
      });
    }
  };
  // Across each face: the other cell, as the page numbers the cells.
  auto across = [&](std::uint32_t serial, std::uint8_t face, std::int64_t other) {
    if (!d.whole_solids) return;
    auto cell = [&](std::uint32_t x) {
      const std::size_t g = d.group_of(x);
      return d.cell_first[g] + static_cast<std::int64_t>(x - d.first[g]);
    };
    d.cell_nb[static_cast<std::size_t>(cell(serial)) * 6 + face] =
        static_cast<std::int32_t>(other >= 0 ? cell(static_cast<std::uint32_t>(other)) : other);
  };
  std::vector<Outer> outer = spread < PackedFaceKey::kMostSpread && d.first.back() < PackedFaceKey::kMostElements
                                 ? outer_faces<PackedFaceKey>(workers, start, each_face, across)
                                 : outer_faces<FaceKey>(workers, start, each_face, across);
  for (Outer& o : outer) {
    const std::size_t g = d.group_of(o.owner);
    const Draw s = draw_of(d.m.groups[g].hdr.type);
    const auto dn = drawn_nodes(s, d.m.groups[g].hdr.type, d.element(g, o.owner - d.first[g]));
    face_corners(s, o.face, dn, o.n);
  }
  return outer;
}

/// The mid-edge nodes of an outer face of a 10-node tetrahedron, numbered in the page, or
/// -1 each when the element has none that can be drawn.
std::array<std::int32_t, 3> face_mids(PageData& d, const Outer& o) {
  std::array<std::int32_t, 3> mid{-1, -1, -1};
  const std::size_t g = d.group_of(o.owner);
  if (draw_of(d.m.groups[g].hdr.type) != Draw::Tet || o.n[3] >= 0) return mid;
  const ElementFields r = d.element(g, o.owner - d.first[g]);
  // Mid-edge slot of the edge between corners i and j (record order 1-2, 2-3, 3-1, 1-4, 2-4, 3-4).
  auto slot = [](int i, int j) {
    constexpr int kEdge[4][4] = {{-1, 4, 6, 7}, {4, -1, 5, 8}, {6, 5, -1, 9}, {7, 8, 9, -1}};
    return kEdge[i][j];
  };
  int corner[3] = {-1, -1, -1};
  for (int k = 0; k < 3; ++k)
    for (int c = 0; c < 4; ++c)
      if (r.count >= 10 && r.nodes[static_cast<std::size_t>(c)] == o.n[static_cast<std::size_t>(k)]) corner[k] = c;
  bool ok = corner[0] >= 0 && corner[1] >= 0 && corner[2] >= 0;
  for (int k = 0; ok && k < 3; ++k) {
    const std::int64_t v = r.nodes[static_cast<std::size_t>(slot(corner[k], corner[(k + 1) % 3]))];
    ok = v >= 1 && v <= d.nn;
    if (ok) mid[static_cast<std::size_t>(k)] = static_cast<std::int32_t>(v);
  }
  if (!ok) return {-1, -1, -1};
  for (auto& v : mid) v = d.use(v);
  return mid;
}

/// Every solid element in the page, with every node it has: the cells a cut opens.
void whole_solids(PageData& d) {
  for (std::size_t g = 0; g < d.m.groups.size(); ++g) {
    if (d.cell_first[g] < 0) continue;
    for (std::int64_t e = 0; e < d.count[g]; ++e) {
      d.cell_elem.push_back(d.elem(d.first[g] + static_cast<std::uint32_t>(e)));
      const ElementFields r = d.element(g, e);
      for (std::size_t i = 0; i < r.count; ++i)
        if (r.nodes[i] >= 1 && r.nodes[i] <= d.nn) d.use(r.nodes[i]);
    }
  }
}

/// The free edges of the shell surfaces, as lint finds them, in page nodes (a pair each), each
/// with the page element of the one shell that has it, so that it is shown with its group.
void free_edges(PageData& d) {
  const ShellSurfaces sh = shell_surfaces(d.file, d.m);
  if (sh.free_edges.empty()) return;
  auto key = [](std::uint32_t a, std::uint32_t b) { return std::uint64_t{std::min(a, b)} << 32 | std::max(a, b); };
  std::vector<std::pair<std::uint64_t, std::uint32_t>> owner;  // (an edge's ends, its shell)
  for (std::uint32_t s = 0; s < sh.shells.size(); ++s) {
    const Shell& e = sh.shells[s];
    for (int k = 0; k < e.corners; ++k)
      owner.emplace_back(key(e.n[static_cast<std::size_t>(k)], e.n[static_cast<std::size_t>((k + 1) % e.corners)]), s);
  }
  std::sort(owner.begin(), owner.end());
  for (const auto& [a, b] : sh.free_edges) {
    if (a < 1 || b < 1 || a > d.nn || b > d.nn) continue;
    const auto at = std::lower_bound(owner.begin(), owner.end(), std::make_pair(key(a, b), std::uint32_t{0}));
    if (at == owner.end() || at->first != key(a, b)) continue;
    const Shell& e = sh.shells[at->second];
    const std::size_t g = e.group - 1;
    if (g >= d.m.groups.size() || e.element > d.count[g]) continue;
    d.free_edges.push_back(d.use(a));
    d.free_edges.push_back(d.use(b));
    d.free_elem.push_back(d.elem(d.first[g] + e.element - 1));
  }
}

}  // namespace

void gather_elements(PageData& d, RangeWorkers& workers) {
  count_elements(d);
  // Solid faces are matched in buckets by their smallest node: a first pass counts them per
  // bucket, a second one files them, so each comparison is among the few faces at one node.
  std::vector<std::uint32_t> start(static_cast<std::size_t>(d.nn) + 2, 0);
  d.role.assign(static_cast<std::size_t>(d.nn) + 1, 0);
  std::vector<Drawn> other;  // surfaces, lines and points, in file order
  std::int64_t spread = 0, solids = 0;
  d.cell_first.assign(d.m.groups.size(), -1);
  for (std::size_t g = 0; g < d.m.groups.size(); ++g) {
    const Draw s = draw_of(d.m.groups[g].hdr.type);
    if (s == Draw::Hex || s == Draw::Tet) {
      spread = std::max(spread, count_solid_faces(d, workers, g, start));
      d.cell_first[g] = solids;
      solids += d.count[g];
    } else if (s != Draw::None) {
      other_elements(d, g, other);
    }
  }
  for (std::size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
  d.whole_solids = solids > 0 && (solids <= kWholeSolids || d.options.whole_solids);
  if (d.whole_solids) d.cell_nb.assign(static_cast<std::size_t>(solids) * 6, static_cast<std::int32_t>(kNoFace));
  const std::vector<Outer> outer = solid_outer_faces(d, workers, start, spread);
  std::vector<std::uint32_t>().swap(start);

  d.local.assign(static_cast<std::size_t>(d.nn) + 1, -1);
  d.elem_of_serial.assign(d.first.back(), -1);
  // A node of a face, line or marker the page draws.
  auto drawn = [&](std::int64_t v) {
    d.role[static_cast<std::size_t>(v)] |= kDrawn;
    return d.use(v);
  };
  bool any_mid = false;
  for (const Outer& o : outer) {
    for (std::int32_t v : o.n) d.face_nodes.push_back(v < 0 ? -1 : drawn(v));
    d.face_elem.push_back(d.elem(o.owner));
    const std::array<std::int32_t, 3> mid = face_mids(d, o);
    for (const std::int32_t v : mid)
      if (v >= 0) d.role[static_cast<std::size_t>(d.node_id[static_cast<std::size_t>(v)])] |= kDrawn;
    any_mid = any_mid || mid[0] >= 0;
    d.face_mid.insert(d.face_mid.end(), mid.begin(), mid.end());
  }
  if (!any_mid) d.face_mid.clear();
  for (const Drawn& e : other) {
    if (e.shape == Draw::Surface) {
      for (std::int32_t v : e.n) d.face_nodes.push_back(v < 0 ? -1 : drawn(v));
      d.face_elem.push_back(d.elem(e.serial));
    } else if (e.shape == Draw::Line) {
      d.line_nodes.push_back(drawn(e.n[0]));
      d.line_nodes.push_back(drawn(e.n[1]));
      d.line_elem.push_back(d.elem(e.serial));
    } else {
      d.mark_node.push_back(drawn(e.n[0]));
      d.mark_elem.push_back(d.elem(e.serial));
    }
  }
  free_edges(d);
  if (d.whole_solids) whole_solids(d);
}

}  // namespace pngen::pnmodel::page
