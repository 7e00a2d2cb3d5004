#include "platform/win32/ShellExecute.h"

#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <iterator>

#include "platform/fs/PathResolver.h"
#include "platform/win32/QuitRequest.h"
#include "platform/win32/Timing.h"

namespace platform {

namespace {

// One read of a pipe's end, repeated when a signal breaks it, and the end closed.
ssize_t ReadAndClose(int fd, void* buffer, size_t size) {
  ssize_t got;
  do {
    got = read(fd, buffer, size);
  } while (got < 0 && errno == EINTR);
  close(fd);
  return got;
}

}  // namespace

bool StartDetachedProcess(const std::string& program, const std::vector<std::string>& arguments,
                          int* processId) {
  if (processId) *processId = 0;
  if (program.empty()) return false;
  std::vector<std::string> strings;
  strings.reserve(arguments.size() + 1);
  strings.push_back(program);
  strings.insert(strings.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& s : strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  // The grandchild reports a failed exec through the pipe; a successful exec closes it.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return false;
  // The child tells the grandchild's process id through a pipe of its own.
  int ids[2];
  if (pipe2(ids, O_CLOEXEC) != 0) {
    close(report[0]);
    close(report[1]);
    return false;
  }
  // The child forks the program and leaves at once, so the program never becomes a zombie
  // of this process and this process never waits for it.
  pid_t child = fork();
  if (child < 0) {
    close(report[0]);
    close(report[1]);
    close(ids[0]);
    close(ids[1]);
    return false;
  }
  if (child == 0) {
    close(report[0]);
    close(ids[0]);
    pid_t grandchild = fork();
    if (grandchild == 0) {
      execvp(argv[0], argv.data());
      int error = errno;
      ssize_t written = write(report[1], &error, sizeof error);
      (void)written;
      _exit(127);
    }
    if (grandchild > 0) {
      ssize_t written = write(ids[1], &grandchild, sizeof grandchild);
      (void)written;
    }
    _exit(grandchild < 0 ? 1 : 0);
  }
  close(report[1]);
  close(ids[1]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  bool forked = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  int error = 0;
  const ssize_t got = ReadAndClose(report[0], &error, sizeof error);
  pid_t started = 0;
  const ssize_t gotId = ReadAndClose(ids[0], &started, sizeof started);
  const bool ok = forked && got == 0;
  if (processId && ok && gotId == ssize_t(sizeof started)) *processId = int(started);
  return ok;
}

bool IsProcessRunning(int processId) {
  if (processId <= 0) return false;
  // The state follows the command name in parentheses, which may itself hold any character.
  std::ifstream in("/proc/" + std::to_string(processId) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t close = stat.rfind(')');
  if (close == std::string::npos || close + 2 >= stat.size()) return false;
  const char state = stat[close + 2];
  return state != 'Z' && state != 'X' && state != 'x';
}

namespace {

// The inodes of the sockets that the process holds open.
std::set<unsigned long> ProcessSocketInodes(int processId) {
  std::set<unsigned long> inodes;
  const std::string folder = "/proc/" + std::to_string(processId) + "/fd";
  DIR* dir = opendir(folder.c_str());
  if (!dir) return inodes;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    char target[64] = {};
    const std::string link = folder + "/" + entry->d_name;
    const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
    unsigned long inode = 0;
    if (length > 0 && std::sscanf(target, "socket:[%lu]", &inode) == 1) inodes.insert(inode);
  }
  closedir(dir);
  return inodes;
}

// Whether a table in the form of /proc/net/tcp has a listening socket on the port among the inodes.
bool TableListens(const std::string& path, uint16_t port, const std::set<unsigned long>& inodes) {
  constexpr unsigned kStateListen = 0x0A;
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);  // the heading
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout;
    unsigned long inode = 0;
    if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode))
      continue;
    const size_t colon = local.rfind(':');
    if (colon == std::string::npos) continue;
    if (std::strtoul(state.c_str(), nullptr, 16) != kStateListen) continue;
    if (std::strtoul(local.c_str() + colon + 1, nullptr, 16) != port) continue;
    if (inodes.count(inode)) return true;
  }
  return false;
}

}  // namespace

bool IsProcessListeningOnTcpPort(int processId, uint16_t port) {
  if (processId <= 0) return false;
  const std::set<unsigned long> inodes = ProcessSocketInodes(processId);
  if (inodes.empty()) return false;
  const std::string net = "/proc/" + std::to_string(processId) + "/net/";
  return TableListens(net + "tcp", port, inodes) || TableListens(net + "tcp6", port, inodes);
}

ProcessWait WaitForProcessToListen(int processId, uint16_t port, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    if (IsProcessListeningOnTcpPort(processId, port)) return ProcessWait::kListening;
    if (!IsProcessRunning(processId)) return ProcessWait::kEnded;
    if (IsQuitRequested()) return ProcessWait::kQuit;
    if (std::chrono::steady_clock::now() >= end) return ProcessWait::kTimeout;
    Sleep(10);
  }
}

bool ShellExecuteOpen(const char* path) {
  if (!path || !*path) return false;
  std::string resolved = ResolvePath(path);
  // A name starting with "-" must not read as an option of the opener.
  if (resolved[0] == '-') resolved = "./" + resolved;
  return StartDetachedProcess("xdg-open", {resolved});
}

}  // namespace platform
