// The one reader of element records for the tools that read a model file:
// the node fields in the order of the type's node slots, and the material,
// section and thickness fields their declarations name. Where each lies in
// the bytes of a type's record, in each variant, is worked out at compile
// time from the element type table and the record declarations, so that a
// record is read by a few loads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "model/element_types.h"

namespace pngen {

/// What the readers of a model take from one element record.
struct ElementFields {
  /// The node fields, in the order of the type's node slots: cell nodes first,
  /// then reference or direction nodes as the slots say.
  std::array<std::int64_t, 10> nodes{};
  std::uint8_t count = 0;    ///< node fields: the type's node slots
  bool has_matid = false;    ///< the record has a material number
  std::int32_t matid = 0;    ///< the material number; 0 when the record has none
  std::int32_t section = 0;  ///< the beam's cross-section or the composite's laminate number; 0 when none
  float thick = std::numeric_limits<float>::quiet_NaN();  ///< the thickness; NaN when the record has none
};

/// Where the fields of ElementFields lie in one element record of one type
/// in one variant.
struct ElementDecoder {
  enum Width : std::uint8_t { I16, U16, I32 };
  /// An integer field: where it is and its width in the file. A SHORT
  /// field's value is its LONG twin's unchanged (checked at compile time).
  struct Int {
    std::uint16_t off = 0;
    Width width = I32;
  };
  std::uint16_t size = 0;  ///< bytes of one record; 0 for the types without element records
  std::uint8_t nslots = 0;
  Width node_width = I32;                   ///< the width of the node fields, one for all of a record's
  std::array<std::uint16_t, 10> node_at{};  ///< where each node field is
  bool has_matid = false, has_section = false;
  Int matid_at, section_at;
  std::int16_t thick_at = -1;  ///< offset of the thickness, -1 when none
  std::array<std::int16_t, 2> release_at{-1,
                                         -1};  ///< offsets of the end release masks (ends i, j; bytes), -1 when none
  std::int16_t pressure_at = -1;               ///< offset of the pressure, -1 when none

  static std::int64_t int_at(const std::uint8_t* p, Int f) {
    return f.width == I16   ? static_cast<std::int16_t>(get_le16(p + f.off))
           : f.width == U16 ? std::int64_t{get_le16(p + f.off)}
                            : static_cast<std::int32_t>(get_le32(p + f.off));
  }
  /// Calls f(k, node) for each node field k of the record at `p`, in slot order.
  template <class F>
  void nodes(const std::uint8_t* p, F&& f) const {
    switch (node_width) {
      case I32:
        for (std::size_t k = 0; k < nslots; ++k)
          f(k, std::int64_t{static_cast<std::int32_t>(get_le32(p + node_at[k]))});
        break;
      case U16:
        for (std::size_t k = 0; k < nslots; ++k) f(k, std::int64_t{get_le16(p + node_at[k])});
        break;
      case I16:
        for (std::size_t k = 0; k < nslots; ++k)
          f(k, std::int64_t{static_cast<std::int16_t>(get_le16(p + node_at[k]))});
        break;
    }
  }
  // Single fields of the record at `p`, for readers that take only some.
  std::int64_t node(const std::uint8_t* p, std::size_t k) const { return int_at(p, {node_at[k], node_width}); }
  std::int32_t matid(const std::uint8_t* p) const {
    return has_matid ? static_cast<std::int32_t>(int_at(p, matid_at)) : 0;
  }
  std::int32_t section(const std::uint8_t* p) const {
    return has_section ? static_cast<std::int32_t>(int_at(p, section_at)) : 0;
  }
  float thick(const std::uint8_t* p) const {
    return thick_at >= 0 ? get_lef(p + thick_at) : std::numeric_limits<float>::quiet_NaN();
  }
  /// The release mask of end 0 (i) or 1 (j): the bit of each direction the end does not hold
  /// (bit 5 the first, as in a node's restraint byte); 0 when the record has none.
  std::uint8_t release(const std::uint8_t* p, int end) const {
    const std::int16_t at = release_at[static_cast<std::size_t>(end)];
    return at >= 0 ? p[at] : std::uint8_t{0};
  }
  float pressure(const std::uint8_t* p) const { return pressure_at >= 0 ? get_lef(p + pressure_at) : 0.0f; }

  /// The fields of the record at `p`, size bytes.
  ElementFields operator()(const std::uint8_t* p) const {
    ElementFields o;
    o.count = nslots;
    nodes(p, [&](std::size_t k, std::int64_t v) { o.nodes[k] = v; });
    o.has_matid = has_matid;
    o.matid = matid(p);
    o.section = section(p);
    o.thick = thick(p);
    return o;
  }
};

/// The decoder of the element records of a type code in the variant;
/// nullptr for an unknown code and for the types without element records.
const ElementDecoder* element_decoder(std::int32_t code, bool is_long);

}  // namespace pngen
