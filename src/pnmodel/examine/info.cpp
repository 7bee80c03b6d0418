// info and check: one screen of what a model file holds, and whether its
// structure is sound, from one walk of the file.
#include <algorithm>
#include <cstdio>
#include <string>

#include "model/element_types.h"
#include "model/file_name.h"
#include "model/terminal_text.h"
#include "pnmodel/examine/fields.h"
#include "pnmodel/examine/examine.h"
#include "pnmodel/read/model_file.h"

namespace pngen::pnmodel {

int info(std::string_view file, const std::string& name, std::ostream& out, const PassedFn& passed) {
  const Model m = read_model(file, walk_hook(passed));
  out << "file        " << terminal_safe(name) << ", " << file.size() << " bytes\n";
  // Without a header there are no counts or title to show, so the report ends with the first
  // fault.
  if (!m.has_header) {
    out << "structure   fault at " << describe(m.faults.front()) << "\n";
    return 1;
  }
  const LONG_MAIN_HDR& h = m.hdr;
  out << "variant     " << (m.is_long ? "LONG" : "SHORT") << " (len " << h.len << ", version " << h.version << ")\n";
  // A title is text from the deck: control characters in it must not reach a terminal raw.
  out << "title       " << terminal_safe(m.title) << "\n";
  out << "analysis    ndyn " << h.ndyn << ", extension " << model_extension(h.ndyn) << "\n";
  out << "nodes       " << h.nnodes << ", special-node records " << h.nsnodes << "\n";
  out << "groups      " << h.ngroups << "\n";
  // Runs over the groups that were read, which can be fewer than the header announces.
  for (std::size_t g = 0; g < m.groups.size(); ++g) {
    const GroupInfo& gi = m.groups[g];
    char line[160];
    // element_type can give null for a type it does not know, so it is tested before `links` is
    // read.
    std::snprintf(line, sizeof line, "  %4zu  type %2d  %-42s elements %6ld%s\n", g + 1, static_cast<int>(gi.hdr.type),
                  type_name(gi.hdr.type, gi.npar[4]).c_str(), static_cast<long>(gi.hdr.nele),
                  element_type(gi.hdr.type) && element_type(gi.hdr.type)->links ? " (link records)" : "");
    out << line;
  }
  // The max keeps a negative count in the header from turning into a huge unsigned number. With 5
  // groups announced and 3 read, the line says 2 more.
  if (m.groups.size() < static_cast<std::size_t>(std::max<std::int64_t>(0, h.ngroups)))
    out << "  (" << h.ngroups - static_cast<std::int64_t>(m.groups.size()) << " more groups could not be read)\n";
  out << "load cases  " << h.nlcase << ", loads " << h.nfmlc << "\n";
  // Parts are joined by a comma only when one is already there: both flags give "centrifugal,
  // modal control", neither gives "none".
  std::string aux;
  if (m.has_centrif) aux += "centrifugal";
  if (m.has_mode) aux += std::string(aux.empty() ? "" : ", ") + "modal control";
  out << "auxiliary   " << (aux.empty() ? "none" : aux) << " (flaux " << h.flaux << ")\n";
  if (m.faults.empty())
    out << "structure   sound\n";
  else
    out << "structure   fault at " << describe(m.faults.front()) << "\n";
  // The status follows `complete`, not the fault list: a file walked to its end gives 0 even if a
  // fault was printed above.
  return m.complete ? 0 : 1;
}

int check(std::string_view file, const std::string& name, std::ostream& out, const PassedFn& passed) {
  const Model m = read_model(file, walk_hook(passed));
  // Stricter than info: a single fault gives 1, whether or not the walk reached the end.
  if (m.faults.empty()) {
    out << name << ": sound (" << (m.is_long ? "LONG" : "SHORT") << ", " << file.size() << " bytes)\n";
    return 0;
  }
  out << name << ": fault at " << describe(m.faults.front()) << "\n";
  // The first fault is already printed, so 3 faults are reported as one in full and "2 more".
  if (m.faults.size() > 1) out << name << ": " << m.faults.size() - 1 << " more fault(s) after it\n";
  return 1;
}

}  // namespace pngen::pnmodel
