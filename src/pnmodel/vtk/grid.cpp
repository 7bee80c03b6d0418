// Gathering the mesh for the VTK export.
#include "pnmodel/vtk/grid.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string>

#include "model/element_types.h"

namespace pngen::pnmodel {

// Builds the grid during a single walk: read_model hands each record to GridReader::take, which
// acts on its section. Records depend on those before them. The main header settles the long or
// short layout, nodes must precede the group headers that fix the node limit, and a group header
// sets the type and decoder for the elements after it. An element adds to the per-cell arrays
// together or not at all, which keeps them in step.
VtkCell cell_of(std::int32_t type, const ElementFields& e, std::array<std::int64_t, 10>& cell, std::size_t& ncell) {
  ncell = 0;
  const ElementType* t = element_type(type);
  if (!t) return VtkCell::None;
  return element_cell(*t, std::span<const std::int64_t>(e.nodes.data(), e.count), cell, ncell);
}

namespace {

/// The grid as the walk of the file gathers it, record by record.
class GridReader {
 public:
  GridReader(Grid& g, std::string_view file, std::ostream& err, std::size_t& reported)
      : g_(g),
        file_(file),
        bytes_(reinterpret_cast<const std::uint8_t*>(file.data())),
        err_(err),
        reported_(reported) {}

  /// Takes one record; false for an element left out, whose offset is not passed.
  bool take(const RecordRef& r) {
    const std::uint8_t* rec = bytes_ + r.offset;
    switch (r.section) {
      // The prefix of the kind's name tells the layout, which later decoding of headers and
      // elements relies on.
      case Section::Header: is_long_ = std::strncmp(r.kind->name, "LONG_", 5) == 0; break;
      case Section::Node: node(r, rec); break;
      case Section::GroupHeader: group_header(rec); break;
      case Section::Table: table(r, rec); break;
      case Section::Element: return element(r, rec);
      default: break;
    }
    return true;
  }

 private:
  void node(const RecordRef& r, const std::uint8_t* rec) {
    // Done at the first node record only, to reserve the node arrays once.
    if (g_.xyz.empty()) {
      // The walk has checked that the node records are all there.
      const std::size_t n = static_cast<std::size_t>(is_long_ ? decode<LONG_MAIN_HDR>(bytes_).nnodes
                                                              : decode<SHORT_MAIN_HDR>(bytes_).nnodes);
      // Limits the reservation to what the remaining bytes can hold: a header count of 1000 with
      // room for 10 records reserves for 10.
      const std::size_t fits = (file_.size() - r.offset) / r.size;
      g_.xyz.reserve(3 * std::min(n, fits));
      g_.restraint.reserve(std::min(n, fits));
      g_.temperature.reserve(std::min(n, fits));
    }
    const fnodest nd = decode<fnodest>(rec);
    g_.xyz.insert(g_.xyz.end(), {nd.ptt.x, nd.ptt.y, nd.ptt.z});
    g_.restraint.push_back(nd.bc);
    g_.temperature.push_back(nd.temp);
  }

  void group_header(const std::uint8_t* rec) {
    if (is_long_) {
      const auto h = decode<LONG_FGROUP_HDR>(rec);
      type_ = h.type, nele_ = h.nele;
    } else {
      const auto h = decode<SHORT_FGROUP_HDR>(rec);
      type_ = h.type, nele_ = h.nele;
    }
    // Looked up once per group rather than per element; null makes element() pass over the group's
    // records.
    dec_ = element_decoder(type_, is_long_);
    // Restraints have one entry per node, so their number is the count of nodes taken so far.
    g_.nnodes = static_cast<std::int64_t>(g_.restraint.size());
  }

  /// A beam cross-section record of its group.
  void table(const RecordRef& r, const std::uint8_t* rec) {
    if (std::strcmp(r.kind->name, "TY2_GR1") != 0 || r.group < 1) return;
    // Grows to the highest group number met; groups in between get empty lists.
    if (g_.sections.size() < static_cast<std::size_t>(r.group)) g_.sections.resize(static_cast<std::size_t>(r.group));
    const auto s = decode<TY2_GR1>(rec);
    g_.sections[static_cast<std::size_t>(r.group) - 1].push_back({s.A1, s.I2, s.I3, s.T1});
  }

  bool element(const RecordRef& r, const std::uint8_t* rec) {
    // Returning true still lets the offset be passed on; only an element with a bad node returns
    // false.
    if (!dec_) return true;
    const ElementFields e = (*dec_)(rec);
    std::size_t ncell = 0;
    const VtkCell k = cell_of(type_, e, cell_, ncell);
    if (k == VtkCell::None || ncell != cell_size(k)) return true;
    // Room is made at the group's first element, with nele_ held between 0 and what the file can
    // still hold. If that element has no cell, the arrays simply grow as needed. Its node count is
    // an estimate for the rest, as degenerate shapes have fewer.
    if (r.index == 1) {
      // The walk has checked that the group's records are all there: room for all of them.
      const auto left = static_cast<std::size_t>(
          std::clamp<std::int64_t>(nele_, 0, static_cast<std::int64_t>((file_.size() - r.offset) / r.size)));
      g_.kind.reserve(g_.kind.size() + left);
      g_.material.reserve(g_.material.size() + left);
      g_.position.reserve(g_.position.size() + left);
      g_.conn.reserve(g_.conn.size() + left * ncell);
    }
    // Runs to the end before the first push, so a rejected element leaves no trace in the arrays.
    for (std::size_t i = 0; i < ncell; ++i) {
      if (cell_[i] < 1 || cell_[i] > g_.nnodes) {
        if (reported_++ < 20)
          err_ << "pnmodel: group " << r.group << " element " << r.index << ": node " << cell_[i] << " is outside 1.."
               << g_.nnodes << "; element not written\n";
        return false;
      }
    }
    // Opened by the first cell kept, so a group without cells gets no entry. It must come before
    // the push to kind, whose size is this cell's index.
    if (g_.groups.empty() || g_.groups.back().group != r.group) g_.groups.push_back({g_.kind.size(), r.group, type_});
    for (std::size_t i = 0; i < ncell; ++i) g_.conn.push_back(static_cast<std::uint32_t>(cell_[i] - 1));
    // Beams carry a cross-section: from the first beam on, every cell has a section number.
    if (type_ == 2 && !with_sections_) with_sections_ = true, g_.section.assign(g_.kind.size(), 0);
    // Cells before the first beam were filled in with 0: after three of them, the beam's number
    // lands at index 3, matching its cell.
    if (with_sections_) g_.section.push_back(type_ == 2 ? e.section : 0);
    g_.kind.push_back(k);
    g_.material.push_back(e.matid);
    g_.position.push_back(static_cast<std::int32_t>(r.index));
    return true;
  }

  Grid& g_;
  std::string_view file_;
  const std::uint8_t* bytes_;
  std::ostream& err_;
  std::size_t& reported_;
  bool is_long_ = false;
  std::int32_t type_ = 0;
  std::int64_t nele_ = 0;
  const ElementDecoder* dec_ = nullptr;  ///< the group's element records
  std::array<std::int64_t, 10> cell_{};
  bool with_sections_ = false;
};

}  // namespace

Grid gather_grid(std::string_view file, std::ostream& err, std::size_t& reported, const PassedFn& passed) {
  Grid g;
  GridReader reader(g, file, err, reported);
  // The offset is passed on only after the record has been taken, since its bytes are read there.
  g.model = read_model(file, [&](const RecordRef& r) {
    if (reader.take(r) && passed) passed(r.offset);
  });
  // Set again after the walk, so that a model without group headers has its node count too.
  g.nnodes = static_cast<std::int64_t>(g.restraint.size());
  return g;
}

}  // namespace pngen::pnmodel
