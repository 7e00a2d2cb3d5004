#pragma once
// Helpers shared by the unit tests.

#include <chrono>
#include <initializer_list>
#include <string>

#include "core/Error.h"

// The longest a test waits for something to happen (a packet, a connection, a log line, an
// exit): the given limit of the optimised build, far above what it takes on a loaded machine,
// times the build's time factor (BRASK_TEST_TIME_FACTOR in the environment, which ctest gives
// the tests of the sanitizer build; 1 without it).
std::chrono::milliseconds TimeLimit(std::chrono::milliseconds limit);
double TimeLimit(double seconds);

// The fresh folder this test process runs in (its current folder).
const std::string& TestRunFolder();
// Reads or writes a whole file byte for byte; a missing file reads as empty.
std::string ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::string& data);
// The log file of this test process (logfile.txt), whole.
inline std::string ReadLog() { return ReadWholeFile("logfile.txt"); }
// Whether the log file of this test process (logfile.txt) holds the text.
bool LogHas(const std::string& text);
// Every game controller reads cfg\anicycles.cfg when it is built and cannot do without it:
// writes an empty one (no sets) where the folder has none. Each test process starts with one;
// tests that remove cfg/ call this again.
void WriteEmptyAnimationCycles();
// Copies the demo levels from the build tree's data folder into the current folder, with
// the 3D object and creature files their objects name and the models, animation cycles,
// bone weights, strategies, actions, skills and game functions these use (the controller
// reads the configuration files when it is made).
void CopyDemoLevels(const std::string& buildDataFolder);
// Copies the named folders of the build tree's data folder, whole, into the current folder
// (over what is there).
void CopyDemoFolders(const std::string& buildDataFolder, std::initializer_list<const char*> folders);
// Copies the demo items from the build tree's data folder into the current folder: the item,
// item function, treasure and constants files and the item pictures.
void CopyDemoItems(const std::string& buildDataFolder);

// How often part stands in text (overlapping places counted).
inline int CountOf(const std::string& text, const std::string& part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The message of the ErrorMsg that call throws, "" when it throws none.
template <class F>
std::string ErrorOf(F call) {
  try {
    call();
  } catch (const ErrorMsg& e) {
    return e.message;
  }
  return "";
}

// A port of 127.0.0.1 that, with the port after it, no TCP or UDP socket holds at the moment
// (-1 when none is found): for a test's server.
int FindFreePort();
