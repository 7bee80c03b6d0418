// The JSON writer that dump, lint and the viewer page share: commas and
// colons between values at every depth, floats as floats and doubles as
// doubles, null for what is not finite, strings escaped for a page.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "pnmodel/write/json.h"

namespace insp = pngen::pnmodel;

namespace {

struct JsonCase {
  const char* name;
  // Must close every object and array it opens, since the test adds no end() before it compares
  // the text.
  std::function<void(insp::JsonWriter&)> write;
  const char* json;
};

const std::vector<JsonCase>& json_cases() {
  static const std::vector<JsonCase> cases = {
      {"empty object and array", [](insp::JsonWriter& w) { w.object().key("a").array().end().end(); }, R"({"a":[]})"},
      {"members and elements at every depth",
       [](insp::JsonWriter& w) {
         // The null follows a nested object that has just ended, so its comma depends on the
         // writer going back to the array's own state after the inner end().
         w.object().field("n", 1).key("v").array().value(2).object().field("x", true).field("y", false).end().null();
         w.end().field("s", "t").end();
       },
       R"({"n":1,"v":[2,{"x":true,"y":false},null],"s":"t"})"},
      {"a float is its own shortest text, a double its own",
       [](insp::JsonWriter& w) {
         // 0.1f and its cast to double hold the same number but print as 0.1 and
         // 0.10000000149011612, so a float widened on its way to the text would fail here.
         w.array().value(0.1f).value(0.1).value(static_cast<double>(0.1f)).value(-2.0f).end();
       },
       "[0.1,0.1,0.10000000149011612,-2]"},
      {"numbers that are not finite are null",
       [](insp::JsonWriter& w) {
         w.array().value(std::numeric_limits<float>::quiet_NaN()).value(-std::numeric_limits<double>::infinity());
         w.end();
       },
       "[null,null]"},
      {"integers of every width",
       [](insp::JsonWriter& w) {
         // 4000000000 is above the signed 32-bit maximum of 2147483647 and -9000000000 is below
         // the minimum, so narrowing either to int would change the digits.
         w.array().value(std::int16_t{-7}).value(std::size_t{4000000000}).value(std::int64_t{-9000000000}).end();
       },
       "[-7,4000000000,-9000000000]"},
      {"values one to a line",
       [](insp::JsonWriter& w) { w.object().key("m").object().lines().field("a", 1).field("b", 2).end().end(); },
       "{\"m\":{\"a\":1,\n\"b\":2}}"},
      {"JSON made elsewhere as a value",
       [](insp::JsonWriter& w) { w.object().key("r").raw("[1,2]").field("z", 0).end(); }, R"({"r":[1,2],"z":0})"},
  };
  return cases;
}

}  // namespace

TEST(PnmodelJson, WriterPutsCommasColonsAndNumbers) {
  for (const JsonCase& c : json_cases()) {
    SCOPED_TRACE(c.name);
    std::string out;
    insp::JsonWriter w(out);
    c.write(w);
    // The writer is still alive here, so the whole text must have reached the string without
    // waiting for a destructor.
    EXPECT_EQ(out, c.json);
  }
}

TEST(PnmodelJson, StringsEscapedForTheirPlace) {
  const std::string s = "a\"b\\c\n\x01<&>\xe9";
  EXPECT_EQ(insp::json_string(s), R"("a\"b\\c\u000a\u0001<&>\u00e9")");
  EXPECT_EQ(insp::json_string(s, true), R"("a\"b\\c\u000a\u0001\u003c\u0026\u003e\u00e9")");
  std::string out;
  // Keys need the page escapes as much as values do: a literal closing script tag would end the
  // script element around the JSON.
  insp::JsonWriter(out, true).object().field("</script>", "x").end();
  EXPECT_EQ(out, R"({"\u003c/script\u003e":"x"})");
}
