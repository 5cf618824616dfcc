#include "json_writer.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

namespace {

std::string number_text(double v) {
  tools::JsonWriter j;
  j.begin_array().value(v).end_array();
  return j.text();
}

TEST(ToolsJsonWriter, NumbersHaveSevenSignificantDigitsAndAPoint) {
  EXPECT_EQ(number_text(156.58563), "[156.5856]");
  EXPECT_EQ(number_text(-0.8), "[-0.8]");
  EXPECT_EQ(number_text(2650), "[2650]");
  EXPECT_EQ(number_text(1e-9), "[1e-09]");
  EXPECT_EQ(number_text(std::nan("")), "[null]");
}

// A host program (or a user's environment through setlocale) may choose a
// locale whose decimal separator is a comma; JSON must keep its point.
TEST(ToolsJsonWriter, NumbersKeepThePointInACommaLocale) {
  const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8"};
  const char* chosen = nullptr;
  for (const char* name : names)
    if (std::setlocale(LC_NUMERIC, name) != nullptr) {
      chosen = name;
      break;
    }
  if (chosen == nullptr) GTEST_SKIP() << "no locale with a decimal comma is installed";
  const std::string text = number_text(1.5);
  std::setlocale(LC_NUMERIC, "C");
  EXPECT_EQ(text, "[1.5]") << chosen;
}

}  // namespace
