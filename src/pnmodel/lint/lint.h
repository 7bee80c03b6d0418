// Model checks: references, element shapes, nodes, supports, loads and
// materials of a model file that reads back soundly but may still describe a
// wrong model. Every check, with its limit, severity and functions, stands in
// one table (check_table.cpp). A library on model-file bytes in memory:
// lint_model gives the findings and the summary, lint writes them as text or
// JSON lines.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pnmodel/read/passed.h"

namespace pngen::inspect {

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
  const char* name;  ///< short stable name, as `check` in the findings
  Severity severity;
  double limit;      ///< the number the measured value is compared with (NaN: none)
  const char* rule;  ///< the limit in words
  const char* what;  ///< what the check finds
  Visits visits;
};
/// Every check, in report order.
std::span<const CheckInfo> check_table();
/// The row of a check by name; nullptr for an unknown name.
const CheckInfo* find_check(std::string_view name);

struct Finding {
  const CheckInfo* check = nullptr;
  int group = 0;                    ///< 1-based, 0: not about a group
  std::int32_t type = 0;            ///< the group's element type code
  std::string type_name;            ///< its printed name
  std::int64_t element = 0;         ///< 1-based position in the group, 0: none
  std::vector<std::int64_t> nodes;  ///< node numbers the finding is about
  std::optional<double> value;      ///< the measured value
  std::optional<double> limit;      ///< the limit it broke
  std::string message;              ///< plain words, value and limit included
  Severity severity() const { return check->severity; }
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

struct LintReport {
  bool readable = false;  ///< false: the file cannot be read to its end
  std::vector<Finding> findings;
  std::int64_t nnodes = 0;
  bool has_box = false;
  double box_min[3] = {0, 0, 0}, box_max[3] = {0, 0, 0};
  std::vector<GroupSummary> groups;
  std::vector<CaseSummary> cases;
  std::int64_t count(Severity s) const;
};

struct LintOptions {
  /// Distance, relative to the bounding box diagonal, within which two nodes count as coincident.
  double coincident_tol = 1e-6;
  /// Scaled Jacobians below this are reported as poorly shaped (a note).
  double poor_shape = 0.2;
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

/// The lint command: findings (each check's first `max` as text, or all as
/// JSON lines) and the summary. 0 without errors, 1 with, 2 when the file
/// cannot be read.
int lint(std::string_view file, const std::string& name, bool json, long max, const LintOptions& opt, std::ostream& out,
         const PassedFn& passed = {}, const KeepFn& keep = {});

}  // namespace pngen::inspect
