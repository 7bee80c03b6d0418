// The pnmodel command line: its verbs and options over the streams it is given.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace pngen::pnmodel {

/// The command line of the pnmodel program, without the program name. `out_fd`
/// is the descriptor behind `out` (-1 when none), for refusing to write over an input.
int run_pnmodel(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, int out_fd = -1);

/// Flushes `out`; @return : `status`, or 1 with a message on `err` when the output could not be written.
int finish_output(int status, std::ostream& out, std::ostream& err);

}  // namespace pngen::pnmodel
