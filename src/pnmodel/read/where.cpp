// Records and faults in words: the names of the file's sections, where a
// record stands ("group 2 element 5"), its decoded fields, a fault by offset
// and field, and the printed name of an element type.
#include <string>
#include <vector>

#include "model/element_types.h"
#include "pnmodel/read/model_file.h"

namespace pngen::pnmodel {

// Turns record references, faults and element type codes into text, and a record's bytes into
// decoded fields. The position text is put together from the group, array and index the reference
// carries, while the fields come from the decoder held by the record's kind. The functions share
// no state, and the lookups end in a fallback instead of failing.
const char* section_name(Section s) {
  switch (s) {
    case Section::Header: return "header";
    case Section::Title: return "title";
    case Section::SpecialNode: return "special_node";
    case Section::Node: return "node";
    case Section::GroupHeader: return "group_header";
    case Section::Factors: return "factors";
    case Section::ArrayHeader: return "array_header";
    case Section::Table: return "table";
    case Section::Element: return "element";
    case Section::LoadCase: return "load_case";
    case Section::Load: return "load";
    case Section::Aux: return "aux";
    case Section::End: return "end";
    case Section::Trailing: return "trailing";
  }
  return "?";
}

// A table record of group 2, array 3, index 5 reads "group 2 array 3 item 5".
std::string where(const RecordRef& r) {
  const std::string g = "group " + std::to_string(r.group);
  const std::string i = std::to_string(r.index);
  switch (r.section) {
    case Section::Header: return "main header";
    case Section::Title: return "title";
    case Section::SpecialNode: return "special node " + i;
    case Section::Node: return "node " + i;
    case Section::GroupHeader: return g;
    case Section::Factors: return g + " factors";
    case Section::ArrayHeader: return g + " array header " + std::to_string(r.array);
    case Section::Table: return g + " array " + std::to_string(r.array) + " item " + i;
    case Section::Element: return g + " element " + i;
    case Section::LoadCase: return "load case " + i;
    case Section::Load: return "load " + i;
    case Section::Aux: return "auxiliary";
    case Section::End: return "end";
    case Section::Trailing: return "trailing bytes";
  }
  return "?";
}

std::vector<FieldValue> fields_of(const RecordRef& r, std::string_view file) {
  // The size is held against what is left after the offset, since offset + size could wrap around.
  // In a file of 100 bytes, offset 90 with size 20 fails as 20 > 10. The offset test must come
  // first, or the subtraction would wrap.
  if (!r.kind || r.offset > file.size() || r.size > file.size() - r.offset) return {};
  // A kind size of 0 skips the length check; otherwise the lengths must match exactly.
  if (r.kind->size != 0 && r.kind->size != r.size) return {};
  return r.kind->fields(reinterpret_cast<const std::uint8_t*>(file.data()) + r.offset, r.size);
}

std::string describe(const Fault& f) {
  // A field of "-" stands for the whole record, so the dot and the field name are left out.
  return "offset " + std::to_string(f.offset) + " (" + f.record + (f.field == "-" ? "" : "." + f.field) +
         "): " + f.message;
}

std::string type_name(std::int32_t type, std::int32_t subtype) {
  const ElementType* t = element_type(type);
  // An unlisted type and a null name for the subtype lead to the same fallback text.
  const char* name = t ? t->name(static_cast<std::int16_t>(subtype)) : nullptr;
  return name ? name : "Unknown element";
}

}  // namespace pngen::pnmodel
