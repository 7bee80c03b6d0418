// The text and JSON of a record's fields.
#include "pnmodel/examine/fields.h"

#include <charconv>
#include <cmath>

namespace pngen::pnmodel {

namespace {

/// The shortest text that reads back as the same float.
std::string num(float v) {
  // Handled before to_chars, which can write a sign on a NaN.
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  char buf[32];
  // Without a format or precision, to_chars picks the fewest digits that round-trip: 0.1f gives
  // "0.1". It writes no terminating null, so the string is cut at r.ptr.
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}
// Field values are held as doubles; without the cast, to_string would write 3 as "3.000000".
std::string inum(double v) { return std::to_string(static_cast<long long>(v)); }

}  // namespace

std::string text_value(const FieldValue& f) {
  using K = FieldValue::Kind;
  // An empty array comes out as the bare brackets, "[]".
  auto list = [&](bool is_float, const char* open, const char* close) {
    std::string s = open;
    for (std::size_t i = 0; i < f.values.size(); ++i) {
      if (i) s += ", ";
      s += is_float ? num(static_cast<float>(f.values[i])) : inum(f.values[i]);
    }
    return s + close;
  };
  switch (f.kind) {
    // A scalar field must hold a value: at(0) throws on an empty list.
    case K::Int: return inum(f.values.at(0));
    case K::Float: return num(static_cast<float>(f.values.at(0)));
    case K::Point: return list(true, "(", ")");
    case K::IntArray: return list(false, "[", "]");
    case K::FloatArray: return list(true, "[", "]");
    case K::Text: return f.name == "text" ? json_string(f.text) : f.text;
  }
  return "";
}

// Writes the value alone; inside an object the caller writes the key first, as dump does.
void json_value(JsonWriter& w, const FieldValue& f) {
  using K = FieldValue::Kind;
  auto list = [&](bool is_float) {
    w.array();
    for (const double v : f.values) {
      if (is_float)
        w.value(static_cast<float>(v));
      else
        w.value(static_cast<long long>(v));
    }
    w.end();
  };
  switch (f.kind) {
    case K::Int: w.value(static_cast<long long>(f.values.at(0))); return;
    case K::Float: w.value(static_cast<float>(f.values.at(0))); return;
    case K::Point:
      // A point must hold three values, since these reads are unchecked.
      w.object()
          .field("x", static_cast<float>(f.values[0]))
          .field("y", static_cast<float>(f.values[1]))
          .field("z", static_cast<float>(f.values[2]))
          .end();
      return;
    case K::IntArray: return list(false);
    case K::FloatArray: return list(true);
    case K::Text: w.value(f.text); return;
  }
}

// The callback keeps a reference to `passed`, so it must not outlive it. An empty `passed` gives
// an empty callback.
RecordFn walk_hook(const PassedFn& passed) {
  if (!passed) return {};
  return [&passed](const RecordRef& r) { passed(r.offset); };
}

}  // namespace pngen::pnmodel
