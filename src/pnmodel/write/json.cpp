// JSON text: escaped strings, and the writer's structure and numbers.
#include "pnmodel/write/json.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace pngen::pnmodel {

namespace {

// Builds JSON by appending to the caller's string. Values, opening marks and keys first pass
// through separate(), which decides from the flags of the innermost level whether a comma is due;
// end() only writes the closing mark kept for its level. The caller must follow a key with one
// value and match each opening with an end(). Numbers that are not finite become null, as JSON has
// no text for them.
template <class T>
void put_number(std::string& out, T v) {
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  // The longest shortest-form double takes 24 characters, so to_chars has room.
  char buf[32];
  out.append(buf, static_cast<std::size_t>(std::to_chars(buf, buf + sizeof buf, v).ptr - buf));
}

}  // namespace

void append_json_string(std::string& out, std::string_view s, bool in_html) {
  out += '"';
  std::size_t plain = 0;  // where the run of characters that need no escape began
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    const bool escape =
        c == '"' || c == '\\' || c < 0x20 || c >= 0x7f || (in_html && (c == '<' || c == '>' || c == '&'));
    if (!escape) continue;
    out.append(s.data() + plain, i - plain);
    // For a"b the run "a" is copied at the quote and the next run starts at "b"; the append after
    // the loop copies that last run.
    plain = i + 1;
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    }
  }
  out.append(s.data() + plain, s.size() - plain);
  out += '"';
}

std::string json_string(std::string_view s, bool in_html) {
  std::string out;
  append_json_string(out, s, in_html);
  return out;
}

void JsonWriter::separate() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (depth_ == 0) return;
  // The first value of a level finds any_ false and gets no comma; the second one does.
  if (any_[depth_ - 1]) out_ += lines_[depth_ - 1] ? ",\n" : ",";
  any_[depth_ - 1] = true;
}

JsonWriter& JsonWriter::open(char opener, char closer) {
  separate();
  // The per-level arrays hold kDepth entries, so a 17th level would write past them.
  if (depth_ == kDepth) throw std::logic_error("JsonWriter: nested too deep");
  out_ += opener;
  closer_[depth_] = closer;
  any_[depth_] = false;
  lines_[depth_] = false;
  ++depth_;
  return *this;
}

JsonWriter& JsonWriter::end() {
  if (depth_ == 0) throw std::logic_error("JsonWriter: nothing to close");
  out_ += closer_[--depth_];
  return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
  separate();
  append_json_string(out_, name, in_html_);
  out_ += ':';
  after_key_ = true;
  return *this;
}

JsonWriter& JsonWriter::value(std::string_view s) {
  separate();
  append_json_string(out_, s, in_html_);
  return *this;
}

JsonWriter& JsonWriter::value(double v) {
  separate();
  put_number(out_, v);
  return *this;
}

JsonWriter& JsonWriter::value(float v) {
  separate();
  put_number(out_, v);
  return *this;
}

JsonWriter& JsonWriter::raw(std::string_view json) {
  separate();
  out_ += json;
  return *this;
}

}  // namespace pngen::pnmodel
