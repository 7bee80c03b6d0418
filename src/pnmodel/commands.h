// The inspector's commands over model-file bytes in memory; each writes to
// the streams it is given and returns the exit status.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace pngen::inspect {

class MappedInput;

/// Told the offset a walk has passed, so that the reader can give back the pages behind it.
using PassedFn = std::function<void(std::size_t)>;
/// Told the bytes [from, to) that a walk reads again later, so that the reader keeps their
/// pages while it gives back the others.
using KeepFn = std::function<void(std::size_t from, std::size_t to)>;

/// One screen of what the file holds. 0, or 1 when it cannot be read to its end.
int info(std::string_view file, const std::string& name, std::ostream& out, const PassedFn& passed = {});
/// Every record in file order; with `json` one JSON object per line. 1 when the
/// walk stopped short of the end record.
int dump(std::string_view file, bool json, std::ostream& out, std::ostream& err, const PassedFn& passed = {});
/// 0 when the structure is sound; otherwise 1 and the first fault by offset and field.
int check(std::string_view file, const std::string& name, std::ostream& out, const PassedFn& passed = {});
/// Record by record: 0 when identical, 1 when they differ (or one cannot be read).
int diff(std::string_view a, std::string_view b, std::ostream& out, const PassedFn& passed_a = {},
         const PassedFn& passed_b = {});
/// Load case numbers from first to last, both included.
struct CaseRange {
  std::int64_t first = 0, last = 0;
};

/// How `vtk` writes the grid.
/// Whether this build has zlib, which `compress` needs.
bool zlib_available();
/// What a build without zlib says to `compress`.
inline constexpr const char* kNoZlib = "pnmodel: --compress needs zlib, which this pnmodel was built without\n";

struct VtkOptions {
  bool ascii = false;     ///< data as text (else raw binary)
  bool compress = false;  ///< binary data compressed with zlib (VTK XML only)
  bool legacy = false;    ///< the legacy .vtk format instead of VTK XML
  /// The load cases to write (those among them with a load get vectors); none given: all.
  std::optional<std::vector<CaseRange>> cases;
  /// Without `cases`, the most load-case vectors × nodes written (24 bytes
  /// each): beyond it the vectors are left out and their cases listed.
  std::uint64_t max_case_values = std::uint64_t{1} << 26;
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

/// The command line of the pnmodel program, without the program name. `out_fd`
/// is the descriptor behind `out` (-1 when none), for refusing to write over an input.
int run_pnmodel(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, int out_fd = -1);

/// Flushes `out`; @return : `status`, or 1 with a message on `err` when the output could not be written.
int finish_output(int status, std::ostream& out, std::ostream& err);

}  // namespace pngen::inspect
