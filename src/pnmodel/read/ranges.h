// Work split into ranges of items on a few threads that are started once and
// kept for every split that follows: starting threads costs more than many a
// split's work.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace pngen::pnmodel {

/// The CPUs this process may run on: those of its affinity mask, fewer where
/// a cgroup CPU quota allows less (a quota of 1.5 CPUs gives 2); at least 1.
std::size_t usable_cpus();

/// The same from the texts the system gives: `mask_cpus` CPUs in the
/// affinity mask (0 when unknown), and the quota and period of each cgroup
/// level that sets one (quota < 0: none).
std::size_t usable_cpus(std::size_t mask_cpus, const std::vector<std::pair<long long, long long>>& quotas);

class RangeWorkers {
 public:
  /// At most `most` threads in all, the calling one among them, and no more
  /// than the process has CPUs when it is made.
  explicit RangeWorkers(std::size_t most = 16);
  RangeWorkers(const RangeWorkers&) = delete;
  RangeWorkers& operator=(const RangeWorkers&) = delete;
  ~RangeWorkers();

  /// Ranges of at least `grain` items that n items are split into (1 for small counts).
  std::size_t ranges_for(std::size_t n, std::size_t grain) const;

  /// Calls f(k, from, to) for each of `ranges` ranges [from, to) of [0, n),
  /// on this thread and the workers; returns when all are done, rethrowing
  /// the first exception a range threw.
  template <class F>
  void in_ranges(std::size_t n, std::size_t ranges, F&& f) {
    auto call = [&f, n, ranges](std::size_t k) { f(k, n * k / ranges, n * (k + 1) / ranges); };
    run(
        ranges, [](void* c, std::size_t k) { (*static_cast<decltype(call)*>(c))(k); }, &call);
  }

 private:
  using Task = void (*)(void*, std::size_t);
  void run(std::size_t tasks, Task task, void* ctx);
  void start();
  void work();
  /// Takes tasks of the current job until none is left.
  void drain(Task task, void* ctx, std::size_t tasks);

  std::size_t most_;
  std::vector<std::thread> threads_;
  std::mutex m_;
  std::condition_variable wake_, done_;
  std::uint64_t job_ = 0;  ///< which job the workers are to take up
  Task task_ = nullptr;
  void* ctx_ = nullptr;
  std::size_t tasks_ = 0;
  std::atomic<std::size_t> next_{0};
  std::size_t left_ = 0;    ///< tasks of the job not yet finished
  std::size_t active_ = 0;  ///< workers inside the job
  std::exception_ptr error_;
  bool stop_ = false;
};

}  // namespace pngen::pnmodel
