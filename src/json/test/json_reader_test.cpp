/*
 * Checks the JSON reader through parse_json alone: accepted texts go through parsed(), which
 * reports a refusal together with its message, while refused ones call the parser directly.
 * Besides values and grammar, the cases cover the nesting limit and random input.
 */
#include "json/json_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using sd::json::JsonValue;

// Uses EXPECT because ASSERT cannot be used in a function that returns a value; after a refusal
// the test goes on with a Null value.
JsonValue parsed(std::string_view text) {
  JsonValue v;
  std::string error;
  EXPECT_TRUE(sd::json::parse_json(text, v, error)) << text << ": " << error;
  return v;
}

TEST(JsonReaderBounds, ReadsNestedObjectsInOrder) {
  const JsonValue v = parsed(R"( {"Code":201, "Player":{"Handed":"RH","Club":"DR"}, "ok":true, "n":null,
                                 "list":[1,-2.5e1,"x"], "Code":202} )");
  // ASSERT stops the test here, since front() on an empty member list would be undefined.
  ASSERT_TRUE(v.is_object());
  EXPECT_EQ(v.object.front().first, "Code");
  EXPECT_EQ(v.find("Code")->number, 202);  // a repeated key: the last one counts
  EXPECT_EQ(v.find("Player")->find("Club")->string, "DR");
  EXPECT_TRUE(v.find("ok")->boolean);
  EXPECT_EQ(v.find("n")->kind, JsonValue::Kind::Null);
  EXPECT_EQ(v.find("list")->array.at(1).number, -25.0);
  EXPECT_EQ(v.find("missing"), nullptr);
  EXPECT_EQ(v.find("list")->find("x"), nullptr);  // not an object
}

TEST(JsonReaderBounds, DecodesEscapesToUtf8) {
  EXPECT_EQ(parsed(R"("a\"b\\c\/\n\u00e9\ud83d\ude00")").string, "a\"b\\c/\n\xC3\xA9\xF0\x9F\x98\x80");
  // Too little text follows for a second escape, so x is kept as an ordinary character.
  EXPECT_EQ(parsed(R"("\ud800x")").string, "\xEF\xBF\xBDx");  // a lone surrogate
}

TEST(JsonReaderBounds, NumbersFollowTheGrammar) {
  EXPECT_EQ(parsed("0").number, 0);
  // The fraction is exact in binary, so comparing for equality is sound.
  EXPECT_EQ(parsed("-0.125").number, -0.125);
  EXPECT_EQ(parsed("1E+2").number, 100);
  // Well-formed numbers outside a double's range are accepted, not refused.
  EXPECT_EQ(parsed("1e-400").number, 0);
  EXPECT_TRUE(std::isinf(parsed("1e400").number));
  for (const char* bad : {"01", "1.", ".5", "+1", "1e", "--1", "0x10", "1,5", "NaN", "Infinity"}) {
    JsonValue v;
    std::string error;
    EXPECT_FALSE(sd::json::parse_json(bad, v, error)) << bad;
  }
}

TEST(JsonReaderBounds, RefusesBrokenText) {
  for (const char* bad : {"", "{", "{\"a\"}", "{\"a\":1,}", "[1 2]", "\"abc", "\"a\x01\"", "\"\\x\"", "\"\\u12\"",
                          "{} {}", "tru", "{\"a\":1", "{1:2}"}) {
    JsonValue v;
    std::string error;
    EXPECT_FALSE(sd::json::parse_json(bad, v, error)) << bad;
    EXPECT_FALSE(error.empty());
    // A failure halfway, as in {"a":1 without its brace, must not leave the object behind.
    EXPECT_EQ(v.kind, JsonValue::Kind::Null);
  }
}

TEST(JsonReaderBounds, NestingIsBounded) {
  const std::string ok = std::string(sd::json::kJsonMaxDepth, '[') + std::string(sd::json::kJsonMaxDepth, ']');
  EXPECT_EQ(parsed(ok).kind, JsonValue::Kind::Array);
  // Far beyond the limit, so a parser that recursed without a bound would risk exhausting the
  // stack.
  const std::string deep(100000, '[');
  JsonValue v;
  std::string error;
  EXPECT_FALSE(sd::json::parse_json(deep, v, error));
  EXPECT_NE(error.find("nested"), std::string::npos) << error;
}

TEST(JsonReaderBounds, RandomBytesNeverBreakIt) {
  // The fixed seed gives the same texts in each run, so a failure can be repeated.
  std::mt19937 rng(7);
  // Mostly characters of the grammar, so that random texts get past the first check more often; a
  // control byte and 0xFF are added.
  const std::string alphabet = "{}[]\":,\\u0123456789abcdefeE.-+ tfnrl\x01\xff";
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    const int n = static_cast<int>(rng() % 40);
    for (int i = 0; i < n; ++i) text += alphabet[rng() % alphabet.size()];
    JsonValue v;
    std::string error;
    // The result does not matter: the test passes if no call crashes or throws.
    sd::json::parse_json(text, v, error);
  }
}

}  // namespace
