// Failure injection for tests: makes the next uses of one platform service
// fail as the system would make them fail. Every backend consults it at the
// same points:
//   kThreadStart     StartThread (thread_start.h) reports that no thread could be created
//   kLinkAllocation  a transport's allocation of a link's state throws std::bad_alloc
//   kOpen            TcpSocket::connect / SerialPort::open fail (nothing opened)
//   kRead            TcpSocket::receive / SerialPort::read fail (-1)
//   kWrite           TcpSocket::send_all / SerialPort::write_all fail
//
// Internal to the libraries: nothing of it is exported from a shared library,
// so only test programs that link the static libraries can arm it. Unarmed,
// a check is one atomic load; armed, it takes a lock (never per byte).
#pragma once

namespace sd::platform {

enum class Fault { kThreadStart, kLinkAllocation, kOpen, kRead, kWrite };
inline constexpr int kFaultCount = 5;

// True when this use of `point` is to fail (and counts it off).
bool InjectedFailure(Fault point);

// The TCP connect deadline a test has set for the transports; 0 when none.
int ConnectDeadlineOverrideMs();

namespace fault_testing {
// After `after` more uses that succeed, the next `times` uses of `point`
// fail (replacing what was armed for it).
void FailNext(Fault point, int times = 1, int after = 0);
// A shorter TCP connect deadline for the transports (0: the normal one).
void SetConnectDeadlineMs(int ms);
// Disarms every point and drops the connect deadline.
void Clear();
// Armed failures of `point` not yet used.
int Remaining(Fault point);
}  // namespace fault_testing

}  // namespace sd::platform
