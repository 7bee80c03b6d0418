// Card layouts, tables and element records of the field element types: the
// thermal elements 35, 38, 39, 40 and their electrostatic twins 45, 48, 49, 50,
// which share cards and records with them.
#include "passes/typecards.h"

namespace pngen {

namespace {

/// The electrostatic code of a pair is its thermal code plus 10.
std::int32_t thermal_code(std::int32_t type) {
  switch (type) {
    case 35: case 38: case 39: case 40: return type;
    case 45: case 48: case 49: case 50: return type - 10;
    default: return 0;
  }
}

/// Values each temperature point, material axis and convection and
/// radiation set takes in the material-data area.
constexpr std::uint32_t kTempValues = 5;
constexpr std::uint32_t kAxisValues = 3;
constexpr std::uint32_t kMcolValues = 5;

/// Material header cards with their temperature points (types 38, 39, 40).
void read_thermal_materials(MatCtx& c) {
  Run& run = c.run;
  for (std::int32_t m = 0; m < c.nmat; ++m) {
    std::int32_t ntc = 0;
    float wt = 0, ro = 0, rest[2] = {};
    for_fscanf(run, "2I5 2f10 *2f10", nullptr, &ntc, &wt, &ro, std::span<float>(rest));
    c.nonnegative("ntc", ntc);
    wtms(run, wt, ro, run.mhdr.l.grav);
    c.awt_put(c.jwt++, wt);
    c.awt_put(c.jwt++, rest[0]);  // Sboltz
    c.awt_put(c.jwt++, rest[1]);  // ATconv
    c.intc_put(static_cast<std::uint32_t>(m), static_cast<std::int16_t>(ntc));
    c.ntemp += static_cast<std::uint32_t>(ntc);
    add_bytes(run.ghdr.l.propoff, 20u * static_cast<std::uint32_t>(ntc));
    for (std::int32_t t = 0; t < ntc; ++t) {
      c.need(kTempValues);
      float v[4] = {};
      float cp = 0;
      for_fscanf(run, "*4f10", std::span<float>(v));
      for_fscanf(run, "f10", &cp);
      for (float x : v) c.put(x);
      c.put(cp);
    }
  }
}

}  // namespace

bool field_materials(MatCtx& c) {
  Run& run = c.run;
  const std::int32_t type = thermal_code(c.type());
  if (type == 0) return false;
  if (type == 35) {
    c.factor_row(1);
    return true;
  }
  read_thermal_materials(c);
  if (type == 38 || type == 39) {
    const auto naxis = static_cast<std::uint32_t>(c.npar(4));
    for (std::uint32_t a = 0; a < naxis; ++a) {
      c.need(kAxisValues);
      float v[3] = {};
      for_fscanf(run, "*3f5", std::span<float>(v));
      for (float x : v) c.put(x);
    }
  }
  if (type == 38) {
    const auto nset = static_cast<std::uint32_t>(c.npar(9));
    for (std::uint32_t s = 0; s < nset; ++s) {
      c.need(kMcolValues);
      float v[5] = {};
      for_fscanf(run, "x5 *5f11", std::span<float>(v));
      for (float x : v) c.put(x);
    }
  }
  if (type == 40) {
    c.factor_columns();
  } else {
    for (int row = 1; row <= 3; ++row) c.factor_row(row);
  }
  return true;
}

bool field_tables(MatCtx& c) {
  Run& run = c.run;
  const std::int32_t type = thermal_code(c.type());
  if (type == 0) return false;
  if (type == 35) return true;  // the boundary elements have no tables

  // Material headers: ITC counts the temperature points of the earlier materials.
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

  // Temperature points, material by material.
  auto next = [&c] { return c.amat(c.jm++); };
  for (std::int32_t m = 0; m < c.nmat; ++m) {
    const auto npts = static_cast<std::uint16_t>(c.intc(static_cast<std::uint32_t>(m)));
    for (std::uint32_t t = 0; t < npts; ++t) {
      if (type == 40) {
        TY40_TEMP r;
        r.temp = next(), r.En = next(), r.Es = next(), r.Et = next(), r.Cp = next();
        c.write(r);
      } else {
        TY38_TEMP r;
        r.temp = next(), r.Ei = next(), r.Ej = next(), r.Ek = next(), r.Cp = next();
        c.write(r);
      }
    }
  }

  if (type == 38 || type == 39) {
    // Axis node numbers are kept to 16 bits and carried unsigned in the LONG form.
    auto node = [&] { return static_cast<std::int32_t>(static_cast<std::uint16_t>(MatCtx::to16(next()))); };
    const auto naxis = static_cast<std::uint32_t>(c.npar(4));
    const std::uint32_t size = run.out_long ? 12 : 6;
    for (std::uint32_t a = 0; a < naxis; ++a) {
      LONG_TY39_MAXIS r;
      r.nc = node(), r.ni = node(), r.nj = node();
      put_variant(run, r);
      add_bytes(run.mhdr.l.lchoff, size);
    }
  }

  if (type == 38) {
    const auto nset = static_cast<std::uint32_t>(c.npar(9));
    for (std::uint32_t s = 0; s < nset; ++s) {
      TY38_MCOL r;
      r.Tconv = next(), r.Cconv = next(), r.Trad = next(), r.Crad = next(), r.Hgen = next();
      r.dum = 0.0f;
      c.write(r);
    }
  }
  return true;
}

namespace {

/// The first of the three lines of a tetrahedron or brick element.
template <class L>
void read_first_line(Run& run, L& r) {
  for_newline(run);
  for (int k = 0; k < 3; ++k) skip_real(run);
  r.Matid = get_i16(run);
  r.Maxis = get_i16(run);
  skip_real(run);
  r.RSint = get_i16(run);
  r.Tint = get_i16(run);
}

}  // namespace

bool field_elements(Run& run, std::int32_t nele, std::int32_t) {
  switch (thermal_code(run.ghdr.l.type)) {
    case 35:
      block_scheme<LONG_TY35_PROP>(run, nele, 0, [&run](LONG_TY35_PROP& r) {
        for_newline(run);
        r.np = get_i32(run);
        skip_real(run);
        skip_real(run);
        r.Temp = get_f(run);
        r.Trace = get_f(run);
      });
      return true;
    case 38:
      block_scheme<LONG_TY38_PROP>(run, nele, 0, [&run](LONG_TY38_PROP& r) {
        read_first_line(run, r);
        for_newline(run);
        for (auto& f : r.BCface) f = get_i16(run);
        for_newline(run);
        for (auto& n : r.n) n = get_i32(run);
      });
      return true;
    case 39:
      block_scheme<LONG_TY39_PROP>(run, nele, 0, [&run](LONG_TY39_PROP& r) {
        read_first_line(run, r);
        for_newline(run);
        r.Tconv = get_f(run);
        r.Cconv = get_f(run);
        r.Trad = get_f(run);
        r.Crad = get_f(run);
        r.HTgen = get_f(run);
        r.BCface = get_i16(run);
        for_newline(run);
        for (auto& n : r.n) n = get_i32(run);
      });
      return true;
    case 40:
      block_scheme<LONG_TY40_PROP>(run, nele, 0, [&run](LONG_TY40_PROP& r) {
        read_corners(run, r);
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
      return true;
    default: return false;
  }
}

}  // namespace pngen
