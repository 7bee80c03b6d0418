// The one-file viewer: the model as a self-contained HTML page with three.js,
// the page's own modules and styles, and the model data inside.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "pnmodel/lint/lint.h"
#include "pnmodel/read/passed.h"

namespace pngen::pnmodel {

class MappedInput;

struct HtmlOptions {
  bool lint = false;         ///< list the model check's findings beside the view
  LintOptions lint_options;  ///< the limits of those findings (--tol, --poor)
  /// Carry every solid element whole, so that a cut shows the inside of a model of any size
  /// (without it, only of a model of at most kWholeSolids solids).
  bool whole_solids = false;
  /// false: the page's data part alone (its facts and the model's arrays),
  /// without the viewer's code and styles, which are the same on every page.
  bool viewer = true;
};

/// Writes the page for the model file bytes `file` (named `name` in the page's
/// facts). Element and load node references outside the model go to `err` and
/// are left out. 1 when the file cannot be read to its end (nothing is written then).
/// `release`, when given, is told the bytes of `file` that the page is done with.
int html(std::string_view file, const std::string& name, const HtmlOptions& options, std::ostream& page,
         std::ostream& err, const ReleaseFn& release = {});

/// `html` from a mapped file to the file `target`: created only once the model
/// could be read; a write that fails is reported (1) and leaves no file.
int html_export(MappedInput& in, const std::string& name, const HtmlOptions& options, const std::string& target,
                std::ostream& err);

}  // namespace pngen::pnmodel
