// The model file's name: the deck's name with the extension of the analysis.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pngen {

/// Index in `name` where its extension starts: the first "." of the last
/// path component, or the end of the name.
std::size_t extension_start(const std::string& name);

/// The model file's extension for an analysis code: ".qtt" for NDYN 10 and
/// 11, ".qet" for 40 and 41, ".qst" for every other.
const char* model_extension(std::int32_t ndyn);

}  // namespace pngen
