// Materials, tables and factor cards of a group; its header, factor record,
// array headers and material records.
#include <stdexcept>

#include "passes/groups.h"

namespace pngen {

void domat(Run&, std::int16_t, std::int32_t, std::int32_t) { throw std::logic_error("element groups: not yet"); }

}  // namespace pngen
