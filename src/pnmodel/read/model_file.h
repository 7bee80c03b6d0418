// Reading a model file back: every record in file order, decoded through the
// record declarations the converter writes with, and the faults of its
// structure. Every read is bounded by the file's real size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "model/records.h"

namespace pngen::pnmodel {

/// One decoded field of a record.
struct FieldValue {
  enum class Kind { Int, Float, Point, IntArray, FloatArray, Text };
  std::string name;
  std::size_t offset = 0;  ///< from the start of the record
  std::size_t size = 0;    ///< bytes the field takes
  Kind kind = Kind::Int;
  std::vector<double> values;  ///< one value, three for a point, n for an array
  std::string text;            ///< Text fields (the title, raw bytes in hex)
};

using FieldFn = std::vector<FieldValue> (*)(const std::uint8_t* rec, std::size_t size);

/// A record type as pnmodel knows it: its name, size (0: variable) and decoder.
struct RecordKind {
  const char* name;
  std::size_t size;
  FieldFn fields;
};

/// Where a record stands in the file.
enum class Section {
  Header,
  Title,
  SpecialNode,
  Node,
  GroupHeader,
  Factors,
  ArrayHeader,
  Table,
  Element,
  LoadCase,
  Load,
  Aux,
  End,
  Trailing
};
const char* section_name(Section s);

struct RecordRef {
  std::size_t offset = 0;
  std::size_t size = 0;
  const RecordKind* kind = nullptr;
  Section section = Section::Header;
  int group = 0;           ///< 1-based group number, 0 outside the groups
  int array = 0;           ///< 1-based array number inside the group, 0 elsewhere
  std::int64_t index = 0;  ///< 1-based number within its section or array, 0 for single records
  /// Records of this kind that stand one after another from `offset`, `size`
  /// bytes each: more than 1 only for a run of node or element records.
  std::int64_t count = 1;
};
/// "node 3", "group 2 element 5", "group 1 array 2 item 4", ...
std::string where(const RecordRef& r);
/// The record's fields, decoded from the file bytes.
std::vector<FieldValue> fields_of(const RecordRef& r, std::string_view file);

/// A fault of the file's structure, named by the byte offset of the field at fault.
struct Fault {
  std::size_t offset = 0;
  std::string record;  ///< record type name
  std::string field;   ///< field name, or "-"
  std::string message;
};
std::string describe(const Fault& f);

/// What the reader learnt about one element group.
struct GroupInfo {
  std::size_t offset = 0;               ///< of the group header
  LONG_FGROUP_HDR hdr;                  ///< as stored, widened to the LONG form
  std::array<std::int32_t, 18> npar{};  ///< from the factor record
  std::size_t elem_offset = 0;
  std::int64_t elem_count = 0;  ///< element records present (0 for types without records)
  std::size_t elem_size = 0;
};

struct Model {
  bool is_long = false;
  bool has_header = false;  ///< the main header could be read
  std::size_t file_size = 0;
  LONG_MAIN_HDR hdr;  ///< as stored, widened to the LONG form
  std::string title;
  std::size_t snodes_offset = 0, nodes_offset = 0;
  std::int64_t nsnodes = 0, nnodes = 0;  ///< records really present
  std::vector<GroupInfo> groups;
  std::size_t lcase_offset = 0, lcfm_offset = 0;
  std::int64_t nlcase = 0, nfmlc = 0;  ///< records really present
  bool has_centrif = false, has_mode = false;
  std::size_t centrif_offset = 0, mode_offset = 0;
  /// True when the whole file could be walked to its end record.
  bool complete = false;
  /// Every fault found, ordered by byte offset; empty for a sound file.
  std::vector<Fault> faults;
};

using RecordFn = std::function<void(const RecordRef&)>;

/// How the walk reports the node records and each group's element records:
/// one call per record, or one call for the whole run of them (`count`
/// records from `index` 1), for readers that take them in bulk.
enum class Runs { Each, Whole };

/// Walks the whole file, calling on_record for every record in file order.
/// Never reads past the end of `file` and allocates nothing from its counts.
Model read_model(std::string_view file, const RecordFn& on_record = {}, Runs runs = Runs::Each);

/// The element type's printed name (sub-type from npar[4] for types 4, 40, 50).
std::string type_name(std::int32_t type, std::int32_t subtype);

}  // namespace pngen::pnmodel
