// The element type table: what the model file holds for each element type
// code, one row per code. The converter plans and writes its groups from it,
// pnmodel reads them back from it, and a viewer takes each type's shape
// and node slots from it. Record sizes always come from the record
// declarations, never from the table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "model/record_list.h"
#include "model/records.h"

namespace pngen {

/// The fixed record after a group header: element factors (structural
/// types) or thermal element factors (thermal and electrostatic types).
enum class FactorRecord : std::uint8_t { Structural, Thermal };

/// Where the item count of a property array comes from.
enum class CountFrom : std::uint8_t {
  None,       ///< always 0
  Materials,  ///< the group's material sets (`nmat`)
  Npar,       ///< a value of the control card, npar[k], whole
  Tables,     ///< the items the material cards add up while they are read (`ntemp`)
};

/// One property array of a group: the count of its items and their record.
struct PropertyArray {
  CountFrom count = CountFrom::None;
  std::uint8_t npar = 0;  ///< k of npar[k] for CountFrom::Npar
  ItemRecord item = ItemRecord::Empty;
};

/// Where the group's material count `nmat` comes from.
enum class MaterialsFrom : std::uint8_t {
  None,   ///< the type reads no material sets; nmat is still the low 16 bits of npar[2]
  Npar2,  ///< the low 16 bits of npar[2]
  Npar4,  ///< the low 16 bits of npar[4]
};

/// The tables the material pass leaves in the work buffer in front of the
/// byte offsets n1 and n2 (4-byte units below; m is the low 16 bits of npar[2],
/// m/2 npar[2] shifted right before its low 16 bits are taken).
enum class WorkTables : std::uint8_t {
  None,        ///< n1 = n2 = 0
  Counters,    ///< n1 = per_material * m, n2 = m/2 + per_material * m + 1
  RigidNodes,  ///< n1 = the low 16 bits of nele: the rigid elements' node counts
  Stiffness,   ///< n1 = m: the gap materials' stiffness values
};

/// The shape family of an element, for the mesh view.
enum class Shape : std::uint8_t {
  None,     ///< no element records, or nothing to draw (stiffness matrix, pipe)
  Vertex,   ///< one node: boundary elements, drawn at the node they support
  Line,     ///< two nodes
  Quad,     ///< four corners; a triangle when the fourth corner repeats the third
  Brick,    ///< eight corners, 1-4 round one face and 5-8 round the opposite one
  Tetra10,  ///< four corners and six mid-edge nodes; a 4-node tetrahedron when the mid-edge nodes are 0
};

/// What one node slot of an element record holds, in the record's field order.
enum class Slot : std::uint8_t {
  Unused,     ///< past the type's node slots
  Corner,     ///< a corner (or end) node of the cell
  MidEdge,    ///< a mid-edge node (10-node tetrahedra: edges 1-2, 2-3, 3-1, 1-4, 2-4, 3-4)
  Reference,  ///< a node that orients the element but is not part of its cell (beam k, plate o)
  Direction,  ///< a boundary element's direction nodes (i, j, k, l of type 7)
};

/// What joins the two ends of a line element.
enum class LineKind : std::uint8_t {
  None,    ///< not a line element
  Member,  ///< a truss or beam: stiffness along the axis from one end to the other
  Gap,     ///< a gap: its direction is taken from its two nodes
  Link,    ///< a rigid link: it ties its nodes together
};

/// VTK cell types of the shapes.
enum class VtkCell : std::uint8_t {
  None = 0,
  Vertex = 1,
  Line = 3,
  Triangle = 5,
  Quad = 9,
  Tetra = 10,
  Hexahedron = 12,
  QuadraticTetra = 24
};

/// What an element of a type holds at its nodes: the directions in which it gives them stiffness.
enum class Holds : std::uint8_t {
  Nothing,  ///< no stiffness (no element records, or a type the checks cannot follow)
  Axis,     ///< along the line from one end to the other (trusses, gaps)
  Plane,    ///< in its own plane (membranes, 2-D elements)
  All,      ///< every direction its nodes carry (solids, beams, shells; a beam end less what it releases)
  Ties,     ///< its nodes to each other or to the ground, in every direction (rigid links, boundary elements)
};

/// Material values, as bits of the `uses` column: what the elements of a type take from their
/// material records. The material checks judge only those.
namespace material_use {
inline constexpr std::uint8_t modulus = 1;   ///< Young's moduli, conductivities, a plate's C11 and C22
inline constexpr std::uint8_t shear = 2;     ///< a shear modulus given on its own (G)
inline constexpr std::uint8_t poisson = 4;   ///< Poisson's ratios
inline constexpr std::uint8_t density = 8;   ///< weight densities
inline constexpr std::uint8_t section = 16;  ///< areas, section values, stiffnesses, thicknesses
inline constexpr std::uint8_t all = 31;
}  // namespace material_use

/// Kinds of model, as bits of the `kinds` column. The main header's view code
/// and boundary mask follow the kinds that every group of a model stands in.
namespace model_kind {
inline constexpr std::uint8_t thermal_plane = 1;  ///< 2-D thermal: thermal 2-D elements and thermal boundaries
inline constexpr std::uint8_t field_plane = 2;    ///< 2-D electrostatic: its 2-D elements and voltage boundaries
inline constexpr std::uint8_t elastic_plane = 4;  ///< 2-D elasticity: 2-D elements with boundaries and gaps
/// 3-D elements whose nodes only translate (trusses, membranes, bricks, tetrahedra), with boundaries and gaps.
inline constexpr std::uint8_t translational = 8;
/// The kinds a model is of only when one of its groups `leads` it: boundaries
/// and gaps alone make no 2-D elasticity model and no translational one.
inline constexpr std::uint8_t need_lead = elastic_plane | translational;
}  // namespace model_kind

/// One row of the element type table.
///
/// Columns:
///   code           the element type code of the control card (npar[0])
///   names          printed names; by sub-type (low 16 bits of npar[4]) when subtypes > 0
///   subtypes       number of valid sub-types (0: the type has none)
///   factor         the fixed factor record after the group header
///   factor_rows    the factor table row (1-5, 0: zeros) of each field of the factor record:
///                  Xgrav, Ygrav, Zgrav, Therm, Press; thermal: Conv, Rad, Heat
///   flags_subtype  the factor record's flags carry the sub-type
///   element        the element record pair (proplen is its size)
///   numnode        the group header's numnode
///   materials      where nmat comes from
///   tables, per_material   the work-buffer tables in front of n1 and n2
///   arrays, narray the property arrays, in file order (narray of them)
///   loop_counts    control-card values (npar[k], -1: none) that drive card loops, checked
///                  in this order after nmat; a negative one ends the run
///   shape, vtk     the shape family and the VTK cell kind of the full shape
///   slots, nslots  the meaning of each node field of the element record
///   plane          a 2-D element: it lies in the plane of a 2-D model
///   links          the group header's nele counts the element records (the rigid
///                  elements' links), not the element cards
///   cards          the group has cards after its control card
///   noun           what one element is called in plain words ("beam", "shell", "2-D element")
///   line           what joins a line element's ends
///   thin           the element records carry a thickness (membranes, shells)
///   across         the material points have a modulus across the thickness (Et, Munt, Must)
///   plane_stress   the sub-type in plane stress: a thickness in its element records, Et not
///                  needed (-1: none)
///   in_2d          the type may stand in a 2-D model (2-D elements, boundaries, gaps)
///   field_modulus  what the material moduli of a field type are (conductivity, permittivity)
///   npar_names     what npar[k] of the control card gives, k from 2 to 9 (nullptr: nothing the type reads)
///   kinds          the kinds of model (model_kind bits) a group of the type may stand in
///   leads          a group of the type makes its model of those kinds; boundaries and gaps only go with others
///   holds          the directions in which an element gives its nodes stiffness
///   rotations      the element's nodes carry rotations besides translations (beams, shells)
///   uses           the material values the elements take (material_use bits)
struct ElementType {
  std::int32_t code = 0;
  std::array<const char*, 3> names{};
  std::uint8_t subtypes = 0;
  FactorRecord factor = FactorRecord::Structural;
  std::array<std::int8_t, 5> factor_rows{1, 2, 3, 4, 5};
  bool flags_subtype = false;
  ElementRecord element = ElementRecord::None;
  std::int32_t numnode = 0;
  MaterialsFrom materials = MaterialsFrom::Npar2;
  WorkTables tables = WorkTables::None;
  std::uint8_t per_material = 0;
  std::array<PropertyArray, 4> arrays{};
  std::uint8_t narray = 0;
  std::array<std::int8_t, 3> loop_counts{-1, -1, -1};
  Shape shape = Shape::None;
  VtkCell vtk = VtkCell::None;
  std::array<Slot, 10> slots{};
  std::uint8_t nslots = 0;
  bool plane = false;
  bool links = false;
  bool cards = true;
  const char* noun = "";
  LineKind line = LineKind::None;
  bool thin = false;
  bool across = false;
  std::int8_t plane_stress = -1;
  bool in_2d = false;
  const char* field_modulus = "";
  std::array<const char*, 8> npar_names{"number of material sets"};
  std::uint8_t kinds = 0;
  bool leads = false;
  Holds holds = Holds::Nothing;
  bool rotations = false;
  std::uint8_t uses = material_use::all;

  constexpr std::span<const PropertyArray> property_arrays() const { return {arrays.data(), narray}; }
  constexpr std::span<const Slot> node_slots() const { return {slots.data(), nslots}; }
  /// True when one of the node slots holds `s`.
  constexpr bool has_slot(Slot s) const {
    for (Slot x : node_slots())
      if (x == s) return true;
    return false;
  }
  /// True when the sub-type is one the type knows (always, for types without sub-types).
  constexpr bool knows_subtype(std::int16_t sub) const { return subtypes == 0 || (sub >= 0 && sub < subtypes); }
  /// What npar[k] gives for the type (k from 2 to 9); nullptr when the type reads nothing from it.
  constexpr const char* npar_name(std::size_t k) const { return k >= 2 && k < 10 ? npar_names[k - 2] : nullptr; }
  /// The printed name for the sub-type; nullptr when the sub-type is not one of the type's.
  constexpr const char* name(std::int16_t sub) const {
    if (subtypes == 0) return names[0];
    return knows_subtype(sub) ? names[static_cast<std::size_t>(sub)] : nullptr;
  }
};

namespace element_table {

using A = PropertyArray;
using C = CountFrom;
using I = ItemRecord;
using S = Slot;

constexpr A mats(I item) { return {C::Materials, 0, item}; }
constexpr A npar(std::uint8_t k, I item) { return {C::Npar, k, item}; }
constexpr A counted(I item) { return {C::Tables, 0, item}; }

constexpr std::array<Slot, 10> corners(int n, int mid = 0) {
  std::array<Slot, 10> s{};
  for (int i = 0; i < n; ++i) s[static_cast<std::size_t>(i)] = S::Corner;
  for (int i = n; i < n + mid; ++i) s[static_cast<std::size_t>(i)] = S::MidEdge;
  return s;
}

constexpr ElementType truss() {
  ElementType t;
  t.code = 1, t.names = {"3-D Truss"}, t.element = ElementRecord::TY1, t.numnode = 2;
  t.arrays = {mats(I::TY1_MAT)}, t.narray = 1;
  t.shape = Shape::Line, t.vtk = VtkCell::Line, t.slots = corners(2), t.nslots = 2;
  t.noun = "truss", t.line = LineKind::Member;
  t.kinds = model_kind::translational, t.leads = true;
  t.holds = Holds::Axis;
  return t;
}
constexpr ElementType beam() {
  ElementType t;
  t.code = 2, t.names = {"3-D Beam"}, t.factor_rows = {1, 2, 3, 0, 0}, t.element = ElementRecord::TY2, t.numnode = 2;
  t.materials = MaterialsFrom::Npar4;
  t.arrays = {mats(I::TY2_MAT), npar(2, I::TY2_GR1), npar(3, I::TY2_GR2), npar(5, I::TY2_GR3)}, t.narray = 4;
  t.loop_counts = {2, 3, 5};
  t.shape = Shape::Line, t.vtk = VtkCell::Line, t.slots = {S::Corner, S::Corner, S::Reference}, t.nslots = 3;
  t.noun = "beam", t.line = LineKind::Member;
  t.npar_names = {"number of cross-section cards", "number of end vector card pairs", "number of material sets",
                  "number of coded entries"};
  t.holds = Holds::All, t.rotations = true;
  return t;
}
constexpr ElementType membrane(std::int32_t code) {
  ElementType t;
  t.code = code;
  if (code == 3) {
    t.names = {"3-D Membrane"};
    t.noun = "membrane", t.thin = true;
    t.kinds = model_kind::translational;
  } else {
    t.names = {"2-D axisymmetric - elasticity", "2-D plane-strain - elasticity",
               "2-D plane-nmat * stress - elasticity"};
    t.subtypes = 3, t.plane = true;
    t.noun = "2-D element", t.across = true, t.plane_stress = 2, t.in_2d = true;
    t.npar_names[2] = "sub-type";
    t.kinds = model_kind::elastic_plane;
  }
  t.leads = true;
  t.factor_rows = {3, 4, 5, 1, 2}, t.flags_subtype = true, t.element = ElementRecord::TY3, t.numnode = 4;
  t.tables = WorkTables::Counters, t.per_material = 2;
  t.arrays = {mats(I::TY3_MAT), counted(I::TY3_TEMP)}, t.narray = 2;
  t.shape = Shape::Quad, t.vtk = VtkCell::Quad, t.slots = corners(4), t.nslots = 4;
  t.holds = Holds::Plane;
  return t;
}
constexpr ElementType brick() {
  ElementType t;
  t.code = 5, t.names = {"3-D Brick"}, t.factor_rows = {3, 4, 5, 2, 1}, t.element = ElementRecord::TY5, t.numnode = 8;
  t.arrays = {mats(I::TY5_MAT), counted(I::TY5_GR2)}, t.narray = 2;
  t.loop_counts = {3, -1, -1};
  t.shape = Shape::Brick, t.vtk = VtkCell::Hexahedron, t.slots = corners(8), t.nslots = 8;
  t.noun = "brick";
  t.npar_names[1] = "number of face entry cards";
  t.kinds = model_kind::translational, t.leads = true;
  t.holds = Holds::All;
  t.uses = static_cast<std::uint8_t>(material_use::all & ~material_use::shear);  // its G is E / (2 (1 + nu))
  return t;
}
constexpr ElementType plate() {
  ElementType t;
  t.code = 6, t.names = {"3-D Plate/Shell"}, t.factor_rows = {3, 4, 5, 2, 1}, t.element = ElementRecord::TY6;
  t.numnode = 5;
  t.arrays = {mats(I::TY6_MAT)}, t.narray = 1;
  t.shape = Shape::Quad, t.vtk = VtkCell::Quad;
  t.slots = {S::Corner, S::Corner, S::Corner, S::Corner, S::Reference}, t.nslots = 5;
  t.noun = "shell", t.thin = true;
  t.holds = Holds::All, t.rotations = true;
  return t;
}
constexpr ElementType boundary() {
  ElementType t;
  t.code = 7, t.names = {"3-D boundary"}, t.factor_rows = {2, 3, 4, 5, 1}, t.element = ElementRecord::TY7;
  t.numnode = 5, t.materials = MaterialsFrom::None;
  t.shape = Shape::Vertex, t.vtk = VtkCell::Vertex;
  t.slots = {S::Corner, S::Direction, S::Direction, S::Direction, S::Direction}, t.nslots = 5;
  t.in_2d = true;
  t.kinds = model_kind::elastic_plane | model_kind::translational;
  t.holds = Holds::Ties;
  return t;
}
constexpr ElementType brick21() {
  ElementType t;
  t.code = 8, t.names = {"3-D 21-node brick"}, t.numnode = 8, t.materials = MaterialsFrom::None, t.cards = false;
  t.arrays = {A{C::None, 0, I::Empty}}, t.narray = 1;
  return t;
}
constexpr ElementType tetra() {
  ElementType t;
  t.code = 9, t.names = {"3-D Tetra"}, t.factor_rows = {3, 4, 5, 2, 1}, t.element = ElementRecord::TY9, t.numnode = 10;
  t.arrays = {mats(I::TY5_MAT), counted(I::TY5_GR2)}, t.narray = 2;
  t.loop_counts = {3, -1, -1};
  t.shape = Shape::Tetra10, t.vtk = VtkCell::QuadraticTetra, t.slots = corners(4, 6), t.nslots = 10;
  t.noun = "tetrahedron";
  t.npar_names[1] = "number of face entry cards";
  t.kinds = model_kind::translational, t.leads = true;
  t.holds = Holds::All;
  t.uses = static_cast<std::uint8_t>(material_use::all & ~material_use::shear);  // its G is E / (2 (1 + nu))
  return t;
}
constexpr ElementType stiffness() {
  ElementType t;
  t.code = 10, t.names = {"3-D Stiffness matrix"}, t.materials = MaterialsFrom::None;
  return t;
}
constexpr ElementType pipe() {
  ElementType t;
  t.code = 12, t.names = {"3-D Pipe"}, t.materials = MaterialsFrom::Npar4, t.loop_counts = {2, 4, -1};
  t.npar_names = {"number of material blocks", nullptr, "number of material sets", "lines passed over"};
  return t;
}
constexpr ElementType rigid() {
  ElementType t;
  t.code = 13, t.names = {"3-D Rigid element"}, t.element = ElementRecord::TY13, t.numnode = 2;
  t.materials = MaterialsFrom::None, t.tables = WorkTables::RigidNodes, t.links = true;
  t.shape = Shape::Line, t.vtk = VtkCell::Line, t.slots = corners(2), t.nslots = 2;
  t.noun = "rigid link", t.line = LineKind::Link;
  t.npar_names[0] = "unused";
  t.holds = Holds::Ties;
  return t;
}
constexpr ElementType gap() {
  ElementType t;
  t.code = 14, t.names = {"3-D Gap element"}, t.element = ElementRecord::TY14, t.numnode = 2;
  t.tables = WorkTables::Stiffness;
  t.arrays = {mats(I::TY14_MAT)}, t.narray = 1;
  t.shape = Shape::Line, t.vtk = VtkCell::Line, t.slots = corners(2), t.nslots = 2;
  t.noun = "gap", t.line = LineKind::Gap, t.in_2d = true;
  t.kinds = model_kind::elastic_plane | model_kind::translational;
  t.holds = Holds::Axis;
  return t;
}
constexpr ElementType composite(std::int32_t code) {
  ElementType t;
  t.code = code;
  t.names = {code == 15 ? "Type 15 thin composite element" : "Type 16 Thick sandwich composite element"};
  t.factor_rows = {3, 4, 5, 2, 1}, t.element = ElementRecord::TY15, t.numnode = 4;
  t.arrays = {mats(code == 15 ? I::TY15_MAT : I::TY16_MAT), npar(3, I::Laminate)}, t.narray = 2;
  t.loop_counts = {3, -1, -1};
  t.shape = Shape::Quad, t.vtk = VtkCell::Quad, t.slots = corners(4), t.nslots = 4;
  t.noun = "shell";
  t.npar_names[1] = "number of laminates";
  t.holds = Holds::All, t.rotations = true;
  return t;
}

// The thermal types; each electrostatic twin (code + 10) differs only in its names.
constexpr ElementType thermal_boundary(std::int32_t code) {
  ElementType t;
  t.code = code, t.names = {code == 35 ? "Thermal boundary" : "Voltage boundary"};
  t.factor = FactorRecord::Thermal, t.element = ElementRecord::TY35, t.numnode = 1, t.materials = MaterialsFrom::None;
  t.shape = Shape::Vertex, t.vtk = VtkCell::Vertex, t.slots = corners(1), t.nslots = 1;
  t.in_2d = true;
  t.kinds = code == 35 ? model_kind::thermal_plane : model_kind::field_plane;
  t.holds = Holds::Ties;
  return t;
}
constexpr ElementType thermal_tetra(std::int32_t code) {
  ElementType t;
  t.code = code, t.names = {code == 38 ? "3-D Thermal tetrahedron" : "3-D Electrostat tetrahedron"};
  t.factor = FactorRecord::Thermal, t.element = ElementRecord::TY38, t.numnode = 10;
  t.tables = WorkTables::Counters, t.per_material = 3;
  t.arrays = {mats(I::TY38_MAT), counted(I::TY38_TEMP), npar(4, I::TY38_MAXIS), npar(9, I::TY38_MCOL)}, t.narray = 4;
  t.loop_counts = {4, 9, -1};
  t.shape = Shape::Tetra10, t.vtk = VtkCell::QuadraticTetra, t.slots = corners(4, 6), t.nslots = 10;
  t.noun = "tetrahedron", t.field_modulus = code == 38 ? "conductivity" : "permittivity";
  t.npar_names[2] = "number of material axis cards";
  t.npar_names[7] = "number of convection and radiation cards";
  t.holds = Holds::All;
  return t;
}
constexpr ElementType thermal_brick(std::int32_t code) {
  ElementType t;
  t.code = code, t.names = {code == 39 ? "3-D Thermal brick" : "3-D Electrostat brick"};
  t.factor = FactorRecord::Thermal, t.element = ElementRecord::TY39, t.numnode = 8;
  t.tables = WorkTables::Counters, t.per_material = 3;
  t.arrays = {mats(I::TY38_MAT), counted(I::TY38_TEMP), npar(4, I::TY39_MAXIS)}, t.narray = 3;
  t.loop_counts = {4, -1, -1};
  t.shape = Shape::Brick, t.vtk = VtkCell::Hexahedron, t.slots = corners(8), t.nslots = 8;
  t.noun = "brick", t.field_modulus = code == 39 ? "conductivity" : "permittivity";
  t.npar_names[2] = "number of material axis cards";
  t.holds = Holds::All;
  return t;
}
constexpr ElementType thermal_plane(std::int32_t code) {
  ElementType t;
  t.code = code;
  if (code == 40)
    t.names = {"2-D axisymmetric - thermal", "2-D planar - thermal"};
  else
    t.names = {"2-D axisymmetric - electrostat", "2-D planar - electrostat"};
  t.subtypes = 2, t.plane = true;
  t.factor = FactorRecord::Thermal, t.element = ElementRecord::TY40, t.numnode = 4;
  t.tables = WorkTables::Counters, t.per_material = 3;
  t.arrays = {mats(I::TY38_MAT), counted(I::TY40_TEMP)}, t.narray = 2;
  t.shape = Shape::Quad, t.vtk = VtkCell::Quad, t.slots = corners(4), t.nslots = 4;
  t.noun = "2-D element", t.in_2d = true, t.field_modulus = code == 40 ? "conductivity" : "permittivity";
  t.npar_names[2] = "sub-type";
  t.kinds = code == 40 ? model_kind::thermal_plane : model_kind::field_plane, t.leads = true;
  t.holds = Holds::Plane;
  return t;
}

}  // namespace element_table

/// Every element type code the file format knows, in code order. Any other
/// code is unknown.
inline constexpr std::array<ElementType, 23> kElementTypes{
    element_table::truss(),
    element_table::beam(),
    element_table::membrane(3),
    element_table::membrane(4),
    element_table::brick(),
    element_table::plate(),
    element_table::boundary(),
    element_table::brick21(),
    element_table::tetra(),
    element_table::stiffness(),
    element_table::pipe(),
    element_table::rigid(),
    element_table::gap(),
    element_table::composite(15),
    element_table::composite(16),
    element_table::thermal_boundary(35),
    element_table::thermal_tetra(38),
    element_table::thermal_brick(39),
    element_table::thermal_plane(40),
    element_table::thermal_boundary(45),
    element_table::thermal_tetra(48),
    element_table::thermal_brick(49),
    element_table::thermal_plane(50),
};

/// The row of a type code; nullptr for an unknown code.
const ElementType* element_type(std::int32_t code);

/// Bytes of the factor record in the variant.
std::size_t factor_record_size(FactorRecord f, bool is_long);
/// Bytes of one element record in the variant; 0 for ElementRecord::None.
std::size_t element_record_size(ElementRecord e, bool is_long);
/// Bytes of one item of a property array in the variant; -1 for laminates,
/// whose size depends on their layer count.
std::int64_t item_size(ItemRecord t, bool is_long);
/// Bytes of one laminate item of `layers` layers.
std::uint32_t laminate_size(std::uint32_t layers);

/// The cell of one element for the mesh view, from its nodes in the record's
/// order of corners (and mid-edge nodes); the cell's VTK kind, None when the
/// type has no cell. Degenerate quads become triangles and tetrahedra without
/// mid-edge nodes 4-node ones. `cell` receives the nodes of the cell.
VtkCell element_cell(const ElementType& t, std::span<const std::int64_t> nodes, std::array<std::int64_t, 10>& cell,
                     std::size_t& ncell);
/// The nodes of a cell of VTK kind `k` (0 for None).
std::size_t cell_size(VtkCell k);

}  // namespace pngen
