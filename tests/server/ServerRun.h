#pragma once
// Runs the real dedicated server program on a copy of the demo data folder: its console
// input is a pipe the test writes keys into, its console output and its serverlog.txt are
// read back. Every wait is bounded; a server that outlives the test is killed.

#include <sys/types.h>

#include <string>
#include <vector>

#include "TestSupport.h"

class ServerRun {
 public:
  // Copies the build tree's data folder into a fresh folder named after the run.
  explicit ServerRun(const std::string& name);
  ~ServerRun();
  ServerRun(const ServerRun&) = delete;
  ServerRun& operator=(const ServerRun&) = delete;

  const std::string& Folder() const { return folder; }
  // The server's process id while it runs (-1 before its start).
  pid_t Pid() const { return pid; }
  // Replaces (or, with empty text and remove set, deletes) a file of the copied data folder.
  void WriteFile(const std::string& path, const std::string& text);
  void RemoveFile(const std::string& path);

  // The server runs in this test's process group, as a program that the test started does;
  // with ownProcessGroup in a group of its own, as one that an operator starts from a shell.
  bool Start(const std::vector<std::string>& arguments, bool ownProcessGroup = false);
  // Waits up to the seconds for a log line that begins with the text; false when the server
  // ended or the time passed first.
  bool WaitForLogLine(const std::string& start, double seconds);
  void PressKey(char key);
  void CloseConsole();
  void Signal(int signalNumber);
  bool IsRunning();
  // Waits up to the seconds for the end; the exit status, or -1 after a kill.
  int WaitForExit(double seconds);

  // The log's lines without their time suffix, and the console output.
  std::vector<std::string> LogLines() const;
  std::string ConsoleOutput() const;
  // The log and the console output under their headings, for a failure's message.
  std::string Transcript() const;
  bool HasLog() const;

 private:
  std::string folder;
  pid_t pid = -1;
  int consoleInput = -1;
  int status = -1;
};

// Whether a TCP connection to the port of 127.0.0.1 is taken (and closed again at once).
bool CanConnect(int port);
// The text of a cfg/server.cfg that starts the level (its configuration file as the program
// names it), listens on port and takes the next one for its datagrams, and announces nothing
// on the network, so that runs side by side do not meet.
std::string LevelServerConfig(const std::string& level, int port);
// The name of the running test after the prefix: a run folder of its own.
std::string RunNameOfThisTest(const std::string& prefix);
// "" when every expected line is among the lines in this order (others may stand between)
// and no line written "!text" is; otherwise what is missing or unexpected. Empty lines of
// the expectation are skipped.
std::string CompareLines(const std::vector<std::string>& lines, const std::vector<std::string>& expected);
// The lines of a text file.
std::vector<std::string> ReadLines(const std::string& path);
