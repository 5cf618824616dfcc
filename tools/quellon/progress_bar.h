// A progress bar on stderr for long operations, fed by the library's
// progress callback (TStatusInfo: text, current, total). The line fits the
// terminal (it never wraps), shows one overall percentage for a download of
// several channels ("Channel 2 of 6"), an estimate of the time left, and
// cuts the status text only between words.
#pragma once

#include <chrono>
#include <string>

#include "quellon.h"
#include "tool_options.h"

namespace quellon_tool {

class ProgressBar {
 public:
  // Shown for Always, never for Never, and for Auto when stderr is a terminal.
  explicit ProgressBar(Progress mode);
  ~ProgressBar();  // ends the line when something was drawn

  // Installs the progress callback on `handle` (removed again by the destructor).
  void attach(TQuellonHandle handle);
  bool enabled() const { return enabled_; }
  void draw(const TStatusInfo& status);

 private:
  bool enabled_ = false;
  bool drawn_ = false;
  int last_permille_ = -1;
  std::size_t last_length_ = 0;
  int columns_ = 80;
  std::chrono::steady_clock::time_point start_;
  TQuellonHandle handle_ = 0;
};

// The overall fraction done, 0 to 1: current/total, and for "Channel K of N"
// in the text the share of the channels before it.
double overall_fraction(int current, int total, const std::string& text);
// The bar's line for `fraction` done after `elapsed_s`, at most `columns - 1`
// characters.
std::string progress_line(double fraction, double elapsed_s, const std::string& text, int columns);

}  // namespace quellon_tool
