// Writing to the model file.
#include "run/run.h"

namespace pngen {

void put_bytes(Run& run, const std::uint8_t* data, std::size_t n) {
  if (!run.fpout || !run.fpout->write(data, n)) write_failed(run);
}

}  // namespace pngen
