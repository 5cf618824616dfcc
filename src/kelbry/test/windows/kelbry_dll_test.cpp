// Kelbry.dll as a Windows host uses it: linked through its import library,
// run under Wine, talking to the native simulator over a COM port (Wine's
// COM port leads to the simulator's pty).
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>

#include "kelbry.h"
#include "quellon/test/windows/sim_link.h"

namespace {

int shots = 0;
float last_speed = 0;
DWORD callback_thread = 0;

void SPORTDEVICE_CALL on_shot(PFlightResults results) {
  ++shots;
  last_speed = results->LaunchSpeed;
  callback_thread = GetCurrentThreadId();
}

TCommInfo port(int number) {
  TCommInfo info{};
  info.DeviceNo = number;
  info.BaudRate = 115200;
  info.TargetID = ID_DSP;
  return info;
}

class KelbryDll : public ::testing::Test {
 protected:
  void TearDown() override {
    std::int32_t err = 0;
    SetTriggerCallback(nullptr, 0);
    SetComms(port(0), &err);
  }
};

TEST_F(KelbryDll, IdentifiesArmsAndReceivesAShotOnTheLoadingThread) {
  const int com = sd::wine_test::com_sim();
  ASSERT_NE(com, 0) << "no COM port simulator (run through with-radarsim --com N)";
  std::int32_t err = 0;
  ASSERT_TRUE(SetComms(port(com), &err)) << ErrorText(err);
  TKelbryInfo info{};
  ASSERT_TRUE(GetKelbryInfo(&info, &err)) << ErrorText(err);
  EXPECT_GT(info.KbryCodeVersion, 0.0f);

  shots = 0;
  ASSERT_TRUE(SetTriggerCallback(on_shot, 0));
  ASSERT_TRUE(Arm(0, &err)) << ErrorText(err);
  // The shot arrives between requests, through this thread's own message loop.
  const DWORD give_up = GetTickCount() + 10000;
  while (shots == 0 && static_cast<LONG>(give_up - GetTickCount()) > 0) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 200, QS_ALLINPUT);
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
  }
  ASSERT_EQ(shots, 1) << "no shot within the deadline";
  EXPECT_GT(last_speed, 10.0f);
  EXPECT_EQ(callback_thread, GetCurrentThreadId());  // callbacks run on the window's thread, the host's
  TFlightResults last{};
  ASSERT_TRUE(GetLastShot(&last, &err));
  EXPECT_EQ(last.LaunchSpeed, last_speed);
}

// This thread's control window under `parent` (null: the desktop); other
// programs in the same Wine session have theirs.
HWND own_control_window(HWND parent) {
  HWND w = nullptr;
  while ((w = FindWindowExA(parent, w, "TControlForm", "ControlForm (DLL)")) != nullptr)
    if (GetWindowThreadProcessId(w, nullptr) == GetCurrentThreadId()) return w;
  return nullptr;
}

// The control window: made by the first export on this thread. With a
// desktop (SPORTDEVICE_EXPECT_DESKTOP=1, under Xvfb) a hidden tool window that
// stays on top; without one a window for messages only.
TEST_F(KelbryDll, ControlWindowBelongsToTheLoadingThread) {
  TCommInfo info{};
  ASSERT_TRUE(GetComms(&info, 0));
  const char* desktop = std::getenv("SPORTDEVICE_EXPECT_DESKTOP");
  HWND window = own_control_window(nullptr);
  if (desktop != nullptr && std::string(desktop) == "1") {
    ASSERT_NE(window, nullptr);
    RECT client{};
    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_EQ(client.right - client.left, 710);
    EXPECT_EQ(client.bottom - client.top, 503);
    const LONG_PTR ex_style = GetWindowLongPtrA(window, GWL_EXSTYLE);
    EXPECT_NE(ex_style & WS_EX_TOOLWINDOW, 0);
    EXPECT_NE(ex_style & WS_EX_TOPMOST, 0);
    EXPECT_FALSE(IsWindowVisible(window));
    ShowKelbryForm();
    EXPECT_TRUE(IsWindowVisible(window));
    HideKelbryForm();
    EXPECT_FALSE(IsWindowVisible(window));
  } else if (window == nullptr) {
    window = own_control_window(HWND_MESSAGE);
    ASSERT_NE(window, nullptr);
  }
  EXPECT_EQ(GetWindowThreadProcessId(window, nullptr), GetCurrentThreadId());
}

// A request keeps the thread's window messages flowing while it waits, as
// the original's wait did: a message posted to a host window before the
// request is dispatched inside it.
int host_messages = 0;
LRESULT CALLBACK host_window_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_APP + 7) {
    ++host_messages;
    return 0;
  }
  return DefWindowProcA(w, m, wp, lp);
}

TEST_F(KelbryDll, RequestsDispatchTheHostsMessagesWhileTheyWait) {
  const int com = sd::wine_test::com_sim();
  ASSERT_NE(com, 0) << "no COM port simulator (run through with-radarsim --com N)";
  WNDCLASSA wc{};
  wc.lpfnWndProc = host_window_proc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "KelbryTestHost";
  RegisterClassA(&wc);
  HWND host = CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(host, nullptr);
  std::int32_t err = 0;
  ASSERT_TRUE(SetComms(port(com), &err)) << ErrorText(err);
  host_messages = 0;
  ASSERT_TRUE(PostMessageA(host, WM_APP + 7, 0, 0));
  TKelbryInfo info{};
  ASSERT_TRUE(GetKelbryInfo(&info, &err)) << ErrorText(err);
  EXPECT_EQ(host_messages, 1);
  DestroyWindow(host);
}

TEST_F(KelbryDll, RefusesWhatTheLinuxLibraryRefuses) {
  std::int32_t err = 0;
  EXPECT_FALSE(SetComms(port(300), &err));
  EXPECT_EQ(err, 5);
  err = 0;
  EXPECT_FALSE(SetComms(port(199), &err));  // no such port
  EXPECT_EQ(err, 6);
  ASSERT_TRUE(SetComms(port(0), &err));
  err = 0;
  EXPECT_FALSE(Arm(0, &err));
  EXPECT_EQ(err, 6);
  EXPECT_STREQ(ErrorText(4), "Parameter(s) mismatch on kbry");
  EXPECT_STREQ(ErrorText(-1), "Undefined Error");
}

}  // namespace
