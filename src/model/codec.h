// Record declarations turned into byte images: each record type lists its
// fields once, and encode, decode, wire_size, field visiting and the
// LONG-to-SHORT narrowing all walk that one list.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>

#include "model/le.h"

namespace pngen {

/// Three single floats x, y, z: a point or a vector, 12 bytes.
struct fpoint3st {
  float x = 0, y = 0, z = 0;
  friend bool operator==(const fpoint3st&, const fpoint3st&) = default;
};

/// How one field type is laid out in the file.
template <class T>
struct wire;

template <>
struct wire<std::int8_t> {
  static constexpr std::size_t size = 1;
  static void put(std::uint8_t* p, std::int8_t v) { put_le8(p, static_cast<std::uint8_t>(v)); }
  static std::int8_t get(const std::uint8_t* p) { return static_cast<std::int8_t>(get_le8(p)); }
};
template <>
struct wire<std::uint8_t> {
  static constexpr std::size_t size = 1;
  static void put(std::uint8_t* p, std::uint8_t v) { put_le8(p, v); }
  static std::uint8_t get(const std::uint8_t* p) { return get_le8(p); }
};
template <>
struct wire<std::int16_t> {
  static constexpr std::size_t size = 2;
  static void put(std::uint8_t* p, std::int16_t v) { put_le16(p, static_cast<std::uint16_t>(v)); }
  static std::int16_t get(const std::uint8_t* p) { return static_cast<std::int16_t>(get_le16(p)); }
};
template <>
struct wire<std::uint16_t> {
  static constexpr std::size_t size = 2;
  static void put(std::uint8_t* p, std::uint16_t v) { put_le16(p, v); }
  static std::uint16_t get(const std::uint8_t* p) { return get_le16(p); }
};
template <>
struct wire<std::int32_t> {
  static constexpr std::size_t size = 4;
  static void put(std::uint8_t* p, std::int32_t v) { put_le32(p, static_cast<std::uint32_t>(v)); }
  static std::int32_t get(const std::uint8_t* p) { return static_cast<std::int32_t>(get_le32(p)); }
};
template <>
struct wire<float> {
  static constexpr std::size_t size = 4;
  static void put(std::uint8_t* p, float v) { put_lef(p, v); }
  static float get(const std::uint8_t* p) { return get_lef(p); }
};
template <>
struct wire<fpoint3st> {
  static constexpr std::size_t size = 12;
  static void put(std::uint8_t* p, const fpoint3st& v) {
    put_lef(p, v.x);
    put_lef(p + 4, v.y);
    put_lef(p + 8, v.z);
  }
  static fpoint3st get(const std::uint8_t* p) { return {get_lef(p), get_lef(p + 4), get_lef(p + 8)}; }
};
template <class T, std::size_t N>
struct wire<std::array<T, N>> {
  static constexpr std::size_t size = N * wire<T>::size;
  static void put(std::uint8_t* p, const std::array<T, N>& v) {
    for (std::size_t i = 0; i < N; ++i) wire<T>::put(p + i * wire<T>::size, v[i]);
  }
  static std::array<T, N> get(const std::uint8_t* p) {
    std::array<T, N> v{};
    for (std::size_t i = 0; i < N; ++i) v[i] = wire<T>::get(p + i * wire<T>::size);
    return v;
  }
};

/// True for arrays of 32-bit integers, which narrow element by element.
template <class T>
struct is_i32_array : std::false_type {};
template <std::size_t N>
struct is_i32_array<std::array<std::int32_t, N>> : std::true_type {};

/// What a field of an element record is to the readers of the file, beyond
/// its bytes. Every element record starts with its node fields, which the
/// element type table's node slots name; these are the others they look for.
enum class FieldRole : std::uint8_t {
  none,
  material,   ///< the material number (Matid)
  section,    ///< the beam's cross-section or the composite's laminate number
  thickness,  ///< the element's thickness
  release,    ///< a beam end's release mask (end i, then end j)
  pressure,   ///< the pressure on a shell
};

/// One field of a record of a single form.
template <class R, class T>
struct one_field {
  const char* name;
  T R::*member;
  FieldRole role = FieldRole::none;
};

/// One field of a record pair: its member in the LONG and in the SHORT form.
template <class L, class S, class TL, class TS>
struct pair_field {
  const char* name;
  TL L::*lmember;
  TS S::*smember;
  FieldRole role = FieldRole::none;
};

template <class R, class T>
constexpr auto field(const char* name, T R::*m) {
  return one_field<R, T>{name, m};
}
template <class L, class S, class TL, class TS>
constexpr auto field(const char* name, TL L::*lm, TS S::*sm, FieldRole role = FieldRole::none) {
  return pair_field<L, S, TL, TS>{name, lm, sm, role};
}

/// Specialised for every record type: `name`, `size` and `fields`, a tuple of
/// (name, member) views of the record's fields in file order.
template <class R>
struct record_traits;

namespace detail {
template <class F>
struct long_view;
template <class L, class S, class TL, class TS>
struct long_view<pair_field<L, S, TL, TS>> {
  static constexpr auto make(const pair_field<L, S, TL, TS>& f) { return one_field<L, TL>{f.name, f.lmember, f.role}; }
};
template <class F>
struct short_view;
template <class L, class S, class TL, class TS>
struct short_view<pair_field<L, S, TL, TS>> {
  static constexpr auto make(const pair_field<L, S, TL, TS>& f) { return one_field<S, TS>{f.name, f.smember, f.role}; }
};

/// The value of a 32-bit field as its 16-bit twin: the low 16 bits.
template <class To, class From>
constexpr To narrow_value(const From& v) {
  if constexpr (std::is_same_v<To, From>) {
    return v;
  } else if constexpr (std::is_integral_v<To> && std::is_integral_v<From>) {
    return static_cast<To>(v);
  } else {
    To out{};
    static_assert(std::tuple_size_v<To> == std::tuple_size_v<From>);
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = narrow_value<typename To::value_type>(v[i]);
    return out;
  }
}
}  // namespace detail

/// The LONG form's fields of a pair definition.
template <class Def>
constexpr auto long_fields() {
  return std::apply(
      [](const auto&... f) { return std::make_tuple(detail::long_view<std::decay_t<decltype(f)>>::make(f)...); },
      Def::fields);
}
/// The SHORT form's fields of a pair definition.
template <class Def>
constexpr auto short_fields() {
  return std::apply(
      [](const auto&... f) { return std::make_tuple(detail::short_view<std::decay_t<decltype(f)>>::make(f)...); },
      Def::fields);
}

/// Bytes one record of type R takes in the file.
template <class R>
constexpr std::size_t wire_size() {
  return std::apply(
      [](const auto&... f) {
        return (std::size_t{0} + ... + wire<std::decay_t<decltype(std::declval<R>().*(f.member))>>::size);
      },
      record_traits<R>::fields);
}

/// Writes the byte image of `r`, wire_size<R>() bytes, at `out`.
template <class R>
void encode(const R& r, std::uint8_t* out) {
  std::apply(
      [&](const auto&... f) {
        ((wire<std::decay_t<decltype(r.*(f.member))>>::put(out, r.*(f.member)),
          out += wire<std::decay_t<decltype(r.*(f.member))>>::size),
         ...);
      },
      record_traits<R>::fields);
}

/// Reads a record of type R from its byte image at `in`.
template <class R>
R decode(const std::uint8_t* in) {
  R r{};
  std::apply(
      [&](const auto&... f) {
        ((r.*(f.member) = wire<std::decay_t<decltype(r.*(f.member))>>::get(in),
          in += wire<std::decay_t<decltype(r.*(f.member))>>::size),
         ...);
      },
      record_traits<R>::fields);
  return r;
}

/// Calls v(name, offset, value) for each field of `r` in file order.
template <class R, class V>
void visit_fields(const R& r, V&& v) {
  std::size_t off = 0;
  std::apply(
      [&](const auto&... f) {
        ((v(f.name, off, r.*(f.member)), off += wire<std::decay_t<decltype(r.*(f.member))>>::size), ...);
      },
      record_traits<R>::fields);
}

/// The SHORT form of a LONG record: fields of the same type copied, 32-bit
/// integers kept to their low 16 bits, arrays element by element.
template <class Def>
typename Def::Short narrow(const typename Def::Long& l) {
  typename Def::Short s{};
  std::apply(
      [&](const auto&... f) {
        ((s.*(f.smember) = detail::narrow_value<std::decay_t<decltype(s.*(f.smember))>>(l.*(f.lmember))), ...);
      },
      Def::fields);
  return s;
}

namespace detail {
/// The value of a 16-bit field as its 32-bit twin, each with its own sign.
template <class To, class From>
constexpr To widen_value(const From& v) {
  if constexpr (std::is_same_v<To, From>) {
    return v;
  } else if constexpr (std::is_integral_v<To>) {
    return static_cast<To>(v);
  } else {
    To out{};
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = widen_value<typename To::value_type>(v[i]);
    return out;
  }
}
}  // namespace detail

/// The LONG record holding a SHORT record's values, each with its own sign:
/// the reverse of narrow for every value a SHORT field can hold.
template <class Def>
typename Def::Long widen(const typename Def::Short& s) {
  typename Def::Long l{};
  std::apply(
      [&](const auto&... f) {
        ((l.*(f.lmember) = detail::widen_value<std::decay_t<decltype(l.*(f.lmember))>>(s.*(f.smember))), ...);
      },
      Def::fields);
  return l;
}

/// One record of the pair as the file's variant holds it, read as its LONG form.
template <class Def>
typename Def::Long decode_long(const std::uint8_t* p, bool is_long) {
  if (is_long) return decode<typename Def::Long>(p);
  return widen<Def>(decode<typename Def::Short>(p));
}

/// Bytes one record of the pair takes in the variant.
template <class Def>
constexpr std::size_t variant_size(bool is_long) {
  return is_long ? wire_size<typename Def::Long>() : wire_size<typename Def::Short>();
}

}  // namespace pngen

/// Declares the pair LONG_NAME / SHORT_NAME from one field list, written
/// with PF(member), or PF(member, role) for a field of a FieldRole; checks
/// both sizes at compile time.
#define PNGEN_PAIR(NAME, LONG_SIZE, SHORT_SIZE, ...)                             \
  struct NAME##_pair {                                                           \
    using Long = LONG_##NAME;                                                    \
    using Short = SHORT_##NAME;                                                  \
    using L = Long;                                                              \
    using S = Short;                                                             \
    static constexpr const char* name = #NAME;                                   \
    static constexpr auto fields = std::make_tuple(__VA_ARGS__);                 \
  };                                                                             \
  template <>                                                                    \
  struct record_traits<LONG_##NAME> {                                            \
    using pair = NAME##_pair;                                                    \
    static constexpr const char* name = "LONG_" #NAME;                           \
    static constexpr auto fields = long_fields<NAME##_pair>();                   \
  };                                                                             \
  template <>                                                                    \
  struct record_traits<SHORT_##NAME> {                                           \
    using pair = NAME##_pair;                                                    \
    static constexpr const char* name = "SHORT_" #NAME;                          \
    static constexpr auto fields = short_fields<NAME##_pair>();                  \
  };                                                                             \
  static_assert(wire_size<LONG_##NAME>() == (LONG_SIZE), "LONG_" #NAME " size"); \
  static_assert(wire_size<SHORT_##NAME>() == (SHORT_SIZE), "SHORT_" #NAME " size")

/// Declares a record of one form from its field list, written with RF(member).
#define PNGEN_RECORD(NAME, SIZE, ...)                            \
  template <>                                                    \
  struct record_traits<NAME> {                                   \
    using R = NAME;                                              \
    static constexpr const char* name = #NAME;                   \
    static constexpr auto fields = std::make_tuple(__VA_ARGS__); \
  };                                                             \
  static_assert(wire_size<NAME>() == (SIZE), #NAME " size")

#define PF(m, ...) field(#m, &L::m, &S::m __VA_OPT__(, FieldRole::__VA_ARGS__))
#define RF(m) field(#m, &R::m)
