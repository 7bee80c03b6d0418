// The front part of each group: the group header, the element factor record,
// the property array headers and the material records.
#include <cmath>

#include "cards/card_place.h"
#include "passes/element_cards.h"

namespace pngen {

namespace {

/// A count that a SHORT file cannot hold; only a large work buffer meets one.
/// `control` >= 0: the value of the group's control card whose count made
/// it, pointed at there instead of at the current card.
void short_limit(Run& run, const char* what, std::int64_t n, int control = -1) {
  say(run, "\nNumber of %s %lld inconsistent with short file format\n\n", what, static_cast<long long>(n));
  short_limit_hint(run, what, 65535);
  open_finding(run, Severity::error, "short-limit",
               "Number of " + std::string(what) + " " + std::to_string(n) + " inconsistent with short file format");
  if (control >= 0)
    point_kept(run, run.group.control, run.in_long ? kControlFree : kControlCard, static_cast<std::size_t>(control),
               ": the count that makes the tables in front of the element records this large");
  else
    point(run, "");
  quit(run, 2);
}

/// The value of the control card whose count takes the most bytes of the
/// tables in front of the element records: a count of fixed-size items, or
/// the material count, which the tables of varying size follow.
int largest_table_count(const Run& run) {
  const ElementType* t = element_type(run.ghdr.l.type);
  const int nmat_at = t && t->materials == MaterialsFrom::Npar4 ? 4 : 2;
  if (!t) return nmat_at;
  const auto& np = run.elfr.l.npar;
  int best = nmat_at;
  std::int64_t most = -1;
  for (const PropertyArray& a : t->property_arrays()) {
    const std::int64_t size = item_size(a.item, run.out_long != 0);
    const int k = a.count == CountFrom::Npar ? a.npar : a.count == CountFrom::Materials ? nmat_at : -1;
    if (k < 0 || size <= 0) continue;
    const std::int64_t bytes = size * np[static_cast<std::size_t>(k)];
    if (bytes > most) most = bytes, best = k;
  }
  return best;
}

}  // namespace

void wtms(Run& run, float& wt, float& ro, float grav) {
  constexpr double kGiven = 1.1e-25;
  if (wt > kGiven) {
    const float old = ro;
    ro = wt / grav;
    if (old > kGiven && 0.01 * ro < std::fabs(static_cast<double>(ro) - static_cast<double>(old))) {
      say(run, "   WT density not consistent with mass density, using WTDEN.\n");
      open_finding(run, Severity::warning, "density", "WT density not consistent with mass density, using WTDEN.");
      point_named(run, "weight density", ": kept; the mass density beside it does not agree");
    }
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

  GroupCards c{run, nmat, n1, n2};
  c.amax = static_cast<std::uint32_t>(std::max<std::int64_t>(0, (std::int64_t{run.memsize} - n2) / 4 - 1));
  c.imax = static_cast<std::uint32_t>(std::max<std::int64_t>(0, (std::int64_t{run.memsize} - n1) / 2 - 1));
  run.group.nmat = nmat;
  run.group.ia2.clear();

  const std::int32_t type = run.ghdr.l.type;
  const TypeHandlers* h = handlers_of(type);
  if (h && h->materials) h->materials(c);

  const std::int32_t nele = run.ghdr.l.nele;
  if (element_type(type) && element_type(type)->links) run.ghdr.l.nele = c.nrgel;
  if (!run.out_long) {
    if (run.ghdr.l.nele > 65535) short_limit(run, "rigid element records", run.ghdr.l.nele);
    if (run.ghdr.l.propoff > 65535)
      short_limit(run, "bytes in front of the element records", run.ghdr.l.propoff, largest_table_count(run));
  }
  put_variant(run, run.ghdr.l);
  run.ghdr.l.nele = nele;

  doelfac(run, c.elfac);
  doarr(run, nmat, c.ntemp);
  c.jm = 0;
  c.jwt = 0;
  wmat(c);
  add_bytes(run.mhdr.l.lchoff, variant_size<FGROUP_HDR_pair>(run.out_long != 0));
}

void doelfac(Run& run, const float (&elfac)[5][4]) {
  LONG_ELFACTOR& e = run.elfr.l;
  LONG_TELFACTOR& t = run.telf.l;
  e.flags = 0;
  t.flags = 0;
  const ElementType* type = element_type(run.ghdr.l.type);
  // Rows of the factor table into the fields, 0 for a field of zeros.
  const std::array<std::int8_t, 5> rows = type ? type->factor_rows : std::array<std::int8_t, 5>{1, 2, 3, 4, 5};
  auto row = [&](int k) {
    const int r = rows[static_cast<std::size_t>(k)];
    factor4 f{};
    if (r > 0)
      for (int c = 0; c < 4; ++c) f[static_cast<std::size_t>(c)] = elfac[r - 1][c];
    return f;
  };
  if (type && type->factor == FactorRecord::Thermal) {
    t.Conv = row(0);
    t.Rad = row(1);
    t.Heat = row(2);
    put_variant(run, t);
    add_bytes(run.mhdr.l.lchoff, variant_size<TELFACTOR_pair>(run.out_long != 0));
  } else {
    e.Xgrav = row(0);
    e.Ygrav = row(1);
    e.Zgrav = row(2);
    e.Therm = row(3);
    e.Press = row(4);
    if (type && type->flags_subtype) e.flags = static_cast<std::int16_t>(e.npar[4]);
    put_variant(run, e);
    add_bytes(run.mhdr.l.lchoff, variant_size<ELFACTOR_pair>(run.out_long != 0));
  }
}

void do1arr(Run& run, std::int32_t nitems, std::int16_t nbytes) {
  if (!run.out_long && (nitems < 0 || nitems > 65535)) short_limit(run, "array items", nitems);
  if (run.out_long) {
    put_record(run, LONG_FARRAY_HDR{nitems, nbytes});
  } else {
    put_record(run, SHORT_FARRAY_HDR{static_cast<std::uint16_t>(nitems), nbytes});
  }
  add_bytes(run.mhdr.l.lchoff, variant_size<FARRAY_HDR_pair>(run.out_long != 0));
}

void doarr(Run& run, std::int16_t nmat, std::uint32_t ntemp) {
  const ElementType* type = element_type(run.ghdr.l.type);
  if (!type) return;
  const auto& np = run.elfr.l.npar;
  // Table counts go out whole: with the standard buffer they always fit 16 bits.
  for (const PropertyArray& a : type->property_arrays()) {
    std::int32_t nitems = 0;
    switch (a.count) {
      case CountFrom::None: break;
      case CountFrom::Materials: nitems = nmat; break;
      case CountFrom::Npar: nitems = np[a.npar]; break;
      case CountFrom::Tables: nitems = static_cast<std::int32_t>(ntemp); break;
    }
    // A laminate holds as many layers as the group's largest one.
    const std::int64_t size =
        a.item == ItemRecord::Laminate ? laminate_size(ntemp) : item_size(a.item, run.out_long != 0);
    do1arr(run, nitems, static_cast<std::int16_t>(size));
  }
}

void wmat(GroupCards& c) {
  const TypeHandlers* h = handlers_of(c.type());
  if (h && h->tables) h->tables(c);
}

}  // namespace pngen
