// pnmodel vtk: the mesh of a model file as a VTK unstructured grid.
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "model/element_types.h"
#include "pnmodel/commands.h"
#include "pnmodel/input.h"
#include "pnmodel/model_file.h"
#include "pnmodel/output.h"

namespace pngen::inspect {

namespace {

// Converts a model held in memory to a VTU file in ASCII. Cells are gathered first, because their
// number stands in the piece's opening tag; nodes follow, and load cases are summed and written
// one by one. vtk_export chooses the stream around vtk and turns a failed write into status 1,
// while parse_cases only reads the text of a case list. Elements and loads with bad node numbers
// are reported and left out without changing the status.
std::string num(float v) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  char buf[32];
  // Without a precision, to_chars gives the shortest text that reads back as the same float (0.1f
  // gives "0.1"). That always fits in 32 characters, so the error code is not looked at.
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

}  // namespace

int vtk(std::string_view file, const VtkOptions&, std::ostream& vtu, std::ostream& err, const PassedFn&) {
  const Model m = read_model(file);
  // Nothing has gone to vtu yet, so an unreadable model leaves no partial XML. Taking the first
  // fault relies on an incomplete model having at least one.
  if (!m.complete) {
    err << "pnmodel: " << describe(m.faults.front()) << "\n";
    return 1;
  }
  if (!m.faults.empty()) err << "pnmodel: warning: " << describe(m.faults.front()) << " (see pnmodel check)\n";
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.data());
  const std::int64_t nn = m.nnodes;
  std::size_t reported = 0;
  auto report = [&](const std::string& text) {
    // The count goes on past the 20 printed messages, so that the closing line can give the rest:
    // 23 reports end with "3 more".
    if (reported++ < 20) err << "pnmodel: " << text << "\n";
  };

  // Cells.
  std::vector<std::int64_t> conn, offsets;
  // These stay in step with offsets, one entry per written cell; conn has one entry per cell node.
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
      // 0 means no cell, either because the type is not in the table or because element_cell gave
      // none. Such elements are skipped without a message.
      const int vt = row ? static_cast<int>(element_cell(*row, n, nodes, ncell)) : 0;
      const std::span<const std::int64_t> cell(nodes.data(), ncell);
      if (vt == 0) continue;
      // All nodes are checked before anything is pushed, so a rejected element leaves no
      // half-written cell behind.
      bool ok = true;
      for (std::int64_t v : cell)
        if (v < 1 || v > nn) {
          report("group " + std::to_string(g + 1) + " element " + std::to_string(e + 1) + ": node " +
                 std::to_string(v) + " is outside 1.." + std::to_string(nn) + "; element not written");
          ok = false;
          break;
        }
      if (!ok) continue;
      // The file numbers nodes from 1, VTK points from 0.
      for (std::int64_t v : cell) conn.push_back(v - 1);
      // A cell's offset is the end of its nodes in conn, hence the push after them: a cell of 4
      // nodes and then one of 3 give 4 and 7.
      offsets.push_back(static_cast<std::int64_t>(conn.size()));
      types.push_back(vt);
      cgroup.push_back(static_cast<int>(g + 1));
      ctype.push_back(t);
      cmat.push_back(elems[e].matid);
    }
  }

  auto ints = [&](const char* type, const char* name, const auto& v) {
    vtu << "        <DataArray type=\"" << type << "\" Name=\"" << name << "\" format=\"ascii\">\n";
    // Twenty values to a line. With 45 values the last 5 are still an open line, which the next
    // statement ends; with 40 there is nothing left to end.
    for (std::size_t i = 0; i < v.size(); ++i) vtu << (i % 20 ? " " : "          ") << v[i] << (i % 20 == 19 ? "\n" : "");
    if (v.size() % 20) vtu << "\n";
    vtu << "        </DataArray>\n";
  };
  auto floats = [&](const char* name, int comps, const std::vector<float>& v) {
    vtu << "        <DataArray type=\"Float32\" Name=\"" << name << "\"";
    if (comps > 1) vtu << " NumberOfComponents=\"" << comps << "\"";
    vtu << " format=\"ascii\">\n";
    // One tuple per line. The size of v must be a multiple of comps, because the inner loop reads
    // a whole tuple without checking the end.
    for (std::size_t i = 0; i < v.size(); i += static_cast<std::size_t>(comps)) {
      vtu << "         ";
      for (int c = 0; c < comps; ++c) vtu << " " << num(v[i + static_cast<std::size_t>(c)]);
      vtu << "\n";
    }
    vtu << "        </DataArray>\n";
  };

  // Every node becomes a point, even one that no cell uses, so the node number less one remains a
  // valid point index.
  vtu << "<?xml version=\"1.0\"?>\n"
         "<VTKFile type=\"UnstructuredGrid\" version=\"1.0\" byte_order=\"LittleEndian\" header_type=\"UInt64\">\n"
         "  <UnstructuredGrid>\n"
      << "    <Piece NumberOfPoints=\"" << nn << "\" NumberOfCells=\"" << types.size() << "\">\n";

  // Point data: restraint bits, temperature, and each load case's vectors.
  std::vector<float> pts, temp;
  // Held as int although declared UInt8 in the file: a stream would print 8-bit values as
  // characters, not as numbers.
  std::vector<int> bc;
  for (std::int64_t i = 0; i < nn; ++i) {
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
  // All cases or none: at 1,000,000 nodes the limit of 67,108,864 lets 67 cases through, while 68
  // leave out every load vector.
  const std::int64_t ncases = m.nlcase * nn > kMaxCaseValues ? 0 : m.nlcase;
  if (ncases < m.nlcase)
    err << "pnmodel: " << m.nlcase << " load cases × " << nn << " nodes are too many to write; load vectors left out\n";
  // The long and short layouts differ in record size, so each stride follows the layout of the
  // model.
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
    std::vector<float> force(static_cast<std::size_t>(nn) * 3, 0.0f), moment(force.size(), 0.0f);
    // Comparing cnt with nfmlc - off avoids a sum that could overflow, and off is known to be
    // within 0..nfmlc by then. With 100 loads, off 90 and cnt 11 fail, as 11 > 10.
    if (off < 0 || cnt < 0 || off > m.nfmlc || cnt > m.nfmlc - off) {
      report("load case " + std::to_string(c + 1) + ": loads " + std::to_string(off + 1) + " to " +
             std::to_string(off + cnt) + " are outside the " + std::to_string(m.nfmlc) + " loads; case left empty");
      // The loop below then does nothing, but the case still gets its two arrays, all zero.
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
      // Only this load is dropped; the others of the case still count.
      if (node < 1 || node > nn) {
        report("load " + std::to_string(k + 1) + " of load case " + std::to_string(c + 1) + ": node " +
               std::to_string(node) + " is outside 1.." + std::to_string(nn) + "; load not written");
        continue;
      }
      const auto at = static_cast<std::size_t>(node - 1) * 3;
      // Loads at the same node add up. Node 3 has its components at 6, 7 and 8.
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
  return 0;
}


// "all" leaves cases without a value and "none" makes it an empty list, so the two stay distinct.
// Ranges are kept in the order given, neither sorted nor merged. After a failure, cases may hold
// the items before the bad one.
bool parse_cases(const std::string& text, std::optional<std::vector<CaseRange>>& cases, std::string& why) {
  if (text == "all") {
    cases.reset();
    return true;
  }
  cases.emplace();
  if (text == "none") return true;
  std::size_t at = 0;
  while (true) {
    // The last item has no comma after it; min turns the npos of find into the end of the text.
    const std::size_t end = std::min(text.find(',', at), text.size());
    const std::string item = text.substr(at, end - at);
    const std::size_t dash = item.find('-');
    auto number = [&](const std::string& t, std::int64_t& v) {
      const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
      // The whole text must be used up, so "5x" fails, as do an empty text, 0 and a number too
      // large for 64 bits.
      return !t.empty() && r.ec == std::errc() && r.ptr == t.data() + t.size() && v >= 1;
    };
    CaseRange r;
    // A single number becomes a range of one. The split is at the first dash: "-5" fails on its
    // empty first part, "5-6-7" on "6-7", and "7-5" on the order.
    const bool ok = dash == std::string::npos ? number(item, r.first) && (r.last = r.first, true)
                                              : number(item.substr(0, dash), r.first) &&
                                                    number(item.substr(dash + 1), r.last) && r.first <= r.last;
    if (!ok) {
      why = "'" + item + "' is not a load case number (from 1) or range of them (as 5-7); give a list as 1,3,5-7, all or none";
      return false;
    }
    cases->push_back(r);
    // A trailing comma does not end here: "1," goes round once more with an empty item, which is
    // refused.
    if (end == text.size()) return true;
    at = end + 1;
  }
}

int vtk_export(MappedInput& in, const VtkOptions& opt, const std::string* target, std::ostream& out,
               std::ostream& err) {
  if (opt.legacy) {
    err << "pnmodel: " << *target << ": the legacy .vtk format is not written; name the output .vtu\n";
    return 2;
  }
  const std::string_view file = in.view();
  const Model m = read_model(file);
  // vtk reads the model again and repeats this check; doing it here as well keeps the target
  // unopened when the model cannot be read.
  if (!m.complete) {
    err << "pnmodel: " << describe(m.faults.front()) << "\n";
    return 1;
  }
  if (!target) return vtk(file, opt, out, err, [&](std::size_t at) { in.passed(at); });
  FdBuf buf(-1);
  if (!buf.open(*target)) {
    err << "pnmodel: cannot create " << *target << ": " << error_text(buf.error()) << "\n";
    return 1;
  }
  std::ostream vtu(&buf);
  const int status = vtk(file, opt, vtu, err, [&](std::size_t at) { in.passed(at); });
  // Buffered output must reach buf before it is closed, so that a late write error shows in the
  // test below.
  vtu.flush();
  if (!buf.close() || !vtu) {
    // EIO stands in when the stream failed but the buffer kept no error number.
    err << "pnmodel: cannot write " << *target << ": " << error_text(buf.error() ? buf.error() : EIO) << "\n";
    if (buf.regular()) std::remove(target->c_str());  // never a device or a pipe
    return 1;
  }
  return status;
}

}  // namespace pngen::inspect
