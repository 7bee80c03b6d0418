// `pnmodel html`: what the page draws is worked out here, so that the page
// carries only that: the outer faces of the solids (a face two elements share
// is inside), the surface, line and point elements, and the nodes they use,
// the supports and the loads. The data goes in as one base64 block of
// little-endian arrays described by a small JSON header.
#include "pnmodel/html/html.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "model/element_decoder.h"
#include "model/element_types.h"
#include "model/le.h"
#include "pnmodel/inspect/inspect.h"
#include "pnmodel/read/input.h"
#include "pnmodel/write/json.h"
#include "pnmodel/lint/lint.h"
#include "pnmodel/read/model_file.h"
#include "pnmodel/write/output.h"
#include "pnmodel/lint/quality.h"
#include "pnmodel/read/ranges.h"
#include "pnmodel/html/web_assets.h"

namespace pngen::inspect {

namespace {

// ---- what each element type draws --------------------------------------------

enum class Draw { None, Line, Surface, Hex, Tet, Point };

/// How a group of type `code` is drawn, from the element type table's shape.
Draw draw_of(std::int32_t code) {
  const ElementType* t = element_type(code);
  if (!t) return Draw::None;
  switch (t->shape) {
    case Shape::Vertex: return Draw::Point;
    case Shape::Line: return Draw::Line;
    case Shape::Quad: return Draw::Surface;
    case Shape::Brick: return Draw::Hex;
    case Shape::Tetra10: return Draw::Tet;
    case Shape::None: break;
  }
  return Draw::None;
}

// Faces of a solid as positions among its corners, each ordered round the face.
constexpr std::array<std::array<int, 4>, 6> kHexFaces{
    {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}}};
constexpr std::array<std::array<int, 4>, 4> kTetFaces{{{0, 2, 1, -1}, {0, 1, 3, -1}, {1, 2, 3, -1}, {2, 0, 3, -1}}};

/// The nodes an element is drawn with: the corner slots of its type, in
/// record order (a surface whose fourth corner repeats the third is a triangle).
/// At most eight corner nodes, held without allocating.
struct Corners {
  std::array<std::int64_t, 8> v{};
  std::size_t n = 0;
  std::size_t size() const { return n; }
  bool empty() const { return n == 0; }
  std::int64_t operator[](std::size_t i) const { return v[i]; }
  const std::int64_t* begin() const { return v.data(); }
  const std::int64_t* end() const { return v.data() + n; }
};

Corners drawn_nodes(Draw d, std::int32_t code, const ElementFields& r) {
  Corners out;
  const ElementType* t = element_type(code);
  if (!t || d == Draw::None) return out;
  const auto slots = t->node_slots();
  for (std::size_t i = 0; i < slots.size() && i < r.count && out.n < out.v.size(); ++i)
    if (slots[i] == Slot::Corner) out.v[out.n++] = r.nodes[i];
  if (d == Draw::Surface && out.n == 4 && out.v[3] == out.v[2]) out.n = 3;
  return out;
}

const char* slot_name(Slot s) {
  switch (s) {
    case Slot::Corner: return "corner";
    case Slot::MidEdge: return "mid-edge";
    case Slot::Reference: return "reference";
    case Slot::Direction: return "direction";
    case Slot::Unused: break;
  }
  return "unused";
}

/// A face's corners with repeats round the face removed; fewer than three
/// corners leave nothing to draw.
int distinct_corners(std::array<std::int32_t, 4>& c, int k) {
  int m = 0;
  for (int i = 0; i < k; ++i) {
    const std::int32_t v = c[i];
    bool seen = false;
    for (int j = 0; j < m; ++j) seen = seen || c[j] == v;
    if (!seen) c[m++] = v;
  }
  for (int i = m; i < 4; ++i) c[i] = -1;
  return m;
}

/// A solid's face as the matching sees it: its corners after the smallest
/// (which is the bucket it sits in), in ascending order (-1 last), and where it came from.
struct FaceKey {
  std::array<std::int32_t, 3> rest;
  std::uint32_t owner;  ///< element serial
  std::uint8_t face;    ///< face of the element's face table
  static FaceKey make(const std::array<std::int32_t, 4>& k, std::uint32_t owner, std::uint8_t face) {
    return {{k[1], k[2], k[3]}, owner, face};
  }
  bool operator<(const FaceKey& b) const { return rest < b.rest; }
  bool same(const FaceKey& b) const { return rest == b.rest; }
  std::uint32_t who() const { return owner; }
  std::uint8_t which() const { return face; }
};
/// The same in 12 bytes, for models of fewer than 2^21 nodes and 2^29
/// elements: the three corners 21 bits each (0 for a triangle's missing
/// fourth), the face's number in the serial's low three bits.
struct PackedFaceKey {
  static constexpr std::int64_t kMostNodes = std::int64_t{1} << 21;
  static constexpr std::uint32_t kMostElements = std::uint32_t{1} << 29;
  std::uint32_t hi, lo, owner_face;
  static PackedFaceKey make(const std::array<std::int32_t, 4>& k, std::uint32_t owner, std::uint8_t face) {
    auto bits = [](std::int32_t v) { return v < 0 ? std::uint64_t{0} : static_cast<std::uint64_t>(v); };
    const std::uint64_t key = bits(k[1]) << 42 | bits(k[2]) << 21 | bits(k[3]);
    return {static_cast<std::uint32_t>(key >> 32), static_cast<std::uint32_t>(key), owner << 3 | face};
  }
  bool operator<(const PackedFaceKey& b) const { return hi != b.hi ? hi < b.hi : lo < b.lo; }
  bool same(const PackedFaceKey& b) const { return hi == b.hi && lo == b.lo; }
  std::uint32_t who() const { return owner_face >> 3; }
  std::uint8_t which() const { return static_cast<std::uint8_t>(owner_face & 7); }
};

/// The least elements (or face buckets) worth a thread of their own.
constexpr std::size_t kElementGrain = 4096;

/// An outer face of a solid: no other face has the same corners.
struct Outer {
  std::uint32_t owner;
  std::uint8_t face;
  std::array<std::int32_t, 4> n;  ///< round the face, -1 for a triangle's fourth
};

/// The outer faces, by owner and face: every face that `each_face` gives
/// (its sorted corners, owner and face number, from any thread) filed in the
/// bucket of its smallest corner, whose sizes `start` holds, and matched
/// there, buckets in ranges on threads. The order in which a bucket is
/// filled does not matter: a face is outer when no other face has its corners.
template <class Key, class Faces>
std::vector<Outer> outer_faces(RangeWorkers& workers, const std::vector<std::uint32_t>& start, Faces&& each_face) {
  std::vector<Key> keys(start.back());
  {
    std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
    each_face([&](const std::array<std::int32_t, 4>& k, std::uint32_t serial, std::uint8_t f) {
      const std::uint32_t at =
          std::atomic_ref<std::uint32_t>(fill[static_cast<std::size_t>(k[0])]).fetch_add(1, std::memory_order_relaxed);
      keys[at] = Key::make(k, serial, f);
    });
  }
  const std::size_t buckets = start.size() - 1;
  const std::size_t nr = workers.ranges_for(buckets, kElementGrain);
  std::vector<std::vector<Outer>> found(nr);
  workers.in_ranges(buckets, nr, [&](std::size_t r, std::size_t from, std::size_t to) {
    for (std::size_t b = from; b < to; ++b) {
      Key* lo = keys.data() + start[b];
      Key* hi = keys.data() + start[b + 1];
      if (lo == hi) continue;
      std::sort(lo, hi);
      for (Key* i = lo; i < hi;) {
        Key* j = i + 1;
        while (j < hi && j->same(*i)) ++j;
        if (j == i + 1) found[r].push_back({i->who(), i->which(), {}});
        i = j;
      }
    }
  });
  std::vector<Key>().swap(keys);
  std::vector<Outer> outer;
  for (const auto& part : found) outer.insert(outer.end(), part.begin(), part.end());
  std::sort(outer.begin(), outer.end(),
            [](const Outer& a, const Outer& b) { return a.owner != b.owner ? a.owner < b.owner : a.face < b.face; });
  return outer;
}

/// A face's sorted corners; -1 (a triangle's missing fourth) sorts last.
std::array<std::int32_t, 4> sorted_corners(std::array<std::int32_t, 4> c) {
  // A sorting network of five exchanges, unsigned so that -1 goes last.
  auto order = [&](std::size_t i, std::size_t j) {
    if (static_cast<std::uint32_t>(c[j]) < static_cast<std::uint32_t>(c[i])) std::swap(c[i], c[j]);
  };
  order(0, 1), order(2, 3), order(0, 2), order(1, 3), order(1, 2);
  return c;
}

/// Faces of a solid of shape `s` (a brick's six, a tetrahedron's four).
std::size_t face_count(Draw s) { return s == Draw::Hex ? kHexFaces.size() : kTetFaces.size(); }

/// The corners of face `f` of a solid of shape `s` with corners `dn`, round the face,
/// repeats removed; @return : the number of distinct corners (fewer than 3: nothing to draw).
int face_corners(Draw s, std::size_t f, const Corners& dn, std::array<std::int32_t, 4>& c) {
  const std::array<int, 4>& face = s == Draw::Hex ? kHexFaces[f % kHexFaces.size()] : kTetFaces[f % kTetFaces.size()];
  const int k = face[3] < 0 ? 3 : 4;
  c = {-1, -1, -1, -1};
  for (int i = 0; i < k; ++i)
    c[static_cast<std::size_t>(i)] =
        static_cast<std::int32_t>(dn[static_cast<std::size_t>(face[static_cast<std::size_t>(i)])]);
  // Most faces have no repeated corner; they need no rebuilding.
  if (k == 4 && c[0] != c[1] && c[0] != c[2] && c[0] != c[3] && c[1] != c[2] && c[1] != c[3] && c[2] != c[3]) return 4;
  return distinct_corners(c, k);
}

// ---- output helpers -----------------------------------------------------------

/// A stream buffer that appends everything to a string.
class StringSink : public std::streambuf {
 public:
  explicit StringSink(std::string& s) : s_(s) {}

 protected:
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) s_.push_back(traits_type::to_char_type(c));
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* p, std::streamsize n) override {
    s_.append(p, static_cast<std::size_t>(n));
    return n;
  }

 private:
  std::string& s_;
};

/// A JSON string that can stand inside the page's <script> elements.
std::string page_string(std::string_view s) { return json_string(s, true); }

std::string jnum(double v) {
  if (!std::isfinite(v)) return "null";
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, static_cast<float>(v));  // the values are the file's floats
  return std::string(buf, r.ptr);
}

std::string html_text(std::string_view s) {
  std::string o;
  for (char c : s) {
    switch (c) {
      case '<': o += "&lt;"; break;
      case '>': o += "&gt;"; break;
      case '&': o += "&amp;"; break;
      case '"': o += "&quot;"; break;
      default: o += (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) ? '?' : c;
    }
  }
  return o;
}

void base64(std::string_view in, std::string& out) {
  static constexpr char k[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const std::size_t at = out.size();
  out.resize(at + (in.size() + 2) / 3 * 4);
  char* o = out.data() + at;
  const auto* p = reinterpret_cast<const unsigned char*>(in.data());
  std::size_t i = 0;
  for (; i + 3 <= in.size(); i += 3, o += 4) {
    const unsigned v = (p[i] << 16) | (p[i + 1] << 8) | p[i + 2];
    o[0] = k[v >> 18], o[1] = k[(v >> 12) & 63], o[2] = k[(v >> 6) & 63], o[3] = k[v & 63];
  }
  if (i + 1 == in.size()) {
    const unsigned v = p[i] << 16;
    o[0] = k[v >> 18], o[1] = k[(v >> 12) & 63], o[2] = '=', o[3] = '=';
  } else if (i + 2 == in.size()) {
    const unsigned v = (p[i] << 16) | (p[i + 1] << 8);
    o[0] = k[v >> 18], o[1] = k[(v >> 12) & 63], o[2] = k[(v >> 6) & 63], o[3] = '=';
  }
}

/// The page's arrays, packed one after another at 4-byte boundaries.
struct Blob {
  std::string bytes;
  std::string index;  ///< JSON object: name -> [kind, byte offset, count]

  void start(const char* name, const char* kind, std::size_t count) {
    while (bytes.size() % 4) bytes += '\0';
    if (!index.empty()) index += ",";
    index += page_string(name) + ":[" + page_string(kind) + "," + std::to_string(bytes.size()) + "," +
             std::to_string(count) + "]";
  }
  void i32(const char* name, const std::vector<std::int32_t>& v) {
    start(name, "i32", v.size());
    const std::size_t at = bytes.size();
    bytes.resize(at + 4 * v.size());
    auto* p = reinterpret_cast<std::uint8_t*>(bytes.data()) + at;
    for (std::size_t i = 0; i < v.size(); ++i) put_le32(p + 4 * i, static_cast<std::uint32_t>(v[i]));
  }
  void f32(const char* name, const std::vector<float>& v) {
    start(name, "f32", v.size());
    const std::size_t at = bytes.size();
    bytes.resize(at + 4 * v.size());
    auto* p = reinterpret_cast<std::uint8_t*>(bytes.data()) + at;
    for (std::size_t i = 0; i < v.size(); ++i) put_lef(p + 4 * i, v[i]);
  }
  void u8(const char* name, const std::vector<std::uint8_t>& v) {
    start(name, "u8", v.size());
    bytes.append(reinterpret_cast<const char*>(v.data()), v.size());
  }
};

std::string field_json(const FieldValue& f) {
  using K = FieldValue::Kind;
  switch (f.kind) {
    case K::Int:
    case K::Float: return jnum(f.values.empty() ? 0.0 : f.values[0]);
    case K::Text: return page_string(f.text);
    default: {
      std::string s = "[";
      for (std::size_t i = 0; i < f.values.size(); ++i) {
        if (i) s += ',';
        s += jnum(f.values[i]);
      }
      return s + "]";
    }
  }
}

constexpr std::size_t kMaxMaterialsShown = 4096;
/// Findings listed in the page; a model with more is summarised by count.
constexpr std::size_t kMaxFindingsShown = 5000;

// Edges of an element, for outlining one that has no face on the outside.
constexpr int kHexEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                  {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
constexpr int kTetEdges[6][2] = {{0, 1}, {1, 2}, {2, 0}, {0, 3}, {1, 3}, {2, 3}};

/// Scaled Jacobian of a solid or surface element from its drawn nodes; NaN for others.
double scaled_jacobian(Draw s, const Corners& dn, const std::vector<fnodest>& nodes) {
  auto at = [&](std::size_t i) {
    const fpoint3st& p = nodes[static_cast<std::size_t>(dn[i]) - 1].ptt;
    return Vec3{p.x, p.y, p.z};
  };
  switch (s) {
    case Draw::Hex: {
      std::array<Vec3, 8> p;
      for (std::size_t i = 0; i < 8; ++i) p[i] = at(i);
      return hex_scaled_jacobian(p);
    }
    case Draw::Tet: {
      std::array<Vec3, 4> p;
      for (std::size_t i = 0; i < 4; ++i) p[i] = at(i);
      return tet_scaled_jacobian(p);
    }
    case Draw::Surface: {
      if (dn.size() == 3) return tri_scaled_jacobian({at(0), at(1), at(2)});
      return quad_scaled_jacobian({at(0), at(1), at(2), at(3)});
    }
    default: return std::numeric_limits<double>::quiet_NaN();
  }
}

}  // namespace

int html(std::string_view file, const std::string& name, const HtmlOptions& options, std::ostream& page,
         std::ostream& err) {
  // The material records (first property array) of each group, for the picked element's values,
  // and the beams' cross-section records (A1, I2, I3, T1 of each).
  std::vector<std::vector<RecordRef>> mats;
  std::vector<std::vector<std::array<float, 4>>> sections;
  const Model m = read_model(
      file,
      [&](const RecordRef& r) {
        if (r.section != Section::Table || r.group < 1) return;
        const auto g = static_cast<std::size_t>(r.group);
        if (std::strcmp(r.kind->name, "TY2_GR1") == 0) {
          if (sections.size() < g) sections.resize(g);
          const auto s = decode<TY2_GR1>(reinterpret_cast<const std::uint8_t*>(file.data()) + r.offset);
          if (sections[g - 1].size() < kMaxMaterialsShown) sections[g - 1].push_back({s.A1, s.I2, s.I3, s.T1});
        }
        if (r.array != 1) return;
        if (mats.size() < g) mats.resize(g);
        auto& v = mats[g - 1];
        if (v.size() < kMaxMaterialsShown) v.push_back(r);
      },
      Runs::Whole);
  if (!m.complete) {
    err << "pnmodel: " << describe(m.faults.front()) << "\n";
    return 1;
  }
  if (!m.faults.empty()) err << "pnmodel: warning: " << describe(m.faults.front()) << " (see pnmodel check)\n";
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.data());
  const std::int64_t nn = m.nnodes;
  std::size_t reported = 0;
  auto report = [&](const std::string& text) {
    if (reported++ < 20) err << "pnmodel: " << text << "\n";
  };

  // ---- elements: what each draws -------------------------------------------
  // Element records are decoded from the file where they are needed, never held all at once.
  std::vector<std::int64_t> count(m.groups.size(), 0);  // readable element records per group
  std::vector<const ElementDecoder*> decoder(m.groups.size(), nullptr);
  for (std::size_t g = 0; g < m.groups.size(); ++g) {
    const GroupInfo& gi = m.groups[g];
    decoder[g] = element_decoder(gi.hdr.type, m.is_long);
    if (decoder[g] && gi.elem_size == decoder[g]->size && gi.elem_offset <= file.size() &&
        (file.size() - gi.elem_offset) / gi.elem_size >= static_cast<std::uint64_t>(gi.elem_count))
      count[g] = gi.elem_count;
  }
  auto element = [&](std::size_t g, std::int64_t e) {
    const GroupInfo& gi = m.groups[g];
    return decoder[g] ? (*decoder[g])(bytes + gi.elem_offset + static_cast<std::size_t>(e) * gi.elem_size)
                      : ElementFields{};
  };
  std::vector<std::uint32_t> first(m.groups.size() + 1, 0);  // element serials per group
  // Solid faces are matched in buckets by their smallest node: this pass counts them per
  // bucket, a second one files them, so each comparison is among the few faces at one node.
  std::vector<std::uint32_t> start(static_cast<std::size_t>(nn) + 2, 0);
  std::vector<char> in_solid(static_cast<std::size_t>(nn) + 1, 0);
  struct Drawn {
    std::uint32_t serial;
    Draw shape;
    std::array<std::int32_t, 4> n;
  };
  std::vector<Drawn> other;  // surfaces, lines and points, in file order
  // Solid groups in ranges of elements on threads: counts and marks by atomic increments and
  // stores, the messages of each range kept and given in range order.
  RangeWorkers workers;
  auto outside = [&](std::size_t g, std::int64_t e, std::int64_t v) {
    return "group " + std::to_string(g + 1) + " element " + std::to_string(e + 1) + ": node " + std::to_string(v) +
           " is outside 1.." + std::to_string(nn) + "; element not drawn";
  };
  for (std::size_t g = 0; g < m.groups.size(); ++g) {
    first[g + 1] = first[g] + static_cast<std::uint32_t>(count[g]);
    const std::int32_t code = m.groups[g].hdr.type;
    const Draw s = draw_of(code);
    if (s == Draw::None) continue;
    if (s == Draw::Hex || s == Draw::Tet) {
      const auto n = static_cast<std::size_t>(count[g]);
      const std::size_t nr = workers.ranges_for(n, kElementGrain);
      std::vector<std::vector<std::string>> said(nr);
      std::vector<std::size_t> bad(nr, 0);
      workers.in_ranges(n, nr, [&](std::size_t k, std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
          const auto e = static_cast<std::int64_t>(i);
          const auto dn = drawn_nodes(s, code, element(g, e));
          bool ok = !dn.empty();
          for (std::int64_t v : dn)
            if (v < 1 || v > nn) {
              if (said[k].size() < 20) said[k].push_back(outside(g, e, v));
              ++bad[k];
              ok = false;
              break;
            }
          if (!ok) continue;
          for (std::int64_t v : dn)
            std::atomic_ref<char>(in_solid[static_cast<std::size_t>(v)]).store(1, std::memory_order_relaxed);
          std::array<std::int32_t, 4> c;
          for (std::size_t f = 0; f < face_count(s); ++f)
            if (face_corners(s, f, dn, c) >= 3) {
              std::int32_t low = c[0];
              for (std::int32_t v : c)
                if (v >= 0 && v < low) low = v;
              std::atomic_ref<std::uint32_t>(start[static_cast<std::size_t>(low) + 1])
                  .fetch_add(1, std::memory_order_relaxed);
            }
        }
      });
      for (std::size_t k = 0; k < nr; ++k) {
        for (const std::string& text : said[k]) report(text);
        reported += bad[k] - said[k].size();
      }
      continue;
    }
    for (std::int64_t e = 0; e < count[g]; ++e) {
      const auto dn = drawn_nodes(s, code, element(g, e));
      bool ok = !dn.empty();
      for (std::int64_t v : dn)
        if (v < 1 || v > nn) {
          report(outside(g, e, v));
          ok = false;
          break;
        }
      if (!ok) continue;
      const std::uint32_t serial = first[g] + static_cast<std::uint32_t>(e);
      std::array<std::int32_t, 4> c{-1, -1, -1, -1};
      for (std::size_t i = 0; i < dn.size(); ++i) c[i] = static_cast<std::int32_t>(dn[i]);
      if (s == Draw::Surface && distinct_corners(c, static_cast<int>(dn.size())) < 3) continue;
      other.push_back({serial, s, c});
    }
  }
  for (std::size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
  auto each_face = [&](auto&& file) {
    for (std::size_t g = 0; g < m.groups.size(); ++g) {
      const std::int32_t code = m.groups[g].hdr.type;
      const Draw s = draw_of(code);
      if (s != Draw::Hex && s != Draw::Tet) continue;
      const auto n = static_cast<std::size_t>(count[g]);
      workers.in_ranges(n, workers.ranges_for(n, kElementGrain), [&](std::size_t, std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
          const auto e = static_cast<std::int64_t>(i);
          const auto dn = drawn_nodes(s, code, element(g, e));
          bool ok = !dn.empty();
          for (std::int64_t v : dn) ok = ok && v >= 1 && v <= nn;
          if (!ok) continue;
          const std::uint32_t serial = first[g] + static_cast<std::uint32_t>(e);
          std::array<std::int32_t, 4> c;
          for (std::size_t f = 0; f < face_count(s); ++f)
            if (face_corners(s, f, dn, c) >= 3) file(sorted_corners(c), serial, static_cast<std::uint8_t>(f));
        }
      });
    }
  };
  std::vector<Outer> outer = nn < PackedFaceKey::kMostNodes && first.back() < PackedFaceKey::kMostElements
                                 ? outer_faces<PackedFaceKey>(workers, start, each_face)
                                 : outer_faces<FaceKey>(workers, start, each_face);
  auto group_of = [&](std::uint32_t serial) {
    return static_cast<std::size_t>(std::upper_bound(first.begin(), first.end(), serial) - first.begin() - 1);
  };
  for (Outer& o : outer) {
    const std::size_t g = group_of(o.owner);
    const Draw s = draw_of(m.groups[g].hdr.type);
    const auto dn = drawn_nodes(s, m.groups[g].hdr.type, element(g, o.owner - first[g]));
    face_corners(s, o.face, dn, o.n);
  }

  // ---- the nodes the page needs, numbered in the page -----------------------
  std::vector<std::int32_t> local(static_cast<std::size_t>(nn) + 1, -1);
  std::vector<std::int32_t> node_id;
  auto use = [&](std::int64_t v) {
    auto& l = local[static_cast<std::size_t>(v)];
    if (l < 0) {
      l = static_cast<std::int32_t>(node_id.size());
      node_id.push_back(static_cast<std::int32_t>(v));
    }
    return l;
  };
  // Elements the page knows, numbered in the page.
  std::vector<std::int32_t> elem_of_serial(first.back(), -1);
  std::vector<std::uint32_t> elem_serial;
  auto elem = [&](std::uint32_t serial) {
    auto& e = elem_of_serial[serial];
    if (e < 0) {
      e = static_cast<std::int32_t>(elem_serial.size());
      elem_serial.push_back(serial);
    }
    return e;
  };
  std::vector<std::int32_t> face_nodes, face_elem, line_nodes, line_elem, mark_node, mark_elem;
  // The mid-edge nodes of the outer faces of 10-node tetrahedra (edges a-b, b-c, c-a of the
  // face), so that the page can draw a curved face as four triangles; -1 where there are none.
  std::vector<std::int32_t> face_mid;
  bool any_mid = false;
  for (const Outer& o : outer) {
    for (std::int32_t v : o.n) face_nodes.push_back(v < 0 ? -1 : use(v));
    face_elem.push_back(elem(o.owner));
    std::array<std::int32_t, 3> mid{-1, -1, -1};
    const std::size_t g = group_of(o.owner);
    if (draw_of(m.groups[g].hdr.type) == Draw::Tet && o.n[3] < 0) {
      const ElementFields r = element(g, o.owner - first[g]);
      // Mid-edge slot of the edge between corners i and j (record order 1-2, 2-3, 3-1, 1-4, 2-4, 3-4).
      auto slot = [](int i, int j) {
        constexpr int kEdge[4][4] = {{-1, 4, 6, 7}, {4, -1, 5, 8}, {6, 5, -1, 9}, {7, 8, 9, -1}};
        return kEdge[i][j];
      };
      int corner[3] = {-1, -1, -1};
      for (int k = 0; k < 3; ++k)
        for (int c = 0; c < 4; ++c)
          if (r.count >= 10 && r.nodes[static_cast<std::size_t>(c)] == o.n[static_cast<std::size_t>(k)]) corner[k] = c;
      bool ok = corner[0] >= 0 && corner[1] >= 0 && corner[2] >= 0;
      for (int k = 0; ok && k < 3; ++k) {
        const std::int64_t v = r.nodes[static_cast<std::size_t>(slot(corner[k], corner[(k + 1) % 3]))];
        ok = v >= 1 && v <= nn;
        if (ok) mid[static_cast<std::size_t>(k)] = static_cast<std::int32_t>(v);
      }
      if (ok) {
        for (auto& v : mid) v = use(v);
        any_mid = true;
      } else {
        mid = {-1, -1, -1};
      }
    }
    face_mid.insert(face_mid.end(), mid.begin(), mid.end());
  }
  if (!any_mid) face_mid.clear();
  for (const Drawn& d : other) {
    if (d.shape == Draw::Surface) {
      for (std::int32_t v : d.n) face_nodes.push_back(v < 0 ? -1 : use(v));
      face_elem.push_back(elem(d.serial));
    } else if (d.shape == Draw::Line) {
      line_nodes.push_back(use(d.n[0]));
      line_nodes.push_back(use(d.n[1]));
      line_elem.push_back(elem(d.serial));
    } else {
      mark_node.push_back(use(d.n[0]));
      mark_elem.push_back(elem(d.serial));
    }
  }
  std::vector<fnodest> nodes(static_cast<std::size_t>(nn));
  float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
  for (std::int64_t i = 0; i < nn; ++i) {
    nodes[static_cast<std::size_t>(i)] =
        decode<fnodest>(bytes + m.nodes_offset + static_cast<std::size_t>(i) * wire_size<fnodest>());
    const fpoint3st& p = nodes[static_cast<std::size_t>(i)].ptt;
    const float c[3] = {p.x, p.y, p.z};
    for (int d = 0; d < 3; ++d) {
      if (i == 0 || c[d] < lo[d]) lo[d] = c[d];
      if (i == 0 || c[d] > hi[d]) hi[d] = c[d];
    }
  }
  // Supports: every node restrained in a degree of freedom the model's elements have, except
  // those inside a solid (used by a solid element, on no drawn face): the surface hides them, and
  // a solid mesh restrained throughout would otherwise make the page grow with the volume.
  const int bcmask = m.hdr.bcmask & 63;
  std::int64_t supports_inside = 0;
  for (std::int64_t i = 0; i < nn; ++i) {
    if (!(nodes[static_cast<std::size_t>(i)].bc & bcmask)) continue;
    if (local[static_cast<std::size_t>(i) + 1] >= 0 || !in_solid[static_cast<std::size_t>(i) + 1])
      use(i + 1);
    else
      ++supports_inside;
  }

  // Loads, each at its node.
  std::vector<std::int32_t> load_node, load_case;
  std::vector<float> load_f, load_m;
  std::vector<std::int64_t> case_loads(static_cast<std::size_t>(std::max<std::int64_t>(m.nlcase, 0)), 0);
  std::vector<std::array<float, 4>> case_elm(case_loads.size());
  const std::size_t csize = variant_size<FLCASE_pair>(m.is_long);
  const std::size_t lsize = variant_size<LCFM_pair>(m.is_long);
  for (std::int64_t c = 0; c < m.nlcase; ++c) {
    const std::uint8_t* cp = bytes + m.lcase_offset + static_cast<std::size_t>(c) * csize;
    const LONG_FLCASE lc = decode_long<FLCASE_pair>(cp, m.is_long);
    std::int64_t off = lc.offset, cnt = lc.number;
    std::copy(lc.elm.begin(), lc.elm.end(), case_elm[static_cast<std::size_t>(c)].begin());
    if (off < 0 || cnt < 0 || off > m.nfmlc || cnt > m.nfmlc - off) {
      report("load case " + std::to_string(c + 1) + ": loads " + std::to_string(off + 1) + " to " +
             std::to_string(off + cnt) + " are outside the " + std::to_string(m.nfmlc) + " loads; case left empty");
      cnt = 0;
    }
    for (std::int64_t k = off; k < off + cnt; ++k) {
      const LONG_LCFM r =
          decode_long<LCFM_pair>(bytes + m.lcfm_offset + static_cast<std::size_t>(k) * lsize, m.is_long);
      const std::int64_t node = r.node;
      const fpoint3st f = r.fvec, mo = r.mvec;
      if (node < 1 || node > nn) {
        report("load " + std::to_string(k + 1) + " of load case " + std::to_string(c + 1) + ": node " +
               std::to_string(node) + " is outside 1.." + std::to_string(nn) + "; load not drawn");
        continue;
      }
      load_node.push_back(use(node));
      load_case.push_back(static_cast<std::int32_t>(c));
      load_f.insert(load_f.end(), {f.x, f.y, f.z});
      load_m.insert(load_m.end(), {mo.x, mo.y, mo.z});
      ++case_loads[static_cast<std::size_t>(c)];
    }
  }

  // ---- the model check's findings and the quality histogram --------------------
  std::string lint_json = "null";
  std::vector<std::int32_t> hl_elem, hl_nodes;
  if (options.lint) {
    const LintReport rep = lint_model(file);
    std::vector<char> drawn(elem_serial.size(), 1);  // every element the table holds so far is drawn
    std::string list;
    std::size_t shown = 0;
    for (const Finding& f : rep.findings) {
      if (shown == kMaxFindingsShown) break;
      std::int32_t e = -1;
      if (f.group >= 1 && static_cast<std::size_t>(f.group) <= m.groups.size() && f.element >= 1 &&
          f.element <= count[static_cast<std::size_t>(f.group) - 1]) {
        const std::size_t g = static_cast<std::size_t>(f.group) - 1;
        const std::uint32_t serial = first[g] + static_cast<std::uint32_t>(f.element - 1);
        e = elem(serial);
        if (static_cast<std::size_t>(e) == drawn.size()) {
          // Not drawn (inside a solid, or with nodes outside the model): outlined by its edges.
          drawn.push_back(0);
          const Draw s = draw_of(m.groups[g].hdr.type);
          const auto dn = drawn_nodes(s, m.groups[g].hdr.type, element(g, f.element - 1));
          bool ok = !dn.empty();
          for (std::int64_t v : dn) ok = ok && v >= 1 && v <= nn;
          auto edge = [&](std::size_t a, std::size_t b) {
            hl_elem.push_back(e);
            hl_nodes.push_back(use(dn[a]));
            hl_nodes.push_back(use(dn[b]));
          };
          auto edges = [&](const auto& table) {
            for (const auto& k : table) edge(static_cast<std::size_t>(k[0]), static_cast<std::size_t>(k[1]));
          };
          if (ok && s == Draw::Hex) edges(kHexEdges);
          if (ok && s == Draw::Tet) edges(kTetEdges);
          if (ok && (s == Draw::Surface || s == Draw::Line))
            for (std::size_t k = 0; k < dn.size(); ++k) edge(k, (k + 1) % dn.size());
          if (ok && s == Draw::Point) use(dn[0]);
        }
      }
      std::string fn;
      for (std::int64_t v : f.nodes) {
        if (v < 1 || v > nn) continue;
        if (!fn.empty()) fn += ',';
        fn += std::to_string(use(v));
      }
      if (shown) list += ',';
      list += "{\"severity\":" + page_string(severity_name(f.severity())) + ",\"check\":" + page_string(f.check->name) +
              ",\"text\":" + page_string(finding_line(f)) + ",\"elem\":" + std::to_string(e) + ",\"nodes\":[" + fn +
              "]}";
      ++shown;
    }
    // Scaled Jacobians of the solids and surfaces, in 20 bins from -1 to 1.
    constexpr int kBins = 20;
    std::array<std::int64_t, kBins> bins{};
    std::int64_t outside = 0, measured = 0;
    for (std::size_t g = 0; g < m.groups.size(); ++g) {
      const Draw s = draw_of(m.groups[g].hdr.type);
      if (s != Draw::Hex && s != Draw::Tet && s != Draw::Surface) continue;
      for (std::int64_t e = 0; e < count[g]; ++e) {
        const auto dn = drawn_nodes(s, m.groups[g].hdr.type, element(g, e));
        bool ok = true;
        for (std::int64_t v : dn) ok = ok && v >= 1 && v <= nn;
        if (!ok) continue;
        const double q = scaled_jacobian(s, dn, nodes);
        ++measured;
        if (!(q >= -1.0 && q <= 1.0 + 1e-9)) {
          ++outside;
          continue;
        }
        bins[static_cast<std::size_t>(
            std::clamp(static_cast<int>(std::floor((q + 1.0) / 2.0 * kBins)), 0, kBins - 1))]++;
      }
    }
    std::string edges, counts;
    for (int i = 0; i <= kBins; ++i) {
      if (i) edges += ',';
      edges += jnum(-1.0 + 2.0 * i / kBins);
    }
    for (int i = 0; i < kBins; ++i) {
      if (i) counts += ',';
      counts += std::to_string(bins[static_cast<std::size_t>(i)]);
    }
    std::string note = std::to_string(measured) + " solid and surface elements measured";
    if (outside) note += "; " + std::to_string(outside) + " with no defined value (an edge of zero length) left out";
    lint_json = "{\"total\":" + std::to_string(rep.total()) + ",\"shown\":" + std::to_string(shown) +
                ",\"errors\":" + std::to_string(rep.count(Severity::Error)) +
                ",\"warnings\":" + std::to_string(rep.count(Severity::Warning)) +
                ",\"notes\":" + std::to_string(rep.count(Severity::Note)) + ",\"findings\":[" + list +
                "],\"histogram\":{\"title\":\"Scaled Jacobian\",\"edges\":[" + edges + "],\"counts\":[" + counts +
                "],\"measured\":" + std::to_string(measured) + ",\"note\":" + page_string(note) + "}}";
  }

  // ---- arrays ----------------------------------------------------------------
  Blob blob;
  {
    std::vector<float> xyz, temp;
    std::vector<std::uint8_t> bc;
    xyz.reserve(node_id.size() * 3);
    for (std::int32_t id : node_id) {
      const fnodest& r = nodes[static_cast<std::size_t>(id) - 1];
      xyz.insert(xyz.end(), {r.ptt.x, r.ptt.y, r.ptt.z});
      bc.push_back(r.bc);
      temp.push_back(r.temp);
    }
    blob.i32("node_id", node_id);
    blob.f32("node_xyz", xyz);
    blob.u8("node_bc", bc);
    blob.f32("node_temp", temp);
  }
  blob.i32("face_nodes", face_nodes);
  blob.i32("face_elem", face_elem);
  blob.i32("face_mid", face_mid);  // empty, or 3 per face for the solids' outer faces
  blob.i32("line_nodes", line_nodes);
  blob.i32("line_elem", line_elem);
  blob.i32("mark_node", mark_node);
  blob.i32("mark_elem", mark_elem);
  {
    std::vector<std::int32_t> group, index, mat, off{0}, enodes;
    for (std::uint32_t serial : elem_serial) {
      const std::size_t g = group_of(serial);
      const std::size_t e = serial - first[g];
      group.push_back(static_cast<std::int32_t>(g));
      index.push_back(static_cast<std::int32_t>(e + 1));
      const ElementFields r = element(g, static_cast<std::int64_t>(e));
      mat.push_back(r.matid);
      for (std::size_t i = 0; i < r.count; ++i) enodes.push_back(static_cast<std::int32_t>(r.nodes[i]));
      off.push_back(static_cast<std::int32_t>(enodes.size()));
    }
    blob.i32("elem_group", group);
    blob.i32("elem_index", index);
    blob.i32("elem_mat", mat);
    blob.i32("elem_off", off);
    blob.i32("elem_nodes", enodes);
    // Beams: each drawn element's cross-section number and area (0 for the others, and for a
    // number the group has no record of), for the picked beam's values and a tube's thickness.
    bool beams = false;
    for (std::int32_t g : group) beams = beams || m.groups[static_cast<std::size_t>(g)].hdr.type == 2;
    if (beams) {
      std::vector<std::int32_t> sec;
      std::vector<float> area;
      for (std::uint32_t serial : elem_serial) {
        const std::size_t g = group_of(serial);
        const bool beam = m.groups[g].hdr.type == 2;
        const std::int32_t n = beam ? element(g, static_cast<std::int64_t>(serial - first[g])).section : 0;
        sec.push_back(n);
        const bool known = n >= 1 && g < sections.size() && static_cast<std::size_t>(n) <= sections[g].size();
        area.push_back(known ? sections[g][static_cast<std::size_t>(n) - 1][0] : 0.0f);
      }
      blob.i32("elem_section", sec);
      blob.f32("elem_area", area);
    }
  }
  blob.i32("hl_elem", hl_elem);
  blob.i32("hl_nodes", hl_nodes);
  blob.i32("load_node", load_node);
  blob.i32("load_case", load_case);
  blob.f32("load_f", load_f);
  blob.f32("load_m", load_m);

  // ---- description ------------------------------------------------------------
  std::ostringstream facts;
  info(file, name, facts);
  std::string infotext = facts.str();
  {
    char line[200];
    std::snprintf(line, sizeof line, "bounding box (%g, %g, %g) to (%g, %g, %g)\n", lo[0], lo[1], lo[2], hi[0], hi[1],
                  hi[2]);
    infotext += line;
  }
  std::string meta = "{\"title\":" + page_string(m.title) + ",\"file\":" + page_string(name) +
                     ",\"variant\":" + page_string(m.is_long ? "LONG" : "SHORT") +
                     ",\"info\":" + page_string(infotext) + ",\"nnodes\":" + std::to_string(nn) +
                     ",\"bcmask\":" + std::to_string(bcmask) +
                     ",\"supportsInside\":" + std::to_string(supports_inside) + ",\"bbox\":[";
  for (int d = 0; d < 3; ++d) meta += jnum(lo[d]) + ",";
  for (int d = 0; d < 3; ++d) meta += jnum(hi[d]) + (d < 2 ? "," : "");
  meta += "],\"groups\":[";
  for (std::size_t g = 0; g < m.groups.size(); ++g) {
    const GroupInfo& gi = m.groups[g];
    if (g) meta += ',';
    meta += "{\"type\":" + std::to_string(gi.hdr.type) +
            ",\"name\":" + page_string(type_name(gi.hdr.type, gi.npar[4])) +
            ",\"nele\":" + std::to_string(gi.hdr.nele) + ",\"slots\":[";
    if (const ElementType* t = element_type(gi.hdr.type)) {
      const auto slots = t->node_slots();
      for (std::size_t i = 0; i < slots.size(); ++i) {
        if (i) meta += ',';
        meta += page_string(slot_name(slots[i]));
      }
    }
    meta += "]";
    if (g < mats.size() && !mats[g].empty()) {
      const auto& recs = mats[g];
      meta += ",\"materials\":{\"record\":" + page_string(recs[0].kind ? recs[0].kind->name : "") + ",\"fields\":[";
      const auto f0 = fields_of(recs[0], file);
      for (std::size_t i = 0; i < f0.size(); ++i) {
        if (i) meta += ',';
        meta += page_string(f0[i].name);
      }
      meta += "],\"count\":" + std::to_string(recs.size()) + ",\"items\":[";
      for (std::size_t r = 0; r < recs.size(); ++r) {
        const auto fv = fields_of(recs[r], file);
        if (r) meta += ',';
        meta += "[";
        for (std::size_t i = 0; i < fv.size(); ++i) {
          if (i) meta += ',';
          meta += field_json(fv[i]);
        }
        meta += "]";
      }
      meta += "]}";
    }
    if (g < sections.size() && !sections[g].empty()) {
      meta += ",\"sections\":{\"fields\":[\"A\",\"I2\",\"I3\",\"J\"],\"count\":" + std::to_string(sections[g].size()) +
              ",\"items\":[";
      for (std::size_t r = 0; r < sections[g].size(); ++r) {
        meta += r ? ",[" : "[";
        for (std::size_t i = 0; i < 4; ++i) meta += (i ? "," : "") + jnum(sections[g][r][i]);
        meta += "]";
      }
      meta += "]}";
    }
    meta += "}";
  }
  meta += "],\"cases\":[";
  for (std::size_t c = 0; c < case_loads.size(); ++c) {
    if (c) meta += ',';
    meta += "{\"loads\":" + std::to_string(case_loads[c]) + ",\"elm\":[";
    for (int k = 0; k < 4; ++k) meta += jnum(case_elm[c][static_cast<std::size_t>(k)]) + (k < 3 ? "," : "");
    meta += "]}";
  }
  meta += "],\"lint\":" + lint_json;
  {
    std::size_t held = 0;
    for (std::int32_t id : node_id)
      if (decode<fnodest>(bytes + m.nodes_offset + static_cast<std::size_t>(id - 1) * wire_size<fnodest>()).bc & bcmask)
        ++held;
    // What the page draws, as it reports it on <body> once drawn.
    meta += ",\"counts\":{\"faces\":" + std::to_string(face_elem.size()) +
            ",\"lines\":" + std::to_string(line_elem.size()) + ",\"markers\":" + std::to_string(mark_elem.size()) +
            ",\"supports\":" + std::to_string(held) + "}";
  }
  meta += ",\"arrays\":{" + blob.index + "}}";

  // ---- the page -------------------------------------------------------------------
  if (!options.viewer) {
    page << meta << "\n";
    std::string data;
    base64(blob.bytes, data);
    page << data << "\n";
    if (reported > 20) err << "pnmodel: " << reported - 20 << " more node references outside the model\n";
    return 0;
  }
  page << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>"
       << html_text(m.title.empty() ? name : m.title) << " - pnmodel</title>\n";
  std::string importmap = "{\"imports\":{";
  bool first_module = true;
  for (const WebAsset& a : web_assets()) {
    if (a.name.ends_with(".css")) {
      page << "<style>\n" << a.text << "</style>\n";
      continue;
    }
    importmap += first_module ? "" : ",\n";
    importmap += page_string(a.name);
    importmap += ":\"data:text/javascript;base64,";
    base64(a.text, importmap);
    importmap += '"';
    first_module = false;
  }
  importmap += "}}";
  // Script errors are shown on the page itself: a viewer that cannot draw says why.
  page << "<script>\n"
          "window.addEventListener('error', (e) => pnFail(e.message + (e.filename ? ' (' + e.lineno + ')' : '')));\n"
          "window.addEventListener('unhandledrejection', (e) => pnFail(String(e.reason)));\n"
          "function pnFail(text) {\n"
          "  let box = document.getElementById('pn-error');\n"
          "  if (!box) {\n"
          "    box = document.createElement('pre');\n"
          "    box.id = 'pn-error';\n"
          "    document.body.append(box);\n"
          "  }\n"
          "  box.textContent += 'The viewer stopped: ' + text + '\\n';\n"
          "  document.body.dataset.error = text;\n"
          "}\n"
          "</script>\n";
  page << "<script type=\"importmap\">\n" << importmap << "\n</script>\n</head>\n<body>\n";
  page << "<script type=\"application/json\" id=\"pn-meta\">" << meta << "</script>\n";
  page << "<script type=\"application/octet-stream\" id=\"pn-data\">";
  {
    std::string data;
    base64(blob.bytes, data);
    page << data;
  }
  page << "</script>\n<script type=\"module\">import \"pnview/main\";</script>\n</body>\n</html>\n";
  if (reported > 20) err << "pnmodel: " << reported - 20 << " more node references outside the model\n";
  return 0;
}

int html_export(MappedInput& in, const std::string& name, const HtmlOptions& options, const std::string& target,
                std::ostream& err) {
  // The page is made in memory (it grows with the model's surface, not its volume), so that
  // the file is created only for a model that could be read; room for the embedded files
  // (a third larger in base64) and the model's first megabyte is taken at once.
  std::string text;
  std::size_t room = std::size_t{1} << 20;
  for (const WebAsset& a : web_assets()) room += a.text.size() / 3 * 4 + 4;
  text.reserve(room);
  StringSink sink(text);
  std::ostream made(&sink);
  const int status = html(in.view(), name, options, made, err);
  if (status != 0) return status;
  FdBuf buf(-1);
  if (!buf.open(target)) {
    err << "pnmodel: cannot create " << target << ": " << error_text(buf.error()) << "\n";
    return 1;
  }
  std::ostream page(&buf);
  page.write(text.data(), static_cast<std::streamsize>(text.size()));
  page.flush();
  // An older page is replaced only by a complete one; on any failure it stays as it was.
  if (!page || !buf.commit()) {
    err << "pnmodel: cannot write " << target << ": " << error_text(buf.error() ? buf.error() : EIO) << "\n";
    return 1;
  }
  return 0;
}

}  // namespace pngen::inspect
