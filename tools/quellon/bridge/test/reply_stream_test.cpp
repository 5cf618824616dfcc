/*
 * Tests the splitter that cuts a byte stream into JSON replies and reports each one as valid or as
 * a problem. Most tests feed a stream in pieces and collect the codes and problem texts, so the
 * outcome can be compared however the bytes were divided. The others cover bad input, the size
 * bound, reset and random bytes.
 */
#include "reply_stream.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using quellon_tool::bridge::Reply;
using quellon_tool::bridge::ReplyStream;

struct Collected {
  std::vector<std::string> codes;  // "Code" of each valid reply, as text
  std::vector<std::string> problems;
};

// The last piece may be shorter, as substr stops at the end. A piece size of 0 would never
// advance.
Collected feed_in_pieces(const std::string& stream, std::size_t piece) {
  ReplyStream s;
  Collected c;
  auto on = [&](const Reply& r) {
    if (!r.valid) {
      c.problems.push_back(r.problem);
      return;
    }
    // A valid object without a code is recorded as "-", so it still shows in the comparison.
    const tools::JsonValue* code = r.value.find("Code");
    c.codes.push_back(code == nullptr ? "-" : std::to_string(static_cast<int>(code->number)));
  };
  for (std::size_t i = 0; i < stream.size(); i += piece) s.feed(std::string_view(stream).substr(i, piece), on);
  return c;
}

// Replies back to back, split by the network at every possible place.
TEST(ReplyStream, ObjectsBackToBackWhereverTheStreamIsCut) {
  const std::string stream =
      R"({"Code":200,"Message":"Shot received {ok}"}{"Code":201,"Player":{"Handed":"RH","Club":"DR"}})"
      "\r\n  \n"
      R"({"Code":501,"Message":"a \"quoted\" \\ brace }"})"
      "\n"
      R"({"Code":200,"list":[{"a":[1,2]},{}]})";
  // From single bytes up to the whole stream at once, so cuts also fall inside strings, escapes
  // and nested objects. Braces within strings must not count as structure.
  for (std::size_t piece = 1; piece <= stream.size(); ++piece) {
    const Collected c = feed_in_pieces(stream, piece);
    EXPECT_EQ(c.codes, (std::vector<std::string>{"200", "201", "501", "200"})) << "pieces of " << piece;
    EXPECT_TRUE(c.problems.empty()) << "pieces of " << piece << ": " << c.problems.front();
  }
}

TEST(ReplyStream, BadBytesAreReportedAndSkipped) {
  // A run of stray bytes counts as one problem, however long it is: both "garbage" and "]]}}" give
  // 1. Input with balanced brackets that is not JSON, such as the code "20 0", costs that object
  // alone and the next is still read.
  struct Case {
    std::string stream;
    std::vector<std::string> codes;
    std::size_t problems;
  } cases[] = {
      {"garbage{\"Code\":200}", {"200"}, 1},
      {"{\"Code\":200}]]}}{\"Code\":200}", {"200", "200"}, 1},
      {"{\"Code\":20 0}{\"Code\":200}", {"200"}, 1},
      {"{\"Code\":200,]}{\"Code\":201}", {"201"}, 2},  // the bracket ends it; the brace is stray
      {"{\"a\":[}{\"Code\":200}", {}, 0},  // a bracket mismatch that swallows the next reply: still bounded
      {"[1,2]", {}, 1},
      {std::string(40, '{') + std::string(40, '}') + "{\"Code\":200}", {"200"}, 1},
  };
  for (const Case& c : cases) {
    const Collected got = feed_in_pieces(c.stream, c.stream.size());
    EXPECT_EQ(got.codes, c.codes) << c.stream;
    // Zero here means that the number of problems is left unchecked, not that none may occur.
    if (c.problems > 0) {
      EXPECT_EQ(got.problems.size(), c.problems) << c.stream;
    }
  }
}

TEST(ReplyStream, AnOverlongObjectIsDroppedAndTheStreamRecovers) {
  // The filler alone is as long as the bound, so with its key and quotes the object is over it.
  std::string stream = "{\"Message\":\"" + std::string(ReplyStream::kMaxObjectBytes, 'x') + "\"}";
  stream += "{\"Code\":200}";
  const Collected c = feed_in_pieces(stream, 1000);
  EXPECT_EQ(c.codes, std::vector<std::string>{"200"});
  // Stops the test here if the list is empty, because the next line reads its first entry.
  ASSERT_FALSE(c.problems.empty());
  EXPECT_NE(c.problems.front().find("longer than"), std::string::npos) << c.problems.front();

  // A peer that opens an object and never closes it costs at most the bound.
  ReplyStream s;
  int reports = 0;
  // Each round adds 4102 bytes and closes nothing, about 410 kB in all. At least one report shows
  // that the stream gives up on the object and does not wait for its end.
  const std::string endless = "{\"a\":[" + std::string(4096, '[');
  for (int i = 0; i < 100; ++i) s.feed(endless, [&](const Reply&) { ++reports; });
  EXPECT_GT(reports, 0);
}

// Without the reset the second text would be added to the open object and could not parse. Exactly
// one valid reply shows that the first part is gone.
TEST(ReplyStream, ResetForgetsAPartialObject) {
  ReplyStream s;
  std::vector<bool> valid;
  auto on = [&](const Reply& r) { valid.push_back(r.valid); };
  s.feed("{\"Code\":2", on);
  s.reset();
  s.feed("{\"Code\":200}", on);
  EXPECT_EQ(valid, std::vector<bool>{true});
}

// A fixed seed makes a failure repeatable, and the alphabet is mostly JSON punctuation so that
// parser states change often. Nothing is compared: the test passes if feed() copes with all
// rounds.
TEST(ReplyStream, RandomBytesNeverBreakIt) {
  std::mt19937 rng(11);
  const std::string alphabet = "{}[]\":,\\ 01a\n";
  for (int round = 0; round < 2000; ++round) {
    ReplyStream s;
    std::string bytes;
    for (int i = 0; i < 200; ++i) bytes += alphabet[rng() % alphabet.size()];
    s.feed(bytes, [](const Reply&) {});
  }
}

}  // namespace
