// The model checks. One walk of the file's structure finds the sections;
// then the nodes are read once (coordinates and restraint bits are all that
// is kept per node), the element records are read once, group by group, and
// the load and material records once. Coincident nodes are found through a
// hash of grid cells, so the whole run is linear in the model's size.
#include "pnmodel/lint/lint.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <atomic>
#include <thread>
#include <type_traits>
#include <unordered_set>
#include <utility>

#include "model/element_types.h"
#include "model/records.h"
#include "pnmodel/write/json.h"
#include "pnmodel/read/model_file.h"
#include "pnmodel/lint/quality.h"
#include "pnmodel/read/ranges.h"
#include "pnmodel/read/zeroed.h"

namespace pngen::inspect {

namespace {

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
constexpr Severity E = Severity::Error, W = Severity::Warning, N = Severity::Note;

// The checks, their limits and severities. The README carries the same table.
constexpr CheckInfo kChecks[] = {
    {"structure", E, kNone, "sound structure", "a fault of the file's structure, as `pnmodel check` names it"},
    // References
    {"node-missing", E, kNone, "node > 0", "an element node that is 0 where the element needs one"},
    {"node-range", E, kNone, "1 <= node <= nnodes", "an element node beyond the node count (or negative)"},
    {"beam-ref-missing", E, kNone, "reference node > 0",
     "a beam without its reference node: its local axes are undefined"},
    {"beam-ref-axis", E, 1e-4, "distance from the axis > 1e-4 x beam length",
     "a beam reference node on the beam's axis: its local axes are undefined"},
    {"material-range", E, kNone, "1 <= number <= materials of the group",
     "a material number outside the group's material records"},
    {"section-range", E, kNone, "1 <= number <= sections (laminates) of the group",
     "a beam cross-section or composite laminate number outside the group's records"},
    {"material-unused", N, kNone, "used by an element", "material records no element of the group uses"},
    // Shape
    {"zero-length", E, 1e-6, "length > 1e-6 x model size (--tol)", "a truss or beam whose ends are at the same place"},
    {"zero-length-gap", W, 1e-6, "length > 1e-6 x model size",
     "a gap whose ends are at the same place: the gap direction comes from its nodes"},
    {"zero-length-link", N, 1e-6, "length > 1e-6 x model size",
     "a rigid link between nodes at the same place (it ties them, which may be meant)"},
    {"degenerate", N, kNone, "distinct nodes", "a quad or brick with repeated nodes, and the shape it degenerates to"},
    {"repeated-node", W, kNone, "distinct nodes, or node 4 = node 3 for a triangle",
     "a quad with repeated nodes other than the usual triangle form (node 4 = node 3)"},
    {"zero-area", E, 1e-6, "area > 1e-6 x (longest edge)^2", "a plane or shell element with no area"},
    {"negative-area", W, 0.0, "signed area > 0 in the model's plane",
     "a 2-D element whose nodes run clockwise in the plane of the model"},
    {"inverted", E, 0.0, "scaled Jacobian > 0 (volume > 0)",
     "an inverted or folded brick, tetrahedron or quad (scaled Jacobian 0 or less)"},
    {"poor-shape", N, 0.2, "scaled Jacobian >= 0.2 (--poor)", "a badly shaped element"},
    {"warped", W, 15.0, "warping <= 15 degrees", "a quad whose corners lie far out of one plane"},
    {"midside", E, 0.25, "distance from the edge midpoint <= 0.25 x edge length",
     "a 10-node tetrahedron whose mid-edge nodes are not at their edges (the order they fit is named)"},
    // Nodes
    {"unused-node", E, kNone, "restrained in every direction of the model",
     "a node no element uses that is free in some direction: its stiffness is singular"},
    {"unused-ref-node", N, kNone, "restrained in every direction of the model",
     "a node that only gives directions (beam reference, boundary element) and is free in some direction"},
    {"coincident-nodes", W, 1e-6, "distance > 1e-6 x model size (--tol)",
     "distinct nodes at the same place that no element joins: the mesh does not hang together there"},
    // Supports and loads
    {"no-support", E, kNone, "some node restrained", "no node restrained in any direction"},
    {"rigid-body", E, 0.0, "no free rigid-body motion", "the supports leave a rigid-body motion free"},
    {"no-fixed-value", W, kNone, "some node with a fixed value",
     "a field (thermal, electrostatic) model with no fixed value: unique only through convection"},
    {"load-restrained", W, kNone, "load on a free direction", "a load on a restrained direction: it does nothing"},
    {"load-no-dof", W, kNone, "load on a direction of the model",
     "a load on a direction the model has no degree of freedom in"},
    {"load-unused-node", W, kNone, "loaded node used by an element", "a load on a node that no element uses"},
    {"empty-load-case", N, kNone, "at least one load", "a load case with no load"},
    // Materials
    {"modulus", E, 0.0, "> 0",
     "a non-positive modulus the element type needs (E, G, membrane and solid moduli, conductivities), "
     "at each temperature point"},
    {"poisson", E, 0.5, "-1 < nu < 0.5", "a Poisson's ratio outside (-1, 0.5)"},
    {"density", E, 0.0, ">= 0", "a negative density"},
    {"section", E, 0.0, "> 0",
     "a non-positive truss area, beam section value, gap stiffness, layer or element thickness"},
    {"material-consistency", W, 2.0, "G within a factor 2 of E / (2 (1 + nu))",
     "an isotropic material whose shear modulus does not fit its E and nu (a shifted column?)"},
};

const CheckInfo& chk(const char* name) {
  for (const CheckInfo& c : kChecks)
    if (std::strcmp(c.name, name) == 0) return c;
  return kChecks[0];
}

// ---- text ------------------------------------------------------------------

std::string fmt(double v) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}
std::string jnum(double v) {
  if (!std::isfinite(v)) return "null";
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}
std::string jstr(std::string_view s) { return json_string(s); }
std::string list(const std::vector<std::int64_t>& v, std::size_t most = 10) {
  std::string s;
  for (std::size_t i = 0; i < v.size() && i < most; ++i) s += (i ? ", " : "") + std::to_string(v[i]);
  if (v.size() > most) s += ", ... (" + std::to_string(v.size()) + " in all)";
  return s;
}
const char* kDof[6] = {"x", "y", "z", "rx", "ry", "rz"};
/// Restraint bit of a direction (0..5: x, y, z translation, x, y, z rotation).
constexpr std::uint8_t dof_bit(int d) { return static_cast<std::uint8_t>(32 >> d); }
std::string dof_names(std::uint8_t bits) {
  std::string s;
  for (int d = 0; d < 6; ++d)
    if (bits & dof_bit(d)) s += std::string(s.empty() ? "" : ", ") + kDof[d];
  return s;
}

// ---- element records -------------------------------------------------------

/// What the checks use of one element record.
struct Rec {
  std::array<std::int64_t, 10> n{};  ///< the nodes of the cell: corners, then mid-edge nodes
  int slots = 0;
  bool has_matid = false;
  int matid = 0;                       ///< material number
  int sec = 0;                         ///< beam cross-section or composite laminate number
  std::int64_t ref[4] = {0, 0, 0, 0};  ///< direction-only nodes (beam and plate reference, boundary directions)
  int nref = 0;
  float thick = std::numeric_limits<float>::quiet_NaN();
};

/// What each field of record L is to the checks, by its name: 1 the material
/// number, 2 the section (laminate) number, 3 the thickness; found once per record type.
template <class L>
const std::array<std::uint8_t, 32>& field_roles() {
  static const std::array<std::uint8_t, 32> roles = [] {
    std::array<std::uint8_t, 32> r{};
    std::size_t i = 0;
    visit_fields(L{}, [&](const char* name, std::size_t, const auto&) {
      if (i >= r.size()) return;
      r[i++] = std::strcmp(name, "Matid") == 0                                       ? 1
               : std::strcmp(name, "Areaid") == 0 || std::strcmp(name, "Lamno") == 0 ? 2
               : std::strcmp(name, "Thick") == 0                                     ? 3
                                                                                     : 0;
    });
    return r;
  }();
  return roles;
}

/// Where the checks find their values in the bytes of one element record of a
/// record type in one variant, worked out once per group from the record's
/// declaration, so that each record is read by a few loads: the record's
/// first integer fields are its nodes, as the type table names its node
/// slots (the slots after the cell's 0 when not given); then the material,
/// section and thickness fields by name.
struct RecPlan {
  enum Width : std::uint8_t { I16, U16, I32 };
  struct Int {
    std::uint16_t off = 0;
    Width width = I32;  ///< as the file holds it
    Width as = I32;     ///< as the LONG record holds it (a SHORT value is widened to that type)
  };
  std::array<Int, 10> slot{};
  std::array<bool, 10> corner{};  ///< the slot's node is one of the cell's (else direction only)
  int nslots = 0;
  Int matid, sec;
  bool has_matid = false, has_sec = false;
  int thick = -1;  ///< offset of the thickness, -1 when none
};
template <class T>
constexpr RecPlan::Width width_of() {
  return std::is_same_v<T, std::int16_t>    ? RecPlan::I16
         : std::is_same_v<T, std::uint16_t> ? RecPlan::U16
                                            : RecPlan::I32;
}
/// The plan of record W (the file's record, LONG or SHORT) of the pair whose LONG record is L.
template <class W, class L>
RecPlan rec_plan(const ElementType& t) {
  RecPlan plan;
  const auto& roles = field_roles<L>();
  // The integer type of each field of the LONG record (of its items, for an array).
  std::array<RecPlan::Width, 32> as{};
  std::size_t field = 0;
  visit_fields(L{}, [&](const char*, std::size_t, const auto& v) {
    using V = std::decay_t<decltype(v)>;
    if (field < as.size()) {
      if constexpr (std::is_integral_v<V>)
        as[field] = width_of<V>();
      else if constexpr (!std::is_same_v<V, float> && !std::is_same_v<V, fpoint3st>)
        as[field] = width_of<typename V::value_type>();
    }
    ++field;
  });
  field = 0;
  auto slot = [&](std::size_t off, RecPlan::Width w, RecPlan::Width to) {
    const Slot s = t.slots[static_cast<std::size_t>(plan.nslots)];
    plan.corner[static_cast<std::size_t>(plan.nslots)] =
        s == Slot::Corner || s == Slot::MidEdge || (s == Slot::Reference && t.shape == Shape::Quad);
    plan.slot[static_cast<std::size_t>(plan.nslots++)] = {static_cast<std::uint16_t>(off), w, to};
  };
  visit_fields(W{}, [&](const char*, std::size_t off, const auto& v) {
    using V = std::decay_t<decltype(v)>;
    const std::uint8_t role = field < roles.size() ? roles[field] : 0;
    const RecPlan::Width to = field < as.size() ? as[field] : RecPlan::I32;
    ++field;
    if constexpr (std::is_integral_v<V>) {
      const RecPlan::Int at{static_cast<std::uint16_t>(off), width_of<V>(), to};
      if (plan.nslots < t.nslots) return slot(at.off, at.width, to);
      if (role == 1) plan.has_matid = true, plan.matid = at;
      if (role == 2) plan.has_sec = true, plan.sec = at;
    } else if constexpr (std::is_same_v<V, float>) {
      if (role == 3) plan.thick = static_cast<int>(off);
    } else if constexpr (!std::is_same_v<V, fpoint3st>) {
      using E = typename V::value_type;
      if constexpr (std::is_integral_v<E>)
        for (std::size_t i = 0; i < v.size(); ++i)
          if (plan.nslots < t.nslots) slot(off + i * wire<E>::size, width_of<E>(), to);
    }
  });
  return plan;
}
inline std::int64_t int_at(const std::uint8_t* p, RecPlan::Int f) {
  std::int64_t v = f.width == RecPlan::I16   ? wire<std::int16_t>::get(p + f.off)
                   : f.width == RecPlan::U16 ? wire<std::uint16_t>::get(p + f.off)
                                             : wire<std::int32_t>::get(p + f.off);
  if (f.as == RecPlan::I16) v = static_cast<std::int16_t>(v);
  if (f.as == RecPlan::U16) v = static_cast<std::uint16_t>(v);
  return v;
}
/// What the checks use of the record at `p`, read by its plan.
inline Rec rec_at(const RecPlan& plan, const std::uint8_t* p) {
  Rec o;
  for (int k = 0; k < plan.nslots; ++k) {
    const std::int64_t v = int_at(p, plan.slot[static_cast<std::size_t>(k)]);
    if (plan.corner[static_cast<std::size_t>(k)])
      o.n[static_cast<std::size_t>(o.slots++)] = v;
    else if (o.nref < 4)
      o.ref[o.nref++] = v;
  }
  if (plan.has_matid) o.has_matid = true, o.matid = static_cast<int>(int_at(p, plan.matid));
  if (plan.has_sec) o.sec = static_cast<int>(int_at(p, plan.sec));
  if (plan.thick >= 0) o.thick = wire<float>::get(p + plan.thick);
  return o;
}

const char* measure_of(Shape s) {
  switch (s) {
    case Shape::Line: return "length";
    case Shape::Quad: return "area";
    case Shape::Brick:
    case Shape::Tetra10: return "volume";
    default: return "";
  }
}

// Mid-edge nodes of a 10-node tetrahedron after its corners: edges 1-2, 2-3, 3-1, 1-4, 2-4, 3-4.
constexpr int kTetEdge[6][2] = {{0, 1}, {1, 2}, {2, 0}, {0, 3}, {1, 3}, {2, 3}};
const char* kTetEdgeName[6] = {"1-2", "2-3", "3-1", "1-4", "2-4", "3-4"};

// ---- rigid-body motions ----------------------------------------------------

/// The points at which one direction is seen (or held): their count and
/// first and second moments, from which the sums of r r^T over the rows
/// r = (e_a, p x e_a) of a translation, or (0, e_a) of a rotation, follow.
struct Moments {
  double n = 0, s[3] = {0, 0, 0}, q[3][3] = {};
  void add(const Vec3& p) {
    const double c[3] = {p.x, p.y, p.z};
    n += 1;
    for (int i = 0; i < 3; ++i) {
      s[i] += c[i];
      for (int j = 0; j < 3; ++j) q[i][j] += c[i] * c[j];
    }
  }
  /// Adds the points of `o`.
  void add(const Moments& o) {
    n += o.n;
    for (int i = 0; i < 3; ++i) {
      s[i] += o.s[i];
      for (int j = 0; j < 3; ++j) q[i][j] += o.q[i][j];
    }
  }
};

/// Sums of r r^T: the rigid-body motions (t, w) that a set of directions at points sees.
struct Motions {
  double m[6][6] = {};
  /// Adds direction d (0..5: x, y, z translation, x, y, z rotation) at the points of `mo`.
  void add(int d, const Moments& mo) {
    if (mo.n == 0) return;
    if (d >= 3) {
      m[d][d] += mo.n;
      return;
    }
    // p x e_d = C p, C's column k being e_k x e_d.
    double c[3][3] = {};
    for (int k = 0; k < 3; ++k) {
      const Vec3 ek{k == 0 ? 1.0 : 0.0, k == 1 ? 1.0 : 0.0, k == 2 ? 1.0 : 0.0};
      const Vec3 ed{d == 0 ? 1.0 : 0.0, d == 1 ? 1.0 : 0.0, d == 2 ? 1.0 : 0.0};
      const Vec3 col = cross(ek, ed);
      c[0][k] = col.x, c[1][k] = col.y, c[2][k] = col.z;
    }
    m[d][d] += mo.n;
    for (int i = 0; i < 3; ++i) {
      double cs = 0;
      for (int k = 0; k < 3; ++k) cs += c[i][k] * mo.s[k];
      m[d][3 + i] += cs;
      m[3 + i][d] += cs;
      for (int j = 0; j < 3; ++j) {
        double cqc = 0;
        for (int k = 0; k < 3; ++k)
          for (int l = 0; l < 3; ++l) cqc += c[i][k] * mo.q[k][l] * c[j][l];
        m[3 + i][3 + j] += cqc;
      }
    }
  }
};

/// Eigenvalues (ascending) and eigenvectors (columns) of a symmetric n x n matrix, by Jacobi rotations.
void eigen(int n, double a[6][6], double val[6], double vec[6][6]) {
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) vec[i][j] = i == j;
  for (int sweep = 0; sweep < 60; ++sweep) {
    double off = 0;
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j) off += a[i][j] * a[i][j];
    if (off < 1e-300) break;
    for (int p = 0; p < n; ++p)
      for (int q = p + 1; q < n; ++q) {
        if (std::abs(a[p][q]) < 1e-300) continue;
        const double theta = (a[q][q] - a[p][p]) / (2 * a[p][q]);
        const double t = (theta >= 0 ? 1 : -1) / (std::abs(theta) + std::sqrt(theta * theta + 1));
        const double c = 1 / std::sqrt(t * t + 1), s = t * c;
        for (int k = 0; k < n; ++k) {
          const double akp = a[k][p], akq = a[k][q];
          a[k][p] = c * akp - s * akq;
          a[k][q] = s * akp + c * akq;
        }
        for (int k = 0; k < n; ++k) {
          const double apk = a[p][k], aqk = a[q][k];
          a[p][k] = c * apk - s * aqk;
          a[q][k] = s * apk + c * aqk;
        }
        for (int k = 0; k < n; ++k) {
          const double vkp = vec[k][p], vkq = vec[k][q];
          vec[k][p] = c * vkp - s * vkq;
          vec[k][q] = s * vkp + c * vkq;
        }
      }
  }
  int idx[6] = {0, 1, 2, 3, 4, 5};
  for (int i = 1; i < n; ++i)  // insertion sort by eigenvalue
    for (int j = i; j > 0 && a[idx[j]][idx[j]] < a[idx[j - 1]][idx[j - 1]]; --j) std::swap(idx[j], idx[j - 1]);
  double v2[6][6];
  for (int k = 0; k < n; ++k) {
    val[k] = a[idx[k]][idx[k]];
    for (int i = 0; i < n; ++i) v2[i][k] = vec[i][idx[k]];
  }
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < n; ++k) vec[i][k] = v2[i][k];
}

// ---- the run ---------------------------------------------------------------

struct ArrayAt {
  std::size_t header = 0;  ///< offset of the array header
  std::size_t first = 0;   ///< offset of the first item
  std::int64_t count = 0;  ///< items present
  std::int64_t nbytes = 0;
};
struct GroupTables {
  std::array<ArrayAt, 4> a{};
};

constexpr std::size_t kGrain = 16384;  ///< the least work worth a thread (nodes, cells, element records)

class Linter {
 public:
  Linter(std::string_view file, const LintOptions& opt)
      : file_(file), b_(reinterpret_cast<const std::uint8_t*>(file.data())), opt_(opt) {}

  /// One walk: the structure reader calls back for every record in file
  /// order; the nodes are complete before the first group, each group's
  /// tables before its element records, every element before the loads.
  LintReport run(const PassedFn& passed, const KeepFn& keep) {
    passed_ = &passed;
    keep_ = &keep;
    m_ = read_model(
        file_,
        [&](const RecordRef& r) {
          if (passed) passed(r.offset);  // the runs of node and element records are passed as they are read
          on_record(r);
        },
        Runs::Whole);
    std::vector<Finding> found = std::move(rep_.findings);
    rep_.findings.clear();
    for (const Fault& f : m_.faults) {
      Finding x;
      x.check = &chk("structure");
      x.message = describe(f);
      rep_.findings.push_back(std::move(x));
    }
    if (!m_.complete) {
      rep_.groups.clear();
      return std::move(rep_);
    }
    rep_.readable = true;
    for (Finding& f : found) rep_.findings.push_back(std::move(f));
    finish_nodes();
    end_group();
    report_coincident();
    report_unused();
    plane_axes();
    supports();
    loads();
    std::stable_sort(rep_.findings.begin(), rep_.findings.end(), [](const Finding& a, const Finding& b) {
      return a.check < b.check;  // table order, file order within a check
    });
    return std::move(rep_);
  }

 private:
  std::string_view file_;
  const std::uint8_t* b_;
  LintOptions opt_;
  RangeWorkers workers_;
  Model m_;
  LintReport rep_;
  /// The node records, read where the file holds them: their pages are kept while the walk
  /// gives back the others.
  const std::uint8_t* node_at_ = nullptr;
  std::size_t node_size_ = 0;
  Zeroed<std::uint8_t> bc_;      ///< restraint bits of the directions really held
  Zeroed<std::uint8_t> slaved_;  ///< directions slaved to other nodes (empty without special-node records)
  // Per node: kUsed (an element gives it stiffness), kRef (direction only), kTwin (has a coincident twin).
  static constexpr std::uint8_t kUsed = 1, kRef = 2, kTwin = 4, kSupport = 8;
  std::vector<std::uint8_t> flag_;  ///< cleared at once: element ranges on threads set its bits anywhere
  std::vector<std::pair<std::uint32_t, std::uint32_t>> twins_;
  std::unordered_set<std::uint64_t> unjoined_;
  double diag_ = 0, tol_ = 0;
  std::uint8_t dofs_ = 63;
  int flat_axis_ = -1;  ///< the axis along which the model has no extent, -1 when none

  bool lng() const { return is_long_; }

  /// What the checks of one block of element records leave behind, merged in file order.
  struct alignas(64) Lane {  // a cache line of its own: threads write their lanes all the time
    std::vector<Finding> found;
    std::vector<std::uint64_t> joined;  ///< coincident pairs an element joins
    std::vector<bool> mat_used;
    bool any_matid = false;
    double measure = 0;  ///< the sum of the elements' lengths, areas or volumes
  };
  /// Element records checked between two hand-backs of their file pages.
  static constexpr std::size_t kWindow = std::size_t{1} << 17;
  const PassedFn* passed_ = nullptr;
  const KeepFn* keep_ = nullptr;
  const std::size_t point_at_ = point_offset();  ///< where a node record holds its point
  static std::size_t point_offset() {
    std::size_t at = 0;
    visit_fields(fnodest{}, [&](const char*, std::size_t off, const auto& v) {
      if constexpr (std::is_same_v<std::decay_t<decltype(v)>, fpoint3st>) at = off;
    });
    return at;
  }

  /// Sets `bits` in a node's flags; the flags before. Element ranges on other threads set them too.
  std::uint8_t mark(std::int64_t node, std::uint8_t bits) {
    std::atomic_ref<std::uint8_t> f(flag_[static_cast<std::size_t>(node)]);
    const std::uint8_t was = f.load(std::memory_order_relaxed);
    if ((was & bits) == bits) return was;
    return f.fetch_or(bits, std::memory_order_relaxed);
  }

  /// Checks the run of the group's element records in windows, each in
  /// blocks of kBlock records on threads, merged in file order. A block sums
  /// its elements' measures in order and the blocks' sums are added in order:
  /// the same total whatever the number of threads.
  static constexpr std::size_t kBlock = 4096;
  void check_elements(const RecordRef& run) {
    const auto total = static_cast<std::size_t>(run.count);
    RecPlan plan;
    with_element_record(cur_.row->element, [&](auto tag) {
      using P = typename decltype(tag)::type;
      plan = lng() ? rec_plan<typename P::Long, typename P::Long>(*cur_.row)
                   : rec_plan<typename P::Short, typename P::Long>(*cur_.row);
    });
    const bool passing = passed_ && *passed_;
    std::size_t checked_to = 0;  // the file offset up to which the element records are checked
    for (std::size_t w = 0; w < total; w += kWindow) {
      const std::size_t n = std::min(kWindow, total - w);
      const std::uint8_t* first = b_ + run.offset + w * run.size;
      std::vector<Lane> lanes((n + kBlock - 1) / kBlock);
      // One more task than blocks: the pages of the window before are passed while the blocks
      // of this one are checked (nothing else passes pages meanwhile).
      workers_.in_ranges(lanes.size() + 1, lanes.size() + 1, [&](std::size_t k, std::size_t, std::size_t) {
        if (k == lanes.size()) {
          if (passing && checked_to > 0) (*passed_)(checked_to);
          return;
        }
        Lane& L = lanes[k];
        L.mat_used.assign(cur_.mat_used.size(), false);
        for (std::size_t i = k * kBlock; i < std::min(n, (k + 1) * kBlock); ++i)
          L.measure += element_record(L, static_cast<std::int64_t>(w + i) + 1, rec_at(plan, first + i * run.size));
      });
      for (Lane& L : lanes) {
        for (Finding& f : L.found) rep_.findings.push_back(std::move(f));
        for (std::uint64_t key : L.joined) unjoined_.erase(key);
        for (std::size_t m = 0; m < L.mat_used.size(); ++m)
          if (L.mat_used[m]) cur_.mat_used[m] = true;
        cur_.any_matid = cur_.any_matid || L.any_matid;
        cur_.total += L.measure;
      }
      checked_to = run.offset + (w + n - 1) * run.size;
    }
    // The last window's pages are passed with the record after the run.
  }

  /// The group whose records the walk is in.
  struct Current {
    int g = 0;  ///< 0: none
    std::int32_t type = 0;
    const ElementType* row = nullptr;  ///< the type's row of the element type table
    std::array<std::int32_t, 18> npar{};
    std::string name;
    GroupTables tables;
    bool materials_done = false;
    std::int64_t elements = 0;
    std::int64_t nmat = 0, nsec = 0;
    bool sections = false;   ///< the element records carry a section number
    bool laminates = false;  ///< ... of a laminate (else of a beam cross-section)
    std::vector<bool> mat_used;
    bool any_matid = false;  ///< the element records carry a material number
    double total = 0;
  };
  Current cur_;
  LONG_MAIN_HDR hdr_;
  bool is_long_ = false;
  std::int64_t nn_ = 0;  ///< node records read
  bool nodes_done_ = false;
  /// The run of special-node records: the directions they slave, marked in
  /// slaved_ by ranges of records on threads. The node records follow; the
  /// table is made only when the file has room for as many as the header
  /// counts (else the walk stops before them).
  void read_special_nodes(const RecordRef& r) {
    const auto n = static_cast<std::size_t>(r.count);
    const std::int64_t nodes = hdr_.nnodes;
    const std::size_t after = r.offset + n * r.size;
    if (nodes <= 0 || after > file_.size() ||
        static_cast<std::uint64_t>(nodes) > (file_.size() - after) / wire_size<fnodest>())
      return;
    slaved_.assign(static_cast<std::size_t>(nodes));
    workers_.in_ranges(n, workers_.ranges_for(n, kGrain), [&](std::size_t, std::size_t from, std::size_t to) {
      for (std::size_t i = from; i < to; ++i) {
        const LONG_SPECIAL_NODE sn = decode_long<SPECIAL_NODE_pair>(b_ + r.offset + i * r.size, lng());
        const std::int32_t code[6] = {sn.dx, sn.dy, sn.dz, sn.rx, sn.ry, sn.rz};
        std::uint8_t bits = 0;
        for (int d = 0; d < 6; ++d)
          if (code[d] > 1) bits |= dof_bit(d);  // a code above 1 slaves the direction to another node's
        if (bits && sn.node >= 1 && sn.node <= nodes)
          std::atomic_ref<std::uint8_t>(slaved_[static_cast<std::size_t>(sn.node - 1)])
              .fetch_or(bits, std::memory_order_relaxed);
      }
    });
  }

  void on_record(const RecordRef& r) {
    switch (r.section) {
      case Section::Header:
        is_long_ = r.size == wire_size<LONG_MAIN_HDR>();
        hdr_ = decode_long<MAIN_HDR_pair>(b_ + r.offset, is_long_);
        dofs_ = static_cast<std::uint8_t>(hdr_.bcmask & 63);
        break;
      case Section::SpecialNode: read_special_nodes(r); break;
      case Section::Node: read_nodes(r); break;
      case Section::GroupHeader: {
        finish_nodes();
        end_group();
        const LONG_FGROUP_HDR h = decode_long<FGROUP_HDR_pair>(b_ + r.offset, lng());
        cur_ = Current{};
        cur_.g = r.group;
        cur_.type = h.type;
        cur_.row = element_type(h.type);
        break;
      }
      case Section::Factors:
        if (cur_.row && cur_.row->factor == FactorRecord::Thermal)
          cur_.npar = decode_long<TELFACTOR_pair>(b_ + r.offset, lng()).npar;
        else
          cur_.npar = decode_long<ELFACTOR_pair>(b_ + r.offset, lng()).npar;
        cur_.name = type_name(cur_.type, cur_.npar[4]);
        break;
      case Section::ArrayHeader:
      case Section::Table: note_record(r); break;
      case Section::Element: {
        if (!cur_.materials_done) start_elements();
        cur_.elements += r.count;
        if (cur_.row && cur_.row->element != ElementRecord::None) check_elements(r);
        break;
      }
      case Section::LoadCase:
        finish_nodes();
        end_group();
        break;
      default: break;
    }
  }

  void note_record(const RecordRef& r) {
    if (r.group != cur_.g || r.array < 1 || r.array > 4) return;
    ArrayAt& a = cur_.tables.a[static_cast<std::size_t>(r.array - 1)];
    if (r.section == Section::ArrayHeader) {
      a.header = r.offset;
      const LONG_FARRAY_HDR h = decode_long<FARRAY_HDR_pair>(b_ + r.offset, lng());
      a.nbytes = h.nbytes;
    } else if (r.section == Section::Table) {
      if (a.count == 0) a.first = r.offset;
      a.count = std::max(a.count, r.index);
    }
  }
  const ArrayAt* array(int g, int a) const {
    if (g != cur_.g) return nullptr;
    const ArrayAt& x = cur_.tables.a[static_cast<std::size_t>(a - 1)];
    return x.count > 0 ? &x : nullptr;
  }
  std::int64_t array_count(int g, int a) const {
    const ArrayAt* x = array(g, a);
    return x ? x->count : 0;
  }

  /// Coordinate k (0 x, 1 y, 2 z) of a node.
  float xyz(std::int64_t node, int k) const {
    return get_lef(node_at_ + static_cast<std::size_t>(node - 1) * node_size_ + point_at_ +
                   4 * static_cast<std::size_t>(k));
  }
  Vec3 at(std::int64_t node) const { return {xyz(node, 0), xyz(node, 1), xyz(node, 2)}; }
  bool valid(std::int64_t node) const { return node >= 1 && node <= nn_; }

  Finding& add(const char* check, int g, std::int64_t e, std::vector<std::int64_t> nodes, std::string message,
               double value = kNone, double limit = kNone) {
    return put(rep_.findings, check, g, e, std::move(nodes), std::move(message), value, limit);
  }
  /// A finding of an element check, kept with its range of elements until the ranges are merged.
  Finding& add_in(Lane& L, const char* check, int g, std::int64_t e, std::vector<std::int64_t> nodes,
                  std::string message, double value = kNone, double limit = kNone) {
    return put(L.found, check, g, e, std::move(nodes), std::move(message), value, limit);
  }
  Finding& put(std::vector<Finding>& out, const char* check, int g, std::int64_t e, std::vector<std::int64_t> nodes,
               std::string message, double value, double limit) const {
    Finding f;
    f.check = &chk(check);
    f.group = g;
    if (g > 0 && g == cur_.g) {
      f.type = cur_.type;
      f.type_name = cur_.name;
    }
    f.element = e;
    f.nodes = std::move(nodes);
    if (!std::isnan(value)) f.value = value;
    if (!std::isnan(limit)) f.limit = limit;
    f.message = std::move(message);
    out.push_back(std::move(f));
    return out.back();
  }

  // ---- nodes ----

  /// The run of node records (the walk has made sure that all of them are
  /// there): restraints, and the bounding box of the nodes with finite
  /// coordinates, in ranges on threads. The coordinates are read from the
  /// records whenever they are needed.
  void read_nodes(const RecordRef& r) {
    const auto nn = static_cast<std::size_t>(r.count);
    nn_ = r.count;
    node_at_ = b_ + r.offset;
    node_size_ = r.size;
    if (keep_ && *keep_) (*keep_)(r.offset, r.offset + nn * r.size);
    bc_.assign(nn);
    struct Box {
      float lo[3], hi[3];
      bool any = false;
    };
    std::vector<Box> boxes(workers_.ranges_for(nn, kGrain));
    workers_.in_ranges(nn, boxes.size(), [&](std::size_t k, std::size_t from, std::size_t to) {
      Box b;  // here, not in `boxes`: the ranges' boxes share cache lines
      for (std::size_t i = from; i < to; ++i) {
        const fnodest n = decode<fnodest>(b_ + r.offset + i * r.size);
        const float c[3] = {n.ptt.x, n.ptt.y, n.ptt.z};
        // A slaved direction sets the restraint bit but holds nothing.
        bc_[i] = slaved_.empty() ? n.bc : static_cast<std::uint8_t>(n.bc & ~slaved_[i]);
        if (!std::isfinite(c[0]) || !std::isfinite(c[1]) || !std::isfinite(c[2])) continue;
        for (int d = 0; d < 3; ++d) {
          if (!b.any || c[d] < b.lo[d]) b.lo[d] = c[d];
          if (!b.any || c[d] > b.hi[d]) b.hi[d] = c[d];
        }
        b.any = true;
      }
      boxes[k] = b;
    });
    for (const Box& b : boxes) {
      if (!b.any) continue;
      for (int d = 0; d < 3; ++d) {
        if (!box_any_ || b.lo[d] < box_lo_[d]) box_lo_[d] = b.lo[d];
        if (!box_any_ || b.hi[d] > box_hi_[d]) box_hi_[d] = b.hi[d];
      }
      box_any_ = true;
    }
    if (passed_ && *passed_ && nn > 0) (*passed_)(r.offset + (nn - 1) * r.size);
  }
  double box_lo_[3] = {0, 0, 0}, box_hi_[3] = {0, 0, 0};
  bool box_any_ = false;  ///< some node has finite coordinates

  /// Once the node section is read: bounding box, model size, slaved directions, coincident nodes.
  void finish_nodes() {
    if (nodes_done_) return;
    nodes_done_ = true;
    const auto nn = static_cast<std::size_t>(nn_);
    rep_.nnodes = nn_;
    flag_.assign(nn + 1, 0);
    double lo[3], hi[3];
    for (int k = 0; k < 3; ++k) lo[k] = box_lo_[k], hi[k] = box_hi_[k];
    if (nn > 0) {
      rep_.has_box = true;
      for (int k = 0; k < 3; ++k) rep_.box_min[k] = lo[k], rep_.box_max[k] = hi[k];
    }
    diag_ = std::sqrt((hi[0] - lo[0]) * (hi[0] - lo[0]) + (hi[1] - lo[1]) * (hi[1] - lo[1]) +
                      (hi[2] - lo[2]) * (hi[2] - lo[2]));
    tol_ = opt_.coincident_tol * diag_;
    if (nn > 1 && diag_ > 0) {
      for (int k = 2; k >= 0; --k)
        if (hi[k] - lo[k] <= tol_) flat_axis_ = k;
    }
    coincident();
  }

  /// Pairs of distinct nodes within tol_ of each other. The nodes are
  /// bucketed into a grid of about one node per cell (a counting sort, 8
  /// bytes per node), each cell's nodes sorted by x; a node is compared with
  /// the nodes of its own cell that follow it in x, and, when it lies within
  /// tol_ of a cell face, with those of the neighbouring cells.
  void coincident() {
    const auto nn = static_cast<std::size_t>(nn_);
    if (nn < 2) return;
    const double lo[3] = {rep_.box_min[0], rep_.box_min[1], rep_.box_min[2]};
    double ext[3], vol = 1;
    int dims = 0;
    for (int k = 0; k < 3; ++k) {
      ext[k] = rep_.box_max[k] - rep_.box_min[k];
      if (ext[k] > tol_ && ext[k] > 0) vol *= ext[k], ++dims;
    }
    double h = dims ? std::pow(4 * vol / static_cast<double>(nn), 1.0 / dims) : 1.0;
    h = std::max(h, 4 * tol_);
    std::size_t cells = 1;
    std::size_t n[3];
    for (;;) {
      cells = 1;
      for (int k = 0; k < 3; ++k) {
        const double c = ext[k] > 0 ? std::floor(ext[k] / h) + 1 : 1;
        n[k] = c > 1e7 ? 10000000 : static_cast<std::size_t>(c);
        cells *= n[k];
      }
      if (cells <= nn / 2 + 8) break;
      h *= 1.26;
    }
    auto coord = [&](const Vec3& p, int k) { return k == 0 ? p.x : k == 1 ? p.y : p.z; };
    const double inv_h = 1.0 / h;
    auto index = [&](const Vec3& p, int k) {
      // Truncation is the floor here, and cheaper than a call: below 1 is cell 0, past the last cell the last.
      const double c = (coord(p, k) - lo[k]) * inv_h;
      if (!(c < static_cast<double>(n[k] - 1))) return n[k] - 1;
      return c < 1 ? std::size_t{0} : static_cast<std::size_t>(c);
    };
    auto cell_of = [&](const Vec3& p) { return index(p, 0) + n[0] * (index(p, 1) + n[1] * index(p, 2)); };
    // A counting sort of the nodes by cell, stable (by node number within a cell); nodes with a
    // coordinate that is not finite stay out. On threads: the cells fall into at most 1024 buckets
    // of consecutive cells; node ranges count their nodes per bucket and then spread them over
    // the buckets, keeping their order, and each bucket's nodes are then sorted by cell on their own.
    constexpr std::uint32_t kOut = ~std::uint32_t{0};
    Zeroed<std::uint32_t> cell(nn + 1), start(cells + 1), order;
    int shift = 0;
    while ((cells >> shift) >= 1024) ++shift;
    const std::size_t nb = ((cells - 1) >> shift) + 1;
    const std::size_t nr = workers_.ranges_for(nn, kGrain);
    std::vector<std::size_t> bucket_at(nr * nb, 0);  // per node range and bucket: a count, then where its nodes go
    workers_.in_ranges(nn, nr, [&](std::size_t k, std::size_t from, std::size_t to) {
      std::size_t* count = &bucket_at[k * nb];
      for (std::size_t v = from + 1; v <= to; ++v) {
        const Vec3 p = at(static_cast<std::int64_t>(v));
        if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) {
          cell[v] = static_cast<std::uint32_t>(cell_of(p));
          ++count[cell[v] >> shift];
        } else {
          cell[v] = kOut;
        }
      }
    });
    std::vector<std::size_t> bucket_start(nb + 1);
    std::size_t placed = 0;
    for (std::size_t b = 0; b < nb; ++b) {
      bucket_start[b] = placed;
      for (std::size_t k = 0; k < nr; ++k) placed += std::exchange(bucket_at[k * nb + b], placed);
    }
    bucket_start[nb] = placed;
    order.assign(placed);
    workers_.in_ranges(nn, nr, [&](std::size_t k, std::size_t from, std::size_t to) {
      std::size_t* next = &bucket_at[k * nb];
      for (std::size_t v = from + 1; v <= to; ++v)
        if (cell[v] != kOut) order[next[cell[v] >> shift]++] = static_cast<std::uint32_t>(v);
    });
    workers_.in_ranges(nb, workers_.ranges_for(nb, 1), [&](std::size_t, std::size_t b_from, std::size_t b_to) {
      std::vector<std::uint32_t> mine;  // a bucket's nodes, sorted back into place by cell
      for (std::size_t b = b_from; b < b_to; ++b) {
        const std::size_t c0 = b << shift, c1 = std::min(cells, (b + 1) << shift);
        const std::size_t i0 = bucket_start[b], i1 = bucket_start[b + 1];
        mine.assign(order.begin() + i0, order.begin() + i1);
        for (const std::uint32_t v : mine) ++start[cell[v]];
        std::size_t run = i0;
        for (std::size_t c = c0; c < c1; ++c) run += std::exchange(start[c], static_cast<std::uint32_t>(run));
        for (const std::uint32_t v : mine) order[start[cell[v]]++] = v;
        for (std::size_t c = c1 - 1; c > c0; --c) start[c] = start[c - 1];  // back to where each cell starts
        start[c0] = static_cast<std::uint32_t>(i0);
      }
    });
    start[cells] = static_cast<std::uint32_t>(placed);
    cell.clear();
    // The cells, in ranges of cells on threads: each range sorts its cells by x and finds the pairs
    // of its nodes; the pairs are merged in range order.
    const std::size_t nrange = workers_.ranges_for(cells, kGrain);
    std::vector<std::vector<std::pair<std::uint32_t, std::uint32_t>>> found_in(nrange);
    const double tol2 = tol_ * tol_;
    constexpr int kMostTwins = 8;  // per node; a heap of coincident nodes is reported by its first pairs
    workers_.in_ranges(cells, nrange, [&](std::size_t, std::size_t c_from, std::size_t c_to) {
      for (std::size_t c = c_from; c < c_to; ++c) {
        const std::uint32_t b = start[c], e = start[c + 1];
        if (e - b > 32) {  // by x; most cells hold a node or two
          std::sort(order.begin() + b, order.begin() + e,
                    [&](std::uint32_t u, std::uint32_t w) { return xyz(u, 0) < xyz(w, 0); });
          continue;
        }
        for (std::uint32_t i = b + 1; i < e; ++i)
          for (std::uint32_t j = i; j > b && at(order[j]).x < at(order[j - 1]).x; --j)
            std::swap(order[j], order[j - 1]);
      }
    });
    workers_.in_ranges(cells, nrange, [&](std::size_t k, std::size_t c_from, std::size_t c_to) {
      auto& pairs = found_in[k];
      auto pair_up = [&](std::uint32_t a, std::uint32_t b, int& found) {
        if (norm2(at(a) - at(b)) > tol2) return;
        pairs.push_back({std::min(a, b), std::max(a, b)});
        ++found;
      };
      for (std::size_t c = c_from; c < c_to; ++c)
        for (std::uint32_t i = start[c]; i < start[c + 1]; ++i) {
          const std::uint32_t v = order[i];
          const Vec3 p = at(v);
          int found = 0;
          for (std::uint32_t j = i + 1; j < start[c + 1] && at(order[j]).x - p.x <= tol_ && found < kMostTwins; ++j)
            pair_up(v, order[j], found);
          // Neighbouring cells that a point within tol_ could lie in; each pair once, from the lower cell.
          std::size_t idx[3];
          int lo_off[3], hi_off[3];
          bool near = false;
          for (int k = 0; k < 3; ++k) {
            idx[k] = index(p, k);
            const double f = coord(p, k) - lo[k] - static_cast<double>(idx[k]) * h;
            lo_off[k] = idx[k] > 0 && f <= tol_ ? -1 : 0;
            hi_off[k] = idx[k] + 1 < n[k] && h - f <= tol_ ? 1 : 0;
            near = near || lo_off[k] || hi_off[k];
          }
          if (!near) continue;
          for (int dz = lo_off[2]; dz <= hi_off[2]; ++dz)
            for (int dy = lo_off[1]; dy <= hi_off[1]; ++dy)
              for (int dx = lo_off[0]; dx <= hi_off[0]; ++dx) {
                const std::size_t o = (idx[0] + dx) + n[0] * ((idx[1] + dy) + n[1] * (idx[2] + dz));
                if (o <= c) continue;
                auto first = std::lower_bound(order.begin() + start[o], order.begin() + start[o + 1], p.x - tol_,
                                              [&](std::uint32_t a, double x) { return at(a).x < x; });
                for (auto it = first;
                     it != order.begin() + start[o + 1] && at(*it).x - p.x <= tol_ && found < kMostTwins; ++it)
                  pair_up(v, *it, found);
              }
        }
    });
    for (const auto& pairs : found_in)
      for (const auto& [a, b] : pairs) {
        twins_.push_back({a, b});
        flag_[a] |= kTwin;
        flag_[b] |= kTwin;
        unjoined_.insert(pair_key(a, b));
      }
    std::sort(twins_.begin(), twins_.end());
  }
  static std::uint64_t pair_key(std::uint64_t a, std::uint64_t b) { return a < b ? (a << 32) | b : (b << 32) | a; }

  void report_coincident() {
    for (const auto& [a, b] : twins_) {
      if (!unjoined_.count(pair_key(a, b))) continue;
      if (!(flag_[a] & kUsed) || !(flag_[b] & kUsed)) continue;
      const double d = norm(at(a) - at(b));
      add("coincident-nodes", 0, 0, {a, b},
          "nodes " + std::to_string(a) + " and " + std::to_string(b) + " are " + fmt(d) + " apart (limit " + fmt(tol_) +
              ", " + fmt(opt_.coincident_tol) + " x model size) and no element joins them: the mesh is split there",
          d, tol_);
    }
  }

  void report_unused() {
    // In blocks of nodes on threads, the findings merged in node order.
    const auto nn = static_cast<std::size_t>(nn_);
    std::vector<std::vector<Finding>> found((nn + kGrain - 1) / kGrain);
    workers_.in_ranges(
        found.size(), workers_.ranges_for(found.size(), 1), [&](std::size_t, std::size_t from, std::size_t to) {
          for (std::size_t b = from; b < to; ++b)
            for (std::size_t i = b * kGrain; i < std::min(nn, (b + 1) * kGrain); ++i) {
              const std::uint8_t f = flag_[i + 1];
              if (f & kUsed) continue;
              std::uint8_t bc = bc_[i];
              if (!slaved_.empty()) bc |= slaved_[i];
              const std::uint8_t free = static_cast<std::uint8_t>(dofs_ & ~bc);
              if (!free) continue;
              const bool ref = f & kRef;
              const auto n = static_cast<std::int64_t>(i + 1);
              put(found[b], ref ? "unused-ref-node" : "unused-node", 0, 0, {n},
                  std::string(ref ? "node " + std::to_string(n) +
                                        " only gives an element its directions (no element takes stiffness from it)"
                                  : "no element uses node " + std::to_string(n)) +
                      ", and it is free in " + dof_names(free) + ": its stiffness is singular unless it is restrained",
                  kNone, kNone);
            }
        });
    for (auto& block : found)
      for (Finding& f : block) rep_.findings.push_back(std::move(f));
  }

  // ---- elements ----

  /// The items of the group's first property array of record `item`; 0 when it has none.
  std::int64_t items_of(ItemRecord item) const {
    if (!cur_.row) return 0;
    const auto arrays = cur_.row->property_arrays();
    for (std::size_t a = 0; a < arrays.size(); ++a)
      if (arrays[a].item == item) return array_count(cur_.g, static_cast<int>(a + 1));
    return 0;
  }
  /// The group's section array (beam cross-sections, composite laminates): its 0-based index, -1 when none.
  int section_array() const {
    if (!cur_.row) return -1;
    const auto arrays = cur_.row->property_arrays();
    for (std::size_t a = 0; a < arrays.size(); ++a)
      if (arrays[a].item == ItemRecord::TY2_GR1 || arrays[a].item == ItemRecord::Laminate) return static_cast<int>(a);
    return -1;
  }
  /// The group's material count: the items of its first array counted by material sets.
  std::int64_t material_count() const {
    if (!cur_.row) return 0;
    const auto arrays = cur_.row->property_arrays();
    for (std::size_t a = 0; a < arrays.size(); ++a)
      if (arrays[a].count == CountFrom::Materials) return array_count(cur_.g, static_cast<int>(a + 1));
    return 0;
  }

  /// The group's tables are complete: check them, and count what the elements may refer to.
  void start_elements() {
    cur_.materials_done = true;
    materials(cur_.g);
    cur_.nmat = material_count();
    cur_.mat_used.assign(static_cast<std::size_t>(std::max<std::int64_t>(cur_.nmat, 0)), false);
    const int sa = section_array();
    cur_.sections = sa >= 0;
    cur_.laminates = sa >= 0 && cur_.row->arrays[static_cast<std::size_t>(sa)].item == ItemRecord::Laminate;
    cur_.nsec = sa >= 0 ? array_count(cur_.g, sa + 1) : 0;
  }

  /// Checks element e of the group; returns its length, area or volume.
  double element_record(Lane& L, std::int64_t e, const Rec& r) {
    const int g = cur_.g;
    if (r.has_matid) {
      if (r.matid < 1 || r.matid > cur_.nmat)
        add_in(L, "material-range", g, e, {},
               "material " + std::to_string(r.matid) + " is outside the group's " + std::to_string(cur_.nmat) +
                   " material" + (cur_.nmat == 1 ? "" : "s"),
               r.matid, static_cast<double>(cur_.nmat));
      else
        L.mat_used[static_cast<std::size_t>(r.matid - 1)] = true;
      L.any_matid = true;
    }
    if (cur_.sections) {  // the beam's cross-section, the composite's laminate
      const bool lam = cur_.laminates;
      if (r.sec < 1 || r.sec > cur_.nsec)
        add_in(L, "section-range", g, e, {},
               std::string(lam ? "laminate " : "cross-section ") + std::to_string(r.sec) + " is outside the group's " +
                   std::to_string(cur_.nsec) + (lam ? " laminate" : " cross-section") + (cur_.nsec == 1 ? "" : "s"),
               r.sec, static_cast<double>(cur_.nsec));
    }
    return element(L, g, e, *cur_.row, r);
  }

  /// The walk has left the group: unused materials and the group's summary.
  void end_group() {
    if (cur_.g == 0) return;
    if (!cur_.materials_done) start_elements();
    const int g = cur_.g;
    if (cur_.any_matid && cur_.elements > 0) {
      std::vector<std::int64_t> unused;
      for (std::size_t m = 0; m < cur_.mat_used.size(); ++m)
        if (!cur_.mat_used[m]) unused.push_back(static_cast<std::int64_t>(m + 1));
      if (!unused.empty())
        add("material-unused", g, 0, {},
            std::string(unused.size() == 1 ? "material " : "materials ") + list(unused) + " of " +
                std::to_string(cur_.nmat) + (unused.size() == 1 ? " is" : " are") + " used by no element",
            static_cast<double>(unused.size()));
    }
    GroupSummary s;
    s.group = g;
    s.type = cur_.type;
    s.name = cur_.name;
    s.elements = cur_.elements;
    s.measure = cur_.row ? measure_of(cur_.row->shape) : "";
    s.total = cur_.total;
    rep_.groups.push_back(std::move(s));
    any_elements_ = any_elements_ || cur_.elements > 0;
    if (cur_.elements > 0 && cur_.row) {
      const bool flat = cur_.row->in_2d;
      all_plane_ = all_plane_ && flat;
      any_plane_ = any_plane_ || cur_.row->plane;
    }
    field_ = field_ || (cur_.row && cur_.row->factor == FactorRecord::Thermal);
    cur_ = Current{};
  }
  bool any_elements_ = false, field_ = false;
  bool all_plane_ = true, any_plane_ = false;  ///< every group (with elements) is 2-D, boundary or gap; some 2-D
  int axis_of_[3] = {0, 1, 2};                 ///< the coordinate axis of each translation direction
  std::string axes_note_;                      ///< how a 2-D model's directions are read, when not as they are named

  /// A 2-D model lies in a coordinate plane and has two translation
  /// directions: they are read as the plane's two axes, in order, whatever
  /// their names (the header names a 2-D model's directions y and z).
  void plane_axes() {
    if (!(all_plane_ && any_plane_) || flat_axis_ < 0) return;
    int dof[3], nd = 0;
    for (int d = 0; d < 3; ++d)
      if (dofs_ & dof_bit(d)) dof[nd++] = d;
    if (nd != 2) return;
    int axis[2], na = 0;
    for (int k = 0; k < 3; ++k)
      if (k != flat_axis_) axis[na++] = k;
    int third = 3 - dof[0] - dof[1];
    axis_of_[dof[0]] = axis[0], axis_of_[dof[1]] = axis[1], axis_of_[third] = flat_axis_;
    if (axis_of_[0] != 0 || axis_of_[1] != 1 || axis_of_[2] != 2)
      axes_note_ = std::string(" (the 2-D model's directions ") + kDof[dof[0]] + ", " + kDof[dof[1]] +
                   " read as its plane's " + kDof[axis[0]] + ", " + kDof[axis[1]] + ")";
  }
  Vec3 mapped(Vec3 p) const {
    const double c[3] = {p.x, p.y, p.z};
    return {c[axis_of_[0]], c[axis_of_[1]], c[axis_of_[2]]};
  }

  /// Checks the node references of an element; false when a needed node is missing or out of range.
  bool references(Lane& L, int g, std::int64_t e, const Rec& r, int needed, bool optional_rest) {
    bool ok = true;
    for (int k = 0; k < r.slots; ++k) {
      const std::int64_t n = r.n[static_cast<std::size_t>(k)];
      if (n == 0) {
        if (k < needed || !optional_rest) {
          add_in(L, "node-missing", g, e, {}, "node " + std::to_string(k + 1) + " of the element is 0");
          ok = false;
        }
        continue;
      }
      if (!valid(n)) {
        add_in(L, "node-range", g, e, {n},
               "node " + std::to_string(k + 1) + " of the element is " + std::to_string(n) + ", beyond the model's " +
                   std::to_string(nn_) + " nodes",
               static_cast<double>(n), static_cast<double>(nn_));
        ok = false;
      }
    }
    return ok;
  }
  /// Marks the element's nodes as used, and the coincident twins among them as joined.
  void use_nodes(Lane& L, const Rec& r, int count) {
    int twins = 0;
    for (int k = 0; k < count; ++k) {
      const std::int64_t n = r.n[static_cast<std::size_t>(k)];
      if (!valid(n)) continue;
      twins += (mark(n, kUsed) & kTwin) != 0;
    }
    if (twins < 2) return;
    for (int a = 0; a < count; ++a)
      for (int c = a + 1; c < count; ++c) {
        const std::int64_t x = r.n[static_cast<std::size_t>(a)], y = r.n[static_cast<std::size_t>(c)];
        if (valid(x) && valid(y) && x != y)
          L.joined.push_back(pair_key(static_cast<std::uint64_t>(x), static_cast<std::uint64_t>(y)));
      }
  }

  /// Checks one element; returns its length, area or volume (0 when it cannot be measured).
  double element(Lane& L, int g, std::int64_t e, const ElementType& use, const Rec& r) {
    for (int k = 0; k < r.nref; ++k) {
      const std::int64_t n = r.ref[k];
      if (n == 0) continue;
      if (!valid(n))
        add_in(L, "node-range", g, e, {n},
               std::string(use.has_slot(Slot::Direction) ? "direction node " : "reference node ") + std::to_string(n) +
                   " is beyond the model's " + std::to_string(nn_) + " nodes",
               static_cast<double>(n), static_cast<double>(nn_));
      else
        mark(n, kRef);
    }
    switch (use.shape) {
      case Shape::Line: return line(L, g, e, use, r);
      case Shape::Quad: return quad(L, g, e, use, r);
      case Shape::Brick: return hex(L, g, e, r);
      case Shape::Tetra10: return tet(L, g, e, r);
      case Shape::Vertex:
        if (references(L, g, e, r, 1, false)) {
          mark(r.n[0], kUsed | kSupport);  // a boundary element supports its node
        }
        return 0;
      case Shape::None: return 0;
    }
    return 0;
  }

  double line(Lane& L, int g, std::int64_t e, const ElementType& use, const Rec& r) {
    const bool ok = references(L, g, e, r, 2, false);
    const bool oriented = use.has_slot(Slot::Reference);  // a beam: its third node gives its local axes
    use_nodes(L, r, 2);
    if (!ok) {
      if (oriented && r.ref[0] == 0)
        add_in(L, "beam-ref-missing", g, e, {},
               "the beam has no reference node (third node 0): its local axes are undefined");
      return 0;
    }
    const Vec3 a = at(r.n[0]), b = at(r.n[1]);
    const double len = norm(b - a);
    if (len <= tol_) {
      const LineKind lk = use.line;
      const char* check = lk == LineKind::Gap    ? "zero-length-gap"
                          : lk == LineKind::Link ? "zero-length-link"
                                                 : "zero-length";
      std::string what = r.n[0] == r.n[1] ? "both ends are node " + std::to_string(r.n[0])
                                          : "nodes " + std::to_string(r.n[0]) + " and " + std::to_string(r.n[1]) +
                                                " are " + fmt(len) + " apart";
      const char* kind = use.noun;
      std::string tail = lk == LineKind::Gap    ? "; the gap's direction is taken from its nodes, so it has none"
                         : lk == LineKind::Link ? "; a link between coincident nodes ties them, which may be meant"
                                                : "; it has no direction and no stiffness";
      add_in(L, check, g, e, {r.n[0], r.n[1]},
             std::string("zero-length ") + kind + ": " + what + " (limit " + fmt(tol_) + ")" + tail, len, tol_);
    }
    if (oriented) {
      const std::int64_t k = r.ref[0];
      if (k == 0) {
        add_in(L, "beam-ref-missing", g, e, {},
               "the beam has no reference node (third node 0): its local axes are undefined");
      } else if (valid(k) && len > tol_) {
        const double d = norm(cross(at(k) - a, b - a)) / len;
        const double lim = chk("beam-ref-axis").limit;
        if (d <= lim * len)
          add_in(L, "beam-ref-axis", g, e, {k},
                 "reference node " + std::to_string(k) + " lies on the beam's axis (" + fmt(d / len) +
                     " beam lengths from it, limit " + fmt(lim) + "): the beam's local axes are undefined",
                 d / len, lim);
      }
    }
    return len;
  }

  double quad(Lane& L, int g, std::int64_t e, const ElementType& use, const Rec& r) {
    const bool ok = references(L, g, e, r, 4, true);
    use_nodes(L, r, r.slots);
    if (!ok) return 0;
    const std::int64_t* n = r.n.data();
    // Distinct corners, in order.
    std::vector<int> keep;
    for (int k = 0; k < 4; ++k) {
      bool seen = false;
      for (int m : keep) seen = seen || n[m] == n[k];
      if (!seen) keep.push_back(k);
    }
    const char* kind = use.noun;
    if (keep.size() < 3) {
      add_in(L, "zero-area", g, e, {n[0], n[1], n[2], n[3]},
             std::string("the ") + kind + " has only " + std::to_string(keep.size()) + " distinct nodes: no area", 0,
             chk("zero-area").limit);
      return 0;
    }
    std::array<Vec3, 4> p{at(n[0]), at(n[1]), at(n[2]), at(n[3])};
    double longest = 0;
    for (std::size_t k = 0; k < keep.size(); ++k)
      longest = std::max(longest, norm(p[keep[(k + 1) % keep.size()]] - p[keep[k]]));
    const bool tri = keep.size() == 3;
    double area;
    if (tri) {
      if (n[3] == n[2]) {
        add_in(L, "degenerate", g, e, {}, std::string("the ") + kind + "'s node 4 repeats node 3: it is a triangle");
      } else {
        std::string which;
        for (int k = 0; k < 4; ++k)
          for (int m = k + 1; m < 4; ++m)
            if (n[k] == n[m]) which = std::to_string(k + 1) + " and " + std::to_string(m + 1);
        add_in(L, "repeated-node", g, e, {},
               std::string("the ") + kind + "'s nodes " + which +
                   " are the same node: a triangle, though not in the usual form (node 4 = node 3)");
      }
      area = 0.5 * norm(cross(p[keep[1]] - p[keep[0]], p[keep[2]] - p[keep[0]]));
    } else {
      area = quad_area(p);
    }
    const double alim = chk("zero-area").limit;
    if (longest <= 0 || area <= alim * longest * longest) {
      add_in(L, "zero-area", g, e, {},
             std::string("the ") + kind + " has no area (" + fmt(area) + ", limit " + fmt(alim) +
                 " x longest edge squared)",
             area, alim * longest * longest);
      return area;
    }
    if (use.plane && flat_axis_ >= 0) {
      const int a1 = (flat_axis_ + 1) % 3, a2 = (flat_axis_ + 2) % 3;
      double sa = 0;
      for (std::size_t k = 0; k < keep.size(); ++k) {
        const double c[2][3] = {
            {p[keep[k]].x, p[keep[k]].y, p[keep[k]].z},
            {p[keep[(k + 1) % keep.size()]].x, p[keep[(k + 1) % keep.size()]].y, p[keep[(k + 1) % keep.size()]].z}};
        sa += c[0][a1] * c[1][a2] - c[1][a1] * c[0][a2];
      }
      sa *= 0.5;
      if (sa < 0) {
        const char* names[3] = {"x", "y", "z"};
        add_in(L, "negative-area", g, e, {},
               std::string("the nodes run clockwise in the ") + names[a1] + "-" + names[a2] + " plane (signed area " +
                   fmt(sa) + ", limit > 0); whether this element type accepts that order is not known here",
               sa, 0.0);
      }
    }
    if (!tri) {
      const double sj = quad_scaled_jacobian(p);
      if (sj <= 0)
        add_in(L, "inverted", g, e, {},
               std::string("the ") + kind + " is folded or not convex: scaled Jacobian " + fmt(sj) + ", limit > 0", sj,
               0.0);
      else if (sj < opt_.poor_shape)
        add_in(L, "poor-shape", g, e, {}, "scaled Jacobian " + fmt(sj) + ", below " + fmt(opt_.poor_shape), sj,
               opt_.poor_shape);
      const double warp = quad_warp_degrees(p);
      if (warp > chk("warped").limit)
        add_in(L, "warped", g, e, {},
               "the corners are out of one plane: warping " + fmt(warp) + " degrees, limit " + fmt(chk("warped").limit),
               warp, chk("warped").limit);
    } else {
      std::array<Vec3, 3> q{p[keep[0]], p[keep[1]], p[keep[2]]};
      const double sj = tri_scaled_jacobian(q);
      if (sj < opt_.poor_shape)
        add_in(L, "poor-shape", g, e, {}, "scaled Jacobian " + fmt(sj) + ", below " + fmt(opt_.poor_shape), sj,
               opt_.poor_shape);
    }
    if ((use.thin || (use.plane_stress >= 0 && cur_.npar[4] == use.plane_stress)) && !(r.thick > 0))
      add_in(L, "section", g, e, {}, "thickness " + fmt(r.thick) + ", limit > 0", r.thick, 0.0);
    return area;
  }

  double hex(Lane& L, int g, std::int64_t e, const Rec& r) {
    // Most bricks first, in one pass: eight distinct nodes in range, no two of them coincident
    // twins, and a shape clearly good. Any other brick takes the full checks below from the start.
    if (r.slots == 8) {
      bool plain = true;
      for (int k = 0; k < 8; ++k)
        plain &= r.n[static_cast<std::size_t>(k)] >= 1 && r.n[static_cast<std::size_t>(k)] <= nn_;
      for (int k = 1; k < 8; ++k)
        for (int m = 0; m < k; ++m) plain &= r.n[static_cast<std::size_t>(m)] != r.n[static_cast<std::size_t>(k)];
      if (plain) {
        float x[8], y[8], z[8];
        int twins = 0;
        for (int k = 0; k < 8; ++k) {
          const std::int64_t n = r.n[static_cast<std::size_t>(k)];
          twins += (mark(n, kUsed) & kTwin) != 0;
          x[k] = xyz(n, 0), y[k] = xyz(n, 1), z[k] = xyz(n, 2);
        }
        if (twins < 2) {
          const HexGlance glance = hex_glance(x, y, z, opt_.poor_shape);
          if (glance.good) return glance.volume;
        }
      }
    }
    const bool ok = references(L, g, e, r, 8, false);
    use_nodes(L, r, 8);
    if (!ok) return 0;
    int distinct = 0;
    for (int k = 0; k < 8; ++k) {
      bool seen = false;
      for (int m = 0; m < k; ++m) seen = seen || r.n[static_cast<std::size_t>(m)] == r.n[static_cast<std::size_t>(k)];
      distinct += !seen;
    }
    if (distinct == 8) {
      float x[8], y[8], z[8];
      for (int k = 0; k < 8; ++k) {
        const std::int64_t n = r.n[static_cast<std::size_t>(k)];
        x[k] = xyz(n, 0), y[k] = xyz(n, 1), z[k] = xyz(n, 2);
      }
      const HexGlance glance = hex_glance(x, y, z, opt_.poor_shape);
      if (glance.good) return glance.volume;
    }
    std::array<Vec3, 8> p;
    for (int k = 0; k < 8; ++k) p[static_cast<std::size_t>(k)] = at(r.n[static_cast<std::size_t>(k)]);
    const HexMeasure hm = hex_measure(p, std::max(opt_.poor_shape, 1e-300));
    const double vol = hm.volume;
    if (distinct < 8) {
      if (vol <= 0) {
        add_in(L, "inverted", g, e, {},
               "the brick has repeated nodes (" + std::to_string(distinct) + " distinct) and volume " + fmt(vol) +
                   ", limit > 0",
               vol, 0.0);
        return vol;
      }
      std::string shape = distinct == 6   ? "a wedge"
                          : distinct == 5 ? "a pyramid"
                          : distinct == 4 ? "a tetrahedron"
                                          : "a solid of " + std::to_string(distinct) + " corners";
      add_in(L, "degenerate", g, e, {},
             "the brick has " + std::to_string(distinct) + " distinct nodes: it is " + shape + " (volume " + fmt(vol) +
                 ")");
      return vol;
    }
    if (vol > 0 && !hm.below) return vol;
    const double sj = hex_scaled_jacobian(p);
    if (sj <= 0 || vol <= 0 || sj >= std::numeric_limits<double>::max()) {
      add_in(
          L, "inverted", g, e, {},
          std::string(vol <= 0 ? "the brick is inverted" : "the brick is folded") + ": scaled Jacobian " +
              (sj >= std::numeric_limits<double>::max() ? std::string("undefined (an edge of zero length)") : fmt(sj)) +
              ", limit > 0 (volume " + fmt(vol) + ")",
          sj, 0.0);
    } else if (sj < opt_.poor_shape) {
      add_in(L, "poor-shape", g, e, {}, "scaled Jacobian " + fmt(sj) + ", below " + fmt(opt_.poor_shape), sj,
             opt_.poor_shape);
    }
    return vol;
  }

  double tet(Lane& L, int g, std::int64_t e, const Rec& r) {
    int mids = 0;
    for (int k = 4; k < 10; ++k) mids += r.n[static_cast<std::size_t>(k)] != 0;
    // Four corners and no mid-edge nodes, or all six.
    Rec c = r;
    bool ok = true;
    if (mids == 0) {
      c.slots = 4;
      ok = references(L, g, e, c, 4, false);
    } else {
      ok = references(L, g, e, c, 10, false);
    }
    use_nodes(L, c, c.slots);
    if (!ok) return 0;
    std::array<Vec3, 4> p{at(r.n[0]), at(r.n[1]), at(r.n[2]), at(r.n[3])};
    const double vol = tet_volume(p);
    const double sj = tet_scaled_jacobian(p);
    bool repeated = false;
    for (int k = 0; k < 4; ++k)
      for (int m = k + 1; m < 4; ++m)
        repeated = repeated || r.n[static_cast<std::size_t>(k)] == r.n[static_cast<std::size_t>(m)];
    if (repeated || sj <= 0 || sj >= std::numeric_limits<double>::max()) {
      add_in(L, "inverted", g, e, {},
             std::string(repeated  ? "the tetrahedron repeats a corner node"
                         : vol < 0 ? "the tetrahedron is inverted"
                                   : "the tetrahedron is flat") +
                 ": scaled Jacobian " +
                 (sj >= std::numeric_limits<double>::max() ? std::string("undefined") : fmt(sj)) +
                 ", limit > 0 (volume " + fmt(vol) + ")",
             repeated || sj >= std::numeric_limits<double>::max() ? 0.0 : sj, 0.0);
      return vol;
    }
    if (sj < opt_.poor_shape)
      add_in(L, "poor-shape", g, e, {}, "scaled Jacobian " + fmt(sj) + ", below " + fmt(opt_.poor_shape), sj,
             opt_.poor_shape);
    if (mids == 6) midside(L, g, e, r);
    return vol;
  }

  /// Offset of a point from an edge's midpoint, in edge lengths.
  static double offset(Vec3 m, Vec3 a, Vec3 b) {
    const double len = norm(b - a);
    const double d = norm(m - 0.5 * (a + b));
    return len > 0 ? d / len : (d > 0 ? std::numeric_limits<double>::infinity() : 0.0);
  }

  void midside(Lane& L, int g, std::int64_t e, const Rec& r) {
    const double lim = chk("midside").limit;
    std::array<Vec3, 10> p;
    for (int k = 0; k < 10; ++k) p[static_cast<std::size_t>(k)] = at(r.n[static_cast<std::size_t>(k)]);
    double worst = 0;
    int worst_slot = 0;
    for (int k = 0; k < 6; ++k) {
      const double o = offset(p[static_cast<std::size_t>(4 + k)], p[kTetEdge[k][0]], p[kTetEdge[k][1]]);
      if (o > worst) worst = o, worst_slot = k;
    }
    if (worst <= lim) return;
    // Which edge does each mid-edge node fit?
    int fit[6];
    bool all = true;
    for (int s = 0; s < 6; ++s) {
      fit[s] = -1;
      for (int k = 0; k < 6; ++k)
        if (offset(p[static_cast<std::size_t>(4 + s)], p[kTetEdge[k][0]], p[kTetEdge[k][1]]) <= lim) {
          fit[s] = k;
          break;
        }
      all = all && fit[s] >= 0;
    }
    for (int s = 0; s < 6 && all; ++s)
      for (int u = s + 1; u < 6; ++u) all = all && fit[s] != fit[u];
    std::string order;
    if (all) {
      static constexpr int kSwapLast[6] = {0, 1, 2, 3, 5, 4};
      if (std::equal(fit, fit + 6, kSwapLast)) {
        order =
            "; they fit the order with the last two mid-edge nodes swapped (edges 1-4, 3-4, 2-4, as gmsh "
            "lists them): the expected order is 1-2, 2-3, 3-1, 1-4, 2-4, 3-4";
      } else {
        order = "; they fit the edges ";
        for (int s = 0; s < 6; ++s) order += std::string(s ? ", " : "") + kTetEdgeName[fit[s]];
        order += " in slot order 5 to 10, where 1-2, 2-3, 3-1, 1-4, 2-4, 3-4 is expected";
      }
    } else {
      order = "; no common order of the mid-edge nodes fits";
    }
    add_in(L, "midside", g, e, {r.n[static_cast<std::size_t>(4 + worst_slot)]},
           "mid-edge node " + std::to_string(5 + worst_slot) + " (node " +
               std::to_string(r.n[static_cast<std::size_t>(4 + worst_slot)]) + ") is " + fmt(worst) +
               " edge lengths from the midpoint of edge " + kTetEdgeName[worst_slot] + " (limit " + fmt(lim) + ")" +
               order,
           worst, lim);
  }

  // ---- supports ----

  void supports() {
    const std::int32_t ndyn = hdr_.ndyn;
    const bool field = field_ || ndyn == 10 || ndyn == 11 || ndyn == 40 || ndyn == 41;
    if (!any_elements_ || nn_ == 0) return;
    if (field) {
      for (std::int64_t n = 1; n <= nn_; ++n) {
        const std::uint8_t f = flag_[static_cast<std::size_t>(n)];
        if ((f & kUsed) && ((f & kSupport) || (bc_[static_cast<std::size_t>(n - 1)] & dofs_))) return;
      }
      add("no-fixed-value", 0, 0, {},
          "no node has a fixed value (restraint code or boundary element); the field is fixed only if convection "
          "or radiation acts, which these checks do not follow");
      return;
    }
    // Centre and scale the coordinates, so that rotations and translations weigh alike.
    const Vec3 c{0.5 * (rep_.box_min[0] + rep_.box_max[0]), 0.5 * (rep_.box_min[1] + rep_.box_max[1]),
                 0.5 * (rep_.box_min[2] + rep_.box_max[2])};
    const double s = diag_ > 0 ? 2.0 / diag_ : 1.0;
    // In blocks of nodes on threads, the blocks' sums added in block order: the same sums
    // whatever the number of threads.
    struct Part {
      Moments seen_at, held_at[6];
      bool any_held = false;
    };
    const auto nn = static_cast<std::size_t>(nn_);
    std::vector<Part> parts((nn + kGrain - 1) / kGrain);
    workers_.in_ranges(parts.size(), workers_.ranges_for(parts.size(), 1),
                       [&](std::size_t, std::size_t from, std::size_t to) {
                         for (std::size_t b = from; b < to; ++b) {
                           Part& part = parts[b];
                           for (std::size_t i = b * kGrain; i < std::min(nn, (b + 1) * kGrain); ++i) {
                             const auto n = static_cast<std::int64_t>(i + 1);
                             const std::uint8_t f = flag_[i + 1];
                             if (!(f & kUsed)) continue;
                             const Vec3 p = mapped(s * (at(n) - c));
                             if (!std::isfinite(p.x + p.y + p.z)) continue;
                             part.seen_at.add(p);
                             const std::uint8_t bc = (f & kSupport) ? dofs_ : static_cast<std::uint8_t>(bc_[i] & dofs_);
                             if (!bc) continue;
                             part.any_held = true;
                             for (int d = 0; d < 6; ++d)
                               if (bc & dof_bit(d)) part.held_at[d].add(p);
                           }
                         }
                       });
    Moments seen_at, held_at[6];
    bool any_held = false;
    for (const Part& part : parts) {
      seen_at.add(part.seen_at);
      for (int d = 0; d < 6; ++d) held_at[d].add(part.held_at[d]);
      any_held = any_held || part.any_held;
    }
    Motions seen, held;
    for (int d = 0; d < 6; ++d)
      if (dofs_ & dof_bit(d)) {
        seen.add(d, seen_at);
        held.add(d, held_at[d]);
      }
    if (!any_held) {
      add("no-support", 0, 0, {},
          "no node used by an element is restrained in any direction (" + dof_names(dofs_) +
              "), and no boundary element supports one: the model can move as a rigid body");
      return;
    }
    // Motions the supports leave free: the null space of `held`, as far as the model sees it.
    double hv[6], hvec[6][6];
    eigen(6, held.m, hv, hvec);
    double scale = 0;
    for (int i = 0; i < 6; ++i) scale = std::max(scale, seen.m[i][i]);
    const double tol = 1e-9 * std::max(scale, 1.0);
    int nnull = 0;
    double nullv[6][6];
    for (int k = 0; k < 6; ++k)
      if (hv[k] <= tol) {
        for (int i = 0; i < 6; ++i) nullv[i][nnull] = hvec[i][k];
        ++nnull;
      }
    if (nnull == 0) return;
    double proj[6][6] = {}, pv[6], pvec[6][6];
    for (int a = 0; a < nnull; ++a)
      for (int b = 0; b < nnull; ++b) {
        double v = 0;
        for (int i = 0; i < 6; ++i)
          for (int j = 0; j < 6; ++j) v += nullv[i][a] * seen.m[i][j] * nullv[j][b];
        proj[a][b] = v;
      }
    eigen(nnull, proj, pv, pvec);
    std::vector<std::string> modes;
    for (int k = 0; k < nnull; ++k) {
      if (pv[k] <= tol) continue;
      double q[6] = {};
      for (int i = 0; i < 6; ++i)
        for (int a = 0; a < nnull; ++a) q[i] += nullv[i][a] * pvec[a][k];
      modes.push_back(describe_motion(q, c, s));
    }
    if (modes.empty()) return;
    std::string text;
    for (std::size_t i = 0; i < modes.size(); ++i) text += (i ? "; " : "") + modes[i];
    add("rigid-body", 0, 0, {},
        "the supports leave " + std::to_string(modes.size()) + " rigid-body motion" + (modes.size() == 1 ? "" : "s") +
            " free: " + text + axes_note_,
        static_cast<double>(modes.size()), 0.0);
  }

  static std::string direction(Vec3 v) {
    const double l = norm(v);
    v = (1.0 / l) * v;
    const double a[3] = {v.x, v.y, v.z};
    for (int k = 0; k < 3; ++k)
      if (std::abs(a[k]) > 0.9999) return kDof[k];
    return "(" + fmt(std::round(v.x * 1e4) / 1e4) + ", " + fmt(std::round(v.y * 1e4) / 1e4) + ", " +
           fmt(std::round(v.z * 1e4) / 1e4) + ")";
  }
  /// A vector of the directions' frame in the coordinates.
  Vec3 unmapped(Vec3 v) const {
    const double m[3] = {v.x, v.y, v.z};
    double o[3];
    for (int d = 0; d < 3; ++d) o[axis_of_[d]] = m[d];
    return {o[0], o[1], o[2]};
  }
  std::string describe_motion(const double q[6], Vec3 c, double s) const {
    const Vec3 t{q[0], q[1], q[2]}, w{q[3], q[4], q[5]};
    if (norm(w) < 1e-6 * norm(t)) return "translation along " + direction(unmapped(t));
    // u(p) = t + w x p: a rotation about the axis through a = (w x t) / |w|^2 (screw part ignored).
    const Vec3 a = (1.0 / norm2(w)) * cross(w, t);
    Vec3 through = unmapped(mapped(c) + (1.0 / s) * a);
    // Rounding leaves traces of the centring; what is far below the model's size is 0.
    const double tiny = 1e-9 / s;
    for (double* v : {&through.x, &through.y, &through.z})
      if (std::abs(*v) < tiny) *v = 0;
    return "rotation about an axis along " + direction(unmapped(w)) + " through (" + fmt(through.x) + ", " +
           fmt(through.y) + ", " + fmt(through.z) + ")";
  }

  // ---- loads ----

  void loads() {
    const LONG_MAIN_HDR& h = hdr_;
    const bool field = h.ndyn == 10 || h.ndyn == 11 || h.ndyn == 40 || h.ndyn == 41;
    const std::string mass = h.ndyn != 0 && !field
                                 ? " (with analysis code " + std::to_string(h.ndyn) + " the load cards may hold masses)"
                                 : "";
    const std::size_t csize = lng() ? wire_size<LONG_FLCASE>() : wire_size<SHORT_FLCASE>();
    const std::size_t lsize = lng() ? wire_size<LONG_LCFM>() : wire_size<SHORT_LCFM>();
    std::vector<std::int64_t> loaded;
    for (std::int64_t c = 0; c < m_.nlcase; ++c) {
      const LONG_FLCASE lc =
          decode_long<FLCASE_pair>(b_ + m_.lcase_offset + static_cast<std::size_t>(c) * csize, lng());
      CaseSummary cs;
      cs.lcase = static_cast<int>(c + 1);
      std::int64_t off = lc.offset, cnt = lc.number;
      if (off < 0 || cnt < 0 || off > m_.nfmlc || cnt > m_.nfmlc - off) cnt = 0;  // a structure fault already
      if (lc.number == 0) add("empty-load-case", 0, 0, {}, "load case " + std::to_string(c + 1) + " has no load");
      loaded.clear();
      for (std::int64_t k = off; k < off + cnt; ++k) {
        const LONG_LCFM l = decode_long<LCFM_pair>(b_ + m_.lcfm_offset + static_cast<std::size_t>(k) * lsize, lng());
        if (!valid(l.node)) continue;  // a structure fault already
        const Vec3 f{l.fvec.x, l.fvec.y, l.fvec.z}, mo{l.mvec.x, l.mvec.y, l.mvec.z};
        const Vec3 p = at(l.node);
        const Vec3 pm = cross(p, f) + mo;
        cs.force[0] += f.x, cs.force[1] += f.y, cs.force[2] += f.z;
        cs.moment[0] += pm.x, cs.moment[1] += pm.y, cs.moment[2] += pm.z;
        loaded.push_back(l.node);
        const std::string who = "load " + std::to_string(k + 1) + " of load case " + std::to_string(c + 1) +
                                " on node " + std::to_string(l.node);
        if (!(flag_[static_cast<std::size_t>(l.node)] & kUsed))
          add("load-unused-node", 0, 0, {l.node},
              who + ": no element uses the node, so the load reaches nothing" + mass);
        if (field) continue;
        const Vec3 fm = mapped(f);
        const double v[6] = {fm.x, fm.y, fm.z, mo.x, mo.y, mo.z};
        std::uint8_t on = 0;
        for (int d = 0; d < 6; ++d)
          if (v[d] != 0) on |= dof_bit(d);
        const std::uint8_t nodof = static_cast<std::uint8_t>(on & ~dofs_);
        const std::uint8_t held = static_cast<std::uint8_t>(on & dofs_ & bc_[static_cast<std::size_t>(l.node - 1)]);
        if (nodof)
          add("load-no-dof", 0, 0, {l.node},
              who + ": the model has no degree of freedom in " + dof_names(nodof) + " (its directions are " +
                  dof_names(dofs_) + ")" + axes_note_ + mass);
        if (held)
          add("load-restrained", 0, 0, {l.node},
              who + ": the node is restrained in " + dof_names(held) + ", where the load does nothing" + mass);
      }
      std::sort(loaded.begin(), loaded.end());
      cs.loaded_nodes = std::unique(loaded.begin(), loaded.end()) - loaded.begin();
      rep_.cases.push_back(cs);
    }
  }

  // ---- materials ----

  template <class R, class F>
  void each(int g, int a, F&& f) {
    const ArrayAt* x = array(g, a);
    if (!x || x->nbytes != static_cast<std::int64_t>(wire_size<R>())) return;
    for (std::int64_t i = 0; i < x->count; ++i)
      f(i + 1, decode<R>(b_ + x->first + static_cast<std::size_t>(i) * wire_size<R>()));
  }
  void positive(int g, const std::string& who, const char* name, double v, const char* check = "modulus") {
    if (!(v > 0)) add(check, g, 0, {}, who + ": " + name + " is " + fmt(v) + ", limit > 0", v, 0.0);
  }
  void not_negative(int g, const std::string& who, const char* name, double v) {
    if (v < 0) add("density", g, 0, {}, who + ": " + name + " is " + fmt(v) + ", limit >= 0", v, 0.0);
  }
  void poisson(int g, const std::string& who, const char* name, double v) {
    if (!(v > -1 && v < 0.5))
      add("poisson", g, 0, {}, who + ": " + name + " is " + fmt(v) + ", limit -1 < nu < 0.5", v, 0.5);
  }
  /// An orthotropic ratio: bounded by the square root of the ratio of the moduli it couples.
  void ortho_poisson(int g, const std::string& who, const char* name, double v, double e1, double e2) {
    if (!(e1 > 0 && e2 > 0)) return;
    if (e1 == e2) return poisson(g, who, name, v);
    const double lim = std::sqrt(std::max(e1 / e2, e2 / e1));
    if (!(std::abs(v) < lim))
      add("poisson", g, 0, {},
          who + ": " + name + " is " + fmt(v) + ", limit |nu| < " + fmt(lim) +
              " (the square root of the ratio of its two moduli; which modulus the ratio refers to is not "
              "known here, so the larger bound is used)",
          v, lim);
  }
  void consistent(int g, const std::string& who, double e, double nu, double gm) {
    if (!(e > 0 && gm > 0 && nu > -1 && nu < 0.5)) return;
    const double want = e / (2 * (1 + nu));
    const double ratio = gm / want;
    const double lim = chk("material-consistency").limit;
    if (ratio > lim || ratio < 1 / lim)
      add("material-consistency", g, 0, {},
          who + ": G is " + fmt(gm) + ", but E / (2 (1 + nu)) is " + fmt(want) + " (ratio " + fmt(ratio) +
              ", limit a factor " + fmt(lim) + "); a shifted column? (fine for a material that is not isotropic)",
          ratio, lim);
  }

  /// The material records of a group, array by array, checked by their item record.
  void materials(int g) {
    if (!cur_.row) return;
    const ElementType& row = *cur_.row;
    const auto& npar = cur_.npar;
    auto mat = [](std::int64_t i) { return "material " + std::to_string(i); };
    // The thickness-direction modulus: needed unless the elements are in plane stress.
    const bool et = row.across && npar[4] != row.plane_stress;
    std::vector<TY3_MAT> heads;  // the material heads of the temperature points that follow them
    const auto arrays = row.property_arrays();
    for (std::size_t k = 0; k < arrays.size(); ++k) {
      const int a = static_cast<int>(k + 1);
      switch (arrays[k].item) {
        case ItemRecord::TY1_MAT:
          each<TY1_MAT>(g, a, [&](std::int64_t i, const TY1_MAT& r) {
            positive(g, mat(i), "E", r.E);
            not_negative(g, mat(i), "weight density", r.Wden);
            positive(g, mat(i), "area", r.Area, "section");
          });
          break;
        case ItemRecord::TY2_MAT:
          each<TY2_MAT>(g, a, [&](std::int64_t i, const TY2_MAT& r) {
            positive(g, mat(i), "E", r.E);
            positive(g, mat(i), "G", r.GN);
            not_negative(g, mat(i), "weight density", r.Wden);
            if (r.E > 0 && r.GN > 0) {
              const double nu = r.E / (2.0 * r.GN) - 1;
              if (!(nu > -1 && nu < 0.5))
                add("poisson", g, 0, {},
                    mat(i) + ": E " + fmt(r.E) + " and G " + fmt(r.GN) + " give Poisson's ratio E / (2 G) - 1 = " +
                        fmt(nu) + ", limit -1 < nu < 0.5 (for an isotropic beam)",
                    nu, 0.5);
            }
          });
          break;
        case ItemRecord::TY2_GR1:
          each<TY2_GR1>(g, a, [&](std::int64_t i, const TY2_GR1& r) {
            const std::string who = "cross-section " + std::to_string(i);
            positive(g, who, "area A1", r.A1, "section");
            positive(g, who, "torsion constant T1", r.T1, "section");
            positive(g, who, "moment of inertia I2", r.I2, "section");
            positive(g, who, "moment of inertia I3", r.I3, "section");
            if (r.S2 < 0 || r.S3 < 0)
              add("section", g, 0, {},
                  who + ": shear area S2 " + fmt(r.S2) + ", S3 " + fmt(r.S3) +
                      ", limit >= 0 (read as shear areas; 0 may leave shear deformation out)",
                  std::min(r.S2, r.S3), 0.0);
          });
          break;
        case ItemRecord::TY3_MAT:
          heads.clear();
          each<TY3_MAT>(g, a, [&](std::int64_t, const TY3_MAT& r) { heads.push_back(r); });
          break;
        case ItemRecord::TY3_TEMP:
          each<TY3_TEMP>(g, a, [&](std::int64_t i, const TY3_TEMP& r) {
            const std::string who = point_of(heads, i, r.temp);
            positive(g, who, "En", r.En);
            positive(g, who, "Es", r.Es);
            if (et) positive(g, who, "Et", r.Et);
            positive(g, who, "Gns", r.Gns);
            ortho_poisson(g, who, "Muns", r.Muns, r.En, r.Es);
            if (et) {
              ortho_poisson(g, who, "Munt", r.Munt, r.En, r.Et);
              ortho_poisson(g, who, "Must", r.Must, r.Es, r.Et);
            }
            if (r.En == r.Es && (!row.across || r.Es == r.Et)) consistent(g, who, r.En, r.Muns, r.Gns);
          });
          for (std::size_t i = 0; i < heads.size(); ++i)
            not_negative(g, mat(static_cast<std::int64_t>(i + 1)), "weight density", heads[i].Wden);
          break;
        case ItemRecord::TY5_MAT:
          each<TY5_MAT>(g, a, [&](std::int64_t i, const TY5_MAT& r) {
            positive(g, mat(i), "E", r.EE);
            poisson(g, mat(i), "Poisson's ratio", r.Mu);
            not_negative(g, mat(i), "weight density", r.Wden);
            positive(g, mat(i), "G", r.Gn);
            consistent(g, mat(i), r.EE, r.Mu, r.Gn);
          });
          break;
        case ItemRecord::TY6_MAT:
          each<TY6_MAT>(g, a, [&](std::int64_t i, const TY6_MAT& r) {
            not_negative(g, mat(i), "weight density", r.Wden);
            positive(g, mat(i), "C11", r.C11);
            positive(g, mat(i), "C22", r.C22);
            positive(g, mat(i), "G", r.G);
            if (r.C11 > 0 && r.C22 > 0 && !(static_cast<double>(r.C11) * r.C22 > static_cast<double>(r.C12) * r.C12))
              add("modulus", g, 0, {},
                  mat(i) + ": C11 C22 - C12^2 is " +
                      fmt(static_cast<double>(r.C11) * r.C22 - static_cast<double>(r.C12) * r.C12) +
                      ", limit > 0 (the membrane stiffness is not positive definite)",
                  static_cast<double>(r.C11) * r.C22 - static_cast<double>(r.C12) * r.C12, 0.0);
          });
          break;
        case ItemRecord::TY14_MAT:
          each<TY14_MAT>(g, a, [&](std::int64_t i, const TY14_MAT& r) {
            positive(g, mat(i), "gap stiffness", r.Stiff, "section");
          });
          break;
        case ItemRecord::Laminate: laminates(g, a); break;
        case ItemRecord::TY38_MAT:
          heads.clear();
          each<TY38_MAT>(g, a, [&](std::int64_t i, const TY38_MAT& r) {
            heads.push_back({r.ITC, r.NTC, r.Wden, 0});
            not_negative(g, mat(i), "weight density", r.Wden);
          });
          break;
        case ItemRecord::TY40_TEMP:
          each<TY40_TEMP>(g, a, [&](std::int64_t i, const TY40_TEMP& r) {
            const std::string who = point_of(heads, i, r.temp);
            positive(g, who, "En", r.En);
            positive(g, who, "Es", r.Es);
          });
          break;
        case ItemRecord::TY38_TEMP: {
          const std::string q = std::string(" (") + row.field_modulus + ")";
          each<TY38_TEMP>(g, a, [&](std::int64_t i, const TY38_TEMP& r) {
            const std::string who = point_of(heads, i, r.temp);
            positive(g, who, ("Ei" + q).c_str(), r.Ei);
            positive(g, who, ("Ej" + q).c_str(), r.Ej);
            positive(g, who, ("Ek" + q).c_str(), r.Ek);
          });
          break;
        }
        default: break;  // section tables, material axes and colours carry no value with a sign to check
      }
    }
  }

  /// "material 2, temperature point 1 (70)" for the i-th temperature record of a group.
  static std::string point_of(const std::vector<TY3_MAT>& heads, std::int64_t i, float temp) {
    for (std::size_t m = 0; m < heads.size(); ++m)
      if (i > heads[m].ITC && i <= heads[m].ITC + heads[m].NTC)
        return "material " + std::to_string(m + 1) + ", temperature point " + std::to_string(i - heads[m].ITC) + " (" +
               fmt(temp) + ")";
    return "temperature point " + std::to_string(i) + " (" + fmt(temp) + ")";
  }

  /// The laminates of array `a`: layer thicknesses and material numbers.
  void laminates(int g, int a) {
    const ArrayAt* x = array(g, a);
    const std::int64_t nmat = material_count();
    constexpr auto head = static_cast<std::int64_t>(wire_size<TY15_LAMH>());
    constexpr auto layer = static_cast<std::int64_t>(wire_size<TY15_LAMREC>());
    if (!x || x->nbytes < head || (x->nbytes - head) % layer) return;
    const std::int64_t maxlam = (x->nbytes - head) / layer;
    for (std::int64_t i = 0; i < x->count; ++i) {
      const std::uint8_t* p = b_ + x->first + static_cast<std::size_t>(i * x->nbytes);
      const TY15_LAMH h = decode<TY15_LAMH>(p);
      for (std::int64_t k = 0; k < h.nlay && k < maxlam; ++k) {
        const TY15_LAMREC l = decode<TY15_LAMREC>(p + static_cast<std::size_t>(head + k * layer));
        const std::string who = "laminate " + std::to_string(i + 1) + ", layer " + std::to_string(k + 1);
        positive(g, who, "thickness", l.thick, "section");
        if (l.matid < 1 || l.matid > nmat)
          add("material-range", g, 0, {},
              who + ": material " + std::to_string(l.matid) + " is outside the group's " + std::to_string(nmat) +
                  " materials",
              l.matid, static_cast<double>(nmat));
      }
    }
  }
};

std::string where_of(const Finding& f) {
  std::string s;
  if (f.group > 0) {
    s = "group " + std::to_string(f.group) + " (type " + std::to_string(f.type) + ", " + f.type_name + ")";
    if (f.element > 0) s += " element " + std::to_string(f.element);
  } else if (f.nodes.size() == 1) {
    s = "node " + std::to_string(f.nodes[0]);
  } else if (f.nodes.size() > 1) {
    s = "nodes " + list(f.nodes);
  } else {
    s = "model";
  }
  return s;
}

}  // namespace

const char* severity_name(Severity s) {
  switch (s) {
    case Severity::Error: return "error";
    case Severity::Warning: return "warning";
    case Severity::Note: return "note";
  }
  return "?";
}

std::span<const CheckInfo> check_table() { return kChecks; }

const CheckInfo* find_check(std::string_view name) {
  for (const CheckInfo& c : kChecks)
    if (name == c.name) return &c;
  return nullptr;
}

std::int64_t LintReport::count(Severity s) const {
  return std::count_if(findings.begin(), findings.end(), [&](const Finding& f) { return f.severity() == s; });
}

LintReport lint_model(std::string_view file, const LintOptions& opt, const PassedFn& passed, const KeepFn& keep) {
  return Linter(file, opt).run(passed, keep);
}

std::string finding_line(const Finding& f) {
  return std::string(severity_name(f.severity())) + " " + f.check->name + ": " + where_of(f) + ": " + f.message;
}

std::string finding_json(const Finding& f) {
  std::string s = "{\"severity\":" + jstr(severity_name(f.severity())) + ",\"check\":" + jstr(f.check->name);
  s += ",\"group\":" + (f.group > 0 ? std::to_string(f.group) : "null");
  s += ",\"type\":" + (f.group > 0 ? std::to_string(f.type) : "null");
  if (f.group > 0) s += ",\"type_name\":" + jstr(f.type_name);
  s += ",\"element\":" + (f.element > 0 ? std::to_string(f.element) : "null");
  s += ",\"node\":";
  if (f.nodes.empty()) {
    s += "null";
  } else if (f.nodes.size() == 1) {
    s += std::to_string(f.nodes[0]);
  } else {
    s += "[";
    for (std::size_t i = 0; i < f.nodes.size(); ++i) {
      if (i) s += ',';
      s += std::to_string(f.nodes[i]);
    }
    s += "]";
  }
  s += ",\"value\":" + (f.value ? jnum(*f.value) : "null");
  s += ",\"limit\":" + (f.limit ? jnum(*f.limit) : "null");
  return s + ",\"message\":" + jstr(f.message) + "}";
}

std::string summary_json(const LintReport& r) {
  std::string s = "{\"summary\":true,\"readable\":";
  // Built by appending only: GCC's -Wrestrict misreads long chains of string concatenations.
  auto put = [&s](std::initializer_list<std::string_view> parts) {
    for (std::string_view p : parts) s.append(p);
  };
  auto point = [&](const double(&v)[3]) { put({"[", jnum(v[0]), ",", jnum(v[1]), ",", jnum(v[2]), "]"}); };
  put({r.readable ? "true" : "false", ",\"errors\":", std::to_string(r.count(Severity::Error)),
       ",\"warnings\":", std::to_string(r.count(Severity::Warning)),
       ",\"notes\":", std::to_string(r.count(Severity::Note)), ",\"checks\":{"});
  bool first = true;
  for (const CheckInfo& c : kChecks) {
    const auto n = std::count_if(r.findings.begin(), r.findings.end(), [&](const Finding& f) { return f.check == &c; });
    if (!n) continue;
    put({first ? "" : ",", jstr(c.name), ":{\"severity\":", jstr(severity_name(c.severity)),
         ",\"count\":", std::to_string(n), "}"});
    first = false;
  }
  put({"},\"nodes\":", std::to_string(r.nnodes), ",\"bounding_box\":"});
  if (r.has_box) {
    put({"{\"min\":"});
    point(r.box_min);
    put({",\"max\":"});
    point(r.box_max);
    put({"}"});
  } else {
    put({"null"});
  }
  put({",\"groups\":["});
  for (std::size_t i = 0; i < r.groups.size(); ++i) {
    const GroupSummary& g = r.groups[i];
    put({i ? "," : "", "{\"group\":", std::to_string(g.group), ",\"type\":", std::to_string(g.type),
         ",\"name\":", jstr(g.name), ",\"elements\":", std::to_string(g.elements)});
    if (*g.measure) put({",\"", g.measure, "\":", jnum(g.total)});
    put({"}"});
  }
  put({"],\"load_cases\":["});
  for (std::size_t i = 0; i < r.cases.size(); ++i) {
    const CaseSummary& c = r.cases[i];
    put({i ? "," : "", "{\"load_case\":", std::to_string(c.lcase), ",\"force\":"});
    point(c.force);
    put({",\"moment\":"});
    point(c.moment);
    put({",\"loaded_nodes\":", std::to_string(c.loaded_nodes), "}"});
  }
  put({"]}"});
  return s;
}

int lint(std::string_view file, const std::string& name, bool json, long max, const LintOptions& opt, std::ostream& out,
         const PassedFn& passed, const KeepFn& keep) {
  const LintReport r = lint_model(file, opt, passed, keep);
  if (json) {
    for (const Finding& f : r.findings) out << finding_json(f) << "\n";
    out << summary_json(r) << "\n";
  } else {
    const CheckInfo* cur = nullptr;
    long shown = 0, more = 0;
    auto flush = [&] {
      if (more > 0) out << "... and " << more << " more " << cur->name << "\n";
    };
    for (const Finding& f : r.findings) {
      if (f.check != cur) {
        flush();
        cur = f.check;
        shown = more = 0;
      }
      if (shown < max) {
        out << finding_line(f) << "\n";
        ++shown;
      } else {
        ++more;
      }
    }
    flush();
    out << "summary of " << name << ": ";
    if (!r.readable) {
      out << "the file cannot be read to its end; no model checks were made\n";
      return 2;
    }
    auto counted = [](std::int64_t n, const char* what) {
      return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
    };
    out << counted(r.count(Severity::Error), "error") << ", " << counted(r.count(Severity::Warning), "warning") << ", "
        << counted(r.count(Severity::Note), "note") << "\n";
    for (const CheckInfo& c : kChecks) {
      const auto n =
          std::count_if(r.findings.begin(), r.findings.end(), [&](const Finding& f) { return f.check == &c; });
      if (n) out << "  " << severity_name(c.severity) << " " << c.name << ": " << n << "\n";
    }
    if (r.has_box)
      out << "bounding box: x " << fmt(r.box_min[0]) << " .. " << fmt(r.box_max[0]) << ", y " << fmt(r.box_min[1])
          << " .. " << fmt(r.box_max[1]) << ", z " << fmt(r.box_min[2]) << " .. " << fmt(r.box_max[2]) << " ("
          << r.nnodes << " nodes)\n";
    else
      out << "bounding box: none (no nodes)\n";
    for (const GroupSummary& g : r.groups) {
      out << "group " << g.group << " (type " << g.type << ", " << g.name << "): " << g.elements << " element"
          << (g.elements == 1 ? "" : "s");
      if (*g.measure) out << ", total " << g.measure << " " << fmt(g.total);
      out << "\n";
    }
    for (const CaseSummary& c : r.cases)
      out << "load case " << c.lcase << ": force (" << fmt(c.force[0]) << ", " << fmt(c.force[1]) << ", "
          << fmt(c.force[2]) << "), moment about the origin (" << fmt(c.moment[0]) << ", " << fmt(c.moment[1]) << ", "
          << fmt(c.moment[2]) << "), " << c.loaded_nodes << " loaded node" << (c.loaded_nodes == 1 ? "" : "s") << "\n";
  }
  if (!r.readable) return 2;
  return r.count(Severity::Error) > 0 ? 1 : 0;
}

}  // namespace pngen::inspect
