// The element records and the item records of the model file, each listed
// once. The element type table names them by these lists' names; the enums
// it uses and the dispatch from a name to its declaration in records.h are
// made from the lists, so that a new record is its declaration and one line
// here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "model/records.h"

namespace pngen {

/// The element record pairs: X(NAME) for the pair NAME_PROP_pair (LONG_NAME_PROP,
/// SHORT_NAME_PROP).
#define PNGEN_ELEMENT_RECORDS(X) \
  X(TY1)                         \
  X(TY2)                         \
  X(TY3)                         \
  X(TY5)                         \
  X(TY6)                         \
  X(TY7)                         \
  X(TY9)                         \
  X(TY13)                        \
  X(TY14)                        \
  X(TY15)                        \
  X(TY35)                        \
  X(TY38)                        \
  X(TY39)                        \
  X(TY40)

/// The items of the property arrays, in file-format order:
///   ONE(NAME)         an item of the one-form record NAME;
///   PAIR(NAME, PAIR)  an item of the record pair PAIR, as the variant holds it;
///   OTHER(NAME)       an item with no record of its own: Empty takes no bytes, a
///                     Laminate is one TY15_LAMH and a number of TY15_LAMREC layers.
/// The material axes of the tetrahedra (TY38_MAXIS) are those of the bricks.
#define PNGEN_ITEM_RECORDS(ONE, PAIR, OTHER) \
  OTHER(Empty)                               \
  ONE(TY1_MAT)                               \
  ONE(TY2_MAT)                               \
  ONE(TY2_GR1)                               \
  ONE(TY2_GR2)                               \
  ONE(TY2_GR3)                               \
  ONE(TY3_MAT)                               \
  ONE(TY3_TEMP)                              \
  ONE(TY5_MAT)                               \
  ONE(TY5_GR2)                               \
  ONE(TY6_MAT)                               \
  ONE(TY14_MAT)                              \
  ONE(TY15_MAT)                              \
  ONE(TY16_MAT)                              \
  OTHER(Laminate)                            \
  ONE(TY38_MAT)                              \
  ONE(TY38_TEMP)                             \
  ONE(TY40_TEMP)                             \
  PAIR(TY38_MAXIS, TY39_MAXIS_pair)          \
  PAIR(TY39_MAXIS, TY39_MAXIS_pair)          \
  ONE(TY38_MCOL)

#define PNGEN_NAME_ENUM(NAME, ...) NAME,

/// The element record pair of a type, named by its record; None for the
/// types that write no element records (8, 10, 12).
enum class ElementRecord : std::uint8_t { None, PNGEN_ELEMENT_RECORDS(PNGEN_NAME_ENUM) };

/// The item record of a property array.
enum class ItemRecord : std::uint8_t { PNGEN_ITEM_RECORDS(PNGEN_NAME_ENUM, PNGEN_NAME_ENUM, PNGEN_NAME_ENUM) };

#undef PNGEN_NAME_ENUM

#define PNGEN_COUNT_ONE(...) +1
/// How many item records the list holds.
inline constexpr std::size_t kItemRecordCount = 0 PNGEN_ITEM_RECORDS(PNGEN_COUNT_ONE, PNGEN_COUNT_ONE, PNGEN_COUNT_ONE);
#undef PNGEN_COUNT_ONE

/// Calls f(std::type_identity<Pair>{}) with the element record pair; nothing for ElementRecord::None.
template <class F>
constexpr void with_element_record(ElementRecord e, F&& f) {
  switch (e) {
#define PNGEN_ELEMENT_CASE(NAME) \
  case ElementRecord::NAME: f(std::type_identity<NAME##_PROP_pair>{}); break;
    PNGEN_ELEMENT_RECORDS(PNGEN_ELEMENT_CASE)
#undef PNGEN_ELEMENT_CASE
    case ElementRecord::None: break;
  }
}

/// Calls f(std::type_identity<R>{}) with the one-form record of an item;
/// false for the items without one (material axes, laminates, Empty).
template <class F>
constexpr bool with_item_record(ItemRecord t, F&& f) {
  switch (t) {
#define PNGEN_ITEM_ONE(NAME)       \
  case ItemRecord::NAME:           \
    f(std::type_identity<NAME>{}); \
    return true;
#define PNGEN_ITEM_NONE(NAME, ...) \
  case ItemRecord::NAME: return false;
    PNGEN_ITEM_RECORDS(PNGEN_ITEM_ONE, PNGEN_ITEM_NONE, PNGEN_ITEM_NONE)
#undef PNGEN_ITEM_ONE
#undef PNGEN_ITEM_NONE
  }
  return false;
}

/// Calls f(std::type_identity<Pair>{}) with the record pair of an item held
/// in either variant's form; false for the other items.
template <class F>
constexpr bool with_item_pair(ItemRecord t, F&& f) {
  switch (t) {
#define PNGEN_ITEM_PAIR(NAME, PAIR) \
  case ItemRecord::NAME:            \
    f(std::type_identity<PAIR>{});  \
    return true;
#define PNGEN_ITEM_NONE(NAME, ...) \
  case ItemRecord::NAME: return false;
    PNGEN_ITEM_RECORDS(PNGEN_ITEM_NONE, PNGEN_ITEM_PAIR, PNGEN_ITEM_NONE)
#undef PNGEN_ITEM_PAIR
#undef PNGEN_ITEM_NONE
  }
  return false;
}

}  // namespace pngen
