// The element groups: the group pass and what it calls for each group.
#pragma once

#include <array>
#include <cstdint>

#include "model/element_types.h"
#include "run/run.h"

namespace pngen {

/// What the control card of one group decides before its cards are read.
struct GroupPlan {
  bool known = false;                 ///< the type code (and sub-type) is in the type table
  const ElementType* type = nullptr;  ///< the type's row; nullptr for an unknown code
  const char* name = "";              ///< printed name of the type
  std::int16_t nmat = 0;              ///< material sets: low 16 bits of npar[2], or npar[4]
  std::int32_t nmat_card = 0;         ///< the material count as the card gives it (npar[2], or npar[4])
  std::int32_t n1 = 0, n2 = 0;        ///< work-buffer byte offsets of the per-material tables
  LONG_FGROUP_HDR hdr;                ///< the group header before the material cards
};

/// Looks the control card up in the element type table. `out_long` picks
/// the record sizes of the variant written.
GroupPlan plan_group(const std::array<std::int32_t, 18>& npar, bool out_long);

/// Reads the group's material, table and factor cards and writes the group
/// header, the factor record, the array headers and the material records.
void domat(Run& run, std::int16_t nmat, std::int32_t n1, std::int32_t n2);
/// Reads the element cards of the group and writes its element records.
void doprop(Run& run, std::int32_t nele, std::int32_t n1);

/// Writes the group's element factor record (thermal factor record for the
/// thermal types) from the five factor rows read by the material pass.
void doelfac(Run& run, const float (&elfac)[5][4]);
/// Writes the group's property array headers, one per array of the type;
/// `ntemp` is the item count the material cards added up.
void doarr(Run& run, std::int16_t nmat, std::uint32_t ntemp);
/// Writes one property array header (item count, item size).
void do1arr(Run& run, std::int32_t nitems, std::int16_t nbytes);
/// Reconciles the weight density `wt` and the mass density `ro` of one
/// material card; the weight density is what the file keeps.
void wtms(Run& run, float& wt, float& ro, float grav);
/// The end release mask of a beam end: decimal digit d of the code read sets bit d.
std::int8_t endrel(std::int32_t ier);

}  // namespace pngen
