// Work buffers larger than the standard one, asked for on the command line.
#include <gtest/gtest.h>

#include "support/harness.h"

using namespace pngen::test;

namespace {

// Card i loads node 1 + i % 2 in load case 1 + i % 2, so the cards alternate between 1/1 and 2/2.
// The blank card after them ends the loads, and the two 1.0 cards are the multipliers of the two
// load cases.
std::string loads_deck(int loads) {
  std::string d = "LOADS\n    2    0    2\n1 0 0 0 0 0 0 0. 0. 0. 0 0. 0 0\n2 0 0 0 0 0 0 1. 0. 0. 0 0.\n";
  for (int i = 0; i < loads; ++i)
    d += "    " + std::to_string(1 + i % 2) + "    " + std::to_string(1 + i % 2) + "       1.0\n";
  return d + "\n       1.0\n       1.0\n\n";
}

// The hints are appended to the console text, so a test can look for a message in r.out whichever
// of the two streams it went to.
Result with_memory(const std::string& deck, std::vector<std::string> args, std::uint64_t free_bytes = 1u << 30) {
  MemSystem sys;
  sys.alloc.free_bytes = free_bytes;
  sys.files["deck.dat"] = deck;
  args.push_back("deck.dat");
  Result r = run_on(sys, args, "deck.qst");
  r.out += sys.con.hints;
  return r;
}

}  // namespace

TEST(Memory, LargeBufferConvertsWhatTheStandardOneCannot) {
  std::string d = loads_deck(5000);
  Result small = with_memory(d, {});
  EXPECT_EQ(small.status, 1);
  EXPECT_NE(small.out.find("** Problem size is too big to fit in memory\n"), std::string::npos);
  EXPECT_NE(small.out.find("   Use --memory=SIZE for a larger work buffer\n"), std::string::npos);
  Result big = with_memory(d, {"--memory=1M"});
  EXPECT_EQ(big.status, 0) << big.out;
  EXPECT_NE(big.out.find("** Memory Dynamically Allocated = 1048576 bytes\n"), std::string::npos);
  // In a SHORT header the number of loads is the 16-bit field at byte 16.
  EXPECT_EQ(big.model.substr(16, 2), le16(5000));
}

TEST(Memory, SameModelWithAnyBufferThatSuffices) {
  // 4000 nodes: the standard buffer needs the pre-pass and two blocks, a large one neither.
  std::string d = "N\n 4000    0    1\n";
  // Every fifth node has a 2 as its first code, which gives 800 special nodes among the 4000.
  for (int i = 1; i <= 4000; ++i)
    d += std::to_string(i) + (i % 5 ? " 0 0 0 0 0 0 " : " 2 0 0 0 0 0 ") + std::to_string(i) + ". 0. 0. 0 0. 0 0\n";
  d += "    7    1       1.0\n\n       1.0\n\n";
  Result base = with_memory(d, {});
  ASSERT_EQ(base.status, 0) << base.out;
  for (const char* m : {"--memory=64000", "--memory=1M", "--memory=256M"}) {
    Result r = with_memory(d, {m});
    EXPECT_EQ(r.status, 0) << m;
    EXPECT_EQ(r.model, base.model) << m;
  }
  MemSystem sys;
  // The suffix may be lower case: 2m is 2 * 1048576 = 2097152 bytes.
  sys.env["PNGEN_MEMORY"] = "2m";
  sys.files["deck.dat"] = d;
  Result env = run_on(sys, {"deck.dat"}, "deck.qst");
  EXPECT_NE(env.out.find("= 2097152 bytes"), std::string::npos);
  EXPECT_EQ(env.model, base.model);
}

TEST(Memory, BadSizes) {
  // 63999 is one byte below the smallest size accepted, 64000.
  for (const char* m : {"--memory=63999", "--memory=abc", "--memory=", "--memory=12Q", "--memory=2G"}) {
    Result r = with_memory(loads_deck(1), {m});
    EXPECT_EQ(r.status, 1) << m;
    EXPECT_NE(r.out.find("bad work buffer size"), std::string::npos) << m << r.out;
    EXPECT_FALSE(r.has_model);
  }
  // The size is well formed but exceeds the 1048576 bytes free, so it is the allocation that
  // fails.
  Result r = with_memory(loads_deck(1), {"--memory=100M"}, 1 << 20);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("** Cannot obtain a work buffer of 104857600 bytes\n"), std::string::npos) << r.out;
}

TEST(Memory, ShortFileCannotCountPast16Bits) {
  // With 8M the buffer is not what stops the run. The message names 65536, the first count that
  // does not fit, and not the 70000 cards in the deck.
  Result r = with_memory(loads_deck(70000), {"--memory=8M"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("\nNumber of nodal loads 65536 inconsistent with short file format\n\n"), std::string::npos);
  Result l = with_memory(loads_deck(70000), {"--memory=8M", "/l"});
  EXPECT_EQ(l.status, 0);
}
