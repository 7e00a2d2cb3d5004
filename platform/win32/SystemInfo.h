#pragma once
// Stands in for GlobalMemoryStatusEx, GetVersionEx, GetSystemInfo, __cpuid, the time-stamp
// counter and the locale's time and date formatting: what the log's system block reads.

#include <cstdint>
#include <string>

namespace platform {

struct MemoryStatus {
  uint64_t totalPhysical = 0;
  uint64_t availablePhysical = 0;
  // The process's resident memory (its working set), in bytes.
  uint64_t processResident = 0;
};

MemoryStatus GetMemoryStatus();

// The processor's brand string, as the processor reports it (leading blanks kept); empty
// when the processor has no extended functions.
std::string ReadCpuBrand();

// The processor clock in MHz measured against the monotonic clock over 100 ms, -1 when it
// cannot be measured.
int MeasureCpuClock();

// The operating system's name and release ("Linux 6.1.0"), and its word size (" 64-bit").
std::string GetOsVersionText();
std::string GetOsWordSize();

// The number of threads of the whole machine that run or are ready to run at this moment
// (the kernel's count, the caller included), -1 when the system does not tell.
int32_t CountRunnableThreads();

// The processors this process may run on (its affinity), at least 1.
int32_t CountUsableProcessors();

// The time the processors this process may run on spent idle, and all their time, in clock
// ticks since the machine started, summed over those processors.
struct ProcessorTimes {
  uint64_t idle = 0;
  uint64_t total = 0;
  int32_t processors = 0;
};

// Reads the times from /proc/stat for the process's affinity; false when the system does not
// tell.
bool ReadUsableProcessorTimes(ProcessorTimes& times);

// The processor time this process's threads have used since it started, in the clock ticks
// of ProcessorTimes; 0 when the system does not tell.
uint64_t ReadProcessTicks();

// The times of /proc/stat's text ("cpuN user nice system idle iowait irq softirq steal ...")
// for the processors N that usable(N) takes in; false when the text names none of them.
template <class Usable>
bool ParseProcessorTimes(const char* text, Usable&& usable, ProcessorTimes& times);

// The local time without seconds and the date in the short form of the user's locale.
std::string FormatLocalTime();
std::string FormatLocalDate();

// The errno value that OpenFile leaves for a path that names no regular file (a pipe, a
// socket, a device): beyond the system's own values, with a text of its own.
constexpr int kErrorNotRegularFile = 0x10000;

// The text of an errno value (or of kErrorNotRegularFile).
std::string ErrorText(int errorNumber);

bool ParseProcessorTimesLine(const char*& line, int32_t& processor, uint64_t& idle, uint64_t& total);

template <class Usable>
bool ParseProcessorTimes(const char* text, Usable&& usable, ProcessorTimes& times) {
  times = {};
  int32_t processor = -1;
  uint64_t idle = 0, total = 0;
  for (const char* line = text; *line;) {
    if (ParseProcessorTimesLine(line, processor, idle, total) && usable(processor)) {
      times.idle += idle;
      times.total += total;
      ++times.processors;
    }
  }
  return times.processors > 0;
}

}  // namespace platform
