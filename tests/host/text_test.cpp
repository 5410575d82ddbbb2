// The shared text helpers: trimming, case-insensitive comparison and the way
// a JSON value is named in an argument error.
#include "core/text.hpp"

#include <gtest/gtest.h>

namespace velbrook {
namespace {

TEST(Text, TrimRemovesOnlyTheGivenBlanksAtEitherEnd) {
  struct Case {
    std::string_view input;
    std::string_view blanks;
    std::string_view expected;
  };
  const Case cases[] = {
      {" \t value \r\n", kBlanks, "value"},
      {"a b", kBlanks, "a b"},
      {" \r\n\t", kBlanks, ""},
      {"", kBlanks, ""},
      {" A\n", " \t", "A\n"},
      {"\tCtrl ", " \t", "Ctrl"},
  };
  for (const auto& c : cases) EXPECT_EQ(trim(c.input, c.blanks), c.expected) << '"' << c.input << '"';
}

TEST(Text, IequalsIgnoresTheCaseOfAsciiLettersOnly) {
  EXPECT_TRUE(iequals("Content-Type", "content-type"));
  EXPECT_TRUE(iequals("", ""));
  EXPECT_FALSE(iequals("https", "http"));
  EXPECT_FALSE(iequals("Ä", "ä"));
  EXPECT_FALSE(iequals("[", "{"));  // one letter's distance apart in ASCII, not a case pair
}

TEST(Text, DescribeJsonNamesTheTypeAndShowsScalars) {
  struct Case {
    const char* json;
    const char* expected;
  };
  const Case cases[] = {
      {"null", "null"},
      {"true", "boolean `true`"},
      {"-3", "integer `-3`"},
      {"18446744073709551615", "integer `18446744073709551615`"},
      {"1.5", "floating point `1.5`"},
      {R"("a\"b")", R"(string "a\"b")"},
      {"[1]", "sequence"},
      {"{}", "map"},
  };
  for (const auto& c : cases) EXPECT_EQ(describe_json(nlohmann::json::parse(c.json)), c.expected) << c.json;
  // Bytes that are not UTF-8 (only a value built in the host can hold them) are shown, not thrown on.
  EXPECT_EQ(describe_json(nlohmann::json(std::string("a\xff"))), "string \"a\xEF\xBF\xBD\"");
}

}  // namespace
}  // namespace velbrook
