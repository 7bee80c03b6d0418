// Text shown on a terminal: control characters escaped, other text kept.
#include <gtest/gtest.h>

#include "model/terminal_text.h"

namespace {

TEST(TerminalText, ControlsEscapedTextKept) {
  // Some inputs are split into adjacent literals because a hex escape takes every hex digit after
  // it: "\x9b31" would be read as one oversized escape. The NUL case passes its length, 3, or the
  // string would end after "a".
  const struct {
    const char* name;
    std::string in, out;
  } cases[] = {
      {"plain text and line ends", "line 3, node card 2: \"1.5x\"\n", "line 3, node card 2: \"1.5x\"\n"},
      {"a window title sequence", "nosuch\x1b]0;X\a.dat", "nosuch\\x1b]0;X\\x07.dat"},
      {"tab, carriage return, DEL", "a\tb\rc\x7f", "a\\x09b\\x0dc\\x7f"},
      {"a NUL", std::string("a\0b", 3), "a\\x00b"},
      {"UTF-8 kept", "Bo\xc3\xaete \xe2\x82\xac \xf0\x9f\x99\x82", "Bo\xc3\xaete \xe2\x82\xac \xf0\x9f\x99\x82"},
      {"C1 CSI raw",
       "a\x9b"
       "31mb",
       "a\\x9b31mb"},
      {"C1 CSI in UTF-8",
       "a\xc2\x9b"
       "31mb",
       "a\\xc2\\x9b31mb"},
      {"U+00A0 kept",
       "a\xc2\xa0"
       "b",
       "a\xc2\xa0"
       "b"},
      {"Latin-1 byte", "caf\xe9.dat", "caf\\xe9.dat"},
      {"overlong slash", "\xc0\xaf", "\\xc0\\xaf"},
      {"surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"cut sequence at the end", "ab\xe2\x82", "ab\\xe2\\x82"},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
  };
  for (const auto& c : cases) {
    // Escaping works byte by byte, so the two-byte C2 9B becomes two escapes, while C2 A0, just
    // past the C1 range, passes unchanged.
    EXPECT_EQ(pngen::terminal_safe(c.in), c.out) << c.name;
    // The predicate must agree with the rewrite: true exactly when the expected output equals the
    // input.
    EXPECT_EQ(pngen::is_terminal_safe(c.in), c.in == c.out) << c.name;
  }
}

}  // namespace
