#include "base/json_text.h"

#include <string>

#include <gtest/gtest.h>

namespace riff {
namespace {

TEST(JsonText, NestingIsCountedOutsideStringsOnly) {
  const struct {
    std::string text;
    std::size_t depth;
  } cases[] = {
      {"5", 0},
      {"[]", 1},
      {"{\"a\": [1, {\"b\": []}]}", 4},
      {"[[], [], []]", 2},
      {"\"[[[[\"", 0},          // brackets inside a string
      {"[\"\\\"[[[\"]", 1},     // an escaped quote does not end the string
      {"[\"\\\\\", [[]]]", 3},  // an escaped backslash does
      {"]]]][", 1},             // closers before any opener do not go below zero
  };
  for (const auto& c : cases) EXPECT_EQ(jsonNestingDepth(c.text), c.depth) << c.text;
}

TEST(JsonText, ParsesWithinTheBoundAndRefusesDeeperWithoutRecursing) {
  EXPECT_TRUE(parseBoundedJson("[[[1]]]", 3));
  EXPECT_EQ(parseBoundedJson("[[[1]]]", 3).value, nlohmann::json::parse("[[[1]]]"));
  EXPECT_EQ(parseBoundedJson("[[[[1]]]]", 3).problem, "nests deeper than 3 levels");
  // Far deeper than any stack would take recursively: refused from the text alone.
  const std::string deep = std::string(200000, '[') + std::string(200000, ']');
  EXPECT_EQ(parseBoundedJson(deep, 4).problem, "nests deeper than 4 levels");
  EXPECT_EQ(parseBoundedJson("{\"a\": }", 4).problem, "is not JSON: error at byte 7");
  EXPECT_EQ(parseBoundedJson("", 4).problem, "is not JSON: error at byte 1");
}

TEST(JsonText, QuotationsAreShortAndPrintable) {
  EXPECT_EQ(quoteJsonValue(nlohmann::json("abc")), "\"abc\"");
  EXPECT_EQ(quoteJsonValue(nlohmann::json::parse("[1,2]")), "[1,2]");
  const std::string quoted = quoteJsonValue(nlohmann::json(std::string(500, 'x')));
  EXPECT_EQ(quoted.size(), 60u);
  EXPECT_EQ(quoted.substr(57), "...");
  // A newline or an escape sequence never reaches the terminal as itself.
  EXPECT_EQ(quoteJsonValue(nlohmann::json("a\nb\x1b[2J")), "\"a\\nb\\u001b[2J\"");
  EXPECT_EQ(quoteJsonValue(nlohmann::json(std::string("\xff"))), "\"\\ufffd\"");
}

}  // namespace
}  // namespace riff
