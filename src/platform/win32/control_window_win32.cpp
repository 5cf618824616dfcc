#include "platform/control_window.h"

#include <atomic>

#include "platform/clock.h"
#include "platform/win32/windows_api.h"

namespace sd::platform {

namespace {

constexpr const char* kClassName = "TControlForm";
constexpr const char* kCaption = "ControlForm (DLL)";
constexpr int kClientWidth = 710;
constexpr int kClientHeight = 503;
constexpr DWORD kStyle = WS_CAPTION | WS_SYSMENU;
constexpr DWORD kExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
// Posted by the watcher: the port has input.
constexpr UINT kInputMessage = WM_APP + 0x51;

HMODULE this_module() {
  HMODULE module = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&this_module), &module);
  return module;
}

}  // namespace

struct ControlWindow::Backend {
  HWND window = nullptr;

  // The watch: a thread that waits for input on the port and posts
  // kInputMessage, then waits until the window's thread has read it, so the
  // port's reader half is only ever used by one thread at a time.
  SerialPort* port = nullptr;
  std::function<bool()> on_input;
  HANDLE watcher = nullptr;
  WakeEvent* stop = nullptr;
  HANDLE consumed = nullptr;
  std::atomic<bool> port_failed{false};

  static LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* self = reinterpret_cast<Backend*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (self != nullptr && message == kInputMessage) {
      self->handle_input();
      return 0;
    }
    if (message == WM_CLOSE) {  // closing the tool window only hides it
      ShowWindow(hwnd, SW_HIDE);
      return 0;
    }
    return DefWindowProcA(hwnd, message, wparam, lparam);
  }

  void handle_input() {
    if (on_input && !port_failed) {
      try {
        if (!on_input()) port_failed = true;
      } catch (...) {
        port_failed = true;
      }
    }
    if (consumed != nullptr) SetEvent(consumed);
  }

  static DWORD WINAPI watch_loop(void* argument) {
    auto* self = static_cast<Backend*>(argument);
    const HANDLE waits[2] = {reinterpret_cast<HANDLE>(self->stop->native_handle()), self->consumed};
    while (!self->port_failed) {
      if (self->port->wait_readable(*self->stop) == IoReadiness::kWoken) break;
      ResetEvent(self->consumed);
      if (!PostMessageA(self->window, kInputMessage, 0, 0)) break;
      if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) break;
    }
    // The thread held the library loaded while it ran; it lets go as it ends.
    FreeLibraryAndExitThread(this_module(), 0);
  }

  void create() {
    if (window != nullptr) return;
    HINSTANCE instance = this_module();
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &window_proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kClassName;
    RegisterClassExA(&wc);  // already registered by an earlier window of this library: fine
    RECT frame{0, 0, kClientWidth, kClientHeight};
    AdjustWindowRectEx(&frame, kStyle, FALSE, kExStyle);
    window = CreateWindowExA(kExStyle, kClassName, kCaption, kStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                             frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, instance, nullptr);
    if (window == nullptr)  // no desktop (a service, a headless session): a window for messages only
      window = CreateWindowExA(0, kClassName, kCaption, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
    if (window != nullptr) SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }

  void stop_watching() {
    if (watcher == nullptr) return;
    stop->signal();
    // The watcher may wait for the window's thread (this one) to take a
    // posted input: let it, by answering at once.
    SetEvent(consumed);
    WaitForSingleObject(watcher, INFINITE);
    CloseHandle(watcher);
    watcher = nullptr;
    delete stop;
    stop = nullptr;
    // Drop an input message still queued for the old port.
    MSG stale;
    if (window != nullptr) while (PeekMessageA(&stale, window, kInputMessage, kInputMessage, PM_REMOVE)) {}
    port = nullptr;
    on_input = nullptr;
  }
};

ControlWindow::ControlWindow() : backend_(std::make_unique<Backend>()) {}

ControlWindow::~ControlWindow() {
  // Only at process exit or once the watcher has ended (it holds the library
  // loaded while it runs), so nothing is left to wait for here.
  if (backend_->consumed != nullptr) CloseHandle(backend_->consumed);
}

bool ControlWindow::pumps_messages() const { return true; }

void ControlWindow::ensure_created() { backend_->create(); }

void ControlWindow::set_visible(bool visible) {
  visible_ = visible;
  if (backend_->window != nullptr) ShowWindow(backend_->window, visible ? SW_SHOWNOACTIVATE : SW_HIDE);
}

void ControlWindow::watch(SerialPort& port, std::function<bool()> on_input) {
  Backend& b = *backend_;
  b.stop_watching();
  b.create();
  if (b.window == nullptr) return;
  if (b.consumed == nullptr) b.consumed = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  b.port = &port;
  b.on_input = std::move(on_input);
  b.port_failed = false;
  b.stop = new WakeEvent;
  HMODULE held = nullptr;  // a reference of the watcher's own, released as it ends
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(&this_module), &held);
  b.watcher = CreateThread(nullptr, 0, &Backend::watch_loop, &b, 0, nullptr);
  if (b.watcher == nullptr) {
    FreeLibrary(held);
    delete b.stop;
    b.stop = nullptr;
  }
}

void ControlWindow::stop_watching() { backend_->stop_watching(); }

void ControlWindow::pump(int timeout_ms, const std::function<bool()>& done) {
  const std::uint64_t deadline = performance_counter_ns() + static_cast<std::uint64_t>(timeout_ms > 0 ? timeout_ms : 0) * 1000000u;
  for (;;) {
    MSG message;
    while (!done() && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {  // the host's loop ends: leave it its quit message
        PostQuitMessage(static_cast<int>(message.wParam));
        return;
      }
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    if (done()) return;
    const std::uint64_t now = performance_counter_ns();
    if (now >= deadline) return;
    const DWORD left = static_cast<DWORD>((deadline - now + 999999u) / 1000000u);
    MsgWaitForMultipleObjectsEx(0, nullptr, left, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  }
}

}  // namespace sd::platform
