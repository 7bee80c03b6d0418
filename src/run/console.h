// Console face of the program: banner, memory line, running counts, timer.
#pragma once

#include <cstdint>

#include "run/run.h"

namespace pngen {

inline constexpr const char* version = "PNGEN (Make Panorel input file)- 15NOV92 Ver 3.10";
inline constexpr const char* cdate = "1989-1992";

/// Sets the console colours (PC text colours, 0 to 15).
void textcolor(Run& run, int fg, int bg);
/// The banner: program name and version, copyright years, yellow on green.
void banner(Run& run, const char* vers, const char* date);
/// The line that gives the size of the work buffer.
void showmem(Run& run, std::int32_t memsize);
/// Shows a running count on one console line, every tenth count.
void cntdwn(Run& run, std::int32_t i);
/// Starts the run timer that quit reports as the elapsed time.
void savetime(Run& run);

/// 1: the processor is an 80386 or later. Every machine that runs this is.
inline std::int16_t is386() { return 1; }

}  // namespace pngen
