// The worker threads that lint splits its work over: every range of every
// job runs once, with that job's own function, however quickly jobs follow
// one another, and where no thread can be started; an exception in a range
// reaches the caller.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <vector>

#include "pnmodel/read/ranges.h"
#include "support/harness.h"

namespace insp = pngen::inspect;

TEST(RangeWorkers, EveryRangeOfEveryJobRunsOnceWithItsOwnJob) {
  insp::RangeWorkers workers(8);
  for (int job = 0; job < 3000; ++job) {
    // Jobs of a few ranges, back to back: a worker that wakes late for one must not take ranges of the next.
    const std::size_t ranges = 2 + static_cast<std::size_t>(job % 7), n = 100 + static_cast<std::size_t>(job % 13);
    std::vector<std::atomic<int>> hits(n);
    std::vector<int> owner(n, -1);
    workers.in_ranges(n, ranges, [&, job](std::size_t, std::size_t from, std::size_t to) {
      for (std::size_t i = from; i < to; ++i) {
        hits[i].fetch_add(1);
        owner[i] = job;
      }
    });
    for (std::size_t i = 0; i < n; ++i) {
      ASSERT_EQ(hits[i].load(), 1) << "job " << job << " item " << i;
      ASSERT_EQ(owner[i], job);
    }
  }
}

TEST(RangeWorkers, RangesCoverTheItemsInOrder) {
  insp::RangeWorkers workers(4);
  std::vector<std::pair<std::size_t, std::size_t>> seen(5);
  workers.in_ranges(103, 5, [&](std::size_t k, std::size_t from, std::size_t to) { seen[k] = {from, to}; });
  std::size_t at = 0;
  for (const auto& [from, to] : seen) {
    EXPECT_EQ(from, at);
    EXPECT_GT(to, from);
    at = to;
  }
  EXPECT_EQ(at, 103u);
  EXPECT_EQ(workers.ranges_for(10, 16384), 1u);  // too little work for a second thread
}

TEST(RangeWorkers, AnExceptionInARangeReachesTheCaller) {
  insp::RangeWorkers workers(4);
  EXPECT_THROW(workers.in_ranges(40, 4,
                                 [](std::size_t k, std::size_t, std::size_t) {
                                   if (k == 2) throw std::runtime_error("range 2");
                                 }),
               std::runtime_error);
  int sum = 0;  // and the workers go on serving
  std::atomic<int> count{0};
  workers.in_ranges(40, 4,
                    [&](std::size_t, std::size_t from, std::size_t to) { count += static_cast<int>(to - from); });
  sum = count.load();
  EXPECT_EQ(sum, 40);
}

TEST(RangeWorkers, WithoutThreadsTheCallerDoesEveryRange) {
  // Under a process limit on threads the job must still be done, not abort.
  EXPECT_EQ(pngen::test::in_child_without_threads([] {
              insp::RangeWorkers workers(8);
              std::vector<int> hits(64, 0);
              workers.in_ranges(64, 8, [&](std::size_t, std::size_t from, std::size_t to) {
                for (std::size_t i = from; i < to; ++i) ++hits[i];
              });
              return std::all_of(hits.begin(), hits.end(), [](int h) { return h == 1; });
            }),
            0);
}
