// info, dump, check, diff and vtk over a model file held in memory.
#include "pnmodel/commands.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <span>
#include <sstream>

#include "model/element_types.h"
#include "model/file_name.h"
#include "pnmodel/model_file.h"

namespace pngen::inspect {

namespace {

// Answers the commands info, dump, check, diff and vtk on a model file whose bytes are held in
// memory. Each command has read_model walk the bytes into a Model with the header, table offsets
// and faults found; dump and diff also take every record through a callback. Records and offsets
// refer back to the same bytes, from which fields, nodes and loads are decoded when needed.
// run_pnmodel checks the arguments, loads the files with slurp and returns the command's status.
// Faults come in two degrees: a model may have some and still be complete, and the commands treat
// that case differently.
std::string num(float v) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  // The shortest text of a float takes about 15 characters at most, as in -1.1754944e-38, so the
  // result of to_chars needs no check for lack of room.
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);  // shortest text that reads back as the same float
  return std::string(buf, r.ptr);
}
// Field values are handed over as double, which holds integers exactly up to 2^53; the cast drops
// the decimals that to_string would print for a double.
std::string inum(double v) { return std::to_string(static_cast<long long>(v)); }

std::string json_string(std::string_view s) {
  std::string o = "\"";
  // Taken as unsigned, a byte such as 0xe9 is 233 and reaches the escape branch; as a signed char
  // it would be negative and print wrongly.
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      o += '\\';
      o += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      o += buf;
    } else {
      o += static_cast<char>(c);
    }
  }
  return o + "\"";
}

// JSON has no notation for NaN or infinity, so such a value is written as null to keep the line
// parseable.
std::string jnum(float v) { return std::isfinite(v) ? num(v) : "null"; }

std::string text_value(const FieldValue& f) {
  using K = FieldValue::Kind;
  auto list = [&](bool is_float, const char* open, const char* close) {
    std::string s = open;
    for (std::size_t i = 0; i < f.values.size(); ++i) {
      if (i) s += ", ";
      // The cast back to float matters: 0.1 stored as a float prints as 0.1, whereas its double
      // value would print as 0.10000000149011612.
      s += is_float ? num(static_cast<float>(f.values[i])) : inum(f.values[i]);
    }
    return s + close;
  };
  switch (f.kind) {
    // at() throws on a field without values instead of reading past the end.
    case K::Int: return inum(f.values.at(0));
    case K::Float: return num(static_cast<float>(f.values.at(0)));
    case K::Point: return list(true, "(", ")");
    case K::IntArray: return list(false, "[", "]");
    case K::FloatArray: return list(true, "[", "]");
    // Only the field named "text" is quoted and escaped; other text fields are printed as they
    // are.
    case K::Text: return f.name == "text" ? json_string(f.text) : f.text;
  }
  return "";
}

std::string json_value(const FieldValue& f) {
  using K = FieldValue::Kind;
  auto list = [&](bool is_float) {
    std::string s = "[";
    for (std::size_t i = 0; i < f.values.size(); ++i) {
      if (i) s += ",";
      s += is_float ? jnum(static_cast<float>(f.values[i])) : inum(f.values[i]);
    }
    return s + "]";
  };
  switch (f.kind) {
    case K::Int: return inum(f.values.at(0));
    case K::Float: return jnum(static_cast<float>(f.values.at(0)));
    // A point becomes an object with named coordinates, unlike the plain dump's bracketed list. It
    // has to hold three values, which are read here without a check.
    case K::Point:
      return "{\"x\":" + jnum(static_cast<float>(f.values[0])) + ",\"y\":" + jnum(static_cast<float>(f.values[1])) +
             ",\"z\":" + jnum(static_cast<float>(f.values[2])) + "}";
    case K::IntArray: return list(false);
    case K::FloatArray: return list(true);
    case K::Text: return json_string(f.text);
  }
  return "null";
}

std::string dump_line(const RecordRef& r, std::string_view file, bool json) {
  const auto fields = fields_of(r, file);
  std::string s;
  if (json) {
    s = "{\"offset\":" + std::to_string(r.offset) + ",\"size\":" + std::to_string(r.size) +
        ",\"record\":" + json_string(r.kind->name) + ",\"section\":" + json_string(section_name(r.section));
    // Group, array and index are left out when zero, so a reader of the JSON has to take a missing
    // key as "does not apply".
    if (r.group) s += ",\"group\":" + std::to_string(r.group);
    if (r.array) s += ",\"array\":" + std::to_string(r.array);
    if (r.index) s += ",\"index\":" + std::to_string(r.index);
    s += ",\"where\":" + json_string(where(r)) + ",\"fields\":{";
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i) s += ",";
      s += json_string(fields[i].name) + ":" + json_value(fields[i]);
    }
    return s + "}}";
  }
  char head[96];
  // The widths are minimums that line up the columns, 57 characters in all; a longer name or place
  // pushes the rest to the right, and snprintf cuts the head at 95 characters. The fields are
  // appended outside this buffer and are not cut.
  std::snprintf(head, sizeof head, "%8zu  %-18s %-28s", r.offset, r.kind->name, where(r).c_str());
  s = head;
  for (const auto& f : fields) s += " " + f.name + "=" + text_value(f);
  return s;
}

// A whole file's records held at once, as diff needs them to pair two files by position.
struct Collected {
  Model model;
  std::vector<RecordRef> records;
};
Collected collect(std::string_view file) {
  Collected c;
  c.model = read_model(file, [&](const RecordRef& r) { c.records.push_back(r); });
  return c;
}

bool same_bytes(std::string_view a, std::size_t ao, std::string_view b, std::size_t bo, std::size_t n) {
  // The caller has to make sure that both ranges lie inside their files; nothing is checked here.
  return std::memcmp(a.data() + ao, b.data() + bo, n) == 0;
}

}  // namespace

int info(std::string_view file, const std::string& name, std::ostream& out) {
  const Model m = read_model(file);
  out << "file        " << name << ", " << file.size() << " bytes\n";
  // Without a header none of the counts below can be shown, so the report ends with the first
  // fault.
  if (!m.has_header) {
    out << "structure   fault at " << describe(m.faults.front()) << "\n";
    return 1;
  }
  const LONG_MAIN_HDR& h = m.hdr;
  out << "variant     " << (m.is_long ? "LONG" : "SHORT") << " (len " << h.len << ", version " << h.version << ")\n";
  out << "title       " << m.title << "\n";
  out << "analysis    ndyn " << h.ndyn << ", extension " << model_extension(h.ndyn) << "\n";
  out << "nodes       " << h.nnodes << ", special-node records " << h.nsnodes << "\n";
  out << "groups      " << h.ngroups << "\n";
  for (std::size_t g = 0; g < m.groups.size(); ++g) {
    const GroupInfo& gi = m.groups[g];
    char line[160];
    // Groups are numbered from 1 as in the messages of the other commands. For type 13 the count
    // is of link records, which the suffix says.
    std::snprintf(line, sizeof line, "  %4zu  type %2d  %-42s elements %6ld%s\n", g + 1, static_cast<int>(gi.hdr.type),
                  type_name(gi.hdr.type, gi.npar[4]).c_str(), static_cast<long>(gi.hdr.nele),
                  gi.hdr.type == 13 ? " (link records)" : "");
    out << line;
  }
  // A negative group count in the header is taken as zero, since the conversion to an unsigned
  // type would make it huge. With 5 groups announced and 3 read, the line says 2 more.
  if (m.groups.size() < static_cast<std::size_t>(std::max<std::int64_t>(0, h.ngroups)))
    out << "  (" << h.ngroups - static_cast<std::int64_t>(m.groups.size()) << " more groups could not be read)\n";
  out << "load cases  " << h.nlcase << ", loads " << h.nfmlc << "\n";
  std::string aux;
  if (m.has_centrif) aux += "centrifugal";
  if (m.has_mode) aux += std::string(aux.empty() ? "" : ", ") + "modal control";
  out << "auxiliary   " << (aux.empty() ? "none" : aux) << " (flaux " << h.flaux << ")\n";
  if (m.faults.empty())
    out << "structure   sound\n";
  else
    out << "structure   fault at " << describe(m.faults.front()) << "\n";
  // The status depends on whether the file could be read to its end, not on the absence of faults:
  // a complete model with a fault shows that fault above and still returns 0. check is the
  // stricter one.
  return m.complete ? 0 : 1;
}

int dump(std::string_view file, bool json, std::ostream& out, std::ostream& err) {
  // Each line is written while the file is being read, so the records before a fault are printed
  // even when the dump ends with status 1.
  const Model m = read_model(file, [&](const RecordRef& r) { out << dump_line(r, file, json) << "\n"; });
  if (!m.complete) {
    for (const Fault& f : m.faults) err << "pnmodel: " << describe(f) << "\n";
    return 1;
  }
  return 0;
}

int check(std::string_view file, const std::string& name, std::ostream& out) {
  const Model m = read_model(file);
  // Any fault makes the check fail, even one that did not stop the reading.
  if (m.faults.empty()) {
    out << name << ": sound (" << (m.is_long ? "LONG" : "SHORT") << ", " << file.size() << " bytes)\n";
    return 0;
  }
  out << name << ": fault at " << describe(m.faults.front()) << "\n";
  if (m.faults.size() > 1) out << name << ": " << m.faults.size() - 1 << " more fault(s) after it\n";
  return 1;
}

int diff(std::string_view a, std::string_view b, std::ostream& out) {
  // Equal bytes settle the matter without reading the models, and also cover two files that are
  // faulty in the same way. Past this point the files differ, which is why the function can only
  // end with 1.
  if (a == b) {
    out << "identical\n";
    return 0;
  }
  const Collected ca = collect(a), cb = collect(b);
  if (!ca.model.complete) out << "A: cannot be read to its end: " << describe(ca.model.faults.front()) << "\n";
  if (!cb.model.complete) out << "B: cannot be read to its end: " << describe(cb.model.faults.front()) << "\n";
  // Records are paired by position and only as far as both files have them; a difference in number
  // is reported after the loop.
  const std::size_t n = std::min(ca.records.size(), cb.records.size());
  std::size_t differing = 0, shown = 0;
  bool parted = false;
  for (std::size_t k = 0; k < n; ++k) {
    const RecordRef& ra = ca.records[k];
    const RecordRef& rb = cb.records[k];
    // Once kind, size or section disagree, the later pairs no longer belong together and comparing
    // them would only produce noise, so the loop stops here.
    if (std::strcmp(ra.kind->name, rb.kind->name) != 0 || ra.size != rb.size || ra.section != rb.section) {
      out << "record " << k + 1 << ": A has " << ra.kind->name << " (" << where(ra) << ") at offset " << ra.offset
          << ", B has " << rb.kind->name << " (" << where(rb) << ") at offset " << rb.offset
          << "; the layouts part here\n";
      ++differing;
      parted = true;
      break;
    }
    // The bytes are compared at each file's own offset, so records that merely start at different
    // places count as equal.
    if (same_bytes(a, ra.offset, b, rb.offset, ra.size)) continue;
    ++differing;
    // Ten records are shown in full and the rest are only counted: with 13 differing ones `shown`
    // ends at 13 and the closing line says 3 more.
    if (shown++ >= 10) continue;
    out << "record " << k + 1 << ": " << ra.kind->name << " (" << where(ra) << ") at offset " << ra.offset;
    if (rb.offset != ra.offset) out << " / " << rb.offset;
    out << "\n";
    // Fields are compared by their bytes, not by value, so 0 and -0, or two different NaNs, are
    // listed as a difference.
    const auto fa = fields_of(ra, a), fb = fields_of(rb, b);
    for (std::size_t i = 0; i < fa.size() && i < fb.size(); ++i)
      if (!same_bytes(a, ra.offset + fa[i].offset, b, rb.offset + fb[i].offset, fa[i].size))
        out << "  " << fa[i].name << ": " << text_value(fa[i]) << " | " << text_value(fb[i]) << "\n";
  }
  if (shown > 10) out << "... " << shown - 10 << " more differing records\n";
  if (!parted && ca.records.size() != cb.records.size()) {
    out << "A has " << ca.records.size() << " records, B has " << cb.records.size() << "\n";
    ++differing;
  }
  // The bytes differ, yet no record did, so the difference lies outside what was paired.
  if (differing == 0) out << "the files differ only past the last record that could be read\n";
  return 1;
}

int vtk(std::string_view file, std::ostream& vtu, std::ostream& err) {
  const Model m = read_model(file);
  // Only an incomplete model is refused. One with faults that can still be read to its end is
  // written, with its first fault as a warning.
  if (!m.complete) {
    err << "pnmodel: " << describe(m.faults.front()) << "\n";
    return 1;
  }
  if (!m.faults.empty()) err << "pnmodel: warning: " << describe(m.faults.front()) << " (see pnmodel check)\n";
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.data());
  const std::int64_t nn = m.nnodes;
  std::size_t reported = 0;
  auto report = [&](const std::string& text) {
    // The counter goes on past 20, so that the end of the function can say how many messages were
    // held back.
    if (reported++ < 20) err << "pnmodel: " << text << "\n";
  };

  // Cells.
  std::vector<std::int64_t> conn, offsets;
  // These lists have one entry per written cell and have to grow together; an element that is
  // skipped adds to none of them.
  std::vector<int> types, cgroup, ctype, cmat;
  for (std::size_t g = 0; g < m.groups.size(); ++g) {
    const GroupInfo& gi = m.groups[g];
    const std::int32_t t = gi.hdr.type;
    const ElementType* row = element_type(t);
    const auto elems = group_elements(m, gi, file);
    for (std::size_t e = 0; e < elems.size(); ++e) {
      const auto& n = elems[e].nodes;
      // The cell of the type's shape (model/element_types.h): degenerate quads
      // as triangles, 10-node tetrahedra without mid-edge nodes as 4-node ones.
      std::array<std::int64_t, 10> nodes{};
      std::size_t ncell = 0;
      // element_cell fills the node list and its length and returns the VTK cell type. A type
      // without a row, or a result of zero, leaves the element out without a message.
      const int vt = row ? static_cast<int>(element_cell(*row, n, nodes, ncell)) : 0;
      const std::span<const std::int64_t> cell(nodes.data(), ncell);
      if (vt == 0) continue;
      // All nodes are checked before any is stored, so a bad reference drops the whole element and
      // never leaves part of a cell in the connectivity.
      bool ok = true;
      for (std::int64_t v : cell)
        if (v < 1 || v > nn) {
          report("group " + std::to_string(g + 1) + " element " + std::to_string(e + 1) + ": node " +
                 std::to_string(v) + " is outside 1.." + std::to_string(nn) + "; element not written");
          ok = false;
          break;
        }
      if (!ok) continue;
      // The file numbers nodes from 1, VTK numbers points from 0.
      for (std::int64_t v : cell) conn.push_back(v - 1);
      // VTK wants the end of each cell in the connectivity, not its start: a cell of 4 nodes
      // followed by one of 3 gives 4 and 7.
      offsets.push_back(static_cast<std::int64_t>(conn.size()));
      types.push_back(vt);
      cgroup.push_back(static_cast<int>(g + 1));
      ctype.push_back(t);
      cmat.push_back(elems[e].matid);
    }
  }

  auto ints = [&](const char* type, const char* name, const auto& v) {
    vtu << "        <DataArray type=\"" << type << "\" Name=\"" << name << "\" format=\"ascii\">\n";
    // Twenty values go on a line. With 45 values the last line holds 5, and the statement after
    // the loop ends it; with 40 the line has already been ended.
    for (std::size_t i = 0; i < v.size(); ++i) vtu << (i % 20 ? " " : "          ") << v[i] << (i % 20 == 19 ? "\n" : "");
    if (v.size() % 20) vtu << "\n";
    vtu << "        </DataArray>\n";
  };
  auto floats = [&](const char* name, int comps, const std::vector<float>& v) {
    vtu << "        <DataArray type=\"Float32\" Name=\"" << name << "\"";
    if (comps > 1) vtu << " NumberOfComponents=\"" << comps << "\"";
    vtu << " format=\"ascii\">\n";
    // One tuple goes on a line, so the length of v has to be a multiple of comps; otherwise the
    // inner loop would read past the end.
    for (std::size_t i = 0; i < v.size(); i += static_cast<std::size_t>(comps)) {
      vtu << "         ";
      for (int c = 0; c < comps; ++c) vtu << " " << num(v[i + static_cast<std::size_t>(c)]);
      vtu << "\n";
    }
    vtu << "        </DataArray>\n";
  };

  // The piece states its number of cells up front, which is why all elements are gone through
  // before the first line is written.
  vtu << "<?xml version=\"1.0\"?>\n"
         "<VTKFile type=\"UnstructuredGrid\" version=\"1.0\" byte_order=\"LittleEndian\" header_type=\"UInt64\">\n"
         "  <UnstructuredGrid>\n"
      << "    <Piece NumberOfPoints=\"" << nn << "\" NumberOfCells=\"" << types.size() << "\">\n";

  // Point data: restraint bits, temperature, and each load case's vectors.
  std::vector<float> pts, temp;
  std::vector<int> bc;
  for (std::int64_t i = 0; i < nn; ++i) {
    // Node records lie one after the other, so node i+1 starts i record sizes after the table's
    // offset. The size on file is used, not that of the struct in memory.
    const fnodest r = decode<fnodest>(bytes + m.nodes_offset + static_cast<std::size_t>(i) * wire_size<fnodest>());
    pts.insert(pts.end(), {r.ptt.x, r.ptt.y, r.ptt.z});
    bc.push_back(r.bc);
    temp.push_back(r.temp);
  }
  vtu << "      <PointData>\n";
  ints("UInt8", "restraint", bc);
  floats("temperature", 1, temp);
  // One case at a time, so memory stays at one pair of vectors whatever nlcase says.
  constexpr std::int64_t kMaxCaseValues = std::int64_t{1} << 26;
  // The load vectors are written for all cases or for none. The bound is 2^26 = 67108864: 600
  // cases of 100000 nodes are written, 1000 cases are not.
  const std::int64_t ncases = m.nlcase * nn > kMaxCaseValues ? 0 : m.nlcase;
  if (ncases < m.nlcase)
    err << "pnmodel: " << m.nlcase << " load cases × " << nn << " nodes are too many to write; load vectors left out\n";
  // The LONG and SHORT variants have records of different size, so the step through both tables
  // has to follow the variant of the file.
  const std::size_t csize = m.is_long ? wire_size<LONG_FLCASE>() : wire_size<SHORT_FLCASE>();
  const std::size_t lsize = m.is_long ? wire_size<LONG_LCFM>() : wire_size<SHORT_LCFM>();
  for (std::int64_t c = 0; c < ncases; ++c) {
    const std::uint8_t* cp = bytes + m.lcase_offset + static_cast<std::size_t>(c) * csize;
    std::int64_t off = 0, cnt = 0;
    if (m.is_long) {
      const auto r = decode<LONG_FLCASE>(cp);
      off = r.offset, cnt = r.number;
    } else {
      const auto r = decode<SHORT_FLCASE>(cp);
      off = r.offset, cnt = r.number;
    }
    // Both start at zero for every case, because point data needs a value for each node, loaded or
    // not.
    std::vector<float> force(static_cast<std::size_t>(nn) * 3, 0.0f), moment(force.size(), 0.0f);
    // Comparing cnt with what is left after off avoids a sum that could overflow. With 10 loads,
    // off 8 and cnt 3, only 2 are left and the case is refused.
    if (off < 0 || cnt < 0 || off > m.nfmlc || cnt > m.nfmlc - off) {
      report("load case " + std::to_string(c + 1) + ": loads " + std::to_string(off + 1) + " to " +
             std::to_string(off + cnt) + " are outside the " + std::to_string(m.nfmlc) + " loads; case left empty");
      // With no loads to add, the zero vectors are still written, so every case number keeps its
      // pair of arrays.
      cnt = 0;
    }
    for (std::int64_t k = off; k < off + cnt; ++k) {
      const std::uint8_t* lp = bytes + m.lcfm_offset + static_cast<std::size_t>(k) * lsize;
      std::int64_t node = 0;
      fpoint3st f, mo;
      if (m.is_long) {
        const auto r = decode<LONG_LCFM>(lp);
        node = r.node, f = r.fvec, mo = r.mvec;
      } else {
        const auto r = decode<SHORT_LCFM>(lp);
        node = r.node, f = r.fvec, mo = r.mvec;
      }
      if (node < 1 || node > nn) {
        report("load " + std::to_string(k + 1) + " of load case " + std::to_string(c + 1) + ": node " +
               std::to_string(node) + " is outside 1.." + std::to_string(nn) + "; load not written");
        continue;
      }
      const auto at = static_cast<std::size_t>(node - 1) * 3;
      // The components are added rather than set, so several loads on one node in the same case
      // sum up. Node 5 uses the places 12 to 14.
      force[at] += f.x, force[at + 1] += f.y, force[at + 2] += f.z;
      moment[at] += mo.x, moment[at + 1] += mo.y, moment[at + 2] += mo.z;
    }
    floats(("force_" + std::to_string(c + 1)).c_str(), 3, force);
    floats(("moment_" + std::to_string(c + 1)).c_str(), 3, moment);
  }
  vtu << "      </PointData>\n      <CellData>\n";
  ints("Int32", "group", cgroup);
  ints("Int32", "element_type", ctype);
  ints("Int32", "material", cmat);
  vtu << "      </CellData>\n      <Points>\n";
  floats("Points", 3, pts);
  vtu << "      </Points>\n      <Cells>\n";
  ints("Int64", "connectivity", conn);
  ints("Int64", "offsets", offsets);
  ints("UInt8", "types", types);
  vtu << "      </Cells>\n    </Piece>\n  </UnstructuredGrid>\n</VTKFile>\n";
  if (reported > 20) err << "pnmodel: " << reported - 20 << " more node references outside the model\n";
  // Elements and loads left out do not change the status. Nor does a failed write to the stream,
  // which the caller has to check.
  return 0;
}

namespace {

constexpr const char* kUsage =
    "usage: pnmodel info FILE\n"
    "       pnmodel dump FILE [--json]\n"
    "       pnmodel check FILE\n"
    "       pnmodel diff A B\n"
    "       pnmodel vtk FILE OUT.vtu\n";

bool slurp(const std::string& name, std::string& bytes, std::ostream& err) {
  std::ifstream in(name, std::ios::binary);
  if (!in) {
    err << "pnmodel: cannot open " << name << "\n";
    return false;
  }
  // Stream buffer iterators take the bytes unformatted, so values that happen to be white space
  // are kept.
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    err << "pnmodel: cannot read " << name << "\n";
    return false;
  }
  return true;
}

}  // namespace

int run_pnmodel(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const std::string cmd = args.empty() ? "" : args[0];
  const std::size_t n = args.size();
  // Once this holds, args[1] exists for every command and args[2] for diff and vtk, so the lines
  // below index without further checks. The option --json is accepted only after the file name.
  const bool ok = (cmd == "info" && n == 2) || (cmd == "check" && n == 2) || (cmd == "diff" && n == 3) ||
                  (cmd == "vtk" && n == 3) || (cmd == "dump" && (n == 2 || (n == 3 && args[2] == "--json")));
  if (!ok) {
    err << kUsage;
    return 2;
  }
  std::string a, b;
  if (!slurp(args[1], a, err)) return 1;
  if (cmd == "info") return info(a, args[1], out);
  if (cmd == "check") return check(a, args[1], out);
  if (cmd == "dump") return dump(a, n == 3, out, err);
  if (cmd == "diff") {
    if (!slurp(args[2], b, err)) return 1;
    return diff(a, b, out);
  }
  // vtk: write to memory-free stream only once the file is known to be readable.
  const Model m = read_model(a);
  // The model is read here once more than vtk itself needs, because opening the output empties an
  // existing file; an input that cannot be read must not cost the user that file.
  if (!m.complete) {
    err << "pnmodel: " << describe(m.faults.front()) << "\n";
    return 1;
  }
  std::ofstream vtu(args[2], std::ios::binary | std::ios::trunc);
  if (!vtu) {
    err << "pnmodel: cannot create " << args[2] << "\n";
    return 1;
  }
  const int status = vtk(a, vtu, err);
  // The last buffered bytes go out on closing, so a full disk may show only now and the stream has
  // to be tested after it, not before.
  vtu.close();
  if (!vtu) {
    err << "pnmodel: cannot write " << args[2] << "\n";
    return 1;
  }
  return status;
}

}  // namespace pngen::inspect
