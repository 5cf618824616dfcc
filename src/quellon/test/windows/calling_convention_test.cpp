// The calling conventions of the DLLs at the machine level: each export is
// called through a plain pointer from hand-written assembly that pushes the
// arguments and measures ESP; a callee that did not remove its arguments
// (cdecl) leaves ESP 4 bytes per argument low. SetTargetID is called with
// EAX and EDX loaded and nothing pushed, and its effect is seen on the wire.
// A callback written in assembly removes its own arguments; a DLL that
// removed them again would not get through the call.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include "quellon.h"
#include "rallimo.h"
#include "quellon/test/windows/call_probe.h"
#include "quellon/test/windows/sim_link.h"

namespace {

std::uint32_t word(const void* p) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p)); }

class Dll {
 public:
  explicit Dll(const char* name) : module_(LoadLibraryA(name)) {}
  ~Dll() {
    if (module_ != nullptr) FreeLibrary(module_);
  }
  bool loaded() const { return module_ != nullptr; }
  void* fn(const char* name) const { return reinterpret_cast<void*>(GetProcAddress(module_, name)); }
  void* fn(int ordinal) const { return reinterpret_cast<void*>(GetProcAddress(module_, MAKEINTRESOURCEA(ordinal))); }

  // Calls `name` with `args` pushed; expects the callee to have removed them.
  std::uint32_t stdcall(const char* name, std::vector<std::uint32_t> args) const {
    void* f = fn(name);
    EXPECT_NE(f, nullptr) << name;
    if (f == nullptr) return 0;
    std::uint32_t eax = 0;
    const std::int32_t esp_change = probe_stack_call(f, args.data(), static_cast<std::int32_t>(args.size()), &eax);
    EXPECT_EQ(esp_change, 0) << name << " with " << args.size() << " arguments left ESP off by " << esp_change;
    return eax;
  }

 private:
  HMODULE module_;
};

extern "C" int __cdecl cdecl_sum(int a, int b, int c) { return a + b + c; }
extern "C" int __stdcall stdcall_sum(int a, int b) { return a + b; }

// The probes themselves tell the conventions apart.
TEST(CallingConvention, ProbesSeeWhoRemovesTheArguments) {
  const std::uint32_t args[3] = {1, 2, 3};
  std::uint32_t eax = 0;
  EXPECT_EQ(probe_stack_call(reinterpret_cast<void*>(&cdecl_sum), args, 3, &eax), -12);
  EXPECT_EQ(eax, 6u);
  EXPECT_EQ(probe_stack_call(reinterpret_cast<void*>(&stdcall_sum), args, 2, &eax), 0);
  EXPECT_EQ(eax, 3u);
  // A callee that removes two stack arguments nobody pushed leaves ESP 8 high.
  EXPECT_EQ(probe_register_call(reinterpret_cast<void*>(&stdcall_sum), 0, 0), 8);
}

TEST(CallingConvention, QuellonExportsRemoveTheirArgumentsAndBindByOrdinal) {
  Dll quellon("Quellon.dll");
  ASSERT_TRUE(quellon.loaded());
  EXPECT_EQ(quellon.fn(91), quellon.fn("NewInstance"));
  EXPECT_EQ(quellon.fn(68), quellon.fn("SetTargetID"));
  EXPECT_EQ(quellon.fn(1), quellon.fn("SetProductionInfoString"));

  std::int32_t err = -1;
  const std::uint32_t handle = quellon.stdcall("NewInstance", {5, word(&err)});
  ASSERT_NE(handle, 0u);
  EXPECT_EQ(err, errZero);
  const char* text = reinterpret_cast<const char*>(quellon.stdcall("ErrorText", {3}));
  EXPECT_STREQ(text, "Comms message not acknowledged.");
  std::int32_t count = -1;
  EXPECT_EQ(quellon.stdcall("GetNumDevices", {handle, word(&count), 0xFFFFFFFFu}) & 0xFF, 1u);
  EXPECT_EQ(quellon.stdcall("OpenTCPComms", {handle, ID_DSP, word("host.name"), 5000, word(&err)}) & 0xFF, 0u);
  EXPECT_EQ(err, errPortNotOpened);
  quellon.stdcall("SetTriggerCallback", {handle, 0});
  quellon.stdcall("DisposeInstance", {handle});
}

TEST(CallingConvention, SetTargetIdTakesItsArgumentsInEaxAndEdx) {
  const auto sim = sd::wine_test::tcp_sim();
  ASSERT_NE(sim.port, 0) << "no TCP simulator (run through with-radarsim --tcp)";
  Dll quellon("Quellon.dll");
  ASSERT_TRUE(quellon.loaded());
  std::int32_t err = errZero;
  const std::uint32_t handle = quellon.stdcall("NewInstance", {6, word(&err)});
  ASSERT_NE(handle, 0u);
  ASSERT_EQ(quellon.stdcall("OpenTCPComms", {handle, ID_DSP, word(sim.address.c_str()), sim.port, word(&err)}) & 0xFF,
            1u);
  TKelbryInfo info{};
  ASSERT_EQ(quellon.stdcall("GetKelbryInfo", {handle, word(&info), word(&err)}) & 0xFF, 1u);

  // Requests to an address nobody answers go unanswered; the upper bits of EDX are not part of the id.
  EXPECT_EQ(probe_register_call(quellon.fn("SetTargetID"), handle, 0xABCDEF00u | 0x55u), 0);
  err = errZero;
  EXPECT_EQ(quellon.stdcall("GetKelbryInfo", {handle, word(&info), word(&err)}) & 0xFF, 0u);
  EXPECT_EQ(err, errNoAck);
  // Back at the signal processor, the radar answers again.
  EXPECT_EQ(probe_register_call(quellon.fn("SetTargetID"), handle, 0x12345600u | ID_DSP), 0);
  err = errZero;
  EXPECT_EQ(quellon.stdcall("GetKelbryInfo", {handle, word(&info), word(&err)}) & 0xFF, 1u) << err;
  quellon.stdcall("CloseComms", {handle});
  quellon.stdcall("DisposeInstance", {handle});
}

TEST(CallingConvention, KelbryExportsRemoveTheirArguments) {
  Dll kelbry("Kelbry.dll");
  ASSERT_TRUE(kelbry.loaded());
  EXPECT_STREQ(reinterpret_cast<const char*>(kelbry.stdcall("ErrorText", {4})), "Parameter(s) mismatch on kbry");
  // TCommInfo by value: three 32-bit words on the stack, then RetErr.
  std::int32_t err = 0;
  EXPECT_EQ(kelbry.stdcall("SetComms", {300, 115200, ID_DSP, word(&err)}) & 0xFF, 0u);
  EXPECT_EQ(err, 5);
  TCommInfo info{};
  EXPECT_EQ(kelbry.stdcall("GetComms", {word(&info), 0}) & 0xFF, 1u);
  EXPECT_EQ(info.DeviceNo, 300);
}

TEST(CallingConvention, RallimoExportsAndItsCallbackRemoveTheirArguments) {
  std::ifstream in(RALLIMO_SAMPLE_PACKET, std::ios::binary);
  const std::vector<std::uint8_t> packet((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(packet.empty()) << RALLIMO_SAMPLE_PACKET;

  Dll rallimo("Rallimo.dll");
  ASSERT_TRUE(rallimo.loaded());
  const std::uint32_t scorer = rallimo.stdcall("CreateScoreObject", {});
  ASSERT_NE(scorer, 0u);
  rallimo.stdcall("ScorerSetCourt", {scorer, 3});
  rallimo.stdcall("SetScoreCallback2", {scorer, word(reinterpret_cast<void*>(&probe_score_callback)), 0x5EEDu});
  probe_callback_calls = 0;
  char text[RALLIMO_MESSAGE_TEXT_SIZE] = {};
  EXPECT_EQ(rallimo.stdcall("DoScorePacket", {scorer, word(packet.data()), static_cast<std::uint32_t>(packet.size()),
                                              word(text)}),
            1u);
  EXPECT_GT(probe_callback_calls, 0u);
  EXPECT_EQ(probe_callback_user, 0x5EEDu);
  EXPECT_EQ(probe_callback_index, probe_callback_calls - 1);  // the last call's index
  rallimo.stdcall("DeleteScoreObject", {scorer});
}

}  // namespace
