// The material checks. Each item record of the property arrays has its row
// in one table keyed on the record, which gives the values of its items that
// the checks look at (moduli, Poisson's ratios, densities, section values);
// the checks go over those values. A record that has no values to check
// says so in its row: a new record without a row fails to build. Here too
// the numbers the elements refer to their group's records by.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "pnmodel/lint/check.h"

namespace pngen::pnmodel::checks {

namespace {

/// Reads the values of one group's property records, array by array.
struct ValueReader {
  const ModelState& m;
  const Group& g;
  std::vector<Property>& out;
  std::vector<TY3_MAT> heads;  ///< the material heads of the temperature points that follow them
  bool et = false;             ///< the thickness-direction modulus is needed (not in plane stress)

  /// Calls f(i, item) for the items (1-based) of array `a` when they are records R.
  template <class R, class F>
  void each(int a, F&& f) const {
    // A missing array, or one whose item size is not the wire size of R, gives no calls at all, so
    // a caller never sees items decoded with the wrong layout.
    const ArrayAt* x = g.array(a);
    if (!x || x->nbytes != static_cast<std::int64_t>(wire_size<R>())) return;
    // The index is 0-based for the offset into the array and handed on 1-based, since it goes
    // straight into the names of the findings.
    for (std::int64_t i = 0; i < x->count; ++i)
      f(i + 1, decode<R>(m.b + x->first + static_cast<std::size_t>(i) * wire_size<R>()));
  }
  // What `v`, `a` and `b` hold depends on the kind: BeamPoisson leaves `v` at 0 and gives E and G,
  // Consistency gives G with E and nu, MembraneDet gives C12 with C11 and C22. Each reader here
  // and the check that takes the kind apart have to agree on that order.
  void put(Property::Kind k, const std::string& who, std::string name, double v, double a = 0, double b = 0) {
    // The bit that used() compares with what the group's type takes. Kinds not named here, such as
    // Consistency, MembraneDet and LayerMaterial, fall through to `modulus`; their checks don't
    // ask used(), so the bit has no effect on them.
    const std::uint8_t use = k == Property::Density                                ? material_use::density
                             : k == Property::Section || k == Property::ShearAreas ? material_use::section
                             : k == Property::Poisson || k == Property::OrthoPoisson || k == Property::BeamPoisson
                                 ? material_use::poisson
                                 : material_use::modulus;
    out.push_back({k, who, std::move(name), v, a, b, use});
  }
  /// A shear modulus given on its own.
  void put_shear(const std::string& who, std::string name, double v) {
    // Kept as a Modulus so that modulus() asks for a value above 0, but with the `shear` bit of
    // its own: a type that takes no G is then not blamed for a G of 0.
    out.push_back({Property::Modulus, who, std::move(name), v, 0, 0, material_use::shear});
  }
  static std::string mat(std::int64_t i) { return "material " + std::to_string(i); }
  /// "material 2, temperature point 1 (70)" for the i-th temperature record of a group.
  std::string point_of(std::int64_t i, float temp) const {
    // ITC counts the points that stand before a material's own. With ITC 3 and NTC 2, records 4
    // and 5 are the material's points 1 and 2. A record that no head covers is named by its place
    // in the array alone.
    for (std::size_t k = 0; k < heads.size(); ++k)
      if (i > heads[k].ITC && i <= heads[k].ITC + heads[k].NTC)
        return "material " + std::to_string(k + 1) + ", temperature point " + std::to_string(i - heads[k].ITC) + " (" +
               fmt(temp) + ")";
    return "temperature point " + std::to_string(i) + " (" + fmt(temp) + ")";
  }
};

// ---- the values of each record ---------------------------------------------------

void ty1_mat(ValueReader& in, int a) {
  in.each<TY1_MAT>(a, [&](std::int64_t i, const TY1_MAT& r) {
    in.put(Property::Modulus, in.mat(i), "E", r.E);
    in.put(Property::Density, in.mat(i), "weight density", r.Wden);
    in.put(Property::Section, in.mat(i), "area", r.Area);
  });
}

void ty2_mat(ValueReader& in, int a) {
  in.each<TY2_MAT>(a, [&](std::int64_t i, const TY2_MAT& r) {
    in.put(Property::Modulus, in.mat(i), "E", r.E);
    in.put_shear(in.mat(i), "G", r.GN);
    in.put(Property::Density, in.mat(i), "weight density", r.Wden);
    // No ratio is stored in this record, so name and value stay empty and beam_poisson() derives
    // it from E and G.
    in.put(Property::BeamPoisson, in.mat(i), "", 0, r.E, r.GN);
  });
}

void ty2_gr1(ValueReader& in, int a) {
  in.each<TY2_GR1>(a, [&](std::int64_t i, const TY2_GR1& r) {
    const std::string who = "cross-section " + std::to_string(i);
    in.put(Property::Section, who, "area A1", r.A1);
    in.put(Property::Section, who, "torsion constant T1", r.T1);
    in.put(Property::Section, who, "moment of inertia I2", r.I2);
    in.put(Property::Section, who, "moment of inertia I3", r.I3);
    // The shear areas go as one pair of their own kind because 0 is allowed for them, while the
    // Section values above must be greater than 0.
    in.put(Property::ShearAreas, who, "", 0, r.S2, r.S3);
  });
}

void ty3_mat(ValueReader& in, int a) {
  // Starts the heads afresh for the temperature points. This array has to be read before the one
  // with the points, or point_of() can't name the material and ty3_temp() finds no densities to
  // give.
  in.heads.clear();
  in.each<TY3_MAT>(a, [&](std::int64_t, const TY3_MAT& r) { in.heads.push_back(r); });
}

void ty3_temp(ValueReader& in, int a) {
  const bool across = in.g.row->across;
  in.each<TY3_TEMP>(a, [&](std::int64_t i, const TY3_TEMP& r) {
    const std::string who = in.point_of(i, r.temp);
    in.put(Property::Modulus, who, "En", r.En);
    in.put(Property::Modulus, who, "Es", r.Es);
    // Et and the two ratios that involve it are given only when `et` is set; otherwise an unneeded
    // Et left at 0 would be reported as a bad modulus.
    if (in.et) in.put(Property::Modulus, who, "Et", r.Et);
    in.put_shear(who, "Gns", r.Gns);
    // The two moduli the ratio couples go along, since its bound is worked out from them.
    in.put(Property::OrthoPoisson, who, "Muns", r.Muns, r.En, r.Es);
    if (in.et) {
      in.put(Property::OrthoPoisson, who, "Munt", r.Munt, r.En, r.Et);
      in.put(Property::OrthoPoisson, who, "Must", r.Must, r.Es, r.Et);
    }
    // G = E / (2 (1 + nu)) holds for an isotropic material only, so the comparison is asked for
    // just where the moduli are exactly equal.
    if (r.En == r.Es && (!across || r.Es == r.Et)) in.put(Property::Consistency, who, "", r.Gns, r.En, r.Muns);
  });
  // The density belongs to the material head, not to its points, so it is given once per material
  // however many temperature points there are.
  for (std::size_t i = 0; i < in.heads.size(); ++i)
    in.put(Property::Density, in.mat(static_cast<std::int64_t>(i + 1)), "weight density", in.heads[i].Wden);
}

void ty5_mat(ValueReader& in, int a) {
  in.each<TY5_MAT>(a, [&](std::int64_t i, const TY5_MAT& r) {
    in.put(Property::Modulus, in.mat(i), "E", r.EE);
    in.put(Property::Poisson, in.mat(i), "Poisson's ratio", r.Mu);
    in.put(Property::Density, in.mat(i), "weight density", r.Wden);
    in.put_shear(in.mat(i), "G", r.Gn);
    in.put(Property::Consistency, in.mat(i), "", r.Gn, r.EE, r.Mu);
  });
}

void ty6_mat(ValueReader& in, int a) {
  in.each<TY6_MAT>(a, [&](std::int64_t i, const TY6_MAT& r) {
    in.put(Property::Density, in.mat(i), "weight density", r.Wden);
    in.put(Property::Modulus, in.mat(i), "C11", r.C11);
    in.put(Property::Modulus, in.mat(i), "C22", r.C22);
    in.put_shear(in.mat(i), "G", r.G);
    // C12 may have either sign, so it isn't given as a modulus; modulus() judges it together with
    // C11 and C22.
    in.put(Property::MembraneDet, in.mat(i), "", r.C12, r.C11, r.C22);
  });
}

void ty14_mat(ValueReader& in, int a) {
  in.each<TY14_MAT>(
      a, [&](std::int64_t i, const TY14_MAT& r) { in.put(Property::Section, in.mat(i), "gap stiffness", r.Stiff); });
}

/// The laminates of array `a`: layer thicknesses and material numbers.
void laminate(ValueReader& in, int a) {
  const ArrayAt* x = in.g.array(a);
  const std::int64_t nmat = in.g.material_count();
  constexpr auto head = static_cast<std::int64_t>(wire_size<TY15_LAMH>());
  constexpr auto layer = static_cast<std::int64_t>(wire_size<TY15_LAMREC>());
  // An item is a header followed by a whole number of layers. A size that leaves a remainder fits
  // no such layout, and the array is passed over. An item of just the header is accepted and has
  // room for no layer.
  if (!x || x->nbytes < head || (x->nbytes - head) % layer) return;
  const std::int64_t maxlam = (x->nbytes - head) / layer;
  for (std::int64_t i = 0; i < x->count; ++i) {
    const std::uint8_t* p = in.m.b + x->first + static_cast<std::size_t>(i * x->nbytes);
    const TY15_LAMH h = decode<TY15_LAMH>(p);
    // The layer count comes from the file, so it is also held to the room in the item: with room
    // for 4 layers and a count of 6, the loop stops after 4 and doesn't run into the next
    // laminate.
    for (std::int64_t k = 0; k < h.nlay && k < maxlam; ++k) {
      const TY15_LAMREC l = decode<TY15_LAMREC>(p + static_cast<std::size_t>(head + k * layer));
      const std::string who = "laminate " + std::to_string(i + 1) + ", layer " + std::to_string(k + 1);
      in.put(Property::Section, who, "thickness", l.thick);
      // The layer's material number and the group's number of materials travel together, so
      // layer_material_range() can compare them without the group.
      in.put(Property::LayerMaterial, who, "", l.matid, static_cast<double>(nmat));
    }
  }
}

void ty38_mat(ValueReader& in, int a) {
  in.heads.clear();
  in.each<TY38_MAT>(a, [&](std::int64_t i, const TY38_MAT& r) {
    // Recast as the head type that point_of() reads, so that both families of temperature points
    // share one lookup. Only ITC and NTC matter there; the density is given right below and not
    // taken from the heads later.
    in.heads.push_back({r.ITC, r.NTC, r.Wden, 0});
    in.put(Property::Density, in.mat(i), "weight density", r.Wden);
  });
}

void ty38_temp(ValueReader& in, int a) {
  const std::string q = std::string(" (") + in.g.row->field_modulus + ")";
  in.each<TY38_TEMP>(a, [&](std::int64_t i, const TY38_TEMP& r) {
    const std::string who = in.point_of(i, r.temp);
    in.put(Property::Modulus, who, "Ei" + q, r.Ei);
    in.put(Property::Modulus, who, "Ej" + q, r.Ej);
    in.put(Property::Modulus, who, "Ek" + q, r.Ek);
  });
}

void ty40_temp(ValueReader& in, int a) {
  in.each<TY40_TEMP>(a, [&](std::int64_t i, const TY40_TEMP& r) {
    const std::string who = in.point_of(i, r.temp);
    in.put(Property::Modulus, who, "En", r.En);
    in.put(Property::Modulus, who, "Es", r.Es);
  });
}

/// What the material checks make of one item record.
struct RecordChecks {
  ItemRecord item;
  /// Reads the values of array `a` of items of this record; null for a record with none.
  void (*values)(ValueReader&, int a);
  const char* none;  ///< why a record without `values` has none to check
};

constexpr const char* kNoSign = "carries no value with a sign to check";

/// Every item record, in the order of its enumeration.
constexpr RecordChecks kRecords[] = {
    {ItemRecord::Empty, nullptr, "holds no items"},
    {ItemRecord::TY1_MAT, &ty1_mat, nullptr},
    {ItemRecord::TY2_MAT, &ty2_mat, nullptr},
    {ItemRecord::TY2_GR1, &ty2_gr1, nullptr},
    {ItemRecord::TY2_GR2, nullptr, kNoSign},
    {ItemRecord::TY2_GR3, nullptr, kNoSign},
    {ItemRecord::TY3_MAT, &ty3_mat, nullptr},  // the heads the temperature points are read by
    {ItemRecord::TY3_TEMP, &ty3_temp, nullptr},
    {ItemRecord::TY5_MAT, &ty5_mat, nullptr},
    {ItemRecord::TY5_GR2, nullptr, kNoSign},
    {ItemRecord::TY6_MAT, &ty6_mat, nullptr},
    {ItemRecord::TY14_MAT, &ty14_mat, nullptr},
    {ItemRecord::TY15_MAT, nullptr, kNoSign},
    {ItemRecord::TY16_MAT, nullptr, kNoSign},
    {ItemRecord::Laminate, &laminate, nullptr},
    {ItemRecord::TY38_MAT, &ty38_mat, nullptr},
    {ItemRecord::TY38_TEMP, &ty38_temp, nullptr},
    {ItemRecord::TY40_TEMP, &ty40_temp, nullptr},
    {ItemRecord::TY38_MAXIS, nullptr, "material axes carry no value with a sign to check"},
    {ItemRecord::TY39_MAXIS, nullptr, "material axes carry no value with a sign to check"},
    {ItemRecord::TY38_MCOL, nullptr, "colours carry no value with a sign to check"},
};

// Evaluated at build time. group_properties() indexes the table by the enumeration's value, so a
// row out of place would read one record with another's function.
constexpr bool in_item_order() {
  for (std::size_t i = 0; i < std::size(kRecords); ++i) {
    if (static_cast<std::size_t>(kRecords[i].item) != i) return false;
    // The two tests are equal when both pointers are null or both are set; a row must have exactly
    // one of them.
    if ((kRecords[i].values == nullptr) == (kRecords[i].none == nullptr)) return false;
  }
  return true;
}
static_assert(in_item_order(), "one row per item record, in the order of ItemRecord, with its values or a reason");
// The order check alone would accept a table that ends early, so the length is compared as well.
static_assert(std::size(kRecords) == kItemRecordCount, "every item record has its row");

/// "material 3", "materials 3, 5 of 8 are" ...
std::string materials_phrase(const std::vector<std::int64_t>& unused, std::int64_t nmat) {
  return std::string(unused.size() == 1 ? "material " : "materials ") + list(unused) + " of " + std::to_string(nmat) +
         (unused.size() == 1 ? " is" : " are");
}

/// Whether the group's type takes the value: the others are not judged.
bool used(const GroupScope& s, const Property& q) { return s.g.row && (s.g.row->uses & q.use); }

/// A value that must be above 0: "material 2: E is -3, limit > 0".
void positive(const CheckInfo& c, GroupScope& s, const Property& q) {
  // Written as a negated comparison so that NaN is reported along with 0 and negative values.
  if (used(s, q) && !(q.v > 0)) s.add(c, q.who + ": " + q.name + " is " + fmt(q.v) + ", limit > 0", q.v, 0.0);
}

// NaN fails this test too. The finding's limit is 0.5 whichever bound was broken; the message
// names both.
void isotropic_poisson(const CheckInfo& c, GroupScope& s, const std::string& who, const std::string& name, double v) {
  if (!(v > -1 && v < 0.5)) s.add(c, who + ": " + name + " is " + fmt(v) + ", limit -1 < nu < 0.5", v, 0.5);
}

}  // namespace

// Works on the group the walk is in, `m.cur`, and gives the values in the order of the type's
// arrays, which becomes the order of the findings within each check.
std::vector<Property> group_properties(const ModelState& m) {
  std::vector<Property> out;
  const Group& g = m.cur;
  // Without a row the layout of the arrays is unknown, so nothing is read.
  if (!g.row) return out;
  // The thickness-direction modulus is needed only for a type that has one and whose `npar[4]`
  // doesn't select plane stress.
  ValueReader in{m, g, out, {}, g.row->across && g.npar[4] != g.row->plane_stress};
  const auto arrays = g.row->property_arrays();
  // One reader serves all arrays of the group, because the heads read from one are used for a
  // later one. Arrays are numbered from 1 in Group::array, hence `k + 1`.
  for (std::size_t k = 0; k < arrays.size(); ++k) {
    const auto item = static_cast<std::size_t>(arrays[k].item);
    if (item < std::size(kRecords) && kRecords[item].values) kRecords[item].values(in, static_cast<int>(k + 1));
  }
  return out;
}

// True as well for a record whose row only gives a reason for having no values.
bool has_record_checks(ItemRecord item) { return static_cast<std::size_t>(item) < std::size(kRecords); }

void material_range(const CheckInfo& c, ElementScope& s) {
  const Rec& r = s.v.r;
  const std::int64_t nmat = s.m.cur.nmat;
  // Elements that carry no material number are left out. In a group with no materials every number
  // given is out of range.
  if (r.has_matid && (r.matid < 1 || r.matid > nmat))
    s.add(c, {},
          "material " + std::to_string(r.matid) + " is outside the group's " + std::to_string(nmat) + " material" +
              (nmat == 1 ? "" : "s"),
          r.matid, static_cast<double>(nmat));
}

// Here `v` is the layer's material number and `a` the number of materials: material 3 in a group
// of 2 is reported.
void layer_material_range(const CheckInfo& c, GroupScope& s) {
  for (const Property& q : s.properties)
    if (q.kind == Property::LayerMaterial && (q.v < 1 || q.v > q.a))
      s.add(c,
            q.who + ": material " + std::to_string(static_cast<std::int64_t>(q.v)) + " is outside the group's " +
                std::to_string(static_cast<std::int64_t>(q.a)) + " materials",
            q.v, q.a);
}

void section_range(const CheckInfo& c, ElementScope& s) {
  const Group& g = s.m.cur;
  const int sec = s.v.r.sec;
  if (!g.sections || (sec >= 1 && sec <= g.nsec)) return;  // the beam's cross-section, the composite's laminate
  const bool lam = g.laminates;
  s.add(c, {},
        std::string(lam ? "laminate " : "cross-section ") + std::to_string(sec) + " is outside the group's " +
            std::to_string(g.nsec) + (lam ? " laminate" : " cross-section") + (g.nsec == 1 ? "" : "s"),
        sec, static_cast<double>(g.nsec));
}

void material_unused(const CheckInfo& c, GroupScope& s) {
  const Group& g = s.g;
  // If no element gave a material number, every material would look unused, so the group is not
  // judged. The same goes for a group without elements.
  if (!g.any_matid || g.elements <= 0) return;
  std::vector<std::int64_t> unused;
  for (std::size_t k = 0; k < g.mat_used.size(); ++k)
    if (!g.mat_used[k]) unused.push_back(static_cast<std::int64_t>(k + 1));
  if (!unused.empty())
    s.add(c, materials_phrase(unused, g.nmat) + " used by no element", static_cast<double>(unused.size()));
}

void modulus(const CheckInfo& c, GroupScope& s) {
  for (const Property& q : s.properties) {
    if (q.kind == Property::Modulus) positive(c, s, q);
    if (q.kind != Property::MembraneDet) continue;
    const double c11 = q.a, c22 = q.b, c12 = q.v;
    // Asked only when both diagonal terms are positive, as a bad C11 or C22 is already a finding
    // of its own. C11 = 4 and C22 = 9 pass with C12 = 5 (36 - 25 = 11) and fail with C12 = 7 (36 -
    // 49 = -13).
    if (c11 > 0 && c22 > 0 && !(c11 * c22 > c12 * c12))
      s.add(c,
            q.who + ": C11 C22 - C12^2 is " + fmt(c11 * c22 - c12 * c12) +
                ", limit > 0 (the membrane stiffness is not positive definite)",
            c11 * c22 - c12 * c12, 0.0);
  }
}

void section_values(const CheckInfo& c, GroupScope& s) {
  for (const Property& q : s.properties) {
    if (q.kind == Property::Section) positive(c, s, q);
    if (q.kind == Property::ShearAreas && (q.a < 0 || q.b < 0))
      s.add(c,
            q.who + ": shear area S2 " + fmt(q.a) + ", S3 " + fmt(q.b) +
                ", limit >= 0 (read as shear areas; 0 may leave shear deformation out)",
            std::min(q.a, q.b), 0.0);
  }
}

void density(const CheckInfo& c, GroupScope& s) {
  for (const Property& q : s.properties)
    if (q.kind == Property::Density && used(s, q) && q.v < 0)
      s.add(c, q.who + ": " + q.name + " is " + fmt(q.v) + ", limit >= 0", q.v, 0.0);
}

namespace {

/// An orthotropic ratio: bounded by the square root of the ratio of the moduli it couples.
void ortho_poisson(const CheckInfo& c, GroupScope& s, const Property& q) {
  const double e1 = q.a, e2 = q.b;
  // Without two positive moduli there is no bound to work out; the moduli themselves are the
  // concern of modulus().
  if (!(e1 > 0 && e2 > 0)) return;
  // With equal moduli the square root would be 1, looser than the isotropic bound of 0.5, so the
  // isotropic limits apply.
  if (e1 == e2) return isotropic_poisson(c, s, q.who, q.name, q.v);
  // Taking the larger quotient makes the order of the moduli irrelevant. For 16 and 4 the bound is
  // sqrt(4) = 2: a ratio of 1.5 passes, one of 2 is reported.
  const double lim = std::sqrt(std::max(e1 / e2, e2 / e1));
  if (!(std::abs(q.v) < lim))
    s.add(c,
          q.who + ": " + q.name + " is " + fmt(q.v) + ", limit |nu| < " + fmt(lim) +
              " (the square root of the ratio of its two moduli; which modulus the ratio refers to is not "
              "known here, so the larger bound is used)",
          q.v, lim);
}

/// A beam's E and G give its ratio, which an isotropic beam keeps within bounds.
void beam_poisson(const CheckInfo& c, GroupScope& s, const Property& q) {
  const double e = q.a, gm = q.b;
  if (!(e > 0 && gm > 0)) return;
  // E = 200 and G = 80 give 0.25, which passes; G = 50 gives 1, which is reported. With both
  // moduli positive the upper bound is the one that bites, once G falls to a third of E or less.
  const double nu = e / (2.0 * gm) - 1;
  if (!(nu > -1 && nu < 0.5))
    s.add(c,
          q.who + ": E " + fmt(e) + " and G " + fmt(gm) + " give Poisson's ratio E / (2 G) - 1 = " + fmt(nu) +
              ", limit -1 < nu < 0.5 (for an isotropic beam)",
          nu, 0.5);
}

}  // namespace

void poisson(const CheckInfo& c, GroupScope& s) {
  for (const Property& q : s.properties) {
    if (!used(s, q)) continue;
    if (q.kind == Property::Poisson) isotropic_poisson(c, s, q.who, q.name, q.v);
    if (q.kind == Property::OrthoPoisson) ortho_poisson(c, s, q);
    if (q.kind == Property::BeamPoisson) beam_poisson(c, s, q);
  }
}

// Compares a given G with the one that E and nu imply, in two grades: beyond the check's limit it
// is an ordinary finding; within it, a type that takes no G of its own still gets a note when the
// two differ by more than a factor of 1.1.
void material_consistency(const CheckInfo& c, GroupScope& s) {
  // Whether the type takes a G of its own, or makes it of E and nu.
  const bool own_g = s.g.row && (s.g.row->uses & material_use::shear);
  for (const Property& q : s.properties) {
    if (q.kind != Property::Consistency) continue;
    const double e = q.a, nu = q.b, gm = q.v;
    // Values out of range are left to the other checks; here they would divide by zero or give a
    // meaningless ratio.
    if (!(e > 0 && gm > 0 && nu > -1 && nu < 0.5)) continue;
    // For E = 200 and nu = 0.25 this is 200 / 2.5 = 80, so a G of 8 has the ratio 0.1.
    const double want = e / (2 * (1 + nu));
    const double ratio = gm / want;
    const double lim = s.m.limit(c);
    // The limit is a factor in both directions: a limit of 4 accepts ratios from 0.25 to 4.
    if (ratio > lim || ratio < 1 / lim) {
      s.add(c,
            q.who + ": G is " + fmt(gm) + ", but E / (2 (1 + nu)) is " + fmt(want) + " (ratio " + fmt(ratio) +
                ", limit a factor " + fmt(lim) + "); a shifted column? (fine for a material that is not isotropic)",
            ratio, lim);
    } else if (!own_g && (ratio > 1.1 || ratio < 1 / 1.1)) {
      // The deck gives a G that the type does not take: which did the engineer mean?
      s.add_as(Severity::Note, c,
               q.who + ": G is " + fmt(gm) + ", which the " + s.g.row->noun +
                   " does not use: it takes E / (2 (1 + nu)) = " + fmt(want) + " (ratio " + fmt(ratio) + ")",
               ratio, 1.1);
    }
  }
}

}  // namespace pngen::pnmodel::checks
