// An open deck: its text and lines, and the protocol's positions turned into
// bytes and back.
#include "lsp/document.h"

#include <algorithm>
#include <cstring>

namespace pngen::lsp {

namespace {

/// UTF-16 code units of the UTF-8 sequence that begins with `lead` (bytes
/// that begin none count as one unit each, as a replacement character would).
std::size_t units_of(unsigned char lead) { return lead >= 0xF0 ? 2 : 1; }
/// Bytes of the UTF-8 sequence that begins with `lead`.
std::size_t bytes_of(unsigned char lead) { return lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4; }

// Gives -1 for a character that is no hexadecimal digit, so uri_to_path tests an escape and
// decodes it with the same call.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// An empty result means that the URI names no local file; the Document constructor then keeps the
// URI itself as the path.
std::string uri_to_path(std::string_view uri) {
  constexpr std::string_view scheme = "file://";
  if (uri.substr(0, scheme.size()) != scheme) return {};
  uri.remove_prefix(scheme.size());
  // file://host/path: only the local host is a path here.
  if (!uri.empty() && uri[0] != '/') {
    const std::size_t slash = uri.find('/');
    if (uri.substr(0, slash) != "localhost") return {};
    uri.remove_prefix(slash == std::string_view::npos ? uri.size() : slash);
  }
  std::string path;
  for (std::size_t i = 0; i < uri.size(); ++i) {
    // A % counts as an escape only when two hexadecimal digits follow: %2F gives 2 * 16 + 15 = 47,
    // a slash. Otherwise it is copied as it stands.
    if (uri[i] == '%' && i + 2 < uri.size() && hex_digit(uri[i + 1]) >= 0 && hex_digit(uri[i + 2]) >= 0) {
      path += static_cast<char>(hex_digit(uri[i + 1]) * 16 + hex_digit(uri[i + 2]));
      i += 2;
    } else {
      path += uri[i];
    }
  }
  return path;
}

std::string path_to_uri(std::string_view path) {
  static const char* const hex = "0123456789ABCDEF";
  std::string uri = "file://";
  for (char c : path) {
    // A UTF-8 byte such as 0xC3 may be negative as a char; unsigned, its halves 12 and 3 index hex
    // and give %C3.
    const auto u = static_cast<unsigned char>(c);
    if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || std::strchr("/-._~", c)) {
      uri += c;
    } else {
      uri += '%';
      uri += hex[u >> 4];
      uri += hex[u & 15];
    }
  }
  return uri;
}

Document::Document(std::string uri, std::string text, std::int64_t version)
    : uri_(std::move(uri)), text_(std::move(text)), version_(version) {
  path_ = uri_to_path(uri_);
  if (path_.empty()) path_ = uri_;
  index();
}

void Document::index() {
  starts_.clear();
  // Even an empty text has one line, so starts_ is not empty and line_of may subtract one. A text
  // that ends in LF has a last, empty line after it.
  starts_.push_back(0);
  const char* const b = text_.data();
  const char* p = b;
  const char* const e = b + text_.size();
  while (p < e) {
    const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(e - p));
    if (!nl) break;
    p = static_cast<const char*>(nl) + 1;
    starts_.push_back(static_cast<std::size_t>(p - b));
  }
}

std::size_t Document::line_start(std::size_t line) const {
  return line < starts_.size() ? starts_[line] : text_.size();
}

std::string_view Document::line(std::size_t line) const {
  if (line >= starts_.size()) return {};
  const std::size_t b = starts_[line];
  std::size_t e = line + 1 < starts_.size() ? starts_[line + 1] - 1 : text_.size();
  // A CR is dropped only before an LF; at the end of an unterminated last line it belongs to the
  // text.
  if (e > b && text_[e - 1] == '\r' && line + 1 < starts_.size()) --e;
  return std::string_view(text_).substr(b, e - b);
}

std::size_t Document::line_of(std::size_t offset) const {
  const auto it = std::upper_bound(starts_.begin(), starts_.end(), offset);
  return static_cast<std::size_t>(it - starts_.begin()) - 1;
}

Position Document::position(std::size_t offset, bool utf8) const {
  offset = std::min(offset, text_.size());
  const std::size_t l = line_of(offset);
  const std::size_t b = starts_[l];
  if (utf8) return {static_cast<std::int64_t>(l), static_cast<std::int64_t>(offset - b)};
  std::int64_t units = 0;
  for (std::size_t i = b; i < offset;) {
    const auto c = static_cast<unsigned char>(text_[i]);
    units += static_cast<std::int64_t>(units_of(c));
    // The step is cut at the offset, so an offset inside a sequence counts that character in full
    // and the loop still ends.
    i += std::max<std::size_t>(1, std::min(bytes_of(c), offset - i));
  }
  return {static_cast<std::int64_t>(l), units};
}

std::size_t Document::offset(const Position& p, bool utf8) const {
  if (p.line < 0) return 0;
  if (static_cast<std::size_t>(p.line) >= starts_.size()) return text_.size();
  const std::string_view text = line(static_cast<std::size_t>(p.line));
  const std::size_t b = starts_[static_cast<std::size_t>(p.line)];
  if (p.character <= 0) return b;
  if (utf8) return b + std::min(text.size(), static_cast<std::size_t>(p.character));
  std::int64_t units = 0;
  std::size_t i = 0;
  // A position between the two units of a surrogate pair moves past the whole character: character
  // 1 before a four-byte sequence gives 2 units and 4 bytes.
  while (i < text.size() && units < p.character) {
    const auto c = static_cast<unsigned char>(text[i]);
    units += static_cast<std::int64_t>(units_of(c));
    i += std::min(bytes_of(c), text.size() - i);
  }
  return b + i;
}

// The new text must not be a view of text_, because it is read again for its line ends after text_
// has changed.
void Document::replace(std::size_t from, std::size_t to, std::string_view text) {
  from = std::min(from, text_.size());
  to = std::clamp(to, from, text_.size());
  text_.replace(from, to - from, text);
  // The lines before the edit stay; those that began inside it go, the new
  // text's begin, and those after it move by the change of length.
  const auto first = std::upper_bound(starts_.begin(), starts_.end(), from);
  // Starts in (from, to] go, as the LF before each is among the replaced bytes. With starts 0, 3
  // and 6, deleting [2, 3) drops 3 and moves 6 to 5.
  const auto last = std::upper_bound(first, starts_.end(), to);
  std::vector<std::size_t> added;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') added.push_back(from + i + 1);
  const auto at = starts_.erase(first, last);
  const std::ptrdiff_t delta = static_cast<std::ptrdiff_t>(text.size()) - static_cast<std::ptrdiff_t>(to - from);
  for (auto it = at; it != starts_.end(); ++it)
    *it = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(*it) + delta);
  // The added starts lie above `from` and at most at the new text's end, and the moved ones lie
  // beyond it, so inserting here keeps starts_ sorted for the binary searches.
  starts_.insert(at, added.begin(), added.end());
}

void Document::assign(std::string text) {
  text_ = std::move(text);
  index();
}

}  // namespace pngen::lsp
