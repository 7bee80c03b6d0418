// The records of a model file handed over from a walking thread: the same
// records, in the same order, as the walk itself gives; and the same where
// no thread can be started (a process limit), instead of an abort.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pnmodel/read/model_file.h"
#include "pnmodel/read/record_stream.h"
#include "support/harness.h"

using namespace pngen::test;
namespace insp = pngen::pnmodel;

namespace {

std::string sample_model() { return convert(sample_deck(), {"/l"}).model; }

/// Offsets of the records the stream gives, in order.
std::vector<std::size_t> streamed(std::string_view file) {
  std::vector<std::size_t> at;
  insp::RecordStream s(file);
  insp::RecordRef r;
  while (s.next(r)) at.push_back(r.offset);
  return at;
}

}  // namespace

TEST(RecordStream, GivesTheWalksRecordsInOrderWithOrWithoutAThread) {
  const std::string model = sample_model();
  ASSERT_FALSE(model.empty());
  std::vector<std::size_t> walked;
  insp::read_model(model, [&](const insp::RecordRef& r) { walked.push_back(r.offset); });
  ASSERT_GT(walked.size(), 10u);
  EXPECT_EQ(streamed(model), walked);

  EXPECT_EQ(in_child_without_threads([&] { return streamed(model) == walked; }), 0);
}
