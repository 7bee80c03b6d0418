// The program as a function: arguments in, exit status out.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "run/run.h"

namespace pngen {

/// 1 when the argument `s` is the switch `t` (case-insensitive prefix test).
std::int16_t keycmp(const char* s, const char* t);

/// Runs pngen with `args` (args[0] the program's name) on `sys`.
/// @return : the exit status.
int run_program(const std::vector<std::string>& args, System& sys);
/// The same, calling `prepare` on the run before its deck is opened (the
/// editor service gives it a trace this way).
int run_program(const std::vector<std::string>& args, System& sys, const std::function<void(Run&)>& prepare);

}  // namespace pngen
