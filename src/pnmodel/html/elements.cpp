// The elements of the page: which records can be read, what each draws,
// the outer faces of the solid groups (matched on threads), and the
// numbering of faces, lines, points and their nodes in the page.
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
/// range order.
void count_solid_faces(PageData& d, RangeWorkers& workers, std::size_t g, std::vector<std::uint32_t>& start) {
  const std::int32_t code = d.m.groups[g].hdr.type;
  const Draw s = draw_of(code);
  const auto n = static_cast<std::size_t>(d.count[g]);
  const std::size_t nr = workers.ranges_for(n, kElementGrain);
  std::vector<std::vector<std::string>> said(nr);
  std::vector<std::size_t> bad(nr, 0);
  workers.in_ranges(n, nr, [&](std::size_t k, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      const auto e = static_cast<std::int64_t>(i);
      const auto dn = drawn_nodes(s, code, d.element(g, e));
      bool ok = !dn.empty();
      for (std::int64_t v : dn)
        if (v < 1 || v > d.nn) {
          if (said[k].size() < 20) said[k].push_back(outside(d, g, e, v));
          ++bad[k];
          ok = false;
          break;
        }
      if (!ok) continue;
      for (std::int64_t v : dn)
        std::atomic_ref<char>(d.in_solid[static_cast<std::size_t>(v)]).store(1, std::memory_order_relaxed);
      std::array<std::int32_t, 4> c;
      for (std::size_t f = 0; f < face_count(s); ++f)
        if (face_corners(s, f, dn, c) >= 3) {
          std::int32_t low = c[0];
          for (std::int32_t v : c)
            if (v >= 0 && v < low) low = v;
          std::atomic_ref<std::uint32_t>(start[static_cast<std::size_t>(low) + 1])
              .fetch_add(1, std::memory_order_relaxed);
        }
    }
  });
  for (std::size_t k = 0; k < nr; ++k) {
    for (const std::string& text : said[k]) d.report(text);
    d.reported += bad[k] - said[k].size();
  }
}

/// The surface, line and point elements of group g whose nodes are all in the model, in file order.
void other_elements(PageData& d, std::size_t g, std::vector<Drawn>& other) {
  const std::int32_t code = d.m.groups[g].hdr.type;
  const Draw s = draw_of(code);
  for (std::int64_t e = 0; e < d.count[g]; ++e) {
    const auto dn = drawn_nodes(s, code, d.element(g, e));
    bool ok = !dn.empty();
    for (std::int64_t v : dn)
      if (v < 1 || v > d.nn) {
        d.report(outside(d, g, e, v));
        ok = false;
        break;
      }
    if (!ok) continue;
    const std::uint32_t serial = d.first[g] + static_cast<std::uint32_t>(e);
    std::array<std::int32_t, 4> c{-1, -1, -1, -1};
    for (std::size_t i = 0; i < dn.size(); ++i) c[i] = static_cast<std::int32_t>(dn[i]);
    if (s == Draw::Surface && distinct_corners(c, static_cast<int>(dn.size())) < 3) continue;
    other.push_back({serial, s, c});
  }
}

/// The outer faces of the solid groups, by owner and face, with their corners round the face.
std::vector<Outer> solid_outer_faces(PageData& d, RangeWorkers& workers, const std::vector<std::uint32_t>& start) {
  // Every face of every drawn solid element, filed by the bucket of its smallest corner.
  auto each_face = [&](auto&& file) {
    for (std::size_t g = 0; g < d.m.groups.size(); ++g) {
      const std::int32_t code = d.m.groups[g].hdr.type;
      const Draw s = draw_of(code);
      if (s != Draw::Hex && s != Draw::Tet) continue;
      const auto n = static_cast<std::size_t>(d.count[g]);
      workers.in_ranges(n, workers.ranges_for(n, kElementGrain), [&](std::size_t, std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
          const auto e = static_cast<std::int64_t>(i);
          const auto dn = drawn_nodes(s, code, d.element(g, e));
          bool ok = !dn.empty();
          for (std::int64_t v : dn) ok = ok && v >= 1 && v <= d.nn;
          if (!ok) continue;
          const std::uint32_t serial = d.first[g] + static_cast<std::uint32_t>(e);
          std::array<std::int32_t, 4> c;
          for (std::size_t f = 0; f < face_count(s); ++f)
            if (face_corners(s, f, dn, c) >= 3) file(sorted_corners(c), serial, static_cast<std::uint8_t>(f));
        }
      });
    }
  };
  std::vector<Outer> outer = d.nn < PackedFaceKey::kMostNodes && d.first.back() < PackedFaceKey::kMostElements
                                 ? outer_faces<PackedFaceKey>(workers, start, each_face)
                                 : outer_faces<FaceKey>(workers, start, each_face);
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

}  // namespace

void gather_elements(PageData& d, RangeWorkers& workers) {
  count_elements(d);
  // Solid faces are matched in buckets by their smallest node: a first pass counts them per
  // bucket, a second one files them, so each comparison is among the few faces at one node.
  std::vector<std::uint32_t> start(static_cast<std::size_t>(d.nn) + 2, 0);
  d.in_solid.assign(static_cast<std::size_t>(d.nn) + 1, 0);
  std::vector<Drawn> other;  // surfaces, lines and points, in file order
  for (std::size_t g = 0; g < d.m.groups.size(); ++g) {
    const Draw s = draw_of(d.m.groups[g].hdr.type);
    if (s == Draw::Hex || s == Draw::Tet)
      count_solid_faces(d, workers, g, start);
    else if (s != Draw::None)
      other_elements(d, g, other);
  }
  for (std::size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
  const std::vector<Outer> outer = solid_outer_faces(d, workers, start);

  d.local.assign(static_cast<std::size_t>(d.nn) + 1, -1);
  d.elem_of_serial.assign(d.first.back(), -1);
  bool any_mid = false;
  for (const Outer& o : outer) {
    for (std::int32_t v : o.n) d.face_nodes.push_back(v < 0 ? -1 : d.use(v));
    d.face_elem.push_back(d.elem(o.owner));
    const std::array<std::int32_t, 3> mid = face_mids(d, o);
    any_mid = any_mid || mid[0] >= 0;
    d.face_mid.insert(d.face_mid.end(), mid.begin(), mid.end());
  }
  if (!any_mid) d.face_mid.clear();
  for (const Drawn& e : other) {
    if (e.shape == Draw::Surface) {
      for (std::int32_t v : e.n) d.face_nodes.push_back(v < 0 ? -1 : d.use(v));
      d.face_elem.push_back(d.elem(e.serial));
    } else if (e.shape == Draw::Line) {
      d.line_nodes.push_back(d.use(e.n[0]));
      d.line_nodes.push_back(d.use(e.n[1]));
      d.line_elem.push_back(d.elem(e.serial));
    } else {
      d.mark_node.push_back(d.use(e.n[0]));
      d.mark_elem.push_back(d.elem(e.serial));
    }
  }
}

}  // namespace pngen::inspect::page
