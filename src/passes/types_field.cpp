// Card layouts, tables and element records of the field element types.
#include "passes/typecards.h"

namespace pngen {

bool field_materials(MatCtx&) { return false; }
bool field_tables(MatCtx&) { return false; }
bool field_elements(Run&, std::int32_t, std::int32_t) { return false; }

}  // namespace pngen
