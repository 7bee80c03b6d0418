// The inspector's commands over model-file bytes in memory; each writes to
// the streams it is given and returns the exit status.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace pngen::inspect {

/// One screen of what the file holds. 0, or 1 when it cannot be read to its end.
int info(std::string_view file, const std::string& name, std::ostream& out);
/// Every record in file order; with `json` one JSON object per line. 1 when the
/// walk stopped short of the end record.
int dump(std::string_view file, bool json, std::ostream& out, std::ostream& err);
/// 0 when the structure is sound; otherwise 1 and the first fault by offset and field.
int check(std::string_view file, const std::string& name, std::ostream& out);
/// Record by record: 0 when identical, 1 when they differ (or one cannot be read).
int diff(std::string_view a, std::string_view b, std::ostream& out);
/// The mesh as a VTK XML unstructured grid (ASCII). Element and load node
/// references outside the model go to `err` and are left out. 1 when the
/// file cannot be read to its end (nothing is written then).
int vtk(std::string_view file, std::ostream& vtu, std::ostream& err);

/// The command line of the pnmodel program, without the program name.
int run_pnmodel(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace pngen::inspect
