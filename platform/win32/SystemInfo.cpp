#include "platform/win32/SystemInfo.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#endif

namespace platform {

MemoryStatus GetMemoryStatus() {
  MemoryStatus status;
  struct sysinfo info;
  if (::sysinfo(&info) == 0) {
    status.totalPhysical = uint64_t(info.totalram) * info.mem_unit;
    status.availablePhysical = (uint64_t(info.freeram) + info.bufferram) * info.mem_unit;
  }
  // The second number of statm is the resident size in pages.
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    unsigned long long size = 0, resident = 0;
    if (std::fscanf(statm, "%llu %llu", &size, &resident) == 2)
      status.processResident = uint64_t(resident) * uint64_t(::sysconf(_SC_PAGESIZE));
    std::fclose(statm);
  }
  return status;
}

std::string ReadCpuBrand() {
#if defined(__x86_64__) || defined(__i386__)
  unsigned int regs[4];
  if (__get_cpuid(0x80000000u, &regs[0], &regs[1], &regs[2], &regs[3]) == 0 || regs[0] < 0x80000004u)
    return {};
  char brand[49] = {};
  for (unsigned int i = 0; i < 3; ++i) {
    __get_cpuid(0x80000002u + i, &regs[0], &regs[1], &regs[2], &regs[3]);
    std::memcpy(brand + 16 * i, regs, 16);
  }
  return brand;
#else
  return {};
#endif
}

int MeasureCpuClock() {
#if defined(__x86_64__) || defined(__i386__)
  auto t0 = std::chrono::steady_clock::now();
  unsigned long long c0 = __rdtsc();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  unsigned long long c1 = __rdtsc();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (seconds <= 0) return -1;
  return int(double(c1 - c0) / seconds / 1000000.0);
#else
  return -1;
#endif
}

std::string GetOsVersionText() {
  struct utsname name;
  if (::uname(&name) != 0) return {};
  return std::string(name.sysname) + " " + name.release;
}

// The fourth field of /proc/loadavg: runnable threads, a slash, all threads.
int32_t CountRunnableThreads() {
  int fd = ::open("/proc/loadavg", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  char text[128];
  ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (n <= 0) return -1;
  text[n] = 0;
  const char* p = text;
  for (int field = 0; field < 3; ++field) {
    p = std::strchr(p, ' ');
    if (!p) return -1;
    ++p;
  }
  if (*p < '0' || *p > '9') return -1;
  int32_t count = 0;
  for (; *p >= '0' && *p <= '9' && count < 10000000; ++p) count = count * 10 + (*p - '0');
  return *p == '/' ? count : -1;
}

int32_t CountUsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return int32_t(std::max(1u, std::thread::hardware_concurrency()));
  return std::max(1, CPU_COUNT(&set));
}

// One line of /proc/stat, line then at the next one: true for a line of one processor ("cpu7
// ..."; the summary line "cpu ..." has no number), its idle time being idle and iowait.
bool ParseProcessorTimesLine(const char*& line, int32_t& processor, uint64_t& idle, uint64_t& total) {
  const char* end = std::strchr(line, '\n');
  if (!end) end = line + std::strlen(line);
  const char* p = line;
  line = *end ? end + 1 : end;
  if (std::strncmp(p, "cpu", 3) != 0 || p[3] < '0' || p[3] > '9') return false;
  p += 3;
  processor = 0;
  for (; p < end && *p >= '0' && *p <= '9' && processor < 1000000; ++p) processor = processor * 10 + (*p - '0');
  idle = total = 0;
  int field = 0;
  for (; p < end && field < 8; ++field) {
    while (p < end && *p == ' ') ++p;
    if (p >= end || *p < '0' || *p > '9') break;
    uint64_t value = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p) value = value * 10 + uint64_t(*p - '0');
    total += value;
    if (field == 3 || field == 4) idle += value;
  }
  return field >= 4;
}

bool ReadUsableProcessorTimes(ProcessorTimes& times) {
  cpu_set_t set;
  CPU_ZERO(&set);
  const bool haveSet = ::sched_getaffinity(0, sizeof set, &set) == 0;
  int fd = ::open("/proc/stat", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // The processor lines come first; 64 KiB hold those of some hundreds of processors.
  static thread_local std::string text;
  text.resize(65536);
  size_t length = 0;
  for (ssize_t n; length < text.size() - 1 && (n = ::read(fd, text.data() + length, text.size() - 1 - length)) > 0;)
    length += size_t(n);
  ::close(fd);
  text[length] = 0;
  return ParseProcessorTimes(
      text.c_str(),
      [&](int32_t processor) { return !haveSet || (processor < CPU_SETSIZE && CPU_ISSET(processor, &set)); }, times);
}

uint64_t ReadProcessTicks() {
  static const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
  timespec used;
  if (ticksPerSecond <= 0 || ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used) != 0) return 0;
  const uint64_t nanoseconds = uint64_t(used.tv_sec) * 1000000000u + uint64_t(used.tv_nsec);
  return nanoseconds / (1000000000u / uint64_t(ticksPerSecond));
}

std::string GetOsWordSize() { return sizeof(void*) == 8 ? " 64-bit" : " 32-bit"; }

namespace {
std::string FormatNow(const char* format) {
  time_t now = ::time(nullptr);
  struct tm local;
  ::localtime_r(&now, &local);
  char buffer[127];
  size_t n = ::strftime(buffer, sizeof buffer, format, &local);
  return std::string(buffer, n);
}
}  // namespace

std::string FormatLocalTime() { return FormatNow("%H:%M"); }
std::string FormatLocalDate() { return FormatNow("%x"); }

std::string ErrorText(int errorNumber) {
  if (errorNumber == kErrorNotRegularFile) return "Not a regular file";
  char buffer[256];
  // The GNU strerror_r returns the text, which may or may not be in the buffer.
  return ::strerror_r(errorNumber, buffer, sizeof buffer);
}

}  // namespace platform
