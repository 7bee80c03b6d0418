// Model checks: references, element shapes, nodes, supports, loads and
// materials of a model file that reads back soundly but may still describe a
// wrong model. Every check, with its limit, severity and functions, stands in
// one table (check_table.cpp). A library on model-file bytes in memory:
// lint_model gives the findings and the summary, lint writes them as text or
// JSON lines.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pnmodel/read/passed.h"

namespace pngen::pnmodel {

enum class Severity { Error, Warning, Note };
const char* severity_name(Severity s);

struct CheckInfo;
namespace checks {
struct ElementScope;
struct GroupScope;
struct ModelScope;
}  // namespace checks

/// The functions a check gives for what the walk visits, as a linter's rule
/// gives its visitors: each is called with the check's own row, in table order.
struct Visits {
  using ElementFn = void (*)(const CheckInfo&, checks::ElementScope&);
  using GroupFn = void (*)(const CheckInfo&, checks::GroupScope&);
  using ModelFn = void (*)(const CheckInfo&, checks::ModelScope&);
  ElementFn record = nullptr;   ///< every element record: the numbers it refers to
  ElementFn element = nullptr;  ///< every element of `shapes` as its shape's measure leaves it
  std::uint8_t shapes = 0;      ///< bits 1 << Shape of the elements `element` is for
  GroupFn materials = nullptr;  ///< a group's property records, before its elements
  GroupFn group = nullptr;      ///< a group, once its elements are checked
  ModelFn model = nullptr;      ///< the model, once it is walked
};

/// One row of the check table: a check with its metadata and its functions.
struct CheckInfo {
  const char* name;   ///< short stable name, as `check` in the findings
  Severity severity;  ///< the severity of its findings (the least, for a check that grades them)
  double limit;       ///< the number the measured value is compared with (NaN: none); `--limit NAME=V` sets it
  const char* rule;   ///< the limit in words
  const char* what;   ///< what the check finds
  Visits visits;
  /// How the severity rises with the measured value, in words, for a check that grades its
  /// findings; nullptr when every finding has `severity`.
  const char* grades = nullptr;
};
/// Every check, in table order.
std::span<const CheckInfo> check_table();
/// The row of a check by name; nullptr for an unknown name.
const CheckInfo* find_check(std::string_view name);
/// The place of a check's row in the table.
std::size_t check_index(const CheckInfo& c);

struct Finding {
  const CheckInfo* check = nullptr;
  Severity level = Severity::Note;  ///< the check's severity, or the grade the measured value earns
  int group = 0;                    ///< 1-based, 0: not about a group
  std::int32_t type = 0;            ///< the group's element type code
  std::string type_name;            ///< its printed name
  std::int64_t element = 0;         ///< 1-based position in the group, 0: none
  std::vector<std::int64_t> nodes;  ///< node numbers the finding is about
  std::optional<double> value;      ///< the measured value
  std::optional<double> limit;      ///< the limit it broke
  std::string message;              ///< plain words, value and limit included
  /// Where in the file the record it is about stands (an element, node, load record, a group's
  /// header; the end of the file for the model as a whole): findings are listed in file order.
  std::uint64_t at = 0;
  Severity severity() const { return level; }
};

/// How many findings of one check were made, by severity, and how many of them the report keeps.
struct CheckCount {
  const CheckInfo* check = nullptr;
  std::int64_t made[3] = {0, 0, 0};  ///< errors, warnings, notes
  std::int64_t kept = 0;
  std::int64_t total() const { return made[0] + made[1] + made[2]; }
};

struct GroupSummary {
  int group = 0;
  std::int32_t type = 0;
  std::string name;
  std::int64_t elements = 0;
  const char* measure = "";  ///< "length", "area", "volume" or "" (point elements)
  double total = 0;
};

struct CaseSummary {
  int lcase = 0;
  double force[3] = {0, 0, 0};
  double moment[3] = {0, 0, 0};  ///< about the origin, nodal moments included
  std::int64_t loaded_nodes = 0;
};

/// A set of elements that share nodes (rigid links and gaps joining what they join), which
/// holds together or moves as a whole.
struct PartSummary {
  std::int64_t node = 0;  ///< its lowest node number
  std::int64_t elements = 0, nodes = 0;
  double box_min[3] = {0, 0, 0}, box_max[3] = {0, 0, 0};
};

/// A surface of shell elements joined along their edges, and the edges of it that no other shell
/// element of the surface shares.
struct SurfaceSummary {
  int group = 0;  ///< the group of its first element
  std::int64_t element = 0;
  std::int64_t elements = 0;
  std::int64_t free_edges = 0;
  double free_length = 0;
  std::int64_t flipped = 0;  ///< its shells that face the other way from most of it
  /// The first of its free edges (as many as LintOptions::keep), as node numbers.
  std::vector<std::array<std::int64_t, 2>> edges;
};

struct LintReport {
  bool readable = false;  ///< false: the file cannot be read to its end
  /// The findings kept, errors first, then warnings and notes, each in file order: of each
  /// check and severity the first LintOptions::keep.
  std::vector<Finding> findings;
  /// Per check with findings, in table order: how many were made and kept.
  std::vector<CheckCount> counts;
  std::int64_t nnodes = 0;
  bool has_box = false;
  double box_min[3] = {0, 0, 0}, box_max[3] = {0, 0, 0};
  std::vector<GroupSummary> groups;
  std::vector<CaseSummary> cases;
  std::vector<PartSummary> parts;        ///< by their lowest node
  std::vector<SurfaceSummary> surfaces;  ///< the shell surfaces, by their first element
  /// Findings made of severity s (kept or not).
  std::int64_t count(Severity s) const;
  /// Findings made in all.
  std::int64_t total() const;
  /// How many findings of check c were made and kept; nullptr when none was made.
  const CheckCount* count_of(const CheckInfo& c) const;
};

struct LintOptions {
  /// Distance, relative to the bounding box diagonal, within which two nodes count as coincident.
  double coincident_tol = 1e-6;
  /// Scaled Jacobians below this are reported as poorly shaped (a note).
  double poor_shape = 0.2;
  /// Limits of other checks by name (`--limit NAME=V`), over the table's; later ones win.
  std::vector<std::pair<std::string, double>> limits;
  /// Findings kept of each check and severity, in file order; the others are only counted, so
  /// that memory stays bounded by the model however many findings it gives.
  std::size_t keep = 1000;
};

/// Runs every check over model-file bytes.
/// Reads the file front to back, telling `passed` how far it has got and
/// `keep` the node records it reads again to the end.
LintReport lint_model(std::string_view file, const LintOptions& opt = {}, const PassedFn& passed = {},
                      const KeepFn& keep = {});

/// One finding as a text line: "error node-range: group 1 (type 5, 3-D Brick) element 3: ...".
std::string finding_line(const Finding& f);
/// One finding as a JSON object on one line.
std::string finding_json(const Finding& f);
/// The summary as a JSON object with "summary": true.
std::string summary_json(const LintReport& r);

/// The lint command: each check's first `max` findings, errors first, then
/// warnings and notes, each in file order (as text lines or JSON objects),
/// and the summary. 0 without errors, 1 with, 2 when the file cannot be read.
int lint(std::string_view file, const std::string& name, bool json, long max, const LintOptions& opt, std::ostream& out,
         const PassedFn& passed = {}, const KeepFn& keep = {});

}  // namespace pngen::pnmodel
