// Gathering the mesh for the VTK export.
#include "pnmodel/vtk_grid.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace pngen::inspect {

namespace {

// Turns the mesh file into the flat arrays of a Grid while read_model walks it and hands each
// record to one callback. The file header fixes the long or short layout, node records fill the
// per-node arrays, and a group header sets the type and count that later element records are read
// with. Each element goes through cell_of, is checked, and is then appended to parallel per-cell
// arrays. The callback carries state from record to record, so headers must come before what they
// describe, and nodes before elements.
void take(const ElementRef& e, std::size_t k, std::array<std::int64_t, 10>& cell, std::size_t& ncell) {
  // An element with fewer than k nodes gives a smaller ncell, which gather_grid notices by
  // comparing it with cell_size.
  ncell = std::min(k, e.count);
  std::copy_n(e.nodes.begin(), ncell, cell.begin());
}

}  // namespace

// Node numbers come out as the record has them, counted from 1. The kind alone does not prove the
// cell complete: the caller must compare ncell with cell_size.
VtkKind cell_of(std::int32_t type, const ElementRef& e, std::array<std::int64_t, 10>& cell, std::size_t& ncell) {
  ncell = 0;
  const auto& n = e.nodes;
  switch (type) {
    case 1: case 2: case 13: case 14:
      take(e, 2, cell, ncell);
      return VtkKind::Line;
    case 3: case 4: case 6: case 15: case 16: case 40: case 50:
      // A repeated last node marks a triangle: nodes 5, 6, 7, 7 give the triangle 5, 6, 7, while
      // 5, 6, 7, 8 stay a quad.
      if (n[3] == n[2]) {
        take(e, 3, cell, ncell);
        return VtkKind::Triangle;
      }
      take(e, 4, cell, ncell);
      return VtkKind::Quad;
    case 5: case 39: case 49:  // nodes 1-4 round one face, 5-8 round the opposite one: VTK's order
      take(e, 8, cell, ncell);
      return VtkKind::Hexahedron;
    case 9: case 38: case 48: {
      // Four corners, then the mid-edge nodes of edges 1-2, 2-3, 3-1, 1-4, 2-4, 3-4: the order
      // of VTK's quadratic tetrahedron. Six zero mid-edge nodes make a linear tetrahedron.
      bool linear = true;
      // One nonzero mid-edge node is enough for ten nodes; a zero left among them then fails
      // gather_grid's range check.
      for (std::size_t i = 4; i < 10; ++i) linear = linear && n[i] == 0;
      take(e, linear ? 4 : 10, cell, ncell);
      return linear ? VtkKind::Tetra : VtkKind::QuadraticTetra;
    }
    case 7: case 35: case 45:  // boundary elements: the node they support
      take(e, 1, cell, ncell);
      return VtkKind::Vertex;
    default: return VtkKind::None;
  }
}

std::size_t cell_size(VtkKind k) {
  switch (k) {
    case VtkKind::Vertex: return 1;
    case VtkKind::Line: return 2;
    case VtkKind::Triangle: return 3;
    case VtkKind::Quad: case VtkKind::Tetra: return 4;
    case VtkKind::Hexahedron: return 8;
    case VtkKind::QuadraticTetra: return 10;
    case VtkKind::None: break;
  }
  return 0;
}

Grid gather_grid(std::string_view file, std::ostream& err, std::size_t& reported, const PassedFn& passed) {
  Grid g;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.data());
  bool is_long = false;
  std::int32_t type = 0;
  std::int64_t nele = 0;
  std::array<std::int64_t, 10> cell{};
  auto on_record = [&](const RecordRef& r) {
    const std::uint8_t* rec = bytes + r.offset;
    switch (r.section) {
      case Section::Header:
        // Kept for the whole walk: it selects the layout of the main header, the group headers and
        // the elements.
        is_long = std::strncmp(r.kind->name, "LONG_", 5) == 0;
        break;
      case Section::Node: {
        if (g.xyz.empty()) {
          // The walk has checked that the node records are all there.
          const std::size_t n = static_cast<std::size_t>(
              is_long ? decode<LONG_MAIN_HDR>(bytes).nnodes : decode<SHORT_MAIN_HDR>(bytes).nnodes);
          // Caps the reservation by the bytes left: a header that claims 1000000 nodes with room
          // for 100 records reserves 100. A negative count becomes huge in the cast and is capped
          // as well.
          const std::size_t fits = (file.size() - r.offset) / r.size;
          g.xyz.reserve(3 * std::min(n, fits));
          g.restraint.reserve(std::min(n, fits));
          g.temperature.reserve(std::min(n, fits));
        }
        const fnodest nd = decode<fnodest>(rec);
        g.xyz.insert(g.xyz.end(), {nd.ptt.x, nd.ptt.y, nd.ptt.z});
        g.restraint.push_back(nd.bc);
        g.temperature.push_back(nd.temp);
        break;
      }
      case Section::GroupHeader: {
        if (is_long) {
          const auto h = decode<LONG_FGROUP_HDR>(rec);
          type = h.type, nele = h.nele;
        } else {
          const auto h = decode<SHORT_FGROUP_HDR>(rec);
          type = h.type, nele = h.nele;
        }
        // Elements are checked against the nodes gathered so far, not against the count in the
        // header.
        g.nnodes = static_cast<std::int64_t>(g.restraint.size());
        break;
      }
      case Section::Element: {
        ElementRef e;
        if (!element_at(type, is_long, rec, e)) break;
        std::size_t ncell = 0;
        const VtkKind k = cell_of(type, e, cell, ncell);
        if (k == VtkKind::None || ncell != cell_size(k)) break;
        // Reserved once per group. The first element's ncell serves as the estimate for conn,
        // which still grows if later cells are larger.
        if (r.index == 1) {
          // The walk has checked that the group's records are all there: room for all of them.
          const auto left = static_cast<std::size_t>(
              std::clamp<std::int64_t>(nele, 0, static_cast<std::int64_t>((file.size() - r.offset) / r.size)));
          g.kind.reserve(g.kind.size() + left);
          g.material.reserve(g.material.size() + left);
          g.position.reserve(g.position.size() + left);
          g.conn.reserve(g.conn.size() + left * ncell);
        }
        // All nodes are checked before anything is appended, so a rejected element leaves no
        // partial cell in the arrays.
        for (std::size_t i = 0; i < ncell; ++i) {
          if (cell[i] < 1 || cell[i] > g.nnodes) {
            // The count goes on past 20 while the messages stop, and it belongs to the caller, so
            // the limit spans calls that share it.
            if (reported++ < 20)
              err << "pnmodel: group " << r.group << " element " << r.index << ": node " << cell[i]
                  << " is outside 1.." << g.nnodes << "; element not written\n";
            return;
          }
        }
        // Opened at the first cell written, so a group whose elements were all skipped gets no
        // entry.
        if (g.groups.empty() || g.groups.back().group != r.group)
          g.groups.push_back({g.kind.size(), r.group, type});
        // From 1-based to 0-based: node 1 becomes 0. The range check above keeps a node 0 from
        // wrapping round.
        for (std::size_t i = 0; i < ncell; ++i) g.conn.push_back(static_cast<std::uint32_t>(cell[i] - 1));
        g.kind.push_back(k);
        g.material.push_back(e.matid);
        // The element's index in its group, not the cell's: if element 2 is skipped, the positions
        // run 1, 3.
        g.position.push_back(static_cast<std::int32_t>(r.index));
        break;
      }
      default: break;
    }
    if (passed) passed(r.offset);
  };
  g.model = read_model(file, on_record);
  // Set again for a file without groups, where no group header has set it.
  g.nnodes = static_cast<std::int64_t>(g.restraint.size());
  return g;
}

}  // namespace pngen::inspect
