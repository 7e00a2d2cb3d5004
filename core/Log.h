#pragma once
// The system's one log writer: printf-style lines appended to the log file in the folder
// that was current at the first line, each optionally followed by the time since the first
// line and the free physical memory. Safe to call from any thread; a hook must not report
// warnings or errors (it runs under the log's lock).

#include <atomic>
#include <string>

#include "core/Error.h"

// File name of the log, relative to the log folder; the dedicated server sets "serverlog.txt".
extern char g_LogFileName[128];
// Append "(Time:%.2f, free sysmem:%i)" to every line.
extern std::atomic<bool> g_LogTimeSuffix;
// Called with every finished line (suffix included); set by the game controller.
using LogHookFunction = void (*)(const char* line);
extern std::atomic<LogHookFunction> g_LogHook;

void WriteLog(const char* format, ...) BRASK_PRINTF(1, 2);

// Writes the block describing the machine; the processor's clock is measured first (100 ms).
void LogSystemInfo();
// The same block with the clock (MHz) measured beforehand, by platform::MeasureCpuClock.
void LogSystemInfo(int cpuMhz);
// Keeps the place of the block while its clock is measured: until LogSystemInfo writes the
// block, later lines are made as they come (with their time) and kept in order, and written
// after it. Only once the log has its first line (which starts the file); true when holding.
bool HoldLinesForSystemInfo();
// The block's processor line, "CPU: <brand> (...)" in GHz above 999 MHz, else in MHz.
void LogCpuLine(const std::string& brand, int mhz);

// Per-process count of COM users; there is no COM on this platform, so only the count is kept.
bool ComInitialize();
void ComUninitialize();

// Lines written so far in this run.
int GetLogEntryCount();
// For tests: starts the log afresh, as though entryCount lines had been written; with 0 the
// next line truncates the file and takes a new start time, as the first line of a run does.
// The folder is taken again at the next line.
void ResetLog(int entryCount = 0);
