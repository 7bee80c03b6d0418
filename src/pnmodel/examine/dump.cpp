// dump: every record of a model file in file order, with its offset and
// decoded fields, as text lines or one JSON object per line.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "pnmodel/examine/fields.h"
#include "pnmodel/examine/examine.h"
#include "pnmodel/read/model_file.h"
#include "pnmodel/write/json.h"

namespace pngen::pnmodel {

namespace {

/// `load_case`: the load case of a load record (0: none holds it).
std::string dump_line(const RecordRef& r, std::string_view file, bool json, std::int64_t load_case) {
  const auto fields = fields_of(r, file);
  std::string s;
  if (json) {
    JsonWriter w(s);
    w.object()
        .field("offset", r.offset)
        .field("size", r.size)
        .field("record", r.kind->name)
        .field("section", section_name(r.section));
    if (r.group) w.field("group", r.group);
    if (r.array) w.field("array", r.array);
    if (r.index) w.field("index", r.index);
    // Each record says what it belongs to, so that a filter needs no state.
    if (r.section == Section::Element) w.field("element", r.index);
    if (r.section == Section::Load) {
      w.key("load_case");
      load_case ? w.value(load_case) : w.null();
    }
    w.field("where", where(r)).key("fields").object();
    for (const FieldValue& f : fields) {
      w.key(f.name);
      json_value(w, f);
    }
    w.end().end();
    return s;
  }
  char head[96];
  std::snprintf(head, sizeof head, "%8zu  %-18s %-28s", r.offset, r.kind->name, where(r).c_str());
  s = head;
  for (const auto& f : fields) s += " " + f.name + "=" + text_value(f);
  return s;
}

}  // namespace

int dump(std::string_view file, bool json, std::ostream& out, std::ostream& err, const PassedFn& passed) {
  // The load records follow the load-case records, case by case: each case's
  // count of loads, summed, tells which case a load belongs to.
  std::vector<std::int64_t> case_ends;
  std::size_t load_case = 0;
  const Model m = read_model(file, [&](const RecordRef& r) {
    std::int64_t lc = 0;
    if (json && r.section == Section::LoadCase) {
      std::int64_t number = 0;
      for (const FieldValue& f : fields_of(r, file))
        if (f.name == "number") number = static_cast<std::int64_t>(f.values.at(0));
      case_ends.push_back((case_ends.empty() ? 0 : case_ends.back()) + std::max<std::int64_t>(0, number));
    }
    if (json && r.section == Section::Load) {
      while (load_case < case_ends.size() && r.index > case_ends[load_case]) ++load_case;
      if (load_case < case_ends.size()) lc = static_cast<std::int64_t>(load_case) + 1;
    }
    out << dump_line(r, file, json, lc) << "\n";
    if (passed) passed(r.offset);
  });
  if (!m.complete) {
    for (const Fault& f : m.faults) err << "pnmodel: " << describe(f) << "\n";
    return 1;
  }
  return 0;
}

}  // namespace pngen::pnmodel
