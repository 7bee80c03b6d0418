// The element type table's checks at compile time, the look-up of a type code, the sizes
// of the records a row names, and the cell of one element for the mesh view.
#include "model/element_types.h"

namespace pngen {

namespace {

// Compares each code with the one before it; since equality also fails, a duplicated code stops
// the build just as a misplaced row does.
constexpr bool codes_ascend() {
  for (std::size_t i = 1; i < kElementTypes.size(); ++i)
    if (kElementTypes[i - 1].code >= kElementTypes[i].code) return false;
  return true;
}
static_assert(codes_ascend(), "the element type table is in code order, each code once");

// The row's property_arrays() and node_slots() build spans from these counts unchecked, so a count
// above its column's size would let them read past the array.
constexpr bool arrays_fit() {
  for (const ElementType& t : kElementTypes)
    if (t.narray > t.arrays.size() || t.nslots > t.slots.size()) return false;
  return true;
}
static_assert(arrays_fit(), "narray and nslots stay within their columns");

}  // namespace

// The pointer refers to the static table, so it stays valid for the whole run and is not the
// caller's to free.
const ElementType* element_type(std::int32_t code) {
  for (const ElementType& t : kElementTypes)
    if (t.code == code) return &t;
  return nullptr;
}

std::size_t factor_record_size(FactorRecord f, bool is_long) {
  return f == FactorRecord::Thermal ? variant_size<TELFACTOR_pair>(is_long) : variant_size<ELFACTOR_pair>(is_long);
}

std::size_t element_record_size(ElementRecord e, bool is_long) {
  std::size_t n = 0;
  with_element_record(e, [&](auto tag) { n = variant_size<typename decltype(tag)::type>(is_long); });
  return n;
}

// Signed, unlike the other size functions, so that -1 can mark a size that varies; test for it
// before multiplying by a count.
std::int64_t item_size(ItemRecord t, bool is_long) {
  std::int64_t n = 0;
  if (with_item_record(t, [&](auto tag) { n = static_cast<std::int64_t>(wire_size<typename decltype(tag)::type>()); }))
    return n;
  if (with_item_pair(
          t, [&](auto tag) { n = static_cast<std::int64_t>(variant_size<typename decltype(tag)::type>(is_long)); }))
    return n;
  return t == ItemRecord::Laminate ? -1 : 0;
}

std::uint32_t laminate_size(std::uint32_t layers) {
  return static_cast<std::uint32_t>(wire_size<TY15_LAMH>()) +
         static_cast<std::uint32_t>(wire_size<TY15_LAMREC>()) * layers;
}

VtkCell element_cell(const ElementType& t, std::span<const std::int64_t> n, std::array<std::int64_t, 10>& cell,
                     std::size_t& ncell) {
  auto take = [&](std::size_t k) {
    // Clamped so a short node list is never read past its end; entries of `cell` from ncell on
    // keep their old values.
    ncell = k <= n.size() ? k : n.size();
    for (std::size_t i = 0; i < ncell; ++i) cell[i] = n[i];
  };
  ncell = 0;
  switch (t.shape) {
    case Shape::Vertex: take(1); return VtkCell::Vertex;
    // A beam has three node slots, but its third, the reference node, stays out of the cell.
    case Shape::Line: take(2); return VtkCell::Line;
    case Shape::Quad:
      // Nodes 5, 6, 7, 7 give the triangle 5, 6, 7; a repeat elsewhere, as in 5, 5, 6, 7, remains
      // a quad.
      if (n.size() >= 4 && n[3] == n[2]) {
        take(3);
        return VtkCell::Triangle;
      }
      take(4);
      return VtkCell::Quad;
    case Shape::Brick: take(8); return VtkCell::Hexahedron;
    case Shape::Tetra10: {
      // One nonzero mid-edge node is enough to keep all ten, zeros included.
      bool linear = true;
      for (std::size_t i = 4; i < 10 && i < n.size(); ++i) linear = linear && n[i] == 0;
      take(linear ? 4 : 10);
      return linear ? VtkCell::Tetra : VtkCell::QuadraticTetra;
    }
    case Shape::None: break;
  }
  return VtkCell::None;
}

std::size_t cell_size(VtkCell k) {
  switch (k) {
    case VtkCell::Vertex: return 1;
    case VtkCell::Line: return 2;
    case VtkCell::Triangle: return 3;
    case VtkCell::Quad:
    case VtkCell::Tetra: return 4;
    case VtkCell::Hexahedron: return 8;
    case VtkCell::QuadraticTetra: return 10;
    case VtkCell::None: break;
  }
  return 0;
}

}  // namespace pngen
