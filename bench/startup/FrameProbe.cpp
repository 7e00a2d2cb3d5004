// Preloaded into a program (LD_PRELOAD) by StartUpBench.sh: every buffer swap through
// SDL_GL_SwapWindow is told, after it returns, as one line of BRASK_PROBE_OUT:
//   <milliseconds since BRASK_PROBE_T0> <resident KiB> <bytes of logfile.txt, -1 without>
// BRASK_PROBE_T0 is the wall clock (nanoseconds since the epoch) the bench read just before it
// started the program, so the first line is the time to the first frame. The same probe in the
// minimal program and in the client makes both figures alike.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

const int kMaxFrames = 2000;

long long NowNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec * 1000000000LL + now.tv_nsec;
}

long ResidentKiB() {
  int fd = open("/proc/self/statm", O_RDONLY);
  if (fd < 0) return -1;
  char text[128] = {};
  ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  if (n <= 0) return -1;
  long size = 0, resident = 0;
  if (std::sscanf(text, "%ld %ld", &size, &resident) != 2) return -1;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace

extern "C" void SDL_GL_SwapWindow(void* window) {
  using SwapFunction = void (*)(void*);
  static SwapFunction real = reinterpret_cast<SwapFunction>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
  static std::FILE* out = [] {
    const char* name = std::getenv("BRASK_PROBE_OUT");
    return name ? std::fopen(name, "w") : nullptr;
  }();
  static const long long start = [] {
    const char* text = std::getenv("BRASK_PROBE_T0");
    return text ? std::atoll(text) : NowNanoseconds();
  }();
  static int frames = 0;
  real(window);
  if (!out || frames >= kMaxFrames) return;
  ++frames;
  struct stat log {};
  long long logBytes = stat("logfile.txt", &log) == 0 ? static_cast<long long>(log.st_size) : -1;
  std::fprintf(out, "%.2f %ld %lld\n", (NowNanoseconds() - start) / 1e6, ResidentKiB(), logBytes);
  std::fflush(out);
}
