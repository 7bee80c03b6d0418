// Expected model-file bytes in tests, worked out by hand from the record
// layouts: variant-sized words, floats, zeros; where the main header keeps
// its running byte count; a byte comparison that names the first difference;
// and the two variants with the switches that select them.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "model/records.h"
#include "support/harness.h"

namespace pngen::test {

/// The two variants, SHORT first: for (bool lng : kVariants).
inline constexpr bool kVariants[] = {false, true};
inline const char* variant_name(bool lng) { return lng ? "LONG" : "SHORT"; }
/// The switches that select the variant.
inline std::vector<std::string> variant_args(bool lng) {
  return lng ? std::vector<std::string>{"/l"} : std::vector<std::string>{};
}

inline std::string zeros(std::size_t n) { return std::string(n, '\0'); }
inline std::string floats(std::initializer_list<float> v) {
  std::string s;
  for (float x : v) s += lef(x);
  return s;
}
/// A count, offset or node field: 32-bit in LONG, 16-bit in SHORT.
inline std::string word(bool lng, long v) { return lng ? le32(v) : le16(static_cast<int>(v)); }
inline std::string words(bool lng, std::initializer_list<long> v) {
  std::string s;
  for (long x : v) s += word(lng, x);
  return s;
}
/// The 18 control card values of a factor record, the given ones first.
inline std::string npar18(bool lng, std::initializer_list<long> v) {
  std::string s = words(lng, v);
  for (std::size_t k = v.size(); k < 18; ++k) s += word(lng, 0);
  return s;
}

/// The main header's running byte count (lchoff) of a model file; -1 when
/// the file is too short to hold it.
inline std::int32_t lchoff_of(const std::string& model, bool lng) {
  std::size_t off = 0;
  auto find = [&](const char* n, std::size_t o, const auto&) {
    if (std::strcmp(n, "lchoff") == 0) off = o;
  };
  if (lng)
    visit_fields(LONG_MAIN_HDR{}, find);
  else
    visit_fields(SHORT_MAIN_HDR{}, find);
  if (model.size() < off + 4) return -1;
  return static_cast<std::int32_t>(get_le32(reinterpret_cast<const std::uint8_t*>(model.data()) + off));
}
inline std::int32_t lchoff_of(const Result& r, bool lng) { return lchoff_of(r.model, lng); }

/// Equal bytes, or a failure naming the first differing offset (or the
/// shorter length) and both byte strings in hex.
inline ::testing::AssertionResult same_bytes(const std::string& got, const std::string& want) {
  if (got == want) return ::testing::AssertionSuccess();
  std::size_t i = 0;
  while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
  auto r = ::testing::AssertionFailure();
  if (i < got.size() && i < want.size())
    r << "first difference at offset " << i;
  else
    r << got.size() << " bytes where " << want.size() << " were expected, equal up to offset " << i;
  return r << "\n  got:  " << to_hex(got) << "\n  want: " << to_hex(want);
}
/// EXPECT_TRUE(same_bytes(got, want)).
inline void expect_bytes(const std::string& got, const std::string& want) { EXPECT_TRUE(same_bytes(got, want)); }

}  // namespace pngen::test
