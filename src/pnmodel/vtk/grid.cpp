// Gathering the mesh for the VTK export.
#include "pnmodel/vtk/grid.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string>

#include "model/element_types.h"

namespace pngen::inspect {

static_assert(static_cast<int>(VtkKind::Vertex) == static_cast<int>(VtkCell::Vertex) &&
                  static_cast<int>(VtkKind::Triangle) == static_cast<int>(VtkCell::Triangle) &&
                  static_cast<int>(VtkKind::Hexahedron) == static_cast<int>(VtkCell::Hexahedron) &&
                  static_cast<int>(VtkKind::QuadraticTetra) == static_cast<int>(VtkCell::QuadraticTetra),
              "the export's cell kinds are the table's VTK kinds");

VtkKind cell_of(std::int32_t type, const ElementFields& e, std::array<std::int64_t, 10>& cell, std::size_t& ncell) {
  // The cell of the type's shape (model/element_types.h): degenerate quads
  // as triangles, 10-node tetrahedra without mid-edge nodes as 4-node ones.
  ncell = 0;
  const ElementType* t = element_type(type);
  if (!t) return VtkKind::None;
  return static_cast<VtkKind>(element_cell(*t, std::span<const std::int64_t>(e.nodes.data(), e.count), cell, ncell));
}

std::size_t cell_size(VtkKind k) {
  switch (k) {
    case VtkKind::Vertex: return 1;
    case VtkKind::Line: return 2;
    case VtkKind::Triangle: return 3;
    case VtkKind::Quad:
    case VtkKind::Tetra: return 4;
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
  const ElementDecoder* dec = nullptr;  // the group's element records
  std::array<std::int64_t, 10> cell{};
  bool with_sections = false;
  auto on_record = [&](const RecordRef& r) {
    const std::uint8_t* rec = bytes + r.offset;
    switch (r.section) {
      case Section::Header: is_long = std::strncmp(r.kind->name, "LONG_", 5) == 0; break;
      case Section::Node: {
        if (g.xyz.empty()) {
          // The walk has checked that the node records are all there.
          const std::size_t n = static_cast<std::size_t>(is_long ? decode<LONG_MAIN_HDR>(bytes).nnodes
                                                                 : decode<SHORT_MAIN_HDR>(bytes).nnodes);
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
        dec = element_decoder(type, is_long);
        g.nnodes = static_cast<std::int64_t>(g.restraint.size());
        break;
      }
      case Section::Table: {
        if (std::strcmp(r.kind->name, "TY2_GR1") != 0 || r.group < 1) break;
        if (g.sections.size() < static_cast<std::size_t>(r.group)) g.sections.resize(static_cast<std::size_t>(r.group));
        const auto s = decode<TY2_GR1>(rec);
        g.sections[static_cast<std::size_t>(r.group) - 1].push_back({s.A1, s.I2, s.I3, s.T1});
        break;
      }
      case Section::Element: {
        if (!dec) break;
        const ElementFields e = (*dec)(rec);
        std::size_t ncell = 0;
        const VtkKind k = cell_of(type, e, cell, ncell);
        if (k == VtkKind::None || ncell != cell_size(k)) break;
        if (r.index == 1) {
          // The walk has checked that the group's records are all there: room for all of them.
          const auto left = static_cast<std::size_t>(
              std::clamp<std::int64_t>(nele, 0, static_cast<std::int64_t>((file.size() - r.offset) / r.size)));
          g.kind.reserve(g.kind.size() + left);
          g.material.reserve(g.material.size() + left);
          g.position.reserve(g.position.size() + left);
          g.conn.reserve(g.conn.size() + left * ncell);
        }
        for (std::size_t i = 0; i < ncell; ++i) {
          if (cell[i] < 1 || cell[i] > g.nnodes) {
            if (reported++ < 20)
              err << "pnmodel: group " << r.group << " element " << r.index << ": node " << cell[i] << " is outside 1.."
                  << g.nnodes << "; element not written\n";
            return;
          }
        }
        if (g.groups.empty() || g.groups.back().group != r.group) g.groups.push_back({g.kind.size(), r.group, type});
        for (std::size_t i = 0; i < ncell; ++i) g.conn.push_back(static_cast<std::uint32_t>(cell[i] - 1));
        // Beams carry a cross-section: from the first beam on, every cell has a section number.
        if (type == 2 && !with_sections) with_sections = true, g.section.assign(g.kind.size(), 0);
        if (with_sections) g.section.push_back(type == 2 ? e.section : 0);
        g.kind.push_back(k);
        g.material.push_back(e.matid);
        g.position.push_back(static_cast<std::int32_t>(r.index));
        break;
      }
      default: break;
    }
    if (passed) passed(r.offset);
  };
  g.model = read_model(file, on_record);
  g.nnodes = static_cast<std::int64_t>(g.restraint.size());
  return g;
}

}  // namespace pngen::inspect
