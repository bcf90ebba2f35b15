// Servers start, stop and leave nothing behind; the program prints its path and the paper.
#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "driver_side.h"
#include "fpsim/simulator.h"
#include "platform/clock.h"

// Declared so that posix_spawn can hand the test's own environment to the spawned program.
extern char** environ;

namespace qx::fpsim {
namespace {

using testing::WireLink;

// Counts the entries readdir yields for /proc/self/fd. The total includes "." and ".." and the
// descriptor opendir itself holds, but these are the same on every call, so two counts still
// compare the process's own descriptors. If the directory cannot be opened the result is 0.
int OpenDescriptors() {
  int count = 0;
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (readdir(dir) != nullptr) ++count;
    closedir(dir);
  }
  return count;
}

TEST(Lifecycle, StoppingClosesEveryDescriptor) {
  // Counted before the simulator exists, so the count after its scope must come back to exactly
  // this number; any terminal, socket or pipe left open makes the two differ.
  const int before = OpenDescriptors();
  {
    Simulator simulator;
    const std::string path = simulator.StartPty();
    const uint16_t port = simulator.StartTcp();
    // A second StartPty must give back the same path, so starting twice is the same as starting
    // once.
    EXPECT_EQ(simulator.StartPty(), path);  // started once
    WireLink pty = WireLink::Pty(path);
    WireLink tcp = WireLink::Tcp(port);
    // Each link sends a request and reads its answer before Stop, so both servers have really
    // served a client whose descriptors must be closed.
    pty.Write(BuildRequestFrame(1, "4201", ""));
    tcp.Write(BuildRequestFrame(1, "1074", "01"));
    EXPECT_EQ(pty.ReadAnswer().substr(0, 1), std::string(1, kAck));
    EXPECT_EQ(tcp.ReadAnswer().substr(0, 1), std::string(1, kAck));
    // Stop is called while both links still exist, and the TCP client must then see the peer
    // close, so Stop closes accepted connections as well as listeners.
    simulator.Stop();
    EXPECT_TRUE(tcp.ClosedByPeer());
  }
  EXPECT_EQ(OpenDescriptors(), before);
}

TEST(Lifecycle, ListenersSeeThePaperInOrder) {
  Simulator simulator;
  std::mutex mutex;
  std::vector<std::string> lines;
  // The listener can run on a server thread, so the vector is guarded by the mutex; the test takes
  // the same lock before it compares.
  simulator.SetPaperListener([&](const PaperLine& aLine) {
    std::lock_guard<std::mutex> lock(mutex);
    lines.push_back(aLine.text);
  });
  WireLink line = WireLink::Pty(simulator.StartPty());
  line.Write(BuildRequestFrame(1, "1063", "01"));
  line.ReadAnswer();
  line.Write(BuildRequestFrame(2, "1064", "011" + std::string("Ciao") + std::string(36, ' ')));
  line.ReadAnswer();
  std::lock_guard<std::mutex> lock(mutex);
  // The listener's lines must equal Paper() in full and in order, not just end with the same line.
  EXPECT_EQ(lines, simulator.Paper());
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "Ciao");
}

TEST(Lifecycle, AListenerMayUseTheSimulator) {
  Simulator simulator;
  std::atomic<int> seen{0};
  // The listener calls back into the simulator through WithModel and then throws. The test
  // requires that neither deadlocks the server or stops it answering, and that the model change
  // stays.
  simulator.SetTranscriptListener([&](const TranscriptEntry& aEntry) {
    // Only Frame entries count, so seen grows once per request frame: two requests give 2.
    if (aEntry.kind != EntryKind::Frame) return;
    simulator.WithModel([](PrinterModel& m) { m.State().display = "seen"; });
    ++seen;
    throw std::runtime_error("a listener that fails");
  });
  WireLink line = WireLink::Tcp(simulator.StartTcp());
  line.Write(BuildRequestFrame(1, "4201", ""));
  EXPECT_EQ(line.ReadAnswer().substr(0, 1), std::string(1, kAck));
  line.Write(BuildRequestFrame(2, "4201", ""));
  EXPECT_EQ(line.ReadAnswer().substr(0, 1), std::string(1, kAck));  // the server lives on
  EXPECT_EQ(seen, 2);
  EXPECT_EQ(simulator.WithModel([](PrinterModel& m) { return m.State().display; }), "seen");
}

// The program as a person starts it: it prints the device path, serves it, prints the paper with
// a separator under each document and stops on SIGTERM.
TEST(Program, PrintsItsDevicePathAndThePaper) {
  // The child's stdout goes to the pipe's write end and the child closes the read end. The parent
  // closes its write end after spawning, so that read returns 0 once the child has exited.
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  // The arguments are writable char arrays because posix_spawn takes char* const argv[].
  char program[] = FPSIM_PROGRAM;
  char noTcp[] = "--no-tcp";
  char set[] = "--set";
  char header[] = "header.1=BAR SPORT";
  char* argv[] = {program, noTcp, set, header, nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, program, &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);

  std::string output;
  // Appends to output until aText appears, 5 s pass, or read reports end or an error. Polling in
  // 100 ms steps keeps the deadline checked. The result looks at all output so far, including text
  // read by earlier calls.
  auto readUntil = [&](const std::string& aText) {
    const int64_t deadline = platform::MonotonicMs() + 5000;
    while (output.find(aText) == std::string::npos && platform::MonotonicMs() < deadline) {
      pollfd p{out[0], POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buffer[512];
      const ssize_t n = read(out[0], buffer, sizeof buffer);
      if (n <= 0) break;
      output.append(buffer, static_cast<size_t>(n));
    }
    return output.find(aText) != std::string::npos;
  };
  ASSERT_TRUE(readUntil("\n")) << output;
  const std::string prefix = "fpsim: pseudo-terminal ";
  // rfind with position 0 tests that the output starts with the prefix.
  ASSERT_EQ(output.rfind(prefix, 0), 0u) << output;
  // Takes what lies between the prefix and the first newline, e.g. "fpsim: pseudo-terminal
  // /dev/pts/5\n" gives "/dev/pts/5".
  const std::string path = output.substr(prefix.size(), output.find('\n') - prefix.size());
  {
    // The link lives only in this scope, so the terminal is closed again before the paper is read.
    WireLink line = WireLink::Pty(path);
    line.Write(BuildRequestFrame(1, "1063", "01"));
    EXPECT_EQ(line.ReadAnswer().substr(0, 1), std::string(1, kAck));
    // The second request is sent right after a single kAck byte on the same write, and it must
    // still be answered with ACK.
    line.Write(std::string(1, kAck) + BuildRequestFrame(2, "1065", "01"));
    EXPECT_EQ(line.ReadAnswer().substr(0, 1), std::string(1, kAck));
  }
  // "| " is how the program prefixes each paper line on its terminal.
  EXPECT_TRUE(readUntil("| ")) << output;
  EXPECT_TRUE(readUntil("DOCUMENTO GESTIONALE")) << output;
  EXPECT_NE(output.find("BAR SPORT"), std::string::npos);
  // The document ends with its separator, under its last line.
  EXPECT_TRUE(readUntil("N. 0001\n+--- 1 non-fiscal N. 0001 ---")) << output;

  // The program must end on SIGTERM by a normal exit with status 0, not by the signal.
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  close(out[0]);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace qx::fpsim
