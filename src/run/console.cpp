#include "run/console.h"

#include <algorithm>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace pngen {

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
  if (static_cast<std::size_t>(n) < sizeof small) {
    run.sys.console().write(std::string_view(small, static_cast<std::size_t>(n)));
    return;
  }
  std::vector<char> big(static_cast<std::size_t>(n) + 1);
  va_start(ap, fmt);
  std::vsnprintf(big.data(), big.size(), fmt, ap);
  va_end(ap);
  run.sys.console().write(std::string_view(big.data(), static_cast<std::size_t>(n)));
}

void explain(Run& run, const char* fmt, ...) {
  if (!run.explain) return;
  char buf[1024];
  va_list ap;
  va_start(ap, fmt);
  int n = std::vsnprintf(buf, sizeof buf - 1, fmt, ap);
  va_end(ap);
  if (n < 0) return;
  std::size_t len = std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buf - 2);
  buf[len++] = '\n';
  run.sys.console().hint(std::string_view(buf, len));
}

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
  char* end = std::to_chars(text + 3, text + sizeof text - 2, i).ptr;
  *end++ = ' ';
  *end++ = '\r';
  run.sys.console().write(std::string_view(text, static_cast<std::size_t>(end - text)));
}

void savetime(Run& run) { run.sectimer = run.sys.now(); }

namespace {

/// What every end of the run shows first: the abort report after a fatal
/// error (errlev 2 to 255), then the elapsed time once the deck has been opened.
void end_report(Run& run, int errlev) {
  if (errlev > 1 && errlev < 256) {
    say(run, "\n!!!!!!!!!!!!!!!!!!!!!!!!!!!!\nProgram aborted due to error\n!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n\a\a");
    // Before the deck is open there is no input position to report.
    if (run.deck_opened) {
      std::uint64_t pos = run.fpin ? run.fpin->tell() : run.lastpos;
      say(run, "at position %llu in input file\n", static_cast<unsigned long long>(pos));
    }
  }
  if (run.sectimer != 0) {
    double secs = static_cast<double>(run.sys.now()) - static_cast<double>(run.sectimer);
    say(run, "** Total elapsed time = %10.4f minutes\n", secs / 60.0);
  }
}

/// The stop itself: colours restored, the stop message after an error, and
/// the exit status (errlev, less 1 after an error) thrown to run_program.
[[noreturn]] void stop(Run& run, int errlev) {
  textcolor(run, 7, 0);
  if (errlev != 0) {
    say(run, "\nStop - Program terminated.\n");
    --errlev;
  }
  run.sys.console().flush();
  throw RunEnd{errlev};
}

}  // namespace

void quit(Run& run, int errlev) {
  end_report(run, errlev);
  if (errlev == 512) return;
  stop(run, errlev);
}

void abort_run(Run& run) {
  end_report(run, 2);
  stop(run, 2);
}

void write_failed(Run& run) {
  say(run, "\a\a   Cannot write output file\n");
  abort_run(run);
}

void too_big(Run& run) {
  say(run, "** Problem size is too big to fit in memory\n");
  run.sys.console().hint("   Use --memory=SIZE for a larger work buffer\n");
  abort_run(run);
}

void put_bytes(Run& run, const std::uint8_t* data, std::size_t n) {
  if (!run.fpout || !run.fpout->write(data, n)) write_failed(run);
}

}  // namespace pngen
