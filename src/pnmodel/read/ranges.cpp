// A job is a count of tasks taken by index from one counter; the caller
// takes tasks too, and waits until every task is done and every worker has
// left the job. A worker can take up a job after it is done (it woke late);
// it finds no task left, and the next job waits until it has left.
#include "pnmodel/read/ranges.h"

#include <algorithm>
#include <system_error>

namespace pngen::inspect {

RangeWorkers::RangeWorkers(std::size_t most) : most_(std::max<std::size_t>(1, most)) {}

RangeWorkers::~RangeWorkers() {
  {
    std::lock_guard<std::mutex> l(m_);
    stop_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

std::size_t RangeWorkers::ranges_for(std::size_t n, std::size_t grain) const {
  const std::size_t hw = std::max(1u, std::thread::hardware_concurrency());
  return std::max<std::size_t>(1, std::min({hw, most_, n / std::max<std::size_t>(grain, 1)}));
}

void RangeWorkers::start() {
  const std::size_t hw = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t n = std::min(hw, most_) - 1;
  threads_.reserve(n);
  // Where no more threads can be had (a process limit), the ones there are do the work: the
  // caller takes tasks too.
  try {
    for (std::size_t i = 0; i < n; ++i) threads_.emplace_back([this] { work(); });
  } catch (const std::system_error&) {}
}

void RangeWorkers::drain(Task task, void* ctx, std::size_t tasks) {
  for (;;) {
    const std::size_t k = next_.fetch_add(1, std::memory_order_relaxed);
    if (k >= tasks) return;
    try {
      task(ctx, k);
    } catch (...) {
      std::lock_guard<std::mutex> l(m_);
      if (!error_) error_ = std::current_exception();
    }
    std::lock_guard<std::mutex> l(m_);
    if (--left_ == 0) done_.notify_all();
  }
}

void RangeWorkers::work() {
  std::uint64_t seen = 0;
  for (;;) {
    Task task;
    void* ctx;
    std::size_t tasks;
    {
      std::unique_lock<std::mutex> l(m_);
      wake_.wait(l, [&] { return stop_ || job_ != seen; });
      if (stop_) return;
      seen = job_;
      task = task_, ctx = ctx_, tasks = tasks_;
      ++active_;
    }
    drain(task, ctx, tasks);
    std::lock_guard<std::mutex> l(m_);
    if (--active_ == 0) done_.notify_all();
  }
}

void RangeWorkers::run(std::size_t tasks, Task task, void* ctx) {
  if (tasks == 0) return;
  if (tasks == 1) {
    task(ctx, 0);
    return;
  }
  if (threads_.empty()) start();
  {
    std::unique_lock<std::mutex> l(m_);
    // A worker that woke only after the last job was done may still hold that job: its counter
    // must not start over under it.
    done_.wait(l, [&] { return active_ == 0; });
    task_ = task, ctx_ = ctx, tasks_ = tasks, left_ = tasks;
    error_ = nullptr;
    next_.store(0, std::memory_order_relaxed);
    ++job_;
  }
  wake_.notify_all();
  drain(task, ctx, tasks);
  std::exception_ptr error;
  {
    std::unique_lock<std::mutex> l(m_);
    done_.wait(l, [&] { return left_ == 0 && active_ == 0; });
    error = error_;
    error_ = nullptr;
  }
  if (error) std::rethrow_exception(error);
}

}  // namespace pngen::inspect
