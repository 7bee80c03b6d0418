// Handing records over from the walking thread, a batch at a time.
#include "pnmodel/read/record_stream.h"

#include <system_error>

namespace pngen::pnmodel {

RecordStream::RecordStream(std::string_view file) : file_(file) {
  if (file.size() <= kGatherBytes) {
    // A small file's records take less memory than a thread costs time: gathered here.
    read_model(file_, [&](const RecordRef& r) { current_.push_back(r); });
    done_ = true;
    return;
  }
  try {
    thread_ = std::thread([this] { walk(); });
  } catch (const std::system_error&) {
    // No thread to be had (a process limit): the records are gathered here, all at once.
    read_model(file_, [&](const RecordRef& r) { current_.push_back(r); });
    done_ = true;
  }
}

RecordStream::~RecordStream() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(m_);
    cancel_ = true;
  }
  cv_.notify_all();
  thread_.join();
}

void RecordStream::hand_over(std::vector<RecordRef>& batch) {
  std::unique_lock<std::mutex> lock(m_);
  cv_.wait(lock, [this] { return !full_ || cancel_; });
  if (cancel_) throw Cancelled{};
  ready_.swap(batch);
  full_ = true;
  batch.clear();
  cv_.notify_all();
}

void RecordStream::walk() {
  std::vector<RecordRef> batch;
  batch.reserve(kBatch);
  try {
    read_model(file_, [&](const RecordRef& r) {
      batch.push_back(r);
      if (batch.size() == kBatch) hand_over(batch);
    });
    if (!batch.empty()) hand_over(batch);
  } catch (const Cancelled&) {
  } catch (...) {
    std::lock_guard<std::mutex> lock(m_);
    error_ = std::current_exception();
  }
  std::lock_guard<std::mutex> lock(m_);
  done_ = true;
  cv_.notify_all();
}

bool RecordStream::next(RecordRef& r) {
  if (at_ == current_.size()) {
    std::unique_lock<std::mutex> lock(m_);
    cv_.wait(lock, [this] { return full_ || done_; });
    if (!full_ && error_) std::rethrow_exception(error_);
    if (!full_) return false;
    current_.swap(ready_);
    ready_.clear();
    full_ = false;
    at_ = 0;
    cv_.notify_all();
  }
  r = current_[at_++];
  return true;
}

}  // namespace pngen::pnmodel
