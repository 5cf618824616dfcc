// A progress bar on stderr for long operations, fed by the library's
// progress callback (TStatusInfo: text, current, total).
#pragma once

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
  TQuellonHandle handle_ = 0;
};

}  // namespace quellon_tool
