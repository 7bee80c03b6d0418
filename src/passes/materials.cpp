// The front part of each group: the group header, the element factor record,
// the property array headers and the material records.
#include <cmath>

#include "cards/card_place.h"
#include "passes/typecards.h"

namespace pngen {

namespace {

/// A count that a SHORT file cannot hold; only a large work buffer meets one.
void short_limit(Run& run, const char* what, std::int64_t n) {
  say(run, "\nNumber of %s %lld inconsistent with short file format\n\n", what, static_cast<long long>(n));
  short_limit_hint(run, what, 65535);
  point(run, "");
  quit(run, 2);
}


}  // namespace

void wtms(Run& run, float& wt, float& ro, float grav) {
  constexpr double kGiven = 1.1e-25;
  if (wt > kGiven) {
    const float old = ro;
    ro = wt / grav;
    if (old > kGiven && 0.01 * ro < std::fabs(static_cast<double>(ro) - static_cast<double>(old)))
      say(run, "   WT density not consistent with mass density, using WTDEN.\n");
  } else if (static_cast<double>(ro) * grav >= kGiven) {
    wt = ro * grav;
  } else {
    ro = wt / grav;
  }
}

void domat(Run& run, std::int16_t nmat, std::int32_t n1, std::int32_t n2) {
  // The tables in front of n1 and n2 must fit their offsets and the buffer.
  const std::int64_t limit = run.memsize <= kFirstRequestBytes ? 32767 : run.memsize;
  if (n1 < 0 || n2 < 0 || n1 > limit || n2 > limit || static_cast<std::uint32_t>(n1) > run.memsize ||
      static_cast<std::uint32_t>(n2) > run.memsize)
    too_big(run);

  MatCtx c{run, nmat, n1, n2};
  c.amax = static_cast<std::uint32_t>(std::max<std::int64_t>(0, (std::int64_t{run.memsize} - n2) / 4 - 1));
  c.imax = static_cast<std::uint32_t>(std::max<std::int64_t>(0, (std::int64_t{run.memsize} - n1) / 2 - 1));
  run.group.nmat = nmat;
  run.group.ia2.clear();

  const std::int32_t type = run.ghdr.l.type;
  if (type != 8) {
    if (!line_materials(c) && !solid_materials(c)) field_materials(c);
  }

  const std::int32_t nele = run.ghdr.l.nele;
  if (type == 13) run.ghdr.l.nele = c.nrgel;
  if (!run.out_long) {
    if (run.ghdr.l.nele > 65535) short_limit(run, "rigid element records", run.ghdr.l.nele);
    if (run.ghdr.l.propoff > 65535) short_limit(run, "bytes in front of the element records", run.ghdr.l.propoff);
  }
  put_variant(run, run.ghdr.l);
  run.ghdr.l.nele = nele;

  doelfac(run, c.elfac);
  doarr(run, nmat, c.ntemp);
  c.jm = 0;
  c.jwt = 0;
  wmat(c);
  add_bytes(run.mhdr.l.lchoff, run.out_long ? 32 : 16);
}

void doelfac(Run& run, const float (&elfac)[5][4]) {
  LONG_ELFACTOR& e = run.elfr.l;
  LONG_TELFACTOR& t = run.telf.l;
  e.flags = 0;
  t.flags = 0;
  auto row = [&](int r) {
    factor4 f{};
    if (r > 0)
      for (int k = 0; k < 4; ++k) f[static_cast<std::size_t>(k)] = elfac[r - 1][k];
    return f;
  };
  // Rows of the factor table into the fields: Xgrav, Ygrav, Zgrav, Therm, Press.
  const std::int32_t type = run.ghdr.l.type;
  int map[5] = {1, 2, 3, 4, 5};
  switch (type) {
    case 2: map[3] = 0, map[4] = 0; break;
    case 3:
    case 4: map[0] = 3, map[1] = 4, map[2] = 5, map[3] = 1, map[4] = 2; break;
    case 5:
    case 6:
    case 9:
    case 15:
    case 16: map[0] = 3, map[1] = 4, map[2] = 5, map[3] = 2, map[4] = 1; break;
    case 7: map[0] = 2, map[1] = 3, map[2] = 4, map[3] = 5, map[4] = 1; break;
    default: break;
  }
  if (type >= 35) {
    t.Conv = row(1);
    t.Rad = row(2);
    t.Heat = row(3);
    put_variant(run, t);
    add_bytes(run.mhdr.l.lchoff, run.out_long ? 122 : 86);
  } else {
    e.Xgrav = row(map[0]);
    e.Ygrav = row(map[1]);
    e.Zgrav = row(map[2]);
    e.Therm = row(map[3]);
    e.Press = row(map[4]);
    if (type == 3 || type == 4) e.flags = static_cast<std::int16_t>(e.npar[4]);
    put_variant(run, e);
    add_bytes(run.mhdr.l.lchoff, run.out_long ? 154 : 118);
  }
}

void do1arr(Run& run, std::int32_t nitems, std::int16_t nbytes) {
  if (!run.out_long && (nitems < 0 || nitems > 65535)) short_limit(run, "array items", nitems);
  if (run.out_long) {
    put_record(run, LONG_FARRAY_HDR{nitems, nbytes});
    add_bytes(run.mhdr.l.lchoff, 8);
  } else {
    put_record(run, SHORT_FARRAY_HDR{static_cast<std::uint16_t>(nitems), nbytes});
    add_bytes(run.mhdr.l.lchoff, 4);
  }
}

void doarr(Run& run, std::int16_t nmat, std::uint32_t ntemp) {
  const auto& np = run.elfr.l.npar;
  // Table counts go out whole: with the standard buffer they always fit 16 bits.
  auto p = [&](int k) { return np[static_cast<std::size_t>(k)]; };
  const auto nt = static_cast<std::int32_t>(ntemp);
  const std::int16_t axis = run.out_long ? 12 : 6;
  const auto lam = static_cast<std::int16_t>(10 * ntemp + 6);
  switch (run.ghdr.l.type) {
    case 1: do1arr(run, nmat, 16); break;
    case 2:
      do1arr(run, nmat, 28);
      do1arr(run, p(2), 32);
      do1arr(run, p(3), 48);
      do1arr(run, p(5), 34);
      break;
    case 3:
    case 4: do1arr(run, nmat, 12), do1arr(run, nt, 44); break;
    case 5:
    case 9: do1arr(run, nmat, 20), do1arr(run, nt, 12); break;
    case 6: do1arr(run, nmat, 40); break;
    case 8: do1arr(run, 0, 0); break;
    case 14: do1arr(run, nmat, 4); break;
    case 15: do1arr(run, nmat, 60), do1arr(run, p(3), lam); break;
    case 16: do1arr(run, nmat, 76), do1arr(run, p(3), lam); break;
    case 38:
    case 48: do1arr(run, nmat, 16), do1arr(run, nt, 20), do1arr(run, p(4), axis), do1arr(run, p(9), 24); break;
    case 39:
    case 49: do1arr(run, nmat, 16), do1arr(run, nt, 20), do1arr(run, p(4), axis); break;
    case 40:
    case 50: do1arr(run, nmat, 16), do1arr(run, nt, 20); break;
    default: break;
  }
}

void wmat(MatCtx& c) {
  if (!line_tables(c) && !solid_tables(c)) field_tables(c);
}

}  // namespace pngen
