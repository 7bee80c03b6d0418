#include "driver/posix_system.h"
#include "driver/program.h"

int main(int argc, char** argv) {
  pngen::PosixSystem sys;
  return pngen::run_program(std::vector<std::string>(argv, argv + argc), sys);
}
