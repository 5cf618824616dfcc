/*
 * Compares error_text with a table of codes 0 to 8 and three values outside that range, then
 * checks that RetErr's fail returns false and stores the code only through a non-null pointer.
 */
#include "kelbry/error_texts.h"

#include <gtest/gtest.h>

#include <string>

namespace sd::kelbry {
namespace {

TEST(KelbryErrorTexts, EveryCodeHasItsTextAndOthersAreUndefined) {
  const struct {
    std::int32_t code;
    const char* text;
  } cases[] = {
      {0, "Default Error"},
      {1, "Comms busy, eg waiting for ack"},
      {2, "Comms message transmit failure"},
      {3, "Comms message not acknowledged"},
      {4, "Parameter(s) mismatch on kbry"},
      {5, "Comms port not supported"},
      {6, "Comms port could not be opened"},
      {7, "Command Aborted"},
      {8, "Rx Data Size Incorrect"},
      {9, "Undefined Error"},
      {-1, "Undefined Error"},
      {INT32_MIN, "Undefined Error"},
  };
  // Converting to std::string compares the characters, not the pointers; streaming the code names
  // the failing row.
  for (const auto& c : cases) EXPECT_EQ(std::string(error_text(c.code)), c.text) << c.code;
}

TEST(KelbryErrorTexts, RetErrIsWrittenOnlyOnFailureAndOnlyWhenGiven) {
  std::int32_t target = -5;
  EXPECT_FALSE(RetErr(&target).fail(errMismatch));
  EXPECT_EQ(target, errMismatch);
  EXPECT_FALSE(RetErr(nullptr).fail(errMismatch));  // no out-parameter: nothing written, no crash
}

}  // namespace
}  // namespace sd::kelbry
