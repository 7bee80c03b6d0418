// pnmodel lint: one smallest deck per check, converted in both variants,
// with the exact finding lines; a clean model gives none; the sample deck
// and the README's table of checks.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "model/element_types.h"
#include "pnmodel/lint/check.h"
#include "pnmodel/lint/lint.h"
#include "pnmodel/lint/shells.h"
#include "support/harness.h"

using namespace pngen::test;
namespace insp = pngen::pnmodel;

namespace {

constexpr const char* kFactor = "       0.0       0.0       0.0       0.0";
constexpr const char* kFixed = "1 1 1 1 1 1";
constexpr const char* kFree = "0 0 0 0 0 0";

/// A fixed-format deck: nodes, groups (their cards as they stand), loads of load case 1 unless given.
struct Deck {
  std::vector<std::string> nodes;
  int ngroups = 0;
  std::vector<std::string> groups;
  std::vector<std::string> loads;
  int nlcase = 1;
  int ndyn = 0;  ///< the analysis code (10: a thermal model)
  /// The element load multiplier cards of the load cases, "1.0 0.0 0.0 0.0" where not given.
  std::vector<std::string> multipliers;

  Deck& node(const char* codes, double x, double y, double z) {
    char b[160];
    std::snprintf(b, sizeof b, "%3zu %s %g %g %g 0 20.0%s", nodes.size() + 1, codes, x, y, z,
                  nodes.empty() ? " 0 0" : "");
    nodes.push_back(b);
    return *this;
  }
  Deck& group(std::vector<std::string> cards) {
    ++ngroups;
    groups.insert(groups.end(), cards.begin(), cards.end());
    return *this;
  }
  /// A load card: node, load case, force and moment.
  Deck& load(int node, int lc, double fz, double mx = 0) {
    char b[120];
    std::snprintf(b, sizeof b, "%5d%5d%10.1f%10.1f%10.1f%10.1f%10.1f%10.1f", node, lc, 0.0, 0.0, fz, mx, 0.0, 0.0);
    loads.push_back(b);
    return *this;
  }
  std::string text() const {
    char head[40];
    std::snprintf(head, sizeof head, "%5zu%5d%5d", nodes.size(), ngroups, nlcase);
    if (ndyn) std::snprintf(head + 15, sizeof head - 15, "    0%5d", ndyn);
    std::string s = "LINT\n" + std::string(head) + "\n";
    for (const auto& l : nodes) s += l + "\n";
    for (const auto& l : groups) s += l + "\n";
    for (const auto& l : loads) s += l + "\n";
    s += "\n";
    for (int c = 0; c < nlcase; ++c)
      s += (static_cast<std::size_t>(c) < multipliers.size() ? multipliers[static_cast<std::size_t>(c)]
                                                             : "       1.0       0.0       0.0       0.0") +
           std::string("\n");
    return s + "       0.0       0.0       0.0\n";
  }
};

std::vector<std::string> with_factors(std::vector<std::string> cards, int n) {
  for (int i = 0; i < n; ++i) cards.push_back(kFactor);
  return cards;
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

constexpr const char* kSolid = "    1    3600.0      0.15     0.150   5.5E-06    1500.0";

/// One brick group with the given material cards and element card.
std::vector<std::string> brick_group(const std::string& element, std::vector<std::string> mats = {kSolid}) {
  char c[40];
  std::snprintf(c, sizeof c, "    5    1%5zu    0", mats.size());
  std::vector<std::string> cards{c};
  cards.insert(cards.end(), mats.begin(), mats.end());
  cards = with_factors(cards, 5);
  cards.push_back(element);
  return cards;
}
std::string brick(const std::string& nodes, int mat = 1) {
  return "1 " + nodes + " 2 " + std::to_string(mat) + " 0.0 0 0 0 0 0.0 0.0 60.0";
}

/// The unit cube on its four fixed bottom nodes, loaded on a top node.
Deck cube(const char* top_codes = kFree, const char* bottom_codes = kFixed) {
  Deck d;
  for (int k = 0; k < 8; ++k) {
    const double x = (k == 1 || k == 2 || k == 5 || k == 6), y = (k == 2 || k == 3 || k == 6 || k == 7), z = k >= 4;
    d.node(k < 4 ? bottom_codes : top_codes, x, y, z);
  }
  return d;
}
Deck cube_model(const std::string& nodes = "1 2 3 4 5 6 7 8", std::vector<std::string> mats = {kSolid}) {
  return cube().group(brick_group(brick(nodes), mats)).load(7, 1, -1000);
}

/// Trusses along x: nodes at the given x, the first and last fixed.
std::vector<std::string> truss_group(const std::vector<std::string>& elements,
                                     const char* mat = "    1   29000.0   6.5E-06       0.0       2.0     0.283") {
  char c[40];
  std::snprintf(c, sizeof c, "    1%5zu    1", elements.size());
  std::vector<std::string> cards = with_factors({c, mat}, 4);
  cards.insert(cards.end(), elements.begin(), elements.end());
  return cards;
}

/// A beam group: one material, one cross-section, the element cards given.
std::vector<std::string> beam_group(const std::vector<std::string>& elements,
                                    const char* mat =
                                        "    1   29000.0   11200.0       0.0     0.283 6.5E-06 6.5E-06 "
                                        "6.5E-06    70.0",
                                    const char* sec =
                                        "    1      14.7      4.64      4.64      0.57     310.0     "
                                        "110.0 10.0 10.0       0.0       0.0") {
  char c[40];
  std::snprintf(c, sizeof c, "    2%5zu    1    0    1    0", elements.size());
  return with_factors({c, mat, sec}, 3) + elements;
}
std::vector<std::string> beam_group(const std::string& element) { return beam_group(std::vector{element}); }

/// A plate group with one material and the element cards given.
std::vector<std::string> plate_group(const std::vector<std::string>& elements, const char* thick = "0.5") {
  char c[40];
  std::snprintf(c, sizeof c, "    6%5zu    1", elements.size());
  std::vector<std::string> cards =
      with_factors({c, "         1      0.00     0.150       0.0   5.5E-06   5.5E-06       0.0",
                    "    4000.0    1200.0       0.0    4000.0       0.0    1400.0"},
                   5);
  for (const auto& e : elements) cards.push_back("1 " + e + " 0 1 0.0 " + thick + " 0.0 0.0 0.0");
  return cards;
}
/// A square plate of four fixed corner nodes (and more, as given).
Deck square(double z3 = 0) {
  Deck d;
  d.node(kFixed, 0, 0, 0).node(kFixed, 1, 0, 0).node(kFixed, 1, 1, z3).node(kFixed, 0, 1, 0);
  return d;
}

/// A 2-D plane-strain group (type 4) of one material with one temperature point, and the element cards given.
std::vector<std::string> solid2d_group(const std::vector<std::string>& elements) {
  char c[40];
  std::snprintf(c, sizeof c, "    4%5zu    1    0    1", elements.size());
  std::vector<std::string> cards{c, "    1    1     0.283       0.0       0.0",
                                 "      70.0   29000.0   29000.0   29000.0       0.3       0.3       0.3   11154.0",
                                 "   6.5E-06   6.5E-06   6.5E-06"};
  for (int k = 0; k < 4; ++k) cards.push_back("       0.0       0.0       0.0       0.0       0.0");
  for (const auto& e : elements) cards.push_back("1 " + e + " 1 70.0 0.0 0.0 0.0 1.0");
  return cards;
}
/// The unit square in the x-y plane, its bottom edge held, a 2-D element on it, pulled up at node 3.
Deck square2d(const std::string& nodes) {
  Deck d;
  d.node(kFixed, 0, 0, 0).node(kFixed, 1, 0, 0).node(kFree, 1, 1, 0).node(kFree, 0, 1, 0);
  d.group(solid2d_group({nodes}));
  d.loads.push_back("    3    1       0.0     100.0       0.0       0.0       0.0       0.0");
  return d;
}

/// A 10-node tetrahedron with its mid-edge nodes at the middles, corners fixed; `order` the node numbers of the card.
Deck tet10(const std::string& order) {
  Deck d;
  const double c[4][3] = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}};
  for (const auto& p : c) d.node(kFixed, p[0], p[1], p[2]);
  const int edge[6][2] = {{0, 1}, {1, 2}, {2, 0}, {0, 3}, {1, 3}, {2, 3}};
  for (const auto& e : edge)
    d.node(kFree, (c[e[0]][0] + c[e[1]][0]) / 2, (c[e[0]][1] + c[e[1]][1]) / 2, (c[e[0]][2] + c[e[1]][2]) / 2);
  return d
      .group(with_factors({"    9    1    1    0", kSolid}, 5) +
             std::vector<std::string>{"1 " + order + " 2 1 0.0 0 0 0 0 60.0"})
      .load(5, 1, -10);
}

/// A 4-node tetrahedron on the given corners, the first three fixed.
Deck tet4(const std::array<std::array<double, 3>, 4>& c) {
  Deck d;
  for (int k = 0; k < 4; ++k) d.node(k < 3 ? kFixed : kFree, c[k][0], c[k][1], c[k][2]);
  return d
      .group(with_factors({"    9    1    1    0", kSolid}, 5) +
             std::vector<std::string>{"1 1 2 3 4 0 0 0 0 0 0 2 1 0.0 0 0 0 0 60.0"})
      .load(4, 1, -10);
}

/// One plate on the four corners given (in the x-y plane), all fixed; the card's nodes as given.
/// Three shells in a strip along x (nodes 1-4 at y 0, 5-8 at y 1; the ends fixed), the middle one on
/// `middle` and carrying `pressure`, the others on 1 2 6 5 and 3 4 8 7 (anticlockwise seen from +z).
Deck shell_strip(const std::string& middle, const std::string& pressure) {
  Deck d;
  for (int row = 0; row < 2; ++row)
    for (int k = 0; k < 4; ++k) d.node(k == 0 || k == 3 ? kFixed : kFree, k, row, 0);
  std::vector<std::string> cards = plate_group({"1 2 6 5", middle, "3 4 8 7"});
  std::string& mid = cards[cards.size() - 2];
  mid = mid.substr(0, mid.size() - 11) + pressure + " 0.0 0.0";
  return d.group(cards).load(6, 1, -1);
}

Deck plate4(const std::array<std::array<double, 2>, 4>& c, const std::string& nodes = "1 2 3 4") {
  Deck d;
  for (const auto& p : c) d.node(kFixed, p[0], p[1], 0);
  return d.group(plate_group({nodes}));
}

std::vector<std::string> lines_of(const insp::LintReport& r, const std::string& check) {
  std::vector<std::string> out;
  for (const auto& f : r.findings)
    if (check.empty() || f.check->name == check) out.push_back(insp::finding_line(f));
  return out;
}

struct LintCase {
  const char* name;
  Deck deck;
  const char* check;
  std::vector<std::string> lines;  ///< every finding of that check, in order
};

std::vector<LintCase> lint_cases() {
  const std::string B = "group 1 (type 5, 3-D Brick)";
  std::vector<LintCase> cs;
  cs.push_back({"node beyond the node count",
                cube_model("1 2 3 4 5 6 7 9"),
                "node-range",
                {"error node-range: " + B + " element 1: node 8 of the element is 9, beyond the model's 8 nodes"}});
  cs.push_back({"node 0 in a brick",
                cube_model("1 2 3 4 5 6 7 0"),
                "node-missing",
                {"error node-missing: " + B + " element 1: node 8 of the element is 0"}});
  cs.push_back({"material number out of range",
                cube().group(brick_group(brick("1 2 3 4 5 6 7 8", 2))).load(7, 1, -1),
                "material-range",
                {"error material-range: " + B + " element 1: material 2 is outside the group's 1 material"}});
  cs.push_back({"material no element uses",
                cube_model("1 2 3 4 5 6 7 8", {kSolid, kSolid}),
                "material-unused",
                {"note material-unused: " + B + ": material 2 of 2 is used by no element"}});
  cs.push_back(
      {"inverted brick",
       cube_model("5 6 7 8 1 2 3 4"),
       "inverted",
       {"error inverted: " + B + " element 1: the brick is inverted: scaled Jacobian -1, limit > 0 (volume -1)"}});
  {
    Deck d;  // a wedge: a brick whose nodes 3 = 4 and 7 = 8
    d.node(kFixed, 0, 0, 0).node(kFixed, 1, 0, 0).node(kFixed, 0, 1, 0);
    d.node(kFree, 0, 0, 1).node(kFree, 1, 0, 1).node(kFree, 0, 1, 1);
    cs.push_back(
        {"brick with repeated nodes",
         d.group(brick_group(brick("1 2 3 3 4 5 6 6"))).load(5, 1, -1),
         "degenerate",
         {"note degenerate: " + B + " element 1: the brick has 6 distinct nodes: it is a wedge (volume 0.5)"}});
  }
  {
    Deck d = cube();  // node 5 lifted far up: at node 5 the scaled Jacobian is 20 / (sqrt(362)^2 x 20) = 1 / 362
    d.nodes[4] = "  5 0 0 0 0 0 0 0 0 20 0 20.0";
    cs.push_back({"badly shaped brick",
                  d.group(brick_group(brick("1 2 3 4 5 6 7 8"))).load(7, 1, -1),
                  "poor-shape",
                  {"note poor-shape: " + B + " element 1: scaled Jacobian 0.00276243, below 0.2"}});
  }
  // Materials. A material card shifted right by one column: E 1, nu 0, G 6.
  cs.push_back({"material card one column to the right",
                cube_model("1 2 3 4 5 6 7 8", {" " + std::string(kSolid)}),
                "material-consistency",
                {"warning material-consistency: " + B +
                 ": material 1: G is 6, but E / (2 (1 + nu)) is 0.5 (ratio 12, limit a factor 2); a shifted column? "
                 "(fine for a material that is not isotropic)"}});
  // A brick takes its G from E and nu: a G of 0 (not given) is no fault, and one given that does not
  // fit them is noted (a warning beyond a factor 2).
  cs.push_back({"brick material without G",
                cube_model("1 2 3 4 5 6 7 8", {"    1    3600.0      0.15     0.150   5.5E-06"}),
                "modulus",
                {}});
  cs.push_back({"brick material with a G that does not fit",
                cube_model("1 2 3 4 5 6 7 8", {"    1    3600.0      0.15     0.150   5.5E-06    1800.0"}),
                "material-consistency",
                {"note material-consistency: " + B +
                 ": material 1: G is 1800, which the brick does not use: it takes E / (2 (1 + nu)) = 1565.22 (ratio "
                 "1.15)"}});
  // A beam takes the G given.
  cs.push_back({"beam material with G 0",
                Deck()
                    .node(kFixed, 0, 0, 0)
                    .node(kFree, 1, 0, 0)
                    .node(kFixed, 0, 1, 0)
                    .group(beam_group(std::vector<std::string>{" 1  1  2  3  1  1  0 0 0 0  0 0  0 0"},
                                      "    1   29000.0       0.0       0.0     0.283 6.5E-06 6.5E-06 6.5E-06    70.0"))
                    .load(2, 1, -1),
                "modulus",
                {"error modulus: group 1 (type 2, 3-D Beam): material 1: G is 0, limit > 0"}});
  cs.push_back({"Poisson's ratio 0.5",
                cube_model("1 2 3 4 5 6 7 8", {"    1    3600.0       0.5     0.150   5.5E-06    1200.0"}),
                "poisson",
                {"error poisson: " + B + ": material 1: Poisson's ratio is 0.5, limit -1 < nu < 0.5"}});
  cs.push_back({"negative density",
                cube_model("1 2 3 4 5 6 7 8", {"    1    3600.0      0.15    -0.150   5.5E-06    1500.0"}),
                "density",
                {"error density: " + B + ": material 1: weight density is -0.15, limit >= 0"}});
  cs.push_back({"truss of no area",
                Deck()
                    .node(kFixed, 0, 0, 0)
                    .node(kFixed, 1, 0, 0)
                    .group(truss_group({"1 1 2 1 70.0"}, "    1   29000.0   6.5E-06       0.0       0.0     0.283")),
                "section",
                {"error section: group 1 (type 1, 3-D Truss): material 1: area is 0, limit > 0"}});
  // Nodes.
  cs.push_back({"node no element uses",
                cube_model().node(kFree, 5, 5, 5),
                "unused-node",
                {"error unused-node: node 9: no element uses node 9, and it is free in x, y, z: its stiffness is "
                 "singular unless it is restrained"}});
  cs.push_back({"coincident nodes no element joins",
                Deck()
                    .node(kFixed, 0, 0, 0)
                    .node("0 1 1 1 1 1", 1, 0, 0)
                    .node("0 1 1 1 1 1", 1, 0, 0)
                    .node(kFixed, 2, 0, 0)
                    .group(truss_group({"1 1 2 1 70.0", "2 3 4 1 70.0"}))
                    .load(2, 1, -1),
                "coincident-nodes",
                {"warning coincident-nodes: nodes 2, 3: nodes 2 and 3 are 0 apart (limit 2e-06, 1e-06 x model size) "
                 "and no element joins them: the mesh is split there"}});
  // Supports and loads.
  cs.push_back({"no support",
                cube(kFree, kFree).group(brick_group(brick("1 2 3 4 5 6 7 8"))).load(7, 1, -1),
                "no-support",
                {"error no-support: model: no node used by an element is restrained in any direction (x, y, z), and "
                 "no boundary element supports one: the model can move as a rigid body"}});
  {
    Deck d = cube(kFree, kFree);  // only the edge from node 1 to node 2 held
    d.nodes[0] = "  1 1 1 1 0 0 0 0 0 0 0 20.0 0 0";
    d.nodes[1] = "  2 1 1 1 0 0 0 1 0 0 0 20.0";
    cs.push_back({"supports on one line",
                  d.group(brick_group(brick("1 2 3 4 5 6 7 8"))).load(7, 1, -1),
                  "rigid-body",
                  {"error rigid-body: model: the supports leave 1 rigid-body motion free: rotation about an axis along "
                   "x through (0.5, 0, 0)"}});
  }
  {
    // A second block beside the fixed one, free, and nothing joins the two.
    Deck d = cube();
    for (int k = 0; k < 8; ++k)
      d.node(kFree, 2.0 + (k == 1 || k == 2 || k == 5 || k == 6), (k == 2 || k == 3 || k == 6 || k == 7), k >= 4);
    cs.push_back({"a block that nothing holds",
                  d.group(with_factors({"    5    2    1    0", kSolid}, 5) +
                          std::vector<std::string>{brick("1 2 3 4 5 6 7 8"), brick("9 10 11 12 13 14 15 16")})
                      .load(7, 1, -1),
                  "rigid-body",
                  {"error rigid-body: " + B +
                   " element 2: the part of 1 element from node 9 (x 2 .. 3, y 0 .. 1, z 0 .. 1) is held by nothing: "
                   "no node of it is restrained, no boundary element supports it and no element joins it to the rest "
                   "of the model, so it can move as a rigid body"}});
  }
  {
    // A second block on top of the fixed one, its bottom nodes at the first's top nodes, tied to them by
    // the codes of the node cards (the same code above 1 in x, y and z): one part, held, not split.
    Deck d;
    const char* tie[4] = {"2 3 4 0 0 0", "5 6 7 0 0 0", "8 9 10 0 0 0", "11 12 13 0 0 0"};
    for (int b = 0; b < 2; ++b)
      for (int k = 0; k < 8; ++k) {
        const double x = (k == 1 || k == 2 || k == 5 || k == 6), y = (k == 2 || k == 3 || k == 6 || k == 7);
        const bool top = k >= 4;
        d.node(b == 0 ? (top ? tie[k - 4] : kFixed) : (top ? kFree : tie[k]), x, y, b + top);
      }
    d.group(with_factors({"    5    2    1    0", kSolid}, 5) +
            std::vector<std::string>{brick("1 2 3 4 5 6 7 8"), brick("9 10 11 12 13 14 15 16")})
        .load(15, 1, -1);
    for (const char* check : {"rigid-body", "coincident-nodes", "mechanism"})
      cs.push_back({"a block tied to another by the node cards' codes", d, check, {}});
  }
  // A strip of three shells whose middle one runs the other way round, under pressure: along both edges
  // it shares, it runs the same way as its neighbour.
  cs.push_back({"a shell that faces the other way, under pressure",
                shell_strip("2 6 7 3", "5.0"),
                "shell-orientation",
                {"warning shell-orientation: group 1 (type 6, 3-D Plate/Shell) element 2: the shell faces the other "
                 "way from most of its surface (1 of the 3 shells of its surface faces so): along 2 of the 2 edges "
                 "it shares, its nodes run the same way as its neighbour's; it carries a pressure of 5, which "
                 "pushes on its other side"}});
  cs.push_back({"a shell that faces the other way",
                shell_strip("2 6 7 3", "0.0"),
                "shell-orientation",
                {"warning shell-orientation: group 1 (type 6, 3-D Plate/Shell) element 2: the shell faces the other "
                 "way from most of its surface (1 of the 3 shells of its surface faces so): along 2 of the 2 edges "
                 "it shares, its nodes run the same way as its neighbour's; it carries no pressure"}});
  cs.push_back({"a strip of shells that all face one way", shell_strip("2 3 7 6", "5.0"), "shell-orientation", {}});
  // The same shell twice (from another corner, so along each edge both run the same way): duplicate-element
  // names it; the pair decides nothing about which way the shells face.
  cs.push_back({"a shell there twice", square().group(plate_group({"1 2 3 4", "2 3 4 1"})), "shell-orientation", {}});
  // Trusses of a square in the x-y plane with its diagonal: nodes 3 and 4 have no support across it.
  cs.push_back(
      {"trusses in one plane",
       Deck()
           .node("1 1 1 0 0 0", 0, 0, 0)
           .node("0 1 1 0 0 0", 100, 0, 0)
           .node(kFree, 100, 100, 0)
           .node(kFree, 0, 100, 0)
           .group(truss_group({"1 1 2 1 70.0", "2 2 3 1 70.0", "3 3 4 1 70.0", "4 4 1 1 70.0", "5 1 3 1 70.0"}))
           .load(3, 1, -1),
       "mechanism",
       {"error mechanism: node 3: node 3 is free along z (its trusses all lie in one plane, and no support "
        "holds it so): its stiffness is singular",
        "error mechanism: node 4: node 4 is free along z (its trusses all lie in one plane, and no support "
        "holds it so): its stiffness is singular"}});
  cs.push_back({"a node on a line of trusses",
                Deck()
                    .node("1 1 1 0 0 0", 0, 0, 0)
                    .node(kFree, 1, 0, 0)
                    .node("1 1 1 0 0 0", 2, 0, 0)
                    .group(truss_group({"1 1 2 1 70.0", "2 2 3 1 70.0"}))
                    .load(2, 1, -1),
                "mechanism",
                {"error mechanism: node 2: node 2 is free along y and z (its trusses all lie along one line, and no "
                 "support holds it so): its stiffness is singular"}});
  cs.push_back({"a beam end that releases its rotations",
                Deck()
                    .node(kFixed, 0, 0, 0)
                    .node(kFree, 100, 0, 0)
                    .node(kFixed, 0, 100, 0)
                    .group(beam_group(" 1  1  2  3  1  1  0 0 0 0  0 000111  0 0"))
                    .load(2, 1, -1),
                "mechanism",
                {"error mechanism: node 2: node 2 is free to turn about x, y and z (the beam ends there release it, "
                 "and nothing else holds it): its stiffness is singular"}});
  {
    // A beam hung from a corner of the fixed cube, and a shell on the edge of its top face from node 6 to
    // node 7: bricks hold no rotation, so the beam turns about its corner and the shell about the edge.
    Deck hung = cube();
    hung.node(kFree, 1, 1, 11).node(kFixed, 10, 1, 11);
    cs.push_back({"a beam that only a brick's corner holds",
                  hung.group(brick_group(brick("1 2 3 4 5 6 7 8")))
                      .group(beam_group(" 1  7  9 10  1  1  0 0 0 0  0 0  0 0"))
                      .load(9, 1, -1),
                  "mechanism",
                  {"error mechanism: node 7: the 1 beam or shell from group 2 element 1 is held only at node 7 (by "
                   "elements without rotations or by a translation support): it can turn about every axis through "
                   "the node, and no support holds a rotation of it: its stiffness is singular"}});
    Deck flap = cube();
    flap.node(kFree, 2, 0, 1).node(kFree, 2, 1, 1);
    cs.push_back(
        {"a shell that only a brick's edge holds",
         Deck(flap).group(brick_group(brick("1 2 3 4 5 6 7 8"))).group(plate_group({"6 9 10 7"})).load(10, 1, -1),
         "mechanism",
         {"error mechanism: node 6: the 1 beam or shell from group 2 element 1 is held only at 2 nodes on "
          "one line, from node 6 to node 7 (by elements without rotations or by translation supports): it "
          "can turn about that line, along y, and no support holds a rotation of it: its stiffness is "
          "singular"}});
    // The same shell beside one on the brick's top face: the four corners of that face hold both.
    cs.push_back(
        {"shells that a brick's face holds",
         flap.group(brick_group(brick("1 2 3 4 5 6 7 8"))).group(plate_group({"5 6 7 8", "6 9 10 7"})).load(10, 1, -1),
         "mechanism",
         {}});
  }
  cs.push_back({"load on a restrained direction",
                cube_model().load(1, 1, -5),
                "load-restrained",
                {"warning load-restrained: node 1: load 2 of load case 1 on node 1: the node is restrained in z, where "
                 "the load does nothing"}});
  cs.push_back({"load on a node no element uses",
                cube_model().node(kFixed, 5, 5, 5).load(9, 1, -5),
                "load-unused-node",
                {"warning load-unused-node: node 9: load 2 of load case 1 on node 9: no element uses the node, so the "
                 "load reaches nothing"}});
  cs.push_back({"moment on a model of bricks",
                cube_model().load(6, 1, 0, 3),
                "load-no-dof",
                {"warning load-no-dof: node 6: load 2 of load case 1 on node 6: the model has no degree of freedom in "
                 "rx (its directions are x, y, z)"}});
  {
    Deck d = cube_model();
    d.nlcase = 2;
    d.multipliers = {"       1.0       0.0       0.0       0.0", "       0.0       0.0       0.0       0.0"};
    cs.push_back({"load case without a load",
                  d,
                  "empty-load-case",
                  {"note empty-load-case: model: load case 2 has no load: no nodal load, and its element load "
                   "multipliers are all 0"}});
    // A case of element loads alone (self weight, through its multipliers) is not empty.
    d.multipliers = {"       1.0       0.0       0.0       0.0", "       0.0       1.0       0.0       0.0"};
    cs.push_back({"load case of element loads only", d, "empty-load-case", {}});
  }
  // Line elements.
  cs.push_back(
      {"zero-length truss",
       Deck()
           .node(kFixed, 0, 0, 0)
           .node(kFree, 0, 0, 0)
           .node(kFixed, 1, 0, 0)
           .group(truss_group({"1 1 2 1 70.0", "2 2 3 1 70.0"}))
           .load(2, 1, -1),
       "zero-length",
       {"error zero-length: group 1 (type 1, 3-D Truss) element 1: zero-length truss: nodes 1 and 2 are 0 apart "
        "(limit 1e-06); it has no direction and no stiffness"}});
  cs.push_back({"beam reference node on the axis",
                Deck()
                    .node(kFixed, 0, 0, 0)
                    .node(kFree, 1, 0, 0)
                    .node(kFixed, 2, 0, 0)
                    .group(beam_group(" 1  1  2  3  1  1  0 0 0 0  0 0  0 0"))
                    .load(2, 1, -1),
                "beam-ref-axis",
                {"error beam-ref-axis: group 1 (type 2, 3-D Beam) element 1: reference node 3 lies on the beam's axis "
                 "(0 beam lengths from it, limit 0.0001): the beam's local axes are undefined"}});
  cs.push_back({"beam line pinned at one end",
                Deck()
                    .node("1 1 1 0 0 0", 0, 0, 0)
                    .node(kFree, 100, 0, 0)
                    .node(kFree, 200, 0, 0)
                    .node(kFixed, 0, 100, 0)
                    .group(beam_group(std::vector<std::string>{" 1  1  2  4  1  1  0 0 0 0  0 0  0 0",
                                                               " 2  2  3  4  1  1  0 0 0 0  0 0  0 0"}))
                    .load(3, 1, -100),
                "rigid-body",
                {"error rigid-body: model: the supports leave 3 rigid-body motions free: rotations about every axis "
                 "through (0, 0, 0) (node 1, the only node held, acts as a pin)"}});
  cs.push_back({"beam without a reference node",
                Deck()
                    .node(kFixed, 0, 0, 0)
                    .node(kFree, 1, 0, 0)
                    .group(beam_group(" 1  1  2  0  1  1  0 0 0 0  0 0  0 0"))
                    .load(2, 1, -1),
                "beam-ref-missing",
                {"error beam-ref-missing: group 1 (type 2, 3-D Beam) element 1: the beam has no reference node (third "
                 "node 0): its local axes are undefined"}});
  cs.push_back(
      {"gap of zero length",
       Deck()
           .node(kFixed, 0, 0, 0)
           .node(kFixed, 0, 0, 0)
           .group(with_factors({"   14    1    1", "    1    1000.0"}, 4) + std::vector<std::string>{"1 1 2 1 0.0 0"}),
       "zero-length-gap",
       {"warning zero-length-gap: group 1 (type 14, 3-D Gap element) element 1: zero-length gap: nodes 1 and 2 "
        "are 0 apart (limit 0); the gap's direction is taken from its nodes, so it has none"}});
  // Plates.
  cs.push_back(
      {"shell on three nodes in a line",
       Deck()
           .node(kFixed, 0, 0, 0)
           .node(kFixed, 1, 0, 0)
           .node(kFixed, 2, 0, 0)
           .node(kFixed, 0, 1, 0)
           .group(plate_group({"1 2 3 3"})),
       "zero-area",
       {"error zero-area: group 1 (type 6, 3-D Plate/Shell) element 1: the shell has no area (0, limit 1e-06 x "
        "longest edge squared)"}});
  // The unit square's corners in the order 1 3 2 4: the sides cross at its centre, and the two
  // triangles' areas of 0.25 cancel.
  cs.push_back({"shell whose sides cross",
                square().group(plate_group({"1 3 2 4"})),
                "zero-area",
                {"error zero-area: group 1 (type 6, 3-D Plate/Shell) element 1: the shell has no area (0, limit 1e-06 "
                 "x longest edge squared): its sides cross (a bow tie), so its nodes do not run round it in order"}});
  cs.push_back({"warped shell",
                square(0.5).group(plate_group({"1 2 3 4"})),
                "warped",
                {"warning warped: group 1 (type 6, 3-D Plate/Shell) element 1: the corners are out of one plane: "
                 "warping 36.8699 degrees, limit 15"}});
  cs.push_back(
      {"shell with its first two nodes the same",
       square().group(plate_group({"1 1 2 3"})),
       "repeated-node",
       {"warning repeated-node: group 1 (type 6, 3-D Plate/Shell) element 1: the shell's nodes 1 and 2 are the "
        "same node: a triangle, though not in the usual form (node 4 = node 3)"}});
  cs.push_back({"shell of thickness 0",
                square().group(plate_group({"1 2 3 4"}, "0.0")),
                "section",
                {"error section: group 1 (type 6, 3-D Plate/Shell) element 1: thickness 0, limit > 0"}});
  cs.push_back(
      {"shell that is not convex",
       Deck()
           .node(kFixed, 0, 0, 0)
           .node(kFixed, 2, 0, 0)
           .node(kFixed, 0.4, 0.4, 0)
           .node(kFixed, 0, 2, 0)
           .group(plate_group({"1 2 3 4"})),
       "inverted",
       {"error inverted: group 1 (type 6, 3-D Plate/Shell) element 1: the shell is folded or not convex: scaled "
        "Jacobian -0.882353, limit > 0"}});
  cs.push_back({"2-D element whose nodes run clockwise",
                square2d("1 4 3 2"),
                "negative-area",
                {"warning negative-area: group 1 (type 4, 2-D plane-strain - elasticity) element 1: the nodes run "
                 "clockwise in the x-y plane (signed area -1, limit > 0); whether this element type accepts that order "
                 "is not known here"}});
  {
    Deck d = square2d("1 2 3 4");  // held at node 1 only: the square can turn about it in its plane
    d.nodes[1] = "  2 0 0 0 0 0 0 1 0 0 0 20.0";
    cs.push_back({"2-D model held at one node",
                  d,
                  "rigid-body",
                  {"error rigid-body: model: the supports leave 1 rigid-body motion free: rotation about an axis along "
                   "z through (0, 0, 0) (the 2-D model's directions y, z read as its plane's x, y)"}});
  }
  // Shape measures beyond the scaled Jacobian.
  {
    Deck d;  // a brick of 100 x 100 x 0.1, on its fixed bottom face
    for (int k = 0; k < 8; ++k)
      d.node(k < 4 ? kFixed : kFree, 100.0 * (k == 1 || k == 2 || k == 5 || k == 6),
             100.0 * (k == 2 || k == 3 || k == 6 || k == 7), k >= 4 ? 0.1 : 0.0);
    cs.push_back({"a brick as thin as a plate",
                  d.group(brick_group(brick("1 2 3 4 5 6 7 8"))).load(7, 1, -1),
                  "aspect-ratio",
                  {"warning aspect-ratio: " + B +
                   " element 1: the brick is stretched: aspect ratio 1000 (Max Edge Ratio in ParaView's Mesh "
                   "Quality), limit 30"}});
  }
  const std::string P = "group 1 (type 6, 3-D Plate/Shell) element 1: ";
  cs.push_back({"a shell panel of 0.01 x 10",
                plate4({{{0, 0}, {10, 0}, {10, 0.01}, {0, 0.01}}}),
                "aspect-ratio",
                {"warning aspect-ratio: " + P +
                 "the shell is stretched: aspect ratio 500.5 (Aspect Ratio in ParaView's Mesh Quality), limit 30"}});
  // A parallelogram whose sides meet at 15.9 degrees: principal axes (4, 0) and (3.5, 1).
  cs.push_back({"a skewed shell",
                plate4({{{0, 0}, {2, 0}, {3.75, 0.5}, {1.75, 0.5}}}),
                "skew",
                {"note skew: " + P +
                 "the shell is skewed: skew 0.961524 (the |cosine| between its principal axes), limit 0.95"}});
  // Principal axes (2.1, 0) and (0, 2), cross derivative (-1.9, 0).
  cs.push_back(
      {"a tapered shell",
       plate4({{{0, 0}, {2, 0}, {1.05, 1}, {0.95, 1}}}),
       "taper",
       {"note taper: " + P +
        "the shell is tapered: taper 0.95 (its cross derivative over the shorter principal axis), limit 0.9"}});
  // A right triangle whose legs are 2 and 0.125: atan(1/16) at the first corner.
  cs.push_back({"a triangle with a sharp corner",
                plate4({{{0, 0}, {2, 0}, {2, 0.125}, {5, 5}}}, "1 2 3 3"),
                "min-angle",
                {"warning min-angle: " + P + "the triangle's smallest angle is 3.57633 degrees, limit 10"}});
  // The fourth corner just off the diagonal: 180 - atan(1.0625) + atan(0.9375) at it.
  cs.push_back({"a shell with a corner of nearly 180 degrees",
                plate4({{{0, 0}, {2, 0}, {2, 2}, {1, 1.0625}}}),
                "max-angle",
                {"warning max-angle: " + P + "the shell's largest angle is 176.417 degrees, limit 165"}});
  // The scaled Jacobian of a tetrahedron of height h over its base is sqrt(2) h / sqrt(1.16), the largest
  // product of the edge lengths at a corner being that of corner 2 (1 x sqrt(2) x sqrt(0.58)).
  const std::string T = "group 1 (type 9, 3-D Tetra) element 1: ";
  cs.push_back({"a tetrahedron far below the poor-shape limit",
                tet4({{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.3, 0.3, 1e-6}}}),
                "poor-shape",
                {"error poor-shape: " + T +
                 "scaled Jacobian 1.31306e-06, below 0.2 (below 1/10000 of it: the element is all but flat)"}});
  cs.push_back({"a tetrahedron well below the poor-shape limit",
                tet4({{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.3, 0.3, 1e-3}}}),
                "poor-shape",
                {"warning poor-shape: " + T + "scaled Jacobian 0.00131306, below 0.2 (below 1/100 of it)"}});
  cs.push_back({"a brick whose nodes 3 and 4 are the same",
                cube_model("1 2 3 3 5 6 7 8"),
                "repeated-node",
                {"warning repeated-node: " + B +
                 " element 1: the brick's nodes 3 and 4 are the same node (7 distinct): not one of the usual "
                 "collapsed forms (a wedge: two opposite edges of a face each one node; a pyramid: a face one node; "
                 "a tetrahedron: a face one node and an edge of the opposite face one more)"}});
  // Tetrahedra.
  cs.push_back({"10-node tetrahedron, last two mid-edge nodes swapped",
                tet10("1 2 3 4 5 6 7 8 10 9"),
                "midside",
                {"error midside: group 1 (type 9, 3-D Tetra) element 1: mid-edge node 9 (node 10) is 0.5 edge "
                 "lengths from the midpoint of edge 2-4, and 0 from that of edge 3-4; they fit gmsh's order, the last "
                 "two mid-edge nodes swapped (edges 1-4, 3-4, 2-4): the expected order is 1-2, 2-3, 3-1, 1-4, 2-4, "
                 "3-4"}});
  {
    // Edges 1-2 and 3-4 of a flat tetrahedron pass 0.32 apart: their mid-edge nodes swapped are 0.16 edge
    // lengths from where they belong, and at the other edge's midpoint.
    Deck d;
    const double c[4][3] = {{0, 0, 0}, {2, 0, 0}, {1, 1, 0.32}, {1, -1, 0.32}};
    for (const auto& p : c) d.node(kFixed, p[0], p[1], p[2]);
    const int edge[6][2] = {{0, 1}, {1, 2}, {2, 0}, {0, 3}, {1, 3}, {2, 3}};
    for (const auto& e : edge)
      d.node(kFree, (c[e[0]][0] + c[e[1]][0]) / 2, (c[e[0]][1] + c[e[1]][1]) / 2, (c[e[0]][2] + c[e[1]][2]) / 2);
    d.group(with_factors({"    9    1    1    0", kSolid}, 5) +
            std::vector<std::string>{"1 1 2 3 4 10 6 7 8 9 5 2 1 0.0 0 0 0 0 60.0"})
        .load(6, 1, -10);
    cs.push_back({"10-node tetrahedron, two mid-edge nodes swapped close together",
                  d,
                  "midside",
                  {"error midside: group 1 (type 9, 3-D Tetra) element 1: mid-edge node 5 (node 10) is 0.16 edge "
                   "lengths from the midpoint of edge 1-2, and 0 from that of edge 3-4; they fit the edges 3-4, 2-3, "
                   "3-1, 1-4, 2-4, 1-2 in slot order 5 to 10, where 1-2, 2-3, 3-1, 1-4, 2-4, 3-4 is expected"}});
  }
  // Nodes that nearly meet: two blocks of 2000 x 2000 x 2000, the second 0.5 off the first's face.
  {
    Deck d;
    for (int b = 0; b < 2; ++b)
      for (int k = 0; k < 8; ++k) {
        const double x = 2000.0 * (k == 1 || k == 2 || k == 5 || k == 6) + b * 2000.5,
                     y = 2000.0 * (k == 2 || k == 3 || k == 6 || k == 7), z = 2000.0 * (k >= 4);
        d.node(k < 4 ? kFixed : kFree, x, y, z);
      }
    d.group(with_factors({"    5    2    1    0", kSolid}, 5) +
            std::vector<std::string>{brick("1 2 3 4 5 6 7 8"), brick("9 10 11 12 13 14 15 16")})
        .load(7, 1, -1);
    std::vector<std::string> lines;
    for (const auto& [a, b] : {std::pair{2, 9}, {3, 12}, {6, 13}, {7, 16}})
      lines.push_back("warning near-nodes: nodes " + std::to_string(a) + ", " + std::to_string(b) + ": nodes " +
                      std::to_string(a) + " and " + std::to_string(b) +
                      " are 0.5 apart, 0.00025 of the shortest element edge at them (2000; limit 0.001), and "
                      "no element joins them: meant to be one node?");
    cs.push_back({"two blocks a little apart", d, "near-nodes", lines});
  }
  // Elements there twice: the same brick with its nodes in another order, and again in another group.
  cs.push_back({"a brick there three times",
                cube()
                    .group(with_factors({"    5    2    1    0", kSolid}, 5) +
                           std::vector<std::string>{brick("1 2 3 4 5 6 7 8"), brick("2 3 4 1 6 7 8 5")})
                    .group(brick_group(brick("1 2 3 4 5 6 7 8")))
                    .load(7, 1, -1),
                "duplicate-element",
                {"warning duplicate-element: " + B +
                     " element 2: the element has the same nodes as element 1 of the group: the model holds it twice, "
                     "and its stiffness twice",
                 "warning duplicate-element: group 2 (type 5, 3-D Brick) element 1: the element has the same nodes "
                 "as group 1 (type 5, 3-D Brick) element 1: the model holds it twice, and its stiffness twice"}});
  cs.push_back({"inverted tetrahedron",
                tet10("2 1 3 4 0 0 0 0 0 0"),
                "inverted",
                {"error inverted: group 1 (type 9, 3-D Tetra) element 1: the tetrahedron is inverted: scaled Jacobian "
                 "-0.707107, limit > 0 (volume -1.33333)"}});
  return cs;
}

insp::LintReport lint_deck(const Deck& d, const std::vector<std::string>& args, std::string& why) {
  const Result r = convert(d.text(), args);
  if (r.status != 0 || !r.has_model) why = "pngen ended with " + std::to_string(r.status) + ":\n" + r.out;
  return insp::lint_model(r.model);
}

}  // namespace

TEST(PnmodelLint, EachCheckOnItsSmallestModel) {
  for (const LintCase& c : lint_cases())
    for (const auto& args : {std::vector<std::string>{}, std::vector<std::string>{"/l"}}) {
      SCOPED_TRACE(std::string(c.name) + (args.empty() ? " (SHORT)" : " (LONG)"));
      std::string why;
      const insp::LintReport r = lint_deck(c.deck, args, why);
      ASSERT_EQ(why, "");
      ASSERT_TRUE(r.readable);
      EXPECT_EQ(lines_of(r, c.check), c.lines) << "all findings:\n" << testing::PrintToString(lines_of(r, ""));
    }
}

TEST(PnmodelLint, CleanModelsGiveNoFinding) {
  const Deck clean[] = {
      cube_model(),
      tet10("1 2 3 4 5 6 7 8 9 10"),
      square().node(kFree, 0.6, 0.6, 0).group(plate_group({"1 2 5 4", "2 3 5 5"})).load(5, 1, -1),
      square2d("1 2 3 4"),
  };
  for (const Deck& d : clean)
    for (const auto& args : {std::vector<std::string>{}, std::vector<std::string>{"/l"}}) {
      std::string why;
      const insp::LintReport r = lint_deck(d, args, why);
      ASSERT_EQ(why, "");
      std::vector<std::string> lines = lines_of(r, "");
      // The triangle written as a quad whose node 4 repeats node 3 is noted, nothing else.
      if (d.ngroups == 1 && d.nodes.size() == 5) {
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0],
                  "note degenerate: group 1 (type 6, 3-D Plate/Shell) element 2: the shell's node 4 repeats "
                  "node 3: it is a triangle");
      } else {
        EXPECT_EQ(lines, std::vector<std::string>{}) << d.text();
      }
    }
}

/// Clean models of each family, a few elements each, that an engineer would run as they stand.
std::vector<std::pair<const char*, Deck>> family_decks() {
  std::vector<std::pair<const char*, Deck>> out;
  {
    // A portal frame: two columns of 100 and a beam, fixed at their feet, oriented by node 5.
    Deck d;
    d.node(kFixed, 0, 0, 0).node(kFree, 0, 0, 100).node(kFree, 100, 0, 100).node(kFixed, 100, 0, 0);
    d.node(kFixed, 50, 100, 50);
    d.group(beam_group(std::vector<std::string>{" 1  1  2  5  1  1  0 0 0 0  0 0  0 0",
                                                " 2  2  3  5  1  1  0 0 0 0  0 0  0 0",
                                                " 3  3  4  5  1  1  0 0 0 0  0 0  0 0"}))
        .load(2, 1, -1000)
        .load(3, 1, -1000);
    out.emplace_back("a portal frame of beams", d);
  }
  {
    // A tripod of trusses on a triangle of pinned nodes, and the triangle's own members.
    Deck d;
    d.node("1 1 1 0 0 0", 0, 0, 0).node("1 1 1 0 0 0", 100, 0, 0).node("1 1 1 0 0 0", 50, 86.6, 0);
    d.node(kFree, 50, 28.87, 80);
    d.group(
         truss_group({"1 1 4 1 70.0", "2 2 4 1 70.0", "3 3 4 1 70.0", "4 1 2 1 70.0", "5 2 3 1 70.0", "6 3 1 1 70.0"}))
        .load(4, 1, -500);
    out.emplace_back("a tripod of trusses", d);
  }
  {
    // Four shells on a 3 x 3 grid of nodes, all anticlockwise from +z, the edge at x 0 fixed.
    Deck d;
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 3; ++x) d.node(x == 0 ? kFixed : kFree, 10.0 * x, 10.0 * y, 0);
    d.group(plate_group({"1 2 5 4", "2 3 6 5", "4 5 8 7", "5 6 9 8"})).load(9, 1, -100);
    out.emplace_back("a plate of four shells", d);
  }
  {
    // Two bricks side by side on their fixed bottom face.
    Deck d;
    for (int z = 0; z < 2; ++z)
      for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) d.node(z == 0 ? kFixed : kFree, x, y, z);
    d.group(with_factors({"    5    2    1    0", kSolid}, 5) +
            std::vector<std::string>{brick("1 2 5 4 7 8 11 10"), brick("2 3 6 5 8 9 12 11")})
        .load(12, 1, -100);
    out.emplace_back("two bricks", d);
  }
  // Two tetrahedra that share a face: a corner one on the fixed nodes 1 to 3, and the regular one on
  // (1, 0, 0), (0, 1, 0), (0, 0, 1) and (1, 1, 1); 4-node and 10-node (mid-edge nodes at the midpoints).
  for (const bool quadratic : {false, true}) {
    Deck d;
    const double c[5][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
    for (int k = 0; k < 5; ++k) d.node(k < 3 ? kFixed : kFree, c[k][0], c[k][1], c[k][2]);
    const int tets[2][4] = {{1, 2, 3, 4}, {2, 3, 4, 5}};
    const int edge[6][2] = {{0, 1}, {1, 2}, {2, 0}, {0, 3}, {1, 3}, {2, 3}};
    std::vector<std::string> cards;
    for (const auto& t : tets) {
      std::string nodes;
      for (const int n : t) nodes += std::to_string(n) + " ";
      for (const auto& e : edge) {
        if (!quadratic) {
          nodes += "0 ";
          continue;
        }
        // The mid-edge node of the edge: a node of its own, or the one the other tetrahedron made.
        const int a = t[e[0]] - 1, b = t[e[1]] - 1;
        const double m[3] = {(c[a][0] + c[b][0]) / 2, (c[a][1] + c[b][1]) / 2, (c[a][2] + c[b][2]) / 2};
        std::size_t at = 0;
        for (std::size_t k = 5; k < d.nodes.size() && at == 0; ++k) {
          char b2[80];
          std::snprintf(b2, sizeof b2, " %g %g %g 0 20.0", m[0], m[1], m[2]);
          if (d.nodes[k].ends_with(b2)) at = k + 1;
        }
        if (at == 0) {
          d.node(a < 3 && b < 3 ? kFixed : kFree, m[0], m[1], m[2]);
          at = d.nodes.size();
        }
        nodes += std::to_string(at) + " ";
      }
      cards.push_back(std::to_string(cards.size() + 1) + " " + nodes + "2 1 0.0 0 0 0 0 60.0");
    }
    d.group(with_factors({"    9    2    1    0", kSolid}, 5) + cards).load(5, 1, -10);
    out.emplace_back(quadratic ? "two 10-node tetrahedra" : "two 4-node tetrahedra", d);
  }
  {
    // A thermal model: two thermal bricks, the bottom face at a fixed temperature.
    Deck d;
    d.ndyn = 10;
    for (int z = 0; z < 2; ++z)
      for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) d.node(z == 0 ? kFixed : kFree, x, y, z);
    std::vector<std::string> g = {"   39    2    1    0    0", "    1    1       0.0       0.0",
                                  "      70.0      45.0      45.0      45.0", "       0.5"};
    for (int k = 0; k < 3; ++k) g.push_back(kFactor);
    for (const char* nodes : {"1 2 5 4 7 8 11 10", "2 3 6 5 8 9 12 11"})
      g.insert(g.end(), {std::to_string(g.size()) + " 0 0 1 0 0 0 0", "0.0 0.0 0.0 0.0 0.0 0", nodes});
    d.group(g);
    out.emplace_back("a thermal model of two bricks", d);
  }
  return out;
}

TEST(PnmodelLint, CleanDecksOfEachFamilyGiveNoErrorOrWarning) {
  for (const auto& [name, deck] : family_decks())
    for (const auto& args : {std::vector<std::string>{}, std::vector<std::string>{"/l"}}) {
      SCOPED_TRACE(std::string(name) + (args.empty() ? " (SHORT)" : " (LONG)"));
      std::string why;
      const insp::LintReport r = lint_deck(deck, args, why);
      ASSERT_EQ(why, "");
      ASSERT_TRUE(r.readable);
      EXPECT_EQ(r.count(insp::Severity::Error), 0) << testing::PrintToString(lines_of(r, ""));
      EXPECT_EQ(r.count(insp::Severity::Warning), 0) << testing::PrintToString(lines_of(r, ""));
      EXPECT_FALSE(r.groups.empty());
    }
}

TEST(PnmodelLint, SampleDeckHasNoErrorOrWarning) {
  std::ifstream in(std::string(PNGEN_SOURCE_DIR) + "/examples/frame.dat", std::ios::binary);
  std::stringstream deck;
  deck << in.rdbuf();
  for (const auto& args : {std::vector<std::string>{}, std::vector<std::string>{"/l"}}) {
    const Result r = convert(deck.str(), args);
    ASSERT_TRUE(r.has_model);
    std::ostringstream out;
    EXPECT_EQ(insp::lint(r.model, "frame.qst", false, 20, {}, out), 0);
    // Summary worked out from the deck: the columns are 144 long, the truss ring 4 x 240, the plate 240 x 240,
    // the footing 24 x 24 x 24; case 1 pushes nodes 5 and 6 (z 144) by 5000 in x, case 2 loads nodes 9, 7, 8 in z.
    // The frame (beams, trusses and the plate on nodes 1 to 9) and the footing (nodes 10 to 17) share no node;
    // the plate's four edges (nodes 5 to 8, 240 each) are free.
    EXPECT_EQ(out.str(),
              "summary of frame.qst: 0 errors, 0 warnings, 0 notes\n"
              "bounding box: x -12 .. 240, y -12 .. 240, z -24 .. 144 (17 nodes)\n"
              "group 1 (type 2, 3-D Beam): 4 elements, total length 576\n"
              "group 2 (type 1, 3-D Truss): 4 elements, total length 960\n"
              "group 3 (type 6, 3-D Plate/Shell): 1 element, total area 57600\n"
              "group 4 (type 5, 3-D Brick): 1 element, total volume 13824\n"
              "part 1 of 2: 9 elements, 9 nodes from node 1, x 0 .. 240, y 0 .. 240, z 0 .. 144\n"
              "part 2 of 2: 1 element, 8 nodes from node 10, x -12 .. 12, y -12 .. 12, z -24 .. 0\n"
              "shell surface 1 of 1: 1 shell from group 3 element 1, 4 free edges of length 960: nodes 5-6, 6-7, "
              "7-8, 8-5\n"
              "load case 1: force (10000, 0, 0), moment about the origin (0, 1.44e+06, 0), 2 loaded nodes\n"
              "load case 2: force (0, 0, -30000), moment about the origin (-4.8e+06, 3.6e+06, 0), 3 loaded nodes\n");
  }
}

// The strip of three shells, the middle one turned over: one surface, its eight free edges in the order
// of the shells and their edges (1-2, 6-5, 5-1 of the first; 6-7, 3-2 of the middle one; 3-4, 4-8, 8-7),
// each of length 1; the page draws the same edges.
TEST(PnmodelLint, SummaryListsTheShellSurfacesAndTheirFreeEdges) {
  const std::vector<std::array<std::uint32_t, 2>> want = {{1, 2}, {6, 5}, {5, 1}, {6, 7},
                                                          {3, 2}, {3, 4}, {4, 8}, {8, 7}};
  for (const auto& args : {std::vector<std::string>{}, std::vector<std::string>{"/l"}}) {
    const Result r = convert(shell_strip("2 6 7 3", "5.0").text(), args);
    ASSERT_TRUE(r.has_model);
    std::ostringstream out;
    EXPECT_EQ(insp::lint(r.model, "strip.qst", false, 3, {}, out), 0);
    EXPECT_NE(out.str().find("part 1 of 1: 3 elements, 8 nodes from node 1, x 0 .. 3, y 0 .. 1, z 0 .. 0\n"
                             "shell surface 1 of 1: 3 shells from group 1 element 1 (1 facing the other way), 8 free "
                             "edges of length 8: nodes 1-2, 6-5, 5-1 and 5 more\n"),
              std::string::npos)
        << out.str();
    EXPECT_EQ(insp::shell_free_edges(r.model, insp::read_model(r.model)), want);
  }
}

TEST(PnmodelLint, TextAndJsonListEachCheckAtMostMaxTimes) {
  Deck d = cube_model();
  for (int k = 0; k < 4; ++k) d.node(kFree, 5 + k, 5, 5);  // four unused free nodes
  const Result r = convert(d.text(), {"/l"});
  std::ostringstream text, json;
  EXPECT_EQ(insp::lint(r.model, "m", false, 2, {}, text), 1);
  EXPECT_NE(text.str().find("error unused-node: node 10: "), std::string::npos);
  EXPECT_EQ(text.str().find("node 11:"), std::string::npos);
  EXPECT_NE(text.str().find("\n... and 2 more unused-node\n"), std::string::npos);
  EXPECT_NE(text.str().find("\n  error unused-node: 4\n"), std::string::npos);
  EXPECT_EQ(insp::lint(r.model, "m", true, 2, {}, json), 1);
  std::vector<std::string> lines;
  std::istringstream in(json.str());
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1],
            "{\"severity\":\"error\",\"check\":\"unused-node\",\"group\":null,\"type\":null,\"element\":null,"
            "\"node\":10,\"value\":null,\"limit\":null,\"message\":\"no element uses node 10, and it is free in x, y, "
            "z: its stiffness is singular unless it is restrained\"}");
  EXPECT_EQ(lines[2].rfind("{\"summary\":true,\"readable\":true,\"errors\":4,\"warnings\":0,\"notes\":0,"
                           "\"checks\":{\"unused-node\":{\"severity\":\"error\",\"count\":4,\"listed\":2}},"
                           "\"nodes\":12,",
                           0),
            0u)
      << lines[2];
}

// Errors first, then warnings, then notes, each in file order, whatever order the checks have in
// the table: the note on group 1's materials, made first, stands last.
TEST(PnmodelLint, ErrorsComeFirstThenFileOrder) {
  Deck d = cube_model("1 2 3 4 5 6 7 8", {kSolid, kSolid}).load(1, 1, -5);
  d.node(kFree, 5, 5, 5).node(kFree, 6, 5, 5);
  for (const auto& args : {std::vector<std::string>{}, std::vector<std::string>{"/l"}}) {
    const Result r = convert(d.text(), args);
    std::ostringstream out;
    EXPECT_EQ(insp::lint(r.model, "m", false, 20, {}, out), 1);
    const std::string text = out.str();
    EXPECT_EQ(text.rfind("error unused-node: node 9: ", 0), 0u) << text;
    const auto e10 = text.find("error unused-node: node 10: "), w = text.find("\nwarning load-restrained: "),
               n = text.find("\nnote material-unused: ");
    EXPECT_LT(e10, w);
    EXPECT_LT(w, n);
    EXPECT_NE(n, std::string::npos) << text;
  }
}

#ifdef PNMODEL_BINARY
// One node of a block of 40 x 40 x 40 bricks at x = 3e38: the model's size is then 3e38, and
// 1e-6 of it would make every node coincide with every other. The search, and the findings kept,
// stay within the model's own memory; the peak is measured in the child process that runs lint.
TEST(PnmodelLint, MemoryStaysBoundedWhenANodeLiesFarOut) {
  constexpr int kN = 40;
  std::string deck = "FAR NODE\n";
  char line[160];
  const int nodes = (kN + 1) * (kN + 1) * (kN + 1);
  std::snprintf(line, sizeof line, "%5d%5d%5d\n", nodes, 1, 1);
  deck += line;
  auto id = [&](int i, int j, int k) { return 1 + i + (kN + 1) * (j + (kN + 1) * k); };
  for (int k = 0; k <= kN; ++k)
    for (int j = 0; j <= kN; ++j)
      for (int i = 0; i <= kN; ++i) {
        const int n = id(i, j, k);
        const double x = n == id(kN / 2, kN / 2, kN / 2) ? 3e38 : i;
        std::snprintf(line, sizeof line, "%d %s %g %d %d 0 20.0%s\n", n, k == 0 ? kFixed : kFree, x, j, k,
                      n == 1 ? " 0 0" : "");
        deck += line;
      }
  std::snprintf(line, sizeof line, "    5%5d    1    0\n", kN * kN * kN);
  deck += line + std::string(kSolid) + "\n";
  for (int f = 0; f < 5; ++f) deck += std::string(kFactor) + "\n";
  for (int k = 0; k < kN; ++k)
    for (int j = 0; j < kN; ++j)
      for (int i = 0; i < kN; ++i) {
        std::snprintf(line, sizeof line, "1 %d %d %d %d %d %d %d %d 2 1 0.0 0 0 0 0 0.0 0.0 60.0\n", id(i, j, k),
                      id(i + 1, j, k), id(i + 1, j + 1, k), id(i, j + 1, k), id(i, j, k + 1), id(i + 1, j, k + 1),
                      id(i + 1, j + 1, k + 1), id(i, j + 1, k + 1));
        deck += line;
      }
  deck += "    7    1       0.0       0.0     -10.0       0.0       0.0       0.0\n\n";
  deck += "       1.0       0.0       0.0       0.0\n       0.0       0.0       0.0\n";
  const Result r = convert(deck, {"/l"});
  ASSERT_TRUE(r.has_model) << r.out;
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("lint_far_" + std::to_string(::getpid()) + ".qst");
  std::ofstream(path, std::ios::binary) << r.model;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::execl(PNMODEL_BINARY, "pnmodel", "lint", path.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  struct rusage use {};
  ASSERT_EQ(::wait4(child, &status, 0, &use), child);
  std::filesystem::remove(path);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);  // the bricks at the far node are inverted
  // The model file is 4.9 MB, and lint takes about 18 MB; before the search was bounded it kept 8
  // pairs of every node and a finding of each: 300 MB.
#if !defined(__SANITIZE_ADDRESS__)  // AddressSanitizer's shadow memory and quarantine are counted too
  EXPECT_LT(use.ru_maxrss, 48 * 1024) << "peak resident memory " << use.ru_maxrss << " KiB";
#endif
  // The far node is named, and the other nodes meet no other.
  const insp::LintReport rep = insp::lint_model(r.model);
  ASSERT_NE(rep.count_of(*insp::find_check("far-node")), nullptr);
  EXPECT_EQ(rep.count_of(*insp::find_check("far-node"))->total(), 1);
  EXPECT_EQ(rep.count_of(*insp::find_check("coincident-nodes")), nullptr);
  EXPECT_EQ(rep.count_of(*insp::find_check("rigid-body")), nullptr);
}
#endif

TEST(PnmodelLint, SummaryCountsOneOfEachInTheSingular) {
  // One unused free node (error), one load on a restrained direction (warning), one unused material (note).
  Deck d = cube_model("1 2 3 4 5 6 7 8", {kSolid, kSolid}).load(1, 1, -5);
  d.node(kFree, 5, 5, 5);
  for (const auto& args : {std::vector<std::string>{}, std::vector<std::string>{"/l"}}) {
    const Result r = convert(d.text(), args);
    std::ostringstream out;
    EXPECT_EQ(insp::lint(r.model, "m", false, 20, {}, out), 1);
    EXPECT_NE(out.str().find("\nsummary of m: 1 error, 1 warning, 1 note\n"), std::string::npos) << out.str();
  }
}

TEST(PnmodelLint, UnreadableFileIsStatusTwo) {
  const Result r = convert(cube_model().text(), {});
  std::ostringstream out;
  EXPECT_EQ(insp::lint(r.model.substr(0, r.model.size() - 20), "cut", false, 20, {}, out), 2);
  EXPECT_EQ(out.str().rfind("error structure: model: offset ", 0), 0u) << out.str();
  EXPECT_NE(out.str().find("summary of cut: the file cannot be read to its end; no model checks were made\n"),
            std::string::npos);
}

TEST(PnmodelLint, EveryCheckGivesAFunctionForWhatItVisits) {
  for (const insp::CheckInfo& c : insp::check_table()) {
    SCOPED_TRACE(c.name);
    const insp::Visits& v = c.visits;
    EXPECT_TRUE(v.record || v.element || v.materials || v.group || v.model);
    EXPECT_EQ(v.element != nullptr, v.shapes != 0);
  }
}

// A record a type's property array holds must have its row in the material checks, even when
// the row only says why it has nothing to check.
TEST(PnmodelLint, EveryItemRecordHasItsMaterialChecksRow) {
  for (const pngen::ElementType& t : pngen::kElementTypes)
    for (const pngen::PropertyArray& a : t.property_arrays())
      EXPECT_TRUE(insp::checks::has_record_checks(a.item))
          << "type " << t.code << ": item record " << static_cast<int>(a.item);
}

TEST(PnmodelLint, ReadmeCarriesTheTableOfChecks) {
  std::ifstream in(std::string(PNGEN_SOURCE_DIR) + "/README.md");
  std::stringstream readme;
  readme << in.rdbuf();
  for (const insp::CheckInfo& c : insp::check_table()) {
    const std::string row = std::string("| `") + c.name + "` | " +
                            (c.grades ? c.grades : insp::severity_name(c.severity)) + " | " + c.rule + " | " + c.what +
                            " |";
    EXPECT_NE(readme.str().find(row), std::string::npos) << "README lacks the row\n" << row;
  }
}
