// Card layouts, tables and element records of the field element types: the
// thermal elements 35, 38, 39, 40 and their electrostatic twins 45, 48, 49, 50,
// which share cards and records with them.
#include <type_traits>

#include "passes/element_cards.h"

namespace pngen {

namespace {

/// Values each temperature point, material axis and convection and
/// radiation set takes in the material-data area.
constexpr std::uint32_t kTempValues = 5;
constexpr std::uint32_t kAxisValues = 3;
constexpr std::uint32_t kMcolValues = 5;
static_assert(wire_size<TY38_TEMP>() == wire_size<TY40_TEMP>(), "both temperature points take the same bytes");

/// Material header cards with their temperature points (types 38, 39, 40).
void read_thermal_materials(GroupCards& c) {
  Run& run = c.run;
  for (std::int32_t m = 0; m < c.nmat; ++m) {
    std::int32_t ntc = 0;
    float wt = 0, ro = 0, rest[2] = {};
    for_fscanf(run, kThermalMaterial, nullptr, &ntc, &wt, &ro, std::span<float>(rest));
    c.nonnegative("ntc", ntc, 1);
    wtms(run, wt, ro, run.mhdr.l.grav);
    c.awt_put(c.jwt++, wt);
    c.awt_put(c.jwt++, rest[0]);  // Sboltz
    c.awt_put(c.jwt++, rest[1]);  // ATconv
    c.intc_put(static_cast<std::uint32_t>(m), static_cast<std::int16_t>(ntc));
    c.ntemp += static_cast<std::uint32_t>(ntc);
    add_bytes(run.ghdr.l.propoff, wire_size<TY38_TEMP>() * static_cast<std::uint32_t>(ntc));
    for (std::int32_t t = 0; t < ntc; ++t) {
      c.need(kTempValues);
      float v[4] = {};
      float cp = 0;
      const std::int32_t type = c.type();
      for_fscanf(run, type == 40 || type == 50 ? kPlanarTemp : kThermalTemp, std::span<float>(v));
      for_fscanf(run, kThermalCp, &cp);
      for (float x : v) c.put(x);
      c.put(cp);
    }
  }
}

/// The material axis cards: npar[4] of them.
void read_axes(GroupCards& c) {
  const auto naxis = static_cast<std::uint32_t>(c.npar(4));
  for (std::uint32_t a = 0; a < naxis; ++a) {
    c.need(kAxisValues);
    float v[3] = {};
    for_fscanf(c.run, kAxisCard, std::span<float>(v));
    for (float x : v) c.put(x);
  }
}

/// The convection and radiation set cards of the tetrahedra: npar[9] of them.
void read_mcol(GroupCards& c) {
  const auto nset = static_cast<std::uint32_t>(c.npar(9));
  for (std::uint32_t s = 0; s < nset; ++s) {
    c.need(kMcolValues);
    float v[5] = {};
    for_fscanf(c.run, kConvectionCard, std::span<float>(v));
    for (float x : v) c.put(x);
  }
}

float next(GroupCards& c) { return c.amat(c.jm++); }

/// Material headers: ITC counts the temperature points of the earlier materials.
void write_thermal_materials(GroupCards& c) {
  std::uint16_t itc = 0;
  for (std::int32_t m = 0; m < c.nmat; ++m) {
    TY38_MAT r;
    r.ITC = static_cast<std::int16_t>(itc);
    r.NTC = c.intc(static_cast<std::uint32_t>(m));
    r.Wden = c.awt(c.jwt++);
    r.Sboltz = c.awt(c.jwt++);
    r.ATconv = c.awt(c.jwt++);
    c.write(r);
    itc = static_cast<std::uint16_t>(itc + static_cast<std::uint16_t>(r.NTC));
  }
}

/// Temperature points, material by material; the 2-D elements name the
/// conductivities by direction n, s, t, the others by axis i, j, k.
template <class Temp>
void write_temperatures(GroupCards& c) {
  for (std::int32_t m = 0; m < c.nmat; ++m) {
    const auto npts = static_cast<std::uint16_t>(c.intc(static_cast<std::uint32_t>(m)));
    for (std::uint32_t t = 0; t < npts; ++t) {
      Temp r;
      if constexpr (std::is_same_v<Temp, TY40_TEMP>) {
        r.temp = next(c), r.En = next(c), r.Es = next(c), r.Et = next(c), r.Cp = next(c);
      } else {
        r.temp = next(c), r.Ei = next(c), r.Ej = next(c), r.Ek = next(c), r.Cp = next(c);
      }
      c.write(r);
    }
  }
}

/// Material axes; node numbers are kept to 16 bits and carried unsigned in the LONG form.
void write_axes(GroupCards& c) {
  Run& run = c.run;
  auto node = [&] { return static_cast<std::int32_t>(static_cast<std::uint16_t>(GroupCards::to16(next(c)))); };
  const auto naxis = static_cast<std::uint32_t>(c.npar(4));
  for (std::uint32_t a = 0; a < naxis; ++a) {
    LONG_TY39_MAXIS r;
    r.nc = node(), r.ni = node(), r.nj = node();
    put_variant(run, r);
    add_bytes(run.mhdr.l.lchoff, variant_size<TY39_MAXIS_pair>(run.out_long != 0));
  }
}

void write_mcol(GroupCards& c) {
  const auto nset = static_cast<std::uint32_t>(c.npar(9));
  for (std::uint32_t s = 0; s < nset; ++s) {
    TY38_MCOL r;
    r.Tconv = next(c), r.Cconv = next(c), r.Trad = next(c), r.Crad = next(c), r.Hgen = next(c);
    r.dum = 0.0f;
    c.write(r);
  }
}

/// The first of the three lines of a tetrahedron or brick element.
template <class L>
void read_first_line(Run& run, L& r) {
  for_newline(run, kFieldSolidLine1);
  for (int k = 0; k < 3; ++k) skip_real(run);
  r.Matid = get_i16(run);
  r.Maxis = get_i16(run);
  skip_real(run);
  r.RSint = get_i16(run);
  r.Tint = get_i16(run);
}

}  // namespace

void thermal_boundary_materials(GroupCards& c) { c.factor_row(1); }

void thermal_tetra_materials(GroupCards& c) {
  read_thermal_materials(c);
  read_axes(c);
  read_mcol(c);
  for (int row = 1; row <= 3; ++row) c.factor_row(row);
}

void thermal_brick_materials(GroupCards& c) {
  read_thermal_materials(c);
  read_axes(c);
  for (int row = 1; row <= 3; ++row) c.factor_row(row);
}

void thermal_plane_materials(GroupCards& c) {
  read_thermal_materials(c);
  c.factor_columns();
}

void thermal_tetra_tables(GroupCards& c) {
  write_thermal_materials(c);
  write_temperatures<TY38_TEMP>(c);
  write_axes(c);
  write_mcol(c);
}

void thermal_brick_tables(GroupCards& c) {
  write_thermal_materials(c);
  write_temperatures<TY38_TEMP>(c);
  write_axes(c);
}

void thermal_plane_tables(GroupCards& c) {
  write_thermal_materials(c);
  write_temperatures<TY40_TEMP>(c);
}

void thermal_boundary_elements(GroupCards& c) {
  Run& run = c.run;
  const std::int32_t nele = c.nele;
  block_scheme<LONG_TY35_PROP>(run, nele, 0, [&run](LONG_TY35_PROP& r) {
    for_newline(run, kFieldBoundaryElement);
    r.np = get_i32(run);
    skip_real(run);
    skip_real(run);
    r.Temp = get_f(run);
    r.Trace = get_f(run);
  });
}

void thermal_tetra_elements(GroupCards& c) {
  Run& run = c.run;
  const std::int32_t nele = c.nele;
  block_scheme<LONG_TY38_PROP>(run, nele, 0, [&run](LONG_TY38_PROP& r) {
    read_first_line(run, r);
    for_newline(run, kFieldTetraLine2);
    for (auto& f : r.BCface) f = get_i16(run);
    for_newline(run, kFieldTetraNodes);
    for (auto& n : r.n) n = get_i32(run);
  });
}

void thermal_brick_elements(GroupCards& c) {
  Run& run = c.run;
  const std::int32_t nele = c.nele;
  block_scheme<LONG_TY39_PROP>(run, nele, 0, [&run](LONG_TY39_PROP& r) {
    read_first_line(run, r);
    for_newline(run, kFieldBrickLine2);
    r.Tconv = get_f(run);
    r.Cconv = get_f(run);
    r.Trad = get_f(run);
    r.Crad = get_f(run);
    r.HTgen = get_f(run);
    r.BCface = get_i16(run);
    for_newline(run, kFieldBrickNodes);
    for (auto& n : r.n) n = get_i32(run);
  });
}

void thermal_plane_elements(GroupCards& c) {
  Run& run = c.run;
  const std::int32_t nele = c.nele;
  block_scheme<LONG_TY40_PROP>(run, nele, 0, [&run](LONG_TY40_PROP& r) {
    read_corners(run, kFieldPlaneElement, r);
    r.Matid = get_i16(run);
    r.Tconv = get_f(run);
    r.Cconv = get_f(run);
    r.Trad = get_f(run);
    r.Crad = get_f(run);
    r.HTgen = get_f(run);
    r.BCface = get_i16(run);  // read after the reals, stored before them
    skip_real(run);
    r.Thick = get_f(run);
  });
}

}  // namespace pngen
