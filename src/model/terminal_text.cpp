// Bytes that could drive a terminal, made safe to show.
#include "model/terminal_text.h"

#include <cstdint>

namespace pngen {

namespace {

/// Length of the well-formed UTF-8 sequence at `i` that needs no escape, 0
/// when the byte there must be escaped.
std::size_t plain_length(std::string_view s, std::size_t i) {
  const auto b = static_cast<std::uint8_t>(s[i]);
  if (b >= 0x20 && b < 0x7f) return 1;
  if (b == '\n') return 1;
  if (b < 0xc2 || b > 0xf4) return 0;  // controls, DEL, continuation bytes, overlong leads
  const std::size_t n = b < 0xe0 ? 2 : b < 0xf0 ? 3 : 4;
  if (i + n > s.size()) return 0;
  std::uint32_t cp = b & (0x7f >> n);
  for (std::size_t k = 1; k < n; ++k) {
    const auto c = static_cast<std::uint8_t>(s[i + k]);
    if ((c & 0xc0) != 0x80) return 0;
    cp = cp << 6 | (c & 0x3f);
  }
  static constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kLeast[n] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return 0;
  if (cp >= 0x80 && cp <= 0x9f) return 0;  // C1 controls: CSI, OSC and the like
  return n;
}

}  // namespace

bool is_terminal_safe(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = plain_length(text, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string terminal_safe(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  static constexpr char kHex[] = "0123456789abcdef";
  for (std::size_t i = 0; i < text.size();) {
    if (const std::size_t n = plain_length(text, i)) {
      out.append(text.substr(i, n));
      i += n;
      continue;
    }
    const auto b = static_cast<std::uint8_t>(text[i++]);
    out += "\\x";
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

}  // namespace pngen
