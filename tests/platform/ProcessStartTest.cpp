// Starting programs that run on their own: every argument reaches the program as it was
// given (no shell splits or expands it), and a program that cannot be started is reported.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/QuitRequest.h"
#include "platform/win32/ShellExecute.h"
#include "platform/winsock/WinSock.h"

namespace fs = std::filesystem;

namespace {

// Waits up to five seconds for the started program to write its file, then reads it.
std::string WaitForFile(const fs::path& path) {
  for (int i = 0; i < 500 && !fs::exists(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The program may still be writing: wait until the content stops growing.
  std::string text, last = "\x01";
  for (int i = 0; i < 100 && text != last; ++i) {
    last = text;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
  }
  return text;
}

TEST(ProcessStartTest, ArgumentsReachTheProgramUntouched) {
  const fs::path out = fs::absolute("args.txt");
  fs::remove(out);
  // printf repeats its format for every argument: one line per argument, exactly as given.
  const std::vector<std::string> args = {"%s\\n",
                                         "levels\\L1_Ship1\\L1_Ship1.cfg",
                                         "/Diff=2",
                                         "/Name=\"My game\"",
                                         "$(touch pwned); `id` *",
                                         ""};
  const std::vector<std::string> program = {"-c", "printf \"$@\" > \"$0\"", out.string()};
  // The shell here is the program under test's child, given a fixed script; what matters is
  // that the caller's strings arrive as separate, unexpanded arguments.
  std::vector<std::string> all = program;
  all.insert(all.end(), args.begin(), args.end());
  ASSERT_TRUE(platform::StartDetachedProcess("/bin/sh", all));
  EXPECT_EQ(WaitForFile(out),
            "levels\\L1_Ship1\\L1_Ship1.cfg\n/Diff=2\n/Name=\"My game\"\n$(touch pwned); `id` *\n\n");
  EXPECT_FALSE(fs::exists("pwned"));
}

TEST(ProcessStartTest, AProgramThatCannotStartIsReported) {
  EXPECT_FALSE(platform::StartDetachedProcess("/nonexistent/Brask_server", {"x"}));
  EXPECT_FALSE(platform::StartDetachedProcess("no-such-program-of-brask", {}));
  EXPECT_FALSE(platform::StartDetachedProcess("", {}));
}

// The process id given back is the started program's own, and it runs until it ends.
TEST(ProcessStartTest, TheStartedProgramsIdFollowsItUntilItEnds) {
  const fs::path out = fs::absolute("pid.txt");
  fs::remove(out);
  int id = 0;
  ASSERT_TRUE(platform::StartDetachedProcess("/bin/sh", {"-c", "echo $$ > \"$0\"; sleep 0.3", out.string()}, &id));
  ASSERT_GT(id, 0);
  EXPECT_EQ(WaitForFile(out), std::to_string(id) + "\n");
  EXPECT_TRUE(platform::IsProcessRunning(id));
  EXPECT_EQ(platform::WaitForProcessToListen(id, 1, 5.0), platform::ProcessWait::kEnded);
  EXPECT_FALSE(platform::IsProcessRunning(id));

  int none = 7;
  EXPECT_FALSE(platform::StartDetachedProcess("/nonexistent/Brask_server", {}, &none));
  EXPECT_EQ(none, 0);
  EXPECT_FALSE(platform::IsProcessRunning(0));
}

// A process listens on a port when one of its own sockets does; the wait for it ends at the
// listen, the time limit or the quit request.
TEST(ProcessStartTest, TheWaitForAProcessToListenEndsAtItsListenTimeOrQuit) {
  platform::SOCKET listener = platform::CreateSocket(platform::kSocketTcp);
  ASSERT_NE(listener, platform::INVALID_SOCKET);
  ASSERT_EQ(platform::bind(listener, 0), 0);
  ASSERT_EQ(platform::listen(listener, 1), 0);
  const uint16_t port = uint16_t(platform::GetLocalPort(listener));
  const int self = int(getpid());
  EXPECT_TRUE(platform::IsProcessListeningOnTcpPort(self, port));
  EXPECT_FALSE(platform::IsProcessListeningOnTcpPort(self, uint16_t(port + 1)));
  EXPECT_EQ(platform::WaitForProcessToListen(self, port, 1.0), platform::ProcessWait::kListening);

  // Another process does not hold this process's listening socket.
  int other = 0;
  ASSERT_TRUE(platform::StartDetachedProcess("/bin/sh", {"-c", "sleep 1"}, &other));
  EXPECT_FALSE(platform::IsProcessListeningOnTcpPort(other, port));
  EXPECT_EQ(platform::WaitForProcessToListen(other, port, 0.2), platform::ProcessWait::kTimeout);
  platform::RequestQuit();
  EXPECT_EQ(platform::WaitForProcessToListen(other, port, 5.0), platform::ProcessWait::kQuit);
  platform::ClearQuitRequest();

  platform::closesocket(listener);
  EXPECT_FALSE(platform::IsProcessListeningOnTcpPort(self, port));
}

}  // namespace
