// radarsim as users run it: the first line names the link, requests are
// answered, arming gives a shot, a signal ends it.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "sim/test/host_link.h"

// POSIX leaves this declaration to the program; it is passed on so that the child gets the test's
// environment.
extern char** environ;

namespace {

using namespace std::chrono_literals;

// Owns one radarsim child process and the reading end of a pipe on its standard output. Check
// running() before the other calls: with pid_ at -1 there is no child to signal or wait for.
class Radarsim {
 public:
  explicit Radarsim(std::vector<std::string> args) {
    int out[2];
    // O_CLOEXEC closes both pipe ends in the child at exec; only the copy made by adddup2 as
    // descriptor 1 stays open. As the parent closes its own writing end too, reading meets the end
    // of the file once the child exits.
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    std::vector<char*> argv{const_cast<char*>(RADARSIM_PATH)};
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The value of pid_ is unspecified after a failed spawn, so it is reset for running() and the
    // destructor.
    if (posix_spawn(&pid_, RADARSIM_PATH, &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
    ::close(out[1]);
    out_ = out[0];
  }
  // Kills and reaps only a child that stop has not reaped yet; after that the number could belong
  // to another process.
  ~Radarsim() {
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) ::close(out_);
  }

  // The first line of output, or "" when none comes in time.
  std::string first_line(std::chrono::milliseconds timeout) {
    // Reads one byte at a time so that nothing after the newline is consumed: a second call
    // returns the next line. The deadline is fixed at the start, so output that trickles in cannot
    // prolong the wait. A timeout or the end of the output gives "", even if part of a line had
    // arrived.
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    char c = 0;
    while (line.empty() || line.back() != '\n') {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd p{out_, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0 || ::read(out_, &c, 1) != 1) return "";
      line += c;
    }
    line.pop_back();
    return line;
  }

  // Sends `sig` and waits (on a process descriptor, with a deadline) for the exit status.
  int stop(int sig, std::chrono::milliseconds timeout) {
    ::kill(pid_, sig);
    // The descriptor becomes readable when the process ends, which gives a wait with a time limit
    // that waitpid lacks. On a failure or timeout ended_ stays false, leaving the child to the
    // destructor.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    if (pidfd < 0) return -1;
    pollfd p{pidfd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(timeout.count()));
    ::close(pidfd);
    if (ready <= 0) return -1;
    int status = 0;
    ::waitpid(pid_, &status, 0);
    ended_ = true;
    // Death by a signal gives -1, so a result of 0 proves that radarsim took the signal and left
    // main normally.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  bool running() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  bool ended_ = false;
};

// A failed ASSERT returns from this helper only; the calling test goes on to stop the process. The
// 3 s wait leaves ample room for the 0.05 s shot delay the tests set.
void arm_and_expect_shot(sd::sim::test::HostLink& host) {
  TRadarMessage m{};
  ASSERT_TRUE(host.request(ID_DSP, MSG_PARM_GET));
  ASSERT_TRUE(host.receive(m, MSG_PARM_SET));
  EXPECT_EQ(m.Size, 68);
  ASSERT_TRUE(host.request(ID_DSP, MSG_ARM, {1}));
  ASSERT_TRUE(host.receive(m, MSG_ACKED));
  ASSERT_TRUE(host.receive(m, MSG_DIST_RESULTS2, 3s));
  EXPECT_EQ(m.Size, 156);
}

TEST(Radarsim, ServesTcpAndStopsOnSigint) {
  Radarsim sim({"--tcp", "127.0.0.1:0", "--delay", "0.05"});
  ASSERT_TRUE(sim.running());
  const std::string line = sim.first_line(5s);
  ASSERT_EQ(line.rfind("listening on 127.0.0.1:", 0), 0u) << line;
  // Port 0 lets the system choose, so parallel runs do not collide; the real port is read back
  // from the printed line.
  const int port = std::stoi(line.substr(line.rfind(':') + 1));
  ASSERT_GT(port, 0);
  sd::sim::test::HostLink host;
  ASSERT_TRUE(host.connect_tcp(port));
  arm_and_expect_shot(host);
  EXPECT_EQ(sim.stop(SIGINT, 5s), 0);
}

TEST(Radarsim, ServesPtyAndStopsOnSigterm) {
  Radarsim sim({"--pty", "--delay", "0.05", "--verbose"});
  ASSERT_TRUE(sim.running());
  const std::string line = sim.first_line(5s);
  ASSERT_EQ(line.rfind("pty /dev/", 0), 0u) << line;
  sd::sim::test::HostLink host;
  // Drops the four characters "pty " and leaves the device path.
  ASSERT_TRUE(host.open_pty(line.substr(4)));
  arm_and_expect_shot(host);
  // The first call consumed the "pty" line, so this one gets the first logged frame, the request
  // that opens arm_and_expect_shot.
  EXPECT_NE(sim.first_line(2s).find("rx 10->30 MSG_PARM_GET size 0"), std::string::npos);  // --verbose
  EXPECT_EQ(sim.stop(SIGTERM, 5s), 0);
}

TEST(Radarsim, RefusesBadOptions) {
  Radarsim sim({"--tcp", "nonsense"});
  ASSERT_TRUE(sim.running());
  EXPECT_EQ(sim.first_line(2s), "");  // the complaint goes to stderr
  // Signal 0 delivers nothing, so this only waits for the process to end by itself with the usage
  // status 2.
  EXPECT_EQ(sim.stop(0, 5s), 2);
}

}  // namespace
