// What the viewer page carries, worked out from the model file in steps:
// the elements and what each draws (outer faces of the solids, surfaces,
// lines, points; the solids whole for the cut), the nodes they use, numbered
// in the page, the supports, the nodes that only orient elements, the loads,
// and with --lint the findings and a quality histogram. The
// steps run in this order, which is the order of the page's numbering.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/element_decoder.h"
#include "model/records.h"
#include "pnmodel/html/html.h"
#include "pnmodel/read/model_file.h"
#include "pnmodel/read/passed.h"
#include "pnmodel/read/ranges.h"

namespace pngen::pnmodel::page {

/// The material records (first property array) of a group shown for a picked element.
inline constexpr std::size_t kMaxMaterialsShown = 4096;
/// Findings listed in the page; a model with more is summarised by count.
inline constexpr std::size_t kMaxFindingsShown = 5000;
/// Elements of a histogram bin the page lists, to highlight when the bin is chosen.
inline constexpr std::size_t kBinListed = 2000;

/// What the elements use a node for (bits of PageData::role).
inline constexpr std::uint8_t kInSolid = 1;      ///< a corner or mid-edge node of a solid
inline constexpr std::uint8_t kElementNode = 2;  ///< a corner or mid-edge node of any element
inline constexpr std::uint8_t kOrients = 4;      ///< a reference or direction node of an element
inline constexpr std::uint8_t kSupport = 8;      ///< drawn as a support (set with the nodes)
inline constexpr std::uint8_t kDrawn = 16;       ///< a node of a face, line or marker the page draws

/// Solid elements a page carries whole (every one with its nodes, and what is across each of
/// its faces), so that a cut shows the inside; a model with more carries their outer faces only.
inline constexpr std::int64_t kWholeSolids = 200000;

struct PageData {
  PageData(std::string_view f, std::ostream& e, ReleaseFn r = {})
      : file(f), bytes(reinterpret_cast<const std::uint8_t*>(f.data())), err(e), release(std::move(r)) {}

  std::string_view file;
  const std::uint8_t* bytes;
  HtmlOptions options;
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
  /// Per node number: what the elements use it for (kInSolid, kElementNode, kOrients), and
  /// whether the page draws it as a support (kSupport).
  std::vector<std::uint8_t> role;

  std::vector<std::int32_t> face_nodes, face_elem, line_nodes, line_elem, mark_node, mark_elem;
  /// The mid-edge nodes of the outer faces of 10-node tetrahedra (edges a-b, b-c, c-a of the
  /// face), so that the page can draw a curved face as four triangles; -1 where there are
  /// none, and empty when no face has them.
  std::vector<std::int32_t> face_mid;
  std::vector<std::int32_t> hl_elem, hl_nodes;  ///< edges of findings' elements that are not drawn
  /// The free edges of the shell surfaces (the edges of plates and shells that no other shell of
  /// the surface shares, as lint finds them), a pair of page nodes each, and the page element of each.
  std::vector<std::int32_t> free_edges, free_elem;

  // The solids carried whole (see kWholeSolids): cells numbered in file order over the solid
  // groups, each with its element in the page and, per face of its face table, the cell
  // across it or kOuterFace, kNoFace, kSharedFace.
  bool whole_solids = false;
  std::vector<std::int64_t> cell_first;  ///< per group: its first cell (solid groups only)
  std::vector<std::int32_t> cell_elem, cell_nb;

  // The histogram's elements by bin (page elements), at most kBinListed of each bin.
  std::vector<std::int32_t> q_elem, q_off;

  float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};  ///< bounding box of all nodes
  /// Bounding box of the nodes the elements are made of (not those that only orient them).
  float elo[3] = {0, 0, 0}, ehi[3] = {0, 0, 0};
  bool element_box = false;  ///< false: no element uses a node
  int bcmask = 0;
  std::int64_t supports_inside = 0;  ///< restrained nodes inside the solids, not shown
  std::int64_t orienting = 0;        ///< nodes that only orient elements (reference and direction nodes)

  std::vector<std::int32_t> load_node, load_case;
  std::vector<float> load_f, load_m;
  std::vector<std::int64_t> case_loads;
  std::vector<std::array<float, 4>> case_elm;

  std::string lint_json = "null";

  std::ostream& err;
  std::size_t reported = 0;  ///< node references outside the model
  /// Gives back the pages of bytes of the file that a step has read (may be empty).
  ReleaseFn release;

  /// Gives back the pages of the file's bytes [from, to).
  void release_bytes(std::size_t from, std::size_t to) const {
    if (release && to > from) release(from, to);
  }
  /// Gives back the pages of element records [from, to) of group g.
  void release_elements(std::size_t g, std::size_t from, std::size_t to) const {
    const GroupInfo& gi = m.groups[g];
    release_bytes(gi.elem_offset + from * gi.elem_size, gi.elem_offset + to * gi.elem_size);
  }
  /// Gives back the pages of every element record and node record.
  void release_records() const {
    for (std::size_t g = 0; g < m.groups.size(); ++g)
      release_elements(g, 0, static_cast<std::size_t>(count.size() > g ? count[g] : 0));
    release_bytes(m.nodes_offset, m.nodes_offset + static_cast<std::size_t>(nn) * wire_size<fnodest>());
  }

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
  /// Node record `number` (1-based), decoded from the file.
  fnodest node(std::int64_t number) const {
    return decode<fnodest>(bytes + m.nodes_offset + static_cast<std::size_t>(number - 1) * wire_size<fnodest>());
  }
  /// Whether node `number` (1-based) only orients elements: a reference or direction node
  /// that no element is made of. It is marked apart, never as a support, and left out of the fit.
  bool only_orients(std::int64_t number) const {
    return (role[static_cast<std::size_t>(number)] & (kElementNode | kOrients)) == kOrients;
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

}  // namespace pngen::pnmodel::page
