// The model-file reader on arbitrary bytes: info, check, dump, vtk, diff, lint
// and the page's data must end with a message, never a crash, an
// out-of-bounds read or a huge allocation. Each input runs info, check and
// two of the others.
//
// Besides libFuzzer's byte mutations, a mutator that knows the records: it
// walks the input as a model file and sets one field of one record to a
// value that has found faults before (huge and negative counts, NaN, 1e38
// and infinite coordinates, node numbers outside the model), or appends
// bytes after the end record, so that the inputs stay model files that read
// far enough to reach the commands' own work.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string_view>
#include <vector>

#include "model/le.h"
#include "pnmodel/html/html.h"
#include "pnmodel/examine/examine.h"
#include "pnmodel/lint/lint.h"
#include "pnmodel/read/model_file.h"
#include "pnmodel/vtk/vtk.h"

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max_size);

namespace {

namespace insp = pngen::pnmodel;

/// One number field of a record, where it stands in the file.
struct Slot {
  std::size_t at;    ///< file offset of the field
  std::size_t size;  ///< 2 or 4 bytes
  bool real;         ///< an IEEE single, else a whole number
};

/// The number fields of the records of `file`, as far as it can be walked.
std::vector<Slot> slots_of(std::string_view file) {
  std::vector<Slot> slots;
  insp::read_model(file, [&](const insp::RecordRef& r) {
    if (slots.size() > 4096) return;
    for (const insp::FieldValue& f : insp::fields_of(r, file)) {
      const bool real = f.kind == insp::FieldValue::Kind::Float || f.kind == insp::FieldValue::Kind::Point ||
                        f.kind == insp::FieldValue::Kind::FloatArray;
      if (f.kind == insp::FieldValue::Kind::Text) continue;
      const std::size_t n = std::max<std::size_t>(f.values.size(), 1);
      const std::size_t each = f.size / n;
      if (each != 2 && each != 4) continue;
      for (std::size_t k = 0; k < n; ++k) slots.push_back({r.offset + f.offset + k * each, each, real});
    }
  });
  return slots;
}

constexpr float kReals[] = {std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            1e38f,
                            -1e38f,
                            3e38f,
                            std::numeric_limits<float>::denorm_min(),
                            0.0f,
                            -0.0f};
constexpr std::int64_t kWholes[] = {
    0, -1, 1, 2, 0x7fff, 0x8000, 0xffff, 0x10000, 0x7fffffff, -0x7fffffff - 1, 1000000, 65535 * 28, -32768};

}  // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t max_size,
                                               unsigned int seed) {
  std::minstd_rand rng(seed);
  const std::vector<Slot> slots =
      rng() % 4 == 0 ? std::vector<Slot>{} : slots_of({reinterpret_cast<char*>(data), size});
  if (slots.empty()) return LLVMFuzzerMutate(data, size, max_size);
  switch (rng() % 8) {
    case 0: {
      // Bytes after the end record, up to a few times the model.
      const std::size_t extra = std::min<std::size_t>(max_size - size, 1 + rng() % (size * 4 + 16));
      for (std::size_t i = 0; i < extra; ++i) data[size + i] = static_cast<std::uint8_t>(rng());
      return size + extra;
    }
    case 1: return LLVMFuzzerMutate(data, size, max_size);
    default: break;
  }
  // Up to three fields of the model, each to a value that has broken readers before.
  for (unsigned n = 1 + rng() % 3; n > 0; --n) {
    const Slot& s = slots[rng() % slots.size()];
    if (s.at + s.size > size) continue;
    if (s.real) {
      const float v = kReals[rng() % std::size(kReals)];
      std::uint32_t bits;
      std::memcpy(&bits, &v, 4);
      pngen::put_le32(data + s.at, bits);
    } else {
      std::int64_t v = kWholes[rng() % std::size(kWholes)];
      if (rng() % 4 == 0) v += static_cast<std::int64_t>(pngen::get_le32(data + s.at)) + (rng() % 3) - 1;
      if (s.size == 4)
        pngen::put_le32(data + s.at, static_cast<std::uint32_t>(v));
      else
        pngen::put_le16(data + s.at, static_cast<std::uint16_t>(v));
    }
  }
  return size;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view file(reinterpret_cast<const char*>(data), size);
  std::ostringstream out, err;
  insp::info(file, "f", out);
  insp::check(file, "f", out);
  // Two of the commands that do more, chosen by the last byte (the same
  // input always runs the same ones), so that each input costs a fraction of
  // a millisecond and every command still meets every kind of input.
  const unsigned pick = size > 0 ? data[size - 1] : 0;
  for (const unsigned command : {pick % 5, (pick / 5) % 5}) {
    switch (command) {
      case 0: insp::dump(file, size % 2 == 1, out, err); break;
      case 1: {
        insp::VtkOptions opt;
        opt.ascii = size % 3 == 1;
        opt.compress = size % 3 == 2;
        opt.base64 = size % 5 == 3;
        insp::vtk(file, opt, out, err);
        break;
      }
      case 2: insp::diff(file, file.substr(0, size / 2), out); break;
      case 3: insp::lint(file, "f", size % 2 == 0, 3, insp::LintOptions{}, out); break;
      default: {
        // The page's data part alone: the viewer's code is the same on every page.
        insp::HtmlOptions html;
        html.lint = size % 2 == 1;
        html.viewer = false;
        insp::html(file, "f", html, out, err);
      }
    }
  }
  return 0;
}
