// The editor service, `pngen --lsp`: a language server for decks on the
// Language Server Protocol (JSON-RPC framed by Content-Length). It converts
// each open deck in memory as it is edited and tells the editor what the
// converter and the model checks found, with hover, outline, colouring by
// meaning, go to, quick fixes and the model's page.
//
// It sits above the passes and pnmodel's checks, beside the driver: the
// driver starts it, and hands it the one way a deck is converted (the
// program's own run, so that switches and messages are those of a run).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "run/run.h"

namespace pngen::lsp {

/// Runs the program on `args` (args[0] the program's name) on the machine
/// `sys`, calling `prepare` on the run before its deck is opened.
/// @return : the exit status.
using Converter =
    std::function<int(const std::vector<std::string>& args, System& sys, const std::function<void(Run&)>& prepare)>;

struct ServerSetup {
  explicit ServerSetup(System& s) : sys(s) {}
  System& sys;        ///< the real machine: memory, clock, environment
  Converter convert;  ///< the conversion of one deck
  int in_fd = 0;      ///< where the client's messages come from
  int out_fd = 1;     ///< where the replies go
  /// Switches for every deck (/l, /s, --memory=SIZE), before the settings' own.
  std::vector<std::string> switches;
  /// The preview command may write the model's page beside the deck (off: it
  /// is refused, for a server that must leave every file alone).
  bool write_pages = true;
};

/// Serves one client until it says exit or its input ends.
/// @return : 0 when a shutdown request came first, 1 otherwise.
int serve(const ServerSetup& setup);

}  // namespace pngen::lsp
