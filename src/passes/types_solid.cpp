// Card layouts, tables and element records of the solid element types.
#include "passes/typecards.h"

namespace pngen {

bool solid_materials(MatCtx&) { return false; }
bool solid_tables(MatCtx&) { return false; }
bool solid_elements(Run&, std::int32_t, std::int32_t) { return false; }

}  // namespace pngen
