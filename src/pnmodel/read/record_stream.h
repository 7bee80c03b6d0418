// The records of a model file one at a time, in file order, while the file
// is walked on a thread of its own: two files can then be compared record by
// record in memory that does not grow with them (where no thread can be
// started, the records are gathered first).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "pnmodel/read/model_file.h"

namespace pngen::pnmodel {

class RecordStream {
 public:
  /// Starts the walk of `file`. The walk runs at most two batches of records
  /// ahead of the reader, so the reader gives back the file's pages behind it.
  explicit RecordStream(std::string_view file);
  RecordStream(const RecordStream&) = delete;
  RecordStream& operator=(const RecordStream&) = delete;
  /// Stops the walk where it stands.
  ~RecordStream();

  /// The next record; false after the last one. What ended the walk early
  /// (memory that ran out on its thread) is thrown here.
  bool next(RecordRef& r);

 private:
  struct Cancelled {};
  void walk();
  void hand_over(std::vector<RecordRef>& batch);

  static constexpr std::size_t kBatch = 4096;
  /// Files up to this size have their records gathered at once, without a thread.
  static constexpr std::size_t kGatherBytes = std::size_t{1} << 20;
  std::string_view file_;
  std::mutex m_;
  std::condition_variable cv_;
  std::vector<RecordRef> ready_;  ///< a batch waiting for the reader
  bool full_ = false, done_ = false, cancel_ = false;
  std::exception_ptr error_;        ///< what ended the walk early
  std::vector<RecordRef> current_;  ///< the batch being read
  std::size_t at_ = 0;
  std::thread thread_;
};

}  // namespace pngen::pnmodel
