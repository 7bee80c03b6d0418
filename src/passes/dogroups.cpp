// The element group pass: control cards, the element type table and the
// group header values.
#include "cards/card_place.h"
#include "cards/card_readers.h"
#include "run/console.h"
#include "passes/groups.h"
#include "passes/passes.h"

namespace pngen {

GroupPlan plan_group(const std::array<std::int32_t, 18>& npar, bool out_long) {
  GroupPlan g;
  LONG_FGROUP_HDR& h = g.hdr;
  const std::int32_t type = npar[0];
  h.type = type;
  h.nele = npar[1];
  h.fixlen = out_long ? 154 : 118;
  const std::int32_t telfix = out_long ? 122 : 86;
  // Counts as the 16-bit values the tables are laid out by; products in 64 bits.
  const std::int64_t m = static_cast<std::int16_t>(npar[2]);
  const std::int64_t half_m = static_cast<std::int16_t>(npar[2] >> 1);
  const std::int64_t nele16 = static_cast<std::int16_t>(npar[1]);
  const std::int64_t p3 = npar[3], p4 = npar[4], p5 = npar[5], p9 = npar[9];
  const std::int16_t sub = static_cast<std::int16_t>(npar[4]);
  const std::int64_t w = out_long ? 12 : 6;
  g.nmat = static_cast<std::int16_t>(m);
  g.nmat_card = npar[2];
  g.known = true;
  std::int64_t fixed = 0, n1 = 0, n2 = 0;
  auto set = [&](std::int32_t narray, std::int32_t lsize, std::int32_t ssize, std::int32_t numnode) {
    h.narray = narray;
    h.proplen = out_long ? lsize : ssize;
    h.numnode = numnode;
  };
  // Offsets of the tables of 16-bit counters behind per-material values.
  auto tables = [&](int per_material) {
    n1 = per_material * m;
    n2 = half_m + per_material * m + 1;
  };
  switch (type) {
    case 1: g.name = "3-D Truss"; set(1, 14, 10, 2); fixed = 16 * m; break;
    case 2:
      g.name = "3-D Beam";
      set(4, 50, 44, 2);
      fixed = 32 * std::int64_t{npar[2]} + 48 * p3 + 28 * p4 + 34 * p5;
      g.nmat = static_cast<std::int16_t>(npar[4]);
      g.nmat_card = npar[4];
      break;
    case 3: g.name = "3-D Membrane"; set(2, 34, 26, 4); fixed = 12 * m; tables(2); break;
    case 4:
      if (sub == 0) g.name = "2-D axisymmetric - elasticity";
      else if (sub == 1) g.name = "2-D plane-strain - elasticity";
      else if (sub == 2) g.name = "2-D plane-nmat * stress - elasticity";
      else g.known = false;
      set(2, 34, 26, 4);
      fixed = 12 * m;
      tables(2);
      break;
    case 5: g.name = "3-D Brick"; set(2, 48, 32, 8); fixed = 20 * m; break;
    case 6: g.name = "3-D Plate/Shell"; set(1, 38, 28, 5); fixed = 40 * m; break;
    case 7: g.name = "3-D boundary"; set(0, 34, 24, 5); break;
    case 8: g.name = "3-D 21-node brick"; set(1, 0, 0, 8); break;
    case 9: g.name = "3-D Tetra"; set(2, 56, 36, 10); fixed = 20 * m; break;
    case 10: g.name = "3-D Stiffness matrix"; set(0, 0, 0, 0); break;
    case 12: g.name = "3-D Pipe"; set(0, 0, 0, 0);
      g.nmat = static_cast<std::int16_t>(npar[4]), g.nmat_card = npar[4];
      break;
    case 13: g.name = "3-D Rigid element"; set(0, 14, 8, 2); n1 = nele16; break;
    case 14: g.name = "3-D Gap element"; set(1, 16, 12, 2); fixed = 4 * m; n1 = m; break;
    case 15: g.name = "Type 15 thin composite element"; set(2, 40, 28, 4); fixed = 60 * m; break;
    case 16: g.name = "Type 16 Thick sandwich composite element"; set(2, 40, 28, 4); fixed = 76 * m; break;
    case 35:
    case 45:
      g.name = type == 35 ? "Thermal boundary" : "Voltage boundary";
      h.fixlen = telfix;
      set(0, 12, 10, 1);
      break;
    case 38:
    case 48:
      g.name = type == 38 ? "3-D Thermal tetrahedron" : "3-D Electrostat tetrahedron";
      h.fixlen = telfix;
      set(4, 58, 38, 10);
      fixed = 16 * m + w * p4 + 24 * p9;
      tables(3);
      break;
    case 39:
    case 49:
      g.name = type == 39 ? "3-D Thermal brick" : "3-D Electrostat brick";
      h.fixlen = telfix;
      set(3, 62, 46, 8);
      fixed = 16 * m + w * p4;
      tables(3);
      break;
    case 40:
    case 50: {
      const bool thermal = type == 40;
      if (sub == 0) g.name = thermal ? "2-D axisymmetric - thermal" : "2-D axisymmetric - electrostat";
      else if (sub == 1) g.name = thermal ? "2-D planar - thermal" : "2-D planar - electrostat";
      else g.known = false;
      h.fixlen = telfix;
      set(2, 44, 36, 4);
      fixed = 16 * m;
      tables(3);
      break;
    }
    default: g.known = false; break;
  }
  // Units of 4 bytes; whether the tables fit is checked before they are read.
  g.n1 = static_cast<std::int32_t>(n1 * 4);
  g.n2 = static_cast<std::int32_t>(n2 * 4);
  if (!g.known) g.name = "Unknown element, program aborted";
  const std::int32_t ghsize = out_long ? 32 : 16;
  h.arrayoff = h.fixlen + ghsize;
  h.propoff = static_cast<std::int32_t>(fixed + h.arrayoff + h.narray * (out_long ? 8 : 4));
  return g;
}

namespace {

/// Negative counts of the control card would drive the loops and sizes of
/// the group's cards; each ends the run, in the order the cards use them.
void check_counts(Run& run, const GroupPlan& g) {
  const auto& np = run.elfr.l.npar;
  const std::int32_t type = np[0];
  auto need = [&](const char* name, std::size_t k) {
    const std::int32_t v = np[k];
    if (v < 0) input_error_at(run, k, "Negative count (%s = %ld)", name, static_cast<long>(v));
  };
  const std::size_t nmat_at = type == 2 || type == 12 ? 4 : 2;
  if (type != 8) need("nele", 1);
  switch (type) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 9: case 12: case 14: case 15: case 16:
    case 38: case 39: case 40: case 48: case 49: case 50:
      need("nmat", nmat_at);
      // The material count is 16-bit in both variants; a wrapped count would
      // read the following cards as the wrong cards.
      if (g.nmat_card > 32767)
        input_error_at(run, nmat_at, "Number of materials (nmat = %ld) exceeds 32767", static_cast<long>(g.nmat_card));
      break;
    default: break;
  }
  switch (type) {
    case 2: need("npar[2]", 2), need("npar[3]", 3), need("npar[5]", 5); break;
    case 5: case 9: case 15: case 16: need("npar[3]", 3); break;
    case 12: need("npar[2]", 2), need("npar[4]", 4); break;
    case 38: case 48: need("npar[4]", 4), need("npar[9]", 9); break;
    case 39: case 49: need("npar[4]", 4); break;
    default: break;
  }
}

}  // namespace

void dogroups(Run& run) {
  say(run, "** Element data input ...\n\n");
  std::int16_t grarr[51] = {};
  LONG_MAIN_HDR& mh = run.mhdr.l;
  for (std::int32_t i = 0; i < mh.ngroups; ++i) {
    auto& npar = run.elfr.l.npar;
    start_section(run);
    set_group(run, i + 1, nullptr);
    if (run.in_long) {
      char nparline[81];
      npar.fill(0);
      read_free_card(run, kControlFree, nparline);
      FreeScan sc(run, nparline);
      for (auto& v : npar) sc.ld(v);
    } else {
      for_fscanf(run, kControlCard, std::span<std::int32_t>(npar));
    }
    run.telf.l.npar = npar;

    GroupPlan g = plan_group(npar, run.out_long != 0);
    run.ghdr.l = g.hdr;
    const std::int32_t type = g.hdr.type;
    if (type >= 0 && type <= 50) ++grarr[type];

    say(run, "   Element type       = %5ld (%s)\n   Number of elements = %5ld\n", static_cast<long>(type), g.name,
        static_cast<long>(g.hdr.nele));
    bool error = !g.known;
    if (error) {
      const bool sub = type == 4 || type == 40 || type == 50;
      point_value(run, sub ? 4 : 0, sub ? ": not a sub-type of this element type" : ": not an element type code");
    }
    if (g.known) set_group(run, i + 1, g.name);
    if (!run.out_long && g.hdr.nele > 65535) {
      say(run, "\nNumber of elements %d inconsistent with short file format\n\n", static_cast<int>(g.hdr.nele));
      short_limit_hint(run, "elements in a group", 65535);
      point_value(run, 1);
      error = true;
    }
    if (error) quit(run, 2);
    check_counts(run, g);

    reading(run, "material, table or factor card");
    domat(run, g.nmat, g.n1, g.n2);
    reading(run, "element card");
    doprop(run, run.ghdr.l.nele, g.n1);
    say(run, "\n");
  }
  set_group(run, 0, nullptr);

  const std::int32_t n = mh.ngroups;
  auto g = [&](int t) { return static_cast<std::int32_t>(grarr[t]); };
  if (g(40) + g(35) == n || g(50) + g(45) == n || (g(4) != 0 && g(4) + g(7) + g(14) == n)) mh.dview = 5;
  const std::int16_t ndyn = mh.ndyn;
  if (ndyn == 10 || ndyn == 11 || ndyn == 40 || ndyn == 41)
    mh.bcmask = 47;
  else if (g(4) != 0 && g(4) + g(7) + g(14) == n)
    mh.bcmask = 24;
  else if ((g(1) != 0 || g(3) != 0 || g(5) != 0 || g(9) != 0) && g(1) + g(3) + g(5) + g(7) + g(9) + g(14) == n)
    mh.bcmask = 56;
}

}  // namespace pngen
