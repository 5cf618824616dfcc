/*
 * Loads the shared library once per process, resolves its exports into a table of typed function
 * pointers, and connects the library to the simulator for the tests. The first use of the table
 * triggers the loading, and a failure there aborts the process. The recording callbacks append
 * what they receive to one shared record, which is emptied whenever they are installed or cleared.
 * The fixture links the simulator's pseudo-terminal under a COM port name before it opens the
 * port, and closes the port before the simulator stops.
 */
#include "kelbry_library.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/dynamic_library.h"
#include "sim/legacy_handlers.h"

namespace kelbry_test {

namespace {

struct Loaded {
  sd::platform::DynamicLibrary library;
  KelbryApi api{};
  std::vector<std::string> missing;

  Loaded() {
    if (!library.open(KELBRY_LIBRARY_PATH)) {
      std::fprintf(stderr, "cannot load %s: %s\n", KELBRY_LIBRARY_PATH, library.error().c_str());
      std::abort();
    }
    bind(api.ShowKelbryForm, "ShowKelbryForm");
    bind(api.HideKelbryForm, "HideKelbryForm");
    bind(api.SetComms, "SetComms");
    bind(api.GetComms, "GetComms");
    bind(api.SetTriggerCallback, "SetTriggerCallback");
    bind(api.SetMessageCallback, "SetMessageCallback");
    bind(api.SetTextCallback, "SetTextCallback");
    bind(api.SetStatusCallback, "SetStatusCallback");
    bind(api.SetAbort, "SetAbort");
    bind(api.ErrorText, "ErrorText");
    bind(api.KelbryProcessMessages, "KelbryProcessMessages");
    bind(api.KelbryGetPollFd, "KelbryGetPollFd");
    bind(api.Arm, "Arm");
    bind(api.Disarm, "Disarm");
    bind(api.Reprocess, "Reprocess");
    bind(api.SetHittingLocation, "SetHittingLocation");
    bind(api.GetHittingLocation, "GetHittingLocation");
    bind(api.SetDetectionMode, "SetDetectionMode");
    bind(api.GetDetectionMode, "GetDetectionMode");
    bind(api.ExamineEnvironment, "ExamineEnvironment");
    bind(api.TestSelf, "TestSelf");
    bind(api.GetKelbryInfo, "GetKelbryInfo");
    bind(api.GetLastShot, "GetLastShot");
    bind(api.DownloadSamples, "DownloadSamples");
    bind(api.DownloadPrc, "DownloadPrc");
    bind(api.DownloadClub, "DownloadClub");
    bind(api.SetTilt, "SetTilt");
    bind(api.GetTilt, "GetTilt");
    bind(api.SetModelCoef, "SetModelCoef");
    bind(api.GetModelCoef, "GetModelCoef");
    bind(api.GetRadarState, "GetRadarState");
    bind(api.GetParams, "GetParams");
    bind(api.SetParams, "SetParams");
    bind(api.ResetRadar, "ResetRadar");
    if (!missing.empty()) {
      std::fprintf(stderr, "libkelbry.so lacks %s\n", missing.front().c_str());
      std::abort();
    }
  }

  template <class F>
  void bind(F& entry, const char* name) {
    // F comes from the table entry, whose type is taken from the declaration in kelbry.h. The
    // compiler cannot check the string: the name of a different export would bind with the wrong
    // signature.
    entry = reinterpret_cast<F>(library.symbol(name));
    if (entry == nullptr) missing.emplace_back(name);
  }
};

Loaded& loaded() {
  // Built on first use; C++ guards the initialisation of a local static, so two threads asking
  // together still load the library once.
  static Loaded l;
  return l;
}

void SPORTDEVICE_CALL on_trigger(PFlightResults shot) {
  // The shot is copied before the hook runs, so on_shot already finds it counted in shots.
  recorded().shots.push_back(*shot);
  if (recorded().on_shot) recorded().on_shot();
}
void SPORTDEVICE_CALL on_text(char* text) { recorded().texts.emplace_back(text); }
void SPORTDEVICE_CALL on_message(PRadarMessage message) { recorded().messages.push_back(*message); }
void SPORTDEVICE_CALL on_status(PStatusInfo status) { recorded().statuses.push_back(*status); }

}  // namespace

const KelbryApi& api() { return loaded().api; }
const std::vector<std::string>& missing_exports() { return loaded().missing; }

Recorded& recorded() {
  static Recorded r;
  return r;
}

void install_recording_callbacks() {
  // This also drops on_shot, so a test has to set its hook after this call.
  recorded() = Recorded{};
  api().SetTriggerCallback(on_trigger, 0);
  api().SetTextCallback(on_text, 0);
  api().SetMessageCallback(on_message, 0);
  api().SetStatusCallback(on_status, 0);
}

void clear_callbacks() {
  // Unhooking comes first, so that no callback can add to the record once it has been emptied.
  api().SetTriggerCallback(nullptr, 0);
  api().SetTextCallback(nullptr, 0);
  api().SetMessageCallback(nullptr, 0);
  api().SetStatusCallback(nullptr, 0);
  recorded() = Recorded{};
}

TCommInfo comm_info(int port, int baud, std::uint8_t target) {
  TCommInfo info{};
  info.DeviceNo = port;
  info.BaudRate = baud;
  info.TargetID = target;
  return info;
}

sd::sim::ShotSettings KelbryOnSim::legacy_shots(bool shoot_after_arm) {
  sd::sim::ShotSettings s;
  s.shoot_after_arm = shoot_after_arm;
  s.delay = std::chrono::milliseconds(50);
  s.send_results = true;
  s.send_results2 = false;
  s.fixed_index = 0;
  return s;
}

void KelbryOnSim::SetUp() {
  const std::string slave = sim.start_pty();
  ASSERT_FALSE(slave.empty()) << sim.last_error();
  sim.set_shot_settings(legacy_shots());
  sd::sim::install_legacy_responders(sim);

  // mkdtemp writes the final name over the X's, so this must be a writable array and not a string
  // literal.
  char dir[] = "/tmp/kelbry_com_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  link_dir = dir;
  const std::string link = link_dir + "/com" + std::to_string(kComPort);
  ASSERT_EQ(symlink(slave.c_str(), link.c_str()), 0);
  setenv("SPORTDEVICE_COMPORT_DIR", link_dir.c_str(), 1);

  // Installed before the port opens, so that nothing received early is lost.
  install_recording_callbacks();
  std::int32_t err = -1;
  ASSERT_EQ(api().SetComms(comm_info(kComPort), &err), 1) << "error " << err;
  ASSERT_GE(api().KelbryGetPollFd(), 0);
}

void KelbryOnSim::TearDown() {
  std::int32_t err = 0;
  api().SetComms(comm_info(0), &err);
  clear_callbacks();
  sim.stop();
  // googletest calls TearDown even after a failed assertion in SetUp, so the directory may not
  // exist yet. remove_all deletes the symlink itself, not the terminal it points to.
  if (!link_dir.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(link_dir, ec);
  }
}

bool KelbryOnSim::pump_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The condition is tested before the clock, so one that already holds succeeds even with a zero
  // timeout. A call can overrun its deadline by one pump.
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    api().KelbryProcessMessages(20);
  }
  return true;
}

}  // namespace kelbry_test
