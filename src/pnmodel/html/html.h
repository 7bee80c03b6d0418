// The one-file viewer: the model as a self-contained HTML page with three.js,
// the page's own modules and styles, and the model data inside.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace pngen::inspect {

class MappedInput;

struct HtmlOptions {
  bool lint = false;  ///< list the model check's findings beside the view
  /// false: the page's data part alone (its facts and the model's arrays),
  /// without the viewer's code and styles, which are the same on every page.
  bool viewer = true;
};

/// Writes the page for the model file bytes `file` (named `name` in the page's
/// facts). Element and load node references outside the model go to `err` and
/// are left out. 1 when the file cannot be read to its end (nothing is written then).
int html(std::string_view file, const std::string& name, const HtmlOptions& options, std::ostream& page,
         std::ostream& err);

/// `html` from a mapped file to the file `target`: created only once the model
/// could be read; a write that fails is reported (1) and leaves no file.
int html_export(MappedInput& in, const std::string& name, const HtmlOptions& options, const std::string& target,
                std::ostream& err);

}  // namespace pngen::inspect
