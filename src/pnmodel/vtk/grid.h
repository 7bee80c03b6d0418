// The mesh of a model file as the VTK export needs it, gathered in one walk
// of the file: the coordinates and node data, and the cells with their
// connectivity. Everything else the export writes is taken from the file
// (the loads) or worked out from these while it is written.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string_view>
#include <vector>

#include "model/element_decoder.h"
#include "model/element_types.h"
#include "pnmodel/read/passed.h"
#include "pnmodel/read/model_file.h"

namespace pngen::pnmodel {

/// The cell of one element: its VTK kind, from the element type table (None
/// when the type has no cell), and its nodes, from the record's nodes.
/// Degenerate quads (fourth node equal to the third) are triangles, 10-node
/// tetrahedra without mid-edge nodes 4-node ones.
VtkCell cell_of(std::int32_t type, const ElementFields& e, std::array<std::int64_t, 10>& cell, std::size_t& ncell);

/// The cells of one group: they follow those of the groups before it.
struct GroupCells {
  std::size_t first_cell = 0;
  std::int32_t group = 0;  ///< 1-based group number
  std::int32_t type = 0;   ///< element type code
};

/// A beam's cross-section values, from its group's section records (TY2_GR1).
struct BeamSection {
  float area = 0, i2 = 0, i3 = 0, torsion = 0;  ///< A1, I2, I3 and the torsion constant T1
};

struct Grid {
  Model model;
  std::int64_t nnodes = 0;
  std::vector<float> xyz;               ///< three per node, the file's floats
  std::vector<std::uint8_t> restraint;  ///< one per node
  std::vector<float> temperature;       ///< one per node
  std::vector<std::uint32_t> conn;      ///< 0-based node indexes of every cell
  std::vector<VtkCell> kind;            ///< one per cell
  std::vector<std::int32_t> material;   ///< one per cell
  std::vector<std::int32_t> position;   ///< 1-based element number in its group, one per cell
  std::vector<GroupCells> groups;       ///< only groups with cells
  /// The cross-section number of each cell (0 where the element has none), once
  /// a cell of a type with sections has come; empty before, and for models without one.
  std::vector<std::int32_t> section;
  /// The section records of each group, by 1-based group number (empty for groups without).
  std::vector<std::vector<BeamSection>> sections;
  std::size_t cells() const { return kind.size(); }
};

/// Reads the grid of `file` in one walk. Elements with a node outside the
/// model are reported on `err` (`reported` counts them) and left out.
/// @return : the grid; grid.model.complete is false when the file cannot be read to its end.
Grid gather_grid(std::string_view file, std::ostream& err, std::size_t& reported, const PassedFn& passed);

}  // namespace pngen::pnmodel
