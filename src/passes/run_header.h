// The run header: opens the deck and the model file, reads the title and the
// master control card, writes the main header first and last.
#pragma once

#include <optional>
#include <string>

#include "model/file_name.h"
#include "run/run.h"

namespace pngen {

void dopnhdr(Run& run, std::optional<std::string> parm);
void redohdr(Run& run);

}  // namespace pngen
