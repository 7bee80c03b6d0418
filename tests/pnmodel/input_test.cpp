// A model file mapped for reading: the pages a walk has passed are given
// back, except the span a reader has asked to keep (lint reads its node
// records to the end). Seen in the mapping's resident size.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "pnmodel/read/input.h"

namespace insp = pngen::pnmodel;

namespace {

/// Resident kilobytes of the mapping that holds `at`, from /proc/self/smaps; -1 where it cannot be read.
long resident_kb(const void* at) {
  std::ifstream smaps("/proc/self/smaps");
  if (!smaps) return -1;
  const auto a = reinterpret_cast<unsigned long>(at);
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    unsigned long lo = 0, hi = 0;
    if (std::sscanf(line.c_str(), "%lx-%lx ", &lo, &hi) == 2) {  // a mapping's first line: its address range
      inside = a >= lo && a < hi;
      continue;
    }
    long kb = 0;
    if (inside && std::sscanf(line.c_str(), "Rss: %ld kB", &kb) == 1) return kb;
  }
  return -1;
}

}  // namespace

TEST(MappedInput, PassedPagesAreGivenBackButTheKeptSpanStays) {
  const long page = ::sysconf(_SC_PAGESIZE);
  char name[] = "/tmp/pnmodel_input_XXXXXX";
  const int fd = ::mkstemp(name);
  ASSERT_GE(fd, 0);
  ::close(fd);
  const std::size_t pages = 256, size = pages * static_cast<std::size_t>(page);
  {
    std::ofstream f(name, std::ios::binary);
    f << std::string(size, 'x');
  }
  insp::MappedInput in;
  ASSERT_EQ(in.open(name), insp::MappedInput::Status::Mapped);
  std::remove(name);
  const std::string_view v = in.view();
  long sum = 0;
  for (std::size_t i = 0; i < size; i += static_cast<std::size_t>(page)) sum += v[i];
  ASSERT_GT(sum, 0);
  const long all = resident_kb(v.data());
  if (all < 0) GTEST_SKIP() << "no /proc/self/smaps";
  ASSERT_EQ(all, static_cast<long>(size / 1024));

  // Pages 64 to 95 kept (the span starts and ends inside pages: they are kept whole).
  in.keep(64 * static_cast<std::size_t>(page) + 10, 96 * static_cast<std::size_t>(page) - 10);
  in.passed(size);
  EXPECT_EQ(resident_kb(v.data()), 32 * page / 1024);
  EXPECT_EQ(v[64 * static_cast<std::size_t>(page)], 'x');
  EXPECT_EQ(v[0], 'x');  // a page given back reads again from the file
}
