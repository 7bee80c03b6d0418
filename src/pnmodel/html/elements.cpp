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
#include <vector>

#include "model/element_types.h"
#include "pnmodel/html/faces.h"
#include "pnmodel/html/page_data.h"

namespace pngen::inspect::page {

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

/// Marks what element record r of type `code` uses its nodes for (`also` added for its corner
/// and mid-edge nodes); from any thread.
void mark_roles(PageData& d, std::int32_t code, const ElementFields& r, std::uint8_t also) {
  const ElementType* t = element_type(code);
  if (!t) return;
  const auto slots = t->node_slots();
  for (std::size_t i = 0; i < slots.size() && i < r.count; ++i) {
    const std::int64_t v = r.nodes[i];
    if (v < 1 || v > d.nn) continue;
    std::uint8_t bits = 0;
    if (slots[i] == Slot::Corner || slots[i] == Slot::MidEdge) bits = kElementNode | also;
    if (slots[i] == Slot::Reference || slots[i] == Slot::Direction) bits = kOrients;
    if (!bits) continue;
    // A node is shared by several elements: most marks are there already, and a read is cheaper.
    std::atomic_ref<std::uint8_t> role(d.role[static_cast<std::size_t>(v)]);
    if ((role.load(std::memory_order_relaxed) & bits) != bits) role.fetch_or(bits, std::memory_order_relaxed);
  }
}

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
  const std::int32_t code = d.m.groups[g].hdr.type;
  const Draw s = draw_of(code);
  const auto n = static_cast<std::size_t>(d.count[g]);
  const std::size_t nr = workers.ranges_for(n, kElementGrain);
  std::vector<std::vector<std::string>> said(nr);
  std::vector<std::size_t> bad(nr, 0);
  std::vector<std::int64_t> spread(nr, 0);
  workers.in_ranges(n, nr, [&](std::size_t k, std::size_t from, std::size_t to) {
    std::size_t given = from;
    for (std::size_t i = from; i < to; ++i) {
      if (i - given == kReleaseStep) d.release_elements(g, given, i), given = i;
      const auto e = static_cast<std::int64_t>(i);
      const ElementFields r = d.element(g, e);
      const auto dn = drawn_nodes(s, code, r);
      bool ok = !dn.empty();
      for (std::int64_t v : dn)
        if (v < 1 || v > d.nn) {
          if (said[k].size() < 20) said[k].push_back(outside(d, g, e, v));
          ++bad[k];
          ok = false;
          break;
        }
      if (!ok) continue;
      mark_roles(d, code, r, kInSolid);
      std::array<std::int32_t, 4> c;
      for (std::size_t f = 0; f < face_count(s); ++f)
        if (face_corners(s, f, dn, c) >= 3) {
          std::int32_t low = c[0], high = c[0];
          for (std::int32_t v : c)
            if (v >= 0) low = std::min(low, v), high = std::max(high, v);
          spread[k] = std::max<std::int64_t>(spread[k], high - low);
          std::atomic_ref<std::uint32_t>(start[static_cast<std::size_t>(low) + 1])
              .fetch_add(1, std::memory_order_relaxed);
        }
    }
    d.release_elements(g, given, to);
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
  for (std::int64_t e = 0; e < d.count[g]; ++e) {
    const ElementFields r = d.element(g, e);
    const auto dn = drawn_nodes(s, code, r);
    bool ok = !dn.empty();
    for (std::int64_t v : dn)
      if (v < 1 || v > d.nn) {
        d.report(outside(d, g, e, v));
        ok = false;
        break;
      }
    if (!ok) continue;
    mark_roles(d, code, r, 0);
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
      const std::int32_t code = d.m.groups[g].hdr.type;
      const Draw s = draw_of(code);
      if (s != Draw::Hex && s != Draw::Tet) continue;
      const auto n = static_cast<std::size_t>(d.count[g]);
      workers.in_ranges(n, workers.ranges_for(n, kElementGrain), [&](std::size_t, std::size_t from, std::size_t to) {
        std::size_t given = from;
        for (std::size_t i = from; i < to; ++i) {
          if (i - given == kReleaseStep) d.release_elements(g, given, i), given = i;
          const auto e = static_cast<std::int64_t>(i);
          const auto dn = drawn_nodes(s, code, d.element(g, e));
          bool ok = !dn.empty();
          for (std::int64_t v : dn) ok = ok && v >= 1 && v <= d.nn;
          if (!ok) continue;
          const std::uint32_t serial = d.first[g] + static_cast<std::uint32_t>(e);
          std::array<std::int32_t, 4> c;
          for (std::size_t f = 0; f < face_count(s); ++f)
            if (face_corners(s, f, dn, c) >= 3) {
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
  if (d.whole_solids) whole_solids(d);
}

}  // namespace pngen::inspect::page
