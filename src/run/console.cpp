// The console's lines: banner, memory, running counts and elapsed time, in
// the formats the program has always printed.
#include "run/console.h"

#include <algorithm>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace pngen {

// Formats the program's messages and hands them to the console service in run.sys, so nothing here
// writes to a terminal itself. say() is the common path for text of any length, and explain()
// sends hints only while explaining(run) holds. Destroying a Run gives its work buffer back to the
// allocator.
Run::~Run() {
  if (membuf) sys.allocator().release(membuf);
}

void say(Run& run, const char* fmt, ...) {
  char small[512];
  va_list ap;
  va_start(ap, fmt);
  int n = std::vsnprintf(small, sizeof small, fmt, ap);
  va_end(ap);
  if (n < 0) return;
  // Strictly less, as the terminator needs a byte: 511 characters fit, 512 do not.
  if (static_cast<std::size_t>(n) < sizeof small) {
    run.sys.console().write(std::string_view(small, static_cast<std::size_t>(n)));
    return;
  }
  std::vector<char> big(static_cast<std::size_t>(n) + 1);
  // The first vsnprintf has used up ap, so it is started again.
  va_start(ap, fmt);
  std::vsnprintf(big.data(), big.size(), fmt, ap);
  va_end(ap);
  run.sys.console().write(std::string_view(big.data(), static_cast<std::size_t>(n)));
}

void explain(Run& run, const char* fmt, ...) {
  if (!explaining(run)) return;
  char buf[1024];
  va_list ap;
  va_start(ap, fmt);
  int n = std::vsnprintf(buf, sizeof buf - 1, fmt, ap);
  va_end(ap);
  if (n < 0) return;
  // At most 1022 characters were stored, so the line end goes in at index 1022 at the latest.
  std::size_t len = std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buf - 2);
  buf[len++] = '\n';
  run.sys.console().hint(std::string_view(buf, len));
}

// The mask keeps both colours in 0 to 15; 16 becomes 0.
void textcolor(Run& run, int fg, int bg) { run.sys.console().color(fg & 15, bg & 15); }

void banner(Run& run, const char* vers, const char* date) {
  textcolor(run, 14, 2);
  say(run, "\n\nBrannic %s\n(C) Copyright Brannic %s\n\n\n", vers, date);
}

void showmem(Run& run, std::int32_t memsize) {
  textcolor(run, 14, 1);
  say(run, "** Memory Dynamically Allocated = %ld bytes\n", static_cast<long>(memsize));
}

void cntdwn(Run& run, std::int32_t i) {
  if (i % 10 != 0) return;
  // "   %ld \r", put together by hand: a count is shown for every tenth record.
  char text[24] = "   ";
  // Two bytes stay free for the blank and the carriage return, which lets the next count overwrite
  // this one.
  char* end = std::to_chars(text + 3, text + sizeof text - 2, i).ptr;
  *end++ = ' ';
  *end++ = '\r';
  run.sys.console().write(std::string_view(text, static_cast<std::size_t>(end - text)));
}

void savetime(Run& run) { run.sectimer = run.sys.now(); }

}  // namespace pngen
