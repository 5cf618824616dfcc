// libkelbry.so loaded at run time (the real shared library), its exports
// bound through one typed table, and the fixture that connects it to the
// device simulator over a pseudo-terminal.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "kelbry.h"
#include "sim/simulator.h"

namespace kelbry_test {

struct KelbryApi {
  decltype(&::ShowKelbryForm) ShowKelbryForm;
  decltype(&::HideKelbryForm) HideKelbryForm;
  decltype(&::SetComms) SetComms;
  decltype(&::GetComms) GetComms;
  decltype(&::SetTriggerCallback) SetTriggerCallback;
  decltype(&::SetMessageCallback) SetMessageCallback;
  decltype(&::SetTextCallback) SetTextCallback;
  decltype(&::SetStatusCallback) SetStatusCallback;
  decltype(&::SetAbort) SetAbort;
  decltype(&::ErrorText) ErrorText;
  decltype(&::KelbryProcessMessages) KelbryProcessMessages;
  decltype(&::KelbryGetPollFd) KelbryGetPollFd;
  decltype(&::Arm) Arm;
  decltype(&::Disarm) Disarm;
  decltype(&::Reprocess) Reprocess;
  decltype(&::SetHittingLocation) SetHittingLocation;
  decltype(&::GetHittingLocation) GetHittingLocation;
  decltype(&::SetDetectionMode) SetDetectionMode;
  decltype(&::GetDetectionMode) GetDetectionMode;
  decltype(&::ExamineEnvironment) ExamineEnvironment;
  decltype(&::TestSelf) TestSelf;
  decltype(&::GetKelbryInfo) GetKelbryInfo;
  decltype(&::GetLastShot) GetLastShot;
  decltype(&::DownloadSamples) DownloadSamples;
  decltype(&::DownloadPrc) DownloadPrc;
  decltype(&::DownloadClub) DownloadClub;
  decltype(&::SetTilt) SetTilt;
  decltype(&::GetTilt) GetTilt;
  decltype(&::SetModelCoef) SetModelCoef;
  decltype(&::GetModelCoef) GetModelCoef;
  decltype(&::GetRadarState) GetRadarState;
  decltype(&::GetParams) GetParams;
  decltype(&::SetParams) SetParams;
  decltype(&::ResetRadar) ResetRadar;
};

// The library's entry points (the process aborts when it cannot be loaded).
const KelbryApi& api();
// Names that failed to resolve (empty when all did).
const std::vector<std::string>& missing_exports();

// What the callbacks saw; reset by each fixture.
struct Recorded {
  std::vector<TFlightResults> shots;
  std::vector<std::string> texts;
  std::vector<TRadarMessage> messages;
  std::vector<TStatusInfo> statuses;
  std::function<void()> on_shot;  // runs inside the trigger callback
};
Recorded& recorded();
void install_recording_callbacks();
void clear_callbacks();

TCommInfo comm_info(int port, int baud = 115200, std::uint8_t target = ID_DSP);

// The simulator on a pty that the library knows as COM port kComPort, and the
// library connected to it. Every shot goes out as MSG_DIST_RESULTS.
class KelbryOnSim : public ::testing::Test {
 protected:
  static constexpr int kComPort = 7;
  void SetUp() override;
  void TearDown() override;

  // Pumps until `done` holds or `timeout` passes; returns `done()`.
  bool pump_until(const std::function<bool()>& done,
                  std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));
  // Shot settings for the legacy results, without automatic shots.
  static sd::sim::ShotSettings legacy_shots(bool shoot_after_arm = false);

  sd::sim::Simulator sim;
  std::string link_dir;
};

}  // namespace kelbry_test
