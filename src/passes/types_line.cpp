// Card layouts, tables and element records of the line element types.
#include "passes/typecards.h"

namespace pngen {

bool line_materials(MatCtx&) { return false; }
bool line_tables(MatCtx&) { return false; }
bool line_elements(Run&, std::int32_t, std::int32_t) { return false; }

}  // namespace pngen
