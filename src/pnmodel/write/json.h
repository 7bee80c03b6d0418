// The one JSON writer of pnmodel, for dump, lint and the viewer page: values
// appended to a string, objects and arrays opened and closed in order, the
// commas and colons put in by the writer.
#pragma once

#include <array>
#include <charconv>
#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>

namespace pngen::pnmodel {

/// `s` as a JSON string. Quotes, backslashes, control characters and bytes
/// above 0x7e are escaped; a byte above 0x7e stands for the character of its
/// code, as the titles of old decks are not UTF-8. With `in_html`, '<', '>'
/// and '&' are escaped too, so that no "</script" can end the element the
/// JSON sits in.
std::string json_string(std::string_view s, bool in_html = false);
/// json_string(s, in_html), appended to `out`.
void append_json_string(std::string& out, std::string_view s, bool in_html = false);

/// Appends one JSON value (or several, one after another) to a string.
/// Numbers are the shortest text that reads back as the same float or
/// double (a float stays a float: 0.1f is 0.1); a number that is not finite
/// is null.
class JsonWriter {
 public:
  /// Writes to `out`; with `in_html` its strings can stand inside a <script> element.
  explicit JsonWriter(std::string& out, bool in_html = false) : out_(out), in_html_(in_html) {}

  JsonWriter& object() { return open('{', '}'); }
  JsonWriter& array() { return open('[', ']'); }
  /// Closes the object or array opened last.
  JsonWriter& end();
  /// The object or array opened last puts each of its values on a line of its own.
  JsonWriter& lines() {
    if (depth_ > 0) lines_[depth_ - 1] = true;
    return *this;
  }
  /// The name of the next member of the open object.
  JsonWriter& key(std::string_view name);

  JsonWriter& value(std::string_view s);
  JsonWriter& value(const char* s) { return value(std::string_view(s)); }
  JsonWriter& value(const std::string& s) { return value(std::string_view(s)); }
  JsonWriter& value(bool b) { return raw(b ? "true" : "false"); }
  template <std::integral T>
  JsonWriter& value(T v) {
    separate();
    char buf[24];
    out_.append(buf, static_cast<std::size_t>(std::to_chars(buf, buf + sizeof buf, v).ptr - buf));
    return *this;
  }
  JsonWriter& value(double v);
  JsonWriter& value(float v);
  JsonWriter& null() { return raw("null"); }
  /// Text that is JSON already, as the next value.
  JsonWriter& raw(std::string_view json);

  /// key(name), then value(v).
  template <class T>
  JsonWriter& field(std::string_view name, const T& v) {
    return key(name).value(v);
  }

 private:
  JsonWriter& open(char opener, char closer);
  /// The comma before the next value of an open object or array, where one is due.
  void separate();

  std::string& out_;
  bool in_html_;
  static constexpr std::size_t kDepth = 16;
  std::array<char, kDepth> closer_{};  ///< the closing mark of each open level
  std::array<bool, kDepth> any_{};     ///< whether the level has a value yet
  std::array<bool, kDepth> lines_{};   ///< whether the level's values stand on lines of their own
  std::size_t depth_ = 0;
  bool after_key_ = false;
};

}  // namespace pngen::pnmodel
