// The load checks: load cases without loads, loads on nodes no element
// uses, on restrained directions or on directions the model does not have;
// and the sums of each load case for the summary.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "pnmodel/lint/check.h"

namespace pngen::pnmodel::checks {

namespace {

/// Calls f(k, load) for every load k (0-based) of load case c (0-based) on a node of the
/// model, in file order. The faults of the load section are the structure check's.
template <class F>
void each_load_of(const ModelState& m, std::int64_t c, F&& f) {
  const std::size_t csize = variant_size<FLCASE_pair>(m.lng());
  const std::size_t lsize = variant_size<LCFM_pair>(m.lng());
  const LONG_FLCASE lc =
      decode_long<FLCASE_pair>(m.b + m.m.lcase_offset + static_cast<std::size_t>(c) * csize, m.lng());
  std::int64_t off = lc.offset, cnt = lc.number;
  if (off < 0 || cnt < 0 || off > m.m.nfmlc || cnt > m.m.nfmlc - off) cnt = 0;
  for (std::int64_t k = off; k < off + cnt; ++k) {
    const LONG_LCFM l = decode_long<LCFM_pair>(m.b + m.m.lcfm_offset + static_cast<std::size_t>(k) * lsize, m.lng());
    if (m.valid(l.node)) f(k, l);
  }
}

/// Calls f(c, k, load) for the loads of every load case in turn.
template <class F>
void each_load(const ModelState& m, F&& f) {
  for (std::int64_t c = 0; c < m.m.nlcase; ++c)
    each_load_of(m, c, [&](std::int64_t k, const LONG_LCFM& l) { f(c, k, l); });
}

/// Thermal and electrostatic analyses: their loads are not forces.
bool field_analysis(const ModelState& m) {
  const std::int32_t ndyn = m.hdr.ndyn;
  return ndyn == 10 || ndyn == 11 || ndyn == 40 || ndyn == 41;
}

/// What the findings about a load add for an analysis whose load cards may hold masses.
std::string mass_note(const ModelState& m) {
  return m.hdr.ndyn != 0 && !field_analysis(m)
             ? " (with analysis code " + std::to_string(m.hdr.ndyn) + " the load cards may hold masses)"
             : "";
}

/// Where load k (0-based) stands in the file.
std::uint64_t load_at(const ModelState& m, std::int64_t k) {
  return m.m.lcfm_offset + static_cast<std::uint64_t>(k) * variant_size<LCFM_pair>(m.lng());
}

std::string who(std::int64_t c, std::int64_t k, const LONG_LCFM& l) {
  return "load " + std::to_string(k + 1) + " of load case " + std::to_string(c + 1) + " on node " +
         std::to_string(l.node);
}

/// The directions a load acts in, in the frame of the model's directions.
std::uint8_t directions_of(const ModelState& m, const LONG_LCFM& l) {
  const Vec3 fm = m.mapped({l.fvec.x, l.fvec.y, l.fvec.z});
  const double v[6] = {fm.x, fm.y, fm.z, l.mvec.x, l.mvec.y, l.mvec.z};
  std::uint8_t on = 0;
  for (int d = 0; d < 6; ++d)
    if (v[d] != 0) on |= dof_bit(d);
  return on;
}

}  // namespace

void sum_cases(ModelState& m) {
  std::vector<std::int64_t> loaded;
  for (std::int64_t c = 0; c < m.m.nlcase; ++c) {
    CaseSummary cs;
    cs.lcase = static_cast<int>(c + 1);
    loaded.clear();
    each_load_of(m, c, [&](std::int64_t, const LONG_LCFM& l) {
      const Vec3 f{l.fvec.x, l.fvec.y, l.fvec.z}, mo{l.mvec.x, l.mvec.y, l.mvec.z};
      const Vec3 pm = cross(m.at(l.node), f) + mo;
      cs.force[0] += f.x, cs.force[1] += f.y, cs.force[2] += f.z;
      cs.moment[0] += pm.x, cs.moment[1] += pm.y, cs.moment[2] += pm.z;
      loaded.push_back(l.node);
    });
    std::sort(loaded.begin(), loaded.end());
    cs.loaded_nodes = std::unique(loaded.begin(), loaded.end()) - loaded.begin();
    m.rep.cases.push_back(cs);
  }
}

void empty_load_case(const CheckInfo& c, ModelScope& s) {
  const ModelState& m = s.m;
  const std::size_t csize = variant_size<FLCASE_pair>(m.lng());
  for (std::int64_t k = 0; k < m.m.nlcase; ++k) {
    const std::size_t at = m.m.lcase_offset + static_cast<std::size_t>(k) * csize;
    const LONG_FLCASE lc = decode_long<FLCASE_pair>(m.b + at, m.lng());
    // The element loads (self weight, pressure, temperature) of a case come through its multipliers.
    bool element_loads = false;
    for (const float e : lc.elm) element_loads = element_loads || e != 0;
    if (lc.number == 0 && !element_loads)
      s.add_at(at, c, {},
               "load case " + std::to_string(k + 1) +
                   " has no load: no nodal load, and its element load multipliers are all 0");
  }
}

void load_unused_node(const CheckInfo& c, ModelScope& s) {
  const std::string mass = mass_note(s.m);
  each_load(s.m, [&](std::int64_t lc, std::int64_t k, const LONG_LCFM& l) {
    if (!(s.m.flags(l.node) & kUsed))
      s.add_at(load_at(s.m, k), c, {l.node},
               who(lc, k, l) + ": no element uses the node, so the load reaches nothing" + mass);
  });
}

void load_no_dof(const CheckInfo& c, ModelScope& s) {
  const ModelState& m = s.m;
  if (field_analysis(m)) return;
  const std::string mass = mass_note(m);
  each_load(m, [&](std::int64_t lc, std::int64_t k, const LONG_LCFM& l) {
    const std::uint8_t nodof = static_cast<std::uint8_t>(directions_of(m, l) & ~m.dofs);
    if (nodof)
      s.add_at(load_at(m, k), c, {l.node},
               who(lc, k, l) + ": the model has no degree of freedom in " + dof_names(nodof) + " (its directions are " +
                   dof_names(m.dofs) + ")" + m.axes_note + mass);
  });
}

void load_restrained(const CheckInfo& c, ModelScope& s) {
  const ModelState& m = s.m;
  if (field_analysis(m)) return;
  const std::string mass = mass_note(m);
  each_load(m, [&](std::int64_t lc, std::int64_t k, const LONG_LCFM& l) {
    const std::uint8_t held =
        static_cast<std::uint8_t>(directions_of(m, l) & m.dofs & m.bc[static_cast<std::size_t>(l.node - 1)]);
    if (held)
      s.add_at(
          load_at(m, k), c, {l.node},
          who(lc, k, l) + ": the node is restrained in " + dof_names(held) + ", where the load does nothing" + mass);
  });
}

}  // namespace pngen::pnmodel::checks
