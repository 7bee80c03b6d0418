// The load section: cases, loads, rejected cards, auxiliary records.
#include <gtest/gtest.h>

#include "support/harness.h"
#include "support/model_bytes.h"

using namespace pngen::test;

namespace {

/// A deck of `nodes` nodes with `master` as its control card, then `rest`.
std::string deck_with(const char* master, int nodes, const std::string& rest) {
  std::string d = std::string("LOADS\n") + master + "\n";
  // All six codes are 0, so no node is slaved and no special-node records come between the title
  // and the node records.
  for (int i = 1; i <= nodes; ++i) d += std::to_string(i) + " 0 0 0 0 0 0 0. 0. 0. 0 0. 0 0\n";
  return d + rest;
}

// The title is stored with its closing NUL, 5 + 1 = 6 bytes. Node records of 18 bytes each start
// here.
constexpr std::size_t kShortStart = 64 + 6;  // header and the title "LOADS"

// The 84-byte LONG header. Counts are 32 bits wide, which puts nlcase at byte 24, flaux at 32 and
// `ll` at 80, the offsets the tests read directly. `txtlen` includes the title's NUL; `lchoff` is
// the file position of the first load case record.
std::string hdr_long(int txtlen, int nnodes, int nlcase, int nfmlc, int flaux, int ndyn, float x, float y, float z,
                     int idmax, int lchoff, int ll) {
  return le16(84) + le16(-20) + le32(32) + le32(txtlen) + le32(0) + le32(nnodes) + le32(0) + le32(nlcase) +
         le32(nfmlc) + le16(flaux) + le16(5) + le16(0) + le16(128) + le16(ndyn) + le16(0) + le32(0) + le32(0) +
         lef(386.4f) + lef(x) + lef(y) + lef(z) + le16(63) + le16(idmax) + le32(lchoff) + le32(0) + le32(ll);
}

// The 64-byte SHORT header has the same fields in the same order. Counts shrink to 16 bits while
// lchoff stays at 32, so nlcase is at byte 14, nfmlc at 16, flaux at 18 and `ll` at 62. The second
// word is 20 here and -20 in LONG.
std::string hdr_short(int txtlen, int nnodes, int nlcase, int nfmlc, int flaux, int ndyn, float x, float y, float z,
                      int idmax, int lchoff, int ll) {
  return le16(64) + le16(20) + le16(16) + le16(txtlen) + le16(0) + le16(nnodes) + le16(0) + le16(nlcase) + le16(nfmlc) +
         le16(flaux) + le16(5) + le16(0) + le16(128) + le16(ndyn) + le16(0) + le16(0) + le16(0) + lef(386.4f) + lef(x) +
         lef(y) + lef(z) + le16(63) + le16(idmax) + le32(lchoff) + le32(0) + le16(ll);
}

}  // namespace

TEST(Loads, GroupedByCaseInInputOrder) {
  // The cards name cases 2, 1, 2, so the file must hold the load on node 2 first, then those on
  // nodes 1 and 3 in card order.
  std::string d = deck_with("    3    0    2", 3,
                            "    1    2       1.0\n"
                            "    2    1       2.0\n"
                            "    3    2       3.0\n"
                            "\n"
                            "       1.0\n"
                            "       2.0\n"
                            "\n");
  Result r = convert(d);
  ASSERT_EQ(r.status, 0) << r.out;
  std::size_t p = kShortStart + 3 * 18;
  // `off` counts loads, not bytes: case 2 starts at 1 because case 1 holds one load. The SHORT
  // record is 2 + 2 + 16 + 2 = 22 bytes.
  auto flcase = [](int off, int num, float elm) {
    return le16(off) + le16(num) + lef(elm) + lef(0) + lef(0) + lef(0) + le16(0);
  };
  // A node number and six reals; the 20 zero bytes are the five components the card leaves blank.
  auto lcfm = [](int node, float fx) { return le16(node) + lef(fx) + std::string(20, '\0'); };
  std::string want = flcase(0, 1, 1) + flcase(1, 2, 2) + lcfm(2, 2) + lcfm(1, 1) + lcfm(3, 3) + std::string(8, '\0');
  EXPECT_EQ(to_hex(r.model.substr(p)), to_hex(want));
  EXPECT_EQ(r.model.substr(16, 2), le16(3));  // nfmlc
}

TEST(Loads, RejectedCardsAreReportedAndDropped) {
  std::string d = deck_with("    2    0    1", 2,
                            "    9    1       1.0\n"  // line 5: node beyond the model
                            "    1    3       1.0\n"  // line 6: no such load case
                            "    1    0       1.0\n"  // line 7: load case 0 on a load
                            "    0    7\n"            // line 8: end card with a bad case: dropped too
                            "    2    1       5.0\n"  // the one load
                            "\n"
                            "       1.0\n"
                            "\n");
  Result r = convert(d);
  ASSERT_EQ(r.status, 0) << r.out;
  // The messages must follow the heading directly and one another in card order, with nothing in
  // between.
  EXPECT_NE(r.out.find("** Reading nodal loads/masses ...\n"
                       "!! Error in node number at line #5, data ignored.\n"
                       "!! Error in L.C. number at line #6, data ignored.\n"
                       "!! Error in L.C. number at line #7, data ignored.\n"
                       "!! Error in L.C. number at line #8, data ignored.\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.model.substr(16, 2), le16(1));
}

TEST(Loads, FirstCardForms) {
  struct Case {
    const char* first;
    // 0 means that no load is expected.
    int node;
  } cases[] = {{"   12    1       1.0", 12}, {"12       1       1.0", 12}, {"", 0}};
  // The number 12 may stand anywhere in its five-column field. An empty first card ends the loads
  // at once.
  for (const auto& c : cases) {
    std::string d = deck_with("   12    0    1", 12, std::string(c.first) + "\n\n       1.0\n\n");
    Result r = convert(d);
    ASSERT_EQ(r.status, 0) << r.out;
    // 22 skips the single load case record, whose multipliers are not checked here.
    std::size_t p = kShortStart + 12 * 18 + 22;
    if (c.node)
      EXPECT_EQ(r.model.substr(p, 2), le16(c.node));
    else
      EXPECT_EQ(r.model.substr(p), std::string(8, '\0'));
  }
}

TEST(Loads, CentrifugalCard) {
  // The axis letter stands in the node field; Y is filed as 2, as Z is filed as 3 in the last
  // test.
  std::string d = deck_with("    1    0    1", 1,
                            "    Y    1    1200.0       0.0       0.0       0.0\n"
                            "    1    1       5.0\n"
                            "\n"
                            "       1.0\n"
                            "\n");
  for (bool lng : kVariants) {
    Result r = convert(d, variant_args(lng));
    ASSERT_EQ(r.status, 0) << r.out;
    // The leading size counts the whole record, itself included: 4 * 4 + 16 = 32 in LONG, 4 * 2 +
    // 16 = 24 in SHORT. The next field is 1 here and 2 in a modal control record.
    std::string cf = lng ? le32(32) + le32(1) + le32(1) + le32(2) : le16(24) + le16(1) + le16(1) + le16(2);
    cf += lef(1200) + std::string(12, '\0');
    std::string tail = cf + std::string(8, '\0');
    EXPECT_EQ(to_hex(r.model.substr(r.model.size() - tail.size())), to_hex(tail));
    EXPECT_EQ(r.model.substr(lng ? 32 : 18, 2), le16(1));  // flaux
  }
}

TEST(Loads, ModalControlRecordForNdyn1) {
  // NDYN 1: two load cases, a blank load-case field goes to case 2, one multiplier card.
  std::string d = deck_with("    1    0    5    0   1", 1,
                            "    1            7.0\n"
                            "\n"
                            "       1.0\n"
                            "    1    2    3     0.001       2.0    6    7       8.0    9\n"
                            "\n");
  for (bool lng : kVariants) {
    Result r = convert(d, variant_args(lng));
    ASSERT_EQ(r.status, 0) << r.out;
    // The integers of the card are filed first (1 2 3 6 7 9) and its reals after them (0.001, 2,
    // 8), not in card order. The reals therefore start at byte 32 in LONG and 16 in SHORT.
    std::string md = lng ? le32(44) + le32(2) + le32(1) + le32(2) + le32(3) + le32(6) + le32(7) + le32(9)
                         : le16(28) + le16(2) + le16(1) + le16(2) + le16(3) + le16(6) + le16(7) + le16(9);
    md += lef(0.001f) + lef(2) + lef(8);
    std::string tail = md + std::string(8, '\0');
    EXPECT_EQ(to_hex(r.model.substr(r.model.size() - tail.size())), to_hex(tail));
    EXPECT_EQ(r.model.substr(r.model.size() - tail.size() + (lng ? 32 : 16), 4), lef(0.001f));
    // nlcase 2, flaux 2, ll 5; the load is in case 2.
    EXPECT_EQ(r.model.substr(lng ? 24 : 14, 2), le16(2));
    EXPECT_EQ(r.model.substr(lng ? 32 : 18, 2), le16(2));
    // The control card's own 5 is kept here although only two cases are filed.
    EXPECT_EQ(r.model.substr(lng ? 80 : 62, 2), le16(5));
    // Header, title with NUL and one node record lead to the first case record; one record further
    // on, past its offset field, is the load count of case 2.
    std::size_t cases = (lng ? 84 : 64) + 6 + 18;
    std::size_t cs = lng ? 28 : 22;
    EXPECT_EQ(r.model.substr(cases + cs + (lng ? 4 : 2), 2), le16(1));  // case 2 holds it
  }
}

TEST(Loads, Ndyn11ReadsNoReferencePoint) {
  // The deck ends right after the multiplier card, and this must still convert. The output name
  // changes to deck.qtt.
  Result r = convert(deck_with("    1    0    1    0   11", 1, "\n       1.0\n"));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(r.has_model);
  EXPECT_NE(r.out.find("deck.qtt"), std::string::npos);
}

TEST(Loads, FreeFormatLoadCards) {
  std::string d = "F\n5,0,1\n";
  for (int i = 1; i <= 5; ++i) d += std::to_string(i) + " 0 0 0 0 0 0 0. 0. 0. 0 0. 0 0\n";
  // The card gives three of the six components, and the rest must be filed as zero. The multiplier
  // card stays in fixed columns.
  d += "5,1,10.0,0,0\n0\n       1.0\n\n";
  Result r = convert(d);
  ASSERT_EQ(r.status, 0) << r.out;
  // The comma-separated control card gives a LONG file without any switch: header 84, title "F"
  // with NUL 2, five nodes, then one 28-byte case record.
  std::size_t p = 84 + 2 + 5 * 18 + 28;
  EXPECT_EQ(to_hex(r.model.substr(p, 28)), to_hex(le32(5) + lef(10) + std::string(20, '\0')));
}

TEST(Loads, MoreLoadsThanTheBufferHolds) {
  // (64000 - 28) / 30 - 1 = 2131 loads fit.
  std::string cards;
  for (int i = 0; i < 2132; ++i) cards += "    1    1       1.0\n";
  // Each card is 21 characters with its line end, so this keeps 2131 of the 2132 cards, exactly
  // the limit; the next deck goes one over it.
  Result ok = convert(deck_with("    1    0    1", 1, cards.substr(0, 2131 * 21) + "\n       1.0\n\n"));
  EXPECT_EQ(ok.status, 0) << ok.out;
  Result r = convert(deck_with("    1    0    1", 1, cards + "\n       1.0\n\n"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("** Problem size is too big to fit in memory\n"), std::string::npos);
  EXPECT_FALSE(r.has_model);
}

// NDYN 1: a centrifugal first card, a blank load case going to case 2, a
// rejected case number, one multiplier card, the modal control record and the
// reference point, in both variants.
TEST(Loads, Ndyn1SectionInBothVariants) {
  const std::string free_deck = deck({
      "FREE",
      "1,0,3,0,0,1",
      "1,0,0,0,0,0,0,1.0,2.0,3.0,0,7.5,0,0",
      "z,1,100.,1.,2.,3.",
      "1,0,1.,2.,3.,4.,5.,6.",
      "1,3,1.",
      "0",
      "       0.5      0.25",
      "    1    2    3     0.001       2.5    4    5      -1.0    6",
      "       1.0       2.0       3.0",
  });
  // The same deck in fixed columns; the split literal puts NDYN in column 25.
  const std::string fixed_deck = deck({
      "FIXD",
      "    1    0    3    0   "
      " 1",
      "1 0 0 0 0 0 0 1.0 2.0 3.0 0 7.5 0 0",
      "    Z    1     100.0       1.0       2.0       3.0",
      "    1    0       1.0       2.0       3.0       4.0       5.0       6.0",
      "    1    3       1.0",
      "    0",
      "       0.5      0.25",
      "    1    2    3     0.001       2.5    4    5      -1.0    6",
      "       1.0       2.0       3.0",
  });
  const std::string node = lef(1) + lef(2) + lef(3) + hex("00 00") + lef(7.5f);
  // flaux is 3, the centrifugal 1 plus the modal 2. Case 1 has the multipliers but no loads, so
  // case 2 also starts at offset 0 and holds the one load.
  const std::string want_long =
      hdr_long(5, 1, 2, 1, 3, 1, 1, 2, 3, 6, 84 + 5 + 18, 3) + std::string("FREE", 5) + node + le32(0) + le32(0) +
      lef(0.5f) + lef(0.25f) + lef(0) + lef(0) + le32(0) +                              // case 1
      le32(0) + le32(1) + lef(0) + lef(0) + lef(0) + lef(0) + le32(0) +                 // case 2
      le32(1) + lef(1) + lef(2) + lef(3) + lef(4) + lef(5) + lef(6) +                   // the load
      le32(32) + le32(1) + le32(1) + le32(3) + lef(100) + lef(1) + lef(2) + lef(3) +    // centrifugal
      le32(44) + le32(2) + le32(1) + le32(2) + le32(3) + le32(4) + le32(5) + le32(6) +  // modal control
      lef(0.001f) + lef(2.5f) + lef(-1) + zeros(8);
  const std::string want_short = hdr_short(5, 1, 2, 1, 3, 1, 1, 2, 3, 6, 64 + 5 + 18, 3) + std::string("FIXD", 5) +
                                 node + le16(0) + le16(0) + lef(0.5f) + lef(0.25f) + lef(0) + lef(0) + le16(0) +
                                 le16(0) + le16(1) + lef(0) + lef(0) + lef(0) + lef(0) + le16(0) + le16(1) + lef(1) +
                                 lef(2) + lef(3) + lef(4) + lef(5) + lef(6) + le16(24) + le16(1) + le16(1) + le16(3) +
                                 lef(100) + lef(1) + lef(2) + lef(3) + le16(28) + le16(2) + le16(1) + le16(2) +
                                 le16(3) + le16(4) + le16(5) + le16(6) + lef(0.001f) + lef(2.5f) + lef(-1) + zeros(8);
  struct Case {
    const std::string* deck;
    std::vector<std::string> args;
    // The free-field deck is filed LONG even with /s, while the fixed one is SHORT by default.
    const std::string* want;
  } cases[] = {{&free_deck, {"/s"}, &want_long}, {&fixed_deck, {}, &want_short}};
  for (const auto& c : cases) {
    Result r = convert(*c.deck, c.args);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(to_hex(r.model), to_hex(*c.want));
    // The blank line and file name right after the one message show that no other card was
    // rejected.
    EXPECT_NE(r.out.find("** Reading nodal loads/masses ...\n!! Error in L.C. number at line #6, data ignored.\n\n"
                         "** Output file name   = deck.qst\n"),
              std::string::npos)
        << r.out;
  }
}
