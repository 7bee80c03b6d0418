// pnmodel: reads pngen's model files.
#include <iostream>
#include <string>
#include <vector>

#include "pnmodel/commands.h"
#include "pnmodel/output.h"

int main(int argc, char** argv) {
  // Declared before the stream that uses it, so it is destroyed last; descriptor 1 is not owned
  // and stays open.
  pngen::inspect::FdBuf out_buf(1);
  std::ostream out(&out_buf);
  const int status =
      pngen::inspect::run_pnmodel(std::vector<std::string>(argv + 1, argv + argc), out, std::cerr, 1);
  return status;
}
