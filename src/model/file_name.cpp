// The model file's name from the deck's name and the analysis code.
#include "model/file_name.h"

namespace pngen {

std::size_t extension_start(const std::string& name) {
  std::size_t slash = name.rfind('/');
  std::size_t from = slash == std::string::npos ? 0 : slash + 1;
  std::size_t dot = name.find('.', from);
  return dot == std::string::npos ? name.size() : dot;
}

const char* model_extension(std::int32_t ndyn) {
  if (ndyn == 10 || ndyn == 11) return ".qtt";
  if (ndyn == 40 || ndyn == 41) return ".qet";
  return ".qst";
}

}  // namespace pngen
