// pnmodel vtk: the mesh of a model file as a VTK unstructured grid (VTK XML
// or the legacy format), with its node and cell data and the load cases.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "pnmodel/read/passed.h"

namespace pngen::pnmodel {

class MappedInput;

/// Load case numbers from first to last, both included.
struct CaseRange {
  std::int64_t first = 0, last = 0;
};

/// Whether this build has zlib, which `compress` needs.
bool zlib_available();
/// What a build without zlib says to `compress`.
inline constexpr const char* kNoZlib = "pnmodel: --compress needs zlib, which this pnmodel was built without\n";

/// How `vtk` writes the grid.
struct VtkOptions {
  bool ascii = false;     ///< data as text (else raw binary)
  bool compress = false;  ///< binary data compressed with zlib (VTK XML only)
  bool legacy = false;    ///< the legacy .vtk format instead of VTK XML
  /// The load cases to write (those among them with a load get vectors); none given: all.
  std::optional<std::vector<CaseRange>> cases;
  /// Without `cases`, the most load-case vectors × nodes written (24 bytes
  /// each): beyond it the vectors are left out and their cases listed.
  std::uint64_t max_case_values = std::uint64_t{1} << 26;
  bool base64 = false;  ///< the appended binary data as base64 text (VTK XML only)
};

/// Reads "1,3,5-7", "all" or "none". @return : false with `why` set for anything else.
bool parse_cases(const std::string& text, std::optional<std::vector<CaseRange>>& cases, std::string& why);

/// The mesh as a VTK unstructured grid. Element and load node references
/// outside the model go to `err` and are left out. 1 when the file cannot
/// be read to its end (nothing is written then).
int vtk(std::string_view file, const VtkOptions& opt, std::ostream& vtu, std::ostream& err,
        const PassedFn& passed = {});

/// `vtk` from a mapped file to the file `target` (standard output `out` when
/// null): the output is created only once the model could be read, and a
/// write that fails is reported (1) and leaves no output file.
int vtk_export(MappedInput& in, const VtkOptions& opt, const std::string* target, std::ostream& out, std::ostream& err);

}  // namespace pngen::pnmodel
