// What the checks read of one element record: its nodes in the order of the
// type's node slots, split into the cell's nodes and the nodes that only give
// directions, its material and section numbers and its thickness. The record
// is read by the model's element decoder (model/element_decoder.h), laid out
// once for each type and variant, so that each record is read by a few loads.
#pragma once

#include <array>
#include <cstdint>
#include <limits>

#include "model/element_decoder.h"
#include "model/element_types.h"

namespace pngen::pnmodel::checks {

/// What the checks use of one element record.
struct Rec {
  std::array<std::int64_t, 10> n{};  ///< the nodes of the cell: corners, then mid-edge nodes
  int slots = 0;
  bool has_matid = false;
  int matid = 0;                       ///< material number
  int sec = 0;                         ///< beam cross-section or composite laminate number
  std::int64_t ref[4] = {0, 0, 0, 0};  ///< direction-only nodes (beam reference, boundary directions)
  int nref = 0;
  float thick = std::numeric_limits<float>::quiet_NaN();
  std::uint8_t release[2] = {0, 0};  ///< a beam's end release masks (ends i, j)
  float pressure = 0;                ///< a shell's pressure
};

/// Reads the element records of one group for the checks: the type's decoder
/// in the file's variant, and which node slots are the cell's. A plate's
/// reference node counts with its corners, as the shell's fifth node.
class RecReader {
 public:
  RecReader(const ElementType& t, bool is_long) : dec_(element_decoder(t.code, is_long)) {
    for (std::size_t k = 0; k < t.nslots; ++k) {
      const Slot s = t.slots[k];
      cell_[k] = s == Slot::Corner || s == Slot::MidEdge || (s == Slot::Reference && t.shape == Shape::Quad);
    }
  }
  /// False for the types without element records.
  explicit operator bool() const { return dec_ != nullptr; }

  /// What the checks use of the record at `p`.
  Rec operator()(const std::uint8_t* p) const {
    const ElementDecoder& d = *dec_;
    Rec o;
    d.nodes(p, [&](std::size_t k, std::int64_t v) {
      if (cell_[k])
        o.n[static_cast<std::size_t>(o.slots++)] = v;
      else if (o.nref < 4)
        o.ref[o.nref++] = v;
    });
    if (d.has_matid) o.has_matid = true, o.matid = d.matid(p);
    if (d.has_section) o.sec = d.section(p);
    if (d.thick_at >= 0) o.thick = d.thick(p);
    if (d.release_at[0] >= 0) o.release[0] = d.release(p, 0), o.release[1] = d.release(p, 1);
    if (d.pressure_at >= 0) o.pressure = d.pressure(p);
    return o;
  }

 private:
  const ElementDecoder* dec_;
  std::array<bool, 10> cell_{};
};

}  // namespace pngen::pnmodel::checks
