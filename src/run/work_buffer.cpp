// The work buffer, found by trial requests as a 16-bit program had to.
#include "run/console.h"
#include "run/work_buffer.h"

namespace pngen {

namespace {
constexpr std::uint32_t kParagraph = 16;
constexpr std::uint32_t kSearchTop = 40960;        // paragraphs
constexpr std::uint32_t kResolution = 64;          // paragraphs
constexpr std::uint32_t kReserveThreshold = 1152;  // paragraphs
constexpr std::uint32_t kReserve = 576;            // paragraphs
}  // namespace

std::uint8_t* getmem(Run& run, std::uint32_t* size) {
  Allocator& a = run.sys.allocator();
  if (std::uint8_t* p = a.allocate(run.first_request)) {
    *size = run.first_request;
    return p;
  }
  if (run.first_request != kFirstRequestBytes) {
    // A size the user asked for is obtained whole or not at all.
    say(run, "** Cannot obtain a work buffer of %lu bytes\n", static_cast<unsigned long>(run.first_request));
    quit(run, 2);
  }
  std::uint32_t lo = 0, hi = kSearchTop;
  std::uint8_t* block = nullptr;
  std::uint32_t got = 0;
  for (;;) {
    std::uint32_t mid = (lo + hi) / 2;
    if (mid == 0) quit(run, 2);  // every request refused
    std::uint8_t* p = a.allocate(mid * kParagraph);
    if (!p) {
      hi = mid;
      continue;
    }
    lo = mid;
    if (hi - lo > kResolution) {
      a.release(p);
      continue;
    }
    block = p;
    got = mid;
    break;
  }
  if (got > kReserveThreshold) {
    a.release(block);
    got -= kReserve;
    block = a.allocate(got * kParagraph);
    if (!block) quit(run, 2);
  }
  *size = got * kParagraph;
  return block;
}

void freemem(Run& run) {
  if (run.membuf) run.sys.allocator().release(run.membuf);
  run.membuf = nullptr;
}

}  // namespace pngen
