// The card readers on lines of a deck in memory.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "cards/card_readers.h"
#include "support/harness.h"

using namespace pngen;
using namespace pngen::test;

// A sign straight after the digits starts an exponent even without a letter: "1.5-3" is 0.0015,
// and "1+2+3" stops at the second sign and gives 1e2 = 100. After the letter one blank is passed
// over, two are not: "1.5E 3" is 1500 but "1.5E  3" is 1.5. Text that does not begin with a number
// gives 0 and no error.
TEST(Ascii2Double, CardForms) {
  struct Case {
    const char* text;
    double want;
  } cases[] = {
      {"", 0.0},
      {"   ", 0.0},
      {"1.5-3", 0.0015},
      {"1.5E 3", 1500.0},
      {"2.5D3", 2500.0},
      {"1.5D-3", 0.0015},
      {"-2.+4", -20000},
      {"-1.5", -1.5},
      {"1.5E-3", 0.0015},
      {"  12", 12},
      {"ab1.5", 0.0},
      {"1.5 -3", 1.5},
      {"1-", 1.0},
      {".5", 0.5},
      {"1e0000002", 100},
      // odd texts
      {"1.5E", 1.5},
      {"1.5e 3", 1500.0},
      {"1+2+3", 100.0},
      {"+1.5-2", 0.015},
      {"x-3", 0.0},
      {"1.5D 3", 1500.0},
      {"\t2.5", 2.5},
      {"1. 5", 1.0},
      {"3-", 3.0},
      {"--5", 0.0},
      {".", 0.0},
      {"-", 0.0},
      {"1.5d+2", 150.0},
      {"12,5", 12.0},
      {" -3.5e1", -35.0},
      {"1.5E  3", 1.5},
      {"0.1D-", 0.1},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(ascii2double(c.text), c.want) << "[" << c.text << "]";
  // Overflow gives infinity and does not end the run.
  EXPECT_TRUE(std::isinf(ascii2double("1e999")));
}

TEST(ForFscanf, FieldsByColumns) {
  // Each call takes the next line as its card, whatever was left on the one before, so the calls
  // below must stay in the order of these seven lines; inpln is 7 at the end.
  ReaderRun r("12345678\n12345678\nab123\n1 2 3\n   AB   xyz\n\n12,34\n");
  std::int32_t a = 0, b = 0;
  for_fscanf(r.run, "2I4", &a, &b);
  EXPECT_EQ(a, 1234);
  EXPECT_EQ(b, 5678);
  std::int16_t s = 0;
  for_fscanf(r.run, "I5 i3", &a, &s);
  EXPECT_EQ(a, 12345);
  EXPECT_EQ(s, 678);
  for_fscanf(r.run, "X2 I3", &a);
  EXPECT_EQ(a, 123);
  std::int16_t arr[3] = {9, 9, 9};
  // With the star, the three repeats fill one span instead of taking three separate arguments.
  for_fscanf(r.run, "*3i2", std::span<std::int16_t>(arr));
  EXPECT_EQ(arr[0], 1);
  EXPECT_EQ(arr[1], 2);
  EXPECT_EQ(arr[2], 3);
  char text[9];
  char ch = 'q';
  // The first eight columns are three blanks, AB and three blanks. The leading blanks are kept and
  // the trailing ones dropped; column 9 is the x. The buffer has a ninth byte for the closing
  // zero.
  for_fscanf(r.run, "A8 a1", Target::string(text), &ch);
  EXPECT_STREQ(text, "   AB");
  EXPECT_EQ(ch, 'x');
  // A short card: every later field is empty.
  float f = 7;
  for_fscanf(r.run, "I5 f10 a1", &a, &f, &ch);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(f, 0.0f);
  EXPECT_EQ(ch, '\0');
  for_fscanf(r.run, "I5", &a);
  // The field covers the whole of "12,34", but the number ends at the comma.
  EXPECT_EQ(a, 12);
  EXPECT_EQ(r.run.inpln, 7);
}

TEST(ForFscanf, IntegerFieldsWrap) {
  ReaderRun r("99999-2147483649\n");
  std::int16_t s = 0;
  std::int32_t l = 0;
  for_fscanf(r.run, "i5 I11", &s, &l);
  // The values wrap to the size of the target: 99999 - 2 * 65536 = -31073, and -2147483649 + 2^32
  // = 2147483647.
  EXPECT_EQ(s, -31073);
  EXPECT_EQ(l, 2147483647);
}

TEST(ForFscanf, LongLinesSplitAt254) {
  // The 300 characters come as two cards of 254 and 46. The rest of the first piece, beyond the 80
  // columns asked for, is dropped, and each piece counts as a line in inpln.
  ReaderRun r(std::string(300, '1') + "\n" + std::string(254, '2') + "\nnext\n");
  char text[81];
  for_fscanf(r.run, "A80", Target::string(text));
  for_fscanf(r.run, "A80", Target::string(text));
  EXPECT_EQ(std::string(text), std::string(46, '1'));
  EXPECT_EQ(r.run.inpln, 2);
  for_fscanf(r.run, "A80", Target::string(text));  // 254 characters fill the card
  for_fscanf(r.run, "A80", Target::string(text));  // and the line end is a card of its own
  EXPECT_STREQ(text, "");
  for_fscanf(r.run, "A80", Target::string(text));
  EXPECT_STREQ(text, "next");
}

TEST(ForFscanf, EndOfDeck) {
  // A last line without a line end is still a card; after it, the end of the deck is input error 1.
  ReaderRun r("last");
  char text[81];
  for_fscanf(r.run, "A80", Target::string(text));
  EXPECT_STREQ(text, "last");
  EXPECT_EQ(status_of([&] { for_fscanf(r.run, "A80", Target::string(text)); }), 1);
  EXPECT_NE(
      r.out().find(" ### Input error at line #1: Premature End Of File\n     Use \"free format\" input if possible\n"),
      std::string::npos)
      << r.out();
}

TEST(ForFscanf, NulEndsTheLine) {
  // The length of 5 is given so that the string keeps the zero byte and the 99 behind it. The
  // reader drops that 99: the second field is empty, and the next call starts on the next line.
  ReaderRun r(std::string("12\0"
                          "99",
                          5) +
              "\n34\n");
  std::int32_t a = 0, b = 0;
  for_fscanf(r.run, "I2 I2", &a, &b);
  EXPECT_EQ(a, 12);
  EXPECT_EQ(b, 0);
  for_fscanf(r.run, "I2", &a);
  EXPECT_EQ(a, 34);
}

TEST(FreeField, ValuesAcrossSeparatorsAndLabels) {
  ReaderRun r(" 12, -3,+4\nN= 5 X= 1.25\n.5 .5\n1.5E-3 2.0D+2 1.5e-3\n1000000 3000000000\n");
  for_newline(r.run);
  EXPECT_EQ(for_getlong(r.run), 12);
  EXPECT_EQ(for_getlong(r.run), -3);
  EXPECT_EQ(for_getlong(r.run), 4);
  for_newline(r.run);
  // The label "N=" is passed over to reach the value.
  EXPECT_EQ(for_getlong(r.run), 5);
  EXPECT_DOUBLE_EQ(for_getfloat(r.run), 1.25);
  for_newline(r.run);
  EXPECT_DOUBLE_EQ(for_getfloat(r.run), 0.5);
  // An integer read passes over the point as if it were a separator, so the same text gives 0.5 as
  // a real and 5 here.
  EXPECT_EQ(for_getlong(r.run), 5);
  for_newline(r.run);
  // The reader rounds to float before it returns a double, so the expected value must be rounded
  // the same way; the double 0.0015 would differ.
  EXPECT_DOUBLE_EQ(for_getfloat(r.run), static_cast<float>(0.0015));
  EXPECT_DOUBLE_EQ(for_getfloat(r.run), 200.0);
  EXPECT_DOUBLE_EQ(for_getfloat(r.run), static_cast<float>(0.0015));
  for_newline(r.run);
  EXPECT_EQ(for_getlong(r.run), 1000000);
  // 3000000000 does not fit 32 bits and wraps: 3000000000 - 4294967296 = -1294967296.
  EXPECT_EQ(for_getlong(r.run), -1294967296);
  EXPECT_EQ(r.out(), "");
}

TEST(FreeField, WarningsOncePerRun) {
  ReaderRun r("1 2 3\n4 5\n1.5-3.2 2.5+1\n6\n7\n");
  for_newline(r.run);
  // The first card holds only three values. The reader goes on to the second by itself for 4 and
  // 5, and warns with the number of the line that ran out.
  for (int want : {1, 2, 3, 4, 5}) EXPECT_EQ(for_getlong(r.run), want);
  for_newline(r.run);
  EXPECT_DOUBLE_EQ(for_getfloat(r.run), 1.5);
  // Without an exponent letter a sign starts a new number here, while ascii2double takes it as an
  // exponent. Both pairs on this card run together, yet the warning is given once.
  EXPECT_DOUBLE_EQ(for_getfloat(r.run), static_cast<float>(-3.2));
  EXPECT_DOUBLE_EQ(for_getfloat(r.run), 2.5);
  EXPECT_DOUBLE_EQ(for_getfloat(r.run), 1.0);
  EXPECT_EQ(for_getlong(r.run), 6);  // warning 1 again: silent
  EXPECT_EQ(r.out(),
            "\a** Warning, input line #1: Premature End Of Line\n"
            "\a** Warning, input line #3: Float Run-together\n");
}

TEST(FreeField, InputErrors) {
  struct Case {
    const char* text;
    bool real;
    const char* message;
  } cases[] = {
      {"12.5\n", false, "line #1: Non-long value"},    {"1-2\n", false, "line #1: Non-long value"},
      {"12a\n", false, "line #1: Non-long value"},     {"1.2x\n", true, "line #1: Non-float value"},
      {"\n", false, "line #1: Premature End Of File"},
  };
  for (const auto& c : cases) {
    ReaderRun r(c.text);
    int st = status_of([&] {
      for_newline(r.run);
      if (c.real)
        for_getfloat(r.run);
      else
        for_getlong(r.run);
    });
    EXPECT_EQ(st, 1) << c.text;
    EXPECT_NE(r.out().find(std::string(" ### Input error at ") + c.message), std::string::npos) << r.out();
  }
  // A lone sign counts as the number 0 and is no input error, unlike the texts in the table.
  ReaderRun plus("+\n");
  for_newline(plus.run);
  EXPECT_EQ(for_getlong(plus.run), 0);
}

TEST(FreeScan, StopsAtFirstEntryThatIsNoNumber) {
  std::int32_t a = 9, b = 9, c = 9;
  double g = 9;
  // The x fails the third item, and from there on the targets keep their 9, even though a 5
  // follows that would suit the last one.
  FreeScan("100 2 x 5").ld(a).ld(b).ld(c).lf(g);
  EXPECT_EQ(a, 100);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(c, 9);
  EXPECT_EQ(g, 9);
  // A D exponent is no part of a number here.
  float f = 0;
  std::int32_t n = 0;
  // The number ends at 1.5, so the next item meets "D3", fails, and never gets to the 4.
  FreeScan("1.5D3 4").f(f).ld(n);
  EXPECT_EQ(f, 1.5f);
  EXPECT_EQ(n, 0);
}

TEST(RealConversion, SameDoubleAsAFullConversion) {
  // Short decimals take a quicker road; every one must give the double (and
  // float) that strtod gives, also at the edges of that road: 2^53, 19
  // digits, 22 digits after the point, exponents, many leading zeros.
  std::vector<std::string> texts = {"0",
                                    "-0",
                                    "5.",
                                    ".5",
                                    "+.5",
                                    "-0.0",
                                    "9007199254740992",
                                    "9007199254740993",
                                    "9007199254740992.5",
                                    "0.1",
                                    "0.3",
                                    "1234567890123456789",
                                    "12345678901234567890",
                                    "0.1234567890123456789012",
                                    "0.12345678901234567890123",
                                    "1e5",
                                    "2.5E-3",
                                    "0000000000000000000001.25",
                                    "3.4028236e38",
                                    "1.17549435e-38",
                                    "123456.789"};
  // The generator starts from a fixed value, so every run tests the same 20000 texts and a failure
  // can be repeated.
  std::uint64_t x = 88172645463325252ull;
  for (int k = 0; k < 20000; ++k) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    // At most 17 digits, which puts values on both sides of 2^53, about 9.007e15.
    std::string t = std::to_string(x % 100000000000000000ull);
    // The length is from 1 to the full size, never 0, so a digit is left even when the point is
    // put first or last.
    t = t.substr(0, 1 + (x >> 40) % t.size());
    const std::size_t point = (x >> 20) % (t.size() + 1);
    if ((x >> 30) % 3) t.insert(point, ".");
    if ((x >> 35) % 4 == 0) t = "-" + t;
    texts.push_back(t);
  }
  for (const auto& t : texts) {
    const double want = std::strtod(t.c_str(), nullptr);
    std::size_t used = 0;
    const double got = dec_strtod(t.c_str(), &used, false);
    // Comparing the bytes tells -0 from 0, which == would not.
    ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0) << t << ": " << got << " against " << want;
    EXPECT_EQ(used, t.size()) << t;
    // The 1 behind the number shows, when read below, that the reader stopped right at the end of
    // the real.
    ReaderRun rr(t + " 1\n");
    for_newline(rr.run);
    const double f = for_getfloat(rr.run);
    const auto wantf = static_cast<float>(want);
    ASSERT_EQ(f, static_cast<double>(wantf)) << t;
    ASSERT_EQ(std::signbit(f), std::signbit(wantf)) << t;
    EXPECT_EQ(for_getlong(rr.run), 1) << t;
  }
}

TEST(ForFscanf, ItemEdgeCases) {
  ReaderRun r("ab123456789\n12345\n  7\n1 2 3 4\n");
  std::int32_t a = -1, b = -1, c = -1;
  std::int32_t skip[1] = {};
  // "*2X3" skips six columns ("ab1234") and takes one (unused) pointer; "I2zz" reads "56".
  for_fscanf(r.run, "*2X3 I2zz I", std::span<std::int32_t>(skip), &a, &b);
  EXPECT_EQ(a, 56);
  EXPECT_EQ(b, 7);
  // Zero repeat count and zero width both mean 1.
  for_fscanf(r.run, "0I0 I", &a, &b);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  // A field beyond the card's end: 0, and the character with code 0.
  char ch = 'q';
  for_fscanf(r.run, "I3 a1 I5", &a, &ch, &c);
  EXPECT_EQ(a, 7);
  EXPECT_EQ(ch, '\0');
  EXPECT_EQ(c, 0);
  std::int16_t s[3] = {9, 9, 9};
  for_fscanf(r.run, "*3i2", std::span<std::int16_t>(s));
  EXPECT_EQ(s[0], 1);
  EXPECT_EQ(s[1], 2);
  EXPECT_EQ(s[2], 3);
  EXPECT_EQ(r.run.inpln, 4);
}

TEST(FreeField, OddCharacters) {
  // The literal is split because a hex escape takes in every hex digit that follows: joined, the 4
  // would become part of the escape. The byte itself acts as a separator between 3 and 4.
  ReaderRun r(
      "1\t2,3\xe9"
      "4 +\n- . -.5\n1.5E3-2 7\n");
  for_newline(r.run);
  EXPECT_EQ(for_getlong(r.run), 1);
  EXPECT_EQ(for_getlong(r.run), 2);
  EXPECT_EQ(for_getlong(r.run), 3);
  EXPECT_EQ(for_getlong(r.run), 4);
  EXPECT_EQ(for_getlong(r.run), 0);  // a lone +
  for_newline(r.run);
  EXPECT_EQ(for_getfloat(r.run), 0.0);  // a lone -
  EXPECT_EQ(for_getfloat(r.run), 0.0);  // a lone .
  EXPECT_EQ(for_getfloat(r.run), -0.5);
  for_newline(r.run);
  // The exponent flag is still set at the sign: it is taken as the exponent's sign.
  EXPECT_EQ(for_getfloat(r.run), 1500.0);
  // The "-2" was used up with the number before it, and no run-together warning came of it.
  EXPECT_EQ(for_getlong(r.run), 7);
  EXPECT_EQ(r.out(), "");
}

TEST(FreeField, EndOfDeckNamesTheLastLineRead) {
  ReaderRun r("1 2\n3");  // the last line has no line end: still a card
  for_newline(r.run);
  for_newline(r.run);
  EXPECT_EQ(for_getlong(r.run), 3);
  EXPECT_EQ(status_of([&] { for_newline(r.run); }), 1);
  EXPECT_NE(r.out().find(" ### Input error at line #2: Premature End Of File\n"), std::string::npos) << r.out();
}
