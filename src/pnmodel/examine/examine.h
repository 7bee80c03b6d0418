// info, dump, check and diff over model-file bytes in memory; each writes to
// the streams it is given and returns the exit status.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "pnmodel/read/passed.h"

namespace pngen::pnmodel {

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

}  // namespace pngen::pnmodel
