// Writing VTK files through one buffered writer: the XML unstructured grid
// with its data inline as text, appended as raw binary or appended as zlib
// blocks, and the legacy .vtk format, from one list of data arrays whose
// values are produced while they are written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace pngen::pnmodel {

/// The number types of the arrays, with their VTK XML names.
enum class Scalar : std::uint8_t { UInt8, Int32, Int64, Float32 };

/// Receives the values of one array in order, in blocks, in host order.
class ValueSink {
 public:
  virtual void put(const void* values, std::size_t count) = 0;
  template <class T>
  void put(const std::vector<T>& v) {
    put(v.data(), v.size());
  }

 protected:
  ~ValueSink() = default;
};

struct DataArray {
  std::string name;
  Scalar type = Scalar::Int32;
  int components = 1;
  std::uint64_t values = 0;  ///< tuples × components
  /// Sends exactly `values` values of `type` to the sink; called once per write.
  std::function<void(ValueSink&)> fill;
};

/// What the grid file holds, by where each array goes.
struct VtkLayout {
  std::uint64_t points = 0, cells = 0;
  std::vector<DataArray> field, point_data, cell_data;
  DataArray coordinates;                   ///< Float32, 3 components
  DataArray connectivity, offsets, types;  ///< Int32, Int64, UInt8
  /// The legacy format's CELLS list: per cell its node count, then its nodes (Int32).
  DataArray legacy_cells;
  std::string title;
};

enum class VtkEncoding { Ascii, Raw, Zlib };

/// Writes the VTK XML unstructured grid; with `base64` the appended data
/// (Raw or Zlib) as base64 text. @return : false when `out` failed.
bool write_vtu(const VtkLayout& g, VtkEncoding enc, bool base64, std::ostream& out);
/// Writes the legacy format (binary big-endian, or text). @return : false when `out` failed.
bool write_legacy_vtk(const VtkLayout& g, bool ascii, std::ostream& out);

}  // namespace pngen::pnmodel
