// The check table: every model check, in report order, with its severity,
// limit, legend and the functions that find it (check.h names them by
// family). The README carries the same table; a test keeps the two alike.
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

#include "pnmodel/lint/check.h"

namespace pngen::pnmodel {

using namespace checks;

namespace {

// One-letter severities keep each table row to a glance. They are constexpr because kChecks is,
// and they set only the severity column: where a check can report at other severities, as
// poor-shape and material-consistency do, the row spells that out in its closing text.
constexpr Severity E = Severity::Error, W = Severity::Warning, N = Severity::Note;

/// The bits of the shapes an element check is for.
constexpr std::uint8_t of(std::initializer_list<Shape> shapes) {
  // Starting from 0 means an empty list gives a mask that matches no shape. The function has to
  // stay usable at compile time, since kAllShapes and the constexpr rows of kChecks call it.
  std::uint8_t bits = 0;
  // Each shape sets the bit numbered by its enumerator value: values 2 and 3 would set 4 and 8,
  // giving 12. Or-ing makes the order of the list and a repeated shape harmless. The cast back to
  // eight bits drops anything higher, so a Shape with a value of 8 or more would add nothing and
  // raise no error; the mask type must grow, here and in CheckInfo, before the enum gets that far.
  for (Shape s : shapes) bits |= static_cast<std::uint8_t>(1u << static_cast<unsigned>(s));
  return bits;
}
// Spelled out by hand, not derived from the enum, so a new Shape has to be added here too or
// node-range, the one row that uses this mask, will not cover it. It differs from the list in the
// node-missing row only by Shape::None: a node number can be out of range in an element of any
// shape, while node-missing leaves that shape out.
constexpr std::uint8_t kAllShapes =
    of({Shape::None, Shape::Vertex, Shape::Line, Shape::Quad, Shape::Brick, Shape::Tetra10});

// A row's position is its index in check_index, so inserting or moving a row renumbers those after
// it. Limits are stated twice, as a number and in the text (15.0 and "warping <= 15 degrees" for
// warped), and nothing here ties the two, so change both. For poor-shape, the limit 0.2 puts the
// warning below 0.002 and the error below 0.00002. A row may name two functions, as section does:
// its shapes mask goes with the element function, not with the materials one. Designated
// initializers must follow the order in which the members are declared.
constexpr CheckInfo kChecks[] = {
    {"structure",
     E,
     kNone,
     "sound structure",
     "a fault of the file's structure, as `pnmodel check` names it",
     {.model = &structure}},
    // References
    {"node-missing",
     E,
     kNone,
     "node > 0",
     "an element node that is 0 where the element needs one",
     {.element = &node_missing, .shapes = of({Shape::Vertex, Shape::Line, Shape::Quad, Shape::Brick, Shape::Tetra10})}},
    {"node-range",
     E,
     kNone,
     "1 <= node <= nnodes",
     "an element node beyond the node count (or negative)",
     {.element = &node_range, .shapes = kAllShapes}},
    {"beam-ref-missing",
     E,
     kNone,
     "reference node > 0",
     "a beam without its reference node: its local axes are undefined",
     {.element = &beam_ref_missing, .shapes = of({Shape::Line})}},
    {"beam-ref-axis",
     E,
     1e-4,
     "distance from the axis > 1e-4 x beam length",
     "a beam reference node on the beam's axis: its local axes are undefined",
     {.element = &beam_ref_axis, .shapes = of({Shape::Line})}},
    {"material-range",
     E,
     kNone,
     "1 <= number <= materials of the group",
     "a material number outside the group's material records",
     {.record = &material_range, .materials = &layer_material_range}},
    {"section-range",
     E,
     kNone,
     "1 <= number <= sections (laminates) of the group",
     "a beam cross-section or composite laminate number outside the group's records",
     {.record = &section_range}},
    {"material-unused",
     N,
     kNone,
     "used by an element",
     "material records no element of the group uses",
     {.group = &material_unused}},
    // Shape
    {"zero-length",
     E,
     1e-6,
     "length > 1e-6 x model size (--tol)",
     "a truss or beam whose ends are at the same place",
     {.element = &zero_length, .shapes = of({Shape::Line})}},
    {"zero-length-gap",
     W,
     1e-6,
     "length > 1e-6 x model size",
     "a gap whose ends are at the same place: the gap direction comes from its nodes",
     {.element = &zero_length_gap, .shapes = of({Shape::Line})}},
    {"zero-length-link",
     N,
     1e-6,
     "length > 1e-6 x model size",
     "a rigid link between nodes at the same place (it ties them, which may be meant)",
     {.element = &zero_length_link, .shapes = of({Shape::Line})}},
    {"degenerate",
     N,
     kNone,
     "distinct nodes",
     "a quad or brick with repeated nodes in a usual collapsed form, and the shape it is (a triangle, wedge, "
     "pyramid or tetrahedron)",
     {.element = &degenerate, .shapes = of({Shape::Quad, Shape::Brick})}},
    {"repeated-node",
     W,
     kNone,
     "distinct nodes, or a usual collapsed form",
     "a quad or brick with repeated nodes other than the usual collapsed forms (the positions are named)",
     {.element = &repeated_node, .shapes = of({Shape::Quad, Shape::Brick})}},
    {"zero-area",
     E,
     1e-6,
     "area > 1e-6 x (longest edge)^2",
     "a plane or shell element with no area (one whose sides cross, a bow tie, is named so)",
     {.element = &zero_area, .shapes = of({Shape::Quad})}},
    {"negative-area",
     W,
     0.0,
     "signed area > 0 in the model's plane",
     "a 2-D element whose nodes run clockwise in the plane of the model",
     {.element = &negative_area, .shapes = of({Shape::Quad})}},
    {"inverted",
     E,
     0.0,
     "scaled Jacobian > 0 (volume > 0)",
     "an inverted or folded brick, tetrahedron or quad (scaled Jacobian 0 or less)",
     {.element = &inverted, .shapes = of({Shape::Quad, Shape::Brick, Shape::Tetra10})}},
    {"poor-shape",
     N,
     0.2,
     "scaled Jacobian >= 0.2 (--poor)",
     "a badly shaped element",
     {.element = &poor_shape, .shapes = of({Shape::Quad, Shape::Brick, Shape::Tetra10})},
     "note; warning below 1/100 of the limit, error below 1/10000"},
    {"warped",
     W,
     15.0,
     "warping <= 15 degrees",
     "a quad whose corners lie far out of one plane",
     {.element = &warped, .shapes = of({Shape::Quad})}},
    {"aspect-ratio",
     W,
     30.0,
     "aspect ratio <= 30",
     "a stretched quad, triangle, brick or tetrahedron: Verdict's aspect ratio (a brick's Max Edge Ratio)",
     {.element = &aspect_ratio, .shapes = of({Shape::Quad, Shape::Brick, Shape::Tetra10})}},
    {"skew",
     N,
     0.95,
     "skew <= 0.95",
     "a skewed quad or brick: the largest absolute cosine between its principal axes (Verdict's skew)",
     {.element = &skew, .shapes = of({Shape::Quad, Shape::Brick})}},
    {"taper",
     N,
     0.9,
     "taper <= 0.9",
     "a tapered quad or brick: the largest cross derivative over the shorter principal axis (Verdict's taper)",
     {.element = &taper, .shapes = of({Shape::Quad, Shape::Brick})}},
    {"min-angle",
     W,
     10.0,
     "smallest angle >= 10 degrees (dihedral angle of a tetrahedron >= half of it)",
     "a quad or triangle with a sharp corner, a tetrahedron with a sharp edge (Verdict's minimum angle)",
     {.element = &min_angle, .shapes = of({Shape::Quad, Shape::Tetra10})}},
    {"max-angle",
     W,
     165.0,
     "largest angle <= 165 degrees",
     "a quad or triangle with a corner nearly straight (Verdict's maximum angle)",
     {.element = &max_angle, .shapes = of({Shape::Quad})}},
    {"midside",
     E,
     0.5,
     "each mid-edge node less than half as near another edge's midpoint as its own, and within 0.5 x edge "
     "length of its own",
     "a 10-node tetrahedron whose mid-edge nodes are not at their edges (each is fitted to the nearest edge, and "
     "the order they fit is named)",
     {.element = &midside, .shapes = of({Shape::Tetra10})}},
    // Nodes
    {"unused-node",
     E,
     kNone,
     "restrained in every direction of the model",
     "a node no element uses that is free in some direction: its stiffness is singular",
     {.model = &unused_node}},
    {"unused-ref-node",
     N,
     kNone,
     "restrained in every direction of the model",
     "a node that only gives directions (beam reference, boundary element) and is free in some direction",
     {.model = &unused_ref_node}},
    {"coincident-nodes",
     W,
     1e-6,
     "distance > 1e-6 x model size (--tol), or a tenth of the shortest element edge at them when that is less",
     "distinct nodes at the same place that no element joins: the mesh does not hang together there",
     {.model = &coincident_nodes}},
    {"far-node",
     W,
     1e6,
     "within 1e6 x the size of the rest of the model from it",
     "a node so far from the others that a coordinate is likely out of place (the support check leaves it out)",
     {.model = &far_node}},
    {"near-nodes",
     W,
     1e-3,
     "distance > 0.001 x the shortest element edge at the two nodes",
     "nodes that nearly meet, closer than a small part of the elements at them, that no element joins",
     {.model = &near_nodes}},
    {"duplicate-element",
     W,
     kNone,
     "no two elements on the same nodes",
     "an element with the same set of nodes as another, in its group or in another: it is there twice",
     {.model = &duplicate_element}},
    {"shell-orientation",
     W,
     kNone,
     "the shells of a surface all face one way",
     "a plate or shell that faces the other way from most of its surface (along a shared edge its nodes run the "
     "same way as its neighbour's), and whether it carries pressure",
     {.model = &shell_orientation}},
    // Supports and loads
    {"no-support", E, kNone, "some node restrained", "no node restrained in any direction", {.model = &no_support}},
    {"rigid-body",
     E,
     0.0,
     "no free rigid-body motion of any part",
     "the supports leave a rigid-body motion of the model, or of a part that nothing joins to the rest, free",
     {.model = &rigid_body}},
    {"mechanism",
     E,
     kNone,
     "every direction of a node held by an element or a support",
     "a node that its elements and supports leave free in a direction: trusses in one plane or on one line, a "
     "rotation every beam end there releases; beams and shells that the rest holds only at one node or along "
     "one line (a beam hung from a brick's corner, a shell on a brick's edge)",
     {.model = &mechanism}},
    {"no-fixed-value",
     W,
     kNone,
     "some node with a fixed value",
     "a field (thermal, electrostatic) model with no fixed value: unique only through convection",
     {.model = &no_fixed_value}},
    {"load-restrained",
     W,
     kNone,
     "load on a free direction",
     "a load on a restrained direction: it does nothing",
     {.model = &load_restrained}},
    {"load-no-dof",
     W,
     kNone,
     "load on a direction of the model",
     "a load on a direction the model has no degree of freedom in",
     {.model = &load_no_dof}},
    {"load-unused-node",
     W,
     kNone,
     "loaded node used by an element",
     "a load on a node that no element uses",
     {.model = &load_unused_node}},
    {"empty-load-case",
     N,
     kNone,
     "a nodal load, or an element load multiplier not 0",
     "a load case with no nodal load whose element load multipliers are all 0",
     {.model = &empty_load_case}},
    // Materials
    {"modulus",
     E,
     0.0,
     "> 0",
     "a non-positive modulus the element type uses (E, G, membrane and solid moduli, conductivities), "
     "at each temperature point: a brick's or tetrahedron's G is E / (2 (1 + nu)), not judged",
     {.materials = &modulus}},
    {"poisson", E, 0.5, "-1 < nu < 0.5", "a Poisson's ratio outside (-1, 0.5)", {.materials = &poisson}},
    {"density", E, 0.0, ">= 0", "a negative density", {.materials = &density}},
    {"section",
     E,
     0.0,
     "> 0",
     "a non-positive truss area, beam section value, gap stiffness, layer or element thickness",
     {.element = &element_thickness, .shapes = of({Shape::Quad}), .materials = &section_values}},
    {"material-consistency",
     W,
     2.0,
     "G within a factor 2 of E / (2 (1 + nu))",
     "an isotropic material whose shear modulus does not fit its E and nu (a shifted column?); as a note, a G "
     "off by more than 10 % that the type does not use (it takes E / (2 (1 + nu)))",
     {.materials = &material_consistency},
     "warning; note for a G the type does not use"},
};

}  // namespace

// The span views the static array itself, so nothing is copied, the caller owns nothing and the
// view stays valid for the whole run. Its elements are the very objects check_index needs,
// provided callers take them by reference.
std::span<const CheckInfo> check_table() { return kChecks; }

// The index is the distance from the start of the array, so no search is needed: structure gives
// 0, node-missing 1, node-range 2. It holds only when c refers to a row inside kChecks, as reached
// through check_table or find_check. With a copy, such as a loop variable taken by value, the
// subtraction joins unrelated objects and is undefined. For a real row the result is always below
// the size of check_table, so it can index an array kept in parallel with the table.
std::size_t check_index(const CheckInfo& c) { return static_cast<std::size_t>(&c - kChecks); }

// Looks a check up by its exact name, case included: "skew" is found, "Skew" or "beam-ref" is not.
// The pointer leads into the table itself, so it never needs freeing and, once tested for null,
// may be dereferenced and passed to check_index.
const CheckInfo* find_check(std::string_view name) {
  // The loop must bind by reference, because the address of c is what gets returned; a copy would
  // leave the caller with a dangling pointer. The scan runs in table order and stops at the first
  // match, so a second row with the same name could never be reached from here. Names must
  // therefore stay unique.
  for (const CheckInfo& c : kChecks)
    if (name == c.name) return &c;
  // An unknown name is an ordinary result, not an error raised here, so the caller has to test for
  // null before using the pointer and decide how to report it.
  return nullptr;
}

namespace checks {

// Does no checking of its own: it turns the faults already recorded with the model into findings,
// so they appear in the same report as the other checks. The table takes this function's address
// before the definition, which works through the declaration in check.h; the signature here has to
// match it, and the definition has to stay in the checks namespace.
void structure(const CheckInfo& c, ModelScope& s) {
  // One finding per fault, in the order recorded, with repeats kept; with no faults nothing is
  // added. Passing c along ties each finding to the check being run. The empty braces give add a
  // default second argument, so the text from describe is all that a finding takes from the fault
  // itself.
  for (const Fault& f : s.m.m.faults) s.add(c, {}, describe(f));
}

}  // namespace checks

}  // namespace pngen::pnmodel
