// The shell surfaces of a model: its plate and shell elements joined along
// the edges they share, which way each shell faces against its neighbours,
// and the free edges of each surface (those that no other shell shares). lint
// reads them for its summary and its shell checks; the html page draws the
// free edges.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "pnmodel/read/model_file.h"

namespace pngen::pnmodel {

/// One shell element (plate, shell or composite) with three or four distinct corners.
struct Shell {
  std::uint32_t group = 0;           ///< 1-based
  std::uint32_t element = 0;         ///< 1-based, in its group
  std::array<std::uint32_t, 4> n{};  ///< its distinct corners, in the record's order
  int corners = 0;                   ///< 3 or 4
  float pressure = 0;
};

/// The shell surfaces of a model, in the order of their first elements.
struct ShellSurfaces {
  std::vector<Shell> shells;           ///< in file order
  std::vector<std::uint32_t> surface;  ///< per shell: its surface (0-based)
  /// Per shell: it faces the other way from most of its surface (a shell among fewer than half
  /// of the surface's, or the later of two halves, that runs along a shared edge the same way as
  /// the neighbour there).
  std::vector<std::uint8_t> flipped;
  /// Per shell: of the edges it shares with one other shell, those along which both run the
  /// same way, and all of them.
  std::vector<std::uint8_t> against, shared;
  struct Surface {
    std::uint32_t first = 0;  ///< its first shell
    std::int64_t shells = 0, flipped = 0, free_edges = 0;
    double free_length = 0;
    bool orientable = true;  ///< no loop of shared edges turns a shell over (a Moebius strip)
  };
  std::vector<Surface> surfaces;
  /// The free edges, as node numbers, each once: by surface, in the order of the shells and
  /// their edges.
  std::vector<std::array<std::uint32_t, 2>> free_edges;
};

/// The shell surfaces of the model file `file`, walked as `model` (read_model) found it. The
/// nodes are as the records give them (a node beyond the model's count is taken as it is, a
/// corner 0 leaves the shell out). Linear in the number of shells but for one sort of their edges.
ShellSurfaces shell_surfaces(std::string_view file, const Model& model);

/// The free edges of the model's shell surfaces as pairs of node numbers: the edges that no other
/// shell element of the surface shares, each once, by surface and then in file order. The html
/// page draws these.
std::vector<std::array<std::uint32_t, 2>> shell_free_edges(std::string_view file, const Model& model);

}  // namespace pngen::pnmodel
