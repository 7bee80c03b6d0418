// The element record decoders of every row of the element type table in
// both variants, laid out at compile time.
#include "model/element_decoder.h"

#include <tuple>
#include <type_traits>

namespace pngen {

namespace {

using D = ElementDecoder;

template <class T>
constexpr D::Width width_of() {
  return std::is_same_v<T, std::int16_t> ? D::I16 : std::is_same_v<T, std::uint16_t> ? D::U16 : D::I32;
}

template <class T>
struct is_array : std::false_type {};
template <class T, std::size_t N>
struct is_array<std::array<T, N>> : std::true_type {};

/// A node field at `off` of width `w`; a record's node fields all have one width.
constexpr void add_node(D& d, std::size_t off, D::Width w) {
  if (d.nslots > 0 && w != d.node_width) throw "the node fields of an element record have one width";
  d.node_width = w;
  d.node_at[d.nslots++] = static_cast<std::uint16_t>(off);
}

/// Takes one field of the file's form F (its LONG twin L) at `off`: the first
/// integers, array items one by one, fill the type's node slots; after them
/// the fields of a role are found by their role.
template <class F, class L>
constexpr void take(D& d, const ElementType& t, std::size_t off, FieldRole role) {
  if constexpr (std::is_integral_v<F>) {
    static_assert(std::is_same_v<F, L> || (sizeof(F) < sizeof(L) && std::is_signed_v<L>),
                  "a SHORT field's value is its LONG twin's");
    if (d.nslots < t.nslots) {
      add_node(d, off, width_of<F>());
    } else if (role == FieldRole::material) {
      d.has_matid = true, d.matid_at = {static_cast<std::uint16_t>(off), width_of<F>()};
    } else if (role == FieldRole::section) {
      d.has_section = true, d.section_at = {static_cast<std::uint16_t>(off), width_of<F>()};
    } else if (role == FieldRole::release) {
      if (sizeof(F) != 1) throw "an end release mask is one byte";
      d.release_at[d.release_at[0] < 0 ? 0 : 1] = static_cast<std::int16_t>(off);
    }
  } else if constexpr (std::is_same_v<F, float>) {
    if (role == FieldRole::thickness) d.thick_at = static_cast<std::int16_t>(off);
    if (role == FieldRole::pressure) d.pressure_at = static_cast<std::int16_t>(off);
  } else if constexpr (is_array<F>::value) {
    using E = typename F::value_type;
    if constexpr (std::is_integral_v<E>) {
      using EL = typename L::value_type;
      static_assert(std::is_same_v<E, EL> || (sizeof(E) < sizeof(EL) && std::is_signed_v<EL>),
                    "a SHORT field's value is its LONG twin's");
      for (std::size_t i = 0; i < std::tuple_size_v<F>; ++i)
        if (d.nslots < t.nslots) add_node(d, off + i * wire<E>::size, width_of<E>());
    }
  }
}

template <class Pair, bool Long>
constexpr D decoder_of(const ElementType& t) {
  D d;
  std::size_t off = 0;
  std::apply(
      [&](const auto&... f) {
        auto one = [&](const auto& field) {
          using TL = std::decay_t<decltype(std::declval<typename Pair::Long>().*(field.lmember))>;
          using TS = std::decay_t<decltype(std::declval<typename Pair::Short>().*(field.smember))>;
          using TF = std::conditional_t<Long, TL, TS>;
          take<TF, TL>(d, t, off, field.role);
          off += wire<TF>::size;
        };
        (one(f), ...);
      },
      Pair::fields);
  d.size = static_cast<std::uint16_t>(off);
  return d;
}

/// The decoders of every row, SHORT [0] and LONG [1], in the table's order.
constexpr auto kDecoders = [] {
  std::array<std::array<D, kElementTypes.size()>, 2> all{};
  for (std::size_t i = 0; i < kElementTypes.size(); ++i)
    with_element_record(kElementTypes[i].element, [&](auto tag) {
      using P = typename decltype(tag)::type;
      all[0][i] = decoder_of<P, false>(kElementTypes[i]);
      all[1][i] = decoder_of<P, true>(kElementTypes[i]);
    });
  return all;
}();

/// Every type's node slots are node fields of its record, and the decoder reads
/// as many bytes as the record has.
constexpr bool decoders_fit() {
  for (std::size_t i = 0; i < kElementTypes.size(); ++i) {
    std::size_t size[2] = {0, 0};
    with_element_record(kElementTypes[i].element, [&](auto tag) {
      using P = typename decltype(tag)::type;
      size[0] = variant_size<P>(false), size[1] = variant_size<P>(true);
    });
    for (std::size_t v = 0; v < 2; ++v) {
      const D& d = kDecoders[v][i];
      if (d.size != size[v] || (d.size != 0 && d.nslots != kElementTypes[i].nslots)) return false;
    }
  }
  return true;
}
static_assert(decoders_fit(), "every type's node slots are node fields of its element record");

}  // namespace

const ElementDecoder* element_decoder(std::int32_t code, bool is_long) {
  for (std::size_t i = 0; i < kElementTypes.size(); ++i)
    if (kElementTypes[i].code == code) {
      const D& d = kDecoders[is_long ? 1 : 0][i];
      return d.size == 0 ? nullptr : &d;
    }
  return nullptr;
}

}  // namespace pngen
