// pnmodel vtk: the mesh of a model file as a VTK unstructured grid, in
// steps: gather the grid in one walk of the file, choose the load cases,
// lay out the arrays, write them.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "pnmodel/vtk/vtk.h"
#include "pnmodel/read/input.h"
#include "pnmodel/read/model_file.h"
#include "pnmodel/write/output.h"
#include "pnmodel/vtk/grid.h"
#include "pnmodel/vtk/write.h"

namespace pngen::pnmodel {

namespace {

constexpr std::size_t kBlock = 4096;

/// Sends `n` values f(0), f(1), ... of type T in blocks.
template <class T, class F>
void generate(ValueSink& sink, std::uint64_t n, F&& f) {
  T buf[kBlock];
  for (std::uint64_t i = 0; i < n;) {
    const std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, n - i));
    for (std::size_t j = 0; j < k; ++j) buf[j] = f(i + j);
    sink.put(buf, k);
    i += k;
  }
}

/// The loads of one load case: where they start in the load records and how many there are.
struct CaseLoads {
  std::int64_t offset = 0, count = 0;
};

CaseLoads case_loads(const Model& m, std::string_view file, std::int64_t c) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(file.data()) + m.lcase_offset;
  const LONG_FLCASE r =
      decode_long<FLCASE_pair>(p + static_cast<std::size_t>(c) * variant_size<FLCASE_pair>(m.is_long), m.is_long);
  return {r.offset, r.number};
}

/// What one export writes, worked out before the output is created.
struct Export {
  Grid grid;
  std::vector<std::int64_t> loaded;     ///< 1-based cases that get vectors, ascending
  std::vector<std::int64_t> empty;      ///< 1-based chosen cases without a load, ascending
  std::vector<std::int64_t> omitted;    ///< 1-based cases with loads whose vectors would be too many
  std::vector<std::int64_t> no_moment;  ///< 1-based loaded cases whose loads carry no moment, ascending
  std::size_t reported = 0;             ///< node references outside the model
};

void report(Export& x, std::ostream& err, const std::string& text) {
  if (x.reported++ < 20) err << "pnmodel: " << text << "\n";
}

/// Whether one of the case's loads at a node of the model has a moment other than zero.
bool has_moment(const Model& m, std::string_view file, const CaseLoads& l, std::int64_t nnodes) {
  const std::size_t lsize = variant_size<LCFM_pair>(m.is_long);
  const auto* base = reinterpret_cast<const std::uint8_t*>(file.data()) + m.lcfm_offset;
  for (std::int64_t k = l.offset; k < l.offset + l.count; ++k) {
    const LONG_LCFM r = decode_long<LCFM_pair>(base + static_cast<std::size_t>(k) * lsize, m.is_long);
    const std::int64_t node = r.node;
    const fpoint3st mo = r.mvec;
    if (node >= 1 && node <= nnodes && (mo.x != 0.0f || mo.y != 0.0f || mo.z != 0.0f)) return true;
  }
  return false;
}

/// Step 2: the chosen load cases, split into those with a load and those without.
/// @return : false when a chosen case is not in the model.
bool choose_cases(Export& x, std::string_view file, const VtkOptions& opt, std::ostream& err) {
  const Model& m = x.grid.model;
  std::vector<CaseRange> ranges = opt.cases ? *opt.cases : std::vector<CaseRange>{};
  if (!opt.cases && m.nlcase > 0) ranges.push_back({1, m.nlcase});
  for (const CaseRange& r : ranges)
    if (r.last > m.nlcase) {
      err << "pnmodel: --cases: load case " << std::max(r.first, m.nlcase + 1) << " is not in the model, which has "
          << m.nlcase << (m.nlcase == 1 ? " load case\n" : " load cases\n");
      return false;
    }
  std::sort(ranges.begin(), ranges.end(), [](const CaseRange& a, const CaseRange& b) { return a.first < b.first; });
  std::int64_t next = 1;  // cases below it are taken
  for (const CaseRange& r : ranges) {
    for (std::int64_t c = std::max(r.first, next); c <= r.last; ++c) {
      CaseLoads l = case_loads(m, file, c - 1);
      if (l.offset < 0 || l.count < 0 || l.offset > m.nfmlc || l.count > m.nfmlc - l.offset) {
        report(x, err,
               "load case " + std::to_string(c) + ": loads " + std::to_string(l.offset + 1) + " to " +
                   std::to_string(l.offset + l.count) + " are outside the " + std::to_string(m.nfmlc) +
                   " loads; case left empty");
        l.count = 0;
      }
      (l.count > 0 ? x.loaded : x.empty).push_back(c);
      if (l.count > 0 && !has_moment(m, file, l, x.grid.nnodes)) x.no_moment.push_back(c);
    }
    next = std::max(next, r.last + 1);
  }
  const auto nn = static_cast<std::uint64_t>(x.grid.nnodes);
  if (!opt.cases && nn > 0 && x.loaded.size() > opt.max_case_values / nn) {
    err << "pnmodel: the load vectors of " << x.loaded.size() << " load cases at " << nn << " nodes would take "
        << (x.loaded.size() * nn * 24 + (1u << 20) - 1) / (1u << 20)
        << " MiB; left out and listed as omitted_load_cases (choose cases with --cases)\n";
    x.omitted = std::move(x.loaded);
    x.loaded.clear();
    x.no_moment.clear();
  }
  return true;
}

/// The force and moment vectors of one load case at a time, summed per node.
class LoadVectors {
 public:
  LoadVectors(Export& x, std::string_view file, std::ostream& err, const PassedFn& passed)
      : x_(x), file_(file), err_(err), passed_(passed) {}

  const std::vector<float>& force(std::int64_t c) { return load(c), force_; }
  const std::vector<float>& moment(std::int64_t c) { return load(c), moment_; }

 private:
  void load(std::int64_t c) {
    if (c == current_) return;
    current_ = c;
    const Model& m = x_.grid.model;
    const auto nn = static_cast<std::size_t>(x_.grid.nnodes);
    force_.assign(nn * 3, 0.0f);
    moment_.assign(nn * 3, 0.0f);
    const CaseLoads l = case_loads(m, file_, c - 1);  // in range: choose_cases has checked it
    const std::size_t lsize = variant_size<LCFM_pair>(m.is_long);
    const auto* base = reinterpret_cast<const std::uint8_t*>(file_.data()) + m.lcfm_offset;
    for (std::int64_t k = l.offset; k < l.offset + l.count; ++k) {
      const LONG_LCFM r = decode_long<LCFM_pair>(base + static_cast<std::size_t>(k) * lsize, m.is_long);
      const std::int64_t node = r.node;
      const fpoint3st f = r.fvec, mo = r.mvec;
      if (node < 1 || node > x_.grid.nnodes) {
        report(x_, err_,
               "load " + std::to_string(k + 1) + " of load case " + std::to_string(c) + ": node " +
                   std::to_string(node) + " is outside 1.." + std::to_string(x_.grid.nnodes) + "; load not written");
        continue;
      }
      const auto at = static_cast<std::size_t>(node - 1) * 3;
      force_[at] += f.x, force_[at + 1] += f.y, force_[at + 2] += f.z;
      moment_[at] += mo.x, moment_[at + 1] += mo.y, moment_[at + 2] += mo.z;
    }
    if (passed_) passed_(m.lcfm_offset + static_cast<std::size_t>(l.offset + l.count) * lsize);
  }

  Export& x_;
  std::string_view file_;
  std::ostream& err_;
  const PassedFn& passed_;
  std::int64_t current_ = 0;
  std::vector<float> force_, moment_;
};

template <class T>
DataArray held(std::string name, Scalar type, int components, const std::vector<T>& v) {
  return {std::move(name), type, components, v.size(), [&v](ValueSink& s) { s.put(v); }};
}

/// The field data: the lists of load cases left out or without moments. Case numbers are held
/// as 64-bit; the arrays are Int32.
void field_arrays(const Export& x, VtkLayout& l) {
  auto case_list = [](const char* name, const std::vector<std::int64_t>& v) {
    return DataArray{name, Scalar::Int32, 1, v.size(), [&v](ValueSink& s) {
                       generate<std::int32_t>(s, v.size(),
                                              [&](std::uint64_t i) { return static_cast<std::int32_t>(v[i]); });
                     }};
  };
  if (!x.empty.empty()) l.field.push_back(case_list("empty_load_cases", x.empty));
  if (!x.omitted.empty()) l.field.push_back(case_list("omitted_load_cases", x.omitted));
  if (!x.no_moment.empty()) l.field.push_back(case_list("cases_without_moments", x.no_moment));
}

/// The point data: node numbers, restraints, temperatures, and the loaded cases' vectors.
void point_arrays(const Export& x, LoadVectors& loads, VtkLayout& l) {
  const Grid& g = x.grid;
  const auto nn = l.points;
  l.point_data.push_back({"node", Scalar::Int32, 1, nn, [nn](ValueSink& s) {
                            generate<std::int32_t>(s, nn,
                                                   [](std::uint64_t i) { return static_cast<std::int32_t>(i + 1); });
                          }});
  l.point_data.push_back(held("restraint", Scalar::UInt8, 1, g.restraint));
  l.point_data.push_back(held("temperature", Scalar::Float32, 1, g.temperature));
  // Every loaded case keeps its force array, so that it shows; the moment array only where a load has a moment.
  for (const std::int64_t c : x.loaded) {
    l.point_data.push_back({"force_" + std::to_string(c), Scalar::Float32, 3, nn * 3,
                            [&loads, c](ValueSink& s) { s.put(loads.force(c)); }});
    if (std::binary_search(x.no_moment.begin(), x.no_moment.end(), c)) continue;
    l.point_data.push_back({"moment_" + std::to_string(c), Scalar::Float32, 3, nn * 3,
                            [&loads, c](ValueSink& s) { s.put(loads.moment(c)); }});
  }
}

/// Beam cross-sections: the section number, and its values where the group has that section
/// record; 0 for the other cells (a NaN would stop VTK's reader of legacy text).
void section_arrays(const Grid& g, VtkLayout& l) {
  l.cell_data.push_back(held("section", Scalar::Int32, 1, g.section));
  auto values = [&g](float BeamSection::*field) {
    return [&g, field](ValueSink& s) {
      for (std::size_t r = 0; r < g.groups.size(); ++r) {
        const std::size_t from = g.groups[r].first_cell;
        const std::size_t end = r + 1 < g.groups.size() ? g.groups[r + 1].first_cell : g.cells();
        const auto group = static_cast<std::size_t>(g.groups[r].group);
        const std::vector<BeamSection>* table = group <= g.sections.size() ? &g.sections[group - 1] : nullptr;
        generate<float>(s, end - from, [&](std::uint64_t i) {
          const std::int32_t n = g.section[from + i];
          if (!table || n < 1 || static_cast<std::size_t>(n) > table->size()) return 0.0f;
          return (*table)[static_cast<std::size_t>(n) - 1].*field;
        });
      }
    };
  };
  l.cell_data.push_back({"section_A", Scalar::Float32, 1, l.cells, values(&BeamSection::area)});
  l.cell_data.push_back({"section_I2", Scalar::Float32, 1, l.cells, values(&BeamSection::i2)});
  l.cell_data.push_back({"section_I3", Scalar::Float32, 1, l.cells, values(&BeamSection::i3)});
  l.cell_data.push_back({"section_J", Scalar::Float32, 1, l.cells, values(&BeamSection::torsion)});
}

/// The cell data: group, element type, material, element number, and the beams' sections.
void cell_arrays(const Grid& g, VtkLayout& l) {
  // Per-group values: each run of cells takes its group's number or type.
  auto per_group = [&g](bool type) {
    return [&g, type](ValueSink& s) {
      for (std::size_t r = 0; r < g.groups.size(); ++r) {
        const std::size_t end = r + 1 < g.groups.size() ? g.groups[r + 1].first_cell : g.cells();
        const std::int32_t v = type ? g.groups[r].type : g.groups[r].group;
        generate<std::int32_t>(s, end - g.groups[r].first_cell, [v](std::uint64_t) { return v; });
      }
    };
  };
  l.cell_data.push_back({"group", Scalar::Int32, 1, l.cells, per_group(false)});
  l.cell_data.push_back({"element_type", Scalar::Int32, 1, l.cells, per_group(true)});
  l.cell_data.push_back(held("material", Scalar::Int32, 1, g.material));
  l.cell_data.push_back(held("element", Scalar::Int32, 1, g.position));
  if (!g.section.empty()) section_arrays(g, l);
}

/// The points and the cells: connectivity, offsets and types, and the legacy format's list.
void geometry_arrays(const Grid& g, VtkLayout& l) {
  l.coordinates = held("Points", Scalar::Float32, 3, g.xyz);
  l.connectivity = held("connectivity", Scalar::Int32, 1, g.conn);
  l.offsets = {"offsets", Scalar::Int64, 1, l.cells, [&g](ValueSink& s) {
                 std::int64_t end = 0;
                 generate<std::int64_t>(s, g.cells(), [&](std::uint64_t i) {
                   return end += static_cast<std::int64_t>(cell_size(g.kind[i]));
                 });
               }};
  l.types = {"types", Scalar::UInt8, 1, l.cells, [&g](ValueSink& s) {
               generate<std::uint8_t>(s, g.cells(),
                                      [&](std::uint64_t i) { return static_cast<std::uint8_t>(g.kind[i]); });
             }};
  l.legacy_cells = {"cells", Scalar::Int32, 1, l.cells + g.conn.size(), [&g](ValueSink& s) {
                      std::int32_t buf[kBlock + 16];
                      std::size_t n = 0, at = 0;
                      for (const VtkCell k : g.kind) {
                        const std::size_t size = cell_size(k);
                        buf[n++] = static_cast<std::int32_t>(size);
                        for (std::size_t i = 0; i < size; ++i) buf[n++] = static_cast<std::int32_t>(g.conn[at++]);
                        if (n >= kBlock) s.put(buf, n), n = 0;
                      }
                      if (n) s.put(buf, n);
                    }};
}

/// Step 3: every array of the file, each with the fill that produces its values.
VtkLayout lay_out(const Export& x, LoadVectors& loads) {
  const Grid& g = x.grid;
  VtkLayout l;
  l.points = static_cast<std::uint64_t>(g.nnodes);
  l.cells = g.cells();
  l.title = g.model.title;
  field_arrays(x, l);
  point_arrays(x, loads, l);
  cell_arrays(g, l);
  geometry_arrays(g, l);
  return l;
}

/// Steps 1 and 2. @return : 0, or the exit status when nothing is to be written.
int prepare(Export& x, std::string_view file, const VtkOptions& opt, std::ostream& err, const PassedFn& passed) {
  x.grid = gather_grid(file, err, x.reported, passed);
  const Model& m = x.grid.model;
  if (!m.complete) {
    err << "pnmodel: " << describe(m.faults.front()) << "\n";
    return 1;
  }
  if (!m.faults.empty()) err << "pnmodel: warning: " << describe(m.faults.front()) << " (see pnmodel check)\n";
  return choose_cases(x, file, opt, err) ? 0 : 2;
}

/// Steps 3 and 4. @return : false when `out` failed.
bool write_export(Export& x, std::string_view file, const VtkOptions& opt, std::ostream& out, std::ostream& err,
                  const PassedFn& passed) {
  LoadVectors loads(x, file, err, passed);
  const VtkLayout layout = lay_out(x, loads);
  const bool ok = opt.legacy ? write_legacy_vtk(layout, opt.ascii, out)
                             : write_vtu(layout,
                                         opt.ascii      ? VtkEncoding::Ascii
                                         : opt.compress ? VtkEncoding::Zlib
                                                        : VtkEncoding::Raw,
                                         opt.base64, out);
  if (x.reported > 20) err << "pnmodel: " << x.reported - 20 << " more node references outside the model\n";
  return ok;
}

}  // namespace

int vtk(std::string_view file, const VtkOptions& opt, std::ostream& vtu, std::ostream& err, const PassedFn& passed) {
  if (opt.compress && !zlib_available()) {
    err << kNoZlib;
    return 2;
  }
  Export x;
  if (const int status = prepare(x, file, opt, err, passed)) return status;
  write_export(x, file, opt, vtu, err, passed);
  return 0;
}

bool parse_cases(const std::string& text, std::optional<std::vector<CaseRange>>& cases, std::string& why) {
  if (text == "all") {
    cases.reset();
    return true;
  }
  cases.emplace();
  if (text == "none") return true;
  std::size_t at = 0;
  while (true) {
    const std::size_t end = std::min(text.find(',', at), text.size());
    const std::string item = text.substr(at, end - at);
    const std::size_t dash = item.find('-');
    auto number = [&](const std::string& t, std::int64_t& v) {
      const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
      return !t.empty() && r.ec == std::errc() && r.ptr == t.data() + t.size() && v >= 1;
    };
    CaseRange r;
    const bool ok = dash == std::string::npos ? number(item, r.first) && (r.last = r.first, true)
                                              : number(item.substr(0, dash), r.first) &&
                                                    number(item.substr(dash + 1), r.last) && r.first <= r.last;
    if (!ok) {
      why = "'" + item +
            "' is not a load case number (from 1) or range of them (as 5-7); give a list as 1,3,5-7, all or none";
      return false;
    }
    cases->push_back(r);
    if (end == text.size()) return true;
    at = end + 1;
  }
}

int vtk_export(MappedInput& in, const VtkOptions& opt, const std::string* target, std::ostream& out,
               std::ostream& err) {
  const std::string_view file = in.view();
  const PassedFn passed = [&in](std::size_t at) { in.passed(at); };
  Export x;
  if (const int status = prepare(x, file, opt, err, passed)) return status;
  if (!target) {
    write_export(x, file, opt, out, err, passed);
    return 0;  // the caller checks standard output
  }
  FdBuf buf(-1);
  if (!buf.open(*target)) {
    err << "pnmodel: cannot create " << *target << ": " << error_text(buf.error()) << "\n";
    return 1;
  }
  std::ostream os(&buf);
  // An older file is replaced only by a complete export; on any failure it stays as it was.
  if (!write_export(x, file, opt, os, err, passed) || !buf.commit()) {
    err << "pnmodel: cannot write " << *target << ": " << error_text(buf.error() ? buf.error() : EIO) << "\n";
    return 1;
  }
  return 0;
}

}  // namespace pngen::pnmodel
