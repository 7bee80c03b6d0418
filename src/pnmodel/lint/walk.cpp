// The walk of the model checks. One walk of the file's structure finds the
// sections; the nodes are read once (coordinates and restraint bits are all
// that is kept per node), the element records once, group by group, and the
// load and material records once. Each check is called where its row of the
// check table says: for every element record, every measured element, a
// group's property records, a group, or the model once it is walked.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "pnmodel/lint/check.h"

namespace pngen::pnmodel {

namespace checks {

namespace {

/// Where a node record holds its point.
std::size_t point_offset() {
  std::size_t at = 0;
  visit_fields(fnodest{}, [&](const char*, std::size_t off, const auto& v) {
    if constexpr (std::is_same_v<std::decay_t<decltype(v)>, fpoint3st>) at = off;
  });
  return at;
}

}  // namespace

ModelState::ModelState(std::string_view f, const LintOptions& o)
    : file(f), b(reinterpret_cast<const std::uint8_t*>(f.data())), opt(o), found(o.keep), point_at(point_offset()) {
  for (const CheckInfo& c : check_table()) limits.push_back(c.limit);
  limits[check_index(*find_check("coincident-nodes"))] = o.coincident_tol;
  limits[check_index(*find_check("zero-length"))] = o.coincident_tol;
  limits[check_index(*find_check("poor-shape"))] = o.poor_shape;
  for (const auto& [name, v] : o.limits)
    if (const CheckInfo* c = find_check(name)) limits[check_index(*c)] = v;
  area_limit = limit(*find_check("zero-area"));
  poor = limit(*find_check("poor-shape"));
  hex_limits = {std::max(poor, 1e-300), limit(*find_check("aspect-ratio")), limit(*find_check("skew")),
                limit(*find_check("taper"))};
}

std::uint64_t ModelState::where(int g, std::int64_t e, const std::vector<std::int64_t>& nodes) const {
  if (g > 0 && g == cur.g)
    return e > 0 ? cur.elem_offset + static_cast<std::uint64_t>(e - 1) * cur.elem_size : cur.offset;
  if (g > 0 && static_cast<std::size_t>(g) <= m.groups.size()) {
    const GroupInfo& gi = m.groups[static_cast<std::size_t>(g - 1)];
    return e > 0 ? gi.elem_offset + static_cast<std::uint64_t>(e - 1) * gi.elem_size : gi.offset;
  }
  if (!nodes.empty() && valid(nodes[0]) && node_at) return node_offset(nodes[0]);
  return file.size();
}

void ModelState::put(FindingSink& out, const CheckInfo& c, Severity s, int g, std::int64_t e,
                     std::vector<std::int64_t> nodes, std::string message, double value, double limit,
                     std::uint64_t at) const {
  if (!out.wants(c, s)) return out.count(c, s);
  Finding f;
  f.check = &c;
  f.level = s;
  f.group = g;
  if (g > 0 && g == cur.g) {
    f.type = cur.type;
    f.type_name = cur.name;
  } else if (g > 0 && static_cast<std::size_t>(g) <= m.groups.size()) {
    const GroupInfo& gi = m.groups[static_cast<std::size_t>(g - 1)];
    f.type = gi.hdr.type;
    f.type_name = type_name(gi.hdr.type, gi.npar[4]);
  }
  f.element = e;
  f.at = at == kWhere ? where(g, e, nodes) : at;
  f.nodes = std::move(nodes);
  if (!std::isnan(value)) f.value = value;
  if (!std::isnan(limit)) f.limit = limit;
  f.message = std::move(message);
  out.add(std::move(f));
}

const ArrayAt* Group::array(int a) const {
  const ArrayAt& x = tables[static_cast<std::size_t>(a - 1)];
  return x.count > 0 ? &x : nullptr;
}

std::int64_t Group::array_count(int a) const {
  const ArrayAt* x = array(a);
  return x ? x->count : 0;
}

std::int64_t Group::material_count() const {
  if (!row) return 0;
  const auto arrays = row->property_arrays();
  for (std::size_t a = 0; a < arrays.size(); ++a)
    if (arrays[a].count == CountFrom::Materials) return array_count(static_cast<int>(a + 1));
  return 0;
}

int Group::section_array() const {
  if (!row) return -1;
  const auto arrays = row->property_arrays();
  for (std::size_t a = 0; a < arrays.size(); ++a)
    if (arrays[a].item == ItemRecord::TY2_GR1 || arrays[a].item == ItemRecord::Laminate) return static_cast<int>(a);
  return -1;
}

}  // namespace checks

namespace {

using namespace checks;

class Linter {
 public:
  Linter(std::string_view file, const LintOptions& opt) : m_(file, opt) {}

  /// One walk: the structure reader calls back for every record in file
  /// order; the nodes are complete before the first group, each group's
  /// tables before its element records, every element before the loads.
  LintReport run(const PassedFn& passed, const KeepFn& keep) {
    passed_ = &passed;
    keep_ = &keep;
    m_.m = read_model(
        m_.file,
        [&](const RecordRef& r) {
          if (passed) passed(r.offset);  // the runs of node and element records are passed as they are read
          on_record(r);
        },
        Runs::Whole);
    LintReport& rep = m_.rep;
    // The structure check looks at every file, the others only at one that reads to its end.
    ModelScope scope{m_};
    if (!m_.m.complete) {
      m_.found = FindingSink(m_.opt.keep);
      for (const CheckInfo& c : check_table())
        if (c.visits.model == &structure) c.visits.model(c, scope);
      m_.found.into(rep);
      rep.groups.clear();
      return std::move(rep);
    }
    rep.readable = true;
    for (const CheckInfo& c : check_table())
      if (c.visits.model == &structure) c.visits.model(c, scope);
    finish_nodes();
    end_group();
    settle_parts(m_);
    find_duplicates(m_);
    // The elements' keys have done their work: their memory goes back before the node search
    // takes its own.
    m_.keys.clear();
    find_coincident(m_);
    plane_axes(m_);
    hold_model(m_);
    find_mechanisms(m_);
    find_turning_clusters(m_);
    find_shell_surfaces(m_);
    for (const ModelState::Part& p : m_.parts) {
      PartSummary ps;
      ps.node = p.root, ps.elements = p.elements, ps.nodes = p.nodes;
      for (int k = 0; k < 3; ++k) ps.box_min[k] = p.lo[k], ps.box_max[k] = p.hi[k];
      rep.parts.push_back(ps);
    }
    sum_cases(m_);
    for (const CheckInfo& c : check_table())
      if (c.visits.model && c.visits.model != &structure) c.visits.model(c, scope);
    m_.found.into(rep);
    return std::move(rep);
  }

 private:
  ModelState m_;
  const PassedFn* passed_ = nullptr;
  const KeepFn* keep_ = nullptr;
  bool nodes_done_ = false;
  /// The checks the current group's element records and elements are handed to, in table order.
  std::vector<const CheckInfo*> on_record_, on_element_;

  /// What the checks of one block of element records leave behind, merged in file order.
  struct alignas(64) Lane {  // a cache line of its own: threads write their lanes all the time
    FindingSink found;
    std::vector<bool> mat_used;
    bool any_matid = false;
    bool released = false;  ///< some beam end releases some direction
    double measure = 0;     ///< the sum of the elements' lengths, areas or volumes
  };
  /// Element records checked between two hand-backs of their file pages.
  static constexpr std::size_t kWindow = std::size_t{1} << 17;
  static constexpr std::size_t kBlock = 4096;

  void on_record(const RecordRef& r) {
    switch (r.section) {
      case Section::Header:
        m_.is_long = r.size == wire_size<LONG_MAIN_HDR>();
        m_.hdr = decode_long<MAIN_HDR_pair>(m_.b + r.offset, m_.is_long);
        m_.dofs = static_cast<std::uint8_t>(m_.hdr.bcmask & 63);
        break;
      case Section::SpecialNode: read_special_nodes(r); break;
      case Section::Node: read_nodes(r); break;
      case Section::GroupHeader: start_group(r); break;
      case Section::Factors:
        if (m_.cur.row && m_.cur.row->factor == FactorRecord::Thermal)
          m_.cur.npar = decode_long<TELFACTOR_pair>(m_.b + r.offset, m_.lng()).npar;
        else
          m_.cur.npar = decode_long<ELFACTOR_pair>(m_.b + r.offset, m_.lng()).npar;
        m_.cur.name = type_name(m_.cur.type, m_.cur.npar[4]);
        break;
      case Section::ArrayHeader:
      case Section::Table: note_record(r); break;
      case Section::Element:
        if (!m_.cur.materials_done) start_elements();
        m_.cur.elements += r.count;
        if (m_.cur.row && m_.cur.row->element != ElementRecord::None) check_elements(r);
        break;
      case Section::LoadCase:
        finish_nodes();
        end_group();
        break;
      case Section::Title:
      case Section::Load:
      case Section::Aux:
      case Section::End:
      case Section::Trailing: break;
    }
  }

  /// The run of special-node records: the directions they slave, marked in
  /// slaved by ranges of records on threads. The node records follow; the
  /// table is made only when the file has room for as many as the header
  /// counts (else the walk stops before them).
  void read_special_nodes(const RecordRef& r) {
    const auto n = static_cast<std::size_t>(r.count);
    const std::int64_t nodes = m_.hdr.nnodes;
    const std::size_t after = r.offset + n * r.size;
    if (nodes <= 0 || after > m_.file.size() ||
        static_cast<std::uint64_t>(nodes) > (m_.file.size() - after) / wire_size<fnodest>())
      return;
    m_.slaved.assign(static_cast<std::size_t>(nodes));
    // The codes too, for the parts (the nodes that share one in a direction are tied in it):
    // each range's in record order, the ranges' put together in range order.
    using Codes = std::vector<std::pair<std::uint64_t, std::uint32_t>>;
    std::vector<Codes> codes(m_.workers.ranges_for(n, kGrain));
    m_.workers.in_ranges(n, codes.size(), [&](std::size_t k, std::size_t from, std::size_t to) {
      Codes& mine = codes[k];
      for (std::size_t i = from; i < to; ++i) {
        const LONG_SPECIAL_NODE sn = decode_long<SPECIAL_NODE_pair>(m_.b + r.offset + i * r.size, m_.lng());
        if (sn.node < 1 || sn.node > nodes) continue;
        const std::int32_t code[6] = {sn.dx, sn.dy, sn.dz, sn.rx, sn.ry, sn.rz};
        std::uint8_t bits = 0;
        for (int d = 0; d < 6; ++d)
          if (code[d] > 1) {  // a code above 1 slaves the direction to another node's
            bits |= dof_bit(d);
            mine.emplace_back(static_cast<std::uint64_t>(d) << 32 | static_cast<std::uint32_t>(code[d]),
                              static_cast<std::uint32_t>(sn.node));
          }
        if (bits)
          std::atomic_ref<std::uint8_t>(m_.slaved[static_cast<std::size_t>(sn.node - 1)])
              .fetch_or(bits, std::memory_order_relaxed);
      }
    });
    std::size_t total = 0;
    for (const Codes& c : codes) total += c.size();
    m_.slave_codes.reserve(total);
    for (const Codes& c : codes) m_.slave_codes.insert(m_.slave_codes.end(), c.begin(), c.end());
  }

  /// The run of node records (the walk has made sure that all of them are
  /// there): restraints, and the bounding box of the nodes with finite
  /// coordinates, in ranges on threads. The coordinates are read from the
  /// records whenever they are needed.
  void read_nodes(const RecordRef& r) {
    const auto nn = static_cast<std::size_t>(r.count);
    m_.nn = r.count;
    m_.node_at = m_.b + r.offset;
    m_.node_size = r.size;
    if (keep_ && *keep_) (*keep_)(r.offset, r.offset + nn * r.size);
    m_.bc.assign(nn);
    constexpr float kInf = std::numeric_limits<float>::infinity();
    struct Box {
      float lo[3] = {kInf, kInf, kInf}, hi[3] = {-kInf, -kInf, -kInf};
      bool any = false;
    };
    std::vector<Box> boxes(m_.workers.ranges_for(nn, kGrain));
    m_.workers.in_ranges(nn, boxes.size(), [&](std::size_t k, std::size_t from, std::size_t to) {
      Box b;  // here, not in `boxes`: the ranges' boxes share cache lines
      for (std::size_t i = from; i < to; ++i) {
        const fnodest n = decode<fnodest>(m_.b + r.offset + i * r.size);
        const float c[3] = {n.ptt.x, n.ptt.y, n.ptt.z};
        // A slaved direction sets the restraint bit but holds nothing.
        m_.bc[i] = m_.slaved.empty() ? n.bc : static_cast<std::uint8_t>(n.bc & ~m_.slaved[i]);
        if (!std::isfinite(c[0]) || !std::isfinite(c[1]) || !std::isfinite(c[2])) continue;
        for (int d = 0; d < 3; ++d) b.lo[d] = std::min(b.lo[d], c[d]), b.hi[d] = std::max(b.hi[d], c[d]);
        b.any = true;
      }
      boxes[k] = b;
    });
    for (const Box& b : boxes) {
      if (!b.any) continue;
      for (int d = 0; d < 3; ++d) {
        if (!m_.box_any || b.lo[d] < m_.box_lo[d]) m_.box_lo[d] = b.lo[d];
        if (!m_.box_any || b.hi[d] > m_.box_hi[d]) m_.box_hi[d] = b.hi[d];
      }
      m_.box_any = true;
    }
    if (passed_ && *passed_ && nn > 0) (*passed_)(r.offset + (nn - 1) * r.size);
  }

  /// Once the node section is read: bounding box, model size, flat axis, coincident nodes.
  void finish_nodes() {
    if (nodes_done_) return;
    nodes_done_ = true;
    const auto nn = static_cast<std::size_t>(m_.nn);
    LintReport& rep = m_.rep;
    rep.nnodes = m_.nn;
    m_.node.assign(nn + 1);
    const double* lo = m_.box_lo;
    const double* hi = m_.box_hi;
    if (nn > 0) {
      rep.has_box = true;
      for (int k = 0; k < 3; ++k) rep.box_min[k] = lo[k], rep.box_max[k] = hi[k];
    }
    m_.diag = std::sqrt((hi[0] - lo[0]) * (hi[0] - lo[0]) + (hi[1] - lo[1]) * (hi[1] - lo[1]) +
                        (hi[2] - lo[2]) * (hi[2] - lo[2]));
    m_.tol = m_.limit(*find_check("coincident-nodes")) * m_.diag;
    if (nn > 1 && m_.diag > 0) {
      for (int k = 2; k >= 0; --k)
        if (hi[k] - lo[k] <= m_.tol) m_.flat_axis = k;
    }
  }

  void start_group(const RecordRef& r) {
    finish_nodes();
    end_group();
    const LONG_FGROUP_HDR h = decode_long<FGROUP_HDR_pair>(m_.b + r.offset, m_.lng());
    m_.cur = Group{};
    m_.cur.g = r.group;
    m_.cur.type = h.type;
    m_.cur.row = element_type(h.type);
    m_.cur.offset = r.offset;
  }

  void note_record(const RecordRef& r) {
    Group& cur = m_.cur;
    if (r.group != cur.g || r.array < 1 || r.array > 4) return;
    ArrayAt& a = cur.tables[static_cast<std::size_t>(r.array - 1)];
    if (r.section == Section::ArrayHeader) {
      a.header = r.offset;
      a.nbytes = decode_long<FARRAY_HDR_pair>(m_.b + r.offset, m_.lng()).nbytes;
    } else if (r.section == Section::Table) {
      if (a.count == 0) a.first = r.offset;
      a.count = std::max(a.count, r.index);
    }
  }

  /// The group's tables are complete: check them, count what the elements may refer to, and
  /// choose the checks its element records and elements are handed to.
  void start_elements() {
    Group& cur = m_.cur;
    cur.materials_done = true;
    const std::vector<Property> properties = group_properties(m_);
    GroupScope scope{m_, cur, properties, m_.found};
    for (const CheckInfo& c : check_table())
      if (c.visits.materials) c.visits.materials(c, scope);
    cur.nmat = cur.material_count();
    if (const ElementType* t = cur.row) {
      // What an element holds at its nodes: a 2-D element of a flat model every direction the model has.
      const bool all = t->holds == Holds::All || (t->holds == Holds::Plane && t->plane && m_.flat_axis >= 0);
      cur.node_bits = static_cast<std::uint8_t>(kUsed | (all ? kFullT : 0) | (all && t->rotations ? kFullR : 0) |
                                                (t->rotations ? kRot : 0) | (t->holds == Holds::Ties ? kTie : 0));
      cur.partial = !all && (t->holds == Holds::Axis || t->holds == Holds::Plane);
    }
    cur.mat_used.assign(static_cast<std::size_t>(std::max<std::int64_t>(cur.nmat, 0)), false);
    const int sa = cur.section_array();
    cur.sections = sa >= 0;
    cur.laminates = sa >= 0 && cur.row->arrays[static_cast<std::size_t>(sa)].item == ItemRecord::Laminate;
    cur.nsec = sa >= 0 ? cur.array_count(sa + 1) : 0;
    on_record_.clear();
    on_element_.clear();
    const unsigned shape = cur.row ? 1u << static_cast<unsigned>(cur.row->shape) : 0;
    for (const CheckInfo& c : check_table()) {
      if (c.visits.record) on_record_.push_back(&c);
      if (c.visits.element && (c.visits.shapes & shape)) on_element_.push_back(&c);
    }
  }

  /// Checks the element in `v` (its number and record read); returns its length, area or volume.
  double element_record(Lane& L, ElementView& v) {
    const Group& cur = m_.cur;
    const Rec& r = v.r;
    if (r.has_matid) {
      if (r.matid >= 1 && r.matid <= cur.nmat) L.mat_used[static_cast<std::size_t>(r.matid - 1)] = true;
      L.any_matid = true;
    }
    L.released = L.released || r.release[0] || r.release[1];
    ElementScope scope{m_, v, L.found};
    for (const CheckInfo* c : on_record_) c->visits.record(*c, scope);
    measure(m_, v);
    if (!v.clean)
      for (const CheckInfo* c : on_element_) c->visits.element(*c, scope);
    return v.measure;
  }

  /// Checks the run of the group's element records in windows, each in
  /// blocks of kBlock records on threads, merged in file order. A block sums
  /// its elements' measures in order and the blocks' sums are added in order:
  /// the same total whatever the number of threads.
  void check_elements(const RecordRef& run) {
    Group& cur = m_.cur;
    const auto total = static_cast<std::size_t>(run.count);
    const RecReader read(*cur.row, m_.lng());
    if (!read) return;
    // Bricks whose records carry a material number: most take the first look alone.
    const ElementDecoder* dec = element_decoder(cur.type, m_.lng());
    const bool bricks = cur.row->shape == Shape::Brick && dec && dec->nslots == 8 && dec->has_matid &&
                        dec->node_width != ElementDecoder::I16;
    cur.elem_offset = run.offset;
    cur.elem_size = run.size;
    if (m_.keys.size() < static_cast<std::size_t>(cur.g)) m_.keys.resize(static_cast<std::size_t>(cur.g));
    Zeroed<ElementKey>& keys = m_.keys[static_cast<std::size_t>(cur.g - 1)];
    keys.assign(total);
    const bool passing = passed_ && *passed_;
    std::size_t checked_to = 0;  // the file offset up to which the element records are checked
    for (std::size_t w = 0; w < total; w += kWindow) {
      const std::size_t n = std::min(kWindow, total - w);
      const std::uint8_t* first = m_.b + run.offset + w * run.size;
      std::vector<Lane> lanes((n + kBlock - 1) / kBlock);
      for (Lane& L : lanes) L.found = FindingSink(m_.opt.keep);
      // One more task than blocks: the pages of the window before are passed while the blocks
      // of this one are checked (nothing else passes pages meanwhile).
      auto task = [&](std::size_t k, std::size_t, std::size_t) {
        if (k == lanes.size()) {
          if (passing && checked_to > 0) (*passed_)(checked_to);
          return;
        }
        Lane& L = lanes[k];
        L.mat_used.assign(cur.mat_used.size(), false);
        ElementView v;
        v.row = cur.row;
        v.shape = cur.row->shape;
        auto full = [&](std::size_t i) {
          v.start(static_cast<std::int64_t>(w + i) + 1);
          v.r = read(first + i * run.size);
          L.measure += element_record(L, v);
          keys[w + i] = v.key;
        };
        const std::size_t end = std::min(n, (k + 1) * kBlock);
        std::int32_t last_mat = 0;  // most bricks of a block have the material of the one before
        for (std::size_t i = k * kBlock; i < end;) {
          if (!bricks) {
            full(i++);
            continue;
          }
          // Most bricks need no more than their first look, four at a time: a material number in
          // range, and done. The others take the full measure, all in file order.
          const std::size_t count = std::min<std::size_t>(4, end - i);
          const std::uint8_t* recs[4];
          std::int32_t mat[4] = {0, 0, 0, 0};
          unsigned take = 0;
          for (std::size_t j = 0; j < 4; ++j) {
            recs[j] = first + (i + std::min(j, count - 1)) * run.size;
            if (j >= count) continue;
            mat[j] = dec->matid(recs[j]);
            if (mat[j] >= 1 && mat[j] <= cur.nmat) take |= 1u << j;
          }
          double volume[4];
          const unsigned good = fast_bricks(m_, *dec, recs, take, &keys[w + i], volume);
          for (std::size_t j = 0; j < count; ++j, ++i) {
            if (!(good >> j & 1)) {
              full(i);
              continue;
            }
            if (mat[j] != last_mat) L.mat_used[static_cast<std::size_t>(mat[j] - 1)] = true, last_mat = mat[j];
            L.any_matid = true;
            L.measure += volume[j];
          }
        }
      };
      if (lanes.size() == 1) {
        // A block or less (a small group): waking the workers would cost more than it.
        task(0, 0, 0);
        task(1, 0, 0);
      } else {
        m_.workers.in_ranges(lanes.size() + 1, lanes.size() + 1, task);
      }
      for (Lane& L : lanes) {
        m_.found.merge(L.found);
        for (std::size_t k = 0; k < L.mat_used.size(); ++k)
          if (L.mat_used[k]) cur.mat_used[k] = true;
        cur.any_matid = cur.any_matid || L.any_matid;
        cur.partial = cur.partial || L.released;
        cur.total += L.measure;
      }
      checked_to = run.offset + (w + n - 1) * run.size;
    }
    // The last window's pages are passed with the record after the run.
  }

  /// The walk has left the group: its group checks and its summary.
  void end_group() {
    Group& cur = m_.cur;
    if (cur.g == 0) return;
    if (!cur.materials_done) start_elements();
    const std::vector<Property> none;
    GroupScope scope{m_, cur, none, m_.found};
    for (const CheckInfo& c : check_table())
      if (c.visits.group) c.visits.group(c, scope);
    GroupSummary s;
    s.group = cur.g;
    s.type = cur.type;
    s.name = cur.name;
    s.elements = cur.elements;
    s.measure = cur.row ? measure_of(cur.row->shape) : "";
    s.total = cur.total;
    m_.rep.groups.push_back(std::move(s));
    m_.any_elements = m_.any_elements || cur.elements > 0;
    if (cur.elements > 0 && cur.row) {
      m_.all_plane = m_.all_plane && cur.row->in_2d;
      m_.any_plane = m_.any_plane || cur.row->plane;
    }
    m_.field = m_.field || (cur.row && cur.row->factor == FactorRecord::Thermal);
    m_.partial.resize(static_cast<std::size_t>(cur.g), 0);
    m_.partial[static_cast<std::size_t>(cur.g - 1)] = cur.partial;
    m_.cur = Group{};
  }
};

}  // namespace

LintReport lint_model(std::string_view file, const LintOptions& opt, const PassedFn& passed, const KeepFn& keep) {
  return Linter(file, opt).run(passed, keep);
}

}  // namespace pngen::pnmodel
