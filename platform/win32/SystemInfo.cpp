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
