// The work buffer of the run.
#pragma once

#include <cstdint>

#include "run/run.h"

namespace pngen {

/// Obtains the work buffer by trial requests; fills `size` with its bytes.
std::uint8_t* getmem(Run& run, std::uint32_t* size);
/// Releases the work buffer.
void freemem(Run& run);

}  // namespace pngen
