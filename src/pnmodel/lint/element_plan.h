// What the checks read of one element record: its nodes in the order of the
// type's node slots, its material and section numbers and its thickness,
// found in the record's bytes by a plan worked out once per group from the
// record's declaration, so that each record is read by a few loads.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include "model/element_types.h"
#include "model/records.h"

namespace pngen::inspect::checks {

/// What the checks use of one element record.
struct Rec {
  std::array<std::int64_t, 10> n{};  ///< the nodes of the cell: corners, then mid-edge nodes
  int slots = 0;
  bool has_matid = false;
  int matid = 0;                       ///< material number
  int sec = 0;                         ///< beam cross-section or composite laminate number
  std::int64_t ref[4] = {0, 0, 0, 0};  ///< direction-only nodes (beam and plate reference, boundary directions)
  int nref = 0;
  float thick = std::numeric_limits<float>::quiet_NaN();
};

/// What each field of record L is to the checks, by its name: 1 the material
/// number, 2 the section (laminate) number, 3 the thickness; found once per record type.
template <class L>
const std::array<std::uint8_t, 32>& field_roles() {
  static const std::array<std::uint8_t, 32> roles = [] {
    std::array<std::uint8_t, 32> r{};
    std::size_t i = 0;
    visit_fields(L{}, [&](const char* name, std::size_t, const auto&) {
      if (i >= r.size()) return;
      r[i++] = std::strcmp(name, "Matid") == 0                                       ? 1
               : std::strcmp(name, "Areaid") == 0 || std::strcmp(name, "Lamno") == 0 ? 2
               : std::strcmp(name, "Thick") == 0                                     ? 3
                                                                                     : 0;
    });
    return r;
  }();
  return roles;
}

/// Where the checks find their values in the bytes of one element record of a
/// record type in one variant, worked out once per group from the record's
/// declaration, so that each record is read by a few loads: the record's
/// first integer fields are its nodes, as the type table names its node
/// slots (the slots after the cell's 0 when not given); then the material,
/// section and thickness fields by name.
struct RecPlan {
  enum Width : std::uint8_t { I16, U16, I32 };
  struct Int {
    std::uint16_t off = 0;
    Width width = I32;  ///< as the file holds it
    Width as = I32;     ///< as the LONG record holds it (a SHORT value is widened to that type)
  };
  std::array<Int, 10> slot{};
  std::array<bool, 10> corner{};  ///< the slot's node is one of the cell's (else direction only)
  int nslots = 0;
  Int matid, sec;
  bool has_matid = false, has_sec = false;
  int thick = -1;  ///< offset of the thickness, -1 when none
};
template <class T>
constexpr RecPlan::Width width_of() {
  return std::is_same_v<T, std::int16_t>    ? RecPlan::I16
         : std::is_same_v<T, std::uint16_t> ? RecPlan::U16
                                            : RecPlan::I32;
}
/// The plan of record W (the file's record, LONG or SHORT) of the pair whose LONG record is L.
template <class W, class L>
RecPlan rec_plan(const ElementType& t) {
  RecPlan plan;
  const auto& roles = field_roles<L>();
  // The integer type of each field of the LONG record (of its items, for an array).
  std::array<RecPlan::Width, 32> as{};
  std::size_t field = 0;
  visit_fields(L{}, [&](const char*, std::size_t, const auto& v) {
    using V = std::decay_t<decltype(v)>;
    if (field < as.size()) {
      if constexpr (std::is_integral_v<V>)
        as[field] = width_of<V>();
      else if constexpr (!std::is_same_v<V, float> && !std::is_same_v<V, fpoint3st>)
        as[field] = width_of<typename V::value_type>();
    }
    ++field;
  });
  field = 0;
  auto slot = [&](std::size_t off, RecPlan::Width w, RecPlan::Width to) {
    const Slot s = t.slots[static_cast<std::size_t>(plan.nslots)];
    plan.corner[static_cast<std::size_t>(plan.nslots)] =
        s == Slot::Corner || s == Slot::MidEdge || (s == Slot::Reference && t.shape == Shape::Quad);
    plan.slot[static_cast<std::size_t>(plan.nslots++)] = {static_cast<std::uint16_t>(off), w, to};
  };
  visit_fields(W{}, [&](const char*, std::size_t off, const auto& v) {
    using V = std::decay_t<decltype(v)>;
    const std::uint8_t role = field < roles.size() ? roles[field] : 0;
    const RecPlan::Width to = field < as.size() ? as[field] : RecPlan::I32;
    ++field;
    if constexpr (std::is_integral_v<V>) {
      const RecPlan::Int at{static_cast<std::uint16_t>(off), width_of<V>(), to};
      if (plan.nslots < t.nslots) return slot(at.off, at.width, to);
      if (role == 1) plan.has_matid = true, plan.matid = at;
      if (role == 2) plan.has_sec = true, plan.sec = at;
    } else if constexpr (std::is_same_v<V, float>) {
      if (role == 3) plan.thick = static_cast<int>(off);
    } else if constexpr (!std::is_same_v<V, fpoint3st>) {
      using E = typename V::value_type;
      if constexpr (std::is_integral_v<E>)
        for (std::size_t i = 0; i < v.size(); ++i)
          if (plan.nslots < t.nslots) slot(off + i * wire<E>::size, width_of<E>(), to);
    }
  });
  return plan;
}
inline std::int64_t int_at(const std::uint8_t* p, RecPlan::Int f) {
  std::int64_t v = f.width == RecPlan::I16   ? wire<std::int16_t>::get(p + f.off)
                   : f.width == RecPlan::U16 ? wire<std::uint16_t>::get(p + f.off)
                                             : wire<std::int32_t>::get(p + f.off);
  if (f.as == RecPlan::I16) v = static_cast<std::int16_t>(v);
  if (f.as == RecPlan::U16) v = static_cast<std::uint16_t>(v);
  return v;
}
/// What the checks use of the record at `p`, read by its plan.
inline Rec rec_at(const RecPlan& plan, const std::uint8_t* p) {
  Rec o;
  for (int k = 0; k < plan.nslots; ++k) {
    const std::int64_t v = int_at(p, plan.slot[static_cast<std::size_t>(k)]);
    if (plan.corner[static_cast<std::size_t>(k)])
      o.n[static_cast<std::size_t>(o.slots++)] = v;
    else if (o.nref < 4)
      o.ref[o.nref++] = v;
  }
  if (plan.has_matid) o.has_matid = true, o.matid = static_cast<int>(int_at(p, plan.matid));
  if (plan.has_sec) o.sec = static_cast<int>(int_at(p, plan.sec));
  if (plan.thick >= 0) o.thick = wire<float>::get(p + plan.thick);
  return o;
}

}  // namespace pngen::inspect::checks
