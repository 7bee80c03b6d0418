// An open deck as the editor holds it: its text, its lines, and the
// positions of the protocol (line and character, counted in UTF-16 code
// units or in bytes, as agreed with the client) turned into byte offsets
// and back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pngen::lsp {

struct Position {
  std::int64_t line = 0;
  std::int64_t character = 0;
};

class Document {
 public:
  Document(std::string uri, std::string text, std::int64_t version);

  const std::string& uri() const { return uri_; }
  /// The file the deck is, from its file: URI (the URI itself for another scheme).
  const std::string& path() const { return path_; }
  const std::string& text() const { return text_; }
  std::int64_t version() const { return version_; }
  void set_version(std::int64_t v) { version_ = v; }

  std::size_t line_count() const { return starts_.size(); }
  std::size_t line_start(std::size_t line) const;
  /// The line's text without its line end (LF, or CR LF).
  std::string_view line(std::size_t line) const;
  /// The line that holds byte `offset`.
  std::size_t line_of(std::size_t offset) const;

  /// The position of byte `offset` (clamped to the text).
  Position position(std::size_t offset, bool utf8) const;
  /// The byte offset of a position (a character past the line's end is its end).
  std::size_t offset(const Position& p, bool utf8) const;

  /// Replaces bytes [from, to) by `text`.
  void replace(std::size_t from, std::size_t to, std::string_view text);
  void assign(std::string text);

 private:
  void index();

  std::string uri_, path_;
  std::string text_;
  std::int64_t version_ = 0;
  std::vector<std::size_t> starts_;  ///< byte offset of each line's start
};

/// The file a file: URI names, with its %XX escapes decoded; empty for another scheme.
std::string uri_to_path(std::string_view uri);
/// The file: URI of an absolute path.
std::string path_to_uri(std::string_view path);

}  // namespace pngen::lsp
