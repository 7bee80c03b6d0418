// The model-file walker: the file is read front to back in the order the
// converter writes it, each section sized from the header counts, the group
// layout taken from the element type, and every count checked against the
// bytes that really remain before anything is read.
#include "pnmodel/read/model_file.h"

#include "model/element_types.h"

#include <cstring>
#include <string>
#include <type_traits>
#include <utility>

namespace pngen::pnmodel {

namespace {

// ---- field values ------------------------------------------------------------

template <class T>
void put_value(FieldValue& f, const T& v) {
  // Numbers are widened to double, which holds any float or 32-bit integer exactly. The last
  // branch takes whatever is left and needs a value_type, so a new scalar or struct field type
  // must get its own branch ahead of it.
  if constexpr (std::is_same_v<T, float>) {
    f.kind = FieldValue::Kind::Float;
    f.values = {static_cast<double>(v)};
  } else if constexpr (std::is_same_v<T, fpoint3st>) {
    f.kind = FieldValue::Kind::Point;
    f.values = {static_cast<double>(v.x), static_cast<double>(v.y), static_cast<double>(v.z)};
  } else if constexpr (std::is_integral_v<T>) {
    f.kind = FieldValue::Kind::Int;
    f.values = {static_cast<double>(v)};
  } else {
    using E = typename T::value_type;
    // Elements are appended here, while the other branches assign, so f.values must be empty on
    // entry. An element type other than float counts as integer.
    f.kind = std::is_same_v<E, float> ? FieldValue::Kind::FloatArray : FieldValue::Kind::IntArray;
    for (const auto& e : v) f.values.push_back(static_cast<double>(e));
  }
}

// Decodes the record once and turns each visited field into a FieldValue. The unused size keeps
// the signature equal to title_fields and raw_fields, so that all of them fit the same slot of a
// RecordKind; rec must have wire_size<R>() readable bytes.
template <class R>
std::vector<FieldValue> fields_from(const std::uint8_t* rec, std::size_t) {
  std::vector<FieldValue> out;
  const R r = decode<R>(rec);
  visit_fields(r, [&](const char* name, std::size_t off, const auto& v) {
    FieldValue f;
    f.name = name;
    f.offset = off;
    // The size is the one the field has in the file, looked up by its plain type; decay strips the
    // const and the reference that the visitor's parameter adds.
    f.size = wire<std::decay_t<decltype(v)>>::size;
    put_value(f, v);
    out.push_back(std::move(f));
  });
  return out;
}

// One static object per record type. A RecordRef carries the address of its kind, so kinds must
// outlive the walk and cannot be temporaries.
template <class R>
inline constexpr RecordKind kind_v{record_traits<R>::name, wire_size<R>(), &fields_from<R>};

std::vector<FieldValue> title_fields(const std::uint8_t* rec, std::size_t size) {
  FieldValue f;
  f.name = "text";
  f.size = size;
  f.kind = FieldValue::Kind::Text;
  const auto* c = reinterpret_cast<const char*>(rec);
  // The text stops at the first zero byte or after size bytes, so a title without a terminator is
  // not read past its end. f.size still counts the whole record, zero bytes included.
  f.text.assign(c, strnlen(c, size));
  return {f};
}

// Reads the 8 bytes as two signed 32-bit numbers for both variants, although the walk reads a
// SHORT file's auxiliary len and id as 16-bit numbers.
std::vector<FieldValue> end_fields(const std::uint8_t* rec, std::size_t) {
  FieldValue len{"len", 0, 4, FieldValue::Kind::Int, {static_cast<double>(static_cast<std::int32_t>(get_le32(rec)))},
                 {}};
  FieldValue id{"id", 4, 4, FieldValue::Kind::Int, {static_cast<double>(static_cast<std::int32_t>(get_le32(rec + 4)))},
                {}};
  return {len, id};
}

/// Bytes shown at each end of a run of bytes too long to show whole.
constexpr std::size_t kShownBytes = 1024;

/// The bytes in hex; of a run longer than twice kShownBytes (trailing bytes,
/// an unknown record of any length) the first and the last kShownBytes with
/// the count between them, so that the text stays small whatever the file.
std::vector<FieldValue> raw_fields(const std::uint8_t* rec, std::size_t size) {
  static constexpr char digits[] = "0123456789abcdef";
  FieldValue f;
  f.name = "bytes";
  f.size = size;
  f.kind = FieldValue::Kind::Text;
  // With kShownBytes 1024, 2048 bytes are still shown whole. A run of 3000 is cut: bytes 0 to 1023
  // and 1976 to 2999 appear, and the text between them says that 952 are not shown.
  const bool cut = size > 2 * kShownBytes;
  // Three characters for each shown byte, two digits and a space, plus some room for the sentence
  // in the middle. The reservation is bounded because a cut run counts only its shown ends.
  f.text.reserve(3 * (cut ? 2 * kShownBytes : size) + 64);
  auto hex = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      if (i != from) f.text += ' ';
      f.text += digits[rec[i] >> 4];
      f.text += digits[rec[i] & 15];
    }
  };
  if (!cut) {
    hex(0, size);
  } else {
    // The two ends cannot overlap, since this branch is reached only when size exceeds twice
    // kShownBytes.
    hex(0, kShownBytes);
    f.text += " ... (" + std::to_string(size) + " bytes; the " + std::to_string(size - 2 * kShownBytes) +
              " between the first and the last " + std::to_string(kShownBytes) + " not shown) ... ";
    hex(size - kShownBytes, size);
  }
  return {f};
}

// Size 0 marks a kind without a fixed length. The real length of such a record travels in its
// RecordRef and is what the decoding function needs as its second argument.
constexpr RecordKind title_kind{"TITLE", 0, &title_fields};
constexpr RecordKind end_kind{"END", 8, &end_fields};
constexpr RecordKind raw_kind{"BYTES", 0, &raw_fields};
// The tetrahedra's axis records share the bricks' declaration; named for their own type here.
constexpr RecordKind long_ty38_maxis{"LONG_TY38_MAXIS", wire_size<LONG_TY38_MAXIS>(), &fields_from<LONG_TY38_MAXIS>};
constexpr RecordKind short_ty38_maxis{"SHORT_TY38_MAXIS", wire_size<SHORT_TY38_MAXIS>(),
                                      &fields_from<SHORT_TY38_MAXIS>};

/// Byte offset of the named field inside a record of type R.
template <class R>
std::size_t offset_of(const char* name) {
  // The default-built record serves only to have its fields visited. A name that matches no field
  // leaves 0, the record's start, so field names passed as strings must match the visited names
  // exactly.
  std::size_t at = 0;
  visit_fields(R{}, [&](const char* n, std::size_t off, const auto&) {
    if (std::strcmp(n, name) == 0) at = off;
  });
  return at;
}

// ---- the walk ------------------------------------------------------------

struct Stop {};

// Walks the file once. The section methods run in file order, each starting at pos_ and leaving it
// at the next section; emit and emit_run are what move it. Doubtful values are recorded as faults
// and the walk goes on, while a value that leaves the next position unknown throws Stop. The
// file's bytes and the callback are only referenced, so both must outlive the walker.
class Walker {
 public:
  Walker(std::string_view file, const RecordFn& cb, Runs runs)
      : b_(reinterpret_cast<const std::uint8_t*>(file.data())), n_(file.size()), cb_(cb), runs_(runs) {
    m_.file_size = n_;
  }

  // To be called once, because it moves the model out. A Stop from any depth lands here and keeps
  // what was gathered so far; complete is set only when loads has returned.
  Model run() {
    try {
      header();
      title();
      nodes();
      for (std::int64_t g = 0; g < m_.hdr.ngroups; ++g) group(static_cast<int>(g + 1));
      loads();
      m_.complete = true;
    } catch (const Stop&) {}
    // Faults are not found in file order: the header's lchoff, for one, can be judged only after
    // all groups are passed. The stable sort keeps faults at the same offset in the order they
    // were found.
    std::stable_sort(m_.faults.begin(), m_.faults.end(),
                     [](const Fault& a, const Fault& b) { return a.offset < b.offset; });
    return std::move(m_);
  }

 private:
  const std::uint8_t* b_;
  std::size_t n_;
  const RecordFn& cb_;
  Runs runs_;
  Model m_;
  // Must never pass n_: left() is an unsigned difference and would wrap to a huge number, after
  // which the room checks would let everything through.
  std::size_t pos_ = 0;
  std::int64_t elem_bytes_ = 0;  // element records so far: the part of the file lchoff leaves out

  bool lng() const { return m_.is_long; }
  std::size_t left() const { return n_ - pos_; }

  void fault(std::size_t off, std::string rec, std::string field, std::string msg) {
    // The list is capped at 1000 entries, so a file with a fault in each of a million loads does
    // not fill memory. Later faults are dropped, and the walk itself is not affected.
    if (m_.faults.size() < 1000) m_.faults.push_back({off, std::move(rec), std::move(field), std::move(msg)});
  }
  // Records the reason and unwinds to run. Callers rely on it not returning: the code after a stop
  // uses the value that was just refused.
  [[noreturn]] void stop(std::size_t off, std::string rec, std::string field, std::string msg) {
    fault(off, std::move(rec), std::move(field), std::move(msg));
    throw Stop{};
  }
  /// Ends the walk unless `bytes` more bytes stand at the current position.
  void need(std::int64_t bytes, const char* rec, const char* field, const std::string& what) {
    // The sign is tested first, as a negative count cast to unsigned would look like a very large
    // one. Nothing is consumed here; pos_ stays where the records begin.
    if (bytes < 0 || static_cast<std::uint64_t>(bytes) > left())
      stop(pos_, rec, field,
           what + " take " + std::to_string(bytes) + " bytes from offset " + std::to_string(pos_) + ", but only " +
               std::to_string(left()) + " remain");
  }

  void emit(const RecordKind& k, std::size_t size, Section s, int g = 0, int a = 0, std::int64_t idx = 0) {
    // The callback runs before pos_ moves, so the offset it receives is the record's first byte.
    // An empty callback is allowed, and the walk then only checks and fills the model.
    if (cb_) cb_(RecordRef{pos_, size, &k, s, g, a, idx});
    pos_ += size;
  }
  /// `count` records of `size` bytes from here, whose room the walk has made sure of.
  void emit_run(const RecordKind& k, std::size_t size, std::int64_t count, Section s, int g = 0) {
    // Whole hands over the run as one reference with index 1 and its count, and an empty run gives
    // no call. Otherwise there is one call per record, numbered from 1. Both ways leave pos_ at
    // the same place.
    if (runs_ == Runs::Whole) {
      if (count == 0) return;
      if (cb_) cb_(RecordRef{pos_, size, &k, s, g, 0, 1, count});
      pos_ += size * static_cast<std::size_t>(count);
      return;
    }
    for (std::int64_t i = 0; i < count; ++i) emit(k, size, s, g, 0, i + 1);
  }

  template <class Pair>
  const char* rname() const {
    return lng() ? record_traits<typename Pair::Long>::name : record_traits<typename Pair::Short>::name;
  }
  template <class Pair>
  std::size_t foff(const char* field) const {
    return lng() ? offset_of<typename Pair::Long>(field) : offset_of<typename Pair::Short>(field);
  }
  template <class Pair>
  std::size_t psize() const {
    return lng() ? wire_size<typename Pair::Long>() : wire_size<typename Pair::Short>();
  }
  /// Reads one record of a pair in the file's variant, as its LONG form.
  template <class Pair>
  typename Pair::Long take(Section s, int g = 0, int a = 0, std::int64_t idx = 0) {
    // The test is repeated outside need because calling it builds a string from the record name,
    // which would be wasted on each record that does fit.
    if (psize<Pair>() > left()) need(static_cast<std::int64_t>(psize<Pair>()), rname<Pair>(), "-", rname<Pair>());
    typename Pair::Long l{};
    if (lng()) {
      l = decode<typename Pair::Long>(b_ + pos_);
      emit(kind_v<typename Pair::Long>, wire_size<typename Pair::Long>(), s, g, a, idx);
    } else {
      // The values are widened so that the checks are written once, against LONG fields. The
      // emitted record still has the SHORT kind and size, as that is what stands in the file.
      l = widen<Pair>(decode<typename Pair::Short>(b_ + pos_));
      emit(kind_v<typename Pair::Short>, wire_size<typename Pair::Short>(), s, g, a, idx);
    }
    return l;
  }
  /// Fault in field `field` of the record of pair Pair starting at `at`.
  template <class Pair>
  void field_fault(std::size_t at, const char* field, std::string msg) {
    fault(at + foff<Pair>(field), rname<Pair>(), field, std::move(msg));
  }
  template <class Pair>
  [[noreturn]] void field_stop(std::size_t at, const char* field, std::string msg) {
    stop(at + foff<Pair>(field), rname<Pair>(), field, std::move(msg));
  }
  /// Compares a stored count or offset with the value the layout gives; a
  /// SHORT field holds only the low 16 bits, lchoff-like fields 32.
  template <class Pair>
  void expect(std::size_t at, const char* field, std::int64_t stored, std::int64_t want, int bits,
              const std::string& why) {
    // Only the low bits are compared. With 16 bits a stored -25536 agrees with a wanted 40000,
    // since both have the same low half. The case of 64 is separate because shifting a 64-bit
    // value by 64 is undefined.
    const std::uint64_t mask = bits >= 64 ? ~0ull : (1ull << bits) - 1;
    if ((static_cast<std::uint64_t>(stored) & mask) != (static_cast<std::uint64_t>(want) & mask))
      field_fault<Pair>(
          at, field,
          std::string(field) + " is " + std::to_string(stored) + ", but " + why + " " + std::to_string(want));
  }
  int width() const { return lng() ? 32 : 16; }

  void header() {
    if (n_ < 4) stop(0, "MAIN_HDR", "len", "file of " + std::to_string(n_) + " bytes is too short for a main header");
    // Both numbers are read as 16 bits at offsets 0 and 2 before the variant is known. is_long has
    // to be settled from them first, because take and each size lookup below depend on it.
    const auto len = static_cast<std::int16_t>(get_le16(b_));
    const auto version = static_cast<std::int16_t>(get_le16(b_ + 2));
    // The version decides when it is recognised, and a wrong len is then only a fault. A file
    // starting 64/20 is SHORT; 80/-20 is walked as LONG with len reported.
    if (version == 20 || version == -20) {
      m_.is_long = version == -20;
      const int want = static_cast<int>(variant_size<MAIN_HDR_pair>(m_.is_long));
      if (len != want)
        fault(0, m_.is_long ? "LONG_MAIN_HDR" : "SHORT_MAIN_HDR", "len",
              "len is " + std::to_string(len) + ", but version " + std::to_string(version) + " marks a header of " +
                  std::to_string(want) + " bytes");
    } else if (len == static_cast<int>(wire_size<SHORT_MAIN_HDR>()) ||
               len == static_cast<int>(wire_size<LONG_MAIN_HDR>())) {
      // The version is unknown here, so the length decides instead: 84 with version 7 is walked as
      // LONG, and the version is reported.
      m_.is_long = len == static_cast<int>(wire_size<LONG_MAIN_HDR>());
      fault(2, m_.is_long ? "LONG_MAIN_HDR" : "SHORT_MAIN_HDR", "version",
            "version is " + std::to_string(version) + ", but len " + std::to_string(len) + " wants " +
                (m_.is_long ? "-20" : "20"));
    } else {
      stop(0, "MAIN_HDR", "len",
           "not a model file: len " + std::to_string(len) + " and version " + std::to_string(version) +
               " (SHORT files start with 64/20, LONG files with 84/-20)");
    }
    m_.hdr = take<MAIN_HDR_pair>(Section::Header);
    m_.has_header = true;
    const LONG_MAIN_HDR& h = m_.hdr;
    // 64 bits means the whole value is compared, for fields where a truncated number is not
    // acceptable even in a SHORT file.
    expect<MAIN_HDR_pair>(0, "ghlen", h.ghlen, static_cast<std::int64_t>(psize<FGROUP_HDR_pair>()), 64,
                          "the variant's group header size is");
    if (h.nad != 0) field_fault<MAIN_HDR_pair>(0, "nad", "nad is " + std::to_string(h.nad) + ", expected 0");
    if (h.nrsc != 0) field_fault<MAIN_HDR_pair>(0, "nrsc", "nrsc is " + std::to_string(h.nrsc) + ", expected 0");
    if (h.runid != 0) field_fault<MAIN_HDR_pair>(0, "runid", "runid is " + std::to_string(h.runid) + ", expected 0");
    if (h.ndyn == 1)
      expect<MAIN_HDR_pair>(0, "nlcase", h.nlcase, 2, 64, "an analysis with ndyn 1 has load cases:");
    else
      expect<MAIN_HDR_pair>(0, "nlcase", h.nlcase, h.ll, 64, "the header's ll is");
    // Bits above the lowest two are refused, and the second bit must be set exactly when ndyn is
    // 1. So ndyn 1 accepts flaux 2 or 3, and other values of ndyn accept 0 or 1.
    if ((h.flaux & ~3) != 0 || ((h.flaux & 2) != 0) != (h.ndyn == 1))
      field_fault<MAIN_HDR_pair>(
          0, "flaux",
          "flaux is " + std::to_string(h.flaux) + ", but ndyn " + std::to_string(h.ndyn) +
              (h.ndyn == 1 ? " needs bit 2 (modal control record)" : " allows only bit 1 (centrifugal record)"));
  }

  void title() {
    const std::int64_t txtlen = m_.hdr.txtlen;
    const std::size_t at = foff<MAIN_HDR_pair>("txtlen");
    if (txtlen < 0) field_stop<MAIN_HDR_pair>(0, "txtlen", "txtlen is negative: " + std::to_string(txtlen));
    if (txtlen == 0) field_fault<MAIN_HDR_pair>(0, "txtlen", "txtlen is 0: the title has no terminating zero byte");
    // A negative txtlen has already stopped the walk, so the cast keeps the value. The title is
    // checked by hand instead of through need, so that the fault points at the header's txtlen and
    // not at the title.
    if (static_cast<std::uint64_t>(txtlen) > left())
      stop(at, rname<MAIN_HDR_pair>(), "txtlen",
           "txtlen " + std::to_string(txtlen) + " runs past the end of the file (" + std::to_string(left()) +
               " bytes after the header)");
    const auto* c = reinterpret_cast<const char*>(b_ + pos_);
    m_.title.assign(c, strnlen(c, static_cast<std::size_t>(txtlen)));
    // Only the last byte must be zero; earlier zero bytes merely end the text sooner. With txtlen
    // 6 the byte at pos_ + 5 is looked at, and the txtlen > 0 test keeps an empty title from
    // looking at the byte before it.
    if (txtlen > 0 && b_[pos_ + static_cast<std::size_t>(txtlen) - 1] != 0)
      fault(pos_ + static_cast<std::size_t>(txtlen) - 1, "TITLE", "text",
            "the title of txtlen " + std::to_string(txtlen) + " bytes does not end with a zero byte");
    emit(title_kind, static_cast<std::size_t>(txtlen), Section::Title);
  }

  void nodes() {
    m_.snodes_offset = pos_;
    const std::int64_t ns = m_.hdr.nsnodes, nn = m_.hdr.nnodes;
    if (ns < 0) field_stop<MAIN_HDR_pair>(0, "nsnodes", "nsnodes is negative: " + std::to_string(ns));
    if (nn < 0) field_stop<MAIN_HDR_pair>(0, "nnodes", "nnodes is negative: " + std::to_string(nn));
    const auto ssize = static_cast<std::int64_t>(psize<SPECIAL_NODE_pair>());
    // The whole run is checked at once, which is what lets emit_run move on without a check per
    // record.
    need(ns * ssize, rname<SPECIAL_NODE_pair>(), "nsnodes",
         "nsnodes = " + std::to_string(ns) + ": the special-node records");
    if (lng())
      emit_run(kind_v<LONG_SPECIAL_NODE>, wire_size<LONG_SPECIAL_NODE>(), ns, Section::SpecialNode);
    else
      emit_run(kind_v<SHORT_SPECIAL_NODE>, wire_size<SHORT_SPECIAL_NODE>(), ns, Section::SpecialNode);
    // Set only after the records are passed, so that a walk stopped by need does not leave a count
    // in the model for records the file does not hold.
    m_.nsnodes = ns;
    m_.nodes_offset = pos_;
    need(nn * static_cast<std::int64_t>(wire_size<fnodest>()), "fnodest", "nnodes",
         "nnodes = " + std::to_string(nn) + ": the node records");
    emit_run(kind_v<fnodest>, wire_size<fnodest>(), nn, Section::Node);
    // Later the loads' node numbers are checked against the header's nnodes, which by then is
    // known to match records that are really there.
    m_.nnodes = nn;
  }

  /// One element group: its header, factor record, array headers, arrays
  /// and element records, each checked against the element type's row.
  void group(int g) {
    GroupInfo gi;
    gi.offset = pos_;
    const std::string label = "group " + std::to_string(g);
    need(static_cast<std::int64_t>(psize<FGROUP_HDR_pair>()), rname<FGROUP_HDR_pair>(), "-",
         label + " header (ngroups = " + std::to_string(m_.hdr.ngroups) + ")");
    gi.hdr = take<FGROUP_HDR_pair>(Section::GroupHeader, g);
    const ElementType* row = element_type(gi.hdr.type);
    // Without a row, neither the factor record, the number of arrays nor the element size is
    // known, so the next group cannot be found and the walk has to end.
    if (!row)
      field_stop<FGROUP_HDR_pair>(gi.offset, "type", label + ": unknown element type " + std::to_string(gi.hdr.type));
    // The order of these calls is the order in the file: factor record, all array headers, then
    // the arrays themselves, then the elements. Each call starts where the one before left pos_.
    factors(g, *row, gi);
    const Arrays arrays = array_headers(g, label, *row, gi);
    for (int a = 0; a < row->narray; ++a)
      table(g, a + 1, row->arrays[static_cast<std::size_t>(a)].item, arrays.hdr[a], arrays.at[a]);
    elements(g, label, *row, gi);
    // Added last, so groups holds only those walked to their end; a group that stops the walk
    // shows up in the faults alone.
    m_.groups.push_back(gi);
  }

  /// The group's factor record: its size, and the control card it repeats.
  void factors(int g, const ElementType& ti, GroupInfo& gi) {
    const LONG_FGROUP_HDR& h = gi.hdr;
    const bool thermal = ti.factor == FactorRecord::Thermal;
    const std::size_t fixlen = factor_record_size(ti.factor, lng());
    expect<FGROUP_HDR_pair>(gi.offset, "fixlen", h.fixlen, static_cast<std::int64_t>(fixlen), 64,
                            "the factor record of type " + std::to_string(h.type) + " takes");
    // Kept because take moves pos_ past the record, while the faults below must name offsets
    // inside it.
    const std::size_t fat = pos_;
    std::int16_t flags = 0;
    if (thermal) {
      const LONG_TELFACTOR f = take<TELFACTOR_pair>(Section::Factors, g);
      gi.npar = f.npar;
      flags = f.flags;
    } else {
      const LONG_ELFACTOR f = take<ELFACTOR_pair>(Section::Factors, g);
      gi.npar = f.npar;
      flags = f.flags;
    }
    auto factor_fault = [&](const char* field, std::string msg) {
      if (thermal)
        field_fault<TELFACTOR_pair>(fat, field, std::move(msg));
      else
        field_fault<ELFACTOR_pair>(fat, field, std::move(msg));
    };
    // Compared as 16-bit numbers, so that the sign or high half of a wider field makes no
    // difference.
    if (static_cast<std::int16_t>(gi.npar[0]) != static_cast<std::int16_t>(h.type))
      factor_fault("npar", "npar[0] is " + std::to_string(gi.npar[0]) + ", but the group header's type is " +
                               std::to_string(h.type));
    // A rigid element group's header counts its link records, not its elements.
    if (!ti.links && static_cast<std::uint16_t>(gi.npar[1]) != static_cast<std::uint16_t>(h.nele))
      factor_fault("npar", "npar[1] is " + std::to_string(gi.npar[1]) + ", but the group header's nele is " +
                               std::to_string(h.nele));
    // For types marked flags_subtype, the flags must repeat npar[4] cut to 16 bits; for the others
    // they must be 0.
    const std::int16_t want_flags = ti.flags_subtype ? static_cast<std::int16_t>(gi.npar[4]) : 0;
    if (flags != want_flags)
      factor_fault("flags", "flags is " + std::to_string(flags) + ", expected " + std::to_string(want_flags));
  }

  /// The array headers of a group, with where each stands.
  struct Arrays {
    // Four slots are all there is, so an element type's narray must not exceed 4; the loops over
    // it do not check.
    std::array<LONG_FARRAY_HDR, 4> hdr{};
    std::array<std::size_t, 4> at{};
  };
  Arrays array_headers(int g, const std::string& label, const ElementType& ti, const GroupInfo& gi) {
    const LONG_FGROUP_HDR& h = gi.hdr;
    // A different count in the header is only reported. The walk goes on with the count from the
    // element type's row, which is what the loops here and in group use.
    expect<FGROUP_HDR_pair>(gi.offset, "narray", h.narray, ti.narray, 64,
                            "a group of type " + std::to_string(h.type) + " has array headers:");
    expect<FGROUP_HDR_pair>(gi.offset, "arrayoff", h.arrayoff, static_cast<std::int64_t>(pos_ - gi.offset), width(),
                            "the first array header is at group offset");
    const std::size_t ahsize = psize<FARRAY_HDR_pair>();
    need(static_cast<std::int64_t>(ti.narray * ahsize), rname<FARRAY_HDR_pair>(), "-",
         label + ": " + std::to_string(ti.narray) + " array headers");
    Arrays arr;
    for (int a = 0; a < ti.narray; ++a) {
      // The position is remembered since the header's nitems and nbytes are judged later, in
      // table, when pos_ already stands at the array's items.
      arr.at[a] = pos_;
      arr.hdr[a] = take<FARRAY_HDR_pair>(Section::ArrayHeader, g, a + 1);
    }
    return arr;
  }

  /// The group's element records: where they start, their size and node count.
  void elements(int g, const std::string& label, const ElementType& ti, GroupInfo& gi) {
    const LONG_FGROUP_HDR& h = gi.hdr;
    const std::size_t at = gi.offset;
    expect<FGROUP_HDR_pair>(at, "propoff", h.propoff, static_cast<std::int64_t>(pos_ - at), width(),
                            "the element records start at group offset");
    // The records are stepped over by the size the type gives, not by the stored proplen. A wrong
    // proplen is thus a fault, but does not throw the walk off.
    const std::size_t esize = element_record_size(ti.element, lng());
    expect<FGROUP_HDR_pair>(at, "proplen", h.proplen, static_cast<std::int64_t>(esize), 64,
                            "an element record of type " + std::to_string(h.type) + " takes");
    expect<FGROUP_HDR_pair>(at, "numnode", h.numnode, ti.numnode, 64,
                            "an element of type " + std::to_string(h.type) + " has nodes:");
    gi.elem_offset = pos_;
    gi.elem_size = esize;
    // A type without element records ends here, before nele is used, and leaves elem_count
    // untouched.
    if (esize == 0) return;
    if (h.nele < 0) field_stop<FGROUP_HDR_pair>(at, "nele", label + ": nele is negative: " + std::to_string(h.nele));
    need(static_cast<std::int64_t>(h.nele) * static_cast<std::int64_t>(esize), rname<FGROUP_HDR_pair>(), "nele",
         label + ": nele × proplen = " + std::to_string(h.nele) + " × " + std::to_string(esize) +
             " element record bytes");
    // Turns the run-time record kind into a compile-time type: the tag carries the pair, from
    // which the file's variant picks the Long or the Short record.
    with_element_record(ti.element, [&](auto tag) {
      using P = typename decltype(tag)::type;
      if (lng())
        emit_run(kind_v<typename P::Long>, wire_size<typename P::Long>(), h.nele, Section::Element, g);
      else
        emit_run(kind_v<typename P::Short>, wire_size<typename P::Short>(), h.nele, Section::Element, g);
    });
    gi.elem_count = h.nele;
    // Summed over the groups for loads, which subtracts it from the position to check lchoff.
    elem_bytes_ += static_cast<std::int64_t>(h.nele) * static_cast<std::int64_t>(esize);
  }

  void table(int g, int a, ItemRecord tab, const LONG_FARRAY_HDR& ah, std::size_t ah_at) {
    const std::string label = "group " + std::to_string(g) + " array " + std::to_string(a);
    if (ah.nitems < 0) field_stop<FARRAY_HDR_pair>(ah_at, "nitems", label + ": nitems is negative");
    if (ah.nbytes < 0) field_stop<FARRAY_HDR_pair>(ah_at, "nbytes", label + ": nbytes is negative");
    // Items, unlike elements, are stepped over by the stored nbytes. When that disagrees with the
    // type's own size, the items are still passed, but as raw bytes.
    const std::int64_t want = item_size(tab, lng());
    bool fits = ah.nbytes == want;
    // A laminate has no fixed size: a head and then whole layer records must fill it. By 6 + 10 ×
    // layers, nbytes 36 fits with 3 layers and 37 does not. The lower bound comes first, so that a
    // size below the head is refused before the remainder is taken.
    if (tab == ItemRecord::Laminate)
      fits = ah.nbytes >= static_cast<std::int64_t>(wire_size<TY15_LAMH>()) &&
             (ah.nbytes - static_cast<std::int64_t>(wire_size<TY15_LAMH>())) %
                     static_cast<std::int64_t>(wire_size<TY15_LAMREC>()) ==
                 0;
    if (!fits) {
      field_fault<FARRAY_HDR_pair>(
          ah_at, "nbytes",
          label + ": nbytes is " + std::to_string(ah.nbytes) + ", but its records take " +
              (tab == ItemRecord::Laminate ? std::string("6 + 10 × layers") : std::to_string(want)));
    }
    if (tab == ItemRecord::Empty && ah.nitems != 0)
      field_fault<FARRAY_HDR_pair>(ah_at, "nitems",
                                   label + ": nitems is " + std::to_string(ah.nitems) + ", expected 0");
    const std::int64_t total = static_cast<std::int64_t>(ah.nitems) * ah.nbytes;
    // Checks all items together. Both factors are known not to be negative, and they were widened
    // to 64 bits before being multiplied.
    need(total, rname<FARRAY_HDR_pair>(), "nitems",
         label + ": nitems × nbytes = " + std::to_string(ah.nitems) + " × " + std::to_string(ah.nbytes));
    // With nbytes 0 the room check passes whatever nitems says, so the loop could otherwise run
    // through a huge count without moving in the file.
    if (ah.nbytes == 0) return;
    const auto nb = static_cast<std::size_t>(ah.nbytes);
    for (std::int64_t i = 0; i < ah.nitems; ++i) {
      const std::int64_t idx = i + 1;
      if (!fits) {
        emit(raw_kind, nb, Section::Table, g, a, idx);
      } else if (tab == ItemRecord::TY38_MAXIS) {
        // Both sides are static objects of the same type, so the choice refers to one of them and
        // makes no copy; emit stores its address.
        emit(lng() ? long_ty38_maxis : short_ty38_maxis, nb, Section::Table, g, a, idx);
      } else if (tab == ItemRecord::TY39_MAXIS) {
        // This record has a SHORT and a LONG form, so take picks the one for the file. The decoded
        // value is not needed and is dropped.
        take<TY39_MAXIS_pair>(Section::Table, g, a, idx);
      } else if (tab == ItemRecord::Laminate) {
        // One laminate gives several records, the head and then each layer, all with the item's
        // index, so a receiver can tell which layers belong together.
        emit(kind_v<TY15_LAMH>, wire_size<TY15_LAMH>(), Section::Table, g, a, idx);
        for (std::size_t k = 0; k < (nb - wire_size<TY15_LAMH>()) / wire_size<TY15_LAMREC>(); ++k)
          emit(kind_v<TY15_LAMREC>, wire_size<TY15_LAMREC>(), Section::Table, g, a, idx);
      } else {
        with_item_record(tab, [&](auto tag) {
          using R = typename decltype(tag)::type;
          emit(kind_v<R>, wire_size<R>(), Section::Table, g, a, idx);
        });
      }
    }
  }

  void loads() {
    const LONG_MAIN_HDR& h = m_.hdr;
    // Everything before the load section except the element records.
    const std::int64_t front = static_cast<std::int64_t>(pos_) - elem_bytes_;
    // With the load section at offset 10000 and 6000 bytes of element records before it, lchoff
    // should be 4000. This must run before any load record moves pos_.
    expect<MAIN_HDR_pair>(0, "lchoff", h.lchoff, front, 32,
                          "the file up to the load section, element records left out, takes");

    m_.lcase_offset = pos_;
    if (h.nlcase < 0) field_stop<MAIN_HDR_pair>(0, "nlcase", "nlcase is negative: " + std::to_string(h.nlcase));
    const auto csize = static_cast<std::int64_t>(psize<FLCASE_pair>());
    need(h.nlcase * csize, rname<FLCASE_pair>(), "nlcase",
         "nlcase = " + std::to_string(h.nlcase) + ": the load-case records");
    std::int64_t sum = 0;
    for (std::int64_t c = 0; c < h.nlcase; ++c) {
      const std::size_t at = pos_;
      const LONG_FLCASE lc = take<FLCASE_pair>(Section::LoadCase, 0, 0, c + 1);
      // Each case's offset is the number of loads in the cases before it. Cases with 3, 0 and 5
      // loads have offsets 0, 3 and 3, and nfmlc should then be 8.
      expect<FLCASE_pair>(at, "offset", lc.offset, sum, width(), "the loads of the lower load cases number");
      if (lc.number < 0)
        field_fault<FLCASE_pair>(at, "number", "load case " + std::to_string(c + 1) + ": number is negative");
      if (lc.flags != 0)
        field_fault<FLCASE_pair>(
            at, "flags",
            "load case " + std::to_string(c + 1) + ": flags is " + std::to_string(lc.flags) + ", expected 0");
      sum += lc.number;
    }
    m_.nlcase = h.nlcase;
    // A disagreement is only reported: the load records below are counted by nfmlc, not by this
    // sum.
    expect<MAIN_HDR_pair>(0, "nfmlc", h.nfmlc, sum, width(), "the load-case records hold loads:");

    m_.lcfm_offset = pos_;
    if (h.nfmlc < 0) field_stop<MAIN_HDR_pair>(0, "nfmlc", "nfmlc is negative: " + std::to_string(h.nfmlc));
    const auto lsize = static_cast<std::int64_t>(psize<LCFM_pair>());
    need(h.nfmlc * lsize, rname<LCFM_pair>(), "nfmlc", "nfmlc = " + std::to_string(h.nfmlc) + ": the load records");
    for (std::int64_t k = 0; k < h.nfmlc; ++k) {
      const std::size_t at = pos_;
      const LONG_LCFM l = take<LCFM_pair>(Section::Load, 0, 0, k + 1);
      // Node numbers start at 1. One outside the range is a fault of that load alone, as the size
      // of the record does not depend on it.
      if (l.node < 1 || l.node > h.nnodes)
        field_fault<LCFM_pair>(at, "node",
                               "load " + std::to_string(k + 1) + ": node " + std::to_string(l.node) +
                                   " is outside 1.." + std::to_string(h.nnodes));
    }
    m_.nfmlc = h.nfmlc;
    aux();
  }

  void aux() {
    const LONG_MAIN_HDR& h = m_.hdr;
    const std::size_t idw = lng() ? 4 : 2;  // width of an auxiliary record's len and id
    for (;;) {
      // Eight bytes are asked for on each round, enough for the len and id of either variant and
      // for the end record, so the reads below need no check of their own.
      if (left() < 8)
        stop(pos_, "END", "-", "the file ends at offset " + std::to_string(n_) + " without its 8-byte end record");
      const std::int64_t len =
          lng() ? static_cast<std::int32_t>(get_le32(b_ + pos_)) : static_cast<std::int16_t>(get_le16(b_ + pos_));
      const std::int64_t id = lng() ? static_cast<std::int32_t>(get_le32(b_ + pos_ + idw))
                                    : static_cast<std::int16_t>(get_le16(b_ + pos_ + idw));
      // Both must be zero to end the loop. The end record is not consumed here; it is checked and
      // emitted after the loop.
      if (len == 0 && id == 0) break;
      const std::size_t at = pos_;
      if (id == 1) {
        // The centrifugal record has to come first and only once, so either kind seen earlier
        // makes it a fault.
        if (m_.has_centrif || m_.has_mode)
          field_fault<AUX_CENTRIF_pair>(at, "id", "a centrifugal record stands after another auxiliary record");
        if (!(h.flaux & 1))
          field_fault<AUX_CENTRIF_pair>(at, "id", "a centrifugal record, but the header's flaux has no bit 1");
        // The stored len is checked but not used to move on: take passes the record by its known
        // size, and stops the walk when that many bytes do not remain.
        expect<AUX_CENTRIF_pair>(at, "len", len, static_cast<std::int64_t>(psize<AUX_CENTRIF_pair>()), 64,
                                 "the centrifugal record takes");
        m_.has_centrif = true;
        m_.centrif_offset = at;
        take<AUX_CENTRIF_pair>(Section::Aux);
      } else if (id == 2) {
        if (m_.has_mode) field_fault<AUX_MODE_pair>(at, "id", "a second modal control record");
        if (!(h.flaux & 2))
          field_fault<AUX_MODE_pair>(at, "id", "a modal control record, but the header's flaux has no bit 2");
        expect<AUX_MODE_pair>(at, "len", len, static_cast<std::int64_t>(psize<AUX_MODE_pair>()), 64,
                              "the modal control record takes");
        m_.has_mode = true;
        m_.mode_offset = at;
        take<AUX_MODE_pair>(Section::Aux);
      } else {
        const char* rec = lng() ? "LONG_AUX" : "SHORT_AUX";
        fault(at + idw, rec, "id", "auxiliary record of unknown id " + std::to_string(id));
        // An unknown record can be passed only by its own len, which must cover at least len and
        // id, 4 bytes in a SHORT file and 8 in a LONG one. A smaller value, such as 0 with id 7,
        // might leave the loop in place for ever.
        if (len < static_cast<std::int64_t>(2 * idw) || static_cast<std::uint64_t>(len) > left())
          stop(at, rec, "len", "auxiliary record len " + std::to_string(len) + " cannot be skipped");
        emit(raw_kind, static_cast<std::size_t>(len), Section::Aux);
      }
    }
    const std::size_t at = pos_;
    bool zero = true;
    // In a SHORT file the loop has seen only the first 4 of these bytes as zero, so the other 4
    // are tested here. They are within the file, as the last round made sure of 8.
    for (std::size_t i = 0; i < 8; ++i) zero = zero && b_[pos_ + i] == 0;
    if (!zero) fault(at, "END", "id", "the end record is not 8 zero bytes");
    emit(end_kind, 8, Section::End);
    // The opposite case, a record without its bit, is reported in the loop. A missing record can
    // be known only now that the end is reached.
    if ((h.flaux & 1) && !m_.has_centrif)
      field_fault<MAIN_HDR_pair>(0, "flaux", "flaux has bit 1, but the load section has no centrifugal record");
    if ((h.flaux & 2) && !m_.has_mode)
      field_fault<MAIN_HDR_pair>(0, "flaux", "flaux has bit 2, but the load section has no modal control record");
    if (pos_ < n_) {
      fault(pos_, "END", "-",
            std::to_string(n_ - pos_) + " trailing bytes after the end record at offset " + std::to_string(at));
      // What is left becomes one raw record, so the callback is told of the bytes up to the end of
      // the file. The walk still counts as complete, with the fault beside it.
      emit(raw_kind, n_ - pos_, Section::Trailing);
    }
  }
};

}  // namespace

// The walker is used for this one call and holds references to the file's bytes and the callback
// only that long. Problems in the file are returned in the model's faults, not thrown; an
// exception from the callback does pass through, as run catches nothing but Stop.
Model read_model(std::string_view file, const RecordFn& on_record, Runs runs) {
  return Walker(file, on_record, runs).run();
}

}  // namespace pngen::pnmodel
