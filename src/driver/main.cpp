// pngen: run_program on the POSIX machine; its status is the exit status.
#include <csignal>

#include "driver/posix_system.h"
#include "driver/program.h"

int main(int argc, char** argv) {
  // Console output is not checked: a closed pipe must not end the conversion.
  std::signal(SIGPIPE, SIG_IGN);
  // A write past the file size limit fails and is reported like a full disk.
  std::signal(SIGXFSZ, SIG_IGN);
  pngen::PosixSystem sys;
  return pngen::run_program(std::vector<std::string>(argv, argv + argc), sys);
}
