// Card layouts, tables and element records of the solid element types:
// membrane (3), 2-D solid (4), brick (5), plate/shell (6), 3-D boundary (7),
// tetrahedron (9) and the composites (15, 16).
#include "passes/element_cards.h"

namespace pngen {

// ---- material, table and factor cards ----------------------------------------

/// Membrane and 2-D solid: per material a header card and its temperature
/// points; then the four per-load-case factor cards.
void membrane_materials(GroupCards& c) {
  const float grav = c.run.mhdr.l.grav;
  for (std::int32_t m = 0; m < c.nmat; ++m) {
    std::int32_t number = 0, ntc = 0;
    float wt = 0, ro = 0, wang = 0;
    for_fscanf(c.run, kMembraneMaterial, &number, &ntc, &wt, &ro, &wang);
    c.nonnegative("ntc", ntc, 1);
    wtms(c.run, wt, ro, grav);
    // Each material has two neighbouring places, weight density at 2m and Wang at 2m + 1.
    // membrane_tables reads them in sequence, and membrane_elements finds Wang by this spacing in
    // the written table.
    c.awt_put(2 * static_cast<std::uint32_t>(m), wt);
    c.awt_put(2 * static_cast<std::uint32_t>(m) + 1, wang);
    c.intc_put(static_cast<std::uint32_t>(m), static_cast<std::int16_t>(ntc));
    // The number of temperature points is known only from the cards, so the property offset grows
    // here, material by material.
    add_bytes(c.run.ghdr.l.propoff, wire_size<TY3_TEMP>() * static_cast<std::uint32_t>(ntc));
    c.ntemp += static_cast<std::uint32_t>(ntc);
    for (std::int32_t t = 0; t < ntc; ++t) {
      // One temperature point is eleven reals on two cards, eight and three, stored as one run for
      // membrane_tables.
      c.need(11);
      float v[11] = {};
      for_fscanf(c.run, kMembraneTemp, std::span<float>(v, 8));
      for_fscanf(c.run, kMembraneTemp2, std::span<float>(v + 8, 3));
      for (float x : v) c.put(x);
    }
  }
  c.factor_columns();
}

/// Brick and tetrahedron: materials, face entries, five factor rows.
void brick_materials(GroupCards& c) {
  const float grav = c.run.mhdr.l.grav;
  const std::int32_t nface = c.npar(3);
  // Face entries are optional. Without them the factor rows come straight after the materials, and
  // that card kind is named instead.
  c.counted(kBrickMaterial, "the material count", c.nmat, 2, nface > 0 ? kBrickFace : kFactorRow);
  for (std::int32_t m = 0; m < c.nmat; ++m) {
    c.need(5);
    std::int32_t number = 0;
    float v[5] = {};  // EE, Mu, weight density, Alpha, Gn
    for_fscanf(c.run, kBrickMaterial, &number, std::span<float>(v, 5));
    float ro = 0.0f;  // the card has no mass density
    // The weight density is handed over in place as v[2], before the loop below stores the five
    // values.
    wtms(c.run, v[2], ro, grav);
    for (float x : v) c.put(x);
  }
  c.counted(kBrickFace, "the face entry count", nface, 3, kFactorRow);
  for (std::int32_t f = 0; f < nface; ++f) {
    c.need(4);
    std::int32_t number = 0, ltype = 0, iface = 0;
    float vy[2] = {};  // value, yref
    for_fscanf(c.run, kBrickFace, &number, &ltype, std::span<float>(vy, 2), &iface);
    // The card gives iface last, but it is stored second. brick_tables expects ltype, iface,
    // value, yref in this order, with the two integers held as floats.
    c.put(static_cast<float>(ltype));
    c.put(static_cast<float>(iface));
    c.put(vy[0]);
    c.put(vy[1]);
  }
  // For this type ntemp counts the face entries, and the property offset grows by one TY5_GR2
  // record for each.
  c.ntemp = static_cast<std::uint32_t>(nface);
  add_bytes(c.run.ghdr.l.propoff, wire_size<TY5_GR2>() * c.ntemp);
  for (int row = 1; row <= 5; ++row) c.factor_row(row);
}

/// Plate and shell: two cards per material, five factor rows.
void plate_materials(GroupCards& c) {
  const float grav = c.run.mhdr.l.grav;
  c.counted(kPlateMaterial, "the material count", c.nmat, 2, kFactorRow);
  for (std::int32_t m = 0; m < c.nmat; ++m) {
    // Four single values and the six in cc are kept. The material number, ro and the last field of
    // the first card are read but not stored.
    c.need(10);
    std::int32_t number = 0;
    float ctwm = 0, wt = 0, ro = 0, alpha1 = 0, alpha2 = 0, unused = 0;
    float cc[6] = {};  // C11, C12, C1s, C22, C2s, G
    for_fscanf(c.run, kPlateMaterial, &number, &ctwm, &wt, &ro, &alpha1, &alpha2, &unused);
    for_fscanf(c.run, kPlateMaterial2, std::span<float>(cc, 6));
    wtms(c.run, wt, ro, grav);
    // From here on the order is that of the field list in plate_tables, which takes the ten values
    // back one by one.
    c.put(ctwm);
    c.put(wt);
    c.put(alpha1);
    c.put(alpha2);
    for (float x : cc) c.put(x);
  }
  for (int row = 1; row <= 5; ++row) c.factor_row(row);
}

/// Composites: materials, laminates with their layers, five factor rows.
void composite_materials(GroupCards& c) {
  // Type 16 has more constants than type 15. This flag decides how many cards are read and how
  // many values are stored, and composite_tables makes the same choice by type.
  const bool thick = c.type() == 16;
  c.counted(kCompositeMaterial, "the material count", c.nmat, 2, c.npar(3) > 0 ? kLaminateCard : kFactorRow);
  for (std::int32_t m = 0; m < c.nmat; ++m) {
    // Type 16 keeps 10 + 9 values, type 15 keeps 8 + 7.
    c.need(thick ? 19 : 15);
    std::int32_t number = 0;
    float cc[10] = {};
    float alpha[9] = {};
    // The first card is common to both types and fills cc[0] to cc[5]. Type 16 then adds four
    // constants and two cards of alpha, type 15 two constants and one card of alpha.
    for_fscanf(c.run, kCompositeMaterial, &number, std::span<float>(cc, 6));
    if (thick) {
      for_fscanf(c.run, kCompositeC4, std::span<float>(cc + 6, 4));
      for_fscanf(c.run, kCompositeAlpha7, std::span<float>(alpha, 7));
      for_fscanf(c.run, kCompositeAlpha2, std::span<float>(alpha + 7, 2));
    } else {
      for_fscanf(c.run, kCompositeC2, std::span<float>(cc + 6, 2));
      for_fscanf(c.run, kCompositeAlpha7, std::span<float>(alpha, 7));
    }
    // The arrays are sized for type 16. A type 15 material must not store the unused tail, or
    // composite_tables would read the next material shifted.
    for (int k = 0; k < (thick ? 10 : 8); ++k) c.put(cc[k]);
    for (int k = 0; k < (thick ? 9 : 7); ++k) c.put(alpha[k]);
  }
  const std::int32_t nlam = c.npar(3);
  // Laminates of 3, 5 and 2 layers get the offsets 0, 3 and 8.
  std::int32_t offset = 0;  // layers of the earlier laminates
  for (std::int32_t n = 0; n < nlam; ++n) {
    c.need(3);
    std::int32_t number = 0, nlay = 0, ncore = 0;
    for_fscanf(c.run, kLaminateCard, &number, &nlay, &ncore);
    c.nonnegative("nlay", nlay, 1);
    c.put(static_cast<float>(offset));
    c.put(static_cast<float>(nlay));
    c.put(static_cast<float>(ncore));
    // Keeps the largest layer count seen, which sets the room that all laminates take in the file.
    if (nlay > c.maxlam) c.maxlam = static_cast<std::uint16_t>(nlay);
    // Added as unsigned values, because overflow of a signed sum is undefined.
    offset = static_cast<std::int32_t>(static_cast<std::uint32_t>(offset) + static_cast<std::uint32_t>(nlay));
    for (std::int32_t k = 0; k < nlay; ++k) {
      c.need(3);
      // The material number goes straight into a float, so a layer is stored as three equal-sized
      // values; composite_tables turns it back with to16.
      float v[3] = {};  // matid, thick, theta
      for_fscanf(c.run, kLayerCard, &v[0], std::span<float>(v + 1, 2));
      for (float x : v) c.put(x);
    }
  }
  c.ntemp = nlam != 0 ? c.maxlam : 0;
  // Must follow the loop, since maxlam is final only then. Laminates of 3, 5 and 2 layers are
  // sized as three of 5 layers each. With no laminates nothing is added.
  add_bytes(c.run.ghdr.l.propoff, static_cast<std::uint32_t>(nlam) * laminate_size(c.maxlam));
  for (int row = 1; row <= 5; ++row) c.factor_row(row);
}

// ---- tables ------------------------------------------------------------------

/// Takes the next value of the material-data area.
static float next(GroupCards& c) { return c.amat(c.jm++); }

void membrane_tables(GroupCards& c) {
  // Counts the temperature points of the earlier materials, so it tells where a material's points
  // begin. Materials with 2, 3 and 1 points get 0, 2 and 5.
  std::int16_t itc = 0;
  for (std::int32_t m = 0; m < c.nmat; ++m) {
    TY3_MAT r;
    r.ITC = itc;
    r.NTC = c.intc(static_cast<std::uint32_t>(m));
    // Takes the pair stored by membrane_materials, weight density first and Wang second.
    r.Wden = c.awt(c.jwt++);
    r.Wang = c.awt(c.jwt++);
    c.write(r);
    itc = static_cast<std::int16_t>(itc + r.NTC);
  }
  // A second pass, because the headers of all materials are written before the first temperature
  // point.
  for (std::int32_t m = 0; m < c.nmat; ++m) {
    // The count was stored in a signed 16-bit value. Reading it as unsigned restores counts above
    // 32767: 40000 is held as -25536 and comes back as 40000.
    const std::uint16_t points = static_cast<std::uint16_t>(c.intc(static_cast<std::uint32_t>(m)));
    for (std::uint32_t t = 0; t < points; ++t) {
      TY3_TEMP r;
      for (float* f :
           {&r.temp, &r.En, &r.Es, &r.Et, &r.Muns, &r.Munt, &r.Must, &r.Gns, &r.Alphan, &r.Alphas, &r.Alphat})
        *f = next(c);
      c.write(r);
    }
  }
}

// Serves the tetrahedra as well, since type 9 shares the material and table routines of the brick.
// The values are taken in the order brick_materials stored them.
void brick_tables(GroupCards& c) {
  for (std::int32_t m = 0; m < c.nmat; ++m) {
    TY5_MAT r;
    for (float* f : {&r.EE, &r.Mu, &r.Wden, &r.Alpha, &r.Gn}) *f = next(c);
    c.write(r);
  }
  const auto nface = static_cast<std::uint32_t>(c.npar(3));
  for (std::uint32_t f = 0; f < nface; ++f) {
    TY5_GR2 r;
    r.ltype = GroupCards::to16(next(c));
    r.iface = GroupCards::to16(next(c));
    r.value = next(c);
    r.yref = next(c);
    c.write(r);
  }
}

void plate_tables(GroupCards& c) {
  for (std::int32_t m = 0; m < c.nmat; ++m) {
    TY6_MAT r;
    // The list order is the storage order of plate_materials, so the two must be changed together.
    for (float* f : {&r.Ctwm, &r.Wden, &r.Alpha1, &r.Alpha2, &r.C11, &r.C12, &r.C1s, &r.C22, &r.C2s, &r.G})
      *f = next(c);
    c.write(r);
  }
}

void composite_tables(GroupCards& c) {
  for (std::int32_t m = 0; m < c.nmat; ++m) {
    // The record type sets how many values are taken, so it must match the 19 or 15 that
    // composite_materials stored.
    if (c.type() == 16) {
      TY16_MAT r;
      for (float& f : r.C) f = next(c);
      for (float& f : r.Alpha) f = next(c);
      c.write(r);
    } else {
      TY15_MAT r;
      for (float& f : r.C) f = next(c);
      for (float& f : r.Alpha) f = next(c);
      c.write(r);
    }
  }
  const auto nlam = static_cast<std::uint32_t>(c.npar(3));
  for (std::uint32_t n = 0; n < nlam; ++n) {
    TY15_LAMH h;
    // The three header values are followed directly by the laminate's own layers, so the header
    // must be taken before them.
    h.offset = GroupCards::to16(next(c));
    h.nlay = GroupCards::to16(next(c));
    h.core = GroupCards::to16(next(c));
    c.write(h);
    // Stored layer counts are never negative and never above maxlam.
    const std::int32_t nlay = h.nlay;
    // Only the real layers are in the material-data area; the records that fill up to maxlam take
    // no stored values.
    for (std::int32_t k = 0; k < nlay; ++k) {
      TY15_LAMREC r;
      r.matid = GroupCards::to16(next(c));
      r.thick = next(c);
      r.theta = next(c);
      c.write(r);
    }
    // Every laminate takes maxlam layer records.
    for (std::int32_t k = nlay; k < c.maxlam; ++k) c.write(TY15_LAMREC{});
  }
}

// ---- element cards -----------------------------------------------------------

void membrane_elements(GroupCards& c) {
  Run& run = c.run;
  const std::int32_t nele = c.nele, n1 = c.n1;
  // The limit for the material check in the callback below, which must pass before Matid is used
  // as an index.
  const std::int16_t nmat = c.nmat;
  block_scheme<LONG_TY3_PROP>(run, nele, static_cast<std::uint32_t>(n1), [&](LONG_TY3_PROP& r) {
    read_corners(run, kMembraneElement, r);
    r.Matid = get_i16(run);
    r.Tref = get_f(run);
    r.Presij = get_f(run);
    skip_real(run);
    skip_real(run);
    r.Thick = get_f(run);
    // Matid picks its material's Wang from the table in front of the block.
    if (r.Matid < 1 || r.Matid > nmat)
      input_error_at(run, 5, "Material number %d out of range 1 to %d", static_cast<int>(r.Matid),
                     static_cast<int>(nmat));
    // Wang is the second float of a material's pair. Material 1 reads byte 4, material 3 reads 4 *
    // 5 = byte 20.
    r.Wang = get_lef(run.membuf + 4 * (2 * static_cast<std::uint32_t>(r.Matid) - 1));
  });
}

/// Brick and tetrahedron cards differ in their node count and in the two
/// reals the brick reads (and drops) before Tref.
template <class L>
static void volume_elements(Run& run, const CardLayout& layout, std::int32_t nele, int skipped_before_tref) {
  block_scheme<L>(run, nele, 0, [&](L& r) {
    for_newline(run, layout);
    skip_real(run);
    // The record's own node array sets how many nodes are read, which lets one template serve both
    // shapes.
    for (auto& n : r.n) n = get_i32(run);
    r.Iorder = get_i16(run);
    r.Matid = get_i16(run);
    skip_real(run);
    for (auto& s : r.Sload) s = get_i16(run);
    // The brick passes 2 and the tetrahedron 0. A wrong count would make Tref take a neighbouring
    // field.
    for (int k = 0; k < skipped_before_tref; ++k) skip_real(run);
    r.Tref = get_f(run);
  });
}

void plate_elements(GroupCards& c) {
  Run& run = c.run;
  const std::int32_t nele = c.nele;
  block_scheme<LONG_TY6_PROP>(run, nele, 0, [&](LONG_TY6_PROP& r) {
    read_corners(run, kPlateElement, r);
    // The fifth node number has its own place behind the corners and is read before the material
    // number, as on the card.
    r.o = get_i32(run);
    r.Matid = get_i16(run);
    skip_real(run);
    r.Thick = get_f(run);
    r.Press = get_f(run);
    r.TM = get_f(run);
    r.TG = get_f(run);
  });
}

void composite_elements(GroupCards& c) {
  Run& run = c.run;
  const std::int32_t nele = c.nele;
  // Types 15 and 16 share this record and card; they differ in their material records alone.
  block_scheme<LONG_TY15_PROP>(run, nele, 0, [&](LONG_TY15_PROP& r) {
    read_corners(run, kCompositeElement, r);
    r.Lamno = get_i32(run);
    r.Angle = get_f(run);
    r.Dtcur = get_f(run);  // the card gives Dtcur before Press
    r.Press = get_f(run);
    r.Tref = get_f(run);
    r.Ncode = get_i32(run);
  });
}

/// A boundary group has one factor card and no material cards.
void boundary_materials(GroupCards& c) { c.factor_row(1); }

void boundary_elements(GroupCards& c) {
  Run& run = c.run;
  const std::int32_t nele = c.nele;
  block_scheme<LONG_TY7_PROP>(run, nele, 0, [&](LONG_TY7_PROP& r) {
    for_newline(run, kBoundaryElement);
    r.np = get_i32(run);  // no element number: the first value is the node
    r.i = get_i32(run);
    r.j = get_i32(run);
    r.k = get_i32(run);
    r.l = get_i32(run);
    // The two codes are stored as single bytes, unlike the 32-bit node numbers before them.
    r.Tcode = get_i8(run);
    r.Rcode = get_i8(run);
    skip_real(run);
    r.SD = get_f(run);
    r.SR = get_f(run);
    r.Trace = get_f(run);
  });
}

void brick_elements(GroupCards& c) { volume_elements<LONG_TY5_PROP>(c.run, kBrickElement, c.nele, 2); }

void tetra_elements(GroupCards& c) { volume_elements<LONG_TY9_PROP>(c.run, kTetraElement, c.nele, 0); }

}  // namespace pngen
