// What the viewer page carries, worked out from the model file in steps:
// the elements and what each draws (outer faces of the solids, surfaces,
// lines, points), the nodes they use, numbered in the page, the supports,
// the loads, and with --lint the findings and a quality histogram. The
// steps run in this order, which is the order of the page's numbering.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "model/element_decoder.h"
#include "model/records.h"
#include "pnmodel/read/model_file.h"
#include "pnmodel/read/ranges.h"

namespace pngen::inspect::page {

/// The material records (first property array) of a group shown for a picked element.
inline constexpr std::size_t kMaxMaterialsShown = 4096;
/// Findings listed in the page; a model with more is summarised by count.
inline constexpr std::size_t kMaxFindingsShown = 5000;

struct PageData {
  PageData(std::string_view f, std::ostream& e)
      : file(f), bytes(reinterpret_cast<const std::uint8_t*>(f.data())), err(e) {}

  std::string_view file;
  const std::uint8_t* bytes;
  Model m;
  std::int64_t nn = 0;
  std::vector<std::vector<RecordRef>> mats;  ///< each group's material records, at most kMaxMaterialsShown
  /// Each group's beam cross-section records (TY2_GR1): A1, I2, I3 and T1 of each, at most kMaxMaterialsShown.
  std::vector<std::vector<std::array<float, 4>>> sections;
  std::vector<std::int64_t> count;             ///< readable element records per group
  std::vector<const ElementDecoder*> decoder;  ///< each group's element decoder; null for none
  std::vector<std::uint32_t> first;            ///< the first element serial of each group, and the total

  // Nodes and elements the page knows, numbered in the page in the order they are first used.
  std::vector<std::int32_t> local;    ///< per node number: its number in the page, -1 for none
  std::vector<std::int32_t> node_id;  ///< per page node: its node number
  std::vector<std::int32_t> elem_of_serial;
  std::vector<std::uint32_t> elem_serial;
  std::vector<char> in_solid;  ///< per node number: used by a solid element that is drawn

  std::vector<std::int32_t> face_nodes, face_elem, line_nodes, line_elem, mark_node, mark_elem;
  /// The mid-edge nodes of the outer faces of 10-node tetrahedra (edges a-b, b-c, c-a of the
  /// face), so that the page can draw a curved face as four triangles; -1 where there are
  /// none, and empty when no face has them.
  std::vector<std::int32_t> face_mid;
  std::vector<std::int32_t> hl_elem, hl_nodes;  ///< edges of findings' elements that are not drawn

  std::vector<fnodest> nodes;
  float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};  ///< bounding box of the nodes
  int bcmask = 0;
  std::int64_t supports_inside = 0;  ///< restrained nodes inside the solids, not shown

  std::vector<std::int32_t> load_node, load_case;
  std::vector<float> load_f, load_m;
  std::vector<std::int64_t> case_loads;
  std::vector<std::array<float, 4>> case_elm;

  std::string lint_json = "null";

  std::ostream& err;
  std::size_t reported = 0;  ///< node references outside the model

  /// The first 20 messages about references outside the model go to `err`.
  void report(const std::string& text) {
    if (reported++ < 20) err << "pnmodel: " << text << "\n";
  }
  /// The node's number in the page, given it one when it has none.
  std::int32_t use(std::int64_t v) {
    auto& l = local[static_cast<std::size_t>(v)];
    if (l < 0) {
      l = static_cast<std::int32_t>(node_id.size());
      node_id.push_back(static_cast<std::int32_t>(v));
    }
    return l;
  }
  /// The element's number in the page, given it one when it has none.
  std::int32_t elem(std::uint32_t serial) {
    auto& e = elem_of_serial[serial];
    if (e < 0) {
      e = static_cast<std::int32_t>(elem_serial.size());
      elem_serial.push_back(serial);
    }
    return e;
  }
  /// The group (0-based) of an element serial.
  std::size_t group_of(std::uint32_t serial) const {
    return static_cast<std::size_t>(std::upper_bound(first.begin(), first.end(), serial) - first.begin() - 1);
  }
  /// Element e (0-based) of group g (0-based), decoded from the file where it is needed:
  /// the element records are never held all at once.
  ElementFields element(std::size_t g, std::int64_t e) const {
    const GroupInfo& gi = m.groups[g];
    return decoder[g] ? (*decoder[g])(bytes + gi.elem_offset + static_cast<std::size_t>(e) * gi.elem_size)
                      : ElementFields{};
  }
};

/// Reads the model and its material records; false (with a message) when it cannot be read to its end.
bool read_page_model(PageData& d);
/// What each element draws: the outer faces of the solids and the surfaces, lines and
/// points, numbered in the page with their nodes.
void gather_elements(PageData& d, RangeWorkers& workers);
/// The node records, their bounding box, and the restrained nodes the page shows.
void gather_nodes(PageData& d);
/// The loads, each at its node.
void gather_loads(PageData& d);
/// The model check's findings and the scaled Jacobians' histogram, as the page's "lint" JSON.
void gather_findings(PageData& d);
/// The page's arrays, packed one after another at 4-byte boundaries, little-endian, and
/// where each stands.
struct Blob {
  struct Entry {
    const char* name;
    const char* kind;  ///< "i32", "f32" or "u8"
    std::size_t offset, count;
  };
  std::string bytes;
  std::vector<Entry> index;

  void i32(const char* name, const std::vector<std::int32_t>& v);
  void f32(const char* name, const std::vector<float>& v);
  void u8(const char* name, const std::vector<std::uint8_t>& v);

 private:
  void start(const char* name, const char* kind, std::size_t count);
};
/// The arrays of everything the page draws and lists.
Blob page_arrays(const PageData& d);
/// The page's description of the model (its "pn-meta" JSON), naming the file `name`.
std::string page_meta(const PageData& d, const std::string& name, const Blob& blob);

}  // namespace pngen::inspect::page
