// The layouts of every kind of card the deck holds, and the names of the control
// card's values, which depend on the group's element type.
#include "cards/card_layouts.h"

#include <cstdlib>
#include <cstring>

#include "model/element_types.h"

namespace pngen {

namespace {

using C = CardLayout;

// One string serves the fixed and the free master card, so its order must match both. A bar ends a
// name, so no name may hold one; value_name counts bars to find name k. The part before ", " is
// the short name that value_role compares with its lists, as NUMNP in "NUMNP, number of nodes".
constexpr const char* kMasterNames =
    "NUMNP, number of nodes|NELTYP, number of element groups|LL, number of load cases|NF, number of "
    "frequencies|igeo|NDYN, analysis code|modex|nad|keqb|n10s|idef|igst|iest|iwt|minb|iplt|nsrc|GRAV, "
    "gravitational constant";

// Fourteen names for cards of two lengths: an ordinary node card takes the first twelve, up to the
// temperature, and only the first card, read through kNodeAhead, goes on to iit and iip. iit must
// stay at index 12, which value_meaning tests by number.
constexpr const char* kNodeNames =
    "node number|x translation code|y translation code|z translation code|x rotation code|y rotation code|z "
    "rotation code|x coordinate|y coordinate|z coordinate|unused whole number|temperature|iit, coordinate "
    "system code|iip";

/// The control card's values: what each npar value counts for the group's
/// type. An unknown type code names its values as the table's default row does.
std::string npar_name(const Run& run, std::size_t k) {
  // An index past the npar array gives an empty name instead of a read out of bounds.
  if (k >= run.elfr.l.npar.size()) return {};
  static constexpr ElementType kUnknown{};
  // The names from index 2 on follow the type code that npar[0] holds at the time of the call, so
  // that code must be stored before these values are named.
  const ElementType* t = element_type(run.elfr.l.npar[0]);
  // Values 0 and 1 mean the same for every type and need no table row. The others come from the
  // type's row, or from a default-built row when element_type gives null for the code.
  const char* what = k == 0 ? "element type code" : k == 1 ? "number of elements" : (t ? t : &kUnknown)->npar_name(k);
  // The index always stands in the name, and a meaning is added only if the row has one: k = 1
  // gives "npar[1], number of elements", while a value without a meaning stays, say, "npar[7]".
  // The ", " is the separator at which value_role cuts.
  std::string name = "npar[" + std::to_string(k) + "]";
  if (what) name += std::string(", ") + what;
  return name;
}

// The control card layouts carry npar_name as their naming function, and value_name asks that
// function before it looks at a names string, so the names of these cards are not taken from here.
constexpr const char* kNparNames = "";

}  // namespace

// ---- run header --------------------------------------------------------------
const C kTitleLook{"title card (first look)", "A72", "title", C::single};
// Takes the card as one text value of 80 columns without splitting it; kMasterCard and kMasterFree
// are the two ways to split the same card into its values.
const C kMasterLook{"master control card (first look)", "A80", "card text", C::single};
const C kTitleCard{"title card", "A72", "title", C::single};
// The format fills 80 columns with 17 whole numbers and one real. igeo has columns 21 to 23 and
// NDYN 24 to 25, two columns are skipped after n10s, and idef, igst and iest have one column each,
// 48 to 50. A change of one width moves every field after it.
const C kMasterCard{"master control card", "4I5 I3 I2 4I5 X2 3I1 4I5 F10", kMasterNames, C::single};
// The free form has no columns to split by: the card is taken as text, and the letters give the
// kind of each value in the order of kMasterNames, whole numbers up to nsrc and a real for GRAV.
const C kMasterFree{"master control card", "A80", kMasterNames, C::single, -1, nullptr, "dddddddddddddddddf"};

// ---- nodes -------------------------------------------------------------------
const C kNodeCard{"node card", nullptr, kNodeNames, C::counted, 0, "node", nullptr, nullptr, nullptr, "iiiiiiirrrir"};
// The same card as kNodeCard with two more whole numbers at the end, iit and iip. The kind letters
// and the names run in step, so a value added to one must be added at the same place in the other.
const C kNodeAhead{"first node card, read ahead for the coordinate system code",
                   nullptr,
                   kNodeNames,
                   C::single,
                   0,
                   "node",
                   nullptr,
                   nullptr,
                   nullptr,
                   "iiiiiiirrririi"};
// Equal to kNodeCard in all but its title, so that a message can tell which pass over the node
// cards it comes from. A change to the values of one layout belongs in the other as well.
const C kNodeSlaves{"node card, special-node pre-pass",
                    nullptr,
                    kNodeNames,
                    C::counted,
                    0,
                    "node",
                    nullptr,
                    nullptr,
                    nullptr,
                    "iiiiiiirrrir"};

// ---- element groups ----------------------------------------------------------
const C kControlCard{"element group control card", "*18I5", kNparNames, C::single, -1, nullptr, nullptr, npar_name};
// Unlike the fixed form, which cuts 18 fields of 5 columns, this one lists 18 whole-number letters
// for a card taken as text. Both name their values through npar_name.
const C kControlFree{"element group control card", "A80",    kNparNames, C::single, -1, nullptr,
                     "dddddddddddddddddd",         npar_name};
const C kPassedOver{"line passed over", nullptr, "", C::part};
const C kFactorRow{"factor card", "*4f10",
                   "factor of element load case 1|factor of element load case 2|factor of element load case "
                   "3|factor of element load case 4"};
// The factors by column: one card holds five rows of a single load case, where kFactorRow holds
// the four load cases of a single row.
const C kFactorColumn{"factor card", "5f10", "factor row 1|factor row 2|factor row 3|factor row 4|factor row 5"};

// Truss (1).
const C kTrussMaterial{"material card", "I5 5f10", "material number|E|Alpha|mass density|Area|weight density"};
// The first kind letter makes the element number a real, although it counts elements. Decks may
// write it with a point, as bench/gendeck.cpp does for bricks ("12."). Most element cards below do
// the same; the beam's number is a whole number.
const C kTrussElement{"element card", nullptr, "element number|i, first node|j, second node|Matid|Tref",
                      C::counted,     0,       "element",
                      nullptr,        nullptr, nullptr,
                      "riiir"};

// Beam (2).
const C kBeamMaterial{"material card", "I5 *2f10 2f10 *4f8",
                      "material number|E|GN|mass density|weight density|Alpha1|Alpha2|Alpha3|Tref"};
// Z2 and Z3 have only 5 columns each, 66 to 75, and the alternative values have 10 columns each,
// 76 to 95. The two-letter selector comes last, in columns 96 and 97, so the card is wider than 80
// columns.
const C kBeamSection{"cross-section card", "I5 *6f10 *2f5 *2f10 A2",
                     "cross-section number|A1|S2|S3|T1|I2|I3|Z2|Z3|alternative Z2|alternative Z3|selector"};
const C kBeamVector{"end vector card", "I5 *6f10", "number|fiptt x|fiptt y|fiptt z|miptt x|miptt y|miptt z"};
// The five skipped columns stand under the number of the first line, so the six values of end j
// line up with those of end i.
const C kBeamVector2{"second line", "X5 *6f10", "fjptt x|fjptt y|fjptt z|mjptt x|mjptt y|mjptt z", C::part};
const C kBeamCoded{"coded entry card", "I5 X3 A2 *4f10", "entry number|code|STIL 1|STIL 2|STIL 3|STIL 4"};
// STIL 5 to 8 begin in column 11, right under STIL 1 to 4, whose line spends its first ten columns
// on the number, a gap of three and the code.
const C kBeamCoded2{"continuation card", "X10 *4f10", "STIL 5|STIL 6|STIL 7|STIL 8", C::part};
const C kBeamElement{"element card",
                     nullptr,
                     "element number|i, end node i|j, end node j|k, third node|Matid|Areaid|ilc 1|ilc 2|ilc 3|ilc "
                     "4|irel, end release code of end i|jrel, end release code of end j|unused whole number|end "
                     "vector flag",
                     C::counted,
                     0,
                     "element",
                     nullptr,
                     nullptr,
                     nullptr,
                     "iiiiiiiiiiiiii"};
const C kBeamEndVectors{"end vector line", nullptr, "idptt x|idptt y|idptt z|jdptt x|jdptt y|jdptt z", C::part};

// Stiffness matrix (10).
const C kStiffnessCard{"stiffness matrix card", "2I5", "nnode|nd"};

// Pipe (12).
const C kPipeBlock{"material block card", "2I5", "block number|ntc, lines that follow"};
const C kPipeSection{"section card", "I5 5f10", "section number|dout|wall|alpha|weight density|mass density"};
// Only column 5 is taken from this line: four columns are skipped and one character is read, the
// mark that tells whether kPipeSecondLine follows.
const C kPipeElement{"element card", "X4 a1", "tc, second line when B"};
const C kPipeSecondLine{"second line, passed over", nullptr, "", C::part};

// Rigid element (13).
const C kRigidCard{"rigid element card", "*2i5", "unused whole number|nd, node count"};
// One name covers the whole list: value_name puts a running number in place of the "#", so value 0
// is "node 1" and value 13, the last of a line, is "node 14".
const C kRigidNodes{"node list line", "*14I5", "node #", C::part};

// Gap (14).
const C kGapMaterial{"material card", "I5 f10", "material number|Stiff"};
const C kGapElement{"element card", nullptr, "element number|i, first node|j, second node|Matid|unused real|Icode",
                    C::counted,     0,       "element",
                    nullptr,        nullptr, nullptr,
                    "riiiri"};

// Membrane and 2-D solid (3, 4).
const C kMembraneMaterial{"material card", "2I5 3f10",
                          "material number|ntc, number of temperature points|weight density|mass density|Wang"};
const C kMembraneTemp{"temperature point card", "*8f10", "temp|En|Es|Et|Muns|Munt|Must|Gns"};
// The eight values of the first line fill its 80 columns, so the three expansion coefficients need
// a line of their own.
const C kMembraneTemp2{"second line", "*3f10", "Alphan|Alphas|Alphat", C::part};
const C kMembraneElement{"element card",
                         nullptr,
                         "element number|i, node 1|j, node 2|k, node 3|l, node 4|Matid|Tref|Presij|unused "
                         "real|unused real|Thick",
                         C::counted,
                         0,
                         "element",
                         nullptr,
                         nullptr,
                         nullptr,
                         "riiiiirrrrr"};

// Brick and tetrahedron (5, 9).
const C kBrickMaterial{"material card", "I5 *5f10", "material number|EE|Mu|weight density|Alpha|Gn"};
const C kBrickFace{"face entry card", "2I5 *2f10 I5", "entry number|ltype|value|yref|iface"};
// Nineteen values, of which the Sload entries are whole numbers and not reals. Matid stands at
// index 10 and Sload 1 at index 12.
const C kBrickElement{"element card",
                      nullptr,
                      "element number|n1|n2|n3|n4|n5|n6|n7|n8|Iorder|Matid|unused real|Sload 1|Sload 2|Sload "
                      "3|Sload 4|unused real|unused real|Tref",
                      C::counted,
                      0,
                      "element",
                      nullptr,
                      nullptr,
                      nullptr,
                      "riiiiiiiiiiriiiirrr"};
// Also nineteen values, but not at the brick's places: two more nodes move Matid to index 12 and
// Sload 1 to index 14, and the two unused reals before Tref are absent. The two layouts can't
// stand in for each other.
const C kTetraElement{"element card",
                      nullptr,
                      "element number|n1|n2|n3|n4|n5|n6|n7|n8|n9|n10|Iorder|Matid|unused real|Sload 1|Sload "
                      "2|Sload 3|Sload 4|Tref",
                      C::counted,
                      0,
                      "element",
                      nullptr,
                      nullptr,
                      nullptr,
                      "riiiiiiiiiiiiriiiir"};

// Plate and shell (6).
const C kPlateMaterial{"material card", "X5 I5 6f10",
                       "material number|Ctwm|weight density|mass density|Alpha1|Alpha2|unused real"};
const C kPlateMaterial2{"second line", "*6f10", "C11|C12|C1s|C22|C2s|G", C::part};
const C kPlateElement{"element card",
                      nullptr,
                      "element number|i, node 1|j, node 2|k, node 3|l, node 4|o, fifth node|Matid|unused "
                      "real|Thick|Press|TM|TG",
                      C::counted,
                      0,
                      "element",
                      nullptr,
                      nullptr,
                      nullptr,
                      "riiiiiirrrrr"};

// Composites (15, 16).
const C kCompositeMaterial{"material card", "I5 X5 *6f10", "material number|C[0]|C[1]|C[2]|C[3]|C[4]|C[5]"};
// This line and kCompositeC4 are two forms of the second line. Both go on from C[5], the last
// constant of the first line, and end the set at 8 constants here or at 10 there.
const C kCompositeC2{"second line", "*2f10", "C[6]|C[7]", C::part};
const C kCompositeC4{"second line", "*4f10", "C[6]|C[7]|C[8]|C[9]", C::part};
const C kCompositeAlpha7{"Alpha line", "*7f10", "Alpha[0]|Alpha[1]|Alpha[2]|Alpha[3]|Alpha[4]|Alpha[5]|Alpha[6]",
                         C::part};
const C kCompositeAlpha2{"last line", "*2f10", "Alpha[7]|Alpha[8]", C::part};
const C kLaminateCard{"laminate card", "3I5", "laminate number|nlay, number of layers|ncore"};
// The material number sits in a real field of 5 columns, after 5 skipped ones. Its name is in
// lower case, and value_role lists that spelling too, because it compares names exactly.
const C kLayerCard{"layer card", "X5 f5 *2f10", "matid|thick|theta"};
const C kCompositeElement{"element card",
                          nullptr,
                          "element number|i, node 1|j, node 2|k, node 3|l, node 4|Lamno, laminate "
                          "number|Angle|Dtcur|Press|Tref|Ncode",
                          C::counted,
                          0,
                          "element",
                          nullptr,
                          nullptr,
                          nullptr,
                          "riiiiirrrri"};

// 3-D boundary (7).
const C kBoundaryElement{"element card", nullptr, "np, node|i|j|k|l|Tcode|Rcode|unused real|SD|SR|Trace",
                         C::counted,     0,       "node",
                         nullptr,        nullptr, nullptr,
                         "iiiiiiirrrr"};

// Thermal and electrostatic (35 to 50).
const C kThermalMaterial{"material card", "2I5 2f10 *2f10",
                         "material number|ntc, number of temperature points|weight density|mass "
                         "density|Sboltz|ATconv"};
const C kThermalTemp{"temperature point card", "*4f10", "temp|Ei|Ej|Ek"};
// Laid out as kThermalTemp, but the three values are named for the n, s and t directions instead
// of i, j and k.
const C kPlanarTemp{"temperature point card", "*4f10", "temp|En|Es|Et"};
const C kThermalCp{"second line", "f10", "Cp", C::part};
// The three axis nodes are node numbers held in real fields of 5 columns. Their names contain
// "node", so value_role still gives them the node role.
const C kAxisCard{"material axis card", "*3f5", "nc, axis node|ni, axis node|nj, axis node"};
const C kConvectionCard{"convection and radiation card", "x5 *5f11", "Tconv|Cconv|Trad|Crad|Hgen"};
const C kFieldBoundaryElement{
    "element card", nullptr, "np, node|unused real|unused real|Temp|Trace", C::counted, 0, "node", nullptr, nullptr,
    nullptr,        "irrrr"};
// No value of this line identifies the element, as the first three are unused; hence the index of
// -1 and the null noun where other element cards have 0 and "element". The node numbers are on a
// later line of the same element.
const C kFieldSolidLine1{
    "element card", nullptr, "unused real|unused real|unused real|Matid|Maxis|unused real|RSint|Tint",
    C::counted,     -1,      nullptr,
    nullptr,        nullptr, nullptr,
    "rrriirii"};
const C kFieldTetraLine2{"face code line", nullptr, "BCface 1|BCface 2|BCface 3|BCface 4|BCface 5", C::part};
const C kFieldBrickLine2{"second line", nullptr, "Tconv|Cconv|Trad|Crad|HTgen|BCface", C::part};
const C kFieldTetraNodes{"node line", nullptr, "n1|n2|n3|n4|n5|n6|n7|n8|n9|n10", C::part};
const C kFieldBrickNodes{"node line", nullptr, "n1|n2|n3|n4|n5|n6|n7|n8", C::part};
// Holds on one line what the brick spreads over three: nodes, material, convection and radiation
// values and the face code.
const C kFieldPlaneElement{"element card",
                           nullptr,
                           "element number|i, node 1|j, node 2|k, node 3|l, node "
                           "4|Matid|Tconv|Cconv|Trad|Crad|HTgen|BCface|unused real|Thick",
                           C::counted,
                           0,
                           "element",
                           nullptr,
                           nullptr,
                           nullptr,
                           "riiiiirrrrrirr"};

// ---- loads -------------------------------------------------------------------
namespace {
// The first card has two readings, so the names give both. With a letter in column 5, values 2 to
// 5 are the speed and the three coordinates of the axis point; with a node number they are the
// three forces and the x moment.
constexpr const char* kFirstLoadNames =
    "node number, or X, Y or Z in column 5 for the centrifugal card|load case number|x force, or rpm|y force, or "
    "axis point x|z force, or axis point y|x moment, or axis point z|y moment|z moment";
constexpr const char* kFirstLoadFreeNames =
    "node number, or a word beginning with X, Y or Z for the centrifugal card|load case number|x force, or "
    "rpm|y force, or axis point x|z force, or axis point y|x moment, or axis point z|y moment|z moment";
constexpr const char* kLoadNames = "node number|load case number|x force|y force|z force|x moment|y moment|z moment";
}  // namespace

// The first field is text and not a whole number, so that it can hold either a letter or a node
// number; the columns are those of kLoadCard. The last entry points to the layout of the plain
// load cards. Only its address is taken, so it doesn't matter that kLoadCard is defined further
// down.
const C kFirstLoadCard{"first load card (centrifugal card or nodal load)",
                       "A5 i5 6f10",
                       kFirstLoadNames,
                       C::single,
                       -1,
                       nullptr,
                       nullptr,
                       nullptr,
                       &kLoadCard};
// The free twin of kFirstLoadCard: its first letter makes the first value a word, where kLoadFree
// has a whole number, and it points to kLoadFree and not to kLoadCard.
const C kFirstLoadFree{"first load card (centrifugal card or nodal load)",
                       "A80",
                       kFirstLoadFreeNames,
                       C::single,
                       -1,
                       nullptr,
                       "sdffffff",
                       nullptr,
                       &kLoadFree};
const C kLoadCard{"nodal load card", "I5 i5 6f10", kLoadNames, C::counted, 0, "node"};
const C kLoadFree{"nodal load card", "A80", kLoadNames, C::counted, 0, "node", "ddffffff"};
const C kMultiplierCard{"load-case multiplier card", "*4f10",
                        "factor of element load case 1|factor of element load case 2|factor of element load case "
                        "3|factor of element load case 4"};
const C kModalCard{"modal control card", "3I5 2f10 2I5 f10 I5", "IFPR|IFSS|NITER|RTOL|COFQ|NFO|NSF|SHIFT|NORTH",
                   C::single};
const C kReferenceCard{"reference point card", "3f10", "x|y|z", C::single};

// Gives the layout of the first line of a type's element card. Types that share a card share a
// layout, such as 3 and 4. Any other code gives null, and that includes 10 and 13, whose cards
// have layouts above but no element card in this sense, so a caller must test the result.
const CardLayout* element_card_layout(std::int32_t type) {
  switch (type) {
    case 1: return &kTrussElement;
    case 2: return &kBeamElement;
    case 3:
    case 4: return &kMembraneElement;
    case 5: return &kBrickElement;
    case 6: return &kPlateElement;
    case 7: return &kBoundaryElement;
    case 9: return &kTetraElement;
    case 12: return &kPipeElement;
    case 14: return &kGapElement;
    case 15:
    case 16: return &kCompositeElement;
    case 35:
    case 45: return &kFieldBoundaryElement;
    // Tetrahedra and bricks begin with the same line; the face code, second and node lines that
    // follow have layouts of their own and can't be reached through this function.
    case 38:
    case 39:
    case 48:
    case 49: return &kFieldSolidLine1;
    case 40:
    case 50: return &kFieldPlaneElement;
    default: return nullptr;
  }
}

// The list is kept by hand: a layout defined above but not added here is missing for whoever walks
// the span. The array is static, so the span and its pointers stay valid after the return.
std::span<const CardLayout* const> all_card_layouts() {
  static const CardLayout* const all[] = {&kTitleLook,
                                          &kMasterLook,
                                          &kTitleCard,
                                          &kMasterCard,
                                          &kMasterFree,
                                          &kNodeCard,
                                          &kNodeAhead,
                                          &kNodeSlaves,
                                          &kControlCard,
                                          &kControlFree,
                                          &kPassedOver,
                                          &kFactorRow,
                                          &kFactorColumn,
                                          &kTrussMaterial,
                                          &kTrussElement,
                                          &kBeamMaterial,
                                          &kBeamSection,
                                          &kBeamVector,
                                          &kBeamVector2,
                                          &kBeamCoded,
                                          &kBeamCoded2,
                                          &kBeamElement,
                                          &kBeamEndVectors,
                                          &kStiffnessCard,
                                          &kPipeBlock,
                                          &kPipeSection,
                                          &kPipeElement,
                                          &kPipeSecondLine,
                                          &kRigidCard,
                                          &kRigidNodes,
                                          &kGapMaterial,
                                          &kGapElement,
                                          &kMembraneMaterial,
                                          &kMembraneTemp,
                                          &kMembraneTemp2,
                                          &kMembraneElement,
                                          &kBrickMaterial,
                                          &kBrickFace,
                                          &kBrickElement,
                                          &kTetraElement,
                                          &kPlateMaterial,
                                          &kPlateMaterial2,
                                          &kPlateElement,
                                          &kCompositeMaterial,
                                          &kCompositeC2,
                                          &kCompositeC4,
                                          &kCompositeAlpha7,
                                          &kCompositeAlpha2,
                                          &kLaminateCard,
                                          &kLayerCard,
                                          &kCompositeElement,
                                          &kBoundaryElement,
                                          &kThermalMaterial,
                                          &kThermalTemp,
                                          &kPlanarTemp,
                                          &kThermalCp,
                                          &kAxisCard,
                                          &kConvectionCard,
                                          &kFieldBoundaryElement,
                                          &kFieldSolidLine1,
                                          &kFieldTetraLine2,
                                          &kFieldBrickLine2,
                                          &kFieldTetraNodes,
                                          &kFieldBrickNodes,
                                          &kFieldPlaneElement,
                                          &kFirstLoadCard,
                                          &kFirstLoadFree,
                                          &kLoadCard,
                                          &kLoadFree,
                                          &kMultiplierCard,
                                          &kModalCard,
                                          &kReferenceCard};
  return all;
}

// Derives the role from the name alone, so rewording a name in the tables can change which check
// odd_value applies. The tests run from exact short names to loose searches, and the first match
// wins, so their order is part of the result.
ValueRole value_role(const std::string& name) {
  // Without a ", " the search gives npos and the short name is the whole name.
  const std::string shrt = name.substr(0, name.find(", "));
  auto is = [&](std::initializer_list<const char*> names) {
    for (const char* n : names)
      if (shrt == n) return true;
    return false;
  };
  if (is({"Matid", "matid", "material number"})) return ValueRole::material;
  // Whole names are compared, with case, because names as short as "E" or "G" would turn up inside
  // many others.
  if (is({"E", "EE", "GN", "Gn", "En", "Es", "Et", "Gns", "C11", "C22", "G", "Stiff", "Ei", "Ej", "Ek"}))
    return ValueRole::modulus;
  if (is({"Mu", "Muns", "Munt", "Must"})) return ValueRole::poisson;
  if (name.find("density") != std::string::npos) return ValueRole::density;
  // A test of the beginning only, so that "Alpha", "Alphan", "Alpha2" and "Alpha[7]" all match.
  if (shrt.rfind("Alpha", 0) == 0) return ValueRole::expansion;
  // Counts must be tested before nodes: "NUMNP, number of nodes", "nd, node count" and "nnode" all
  // contain "node" and would otherwise be held to the range of node numbers.
  if (name.find("number of") != std::string::npos || name.find("count") != std::string::npos ||
      is({"NUMNP", "NELTYP", "LL", "NF", "ntc", "nd", "nlay", "nnode"}))
    return ValueRole::count;
  if (name.find("node") != std::string::npos) return ValueRole::node;
  // At least two characters are needed, since a bare "n" has no character that isn't a digit after
  // it and would pass. "n10" matches; "n10s" fails on its last letter.
  if (shrt.size() >= 2 && shrt[0] == 'n' && shrt.find_first_not_of("0123456789", 1) == std::string::npos)
    return ValueRole::node;  // n1 to n10 of the solid elements
  return ValueRole::none;
}

// Tells whether a value lies outside the usual range for its role; a value without a role is never
// odd. The tests written with "!" also report a NaN, because each comparison with it is false.
bool odd_value(const Run& run, ValueRole role, double v) {
  switch (role) {
    case ValueRole::none: return false;
    case ValueRole::count: return v < 0;
    // Zero is let through as a node number. The upper limit holds only once the header has a node
    // count: with 100 nodes, 100 passes and 101 is odd, while with a count of 0 any number from 0
    // up passes.
    case ValueRole::node: return v < 0 || (run.mhdr.l.nnodes > 0 && v > run.mhdr.l.nnodes);
    // Material numbers start at 1, so 0 is odd here, unlike for nodes. The upper limit again waits
    // for a known count, that of the current group.
    case ValueRole::material: return v < 1 || (run.group.nmat > 0 && v > run.group.nmat);
    case ValueRole::modulus: return !(v > 0);
    // Both limits are excluded: 0.3 passes, 0.5 is odd.
    case ValueRole::poisson: return !(v > -1 && v < 0.5);
    // A density of 0 passes, while a modulus of 0 is odd.
    case ValueRole::density: return !(v >= 0 && v < 1e5);
    case ValueRole::expansion: return !(v > -0.01 && v < 0.01);
  }
  return false;
}

// Explains a coded value in words, or gives an empty string if there is nothing to explain.
// Layouts are compared by address, so a copy of a node layout would not be recognised.
std::string value_meaning(const CardLayout& layout, std::size_t k, const char* text) {
  // The coordinate system code of the first node card holds for every node.
  if ((&layout == &kNodeAhead || &layout == &kNodeCard || &layout == &kNodeSlaves) && k == 12) {
    // Text that doesn't begin with a number reads as 0, so it is reported as Cartesian, as is
    // every code other than 1 and 2.
    const long iit = std::strtol(text, nullptr, 10);
    return iit == 1   ? "cylindrical coordinates for every node"
           : iit == 2 ? "spherical coordinates for every node"
                      : "Cartesian coordinates for every node";
  }
  return {};
}

// Finds the name of value k, counted from 0, by walking the names string bar by bar, unless the
// layout has a naming function, which then decides alone. A k past the last name gives an empty
// string, except where that last name holds a "#" and so serves all the values that follow.
std::string value_name(const Run& run, const CardLayout& layout, std::size_t k) {
  if (layout.name_of) return layout.name_of(run, k);
  const char* p = layout.names;
  std::size_t i = 0;
  for (;;) {
    const char* end = std::strchr(p, '|');
    const std::size_t len = end ? static_cast<std::size_t>(end - p) : std::strlen(p);
    // The "#" counts only in the last name, the one with no bar after it; in an earlier name it
    // would be plain text.
    const char* hash = end ? nullptr : static_cast<const char*>(std::memchr(p, '#', len));
    if (hash) {
      // The last name numbers the values from it on.
      std::string name(p, len);
      // Numbering starts at 1 with the first value the last name covers. For "node #", i is 0, so
      // k = 2 gives "node 3". The subtraction can't go below zero, since a k smaller than i has
      // already returned at its own name.
      name.replace(static_cast<std::size_t>(hash - p), 1, std::to_string(k - i + 1));
      return name;
    }
    if (i == k) return std::string(p, len);
    if (!end) return {};
    p = end + 1;
    ++i;
  }
}

}  // namespace pngen
