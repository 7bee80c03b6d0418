// pnmodel: reads pngen's model files.
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>

#include "model/replace_file.h"
#include "pnmodel/cli/cli.h"
#include "pnmodel/write/output.h"

namespace {

/// The input is read through a mapping: a file cut short by another program
/// while it is read ends the read with SIGBUS. Say so and end like any input
/// that cannot be read, instead of dying of the signal; an output written
/// under a temporary name goes with it.
extern "C" void input_cut_short(int) {
  pngen::remove_pending_temporary();
  static const char text[] = "pnmodel: cannot read the input: it was cut short while it was read\n";
  const ssize_t n = ::write(2, text, sizeof text - 1);
  (void)n;
  ::_exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  struct sigaction sa {};
  sa.sa_handler = input_cut_short;
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGBUS, &sa, nullptr);
  // A write past the file size limit fails and is reported like a full disk.
  std::signal(SIGXFSZ, SIG_IGN);

  pngen::pnmodel::FdBuf out_buf(1);
  std::ostream out(&out_buf);
  pngen::pnmodel::TerminalTextBuf err_buf(2);
  std::ostream err(&err_buf);
  const int status = pngen::pnmodel::run_pnmodel(std::vector<std::string>(argv + 1, argv + argc), out, err, 1);
  return status;
}
