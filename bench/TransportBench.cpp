// Records through the transport over loopback (send queue, send thread, frames, receive
// thread, receive queue) against the same records as length-prefixed writes on a plain TCP
// socket pair, written two ways: one send per record, and the whole batch gathered into one
// buffer and sent at once. Every socket has TCP_NODELAY; the plain receiver reads as much as
// is there and takes the records out of it. Each iteration writes one batch of records of the
// size given (at most 32 KiB a batch) and takes in what has arrived until no more than
// kInFlight batches are still on their way: a stream, as the game's traffic is, so the rate
// is the pipe's throughput rather than one round trip's latency. The benchmark does not spin:
// the transport side waits in the node's blocking waits (which, in a busy stream, watch for a
// moment before they sleep, as the transport's own threads do), the plain side in poll.
//
// The window is the same for all three. A plain socket pair played by one thread has a batch
// in the receiver's socket by the time its send returns, so no window holds it back. The
// transport hands a batch on through its send queue, the send thread, the socket, the receive
// thread and its receive queue (64 KiB each by default); a window smaller than those queues
// leaves its threads waiting for each other's wake-ups, and the rate becomes that of one
// batch's passage through all of them. Four batches (128 KiB) fill both queues, as a game that
// writes whatever its send queue takes does.
//
// Each case also counts the processor time of the whole process (every thread, user and
// system) per batch: the transport's three threads, the brief watches of those that wait
// included, against the plain socket's one.
//
// The run ends with the ratio table: the transport's throughput over each plain socket's,
// medians of the repetitions, and the processor time per batch of the transport and of the
// batched socket. Unless told otherwise the cases run 9 times each, interleaved
// in random order, so that a noisy machine slows all of them alike.
//
// With --busy the cases run while another process keeps every core busy (a copy of this
// program started with --spin, one spinning thread per core the run may use, at the same
// priority), as a game meets it on a loaded machine: a thread of the transport that waits by
// spinning then takes the processor from the thread it waits for. The load ends with the run
// (it watches for a marker file the run removes) or after an hour. Under taskset the run and
// its load share the cores given.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>

#include "net/NetworkNode.h"
#include "platform/win32/ShellExecute.h"
#include "platform/win32/SystemInfo.h"
#include "platform/winsock/WinSock.h"

namespace {

int32_t BatchFor(int32_t size) { return size >= 32768 ? 1 : 32768 / size; }
constexpr int64_t kInFlight = 4;

// The processor time this process has used, every thread, in microseconds.
double ProcessMicroseconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6 + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// From the start of the timed loop to its end: the process's processor time per batch.
class ProcessTime {
 public:
  ProcessTime() : start(ProcessMicroseconds()) {}
  void Report(benchmark::State& state) const {
    if (state.iterations() > 0)
      state.counters["cpu_us_per_batch"] = (ProcessMicroseconds() - start) / double(state.iterations());
  }

 private:
  double start;
};

struct TransportPair {
  NetworkNode server, client;
  int32_t serverId = -1, clientId = -1;

  TransportPair() {
    if (!server.Start(0) || !client.Start()) return;
    NetworkTarget target;
    target.address = platform::inet_addr("127.0.0.1");
    target.port = server.GetListeningPort();
    clientId = client.StartClient(target, 0);
    if (clientId < 0) return;
    // Setting up only: the events are looked at every millisecond for at most 5 s.
    NetworkEvent e;
    for (int i = 0; i < 5000 && serverId < 0; ++i) {
      while (serverId < 0 && server.GetEvent(e))
        if (e.type == kEventSendStarted) serverId = e.connectionID;
      if (serverId < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
};

void BM_Transport(benchmark::State& state) {
  const int32_t size = int32_t(state.range(0));
  const int32_t batch = BatchFor(size);
  TransportPair pair;
  if (pair.serverId < 0) {
    state.SkipWithError("no connection");
    return;
  }
  std::vector<uint8_t> record(static_cast<size_t>(size), 0x5A), in(static_cast<size_t>(size));
  int64_t sent = 0, received = 0;
  auto readWaiting = [&] {
    while (pair.server.ReadRecord(pair.serverId, in.data()) > 0) ++received;
  };
  auto receiveUntil = [&](int64_t count) {
    for (;;) {
      readWaiting();
      if (received >= count) return true;
      if (!pair.server.WaitForRecord(pair.serverId, 2000)) return false;
    }
  };
  ProcessTime processTime;
  for (auto _ : state) {
    for (int32_t i = 0; i < batch; ++i) {
      while (!pair.client.WritePartial(pair.clientId, record.data(), size)) {
        readWaiting();
        pair.client.WaitForSendRoom(pair.clientId, size, 100);
      }
      pair.client.CommitRecord(pair.clientId);
    }
    sent += batch;
    if (!receiveUntil(sent - kInFlight * batch)) {
      state.SkipWithError("records lost");
      return;
    }
    benchmark::DoNotOptimize(in.data());
  }
  if (!receiveUntil(sent)) state.SkipWithError("records lost");
  processTime.Report(state);
  state.SetItemsProcessed(state.iterations() * batch);
  state.SetBytesProcessed(state.iterations() * batch * size);
}

// A plain TCP connection on the loopback, both ends in this thread.
class PlainPair {
 public:
  PlainPair() : buffer(65536) {
    platform::SOCKET listener = platform::CreateSocket(platform::kSocketTcp);
    platform::bind(listener, 0);
    platform::listen(listener, 1);
    sender = platform::CreateSocket(platform::kSocketTcp);
    platform::SockAddrIn peer;
    peer.address = platform::inet_addr("127.0.0.1");
    peer.port = platform::HostToNet16(platform::GetLocalPort(listener));
    if (platform::connect(sender, peer, 2000) == 0) receiver = platform::accept(listener, nullptr, 2000);
    platform::closesocket(listener);
    platform::SetNoDelay(sender, true);
    platform::SetNoDelay(receiver, true);
  }
  ~PlainPair() {
    platform::closesocket(receiver);
    platform::closesocket(sender);
  }
  bool Connected() const { return receiver != platform::INVALID_SOCKET; }

  // Sends the bytes; a socket that takes nothing now has the receiver drained first (so
  // that one thread can play both ends), then is waited for.
  bool Send(const uint8_t* p, int32_t n) {
    while (n > 0) {
      int r = platform::send(sender, p, n);
      if (r > 0) {
        p += r;
        n -= r;
        continue;
      }
      if (r < 0 && platform::WSAGetLastError() != platform::WSAEWOULDBLOCK) return false;
      if (!Drain()) return false;
      if (platform::WaitSocket(sender, true, 10) < 0) return false;
    }
    return true;
  }

  // Takes the records out of what the receiver has now, each copied to out.
  bool Drain() {
    for (;;) {
      if (start > 0) {
        std::memmove(buffer.data(), buffer.data() + start, size_t(held - start));
        held -= start;
        start = 0;
      }
      int r = platform::recv(receiver, buffer.data() + held, int(buffer.size()) - held);
      if (r < 0) return platform::WSAGetLastError() == platform::WSAEWOULDBLOCK;
      if (r == 0) return false;
      held += r;
      while (held - start >= 4 && held - start >= 4 + Waiting()) {
        int32_t length = Waiting();
        std::memcpy(out.data(), buffer.data() + start + 4, size_t(length));
        start += 4 + length;
        ++records;
      }
    }
  }

  // Receives until count records have come in all told.
  bool ReceiveUntil(int64_t count) {
    while (records < count) {
      if (!Drain()) return false;
      if (records < count && platform::WaitSocket(receiver, false, 2000) <= 0) return false;
    }
    return true;
  }

  std::vector<uint8_t> out;
  int64_t records = 0;

 private:
  // The length of the record at the start of what is held, 0 before its length word.
  int32_t Waiting() const {
    if (held - start < 4) return 0;
    int32_t length;
    std::memcpy(&length, buffer.data() + start, 4);
    return length;
  }

  platform::SOCKET sender = platform::INVALID_SOCKET, receiver = platform::INVALID_SOCKET;
  std::vector<uint8_t> buffer;
  int32_t start = 0, held = 0;
};

void PlainRecords(benchmark::State& state, bool batched) {
  const int32_t size = int32_t(state.range(0));
  const int32_t batch = BatchFor(size);
  PlainPair pair;
  if (!pair.Connected()) {
    state.SkipWithError("no connection");
    return;
  }
  pair.out.resize(static_cast<size_t>(size));
  std::vector<uint8_t> record(static_cast<size_t>(size), 0x5A);
  std::vector<uint8_t> frame(static_cast<size_t>(size) + 4), gathered(static_cast<size_t>(batch) * (size_t(size) + 4));
  int64_t sent = 0;
  ProcessTime processTime;
  for (auto _ : state) {
    uint8_t* p = gathered.data();
    for (int32_t i = 0; i < batch; ++i) {
      uint8_t* f = batched ? p : frame.data();
      std::memcpy(f, &size, 4);
      std::memcpy(f + 4, record.data(), size_t(size));
      if (batched) {
        p += size + 4;
      } else if (!pair.Send(frame.data(), size + 4)) {
        state.SkipWithError("send failed");
        return;
      }
    }
    if (batched && !pair.Send(gathered.data(), int32_t(p - gathered.data()))) {
      state.SkipWithError("send failed");
      return;
    }
    sent += batch;
    if (!pair.ReceiveUntil(sent - kInFlight * batch)) {
      state.SkipWithError("receive failed");
      return;
    }
    benchmark::DoNotOptimize(pair.out.data());
  }
  if (!pair.ReceiveUntil(sent)) state.SkipWithError("receive failed");
  processTime.Report(state);
  state.SetItemsProcessed(state.iterations() * batch);
  state.SetBytesProcessed(state.iterations() * batch * size);
}

void BM_PlainPerRecord(benchmark::State& state) { PlainRecords(state, false); }
void BM_PlainBatched(benchmark::State& state) { PlainRecords(state, true); }

BENCHMARK(BM_Transport)->Arg(18)->Arg(256)->Arg(4096)->Arg(16384)->UseRealTime();
BENCHMARK(BM_PlainPerRecord)->Arg(18)->Arg(256)->Arg(4096)->Arg(16384)->UseRealTime();
BENCHMARK(BM_PlainBatched)->Arg(18)->Arg(256)->Arg(4096)->Arg(16384)->UseRealTime();

// The console output, then the ratio table from the median time of each case's runs (from
// the median aggregates when only those are reported).
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.iterations <= 0 || r.error_occurred) continue;
      const double seconds = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
      auto cpu = r.counters.find("cpu_us_per_batch");
      if (r.run_type == Run::RT_Iteration) {
        times[r.run_name.str()].push_back(seconds);
        if (cpu != r.counters.end()) cpus[r.run_name.str()].push_back(cpu->second.value);
      } else if (r.aggregate_name == "median") {
        medians[r.run_name.str()] = seconds;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nThroughput ratios, medians (transport / plain per record, goal at 18 and 256 B: >= 1;\n"
                "transport / plain batched, goal at 4096 and 16384 B: >= 0.8, and >= 0.3 with --busy):\n");
    std::printf("%8s %14s %14s %14s %12s %12s %12s %12s\n", "size", "transport us", "per-record us", "batched us", "/per-record",
                "/batched", "cpu us", "batched cpu");
    for (int size : {18, 256, 4096, 16384}) {
      // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) about "/" + std::string.
      std::string arg = "/";
      arg += std::to_string(size);
      arg += "/real_time";
      double transport = Median("BM_Transport" + arg), perRecord = Median("BM_PlainPerRecord" + arg),
             batched = Median("BM_PlainBatched" + arg);
      if (transport <= 0 || perRecord <= 0 || batched <= 0) continue;
      std::printf("%8d %14.1f %14.1f %14.1f %12.2f %12.2f %12.1f %12.1f\n", size, transport * 1e6, perRecord * 1e6,
                  batched * 1e6, perRecord / transport, batched / transport, MedianOf(cpus, "BM_Transport" + arg),
                  MedianOf(cpus, "BM_PlainBatched" + arg));
    }
  }

 private:
  double Median(const std::string& name) {
    auto found = times.find(name);
    if (found == times.end() || found->second.empty()) {
      auto median = medians.find(name);
      return median == medians.end() ? 0 : median->second;
    }
    return MedianOf(times, name);
  }
  static double MedianOf(const std::map<std::string, std::vector<double>>& values, const std::string& name) {
    auto found = values.find(name);
    if (found == values.end() || found->second.empty()) return 0;
    std::vector<double> v = found->second;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  }
  std::map<std::string, std::vector<double>> times, cpus;
  std::map<std::string, double> medians;
};

// The load of --busy: one thread per core this process may run on (a run under taskset loads
// its own cores), each spinning while the marker file is there.
int Spin(const char* marker) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::hours(1);
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  const int32_t cores = platform::CountUsableProcessors();
  for (int32_t i = 0; i < cores; ++i)
    threads.emplace_back([&stop] {
      uint64_t x = 1;
      while (!stop.load(std::memory_order_relaxed))
        for (int k = 0; k < 100000; ++k) x = x * 6364136223846793005u + 1442695040888963407u;
      benchmark::DoNotOptimize(x);
    });
  while (std::filesystem::exists(marker) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  stop = true;
  for (std::thread& t : threads) t.join();
  return 0;
}

// Starts the load beside this run; the marker's removal ends it.
class BusyMachine {
 public:
  explicit BusyMachine(const char* program)
      : marker(std::filesystem::temp_directory_path() /
               ("transportbench-busy-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()))) {
    std::ofstream(marker).put('1');
    if (!platform::StartDetachedProcess(program, {"--spin", marker.string()})) std::fprintf(stderr, "the load did not start\n");
    // The load's threads are running before the first case.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::printf("Every core busy with another process's spinning threads (%d)\n", int(platform::CountUsableProcessors()));
  }
  ~BusyMachine() { std::filesystem::remove(marker); }

 private:
  std::filesystem::path marker;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--spin") == 0) return Spin(argv[2]);
  std::vector<char*> args(argv, argv + argc);
  bool repetitions = false, interleaving = false, busy = false;
  for (auto it = args.begin() + 1; it != args.end();) {
    if (std::strcmp(*it, "--busy") == 0) {
      busy = true;
      it = args.erase(it);
    } else {
      ++it;
    }
  }
  for (int i = 1; i < argc; ++i) {
    repetitions = repetitions || std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0;
    interleaving = interleaving || std::strncmp(argv[i], "--benchmark_enable_random_interleaving", 38) == 0;
  }
  static char kRepetitions[] = "--benchmark_repetitions=9";
  static char kInterleaving[] = "--benchmark_enable_random_interleaving=true";
  if (!repetitions) args.push_back(kRepetitions);
  if (!interleaving) args.push_back(kInterleaving);
  int count = int(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  std::unique_ptr<BusyMachine> load;
  if (busy) load = std::make_unique<BusyMachine>(argv[0]);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  load.reset();
  benchmark::Shutdown();
  return 0;
}
