// The real dedicated server, started and watched from a test.
#include "ServerRun.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "TestSupport.h"

namespace {

using Clock = std::chrono::steady_clock;

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

ServerRun::ServerRun(const std::string& name) : folder(TestRunFolder() + "/" + name) {
  std::filesystem::remove_all(folder);
  std::filesystem::copy(BRASK_BUILD_DATA_DIR, folder, std::filesystem::copy_options::recursive);
  for (const char* left : {"CMakeFiles", "cmake_install.cmake", "serverlog.txt", "logfile.txt"})
    std::filesystem::remove_all(folder + "/" + left);
}

ServerRun::~ServerRun() {
  if (pid > 0 && IsRunning()) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  if (consoleInput >= 0) close(consoleInput);
}

void ServerRun::WriteFile(const std::string& path, const std::string& text) { WriteWholeFile(folder + "/" + path, text); }

void ServerRun::RemoveFile(const std::string& path) { std::filesystem::remove(folder + "/" + path); }

bool ServerRun::Start(const std::vector<std::string>& arguments, bool ownProcessGroup) {
  int input[2];
  if (pipe(input) != 0) return false;
  const std::string output = folder + "/console.txt";
  // BRASK_SERVER_LAUNCHER (words split at spaces) runs the server under another program, a
  // profiler or a core pinning, for the benchmarks.
  std::vector<std::string> words;
  if (const char* launcher = std::getenv("BRASK_SERVER_LAUNCHER")) {
    std::istringstream split(launcher);
    for (std::string word; split >> word;) words.push_back(word);
  }
  words.push_back(BRASK_SERVER_PROGRAM);
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid = fork();
  if (pid == 0) {
    // Only calls that are safe between fork and exec.
    if (ownProcessGroup && setpgid(0, 0) != 0) _exit(125);
    int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || chdir(folder.c_str()) != 0) _exit(126);
    dup2(input[0], STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
    close(input[0]);
    close(input[1]);
    close(out);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(input[0]);
  if (pid < 0) {
    close(input[1]);
    return false;
  }
  consoleInput = input[1];
  // A server that has closed its console must not end the test with SIGPIPE.
  signal(SIGPIPE, SIG_IGN);
  return true;
}

bool ServerRun::WaitForLogLine(const std::string& start, double seconds) {
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < end) {
    for (const std::string& line : LogLines())
      if (line.compare(0, start.size(), start) == 0) return true;
    if (!IsRunning()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

void ServerRun::PressKey(char key) {
  if (consoleInput >= 0) (void)!write(consoleInput, &key, 1);
}

void ServerRun::CloseConsole() {
  if (consoleInput >= 0) close(consoleInput);
  consoleInput = -1;
}

void ServerRun::Signal(int signalNumber) {
  if (pid > 0) kill(pid, signalNumber);
}

bool ServerRun::IsRunning() {
  if (pid <= 0) return false;
  if (status != -1) return false;
  int result = 0;
  pid_t done = waitpid(pid, &result, WNOHANG);
  if (done == 0) return true;
  status = done == pid && WIFEXITED(result) ? WEXITSTATUS(result) : 1000;
  return false;
}

int ServerRun::WaitForExit(double seconds) {
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (IsRunning()) {
    if (Clock::now() >= end) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      status = -1;
      pid = -1;
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return status;
}

std::vector<std::string> ServerRun::LogLines() const {
  static const std::regex suffix(R"(\(Time:[0-9.]+, free sysmem:-?[0-9]+\)$)");
  std::vector<std::string> lines = SplitLines(ReadWholeFile(folder + "/serverlog.txt"));
  for (std::string& line : lines) line = std::regex_replace(line, suffix, "");
  return lines;
}

std::string ServerRun::ConsoleOutput() const { return ReadWholeFile(folder + "/console.txt"); }

std::string ServerRun::Transcript() const {
  std::string text = "--- serverlog.txt:\n";
  for (const std::string& line : LogLines()) text += line + "\n";
  return text + "--- console:\n" + ConsoleOutput();
}

bool ServerRun::HasLog() const { return std::filesystem::exists(folder + "/serverlog.txt"); }

namespace {
// The address of the port on 127.0.0.1.
sockaddr_in LoopbackAddress(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(uint16_t(port));
  return address;
}

}  // namespace

bool CanConnect(int port) {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return false;
  const sockaddr_in address = LoopbackAddress(port);
  const bool connected = connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
  close(s);
  return connected;
}

std::string RunNameOfThisTest(const std::string& prefix) {
  return prefix + ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

std::string LevelServerConfig(const std::string& level, int port) {
  return "Level=\"" + level + "\"\nListenPort=" + std::to_string(port) + "\nDataPort=" + std::to_string(port + 1) +
         "\nBroadcastPortLocal=0\n";
}

std::string CompareLines(const std::vector<std::string>& lines, const std::vector<std::string>& expected) {
  size_t at = 0;
  for (const std::string& want : expected) {
    if (want.empty()) continue;
    if (want[0] == '!') {
      for (const std::string& line : lines)
        if (line == want.substr(1)) return "unexpected: '" + want.substr(1) + "'";
      continue;
    }
    size_t i = at;
    while (i < lines.size() && lines[i] != want) ++i;
    if (i == lines.size()) return "missing or out of order: '" + want + "'";
    at = i + 1;
  }
  return "";
}

std::vector<std::string> ReadLines(const std::string& path) { return SplitLines(ReadWholeFile(path)); }
