#include "platform/control_window.h"

namespace sd::platform {

// No window on Linux: the library waits on the port's descriptor itself and
// the host lets unsolicited messages through with its pump export.
struct ControlWindow::Backend {};

ControlWindow::ControlWindow() = default;
ControlWindow::~ControlWindow() = default;

bool ControlWindow::pumps_messages() const { return false; }
void ControlWindow::ensure_created() {}
void ControlWindow::set_visible(bool visible) { visible_ = visible; }
void ControlWindow::watch(SerialPort&, std::function<bool()>) {}
void ControlWindow::stop_watching() {}
void ControlWindow::pump(int, const std::function<bool()>&) {}

}  // namespace sd::platform
