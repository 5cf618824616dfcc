// Notices that standard output was closed by its reader (`quellon watch |
// head -1`) while the tool has nothing to write: a thread waits on the
// descriptor for an error or hang-up and then stops the tool as Ctrl-C does,
// so the radar is disarmed and the link closed.
#pragma once

#include <thread>

#include "stop_signals.h"

namespace quellon_tool {

class OutputWatch {
 public:
  explicit OutputWatch(StopSignals& signals);
  ~OutputWatch();  // ends the thread
  OutputWatch(const OutputWatch&) = delete;
  OutputWatch& operator=(const OutputWatch&) = delete;

 private:
  int wake_[2] = {-1, -1};
  std::thread thread_;
};

}  // namespace quellon_tool
