// One conversion of an open deck in memory: the program's own run on a
// machine whose deck is the editor's buffer, whose model file, scratch file
// and console stay in memory, and which starts no other program. Nothing is
// written to disk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lsp/server.h"
#include "run/trace.h"

namespace pngen::lsp {

/// One message of the run, in the order written: console text (one line at
/// a time) or a line of standard error.
struct RunMessage {
  bool standard_error = false;
  std::string text;       ///< without its line end
  std::int32_t line = 0;  ///< the input line the run stood at
};

/// A finding of the run, with the card it was told on.
struct RunFinding {
  Finding finding;
  const CardLayout* layout = nullptr;  ///< the card being read then
  std::int32_t group = 0;              ///< its element group, from 1; 0 outside the groups
  std::int32_t group_line = 0;         ///< the line of that group's control card
  std::int32_t read_line = 0;          ///< the input line the run stood at
};

struct Conversion {
  int status = 0;
  bool ended_by_quit = false;  ///< the run ended by quit with an error
  std::string failure;         ///< what stopped the run other than quit (then status is 1)
  std::vector<RunMessage> messages;
  std::vector<RunFinding> findings;
  DeckTrace trace;
  std::string model;  ///< the model file's bytes, when the run made one
  bool has_model = false;
  std::string scratch;  ///< the room the node pass kept its records in
};

/// What a conversion is asked for.
struct ConversionRequest {
  std::string path;                   ///< the deck's name, for the run and the model's name
  const std::string* text = nullptr;  ///< the deck's bytes
  std::vector<std::string> switches;  ///< /l, /s, --memory=SIZE
  std::int32_t explain_line = 0;      ///< > 0: the --explain account of this line, to standard error
  bool keep_model = true;             ///< keep the model file's bytes
};

/// Converts the deck of `req` with `convert` on a machine in memory that takes
/// its memory, clock and environment from `sys`.
Conversion convert_deck(const Converter& convert, System& sys, const ConversionRequest& req);
/// The same into `c`, whose buffers keep their room from the conversion before.
void convert_deck(const Converter& convert, System& sys, const ConversionRequest& req, Conversion& c);

}  // namespace pngen::lsp
