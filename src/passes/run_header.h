// The run header: opens the deck and the model file, reads the title and the
// master control card, writes the main header first and last.
#pragma once

#include <optional>
#include <string>

#include "run/run.h"

namespace pngen {

void dopnhdr(Run& run, std::optional<std::string> parm);
void redohdr(Run& run);

/// Index in `name` where its extension starts: the first "." of the last
/// path component, or the end of the name.
std::size_t extension_start(const std::string& name);

/// The model file's extension for an analysis code.
const char* model_extension(std::int32_t ndyn);

}  // namespace pngen
