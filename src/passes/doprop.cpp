// Element cards and element records.
#include <stdexcept>

#include "passes/groups.h"

namespace pngen {

void doprop(Run&, std::int32_t, std::int32_t) { throw std::logic_error("element groups: not yet"); }

}  // namespace pngen
