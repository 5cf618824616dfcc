#include "progress_bar.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace quellon_tool {

namespace {

// The callback carries only the instance's Tag; the tool runs one bar at a time.
std::atomic<ProgressBar*> g_bar{nullptr};

void SPORTDEVICE_CALL on_status(const TStatusInfo* status, int32_t) {
  ProgressBar* bar = g_bar.load();
  if (bar != nullptr && status != nullptr) bar->draw(*status);
}

}  // namespace

ProgressBar::ProgressBar(Progress mode)
    : enabled_(mode == Progress::Always || (mode == Progress::Auto && isatty(STDERR_FILENO) == 1)) {}

ProgressBar::~ProgressBar() {
  if (handle_ != 0) SetStatusCallback(handle_, nullptr);
  g_bar.store(nullptr);
  if (drawn_) std::fputc('\n', stderr);
}

void ProgressBar::attach(TQuellonHandle handle) {
  if (!enabled_) return;
  handle_ = handle;
  g_bar.store(this);
  SetStatusCallback(handle, &on_status);
}

void ProgressBar::draw(const TStatusInfo& status) {
  constexpr int kWidth = 30;
  const int total = status.total > 0 ? status.total : 0;
  int current = status.current < 0 ? 0 : status.current;
  if (total > 0 && current > total) current = total;
  const int permille = total > 0 ? static_cast<int>(1000LL * current / total) : 0;
  if (drawn_ && permille == last_permille_ && total > 0 && current != total) return;  // nothing new to show
  // A transfer ends with an empty report of 0 of 1: it means done, not a restart at 0 %.
  if (drawn_ && current == 0 && total == 1 && status.txt[0] == '\0') return;
  last_permille_ = permille;
  char text[MAX_STATUS_TXT + 1];
  std::memcpy(text, status.txt, MAX_STATUS_TXT);
  text[MAX_STATUS_TXT] = '\0';
  char bar[kWidth + 1];
  const int filled = permille * kWidth / 1000;
  for (int i = 0; i < kWidth; ++i) bar[i] = i < filled ? '#' : '.';
  bar[kWidth] = '\0';
  std::fprintf(stderr, "\r[%s] %3d%% %d/%d %-40.40s", bar, permille / 10, current, total, text);
  std::fflush(stderr);
  drawn_ = true;
}

}  // namespace quellon_tool
