/*
 * Draws one line on stderr over and over as status reports come in. attach() stores the bar in
 * g_bar and installs on_status(), which hands reports to draw(). draw() tidies the text, works out
 * the fraction, drops reports that show nothing new and prints the result of progress_line() over
 * the old line. overall_fraction() and progress_line() keep no state, so they work without a
 * terminal. The bar has to stay alive while its callback is installed.
 */
#include "progress_bar.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace quellon_tool {

namespace {

// The callback carries only the instance's Tag; the tool runs one bar at a time.
std::atomic<ProgressBar*> g_bar{nullptr};

void SPORTDEVICE_CALL on_status(const TStatusInfo* status, int32_t) {
  ProgressBar* bar = g_bar.load();
  if (bar != nullptr && status != nullptr) bar->draw(*status);
}

// Asks the terminal first, then COLUMNS, then settles for 80. A width of zero or less counts as
// unknown in both places.
int terminal_columns() {
  winsize ws{};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
  if (const char* env = std::getenv("COLUMNS"); env != nullptr) {
    const int n = std::atoi(env);
    if (n > 0) return n;
  }
  return 80;
}

// `text` shortened to `room` characters at a blank, never inside a word.
std::string fit_words(const std::string& text, std::size_t room) {
  if (text.size() <= room) return text;
  // The search includes position `room` itself, so a word that ends exactly there is kept:
  // "Writing block" with room 7 gives "Writing". A first word that is too long gives an empty
  // string.
  std::size_t cut = text.rfind(' ', room);
  if (cut == std::string::npos) return "";
  while (cut > 0 && text[cut - 1] == ' ') --cut;
  return text.substr(0, cut);
}

// Reads at most `size` characters, so the array needs no terminating zero. Runs of blanks and line
// breaks become one space and other control characters are dropped; a line break left in would
// spoil the redrawing in place.
std::string tidy(const char* raw, std::size_t size) {
  std::string out;
  for (std::size_t i = 0; i < size && raw[i] != '\0'; ++i) {
    const char c = raw[i];
    const bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\n';
    if (blank) {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else if (static_cast<unsigned char>(c) >= 0x20) {
      out += c;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

}  // namespace

double overall_fraction(int current, int total, const std::string& text) {
  double f = total > 0 ? static_cast<double>(std::clamp(current, 0, total)) / total : 0.0;
  int k = 0, n = 0;
  const std::size_t at = text.find("Channel ");
  // Half of channel 2 of 4 gives (2 - 1 + 0.5) / 4 = 0.375. A channel number outside 1 to n leaves
  // the plain count.
  if (at != std::string::npos && std::sscanf(text.c_str() + at, "Channel %d of %d", &k, &n) == 2 && n > 0 && k >= 1 &&
      k <= n)
    f = (k - 1 + f) / n;
  return f;
}

std::string progress_line(double fraction, double elapsed_s, const std::string& text, int columns) {
  // Cut off, not rounded: 0.999 shows 99%, so 100% waits for the real end.
  const int percent = static_cast<int>(fraction * 100.0);
  char tail[64];
  if (fraction >= 1.0) {
    std::snprintf(tail, sizeof tail, " %3d%% %d:%02d", percent, static_cast<int>(elapsed_s) / 60,
                  static_cast<int>(elapsed_s) % 60);
  } else if (fraction > 0.01 && elapsed_s > 0.5) {
    // Assumes the rest goes at the average speed so far: 10 s at 0.42 leaves 10 * 0.58 / 0.42 =
    // 13.8, shown as 0:14.
    const int left = static_cast<int>(elapsed_s * (1.0 - fraction) / fraction + 0.5);
    std::snprintf(tail, sizeof tail, " %3d%% ETA %d:%02d", percent, left / 60, left % 60);
  } else {
    // At 1% or less, or in the first half second, the division above would give wild estimates.
    std::snprintf(tail, sizeof tail, " %3d%% ETA --:--", percent);
  }
  const std::size_t width = static_cast<std::size_t>(std::max(columns - 1, 1));  // the last column would wrap
  // The bar keeps its length whatever the tail says: room for " 100% ETA 99:59" and the brackets.
  const std::size_t fixed = std::max<std::size_t>(std::strlen(tail), 15) + 2;
  // A terminal too narrow for a bar gets the figures alone.
  const std::size_t bar = width >= fixed + 3 ? std::clamp<std::size_t>((width - fixed) / 3, 3, 40) : 0;
  // With 80 columns the width is 79, `fixed` is 15 + 2 = 17 and the bar gets (79 - 17) / 3 = 20
  // cells; at 0.42, 8 of them are filled.
  std::string line;
  if (bar > 0) {
    const std::size_t filled = static_cast<std::size_t>(fraction * static_cast<double>(bar));
    line.reserve(bar + 2 + std::strlen(tail));
    line.push_back('[');
    line.append(filled, '#').append(bar - filled, '.').push_back(']');
    line += tail;
  } else {
    line = tail;
  }
  // Counts the reserved tail, not the actual one, so the room for words stays the same while the
  // figures change length.
  const std::size_t used = bar > 0 ? fixed + bar : line.size();
  const std::string words = width > used + 2 ? fit_words(text, width - used - 2) : "";
  if (!words.empty()) line += "  " + words;
  // Matters when the figures alone are wider than the terminal.
  if (line.size() > width) line.resize(width);
  return line;
}

ProgressBar::ProgressBar(Progress mode)
    : enabled_(mode == Progress::Always || (mode == Progress::Auto && isatty(STDERR_FILENO) == 1)),
      columns_(terminal_columns()),
      start_(std::chrono::steady_clock::now()) {}

// Takes the callback off before g_bar is cleared. A bar that was never attached has handle_ 0 and
// leaves the library alone.
ProgressBar::~ProgressBar() {
  if (handle_ != 0) SetStatusCallback(handle_, nullptr);
  g_bar.store(nullptr);
  if (drawn_) std::fputc('\n', stderr);
}

void ProgressBar::attach(TQuellonHandle handle) {
  if (!enabled_) return;
  handle_ = handle;
  // The clock starts again here, so time spent between construction and the operation does not
  // distort the estimate.
  start_ = std::chrono::steady_clock::now();
  // Set before the callback is installed, so the very first report finds the bar.
  g_bar.store(this);
  SetStatusCallback(handle, &on_status);
}

void ProgressBar::draw(const TStatusInfo& status) {
  const std::string text = tidy(status.txt, MAX_STATUS_TXT);
  // A transfer ends with an empty report of 0 of 1: it means done, not a restart at 0 %.
  if (drawn_ && status.current == 0 && status.total == 1 && text.empty()) return;
  const double fraction = overall_fraction(status.current, status.total, text);
  const int permille = static_cast<int>(fraction * 1000.0);
  // Redraws for each tenth of a percent. Below 100% a change of text alone is not drawn; at 100%
  // it is.
  if (drawn_ && permille == last_permille_ && permille < 1000) return;  // nothing new to show
  last_permille_ = permille;
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  std::string line = progress_line(fraction, elapsed, text, columns_);
  // Measured before the padding, or the blanks would count as text and the line could never get
  // shorter again.
  const std::size_t length = line.size();
  // Blanks over what the longer previous line left.
  if (length < last_length_) line.append(last_length_ - length, ' ');
  last_length_ = length;
  std::fprintf(stderr, "\r%s", line.c_str());
  std::fflush(stderr);
  drawn_ = true;
}

}  // namespace quellon_tool
