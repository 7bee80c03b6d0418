// `pnmodel html` without a browser: what the page says it draws, for small
// decks whose outer faces are counted by hand, and the page's frame.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "pnmodel/html/faces.h"
#include "pnmodel/html/html.h"
#include "support/harness.h"

using namespace pngen::test;
namespace insp = pngen::pnmodel;

namespace {

const char* kSolidMaterial = "    1    3600.0      0.15     0.150   5.5E-06    1500.0";
const char* kFactors = "       0.0       0.0       0.0       0.0";

struct Group {
  int type;
  std::vector<std::vector<int>> cells;  ///< 1-based nodes
};

/// A free-format deck: nodes at `xyz` (node 1 fixed), groups of bricks (5),
/// tetrahedra (9), trusses (1) and boundary elements (7), one load on the last node.
std::string free_deck(const std::vector<std::array<double, 3>>& xyz, const std::vector<Group>& groups) {
  std::ostringstream d;
  d << "HTML TEST\n" << xyz.size() << "," << groups.size() << ",1,0,0,0\n";
  for (std::size_t i = 0; i < xyz.size(); ++i)
    d << i + 1 << (i == 0 ? " 1 1 1 1 1 1 " : " 0 0 0 1 1 1 ") << xyz[i][0] << " " << xyz[i][1] << " " << xyz[i][2]
      << " 0 20.0" << (i == 0 ? " 0 0" : "") << "\n";
  for (const Group& g : groups) {
    const std::size_t n = g.cells.size();
    if (g.type == 5 || g.type == 9) {
      d << g.type << "," << n << ",1,0\n" << kSolidMaterial << "\n";
      for (int k = 0; k < 5; ++k) d << kFactors << "\n";
    } else if (g.type == 1) {
      d << "1," << n << ",1\n    1   29000.0   6.5E-06       0.0       2.0     0.283\n";
      for (int k = 0; k < 4; ++k) d << kFactors << "\n";
    } else {
      d << "7," << n << ",0\n" << kFactors << "\n";
    }
    for (std::size_t e = 0; e < n; ++e) {
      const auto& c = g.cells[e];
      if (g.type == 7) {
        d << c[0] << " " << c[0] << " " << (c[0] == 1 ? 2 : 1) << " 0 0 1 0 0.0 1.0E6 0.0 0.0\n";
        continue;
      }
      d << e + 1;
      for (int v : c) d << " " << v;
      if (g.type == 5) d << " 2 1 0.0 0 0 0 0 0.0 0.0 60.0\n";
      if (g.type == 9) d << " 0 0 0 0 0 0 2 1 0.0 0 0 0 0 60.0\n";
      if (g.type == 1) d << " 1 70.0\n";
    }
  }
  d << xyz.size() << ",1,0.0,0.0,-250.0,0.0,0.0,0.0\n0,0\n       1.0       0.0       0.0       0.0\n"
    << "       0.0       0.0       0.0\n";
  return d.str();
}

/// Corners of a unit cube at x offset `x0`, in brick order.
std::vector<std::array<double, 3>> cube(double x0) {
  return {{x0, 0, 0}, {x0 + 1, 0, 0}, {x0 + 1, 1, 0}, {x0, 1, 0},
          {x0, 0, 1}, {x0 + 1, 0, 1}, {x0 + 1, 1, 1}, {x0, 1, 1}};
}

struct PageCase {
  const char* name;
  std::vector<std::array<double, 3>> xyz;
  std::vector<Group> groups;
  const char* counts;  ///< the "counts" object the page carries
};

}  // namespace

TEST(PnmodelHtml, OuterFacesLinesAndMarkers) {
  auto join = [](std::vector<std::array<double, 3>> a, const std::vector<std::array<double, 3>>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // Two cubes sharing the face x = 1 (nodes 2 3 6 7 of the first are 1 4 5 8 of the second).
  std::vector<std::array<double, 3>> two = cube(0);
  two.push_back({2, 0, 0}), two.push_back({2, 1, 0}), two.push_back({2, 0, 1}), two.push_back({2, 1, 1});
  const std::vector<PageCase> cases = {
      {"one brick",
       cube(0),
       {{5, {{1, 2, 3, 4, 5, 6, 7, 8}}}},
       R"({"faces":6,"lines":0,"markers":0,"supports":1,"referenceNodes":0})"},
      {"two bricks sharing a face: 10 outer faces",
       two,
       {{5, {{1, 2, 3, 4, 5, 6, 7, 8}, {2, 9, 10, 3, 6, 11, 12, 7}}}},
       R"({"faces":10,"lines":0,"markers":0,"supports":1,"referenceNodes":0})"},
      {"two bricks apart",
       join(cube(0), cube(3)),
       {{5, {{1, 2, 3, 4, 5, 6, 7, 8}, {9, 10, 11, 12, 13, 14, 15, 16}}}},
       R"({"faces":12,"lines":0,"markers":0,"supports":1,"referenceNodes":0})"},
      {"the shared face across two groups",
       two,
       {{5, {{1, 2, 3, 4, 5, 6, 7, 8}}}, {5, {{2, 9, 10, 3, 6, 11, 12, 7}}}},
       R"({"faces":10,"lines":0,"markers":0,"supports":1,"referenceNodes":0})"},
      // Nodes 4 = 3 and 8 = 7: two triangles, three quads, one face of no area.
      {"a brick collapsed to a wedge",
       cube(0),
       {{5, {{1, 2, 3, 3, 5, 6, 7, 7}}}},
       R"({"faces":5,"lines":0,"markers":0,"supports":1,"referenceNodes":0})"},
      {"two tetrahedra sharing a face",
       {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.3, 0.3, 1}, {0.4, 0.4, -1}},
       {{9, {{1, 2, 3, 4}, {1, 3, 2, 5}}}},
       R"({"faces":6,"lines":0,"markers":0,"supports":1,"referenceNodes":0})"},
      {"a brick, a truss and a boundary element",
       join(cube(0), {{3, 0, 0}}),
       {{5, {{1, 2, 3, 4, 5, 6, 7, 8}}}, {1, {{2, 9}}}, {7, {{1}}}},
       R"({"faces":6,"lines":1,"markers":1,"supports":1,"referenceNodes":0})"},
  };
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Result r = convert(free_deck(c.xyz, c.groups));
    ASSERT_EQ(r.status, 0) << r.out;
    std::ostringstream page, err;
    EXPECT_EQ(insp::html(r.model, "m.qst", {}, page, err), 0);
    EXPECT_EQ(err.str(), "");
    const std::string p = page.str();
    EXPECT_NE(p.find(std::string("\"counts\":") + c.counts), std::string::npos) << p.substr(p.find("\"counts\":"), 80);
  }
}

TEST(PnmodelHtml, OnePageWithEverythingInside) {
  const Result r = convert(free_deck(cube(0), {{5, {{1, 2, 3, 4, 5, 6, 7, 8}}}}));
  ASSERT_EQ(r.status, 0) << r.out;
  std::ostringstream page, err;
  ASSERT_EQ(insp::html(r.model, "m.qst", {}, page, err), 0);
  const std::string p = page.str();
  EXPECT_EQ(p.rfind("<!DOCTYPE html>\n", 0), 0u);
  // Nothing from the network or from other files: every module is a data: URL of the import map.
  EXPECT_EQ(p.find("http://"), std::string::npos);
  EXPECT_EQ(p.find("https://"), std::string::npos);
  EXPECT_EQ(p.find(" src="), std::string::npos);
  EXPECT_EQ(p.find("<link"), std::string::npos);
  for (const char* module :
       {"\"three\":\"data:text/javascript;base64,", "\"pnview/main\":\"data:text/javascript;base64,",
        "\"three/addons/controls/OrbitControls.js\":\"data:text/javascript;base64,"})
    EXPECT_NE(p.find(module), std::string::npos) << module;
  // The only script element that ends the page's data is its own closing tag.
  const std::size_t meta = p.find("<script type=\"application/json\" id=\"pn-meta\">");
  ASSERT_NE(meta, std::string::npos);
  EXPECT_EQ(p.find("</script>", meta), p.find("}</script>", meta) + 1);
}

TEST(PnmodelHtml, AnUnreadableModelWritesNothing) {
  const Result r = convert(free_deck(cube(0), {{5, {{1, 2, 3, 4, 5, 6, 7, 8}}}}));
  ASSERT_EQ(r.status, 0) << r.out;
  std::ostringstream page, err;
  EXPECT_EQ(insp::html(r.model.substr(0, r.model.size() / 2), "m.qst", {}, page, err), 1);
  EXPECT_EQ(page.str(), "");
  EXPECT_NE(err.str().find("pnmodel: offset "), std::string::npos) << err.str();
}

// The matching of solid faces, by itself: the faces of a row of cubes (each sharing a face with
// the next, and one face shared by three), matched with either key, in one pass and in a pass per
// bucket, give the outer faces and the neighbours that a count made here gives.
TEST(PnmodelHtml, FacesMatchInPassesWithEitherKey) {
  namespace pg = pngen::pnmodel::page;
  // Face f of cube c: its four corners; cube c has corners 4c..4c+7, nodes spread `spread` apart.
  struct F {
    std::array<std::int32_t, 4> c;
    std::uint32_t owner;
    std::uint8_t face;
  };
  // The widest spread the 12-byte key holds: a face's corners 5 apart in the numbering.
  for (const std::int32_t spread : {1, 1000, (1 << 21) / 5 - 1}) {
    SCOPED_TRACE(spread);
    std::vector<F> faces;
    const int cubes = spread > 1000 ? 3 : 40;
    auto node = [&](int k) { return static_cast<std::int32_t>(k * spread); };
    for (int c = 0; c < cubes; ++c) {
      const int b = 4 * c;
      const std::array<std::array<int, 4>, 6> table{{{b, b + 1, b + 2, b + 3},
                                                     {b + 4, b + 5, b + 6, b + 7},
                                                     {b, b + 1, b + 5, b + 4},
                                                     {b + 1, b + 2, b + 6, b + 5},
                                                     {b + 2, b + 3, b + 7, b + 6},
                                                     {b + 3, b, b + 4, b + 7}}};
      for (std::uint8_t f = 0; f < 6; ++f)
        faces.push_back(
            {pg::sorted_corners({node(table[f][0]), node(table[f][1]), node(table[f][2]), node(table[f][3])}),
             static_cast<std::uint32_t>(c), f});
    }
    // One element more, with the top face of the middle cube (shared by three now).
    faces.push_back({faces[static_cast<std::size_t>(cubes / 2) * 6 + 1].c, static_cast<std::uint32_t>(cubes), 0});
    std::map<std::array<std::int32_t, 4>, int> times;
    for (const F& f : faces) ++times[f.c];
    std::int32_t top = 0;
    for (const F& f : faces) top = std::max(top, f.c[3]);
    std::vector<std::uint32_t> start(static_cast<std::size_t>(top) + 2, 0);
    for (const F& f : faces) ++start[static_cast<std::size_t>(f.c[0]) + 1];
    for (std::size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
    auto each = [&](auto&& file, std::size_t lo, std::size_t hi) {
      for (const F& f : faces)
        if (static_cast<std::size_t>(f.c[0]) >= lo && static_cast<std::size_t>(f.c[0]) < hi) file(f.c, f.owner, f.face);
    };
    pngen::pnmodel::RangeWorkers workers;
    for (const std::size_t budget : {pg::kKeyBytes, std::size_t{1}}) {
      std::mutex m;
      std::map<std::pair<std::uint32_t, int>, std::int64_t> seen, seen_packed;
      auto across_into = [&](auto& into) {
        return [&](std::uint32_t s, std::uint8_t f, std::int64_t other) {
          std::lock_guard<std::mutex> lock(m);
          EXPECT_TRUE(into.emplace(std::make_pair(s, int{f}), other).second) << "face told twice";
        };
      };
      const auto wide = pg::outer_faces<pg::FaceKey>(workers, start, each, across_into(seen), budget);
      const auto packed = pg::outer_faces<pg::PackedFaceKey>(workers, start, each, across_into(seen_packed), budget);
      ASSERT_EQ(wide.size(), packed.size());
      for (std::size_t i = 0; i < wide.size(); ++i)
        EXPECT_TRUE(wide[i].owner == packed[i].owner && wide[i].face == packed[i].face);
      EXPECT_EQ(seen, seen_packed);
      std::size_t outer = 0;
      for (const F& f : faces) {
        const int n = times[f.c];
        outer += n == 1;
        const std::int64_t want = n == 1 ? pg::kOuterFace : n > 2 ? pg::kSharedFace : -9;
        const std::int64_t got = seen.at({f.owner, int{f.face}});
        if (want != -9) {
          EXPECT_EQ(got, want) << "element " << f.owner << " face " << int{f.face};
        } else {
          // The face of two elements names the other one.
          EXPECT_TRUE(got >= 0 && got != f.owner) << "element " << f.owner << " face " << int{f.face};
        }
      }
      EXPECT_EQ(wide.size(), outer);
    }
  }
}

TEST(PnmodelHtml, TheDataPartAloneIsThePagesData) {
  // Without the viewer: the page's facts and its data, as the page holds them, and nothing else.
  const Result r = convert(free_deck(cube(0), {{5, {{1, 2, 3, 4, 5, 6, 7, 8}}}}));
  ASSERT_EQ(r.status, 0) << r.out;
  for (const bool lint : {false, true}) {
    std::ostringstream page, data, err;
    insp::HtmlOptions opt;
    opt.lint = lint;
    ASSERT_EQ(insp::html(r.model, "m.qst", opt, page, err), 0);
    opt.viewer = false;
    ASSERT_EQ(insp::html(r.model, "m.qst", opt, data, err), 0);
    const std::string p = page.str(), d = data.str();
    const std::string meta_tag = "<script type=\"application/json\" id=\"pn-meta\">";
    const std::string data_tag = "<script type=\"application/octet-stream\" id=\"pn-data\">";
    const std::size_t m0 = p.find(meta_tag) + meta_tag.size(), m1 = p.find("</script>", m0);
    const std::size_t d0 = p.find(data_tag) + data_tag.size(), d1 = p.find("</script>", d0);
    EXPECT_EQ(d, p.substr(m0, m1 - m0) + "\n" + p.substr(d0, d1 - d0) + "\n") << lint;
    EXPECT_LT(d.size() * 10, p.size()) << lint;
  }
}

// The free edges of the shell surfaces, as lint finds them: the sample deck's one plate has its
// four; the space frame's roof of 3 x 2 plates has its border, 2 x (3 + 2), and none of the 7
// edges between plates. A model without shells carries none.
TEST(PnmodelHtml, FreeEdgesOfTheShells) {
  for (const auto& [file, edges] : std::vector<std::pair<std::string, const char*>>{
           {"frame.dat", R"("freeEdges":{"edges":4})"}, {"space_frame.dat", R"("freeEdges":{"edges":10})"}}) {
    SCOPED_TRACE(file);
    std::ifstream in(std::string(PNGEN_SOURCE_DIR) + "/examples/" + file, std::ios::binary);
    const Result r = convert(std::string(std::istreambuf_iterator<char>(in), {}));
    ASSERT_EQ(r.status, 0) << r.out;
    std::ostringstream page, err;
    ASSERT_EQ(insp::html(r.model, "m.qst", {}, page, err), 0);
    EXPECT_NE(page.str().find(edges), std::string::npos);
    EXPECT_NE(page.str().find("\"free_edges\":[\"i32\","), std::string::npos);
  }
  const Result r = convert(free_deck(cube(0), {{5, {{1, 2, 3, 4, 5, 6, 7, 8}}}}));
  ASSERT_EQ(r.status, 0) << r.out;
  std::ostringstream page, err;
  ASSERT_EQ(insp::html(r.model, "m.qst", {}, page, err), 0);
  EXPECT_EQ(page.str().find("freeEdges"), std::string::npos);
  EXPECT_EQ(page.str().find("\"free_edges\""), std::string::npos);
}
