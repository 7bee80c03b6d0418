// What the model checks share: the state of one lint run (the nodes, the
// group the walk is in, the report), the scopes the walk hands each check's
// functions, and those functions, family by family. Each family keeps its
// checks in a file of its own (nodes.cpp, shapes.cpp, supports.cpp,
// loads.cpp, materials.cpp); check_table.cpp lists every check with its
// metadata and the functions it gives for the things the walk visits.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "model/element_types.h"
#include "model/records.h"
#include "pnmodel/lint/element_plan.h"
#include "pnmodel/lint/lint.h"
#include "pnmodel/lint/quality.h"
#include "pnmodel/lint/shells.h"
#include "pnmodel/read/model_file.h"
#include "pnmodel/read/ranges.h"
#include "pnmodel/read/zeroed.h"

namespace pngen::pnmodel::checks {

inline constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
/// The least work worth a thread (nodes, cells, element records).
inline constexpr std::size_t kGrain = 16384;

// ---- text ------------------------------------------------------------------

/// A measured value in findings: "%.6g", "nan", "inf".
std::string fmt(double v);
/// "1, 2, 3", or the first `most` and the count.
std::string list(const std::vector<std::int64_t>& v, std::size_t most = 10);
/// The names of the six directions: x, y, z translation, x, y, z rotation.
inline constexpr const char* kDof[6] = {"x", "y", "z", "rx", "ry", "rz"};
/// Restraint bit of a direction (0..5: x, y, z translation, x, y, z rotation).
constexpr std::uint8_t dof_bit(int d) { return static_cast<std::uint8_t>(32 >> d); }
/// "x, rz" for the directions whose bits are set.
std::string dof_names(std::uint8_t bits);

// ---- the run's state ---------------------------------------------------------

/// Per node: an element gives it stiffness, it only gives directions, it is one of a pair of
/// nodes that (nearly) meet, a boundary element supports it; an element holds it in every
/// translation (kFullT), in every rotation (kFullR), it carries rotations (kRot), a rigid link or
/// boundary element ties it in every direction (kTie).
enum NodeFlag : std::uint8_t {
  kUsed = 1,
  kRef = 2,
  kTwin = 4,
  kSupport = 8,
  kFullT = 16,
  kFullR = 32,
  kRot = 64,
  kTie = 128
};

/// What the checks keep of one node while they walk the elements, in one place: its flags,
/// the shortest element edge at it, and the node it is joined to on the way to the root of
/// its part (the lowest node of the part). Element ranges on threads update them anywhere.
struct NodeState {       // zero bits: a node nothing has reached yet
  std::uint32_t parent;  ///< 0: the node is a root (or joined to nothing yet)
  std::uint32_t edge2;   ///< bits of the float squared length of its shortest element edge; 0: none
  std::uint8_t flags;    ///< NodeFlag bits
};

/// What finds an element again with the same nodes: the lowest of its nodes and a hash of the
/// set of them (0, 0: an element without readable nodes). Plain bits, so that a group's keys
/// can stand in fresh memory that the threads measuring its elements fill.
struct ElementKey {
  std::uint32_t low, hash;
};

/// Where findings go as they are made: per check and severity a count, and the first `keep`
/// findings, so that memory is bounded by the model whatever the number of findings. A check
/// makes its findings in file order, so the ones kept are the first in the file.
class FindingSink {
 public:
  explicit FindingSink(std::size_t keep = 0) : keep_(keep) {}
  /// Whether a finding of `c` with severity `s` would be kept; when not, a caller that would
  /// spend time on its message may only count it.
  bool wants(const CheckInfo& c, Severity s) const {
    const auto i = check_index(c);
    return i >= counts_.size() || static_cast<std::size_t>(counts_[i].kept[static_cast<int>(s)]) < keep_;
  }
  void count(const CheckInfo& c, Severity s) { at(c).made[static_cast<int>(s)]++; }
  /// Counts the finding and keeps it when it is among the first of its check and severity.
  void add(Finding&& f);
  /// Takes the findings of `later`, which were made after this sink's.
  void merge(FindingSink& later);
  /// The findings kept, errors first, then warnings and notes, each in file order, and the counts.
  void into(LintReport& r);
  std::size_t keep() const { return keep_; }

 private:
  struct Counts {
    std::int64_t made[3] = {0, 0, 0}, kept[3] = {0, 0, 0};
  };
  Counts& at(const CheckInfo& c) {
    const auto i = check_index(c);
    if (i >= counts_.size()) counts_.resize(check_table().size());
    return counts_[i];
  }
  std::size_t keep_;
  std::vector<Counts> counts_;
  std::vector<Finding> kept_;
};

/// Where one property array of the group stands in the file.
struct ArrayAt {
  std::size_t header = 0;  ///< offset of the array header
  std::size_t first = 0;   ///< offset of the first item
  std::int64_t count = 0;  ///< items present
  std::int64_t nbytes = 0;
};

/// The group whose records the walk is in, and what its elements may refer to.
struct Group {
  int g = 0;  ///< 1-based; 0: none
  std::int32_t type = 0;
  const ElementType* row = nullptr;  ///< the type's row of the element type table
  std::array<std::int32_t, 18> npar{};
  std::string name;
  std::size_t offset = 0;                      ///< of the group header
  std::size_t elem_offset = 0, elem_size = 0;  ///< of the first element record, and the records' size
  std::array<ArrayAt, 4> tables{};
  bool materials_done = false;  ///< the tables are complete and checked
  std::int64_t elements = 0;
  std::int64_t nmat = 0, nsec = 0;
  bool sections = false;   ///< the element records carry a section number
  bool laminates = false;  ///< ... of a laminate (else of a beam cross-section)
  std::vector<bool> mat_used;
  bool any_matid = false;          ///< the element records carry a material number
  double total = 0;                ///< the elements' lengths, areas or volumes
  std::uint8_t node_bits = kUsed;  ///< what an element of the group marks at its nodes (NodeFlag bits)
  /// Some element of the group holds its nodes in some directions only (a truss, a membrane, a
  /// beam end that releases some): the directions held are worked out after the walk.
  bool partial = false;

  /// Array `a` (1-based) when it has items, else nullptr.
  const ArrayAt* array(int a) const;
  std::int64_t array_count(int a) const;
  /// The group's material count: the items of its first array counted by material sets.
  std::int64_t material_count() const;
  /// The group's section array (beam cross-sections, composite laminates): 0-based, -1 when none.
  int section_array() const;
};

/// A rigid-body motion the supports leave free: a translation, or a rotation about an axis.
struct FreeMotion {
  bool rotation = false;
  Vec3 dir;      ///< of the translation, or of the rotation's axis (coordinates)
  Vec3 through;  ///< a point of a rotation's axis (coordinates)
};

/// Everything one run of the checks knows of the model, filled in as the walk goes.
struct ModelState {
  ModelState(std::string_view f, const LintOptions& o);

  std::string_view file;
  const std::uint8_t* b;
  LintOptions opt;
  RangeWorkers workers;
  Model m;
  LintReport rep;
  FindingSink found;           ///< the findings made so far
  std::vector<double> limits;  ///< per check (by table index): its limit, or the one the options give
  LONG_MAIN_HDR hdr;
  bool is_long = false;
  /// The node records, read where the file holds them: their pages are kept while the walk
  /// gives back the others.
  const std::uint8_t* node_at = nullptr;
  std::size_t node_size = 0;
  std::size_t point_at = 0;     ///< where a node record holds its point
  std::int64_t nn = 0;          ///< node records read
  Zeroed<std::uint8_t> bc;      ///< restraint bits of the directions really held
  Zeroed<std::uint8_t> slaved;  ///< directions slaved to other nodes (empty without special-node records)
  Zeroed<NodeState> node;       ///< by node number (0 unused)
  /// Per slaved direction of a special node: (the direction and its code, the node). Nodes whose
  /// direction has the same code are tied there, and so joined into one part.
  std::vector<std::pair<std::uint64_t, std::uint32_t>> slave_codes;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> twins;  ///< pairs of nodes that (nearly) meet, ascending
  std::unordered_set<std::uint64_t> unjoined;                  ///< those of them no element joins
  /// Per group (by number - 1): each element's key, for the elements with the same nodes.
  std::vector<Zeroed<ElementKey>> keys;
  /// The box that holds the nodes elements use but for the farthest few of them, and its
  /// diagonal; the nodes farther from it than kFar times its diagonal (ascending).
  double bulk_lo[3] = {0, 0, 0}, bulk_hi[3] = {0, 0, 0}, bulk_diag = 0;
  std::vector<std::uint32_t> far;
  static constexpr double kFar = 1e6;
  bool is_far(std::int64_t node) const {
    return !far.empty() && std::binary_search(far.begin(), far.end(), static_cast<std::uint32_t>(node));
  }
  /// Pairs of elements with the same nodes: (group, element) of the first, of the second.
  struct Twin {
    int g1 = 0, g2 = 0;
    std::int64_t e1 = 0, e2 = 0;
  };
  std::vector<Twin> duplicates;
  double diag = 0, tol = 0;
  double area_limit = 0;  ///< the zero-area check's limit, which the measure of a quad needs
  double poor = 0;        ///< the poor-shape check's limit, which the measure of a brick needs
  HexLimits hex_limits;   ///< what a brick's first look compares with
  std::uint8_t dofs = 63;
  int flat_axis = -1;  ///< the axis along which the model has no extent, -1 when none
  double box_lo[3] = {0, 0, 0}, box_hi[3] = {0, 0, 0};
  bool box_any = false;  ///< some node has finite coordinates
  bool any_elements = false, field = false;
  bool all_plane = true, any_plane = false;  ///< every group (with elements) is 2-D, boundary or gap; some 2-D
  int axis_of[3] = {0, 1, 2};                ///< the coordinate axis of each translation direction
  std::string axes_note;                     ///< how a 2-D model's directions are read, when not as they are named
  /// One part of the model: the nodes and elements that hang together through shared nodes
  /// (settle_parts), and what holds it (hold_model).
  struct Part {
    std::uint32_t root = 0;  ///< its lowest node
    std::int64_t nodes = 0, elements = 0;
    int g = 0;           ///< its first element: group (1-based) ...
    std::int64_t e = 0;  ///< ... and place in it (1-based); 0 when it has none
    double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    bool boxed = false;                          ///< some node of it has finite coordinates
    bool any_held = false;                       ///< some node of it is restrained or supported
    std::int64_t held_nodes = 0, held_node = 0;  ///< nodes restrained in some direction, the first of them
    std::vector<FreeMotion> free_motions;        ///< the rigid-body motions the supports leave free
  };
  std::vector<Part> parts;  ///< by their root
  /// Per node (by number), the index + 1 of its part; empty when the model is one part.
  Zeroed<std::uint32_t> part_of;
  /// What holds a structural model, once its elements are checked (see hold_model).
  struct Hold {
    bool looked = false;    ///< a structural model with elements and nodes
    bool any_held = false;  ///< some node the elements use is restrained or supported
  } hold;
  std::vector<char> partial;  ///< per group (by number - 1): Group::partial
  /// A node that the elements and supports at it leave free in some direction of the model.
  struct Mechanism {
    std::uint32_t node = 0;
    std::vector<Vec3> free_t, free_r;  ///< the free translations and rotations (unit directions)
    int rank_t = 0;                    ///< the translations the elements there hold, before the supports
    const char* noun = "";             ///< what holds it in part ("truss", "membrane", "beam end")
    std::string text;                  ///< the whole message, for beams and shells that turn as one
  };
  std::vector<Mechanism> mechanisms;
  ShellSurfaces shells;  ///< the plate and shell elements, joined along their edges
  Group cur;

  bool lng() const { return is_long; }
  /// The limit of check c in this run.
  double limit(const CheckInfo& c) const { return limits[check_index(c)]; }
  /// Coordinate k (0 x, 1 y, 2 z) of a node.
  float xyz(std::int64_t node, int k) const {
    return get_lef(node_at + static_cast<std::size_t>(node - 1) * node_size + point_at +
                   4 * static_cast<std::size_t>(k));
  }
  Vec3 at(std::int64_t node) const { return {xyz(node, 0), xyz(node, 1), xyz(node, 2)}; }
  bool valid(std::int64_t node) const { return node >= 1 && node <= nn; }
  /// Where the record of a node stands in the file.
  std::uint64_t node_offset(std::int64_t node) const {
    return static_cast<std::uint64_t>(node_at - b) + static_cast<std::uint64_t>(node - 1) * node_size;
  }
  std::uint8_t flags(std::int64_t n) const { return node[static_cast<std::size_t>(n)].flags; }
  /// The shortest element edge at a node; 0 when none.
  double edge_at(std::int64_t n) const {
    return std::sqrt(static_cast<double>(std::bit_cast<float>(node[static_cast<std::size_t>(n)].edge2)));
  }
  /// An element edge of squared length `len2` ends at node n.
  void edge_end(std::int64_t n, float len2) {
    if (!(len2 > 0) || !(len2 < std::numeric_limits<float>::infinity())) return;
    std::atomic_ref<std::uint32_t> e(node[static_cast<std::size_t>(n)].edge2);
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(len2);
    std::uint32_t was = e.load(std::memory_order_relaxed);
    while ((was == 0 || bits < was) && !e.compare_exchange_weak(was, bits, std::memory_order_relaxed)) {}
  }
  /// Sets `bits` in a node's flags; the flags before.
  std::uint8_t mark(std::int64_t n, std::uint8_t bits) {
    std::atomic_ref<std::uint8_t> f(node[static_cast<std::size_t>(n)].flags);
    const std::uint8_t was = f.load(std::memory_order_relaxed);
    if ((was & bits) == bits) return was;
    return f.fetch_or(bits, std::memory_order_relaxed);
  }
  /// The root of a node's part so far (halving the path to it).
  std::uint32_t root(std::uint32_t x) {
    for (;;) {
      std::atomic_ref<std::uint32_t> px(node[x].parent);
      const std::uint32_t p = px.load(std::memory_order_relaxed);
      if (p == 0) return x;
      const std::uint32_t g = std::atomic_ref<std::uint32_t>(node[p].parent).load(std::memory_order_relaxed);
      if (g == 0) return p;
      px.store(g, std::memory_order_relaxed);  // an ancestor still: parents only ever point lower
      x = g;
    }
  }
  /// Joins the parts of nodes a and b: the higher root goes under the lower.
  void join(std::uint32_t a, std::uint32_t b) {
    for (;;) {
      a = root(a), b = root(b);
      if (a == b) return;
      if (a > b) std::swap(a, b);
      std::uint32_t none = 0;
      if (std::atomic_ref<std::uint32_t>(node[b].parent).compare_exchange_weak(none, a, std::memory_order_relaxed))
        return;
    }
  }
  /// A point in the frame of the model's directions (a 2-D model's plane axes as its y and z).
  Vec3 mapped(Vec3 p) const {
    const double c[3] = {p.x, p.y, p.z};
    return {c[axis_of[0]], c[axis_of[1]], c[axis_of[2]]};
  }
  /// A vector of the directions' frame in the coordinates.
  Vec3 unmapped(Vec3 v) const {
    const double d[3] = {v.x, v.y, v.z};
    double o[3];
    for (int k = 0; k < 3; ++k) o[axis_of[k]] = d[k];
    return {o[0], o[1], o[2]};
  }
  static std::uint64_t pair_key(std::uint64_t a, std::uint64_t b) { return a < b ? (a << 32) | b : (b << 32) | a; }

  /// Where a finding about group g (0: none), element e (0: none) and `nodes` stands in the file,
  /// for the order of the report: the element's record, the group's header, the first node's
  /// record, or the end of the file.
  std::uint64_t where(int g, std::int64_t e, const std::vector<std::int64_t>& nodes) const;
  /// A finding of `c` with severity `s` about group g (0: none), element e (0: none), put in
  /// `out`; `at` is where it stands in the file (kWhere: as `where` finds it).
  void put(FindingSink& out, const CheckInfo& c, Severity s, int g, std::int64_t e, std::vector<std::int64_t> nodes,
           std::string message, double value, double limit, std::uint64_t at = kWhere) const;
  static constexpr std::uint64_t kWhere = ~std::uint64_t{0};
};

// ---- what the walk hands the checks --------------------------------------------

/// An element as the measure of its shape leaves it for the checks of the
/// element visit: its nodes, whether they could be read, and what its shape
/// gives. Only the fields of its shape are set. One view serves a block of
/// elements of one group: start() makes it ready for the next, setting back
/// every number a measure adds to (the points are written before they are read).
struct ElementView {
  void start(std::int64_t element) {
    e = element;
    needed = 0;
    optional_rest = refs_ok = clean = has_area = sj_known = repeated = shaped = false;
    measure = longest = signed_area = warp = sj = 0;
    aspect = skew = taper = min_angle = max_angle = 0;
    nkeep = distinct = mids = 0;
    key = {};
  }

  const ElementType* row = nullptr;
  Shape shape = Shape::None;
  std::int64_t e = 0;          ///< 1-based position in the group
  Rec r;                       ///< the record's nodes and numbers (a tetrahedron without mid-edge nodes: its corners)
  int needed = 0;              ///< node slots that must not be 0
  bool optional_rest = false;  ///< the slots after the needed ones may be 0
  bool refs_ok = false;        ///< every needed node is there and every node is within the model
  bool clean = false;          ///< measured, and nothing for the element checks to find
  double measure = 0;          ///< its length, area or volume (0 when it cannot be measured)
  // A line: its ends.
  Vec3 a, b;
  // A quad: its distinct corners in order, their points, longest edge and area.
  std::array<int, 4> keep{};
  int nkeep = 0;
  std::array<Vec3, 4> p{};
  double longest = 0;
  bool has_area = false;   ///< an area above the zero-area limit
  double signed_area = 0;  ///< in the model's plane, for a 2-D element of a flat model (else 0)
  double warp = 0;
  // A quad, brick or tetrahedron: its scaled Jacobian, where it was worked out.
  double sj = 0;
  bool sj_known = false;
  // A brick: its distinct corners. A tetrahedron: its mid-edge nodes given, a repeated corner.
  int distinct = 0;
  int mids = 0;
  bool repeated = false;
  ElementKey key{};  ///< what finds an element with the same nodes
  // A quad, triangle, brick or tetrahedron that is not inverted: Verdict's measures of its shape
  // (those its shape has: a brick has no angles, a tetrahedron no skew, taper or largest angle).
  bool shaped = false;
  double aspect = 0, skew = 0, taper = 0, min_angle = 0, max_angle = 0;
};

/// What an element check is handed: the run, the element and where its findings go.
struct ElementScope {
  const ModelState& m;
  const ElementView& v;
  FindingSink& found;
  void add(const CheckInfo& c, std::vector<std::int64_t> nodes, std::string message, double value = kNone,
           double limit = kNone) {
    m.put(found, c, c.severity, m.cur.g, v.e, std::move(nodes), std::move(message), value, limit);
  }
  /// A finding of a check that grades its findings, with the severity the measure earns.
  void add_as(Severity s, const CheckInfo& c, std::vector<std::int64_t> nodes, std::string message,
              double value = kNone, double limit = kNone) {
    m.put(found, c, s, m.cur.g, v.e, std::move(nodes), std::move(message), value, limit);
  }
};

/// A value of a group's property records that a material check looks at, in
/// record order: what it is, whose it is ("material 2"), its name and numbers.
struct Property {
  enum Kind : std::uint8_t {
    Modulus,        ///< v > 0 (a modulus, a conductivity, C11, ...)
    Section,        ///< v > 0 (an area, a section value, a stiffness, a thickness)
    Density,        ///< v >= 0
    Poisson,        ///< -1 < v < 0.5
    OrthoPoisson,   ///< v coupling moduli a and b
    BeamPoisson,    ///< the ratio E / (2 G) - 1 of a beam's E = a and G = b
    Consistency,    ///< G = v against E = a and nu = b
    MembraneDet,    ///< C11 = a, C22 = b, C12 = v: positive definite
    ShearAreas,     ///< S2 = a, S3 = b: not negative
    LayerMaterial,  ///< a laminate layer's material number v
  };
  Kind kind;
  std::string who;
  std::string name;
  double v = 0, a = 0, b = 0;
  std::uint8_t use = material_use::all;  ///< what kind of value it is, for the type's `uses` column
};

/// What a check of a group is handed: the run, the group, its property values, and where
/// its findings go.
struct GroupScope {
  const ModelState& m;
  const Group& g;
  const std::vector<Property>& properties;
  FindingSink& found;
  void add(const CheckInfo& c, std::string message, double value = kNone, double limit = kNone) {
    m.put(found, c, c.severity, g.g, 0, {}, std::move(message), value, limit);
  }
  void add_as(Severity s, const CheckInfo& c, std::string message, double value = kNone, double limit = kNone) {
    m.put(found, c, s, g.g, 0, {}, std::move(message), value, limit);
  }
};

/// What a check of the whole model is handed once the walk is done.
struct ModelScope {
  ModelState& m;
  void add(const CheckInfo& c, std::vector<std::int64_t> nodes, std::string message, double value = kNone,
           double limit = kNone) {
    m.put(m.found, c, c.severity, 0, 0, std::move(nodes), std::move(message), value, limit);
  }
  /// A finding that stands at `at` in the file (a load record, say).
  void add_at(std::uint64_t at, const CheckInfo& c, std::vector<std::int64_t> nodes, std::string message,
              double value = kNone, double limit = kNone) {
    m.put(m.found, c, c.severity, 0, 0, std::move(nodes), std::move(message), value, limit, at);
  }
  bool wants(const CheckInfo& c) const { return m.found.wants(c, c.severity); }
  void count(const CheckInfo& c) { m.found.count(c, c.severity); }
};

// ---- the families' steps and checks ------------------------------------------
// A step prepares what the checks of a family read; a check function finds
// one check's findings, called as its row of the check table says.

// Nodes (nodes.cpp): references, unused nodes, coincident nodes.
/// Once the elements are measured: the pairs of nodes that meet or nearly meet (within tol, or a
/// small part of the shortest element edge at them) that no element joins.
void find_coincident(ModelState& m);
void node_missing(const CheckInfo& c, ElementScope& s);
void node_range(const CheckInfo& c, ElementScope& s);
void unused_node(const CheckInfo& c, ModelScope& s);
void unused_ref_node(const CheckInfo& c, ModelScope& s);
void coincident_nodes(const CheckInfo& c, ModelScope& s);
void near_nodes(const CheckInfo& c, ModelScope& s);
void far_node(const CheckInfo& c, ModelScope& s);

// Shells (shells.cpp): which way the shells of each surface face, and its free edges.
/// Once the elements are walked: the shell surfaces, for the summary and the shell checks.
void find_shell_surfaces(ModelState& m);
void shell_orientation(const CheckInfo& c, ModelScope& s);

// Topology (topology.cpp): the parts of the model, elements that are there twice.
/// Once the elements are walked: the parts (each node under its part's root) and what they hold.
void settle_parts(ModelState& m);
/// The part (an index into parts) of a node the elements use.
inline std::size_t part_index(const ModelState& m, std::int64_t n) {
  return m.part_of.empty() ? 0 : m.part_of[static_cast<std::size_t>(n)] - 1;
}
/// Once the elements are measured: the pairs of elements with the same nodes.
void find_duplicates(ModelState& m);
void duplicate_element(const CheckInfo& c, ModelScope& s);

// Shapes (measure.cpp, shapes.cpp): the measure of each shape, and the checks on it.
/// Measures element `v.e` of the current group (record `v.r`), marks its nodes as used, the
/// shortest edges at them, and sets its key.
void measure(ModelState& m, ElementView& v);
/// Most bricks, straight from their records, four at a time: eight distinct nodes within the
/// model, marked used and joined, the shortest edges at them, the key, and a shape clearly good
/// (no finding). Brick j (its record recs[j]) is looked at when bit j of `take` is set.
/// @return : bit j set when brick j is all that: keys[j] and volume[j] are its, and nothing more
/// is to be done; clear when it wants the full measure (which may have begun: it starts again).
unsigned fast_bricks(ModelState& m, const ElementDecoder& d, const std::uint8_t* const (&recs)[4], unsigned take,
                     ElementKey* keys, double (&volume)[4]);
/// The distinct nodes of an element that make it the same element as another: its cell's
/// corners (a boundary element's node first, then its distinct direction nodes); 0 when it has
/// none that can be read.
int element_nodes(const ModelState& m, const ElementType& t, const Rec& r, std::array<std::int64_t, 10>& out);
/// "length", "area", "volume" or "" for what the elements of a shape measure.
const char* measure_of(Shape s);
void beam_ref_missing(const CheckInfo& c, ElementScope& s);
void beam_ref_axis(const CheckInfo& c, ElementScope& s);
void zero_length(const CheckInfo& c, ElementScope& s);
void zero_length_gap(const CheckInfo& c, ElementScope& s);
void zero_length_link(const CheckInfo& c, ElementScope& s);
void degenerate(const CheckInfo& c, ElementScope& s);
void repeated_node(const CheckInfo& c, ElementScope& s);
void zero_area(const CheckInfo& c, ElementScope& s);
void negative_area(const CheckInfo& c, ElementScope& s);
void inverted(const CheckInfo& c, ElementScope& s);
void poor_shape(const CheckInfo& c, ElementScope& s);
void warped(const CheckInfo& c, ElementScope& s);
void midside(const CheckInfo& c, ElementScope& s);
void aspect_ratio(const CheckInfo& c, ElementScope& s);
void skew(const CheckInfo& c, ElementScope& s);
void taper(const CheckInfo& c, ElementScope& s);
void min_angle(const CheckInfo& c, ElementScope& s);
void max_angle(const CheckInfo& c, ElementScope& s);
void element_thickness(const CheckInfo& c, ElementScope& s);

// Supports (supports.cpp): the directions a 2-D model's plane gives, and what holds the model.
/// The plane axes of a 2-D model, read as its two translation directions.
void plane_axes(ModelState& m);
/// Once the elements are checked and the plane axes read: what holds a structural model.
void hold_model(ModelState& m);
/// Eigenvalues (ascending) and eigenvectors (columns) of a symmetric n x n matrix (n <= 6).
void eigen(int n, double a[6][6], double val[6], double vec[6][6]);
/// A direction in words: "x", "y" or "z" along a coordinate axis, else its unit vector.
std::string direction(Vec3 v);
/// A thermal or electrostatic model: its supports are fixed values.
bool field_model(const ModelState& m);

// Mechanisms (mechanisms.cpp): directions that no element or support at a node holds.
/// Once the elements are walked: the nodes whose elements and supports leave some direction free.
void find_mechanisms(ModelState& m);
/// Beams and shells that the rest of the model holds only at one node, or at nodes on one line,
/// through elements without rotations: they turn freely there (a mechanism).
void find_turning_clusters(ModelState& m);
void mechanism(const CheckInfo& c, ModelScope& s);
void no_support(const CheckInfo& c, ModelScope& s);
void rigid_body(const CheckInfo& c, ModelScope& s);
void no_fixed_value(const CheckInfo& c, ModelScope& s);

// Loads (loads.cpp): the load cases' sums, and loads that do nothing.
/// The force, moment and loaded nodes of every load case, for the summary.
void sum_cases(ModelState& m);
void load_restrained(const CheckInfo& c, ModelScope& s);
void load_no_dof(const CheckInfo& c, ModelScope& s);
void load_unused_node(const CheckInfo& c, ModelScope& s);
void empty_load_case(const CheckInfo& c, ModelScope& s);

// Materials (materials.cpp): the property records, keyed on their record, and the numbers
// the elements refer to them by.
/// The values of the current group's property records that the material checks look at.
std::vector<Property> group_properties(const ModelState& m);
/// Whether the material checks have a row for the item record (its values, or why it has none).
bool has_record_checks(ItemRecord item);
void material_range(const CheckInfo& c, ElementScope& s);
void layer_material_range(const CheckInfo& c, GroupScope& s);
void section_range(const CheckInfo& c, ElementScope& s);
void material_unused(const CheckInfo& c, GroupScope& s);
void modulus(const CheckInfo& c, GroupScope& s);
void poisson(const CheckInfo& c, GroupScope& s);
void density(const CheckInfo& c, GroupScope& s);
void section_values(const CheckInfo& c, GroupScope& s);
void material_consistency(const CheckInfo& c, GroupScope& s);

// The structure (check_table.cpp): the faults the walk of the file found.
void structure(const CheckInfo& c, ModelScope& s);

}  // namespace pngen::pnmodel::checks
