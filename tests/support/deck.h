// Building input decks in tests: column-bound fields, control cards, factor
// cards and decks joined from their lines.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>

namespace pngen::test {

/// `text` at the right end of a field of `w` columns (a longer text is kept whole).
inline std::string col(const std::string& text, std::size_t w) {
  return text.size() >= w ? text : std::string(w - text.size(), ' ') + text;
}
/// An "I5" field.
inline std::string i5(long v) { return col(std::to_string(v), 5); }
/// An "F10" field holding the text of a real.
inline std::string f10(const char* v) { return col(v, 10); }

/// An element group (or master) control card: the given leading values in
/// 5-column fields.
inline std::string control(std::initializer_list<long> values) {
  std::string s;
  for (long v : values) s += i5(v);
  return s;
}

/// A factor card "*4f10".
inline std::string factors(const char* a, const char* b = "0.", const char* c = "0.", const char* d = "0.") {
  return f10(a) + f10(b) + f10(c) + f10(d);
}

}  // namespace pngen::test
