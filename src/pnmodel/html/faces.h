// What each element type draws in the page, and the outer faces of the
// solids: a face two elements share is inside. Faces are matched in buckets
// by their smallest corner, on threads, on keys of 12 bytes where the model
// allows, in passes over ranges of nodes when the keys would outgrow their
// budget.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/element_decoder.h"
#include "model/element_types.h"
#include "pnmodel/read/model_file.h"
#include "pnmodel/read/distinct.h"
#include "pnmodel/read/ranges.h"
#include "pnmodel/read/zeroed.h"

namespace pngen::pnmodel::page {

enum class Draw { None, Line, Surface, Hex, Tet, Point };

/// How a group of type `code` is drawn, from the element type table's shape.
inline Draw draw_of(std::int32_t code) {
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

inline Corners drawn_nodes(Draw d, std::int32_t code, const ElementFields& r) {
  Corners out;
  const ElementType* t = element_type(code);
  if (!t || d == Draw::None) return out;
  const auto slots = t->node_slots();
  for (std::size_t i = 0; i < slots.size() && i < r.count && out.n < out.v.size(); ++i)
    if (slots[i] == Slot::Corner) out.v[out.n++] = r.nodes[i];
  if (d == Draw::Surface && out.n == 4 && out.v[3] == out.v[2]) out.n = 3;
  return out;
}

inline const char* slot_name(Slot s) {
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
inline int distinct_corners(std::array<std::int32_t, 4>& c, int k) {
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
/// The same in 12 bytes: the corners after the smallest as their differences from it, 21
/// bits each (0 for a triangle's missing fourth: corners are distinct, so no difference is 0),
/// for a model whose faces' corners lie within 2^21 of each other, as a mesh numbered in order
/// has them whatever its size, and that has fewer than 2^29 elements; the face's number in the
/// serial's low three bits.
struct PackedFaceKey {
  static constexpr std::int64_t kMostSpread = std::int64_t{1} << 21;
  static constexpr std::uint32_t kMostElements = std::uint32_t{1} << 29;
  std::uint32_t hi, lo, owner_face;
  static PackedFaceKey make(const std::array<std::int32_t, 4>& k, std::uint32_t owner, std::uint8_t face) {
    auto bits = [&](std::int32_t v) { return v < 0 ? std::uint64_t{0} : static_cast<std::uint64_t>(v - k[0]); };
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
/// Bytes of face keys held at once: a model with more is matched in passes, each over the
/// buckets of a range of nodes, with the elements read again for each.
constexpr std::size_t kKeyBytes = std::size_t{192} << 20;

/// An outer face of a solid: no other face has the same corners.
struct Outer {
  std::uint32_t owner;
  std::uint8_t face;
  std::array<std::int32_t, 4> n;  ///< round the face, -1 for a triangle's fourth
};

/// What is across a face of a solid, for a page that carries the solids whole: the other
/// solid (its serial), or one of these.
inline constexpr std::int64_t kOuterFace = -1;   ///< no other solid has the face
inline constexpr std::int64_t kNoFace = -2;      ///< fewer than 3 distinct corners, or a solid not drawn
inline constexpr std::int64_t kSharedFace = -3;  ///< more than two solids have the face

/// The outer faces, by owner and face: every face that `each_face(file, lo, hi)` gives (its
/// sorted corners, owner and face number, from any thread; those whose smallest corner is in
/// [lo, hi) are kept) filed in the bucket of its smallest corner, whose sizes `start` holds,
/// and matched there, buckets in ranges on threads, in as many passes over the nodes as the
/// key budget needs. The order in which a bucket is filled does not matter: a face is outer
/// when no other face has its corners. `across(serial, face, other)` is told what is across
/// each face (a serial or kOuterFace or kSharedFace), from any thread, once per face. At most
/// `key_bytes` of keys are held at once.
template <class Key, class Faces, class Across>
std::vector<Outer> outer_faces(RangeWorkers& workers, const std::vector<std::uint32_t>& start, Faces&& each_face,
                               Across&& across, std::size_t key_bytes = kKeyBytes) {
  const std::size_t buckets = start.size() - 1;
  const std::size_t most = std::max<std::size_t>(1, key_bytes / sizeof(Key));
  std::vector<Outer> outer;
  Zeroed<Key> keys;
  for (std::size_t b0 = 0; b0 < buckets;) {
    // As many buckets as the budget holds, at least one.
    auto end = std::upper_bound(start.begin() + static_cast<std::ptrdiff_t>(b0) + 1, start.end(),
                                start[b0] + static_cast<std::uint32_t>(std::min<std::size_t>(most, UINT32_MAX)));
    std::size_t b1 = static_cast<std::size_t>(end - start.begin()) - 1;
    if (b1 <= b0) b1 = b0 + 1;
    const std::size_t n = start[b1] - start[b0];
    if (n == 0) {
      b0 = b1;
      continue;
    }
    if (n > keys.size()) {
      // Fresh memory (in large pages where the system gives them), first touched in ranges on
      // threads: faults from the scattered filing cost far more.
      keys.assign(n);
      auto* bytes = reinterpret_cast<volatile unsigned char*>(keys.data());
      const std::size_t size = n * sizeof(Key);
      workers.in_ranges(size, workers.ranges_for(size, std::size_t{1} << 20),
                        [bytes](std::size_t, std::size_t from, std::size_t to) {
                          for (std::size_t at = (from + 4095) / 4096 * 4096; at < to; at += 4096) bytes[at] = 0;
                        });
    }
    {
      std::vector<std::uint32_t> fill(start.begin() + static_cast<std::ptrdiff_t>(b0),
                                      start.begin() + static_cast<std::ptrdiff_t>(b1));
      const std::uint32_t base = start[b0];
      Key* k = keys.data();
      each_face(
          [&](const std::array<std::int32_t, 4>& c, std::uint32_t serial, std::uint8_t f) {
            const std::uint32_t at = std::atomic_ref<std::uint32_t>(fill[static_cast<std::size_t>(c[0]) - b0])
                                         .fetch_add(1, std::memory_order_relaxed);
            k[at - base] = Key::make(c, serial, f);
          },
          b0, b1);
    }
    const std::size_t nr = workers.ranges_for(b1 - b0, kElementGrain);
    std::vector<std::vector<Outer>> found(nr);
    workers.in_ranges(b1 - b0, nr, [&](std::size_t r, std::size_t from, std::size_t to) {
      for (std::size_t b = b0 + from; b < b0 + to; ++b) {
        Key* lo = keys.data() + (start[b] - start[b0]);
        Key* hi = keys.data() + (start[b + 1] - start[b0]);
        if (lo == hi) continue;
        std::sort(lo, hi);
        for (Key* i = lo; i < hi;) {
          Key* j = i + 1;
          while (j < hi && j->same(*i)) ++j;
          if (j == i + 1) {
            found[r].push_back({i->who(), i->which(), {}});
            across(i->who(), i->which(), kOuterFace);
          } else if (j == i + 2) {
            across(i->who(), i->which(), i[1].who());
            across(i[1].who(), i[1].which(), i->who());
          } else {
            for (Key* x = i; x < j; ++x) across(x->who(), x->which(), kSharedFace);
          }
          i = j;
        }
      }
    });
    for (const auto& part : found) outer.insert(outer.end(), part.begin(), part.end());
    b0 = b1;
  }
  std::sort(outer.begin(), outer.end(),
            [](const Outer& a, const Outer& b) { return a.owner != b.owner ? a.owner < b.owner : a.face < b.face; });
  return outer;
}

/// A face's sorted corners; -1 (a triangle's missing fourth) sorts last.
inline std::array<std::int32_t, 4> sorted_corners(std::array<std::int32_t, 4> c) {
  // A sorting network of five exchanges, unsigned so that -1 goes last.
  auto order = [&](std::size_t i, std::size_t j) {
    if (static_cast<std::uint32_t>(c[j]) < static_cast<std::uint32_t>(c[i])) std::swap(c[i], c[j]);
  };
  order(0, 1), order(2, 3), order(0, 2), order(1, 3), order(1, 2);
  return c;
}

/// Faces of a solid of shape `s` (a brick's six, a tetrahedron's four).
inline std::size_t face_count(Draw s) { return s == Draw::Hex ? kHexFaces.size() : kTetFaces.size(); }

/// Whether a solid's corners are all different, as those of most solids are: then no face of
/// it has a repeated corner.
inline bool all_distinct(const Corners& dn) {
  if (dn.size() == 8) {
    // A brick's corners are node numbers of the model, which fit 32 bits.
    std::uint32_t n[8];
    for (std::size_t i = 0; i < 8; ++i) n[i] = static_cast<std::uint32_t>(dn[i]);
    return eight_distinct(n);
  }
  for (std::size_t i = 1; i < dn.size(); ++i)
    for (std::size_t j = 0; j < i; ++j)
      if (dn[i] == dn[j]) return false;
  return true;
}

/// The corners of face `f` of a solid of shape `s` with corners `dn`, round the face,
/// repeats removed; @return : the number of distinct corners (fewer than 3: nothing to draw).
/// `distinct`: all_distinct(dn) is known to hold.
inline int face_corners(Draw s, std::size_t f, const Corners& dn, std::array<std::int32_t, 4>& c,
                        bool distinct = false) {
  const std::array<int, 4>& face = s == Draw::Hex ? kHexFaces[f % kHexFaces.size()] : kTetFaces[f % kTetFaces.size()];
  const int k = face[3] < 0 ? 3 : 4;
  c = {-1, -1, -1, -1};
  for (int i = 0; i < k; ++i)
    c[static_cast<std::size_t>(i)] =
        static_cast<std::int32_t>(dn[static_cast<std::size_t>(face[static_cast<std::size_t>(i)])]);
  if (distinct) return k;
  // Most faces have no repeated corner; they need no rebuilding.
  if (k == 4 && c[0] != c[1] && c[0] != c[2] && c[0] != c[3] && c[1] != c[2] && c[1] != c[3] && c[2] != c[3]) return 4;
  return distinct_corners(c, k);
}

// Edges of an element, for outlining one that has no face on the outside.
constexpr int kHexEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                  {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
constexpr int kTetEdges[6][2] = {{0, 1}, {1, 2}, {2, 0}, {0, 3}, {1, 3}, {2, 3}};

}  // namespace pngen::pnmodel::page
