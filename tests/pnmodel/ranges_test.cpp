// The worker threads that lint splits its work over: every range of every
// job runs once, with that job's own function, however quickly jobs follow
// one another, and where no thread can be started; an exception in a range
// reaches the caller. As many threads as the process has CPUs.
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "pnmodel/read/ranges.h"
#include "support/harness.h"

namespace insp = pngen::pnmodel;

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

TEST(UsableCpus, TheAffinityMaskAndTheCgroupQuota) {
  using Q = std::vector<std::pair<long long, long long>>;
  const struct {
    std::size_t mask;
    Q quotas;
    std::size_t want;
  } cases[] = {
      {4, {}, 4},                                     // no quota
      {8, {{150000, 100000}}, 2},                     // 1.5 CPUs: 2 threads
      {8, {{50000, 100000}}, 1},                      // half a CPU: one thread
      {2, {{400000, 100000}}, 2},                     // the mask is smaller
      {16, {{800000, 100000}, {300000, 100000}}, 3},  // the smallest level
      {16, {{-1, 100000}, {200000, 0}}, 16},          // no limit, a period of 0
  };
  for (const auto& c : cases) EXPECT_EQ(insp::usable_cpus(c.mask, c.quotas), c.want) << c.mask;
  EXPECT_GE(insp::usable_cpus(0, {}), 1u);
  EXPECT_GE(insp::usable_cpus(), 1u);
}

TEST(UsableCpus, OneCpuInTheMaskStartsNoWorker) {
  const pid_t pid = fork();
  if (pid == 0) {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) _exit(3);
    int first = 0;
    while (!CPU_ISSET(first, &set)) ++first;
    CPU_ZERO(&set);
    CPU_SET(first, &set);
    if (sched_setaffinity(0, sizeof set, &set) != 0) _exit(3);
    if (insp::usable_cpus() != 1) _exit(1);
    insp::RangeWorkers workers(16);
    const std::thread::id me = std::this_thread::get_id();
    std::atomic<int> elsewhere{0};
    workers.in_ranges(64, workers.ranges_for(64, 1), [&](std::size_t, std::size_t, std::size_t) {
      if (std::this_thread::get_id() != me) ++elsewhere;
    });
    workers.in_ranges(64, 8, [&](std::size_t, std::size_t, std::size_t) {
      if (std::this_thread::get_id() != me) ++elsewhere;
    });
    _exit(elsewhere == 0 ? 0 : 2);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "the affinity mask cannot be read or set here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}
