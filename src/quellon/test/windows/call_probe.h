// The hand-written i386 probes of call_probe.S.
#pragma once

#include <cstdint>

extern "C" {
// Returns the change in ESP: 0 if fn removed its arguments, -12 if it left three behind.
std::int32_t probe_stack_call(void* fn, const std::uint32_t* args, std::int32_t count, std::uint32_t* eax_out);
std::int32_t probe_register_call(void* fn, std::uint32_t eax, std::uint32_t edx);
// Pass only its address: it removes callback arguments that a call through this declaration would
// not push.
void probe_score_callback();
extern volatile std::uint32_t probe_callback_esp;
extern volatile std::uint32_t probe_callback_index;
extern volatile std::uint32_t probe_callback_user;
extern volatile std::uint32_t probe_callback_calls;
}
