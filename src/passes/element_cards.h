// What the card layouts of the element types share: the material pass's
// areas of the work buffer, and the block scheme of the element records.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>

#include "cards/card_place.h"
#include "cards/card_readers.h"
#include "cards/slips.h"
#include "run/console.h"
#include "passes/groups.h"

namespace pngen {

/// The cards of one group as its type's handlers read them. The material
/// pass fills areas of the work buffer: `awt` (floats) and `irig` (16-bit)
/// at byte 0, `intc` (16-bit) at n1, `amat` (floats) at n2; the element pass
/// reads the tables left at byte 0 and gathers its records from n1 on. Every
/// store is bounds-checked against the buffer, and amat stores against `amax`.
struct GroupCards {
  Run& run;
  std::int16_t nmat;
  std::int32_t n1, n2;
  std::int32_t nele = 0;     ///< element cards of the group (the element pass)
  std::uint32_t amax = 0;    ///< values the material-data area holds
  std::uint32_t imax = 0;    ///< rigid element node numbers the node lists hold
  std::uint32_t jm = 0;      ///< values stored in (or taken from) the material-data area amat
  std::uint32_t jwt = 0;     ///< values stored in (or taken from) awt
  std::uint32_t im2 = 0;     ///< rigid element node numbers stored
  std::uint32_t ntemp = 0;   ///< items of the group's second table
  std::uint16_t maxlam = 0;  ///< layers of the largest laminate (composites)
  std::int32_t nrgel = 0;    ///< link records the rigid elements make
  float elfac[5][4] = {};    ///< the factor table: five rows of four load-case values

  std::int32_t npar(int k) const { return run.elfr.l.npar[static_cast<std::size_t>(k)]; }
  std::int32_t type() const { return run.ghdr.l.type; }

  /// Ends the run with the memory message unless `n` more values fit in amat.
  void need(std::uint32_t n) const {
    if (std::uint64_t{jm} + n > amax) too_big(run);
  }
  /// Stores the next value of the material-data area (capacity-checked).
  void put(float v) {
    need(1);
    store_float(static_cast<std::uint32_t>(n2) + 4 * jm, v);
    ++jm;
  }
  float amat(std::uint32_t i) const { return load_float(static_cast<std::uint32_t>(n2) + 4 * i); }

  void awt_put(std::uint32_t i, float v) { store_float(4 * i, v); }
  float awt(std::uint32_t i) const { return load_float(4 * i); }
  void intc_put(std::uint32_t i, std::int16_t v) { store16(static_cast<std::uint32_t>(n1) + 2 * i, v); }
  std::int16_t intc(std::uint32_t i) const { return load16(static_cast<std::uint32_t>(n1) + 2 * i); }
  void irig_put(std::uint32_t i, std::int16_t v) { store16(2 * i, v); }

  void store_float(std::uint32_t off, float v) {
    check(off, 4);
    put_lef(run.membuf + off, v);
  }
  float load_float(std::uint32_t off) const {
    check(off, 4);
    return get_lef(run.membuf + off);
  }
  void store16(std::uint32_t off, std::int16_t v) {
    check(off, 2);
    put_le16(run.membuf + off, static_cast<std::uint16_t>(v));
  }
  std::int16_t load16(std::uint32_t off) const {
    check(off, 2);
    return static_cast<std::int16_t>(get_le16(run.membuf + off));
  }
  void check(std::uint32_t off, std::uint32_t n) const {
    if (std::uint64_t{off} + n > run.memsize) too_big(run);
  }

  /// The cards that follow are the `count` cards of `layout` that value
  /// npar[k] of the group's control card asks for; `next` follows them.
  void counted(const CardLayout& layout, const char* name, std::int32_t count, std::size_t k,
               const CardLayout& next) const {
    count_cards(run, &layout, name, count, run.group.control, run.in_long ? kControlFree : kControlCard, k, &next);
  }
  /// Reads a factor card "*4f10" into factor row `row` (1 to 5).
  void factor_row(int row) { for_fscanf(run, kFactorRow, std::span<float>(elfac[row - 1], 4)); }
  /// Reads the four "5f10" factor cards: card k fills column k of rows 1 to 5.
  void factor_columns() {
    for (int k = 0; k < 4; ++k)
      for_fscanf(run, kFactorColumn, &elfac[0][k], &elfac[1][k], &elfac[2][k], &elfac[3][k], &elfac[4][k]);
  }
  /// A negative count read from a card ends the run.
  /// `value` is the count's place on the card just read, from 0.
  void nonnegative(const char* name, std::int32_t v, std::size_t value) const {
    if (v < 0) input_error_at(run, value, "Negative count (%s = %ld)", name, static_cast<long>(v));
  }
  /// Writes a table record and counts its bytes into lchoff.
  template <class R>
  void write(const R& rec) {
    put_record(run, rec);
    add_bytes(run.mhdr.l.lchoff, wire_size<R>());
  }
  /// Integer fields taken from stored reals: truncated toward zero, low 16 bits;
  /// outside the 32-bit range or not a number, 0.
  static std::int16_t to16(float v) {
    if (!(v > -2147483648.0f && v < 2147483648.0f)) return 0;
    return static_cast<std::int16_t>(static_cast<std::int32_t>(v));
  }
};

/// Writes the group's tables from the areas the material cards filled.
void wmat(GroupCards& c);

/// One reader of an element type's cards: every handler has this signature.
using CardRoutine = void(GroupCards& c);
using CardHandler = CardRoutine*;

/// How one element type's cards are read: its material, table and factor
/// cards, the tables written from them, and its element cards with their
/// records. A null entry reads and writes nothing.
struct TypeHandlers {
  std::int32_t code;
  CardHandler materials;  ///< the material, table and factor cards, into the work buffer's areas
  CardHandler tables;     ///< the tables written from those areas
  CardHandler elements;   ///< the element cards and their records
};

/// The handlers of every element type code, in code order.
std::span<const TypeHandlers> type_handlers();
/// The handlers of a type code; nullptr for an unknown code.
const TypeHandlers* handlers_of(std::int32_t code);

/// Reads `nele` elements with `read_one` into LONG records gathered in the
/// work buffer from byte `start`, and writes them block by block: LONG in one
/// write per block, SHORT narrowed record by record.
template <class L, class ReadOne>
void block_scheme(Run& run, std::int32_t nele, std::uint32_t start, ReadOne&& read_one) {
  constexpr std::uint32_t size = wire_size<L>();
  if (nele <= 0) return;
  const std::uint32_t room = start < run.memsize ? std::min(run.memsize - start, block_bytes(run)) : 0;
  if (room / size < 2) too_big(run);
  const std::uint32_t maxp = room / size - 1;
  std::uint8_t* const block = run.membuf + start;
  while (nele != 0) {
    const std::uint32_t count = static_cast<std::uint32_t>(nele) < maxp ? static_cast<std::uint32_t>(nele) : maxp;
    for (std::uint32_t i = 0; i < count; ++i) {
      cntdwn(run, nele - static_cast<std::int32_t>(i));
      L rec{};
      read_one(rec);
      check_short_fit(run, rec);
      if (run.trace && !run.trace->groups.empty()) run.trace->groups.back().elements.push_back(run.place.first_line);
      encode(rec, block + std::size_t{i} * size);
    }
    if (run.out_long) {
      put_bytes(run, block, std::size_t{count} * size);
    } else {
      for (std::uint32_t i = 0; i < count; ++i) put_variant(run, decode<L>(block + std::size_t{i} * size));
    }
    nele -= static_cast<std::int32_t>(count);
  }
}

/// Element card values: integers whole or narrowed, reals as single floats.
inline std::int32_t get_i32(Run& run) { return for_getlong(run); }
/// A field of 16 (8) bits in both variants ends the run on a value it cannot hold.
inline std::int16_t get_i16(Run& run) {
  const std::int32_t v = for_getlong(run);
  if (v < -32768 || v > 32767) [[unlikely]]
    value_too_wide(run, run.place.value - 1, v, 16);
  return static_cast<std::int16_t>(v);
}
inline std::int8_t get_i8(Run& run) {
  const std::int32_t v = for_getlong(run);
  if (v < -128 || v > 127) [[unlikely]]
    value_too_wide(run, run.place.value - 1, v, 8);
  return static_cast<std::int8_t>(v);
}
inline float get_f(Run& run) { return static_cast<float>(for_getfloat(run)); }
inline void skip_real(Run& run) { for_skipfloat(run); }
inline void skip_int(Run& run) { for_skiplong(run); }

/// Starts the card of a four-node element: a new line, the element number
/// (read as a real and dropped), then the nodes i, j, k, l.
template <class L>
void read_corners(Run& run, const CardLayout& layout, L& r) {
  for_newline(run, layout);
  skip_real(run);
  r.i = get_i32(run);
  r.j = get_i32(run);
  r.k = get_i32(run);
  r.l = get_i32(run);
}

}  // namespace pngen
