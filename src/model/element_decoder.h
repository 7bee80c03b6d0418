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
  /// An integer field: where it is, its width in the file, and the width of the
  /// LONG field a SHORT value widens to (the value is read as the LONG record holds it).
  struct Int {
    std::uint16_t off = 0;
    Width width = I32;
    Width as = I32;
  };
  std::uint16_t size = 0;  ///< bytes of one record; 0 for the types without element records
  std::uint8_t nslots = 0;
  std::array<Int, 10> slot{};
  bool has_matid = false, has_section = false;
  Int matid, section;
  std::int16_t thick = -1;  ///< offset of the thickness, -1 when none

  static std::int64_t int_at(const std::uint8_t* p, Int f) {
    std::int64_t v = f.width == I16   ? static_cast<std::int16_t>(get_le16(p + f.off))
                     : f.width == U16 ? std::int64_t{get_le16(p + f.off)}
                                      : static_cast<std::int32_t>(get_le32(p + f.off));
    if (f.as == I16) v = static_cast<std::int16_t>(v);
    if (f.as == U16) v = static_cast<std::uint16_t>(v);
    return v;
  }
  /// The fields of the record at `p`, size bytes.
  ElementFields operator()(const std::uint8_t* p) const {
    ElementFields o;
    o.count = nslots;
    for (std::size_t k = 0; k < nslots; ++k) o.nodes[k] = int_at(p, slot[k]);
    if (has_matid) o.has_matid = true, o.matid = static_cast<std::int32_t>(int_at(p, matid));
    if (has_section) o.section = static_cast<std::int32_t>(int_at(p, section));
    if (thick >= 0) o.thick = get_lef(p + thick);
    return o;
  }
};

/// The decoder of the element records of a type code in the variant;
/// nullptr for an unknown code and for the types without element records.
const ElementDecoder* element_decoder(std::int32_t code, bool is_long);

}  // namespace pngen
