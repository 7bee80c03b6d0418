// The VTK file writers over one output buffer.
#include "pnmodel/vtk/write.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#if PNMODEL_ZLIB
#include <zlib.h>
#endif

#include "pnmodel/vtk/vtk.h"

namespace pngen::pnmodel {

namespace {

std::size_t scalar_size(Scalar s) {
  switch (s) {
    case Scalar::UInt8: return 1;
    case Scalar::Int32:
    case Scalar::Float32: return 4;
    case Scalar::Int64: return 8;
  }
  return 1;
}

const char* xml_name(Scalar s) {
  switch (s) {
    case Scalar::UInt8: return "UInt8";
    case Scalar::Int32: return "Int32";
    case Scalar::Int64: return "Int64";
    case Scalar::Float32: return "Float32";
  }
  return "?";
}

const char* legacy_name(Scalar s) {
  switch (s) {
    case Scalar::UInt8: return "unsigned_char";
    case Scalar::Int32: return "int";
    case Scalar::Int64: return "vtktypeint64";
    case Scalar::Float32: return "float";
  }
  return "?";
}

/// The one output buffer: everything goes out in blocks of about 1 MiB. The
/// block is not cleared, so that a small grid touches only the pages it fills.
class Writer {
 public:
  explicit Writer(std::ostream& os) : os_(os), buf_(new char[kSize]) {}
  void bytes(const void* p, std::size_t n) {
    if (n == 0) return;  // an empty array's data may be a null pointer
    const auto* c = static_cast<const char*>(p);
    if (n >= kSize) {
      flush();
      os_.write(c, static_cast<std::streamsize>(n));
      return;
    }
    if (n > kSize - used_) flush();
    std::memcpy(buf_.get() + used_, c, n);
    used_ += n;
  }
  void text(std::string_view s) { bytes(s.data(), s.size()); }
  void number(std::uint64_t v) {
    char* p = room(24);
    used_ += static_cast<std::size_t>(std::to_chars(p, p + 24, v).ptr - p);
  }
  /// At least `n` free bytes at the returned place; the caller advances with `advance`.
  char* room(std::size_t n) {
    if (n > kSize - used_) flush();
    return buf_.get() + used_;
  }
  void advance(std::size_t n) { used_ += n; }
  void flush() {
    if (used_) os_.write(buf_.get(), static_cast<std::streamsize>(used_));
    used_ = 0;
  }
  bool finish() {
    flush();
    os_.flush();
    return static_cast<bool>(os_);
  }

 private:
  static constexpr std::size_t kSize = std::size_t{1} << 20;
  std::ostream& os_;
  std::unique_ptr<char[]> buf_;
  std::size_t used_ = 0;
};

/// Copies `count` values of `size` bytes into `out` in the wanted byte order.
void ordered(const void* values, std::size_t count, std::size_t size, bool big_endian, char* out) {
  if (count == 0) return;
  std::memcpy(out, values, count * size);
  if ((std::endian::native == std::endian::big) == big_endian || size == 1) return;
  for (std::size_t i = 0; i < count; ++i) std::reverse(out + i * size, out + (i + 1) * size);
}

/// Bytes as base64 into the writer. Each part (an array, or a compressed
/// array's header and its blocks) is encoded on its own and padded at its end.
class Base64 {
 public:
  explicit Base64(Writer& w) : w_(w) {}
  /// The characters of a part of `n` bytes.
  static std::uint64_t size(std::uint64_t n) { return (n + 2) / 3 * 4; }
  void bytes(const void* p, std::size_t n) {
    const auto* c = static_cast<const unsigned char*>(p);
    while (n > 0 && held_ > 0 && held_ < 3) hold_[held_++] = *c++, --n;
    if (held_ == 3) {
      char* out = w_.room(4);
      encode(hold_, out);
      w_.advance(4);
      held_ = 0;
    }
    constexpr std::size_t kRun = 3 * 4096;
    while (n >= 3) {
      const std::size_t run = std::min(n / 3 * 3, kRun);
      char* out = w_.room(run / 3 * 4);
      for (std::size_t i = 0; i < run; i += 3) encode(c + i, out + i / 3 * 4);
      w_.advance(run / 3 * 4);
      c += run;
      n -= run;
    }
    while (n > 0) hold_[held_++] = *c++, --n;
  }
  /// Ends the part: the last one or two bytes with their padding.
  void finish() {
    if (held_ == 0) return;
    unsigned char last[3] = {hold_[0], held_ > 1 ? hold_[1] : std::uint8_t{0}, 0};
    char out[4];
    encode(last, out);
    if (held_ == 1) out[2] = '=';
    out[3] = '=';
    w_.bytes(out, 4);
    held_ = 0;
  }

 private:
  static void encode(const unsigned char* in, char* out) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const unsigned v = (unsigned{in[0]} << 16) | (unsigned{in[1]} << 8) | in[2];
    out[0] = kDigits[v >> 18];
    out[1] = kDigits[(v >> 12) & 63];
    out[2] = kDigits[(v >> 6) & 63];
    out[3] = kDigits[v & 63];
  }
  Writer& w_;
  unsigned char hold_[3] = {0, 0, 0};
  std::size_t held_ = 0;
};

/// Binary values straight into the writer (or its base64).
template <class Out>
class BinarySink final : public ValueSink {
 public:
  BinarySink(Out& w, Scalar t, bool big_endian) : w_(w), size_(scalar_size(t)), big_(big_endian) {}
  void put(const void* values, std::size_t count) override {
    const bool same = (std::endian::native == std::endian::big) == big_ || size_ == 1;
    if (same) {
      w_.bytes(values, count * size_);
      return;
    }
    const auto* p = static_cast<const char*>(values);
    constexpr std::size_t kChunk = 4096;
    char tmp[kChunk * 8];
    for (std::size_t done = 0; done < count; done += kChunk) {
      const std::size_t n = std::min(kChunk, count - done);
      ordered(p + done * size_, n, size_, big_, tmp);
      w_.bytes(tmp, n * size_);
    }
  }

 private:
  Out& w_;
  std::size_t size_;
  bool big_;
};

/// Text values, `per_line` to a line after `indent`.
class TextSink final : public ValueSink {
 public:
  TextSink(Writer& w, Scalar t, std::size_t per_line, std::string_view indent)
      : w_(w), type_(t), per_line_(per_line), indent_(indent) {}
  void put(const void* values, std::size_t count) override {
    switch (type_) {
      case Scalar::UInt8: return put_as<std::uint8_t>(values, count);
      case Scalar::Int32: return put_as<std::int32_t>(values, count);
      case Scalar::Int64: return put_as<std::int64_t>(values, count);
      case Scalar::Float32: return put_as<float>(values, count);
    }
  }
  void finish() {
    if (col_) w_.text("\n");
  }

 private:
  template <class T>
  void put_as(const void* values, std::size_t count) {
    const auto* p = static_cast<const char*>(values);
    for (std::size_t i = 0; i < count; ++i) {
      T x;
      std::memcpy(&x, p + i * sizeof(T), sizeof(T));
      char* out = w_.room(indent_.size() + 40);
      char* at = out;
      if (col_ == 0) {
        std::memcpy(at, indent_.data(), indent_.size());
        at += indent_.size();
      } else {
        *at++ = ' ';
      }
      at = format(x, at);
      if (++col_ == per_line_) {
        *at++ = '\n';
        col_ = 0;
      }
      w_.advance(static_cast<std::size_t>(at - out));
    }
  }
  static char* format(std::uint8_t x, char* at) { return std::to_chars(at, at + 8, static_cast<unsigned>(x)).ptr; }
  static char* format(std::int32_t x, char* at) { return std::to_chars(at, at + 16, x).ptr; }
  static char* format(std::int64_t x, char* at) { return std::to_chars(at, at + 24, x).ptr; }
  static char* format(float x, char* at) {
    if (x == 0.0f && !std::signbit(x)) {  // most load vector values
      *at = '0';
      return at + 1;
    }
    if (std::isnan(x)) return std::copy_n("nan", 3, at);
    if (std::isinf(x)) return x < 0 ? std::copy_n("-inf", 4, at) : std::copy_n("inf", 3, at);
    return std::to_chars(at, at + 32, x).ptr;  // the shortest text that reads back as the same float
  }
  Writer& w_;
  Scalar type_;
  std::size_t per_line_;
  std::string_view indent_;
  std::size_t col_ = 0;  ///< values on the current line
};

/// Little-endian values compressed in blocks, held until the file's header
/// (which gives every array's offset) is written.
class ZlibSink final : public ValueSink {
 public:
  explicit ZlibSink(Scalar t) : size_(scalar_size(t)) {}
  void put(const void* values, std::size_t count) override {
    const auto* p = static_cast<const char*>(values);
    std::size_t bytes = count * size_;
    while (bytes > 0) {
      const std::size_t n = std::min(bytes, kBlock - block_.size()) / size_ * size_;
      const std::size_t at = block_.size();
      block_.resize(at + n);
      ordered(p, n / size_, size_, false, block_.data() + at);
      p += n;
      bytes -= n;
      if (block_.size() == kBlock) compress_block();
    }
  }
  /// The compressed array: its header (block count, block size, last block
  /// size, each block's compressed size, as UInt64) and its blocks.
  struct Packed {
    std::string head, blocks;
  };
  Packed finish() {
    const std::uint64_t last = block_.size();
    if (!block_.empty()) compress_block();
    std::vector<std::uint64_t> head{sizes_.size(), kBlock, sizes_.empty() ? 0 : (last ? last : kBlock)};
    head.insert(head.end(), sizes_.begin(), sizes_.end());
    Packed out{std::string(head.size() * 8, '\0'), std::move(data_)};
    ordered(head.data(), head.size(), 8, false, out.head.data());
    return out;
  }

 private:
  void compress_block() {
#if PNMODEL_ZLIB
    uLongf n = compressBound(static_cast<uLong>(block_.size()));
    const std::size_t at = data_.size();
    data_.resize(at + n);
    const int rc =
        compress2(reinterpret_cast<Bytef*>(data_.data() + at), &n, reinterpret_cast<const Bytef*>(block_.data()),
                  static_cast<uLong>(block_.size()), Z_BEST_SPEED);
    // zlib's only failure with a buffer of compressBound's size is memory it could not get.
    if (rc != Z_OK) throw std::bad_alloc();
    data_.resize(at + n);
    sizes_.push_back(n);
#endif
    block_.clear();
  }
  static constexpr std::size_t kBlock = std::size_t{1} << 20;
  std::size_t size_;
  std::vector<char> block_;
  std::vector<std::uint64_t> sizes_;
  std::string data_;
};

void fill(const DataArray& a, ValueSink& sink) {
  if (a.fill) a.fill(sink);
}

// ---- VTK XML -----------------------------------------------------------------

/// Every array in file order, as the header lists them.
std::vector<const DataArray*> in_order(const VtkLayout& g) {
  std::vector<const DataArray*> all;
  for (const auto& a : g.field) all.push_back(&a);
  for (const auto& a : g.point_data) all.push_back(&a);
  for (const auto& a : g.cell_data) all.push_back(&a);
  all.push_back(&g.coordinates);
  all.push_back(&g.connectivity);
  all.push_back(&g.offsets);
  all.push_back(&g.types);
  return all;
}

void open_array(Writer& w, const DataArray& a, VtkEncoding enc, bool field, const std::uint64_t* offset) {
  w.text("        <DataArray type=\"");
  w.text(xml_name(a.type));
  w.text("\" Name=\"");
  w.text(a.name);
  w.text("\"");
  if (a.components > 1) {
    w.text(" NumberOfComponents=\"");
    w.number(static_cast<std::uint64_t>(a.components));
    w.text("\"");
  }
  if (field) {
    w.text(" NumberOfTuples=\"");
    w.number(a.values);
    w.text("\"");
  }
  if (enc == VtkEncoding::Ascii) {
    w.text(" format=\"ascii\">\n");
  } else {
    w.text(" format=\"appended\" offset=\"");
    w.number(*offset);
    w.text("\"/>\n");
  }
}

void ascii_values(Writer& w, const DataArray& a) {
  const std::size_t per_line = a.type == Scalar::Float32 ? static_cast<std::size_t>(a.components) : 20;
  TextSink sink(w, a.type, per_line, "          ");
  fill(a, sink);
  sink.finish();
  w.text("        </DataArray>\n");
}

}  // namespace

bool zlib_available() {
#if PNMODEL_ZLIB
  return true;
#else
  return false;
#endif
}

namespace {

/// Where each appended array starts: their sizes are known beforehand for raw data and after
/// compression for zlib (the compressed arrays are kept in `packed`). They are laid out in the
/// reverse of the order in which the document lists them (the last array at offset 0), so that
/// a reader that walks the blocks from the front and looks each one up by its offset among the
/// arrays, rewriting the offsets of those it has found, always finds the array it means: every
/// array found so far stands after every array still to be found.
std::vector<std::uint64_t> appended_offsets(const std::vector<const DataArray*>& all, VtkEncoding enc, bool base64,
                                            std::vector<ZlibSink::Packed>& packed) {
  packed.assign(all.size(), {});
  std::vector<std::uint64_t> offsets(all.size());
  std::uint64_t at = 0;
  for (std::size_t i = all.size(); i-- > 0;) {
    const DataArray* a = all[i];
    offsets[i] = at;
    if (enc == VtkEncoding::Zlib) {
      ZlibSink z(a->type);
      fill(*a, z);
      packed[i] = z.finish();
      at += base64 ? Base64::size(packed[i].head.size()) + Base64::size(packed[i].blocks.size())
                   : packed[i].head.size() + packed[i].blocks.size();
    } else {
      const std::uint64_t bytes = 8 + a->values * scalar_size(a->type);
      at += base64 ? Base64::size(bytes) : bytes;
    }
  }
  return offsets;
}

/// The document up to the appended data: the arrays of each section, by their offsets
/// (their values inline in ascii).
void write_document(Writer& w, const VtkLayout& g, VtkEncoding enc, const std::vector<std::uint64_t>& offsets) {
  w.text(
      "<?xml version=\"1.0\"?>\n<VTKFile type=\"UnstructuredGrid\" version=\"1.0\" byte_order=\"LittleEndian\" "
      "header_type=\"UInt64\"");
  if (enc == VtkEncoding::Zlib) w.text(" compressor=\"vtkZLibDataCompressor\"");
  w.text(">\n  <UnstructuredGrid>\n");
  std::size_t k = 0;
  auto section = [&](const char* tag, const std::vector<DataArray>& arrays, bool field, const char* indent) {
    if (arrays.empty() && field) return;
    w.text(indent), w.text("<"), w.text(tag), w.text(">\n");
    for (const auto& a : arrays) {
      open_array(w, a, enc, field, &offsets[k++]);
      if (enc == VtkEncoding::Ascii) ascii_values(w, a);
    }
    w.text(indent), w.text("</"), w.text(tag), w.text(">\n");
  };
  section("FieldData", g.field, true, "    ");
  w.text("    <Piece NumberOfPoints=\"");
  w.number(g.points);
  w.text("\" NumberOfCells=\"");
  w.number(g.cells);
  w.text("\">\n");
  section("PointData", g.point_data, false, "      ");
  section("CellData", g.cell_data, false, "      ");
  w.text("      <Points>\n");
  open_array(w, g.coordinates, enc, false, &offsets[k++]);
  if (enc == VtkEncoding::Ascii) ascii_values(w, g.coordinates);
  w.text("      </Points>\n      <Cells>\n");
  for (const DataArray* a : {&g.connectivity, &g.offsets, &g.types}) {
    open_array(w, *a, enc, false, &offsets[k++]);
    if (enc == VtkEncoding::Ascii) ascii_values(w, *a);
  }
  w.text("      </Cells>\n    </Piece>\n  </UnstructuredGrid>\n");
}

/// The appended data: each array's header and values, the last array first.
void write_appended(Writer& w, const std::vector<const DataArray*>& all, VtkEncoding enc, bool base64,
                    std::vector<ZlibSink::Packed>& packed) {
  w.text(base64 ? "  <AppendedData encoding=\"base64\">\n   _" : "  <AppendedData encoding=\"raw\">\n   _");
  for (std::size_t i = all.size(); i-- > 0;) {
    if (enc == VtkEncoding::Zlib) {
      // In base64 the header is encoded apart from the blocks, as VTK reads it.
      for (const std::string* part : {&packed[i].head, &packed[i].blocks}) {
        if (base64) {
          Base64 b(w);
          b.bytes(part->data(), part->size());
          b.finish();
        } else {
          w.text(*part);
        }
      }
      packed[i] = {};
      continue;
    }
    const std::uint64_t bytes = all[i]->values * scalar_size(all[i]->type);
    char head[8];
    ordered(&bytes, 1, 8, false, head);
    if (base64) {
      // The header and the values make one part.
      Base64 b(w);
      b.bytes(head, 8);
      BinarySink sink(b, all[i]->type, false);
      fill(*all[i], sink);
      b.finish();
    } else {
      w.bytes(head, 8);
      BinarySink sink(w, all[i]->type, false);
      fill(*all[i], sink);
    }
  }
  w.text("\n  </AppendedData>\n");
}

}  // namespace

bool write_vtu(const VtkLayout& g, VtkEncoding enc, bool base64, std::ostream& out) {
  if (enc == VtkEncoding::Zlib && !zlib_available()) return false;
  Writer w(out);
  const auto all = in_order(g);
  std::vector<ZlibSink::Packed> packed;
  const std::vector<std::uint64_t> offsets = appended_offsets(all, enc, base64, packed);
  write_document(w, g, enc, offsets);
  if (enc != VtkEncoding::Ascii) write_appended(w, all, enc, base64, packed);
  w.text("</VTKFile>\n");
  return w.finish();
}

// ---- legacy .vtk --------------------------------------------------------------

bool write_legacy_vtk(const VtkLayout& g, bool ascii, std::ostream& out) {
  Writer w(out);
  auto values = [&](const DataArray& a) {
    if (ascii) {
      TextSink sink(w, a.type, a.type == Scalar::Float32 ? static_cast<std::size_t>(a.components) : 20, "");
      fill(a, sink);
      sink.finish();
    } else {
      BinarySink sink(w, a.type, true);  // the legacy binary format is big-endian
      fill(a, sink);
      w.text("\n");
    }
  };
  auto field = [&](const char* name, const std::vector<DataArray>& arrays) {
    w.text("FIELD "), w.text(name), w.text(" "), w.number(arrays.size()), w.text("\n");
    for (const auto& a : arrays) {
      w.text(a.name), w.text(" "), w.number(static_cast<std::uint64_t>(a.components)), w.text(" ");
      w.number(a.values / static_cast<std::uint64_t>(a.components)), w.text(" "), w.text(legacy_name(a.type));
      w.text("\n");
      values(a);
    }
  };
  w.text("# vtk DataFile Version 4.2\n");
  std::string title = g.title.substr(0, 255);
  std::replace(title.begin(), title.end(), '\n', ' ');
  w.text(title.empty() ? "pnmodel" : title);
  w.text(ascii ? "\nASCII\n" : "\nBINARY\n");
  w.text("DATASET UNSTRUCTURED_GRID\n");
  if (!g.field.empty()) field("FieldData", g.field);
  w.text("POINTS "), w.number(g.points), w.text(" float\n");
  values(g.coordinates);
  w.text("CELLS "), w.number(g.cells), w.text(" "), w.number(g.legacy_cells.values), w.text("\n");
  values(g.legacy_cells);
  w.text("CELL_TYPES "), w.number(g.cells), w.text("\n");
  DataArray types = g.types;
  types.type = Scalar::Int32;  // the legacy format's cell types are ints
  types.fill = [&g](ValueSink& s) {
    struct Widen final : ValueSink {
      ValueSink& to;
      explicit Widen(ValueSink& t) : to(t) {}
      void put(const void* v, std::size_t n) override {
        const auto* p = static_cast<const std::uint8_t*>(v);
        std::int32_t tmp[4096];
        for (std::size_t i = 0; i < n;) {
          const std::size_t k = std::min<std::size_t>(4096, n - i);
          for (std::size_t j = 0; j < k; ++j) tmp[j] = p[i + j];
          to.put(tmp, k);
          i += k;
        }
      }
    } widen(s);
    fill(g.types, widen);
  };
  values(types);
  if (g.points) {
    w.text("POINT_DATA "), w.number(g.points), w.text("\n");
    field("point_data", g.point_data);
  }
  if (g.cells) {
    w.text("CELL_DATA "), w.number(g.cells), w.text("\n");
    field("cell_data", g.cell_data);
  }
  return w.finish();
}

}  // namespace pngen::pnmodel
