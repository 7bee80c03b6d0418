// info, dump, check, diff and vtk over a model file held in memory.
#include "pnmodel/inspect/inspect.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "model/element_types.h"
#include "model/file_name.h"
#include "pnmodel/write/json.h"
#include "pnmodel/read/model_file.h"
#include "pnmodel/read/record_stream.h"

namespace pngen::inspect {

namespace {

std::string num(float v) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  char buf[32];
  // to_chars writes no terminator, so the string is built from the range up to r.ptr; 32
  // characters hold the shortest form of any float.
  auto r = std::to_chars(buf, buf + sizeof buf, v);  // shortest text that reads back as the same float
  return std::string(buf, r.ptr);
}
// The cast drops the decimals that to_string would give a double: 7.0 becomes "7", not "7.000000".
std::string inum(double v) { return std::to_string(static_cast<long long>(v)); }

// JSON has no nan or infinity, so both become null here, while the text form keeps them as words.
std::string jnum(float v) { return std::isfinite(v) ? num(v) : "null"; }

std::string text_value(const FieldValue& f) {
  using K = FieldValue::Kind;
  // Values are narrowed to float before printing, so that a stored 0.1f reads "0.1" and not the
  // longer digits of its double.
  auto list = [&](bool is_float, const char* open, const char* close) {
    std::string s = open;
    for (std::size_t i = 0; i < f.values.size(); ++i) {
      if (i) s += ", ";
      s += is_float ? num(static_cast<float>(f.values[i])) : inum(f.values[i]);
    }
    return s + close;
  };
  switch (f.kind) {
    case K::Int: return inum(f.values.at(0));
    case K::Float: return num(static_cast<float>(f.values.at(0)));
    case K::Point: return list(true, "(", ")");
    case K::IntArray: return list(false, "[", "]");
    case K::FloatArray: return list(true, "[", "]");
    // Only the field called "text" is quoted and escaped; other text fields are printed bare.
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
    // A point becomes an object with named coordinates, where the text form gives a bracketed
    // list; the field must hold three values, since the indexing is not checked.
    case K::Point:
      return "{\"x\":" + jnum(static_cast<float>(f.values[0])) + ",\"y\":" + jnum(static_cast<float>(f.values[1])) +
             ",\"z\":" + jnum(static_cast<float>(f.values[2])) + "}";
    case K::IntArray: return list(false);
    case K::FloatArray: return list(true);
    case K::Text: return json_string(f.text);
  }
  return "null";
}

/// `load_case`: the load case of a load record (0: none holds it).
std::string dump_line(const RecordRef& r, std::string_view file, bool json, std::int64_t load_case = 0) {
  const auto fields = fields_of(r, file);
  std::string s;
  if (json) {
    s = "{\"offset\":" + std::to_string(r.offset) + ",\"size\":" + std::to_string(r.size) +
        ",\"record\":" + json_string(r.kind->name) + ",\"section\":" + json_string(section_name(r.section));
    // A zero group, array or index leaves its key out.
    if (r.group) s += ",\"group\":" + std::to_string(r.group);
    if (r.array) s += ",\"array\":" + std::to_string(r.array);
    if (r.index) s += ",\"index\":" + std::to_string(r.index);
    // Each record says what it belongs to, so that a filter needs no state.
    if (r.section == Section::Element) s += ",\"element\":" + std::to_string(r.index);
    // A load record carries this key in every case, with null when load_case is 0, so a filter can
    // tell "no case" from "not a load".
    if (r.section == Section::Load) s += ",\"load_case\":" + (load_case ? std::to_string(load_case) : "null");
    s += ",\"where\":" + json_string(where(r)) + ",\"fields\":{";
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i) s += ",";
      s += json_string(fields[i].name) + ":" + json_value(fields[i]);
    }
    return s + "}}";
  }
  char head[96];
  std::snprintf(head, sizeof head, "%8zu  %-18s %-28s", r.offset, r.kind->name, where(r).c_str());
  s = head;
  for (const auto& f : fields) s += " " + f.name + "=" + text_value(f);
  return s;
}

/// Whole-file equality, a block at a time so that the pages can be handed back.
bool same_file(std::string_view a, std::string_view b, const PassedFn& pa, const PassedFn& pb) {
  // Comparing the sizes first also keeps the block reads below within b, as the loop is bounded by
  // a alone.
  if (a.size() != b.size()) return false;
  constexpr std::size_t kChunk = std::size_t{1} << 20;
  for (std::size_t at = 0; at < a.size(); at += kChunk) {
    // The last block is shorter when the size is no multiple of 1 MiB: 2.5 MiB takes two full
    // blocks and one of half a MiB. Two empty files skip the loop and count as equal.
    const std::size_t n = std::min(kChunk, a.size() - at);
    if (std::memcmp(a.data() + at, b.data() + at, n) != 0) return false;
    // The callbacks hear of a block only after it has been compared, because its pages may be
    // handed back then.
    if (pa) pa(at + n);
    if (pb) pb(at + n);
  }
  return true;
}

bool same_bytes(std::string_view a, std::size_t ao, std::string_view b, std::size_t bo, std::size_t n) {
  // Both ranges must lie within their files; diff makes sure that two records have the same size
  // before it asks.
  return std::memcmp(a.data() + ao, b.data() + bo, n) == 0;
}

/// The record callback that only tells `passed` where the walk stands.
RecordFn walk_hook(const PassedFn& passed) {
  if (!passed) return {};
  // The lambda holds a reference, so the PassedFn must outlive the returned callback; the callers
  // here use it within one read_model call while their parameter lives.
  return [&passed](const RecordRef& r) { passed(r.offset); };
}

}  // namespace

// The return value follows m.complete, not the list of faults: a model read to its end gives 0
// even when the structure line names a fault, whereas check gives 1 for any fault.
int info(std::string_view file, const std::string& name, std::ostream& out, const PassedFn& passed) {
  const Model m = read_model(file, walk_hook(passed));
  out << "file        " << name << ", " << file.size() << " bytes\n";
  // Without a header none of the counts below mean anything, so only the first fault is told.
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
    std::snprintf(line, sizeof line, "  %4zu  type %2d  %-42s elements %6ld%s\n", g + 1, static_cast<int>(gi.hdr.type),
                  type_name(gi.hdr.type, gi.npar[4]).c_str(), static_cast<long>(gi.hdr.nele),
                  element_type(gi.hdr.type) && element_type(gi.hdr.type)->links ? " (link records)" : "");
    out << line;
  }
  // A negative group count is raised to 0 before the cast, which would otherwise turn it into a
  // huge number and print this line. With 5 groups in the header and 3 read, it says 2 more.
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
  return m.complete ? 0 : 1;
}

int dump(std::string_view file, bool json, std::ostream& out, std::ostream& err, const PassedFn& passed) {
  // The load records follow the load-case records, case by case: each case's
  // count of loads, summed, tells which case a load belongs to.
  std::vector<std::int64_t> case_ends;
  // A 0-based cursor into case_ends that only moves forward over the whole walk; it is written out
  // 1-based.
  std::size_t load_case = 0;
  const Model m = read_model(file, [&](const RecordRef& r) {
    std::int64_t lc = 0;
    if (json && r.section == Section::LoadCase) {
      std::int64_t number = 0;
      for (const FieldValue& f : fields_of(r, file))
        if (f.name == "number") number = static_cast<std::int64_t>(f.values.at(0));
      // Running totals: cases of 3, 0 and 2 loads give the ends 3, 3 and 5. A negative count adds
      // nothing, so the ends never decrease.
      case_ends.push_back((case_ends.empty() ? 0 : case_ends.back()) + std::max<std::int64_t>(0, number));
    }
    // The case is the first whose end reaches the load's index. With the ends 3, 3 and 5, load 3
    // stays in case 1 and load 4 passes the empty case 2 to land in case 3. This relies on the
    // loads arriving in ascending order after all the load cases.
    if (json && r.section == Section::Load) {
      while (load_case < case_ends.size() && r.index > case_ends[load_case]) ++load_case;
      // A load beyond the last end keeps lc at 0, which dump_line writes as null.
      if (load_case < case_ends.size()) lc = static_cast<std::int64_t>(load_case) + 1;
    }
    out << dump_line(r, file, json, lc) << "\n";
    // Told only after the line is written, since decoding the fields reads the record's bytes.
    if (passed) passed(r.offset);
  });
  if (!m.complete) {
    for (const Fault& f : m.faults) err << "pnmodel: " << describe(f) << "\n";
    return 1;
  }
  return 0;
}

int check(std::string_view file, const std::string& name, std::ostream& out, const PassedFn& passed) {
  const Model m = read_model(file, walk_hook(passed));
  if (m.faults.empty()) {
    out << name << ": sound (" << (m.is_long ? "LONG" : "SHORT") << ", " << file.size() << " bytes)\n";
    return 0;
  }
  out << name << ": fault at " << describe(m.faults.front()) << "\n";
  // The first fault is described in full and the rest are only counted, so three faults give "2
  // more".
  if (m.faults.size() > 1) out << name << ": " << m.faults.size() - 1 << " more fault(s) after it\n";
  return 1;
}

// Works in three passes: whole-file equality, a read of each model to tell which cannot be read to
// its end, then a walk over both record streams in step. Returns 0 only for files that are equal
// byte for byte.
int diff(std::string_view a, std::string_view b, std::ostream& out, const PassedFn& pa, const PassedFn& pb) {
  if (same_file(a, b, pa, pb)) {
    out << "identical\n";
    return 0;
  }
  {
    // The two models live only in this block and are released before the side-by-side walk, which
    // needs just the streams.
    const Model ma = read_model(a, walk_hook(pa)), mb = read_model(b, walk_hook(pb));
    if (!ma.complete) out << "A: cannot be read to its end: " << describe(ma.faults.front()) << "\n";
    if (!mb.complete) out << "B: cannot be read to its end: " << describe(mb.faults.front()) << "\n";
  }
  // Both files walked side by side, record by record.
  RecordStream sa(a), sb(b);
  RecordRef ra, rb;
  std::uint64_t na = 0, nb = 0;
  // differing counts every record that differs; shown counts those with matching layout, and
  // limits how many are detailed.
  std::size_t differing = 0, shown = 0;
  bool parted = false;
  for (;;) {
    // Both streams advance before either result is tested, so a record read from the longer file
    // is counted even though the loop then ends.
    const bool ha = sa.next(ra), hb = sb.next(rb);
    na += ha ? 1 : 0;
    nb += hb ? 1 : 0;
    if (!ha || !hb) break;
    if (pa) pa(ra.offset);
    if (pb) pb(rb.offset);
    const std::uint64_t k = na - 1;
    // Once kind, size or section disagree, later records no longer correspond, so the walk stops.
    // Passing this test also means that ra.size is valid for both sides below.
    if (std::strcmp(ra.kind->name, rb.kind->name) != 0 || ra.size != rb.size || ra.section != rb.section) {
      out << "record " << k + 1 << ": A has " << ra.kind->name << " (" << where(ra) << ") at offset " << ra.offset
          << ", B has " << rb.kind->name << " (" << where(rb) << ") at offset " << rb.offset
          << "; the layouts part here\n";
      ++differing;
      parted = true;
      break;
    }
    if (same_bytes(a, ra.offset, b, rb.offset, ra.size)) continue;
    ++differing;
    // The post-increment lets the first ten through and goes on counting: after 13 differing
    // records shown is 13, and the closing line reports 3 more.
    if (shown++ >= 10) continue;
    out << "record " << k + 1 << ": " << ra.kind->name << " (" << where(ra) << ") at offset " << ra.offset;
    if (rb.offset != ra.offset) out << " / " << rb.offset;
    out << "\n";
    // The scan for the first difference needs no bound, because same_bytes has already found one
    // within these ra.size bytes.
    if (std::strcmp(ra.kind->name, "BYTES") == 0) {
      // Bytes that are no record (trailing bytes, an unknown record): where they first differ.
      std::size_t i = 0;
      while (a[ra.offset + i] == b[rb.offset + i]) ++i;
      char at[96];
      // The casts to unsigned char stop sign extension, so a byte of 0xff prints as "ff" and not
      // "ffffffff".
      std::snprintf(at, sizeof at, "  bytes: first differ at byte %zu of %zu (offset %zu): %02x | %02x\n", i, ra.size,
                    ra.offset + i, static_cast<unsigned char>(a[ra.offset + i]),
                    static_cast<unsigned char>(b[rb.offset + i]));
      out << at;
      continue;
    }
    // Fields are compared by their bytes, not their values: two nans with the same bits are equal,
    // while 0 and -0 differ. Field offsets count from the start of the record.
    const auto fa = fields_of(ra, a), fb = fields_of(rb, b);
    for (std::size_t i = 0; i < fa.size() && i < fb.size(); ++i)
      if (!same_bytes(a, ra.offset + fa[i].offset, b, rb.offset + fb[i].offset, fa[i].size))
        out << "  " << fa[i].name << ": " << text_value(fa[i]) << " | " << text_value(fb[i]) << "\n";
  }
  // Counts what is left of the longer file. With 5 records against 7, the loop ends at na 5 and nb
  // 6, and this adds the seventh.
  if (!parted) {
    while (sa.next(ra)) ++na;
    while (sb.next(rb)) ++nb;
  }
  if (shown > 10) out << "... " << shown - 10 << " more differing records\n";
  // After the layouts part the totals cover only the records walked so far, so they are not
  // compared.
  if (!parted && na != nb) {
    out << "A has " << na << " records, B has " << nb << "\n";
    ++differing;
  }
  // Reached when every pair of records matched and the totals agree, although same_file found the
  // bytes unequal.
  if (differing == 0) out << "the files differ only past the last record that could be read\n";
  return 1;
}

}  // namespace pngen::inspect
