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
  h.type = npar[0];
  h.nele = npar[1];
  h.fixlen = static_cast<std::int32_t>(variant_size<ELFACTOR_pair>(out_long));
  g.nmat = static_cast<std::int16_t>(npar[2]);
  g.nmat_card = npar[2];
  const ElementType* t = element_type(npar[0]);
  std::int64_t fixed = 0, n1 = 0, n2 = 0;
  if (t) {
    g.type = t;
    const std::int16_t sub = static_cast<std::int16_t>(npar[4]);
    g.known = t->knows_subtype(sub);
    if (g.known) g.name = t->name(sub);
    h.fixlen = static_cast<std::int32_t>(factor_record_size(t->factor, out_long));
    h.narray = t->narray;
    h.proplen = static_cast<std::int32_t>(element_record_size(t->element, out_long));
    h.numnode = t->numnode;
    if (t->materials == MaterialsFrom::Npar4) {
      g.nmat = static_cast<std::int16_t>(npar[4]);
      g.nmat_card = npar[4];
    }
    // The fixed part of propoff: the arrays of fixed-size items whose count
    // the control card gives. The beam's material records count npar[4]
    // whole here, as its table of sizes does. Products in 64 bits.
    for (const PropertyArray& a : t->property_arrays()) {
      const std::int64_t size = item_size(a.item, out_long);
      if (size <= 0) continue;
      if (a.count == CountFrom::Npar) fixed += size * npar[a.npar];
      if (a.count == CountFrom::Materials)
        fixed += size * (t->materials == MaterialsFrom::Npar4 ? std::int64_t{npar[4]} : std::int64_t{g.nmat});
    }
    // Counts as the 16-bit values the tables are laid out by.
    const std::int64_t m = static_cast<std::int16_t>(npar[2]);
    switch (t->tables) {
      case WorkTables::Counters:
        n1 = t->per_material * m;
        n2 = static_cast<std::int16_t>(npar[2] >> 1) + t->per_material * m + 1;
        break;
      case WorkTables::RigidNodes: n1 = static_cast<std::int16_t>(npar[1]); break;
      case WorkTables::Stiffness: n1 = m; break;
      case WorkTables::None: break;
    }
  }
  // Units of 4 bytes; whether the tables fit is checked before they are read.
  g.n1 = static_cast<std::int32_t>(n1 * 4);
  g.n2 = static_cast<std::int32_t>(n2 * 4);
  if (!g.known) g.name = "Unknown element, program aborted";
  h.arrayoff = h.fixlen + static_cast<std::int32_t>(variant_size<FGROUP_HDR_pair>(out_long));
  h.propoff = static_cast<std::int32_t>(fixed + h.arrayoff +
                                        h.narray * static_cast<std::int64_t>(variant_size<FARRAY_HDR_pair>(out_long)));
  return g;
}

namespace {

/// Negative counts of the control card would drive the loops and sizes of
/// the group's cards; each ends the run, in the order the cards use them.
void check_counts(Run& run, const GroupPlan& g) {
  const auto& np = run.elfr.l.npar;
  auto need = [&](const char* name, std::size_t k) {
    const std::int32_t v = np[k];
    if (v < 0) input_error_at(run, k, "Negative count (%s = %ld)", name, static_cast<long>(v));
  };
  if (g.type->cards) need("nele", 1);
  if (g.type->materials != MaterialsFrom::None) {
    const std::size_t nmat_at = g.type->materials == MaterialsFrom::Npar4 ? 4 : 2;
    need("nmat", nmat_at);
    // The material count is 16-bit in both variants; a wrapped count would
    // read the following cards as the wrong cards.
    if (g.nmat_card > 32767)
      input_error_at(run, nmat_at, "Number of materials (nmat = %ld) exceeds 32767", static_cast<long>(g.nmat_card));
  }
  static constexpr const char* kNames[] = {"npar[0]", "npar[1]", "npar[2]", "npar[3]", "npar[4]",
                                           "npar[5]", "npar[6]", "npar[7]", "npar[8]", "npar[9]"};
  for (std::int8_t k : g.type->loop_counts)
    if (k >= 0) need(kNames[k], static_cast<std::size_t>(k));
}

}  // namespace

void dogroups(Run& run) {
  say(run, "** Element data input ...\n\n");
  // The kinds of model every group so far stands in, and those a group leads.
  std::uint8_t kinds = 0xff, led = 0;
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
    run.place.group_line = run.inpln;
    run.group.control = keep_line(run);

    GroupPlan g = plan_group(npar, run.out_long != 0);
    run.ghdr.l = g.hdr;
    if (run.trace) run.trace->groups.push_back({run.inpln, g.hdr.type, g.name, {}});
    const std::int32_t type = g.hdr.type;

    say(run, "   Element type       = %5ld (%s)\n   Number of elements = %5ld\n", static_cast<long>(type), g.name,
        static_cast<long>(g.hdr.nele));
    bool error = !g.known;
    if (error) {
      // A known code whose row did not take the sub-type.
      const bool sub = g.type != nullptr;
      open_finding(run, Severity::error, "unknown-element", "Unknown element, program aborted");
      point_value(run, sub ? 4 : 0, sub ? ": not a sub-type of this element type" : ": not an element type code");
    }
    if (g.known) set_group(run, i + 1, g.name);
    if (!run.out_long && g.hdr.nele > 65535) {
      say(run, "\nNumber of elements %d inconsistent with short file format\n\n", static_cast<int>(g.hdr.nele));
      short_limit_hint(run, "elements in a group", 65535);
      open_finding(run, Severity::error, "short-limit",
                   "Number of elements " + std::to_string(g.hdr.nele) + " inconsistent with short file format");
      point_value(run, 1);
      error = true;
    }
    if (error) quit(run, 2);
    check_counts(run, g);
    // The factor record of a SHORT file keeps the control card's values in 16 bits.
    for (std::size_t k = 0; k < npar.size() && !run.out_long; ++k)
      if (npar[k] < -32768 || npar[k] > 65535)
        short_misfit_stop(run, {"npar[" + std::to_string(k) + "]", npar[k], 65535});
    kinds &= g.type->kinds;
    if (g.type->leads) led |= g.type->kinds;

    domat(run, g.nmat, g.n1, g.n2);
    doprop(run, run.ghdr.l.nele, g.n1);
    say(run, "\n");
  }
  set_group(run, 0, nullptr);

  // A model with no groups stands in every kind that needs no lead.
  auto is = [&](std::uint8_t k) { return (kinds & k) != 0 && ((k & model_kind::need_lead) == 0 || (led & k) != 0); };
  if (is(model_kind::thermal_plane) || is(model_kind::field_plane) || is(model_kind::elastic_plane)) mh.dview = 5;
  const std::int16_t ndyn = mh.ndyn;
  if (ndyn == 10 || ndyn == 11 || ndyn == 40 || ndyn == 41)
    mh.bcmask = 47;
  else if (is(model_kind::elastic_plane))
    mh.bcmask = 24;
  else if (is(model_kind::translational))
    mh.bcmask = 56;
}

}  // namespace pngen
