// The model-file reader on arbitrary bytes: info, check, dump, vtk, diff, lint
// and html must end with a message, never a crash, an out-of-bounds read or a
// huge allocation.
#include <cstdint>
#include <sstream>
#include <string_view>

#include "pnmodel/inspect/inspect.h"
#include "pnmodel/vtk/vtk.h"
#include "pnmodel/html/html.h"
#include "pnmodel/lint/lint.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view file(reinterpret_cast<const char*>(data), size);
  std::ostringstream out, err;
  pngen::inspect::info(file, "f", out);
  pngen::inspect::check(file, "f", out);
  pngen::inspect::dump(file, size % 2 == 1, out, err);
  pngen::inspect::VtkOptions opt;
  opt.ascii = size % 3 == 1;
  opt.compress = size % 3 == 2;
  pngen::inspect::vtk(file, opt, out, err);
  pngen::inspect::diff(file, file.substr(0, size / 2), out);
  pngen::inspect::lint(file, "f", size % 2 == 0, 3, pngen::inspect::LintOptions{}, out);
  pngen::inspect::HtmlOptions html;
  html.lint = size % 2 == 1;
  pngen::inspect::html(file, "f", html, out, err);
  return 0;
}
