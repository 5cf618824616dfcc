// The progress bar's line: within the width at any width, one overall
// percentage over channels, status text cut only between words.
#include "progress_bar.h"

#include <gtest/gtest.h>

namespace {

using quellon_tool::overall_fraction;
using quellon_tool::progress_line;

TEST(ProgressLine, FitsEveryWidthAndCutsOnlyBetweenWords) {
  const std::string text = "Writing block 1234 of the signal processor image";
  for (int columns = 20; columns <= 200; ++columns) {
    SCOPED_TRACE(columns);
    const std::string line = progress_line(0.42, 10.0, text, columns);
    EXPECT_LE(line.size(), static_cast<std::size_t>(columns - 1));  // the last column would wrap
    EXPECT_NE(line.find(" 42% ETA 0:14"), std::string::npos) << line;
    const std::size_t words = line.find("  ", line.find("ETA"));
    if (words != std::string::npos) {
      const std::string shown = line.substr(words + 2);
      EXPECT_EQ(text.compare(0, shown.size(), shown), 0) << line;
      EXPECT_TRUE(shown.size() == text.size() || text[shown.size()] == ' ') << line;  // a whole word last
    }
  }
}

TEST(ProgressLine, ChannelsMakeOneOverallFraction) {
  EXPECT_DOUBLE_EQ(overall_fraction(8192, 16384, "Channel 1 of 4"), 0.125);
  EXPECT_DOUBLE_EQ(overall_fraction(16384, 16384, "Channel 4 of 4"), 1.0);
  EXPECT_DOUBLE_EQ(overall_fraction(50, 100, "Block 7"), 0.5);
  EXPECT_DOUBLE_EQ(overall_fraction(5, 0, ""), 0.0);
  EXPECT_DOUBLE_EQ(overall_fraction(150, 100, "Channel 9 of 4"), 1.0);  // no such channel: the count only
  EXPECT_NE(progress_line(1.0, 65, "", 80).find("100% 1:05"), std::string::npos);
}

}  // namespace
