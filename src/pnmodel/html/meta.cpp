// The data of the page: its arrays (little-endian, at 4-byte boundaries),
// and its description of the model as JSON: the facts `info` gives, the
// groups with their node slots and material records, the load cases, the
// findings, what is drawn, and where each array stands.
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "model/element_types.h"
#include "model/le.h"
#include "pnmodel/html/faces.h"
#include "pnmodel/html/page_data.h"
#include "pnmodel/examine/examine.h"
#include "pnmodel/write/json.h"

namespace pngen::pnmodel::page {

void Blob::start(const char* name, const char* kind, std::size_t count) {
  while (bytes.size() % 4) bytes += '\0';
  index.push_back({name, kind, bytes.size(), count});
}

void Blob::i32(const char* name, const std::vector<std::int32_t>& v) {
  start(name, "i32", v.size());
  const std::size_t at = bytes.size();
  bytes.resize(at + 4 * v.size());
  auto* p = reinterpret_cast<std::uint8_t*>(bytes.data()) + at;
  for (std::size_t i = 0; i < v.size(); ++i) put_le32(p + 4 * i, static_cast<std::uint32_t>(v[i]));
}

void Blob::f32(const char* name, const std::vector<float>& v) {
  start(name, "f32", v.size());
  const std::size_t at = bytes.size();
  bytes.resize(at + 4 * v.size());
  auto* p = reinterpret_cast<std::uint8_t*>(bytes.data()) + at;
  for (std::size_t i = 0; i < v.size(); ++i) put_lef(p + 4 * i, v[i]);
}

void Blob::u8(const char* name, const std::vector<std::uint8_t>& v) {
  start(name, "u8", v.size());
  bytes.append(reinterpret_cast<const char*>(v.data()), v.size());
}

namespace {

/// The nodes' arrays, in the page's numbering.
void node_arrays(const PageData& d, Blob& blob) {
  std::vector<float> xyz, temp;
  std::vector<std::uint8_t> bc;
  xyz.reserve(d.node_id.size() * 3);
  // Per node what the elements use it for: 1 a corner or mid-edge node, 2 a reference or
  // direction node, 4 drawn as a support.
  std::vector<std::uint8_t> role;
  xyz.reserve(d.node_id.size() * 3);
  for (std::int32_t id : d.node_id) {
    const fnodest r = d.node(id);
    xyz.insert(xyz.end(), {r.ptt.x, r.ptt.y, r.ptt.z});
    bc.push_back(r.bc);
    temp.push_back(r.temp);
    const std::uint8_t k = d.role[static_cast<std::size_t>(id)];
    role.push_back(
        static_cast<std::uint8_t>(((k & kElementNode) ? 1 : 0) | ((k & kOrients) ? 2 : 0) | ((k & kSupport) ? 4 : 0)));
  }
  blob.i32("node_id", d.node_id);
  blob.f32("node_xyz", xyz);
  blob.u8("node_bc", bc);
  blob.f32("node_temp", temp);
  blob.u8("node_role", role);
}

/// The elements' arrays: group, position in it, material and nodes of each element the page numbers.
void element_arrays(const PageData& d, Blob& blob) {
  std::vector<std::int32_t> group, index, mat, off{0}, enodes;
  // The records are read mostly in file order: the pages passed are given back.
  std::size_t passed = 0;
  for (std::uint32_t serial : d.elem_serial) {
    const std::size_t g = d.group_of(serial);
    const std::size_t e = serial - d.first[g];
    const std::size_t at = d.m.groups[g].elem_offset + e * d.m.groups[g].elem_size;
    if (at < passed) passed = at;
    if (at - passed > (std::size_t{1} << 20)) d.release_bytes(passed, at), passed = at;
    group.push_back(static_cast<std::int32_t>(g));
    index.push_back(static_cast<std::int32_t>(e + 1));
    const ElementFields r = d.element(g, static_cast<std::int64_t>(e));
    mat.push_back(r.matid);
    for (std::size_t i = 0; i < r.count; ++i) enodes.push_back(static_cast<std::int32_t>(r.nodes[i]));
    off.push_back(static_cast<std::int32_t>(enodes.size()));
  }
  blob.i32("elem_group", group);
  blob.i32("elem_index", index);
  blob.i32("elem_mat", mat);
  blob.i32("elem_off", off);
  blob.i32("elem_nodes", enodes);
  // Beams: each drawn element's cross-section number and area (0 for the others, and for a
  // number the group has no record of), for the picked beam's values and a tube's thickness.
  bool beams = false;
  for (std::int32_t g : group) beams = beams || d.m.groups[static_cast<std::size_t>(g)].hdr.type == 2;
  if (!beams) return;
  std::vector<std::int32_t> sec;
  std::vector<float> area;
  for (std::uint32_t serial : d.elem_serial) {
    const std::size_t g = d.group_of(serial);
    const bool beam = d.m.groups[g].hdr.type == 2;
    const std::int32_t n = beam ? d.element(g, static_cast<std::int64_t>(serial - d.first[g])).section : 0;
    sec.push_back(n);
    const bool known = n >= 1 && g < d.sections.size() && static_cast<std::size_t>(n) <= d.sections[g].size();
    area.push_back(known ? d.sections[g][static_cast<std::size_t>(n) - 1][0] : 0.0f);
  }
  blob.i32("elem_section", sec);
  blob.f32("elem_area", area);
}

/// A field of a material record as the page shows it: numbers as the file's floats.
void field_value(JsonWriter& w, const FieldValue& f) {
  using K = FieldValue::Kind;
  switch (f.kind) {
    case K::Int:
    case K::Float: w.value(static_cast<float>(f.values.empty() ? 0.0 : f.values[0])); return;
    case K::Text: w.value(f.text); return;
    case K::Point:
    case K::IntArray:
    case K::FloatArray:
      w.array();
      for (const double v : f.values) w.value(static_cast<float>(v));
      w.end();
      return;
  }
}

/// The group's material records, for the picked element's values.
void materials(const PageData& d, JsonWriter& w, const std::vector<RecordRef>& recs) {
  w.key("materials").object().field("record", recs[0].kind ? recs[0].kind->name : "").key("fields").array();
  for (const FieldValue& f : fields_of(recs[0], d.file)) w.value(f.name);
  w.end().field("count", recs.size()).key("items").array();
  for (const RecordRef& r : recs) {
    w.array();
    for (const FieldValue& f : fields_of(r, d.file)) field_value(w, f);
    w.end();
  }
  w.end().end();
}

void groups(const PageData& d, JsonWriter& w) {
  w.key("groups").array();
  for (std::size_t g = 0; g < d.m.groups.size(); ++g) {
    const GroupInfo& gi = d.m.groups[g];
    w.object()
        .field("type", gi.hdr.type)
        .field("name", type_name(gi.hdr.type, gi.npar[4]))
        .field("nele", gi.hdr.nele)
        .key("slots")
        .array();
    if (const ElementType* t = element_type(gi.hdr.type))
      for (const Slot s : t->node_slots()) w.value(slot_name(s));
    w.end();
    if (g < d.mats.size() && !d.mats[g].empty()) materials(d, w, d.mats[g]);
    if (g < d.sections.size() && !d.sections[g].empty()) {
      w.key("sections").object().key("fields").array().value("A").value("I2").value("I3").value("J").end();
      w.field("count", d.sections[g].size()).key("items").array();
      for (const auto& item : d.sections[g]) {
        w.array();
        for (const float v : item) w.value(v);
        w.end();
      }
      w.end().end();
    }
    w.end();
  }
  w.end();
}

/// The facts of `pnmodel info`, and the bounding boxes: of the nodes the elements are made
/// of, and of all nodes (with those that only orient elements, or that no element uses).
std::string facts(const PageData& d, const std::string& name) {
  std::ostringstream out;
  info(d.file, name, out);
  std::string text = out.str();
  char line[200];
  if (d.element_box) {
    std::snprintf(line, sizeof line, "elements' box  (%g, %g, %g) to (%g, %g, %g)\n", d.elo[0], d.elo[1], d.elo[2],
                  d.ehi[0], d.ehi[1], d.ehi[2]);
    text += line;
  }
  std::snprintf(line, sizeof line, "all nodes' box (%g, %g, %g) to (%g, %g, %g)\n", d.lo[0], d.lo[1], d.lo[2], d.hi[0],
                d.hi[1], d.hi[2]);
  return text + line;
}

}  // namespace

Blob page_arrays(const PageData& d) {
  Blob blob;
  node_arrays(d, blob);
  blob.i32("face_nodes", d.face_nodes);
  blob.i32("face_elem", d.face_elem);
  blob.i32("face_mid", d.face_mid);  // empty, or 3 per face for the solids' outer faces
  blob.i32("line_nodes", d.line_nodes);
  blob.i32("line_elem", d.line_elem);
  blob.i32("mark_node", d.mark_node);
  blob.i32("mark_elem", d.mark_elem);
  element_arrays(d, blob);
  blob.i32("hl_elem", d.hl_elem);
  blob.i32("hl_nodes", d.hl_nodes);
  if (!d.free_edges.empty()) {
    blob.i32("free_edges", d.free_edges);
    blob.i32("free_elem", d.free_elem);
  }
  if (d.whole_solids) {
    blob.i32("cell_elem", d.cell_elem);
    blob.i32("cell_nb", d.cell_nb);  // 6 per cell: the cell across each face, -1 none, -2 no face, -3 shared
  }
  if (!d.q_off.empty()) {
    blob.i32("q_elem", d.q_elem);
    blob.i32("q_off", d.q_off);
  }
  blob.i32("load_node", d.load_node);
  blob.i32("load_case", d.load_case);
  blob.f32("load_f", d.load_f);
  blob.f32("load_m", d.load_m);
  return blob;
}

std::string page_meta(const PageData& d, const std::string& name, const Blob& blob) {
  std::string meta;
  JsonWriter w(meta, true);
  w.object()
      .field("title", d.m.title)
      .field("file", name)
      .field("variant", d.m.is_long ? "LONG" : "SHORT")
      .field("info", facts(d, name))
      .field("nnodes", d.nn)
      .field("bcmask", d.bcmask)
      .field("supportsInside", d.supports_inside)
      .field("wholeSolids", d.whole_solids)
      .key("bbox")
      .array();
  for (const float v : d.lo) w.value(v);
  for (const float v : d.hi) w.value(v);
  w.end();
  if (d.element_box) {
    w.key("elementBox").array();
    for (const float v : d.elo) w.value(v);
    for (const float v : d.ehi) w.value(v);
    w.end();
  }
  groups(d, w);
  w.key("cases").array();
  for (std::size_t c = 0; c < d.case_loads.size(); ++c) {
    w.object().field("loads", d.case_loads[c]).key("elm").array();
    for (const float v : d.case_elm[c]) w.value(v);
    w.end().end();
  }
  w.end().key("lint").raw(d.lint_json);
  if (!d.free_edges.empty()) w.key("freeEdges").object().field("edges", d.free_edges.size() / 2).end();
  std::size_t held = 0;
  for (std::int32_t id : d.node_id)
    if (d.role[static_cast<std::size_t>(id)] & kSupport) ++held;
  // What the page draws, as it reports it on <body> once drawn.
  w.key("counts")
      .object()
      .field("faces", d.face_elem.size())
      .field("lines", d.line_elem.size())
      .field("markers", d.mark_elem.size())
      .field("supports", held)
      .field("referenceNodes", d.orienting)
      .end();
  w.key("arrays").object();
  for (const Blob::Entry& e : blob.index) w.key(e.name).array().value(e.kind).value(e.offset).value(e.count).end();
  w.end().end();
  return meta;
}

}  // namespace pngen::pnmodel::page
