// A job is a count of tasks taken by index from one counter; the caller
// takes tasks too, and waits until every task is done and every worker has
// left the job. A worker can take up a job after it is done (it woke late);
// it finds no task left, and the next job waits until it has left.
#include "pnmodel/read/ranges.h"

#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace pngen::pnmodel {

namespace {

/// The first line of a file, or "" when it cannot be read.
std::string first_line(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

/// The CPU quotas of the cgroups of this process and of the groups above
/// them: cgroup v2 (cpu.max, "max 100000" or "150000 100000") and v1
/// (cpu.cfs_quota_us and cpu.cfs_period_us).
std::vector<std::pair<long long, long long>> cgroup_quotas() {
  std::vector<std::pair<long long, long long>> quotas;
  std::ifstream groups("/proc/self/cgroup");
  for (std::string line; std::getline(groups, line);) {
    // hierarchy-ID:controllers:path
    const std::size_t a = line.find(':'), b = a == std::string::npos ? a : line.find(':', a + 1);
    if (b == std::string::npos) continue;
    const std::string controllers = line.substr(a + 1, b - a - 1);
    std::string path = line.substr(b + 1);
    std::vector<std::string> roots;
    if (controllers.empty()) {
      roots = {"/sys/fs/cgroup"};
    } else {
      std::istringstream names(controllers);
      bool cpu = false;
      for (std::string n; std::getline(names, n, ',');) cpu = cpu || n == "cpu";
      if (!cpu) continue;
      roots = {"/sys/fs/cgroup/" + controllers, "/sys/fs/cgroup/cpu"};
    }
    for (const std::string& root : roots) {
      for (std::string p = path;;) {
        const std::string dir = root + (p == "/" ? "" : p);
        long long quota = -1, period = 0;
        if (controllers.empty()) {
          std::istringstream max(first_line(dir + "/cpu.max"));
          std::string q;
          if (max >> q >> period && q != "max") quota = std::atoll(q.c_str());
        } else {
          const std::string q = first_line(dir + "/cpu.cfs_quota_us"), t = first_line(dir + "/cpu.cfs_period_us");
          if (!q.empty() && !t.empty()) quota = std::atoll(q.c_str()), period = std::atoll(t.c_str());
        }
        if (quota > 0 && period > 0) quotas.emplace_back(quota, period);
        if (p.empty() || p == "/") break;
        const std::size_t slash = p.rfind('/');
        p = slash == 0 || slash == std::string::npos ? "/" : p.substr(0, slash);
      }
    }
  }
  return quotas;
}

}  // namespace

std::size_t usable_cpus(std::size_t mask_cpus, const std::vector<std::pair<long long, long long>>& quotas) {
  std::size_t n = mask_cpus > 0 ? mask_cpus : std::max(1u, std::thread::hardware_concurrency());
  for (const auto& [quota, period] : quotas)
    if (quota > 0 && period > 0) n = std::min<std::size_t>(n, static_cast<std::size_t>((quota + period - 1) / period));
  return std::max<std::size_t>(1, n);
}

std::size_t usable_cpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  const auto mask = static_cast<std::size_t>(sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0);
  // The quotas are read once: a process's cgroup seldom changes while it runs, its mask may.
  static const std::vector<std::pair<long long, long long>> quotas = cgroup_quotas();
  return usable_cpus(mask, quotas);
}

RangeWorkers::RangeWorkers(std::size_t most) : most_(std::max<std::size_t>(1, std::min(most, usable_cpus()))) {}

RangeWorkers::~RangeWorkers() {
  {
    std::lock_guard<std::mutex> l(m_);
    stop_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

std::size_t RangeWorkers::ranges_for(std::size_t n, std::size_t grain) const {
  return std::max<std::size_t>(1, std::min(most_, n / std::max<std::size_t>(grain, 1)));
}

void RangeWorkers::start() {
  const std::size_t n = most_ - 1;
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
  // As many workers as there are tasks besides the caller's; the others sleep on.
  for (std::size_t i = 0, n = std::min(tasks - 1, threads_.size()); i < n; ++i) wake_.notify_one();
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

}  // namespace pngen::pnmodel
