// dump: every record of a model file in file order, with its offset and
// decoded fields, as text lines or one JSON object per line.
#include <cstdio>
#include <string>

#include "pnmodel/inspect/fields.h"
#include "pnmodel/inspect/inspect.h"
#include "pnmodel/read/model_file.h"
#include "pnmodel/write/json.h"

namespace pngen::inspect {

namespace {

// Decodes the record's fields once and renders them in either form; the line comes back without
// its newline, which dump adds.
std::string dump_line(const RecordRef& r, std::string_view file, bool json) {
  const auto fields = fields_of(r, file);
  std::string s;
  if (json) {
    JsonWriter w(s);
    w.object()
        .field("offset", r.offset)
        .field("size", r.size)
        .field("record", r.kind->name)
        .field("section", section_name(r.section));
    // Group, array and index are written only when they are not zero, so a reader must take a
    // missing key as not set.
    if (r.group) w.field("group", r.group);
    if (r.array) w.field("array", r.array);
    if (r.index) w.field("index", r.index);
    w.field("where", where(r)).key("fields").object();
    for (const FieldValue& f : fields) {
      w.key(f.name);
      json_value(w, f);
    }
    w.end().end();
    return s;
  }
  char head[96];
  // The head is cut at 95 characters; the fields are appended to the string afterwards, so their
  // length has no limit.
  std::snprintf(head, sizeof head, "%8zu  %-18s %-28s", r.offset, r.kind->name, where(r).c_str());
  s = head;
  for (const auto& f : fields) s += " " + f.name + "=" + text_value(f);
  return s;
}

}  // namespace

int dump(std::string_view file, bool json, std::ostream& out, std::ostream& err, const PassedFn& passed) {
  const Model m = read_model(file, [&](const RecordRef& r) {
    // Lines go out while the walk runs, so the records met ahead of a fault are already printed
    // when dump returns 1.
    out << dump_line(r, file, json) << "\n";
    if (passed) passed(r.offset);
  });
  if (!m.complete) {
    for (const Fault& f : m.faults) err << "pnmodel: " << describe(f) << "\n";
    return 1;
  }
  return 0;
}

}  // namespace pngen::inspect
