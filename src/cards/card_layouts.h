// The layouts of the deck's cards: what each card is called, how it is read
// and what its values are called. The readers follow them, and every
// pointer to a faulty value and every line of the --explain account takes
// its names from here.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "run/run.h"

namespace pngen {

/// One kind of card.
struct CardLayout {
  enum Count : std::uint8_t {
    counted,  ///< cards of this kind are numbered from 1 in their section ("node card 11")
    single,   ///< one card of its kind ("master control card")
    part,     ///< a further line of the card before it ("second line"), not numbered
  };
  const char* card;    ///< what the card is called
  const char* format;  ///< the column-bound format; nullptr for a free-field card
  /// The names of the values in reading order, separated by '|' (skipped
  /// columns of a format have none). A '#' in the last name numbers every
  /// further value from 1 ("node #").
  const char* names;
  Count count = counted;
  int key = -1;                    ///< the value, from 0, whose text names the card ("node 10")
  const char* key_word = nullptr;  ///< what that value is ("node")
  /// Free-format cards (commas, read as text and scanned): one letter per
  /// value, d a whole number, f a real, s a word; nullptr otherwise.
  const char* kinds = nullptr;
  /// Names that depend on the values already read (the control card's npar
  /// values mean different counts by element type); nullptr for `names` alone.
  std::string (*name_of)(const Run& run, std::size_t k) = nullptr;
  /// Cards of this kind are numbered with those of another ("first load
  /// card" and "nodal load card"); nullptr for their own numbers.
  const CardLayout* counts_as = nullptr;
  /// Free-field cards: the kinds of the values read, one letter per value
  /// (i a whole number, r a real, which may be written whole), to tell
  /// whether a line looks like such a card; nullptr when not given.
  const char* shape = nullptr;
};

/// The name of value `k` (from 0) of the layout, empty when it has none.
std::string value_name(const Run& run, const CardLayout& layout, std::size_t k);
/// What a value stands for, as far as the checks of doubtful values go.
enum class ValueRole : std::uint8_t {
  none,
  count,      ///< a number of cards, items or nodes: never negative
  node,       ///< a node number: 0 to NUMNP
  material,   ///< a material number: 1 to the group's material count
  modulus,    ///< a modulus or a stiffness: above 0
  poisson,    ///< a Poisson's ratio: above -1, below 0.5
  density,    ///< a density: 0 or more, below 1e5
  expansion,  ///< a thermal expansion coefficient: below 0.01 either way
};
/// The role of a value by its name (as value_name gives it).
ValueRole value_role(const std::string& name);
/// Whether `v` is odd for a value of role `role` in the run as it stands.
bool odd_value(const Run& run, ValueRole role, double v);

/// What value `k` of the layout means when its text is `text`, where a code
/// has a meaning worth telling ("spherical coordinates"); empty otherwise.
std::string value_meaning(const CardLayout& layout, std::size_t k, const char* text);
/// The layout of the (first line of the) element cards of element type
/// `type` that the element pass reads; nullptr for a type whose elements
/// are read with its material cards (10, 13) or have no cards.
const CardLayout* element_card_layout(std::int32_t type);
/// Every layout, for the checks of the tables.
std::span<const CardLayout* const> all_card_layouts();

// Run header.
extern const CardLayout kTitleLook, kMasterLook, kTitleCard, kMasterCard, kMasterFree;
// Nodes.
extern const CardLayout kNodeCard, kNodeAhead, kNodeSlaves;
// Element groups: the control card, lines passed over, the factor cards.
extern const CardLayout kControlCard, kControlFree, kPassedOver, kFactorRow, kFactorColumn;
// Material, table and element cards by element type.
extern const CardLayout kTrussMaterial, kTrussElement;
extern const CardLayout kBeamMaterial, kBeamSection, kBeamVector, kBeamVector2, kBeamCoded, kBeamCoded2, kBeamElement,
    kBeamEndVectors;
extern const CardLayout kStiffnessCard;
extern const CardLayout kPipeBlock, kPipeSection, kPipeElement, kPipeSecondLine;
extern const CardLayout kRigidCard, kRigidNodes;
extern const CardLayout kGapMaterial, kGapElement;
extern const CardLayout kMembraneMaterial, kMembraneTemp, kMembraneTemp2, kMembraneElement;
extern const CardLayout kBrickMaterial, kBrickFace, kBrickElement, kTetraElement;
extern const CardLayout kPlateMaterial, kPlateMaterial2, kPlateElement;
extern const CardLayout kCompositeMaterial, kCompositeC2, kCompositeC4, kCompositeAlpha7, kCompositeAlpha2,
    kLaminateCard, kLayerCard, kCompositeElement;
extern const CardLayout kBoundaryElement;
extern const CardLayout kThermalMaterial, kThermalTemp, kPlanarTemp, kThermalCp, kAxisCard, kConvectionCard,
    kFieldBoundaryElement, kFieldSolidLine1, kFieldTetraLine2, kFieldBrickLine2, kFieldTetraNodes, kFieldBrickNodes,
    kFieldPlaneElement;
// Loads.
extern const CardLayout kFirstLoadCard, kFirstLoadFree, kLoadCard, kLoadFree, kMultiplierCard, kModalCard,
    kReferenceCard;

}  // namespace pngen
