// pnmodel: reads pngen's model files.
#include <iostream>
#include <string>
#include <vector>

#include "pnmodel/commands.h"

int main(int argc, char** argv) {
  return pngen::inspect::run_pnmodel(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
