// Little-endian byte access for the model file: shifts, never host order.
#pragma once

#include <bit>
#include <cstdint>

namespace pngen {

// Values go through byte by byte, lowest first, so p needs no alignment, only room for the value's
// full width.
inline void put_le8(std::uint8_t* p, std::uint8_t v) { p[0] = v; }
inline void put_le16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
// 0x12345678 is stored as 78 56 34 12.
inline void put_le32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}
inline std::uint8_t get_le8(const std::uint8_t* p) { return p[0]; }
inline std::uint16_t get_le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t get_le32(const std::uint8_t* p) {
  // Widened before shifting: a plain byte promotes to signed int, where a top byte of 0x80 or more
  // would reach the sign bit.
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
// Stores the bit pattern, not a converted number: 1.0f is 0x3F800000, written 00 00 80 3F.
inline void put_lef(std::uint8_t* p, float v) { put_le32(p, std::bit_cast<std::uint32_t>(v)); }
inline float get_lef(const std::uint8_t* p) { return std::bit_cast<float>(get_le32(p)); }

}  // namespace pngen
