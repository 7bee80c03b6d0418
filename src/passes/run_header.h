// The run header: opens the deck and the model file, reads the title and the
// master control card, writes the main header first and last.
#pragma once

#include <optional>
#include <string>

#include "model/file_name.h"
#include "run/run.h"

namespace pngen {

/// The run header pass: opens the deck (named by `parm`, or asked for),
/// reads the title and the master control card, creates the model file and
/// writes the provisional main header and the title.
void dopnhdr(Run& run, std::optional<std::string> parm);
/// Writes the main header again with its final values and closes the model file.
void redohdr(Run& run);

}  // namespace pngen
