// The editor's buffer: positions in UTF-16 code units or bytes, and the line
// index kept through incremental edits, checked against a fresh index.
#include <gtest/gtest.h>

#ifdef PNGEN_TEST_LSP

#include "lsp/document.h"

using pngen::lsp::Document;
using pngen::lsp::Position;

namespace {

/// Every line of the document, its line end left out.
std::vector<std::string> lines_of(const Document& d) {
  std::vector<std::string> v;
  for (std::size_t i = 0; i < d.line_count(); ++i) v.emplace_back(d.line(i));
  return v;
}

TEST(LspDocument, EditsKeepTheLinesAsAFreshIndexHasThem) {
  struct Edit {
    const char* name;
    Position from, to;
    const char* text;
  };
  const Edit edits[] = {
      {"a letter inside a line", {1, 2}, {1, 2}, "x"},
      {"a line end inserted", {0, 1}, {0, 1}, "\n"},
      {"two lines joined", {0, 3}, {1, 0}, ""},
      {"lines replaced by more lines", {1, 0}, {3, 0}, "p\nq\nr\n"},
      {"everything after the first line", {1, 0}, {99, 0}, "end"},
      {"at the very end", {99, 0}, {99, 0}, "\nmore\n"},
      {"a CR LF line end taken away", {4, 4}, {5, 0}, ""},
  };
  std::string text = "ab\ncdef\r\nghi\n\njklm\r\nno";
  Document d("file:///d.dat", text, 1);
  for (const Edit& e : edits) {
    const std::size_t a = d.offset(e.from, true), b = d.offset(e.to, true);
    d.replace(a, b, e.text);
    text.replace(a, b - a, e.text);
    const Document fresh("file:///d.dat", text, 1);
    EXPECT_EQ(d.text(), text) << e.name;
    EXPECT_EQ(lines_of(d), lines_of(fresh)) << e.name;
    for (std::size_t o = 0; o <= text.size(); ++o) {
      ASSERT_EQ(d.line_of(o), fresh.line_of(o)) << e.name << " at " << o;
    }
  }
}

TEST(LspDocument, PositionsInUtf16CodeUnitsOrBytes) {
  // "é" is 2 bytes and 1 unit, "𝑥" (U+1D465) 4 bytes and 2 units.
  const Document d("file:///d.dat", "ab\n\xC3\xA9z \xF0\x9D\x91\xA5q\n", 1);
  struct Case {
    std::size_t offset;
    std::int64_t utf16, utf8;
  };
  const Case cases[] = {{3, 0, 0}, {5, 1, 2}, {6, 2, 3}, {7, 3, 4}, {11, 5, 8}, {12, 6, 9}};
  for (const Case& c : cases) {
    EXPECT_EQ(d.position(c.offset, false).character, c.utf16) << c.offset;
    EXPECT_EQ(d.position(c.offset, true).character, c.utf8) << c.offset;
    EXPECT_EQ(d.offset({1, c.utf16}, false), c.offset) << c.offset;
    EXPECT_EQ(d.offset({1, c.utf8}, true), c.offset) << c.offset;
  }
  // Past the end of a line is its end; past the last line, the end of the text.
  EXPECT_EQ(d.offset({0, 40}, false), 2u);
  EXPECT_EQ(d.offset({7, 0}, false), d.text().size());
}

TEST(LspDocument, FileUrisAndPaths) {
  EXPECT_EQ(pngen::lsp::uri_to_path("file:///tmp/a%20b/deck.dat"), "/tmp/a b/deck.dat");
  EXPECT_EQ(pngen::lsp::uri_to_path("file://localhost/tmp/d.dat"), "/tmp/d.dat");
  EXPECT_EQ(pngen::lsp::uri_to_path("untitled:Untitled-1"), "");
  EXPECT_EQ(pngen::lsp::path_to_uri("/tmp/a b/d#1.dat"), "file:///tmp/a%20b/d%231.dat");
}

}  // namespace

#endif
