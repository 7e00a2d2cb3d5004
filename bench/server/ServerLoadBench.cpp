// The real dedicated server under load: test clients join an arena with creatures of the
// demo's cellar (hostile rats on patrol around the players' start), and for a few seconds the
// clients walk their characters about while the server runs its frames. Reported: the share
// of one core the server process takes (user and system time over wall time), its played time
// against the clock (from its time syncs), the processor time per creature and per client for
// each played second, and the bytes each client receives per second. One iteration per case;
// the figures are the counters. The arena holds 100 to 3,000 creatures with 1 to 16 clients.
// BRASK_SERVER_LAUNCHER runs the server under another program: "taskset -c 11" pins it to a
// core of its own, "valgrind --tool=callgrind" counts its instructions (BRASK_SERVER_LOAD_SECONDS
// "warm-up measured", 1 and 5 unless told, gives the slowed server the time to play the fight).
#include <benchmark/benchmark.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ArenaLevel.h"
#include "ServerRun.h"
#include "net/GameMessages.h"
#include "ServerTestClient.h"
#include "platform/winsock/WinSock.h"

// The three helpers of the test main that the server runner uses, for a program that has
// the benchmark's main instead.
const std::string& TestRunFolder() {
  static const std::string folder = [] {
    const std::string path = std::filesystem::temp_directory_path().string() + "/brask-server-load-" +
                             std::to_string(getpid());
    std::filesystem::create_directories(path);
    return path;
  }();
  return folder;
}
std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}
void WriteWholeFile(const std::string& path, const std::string& data) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << data;
}

namespace {

using Clock = std::chrono::steady_clock;

// The seconds of the walk before the measurement and of the measured walk.
double LoadSeconds(int which) {
  double seconds[2] = {1.0, 5.0};
  if (const char* text = std::getenv("BRASK_SERVER_LOAD_SECONDS")) std::sscanf(text, "%lf %lf", &seconds[0], &seconds[1]);
  return seconds[which];
}
// Time syncs follow the server's played time: their rate tells how far its frames keep up
// with the clock (1: in step; below 1 the frames take longer than the longest step).
constexpr double kTimeSyncInterval = 0.25;

// The processor time of a process, in seconds: user and system time together, or the
// system time alone.
double ProcessCpuSeconds(pid_t pid, bool systemOnly = false) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(in, line);
  // The fields after the command name in parentheses; utime and stime are the 14th and 15th.
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string field;
  double ticks = 0.0;
  for (int n = 3; fields >> field; ++n)
    if ((n == 14 && !systemOnly) || n == 15) ticks += std::stod(field);
  return ticks / double(sysconf(_SC_CLK_TCK));
}

// What a client's connections carried: the UDP datagrams each way with their bytes (frame
// headers included) and the segments of its TCP connection in both directions, bare
// acknowledgements included, with their payload.
struct WireCounts {
  uint64_t datagramsIn = 0, datagramBytesIn = 0, datagramsOut = 0, datagramBytesOut = 0;
  platform::TcpSegmentCounts tcp;
};
WireCounts ReadWireCounts(ServerTestClient& client) {
  WireCounts counts;
  NetworkNode& node = client.Node();
  counts.datagramsIn = node.GetDatagramsReceived();
  counts.datagramBytesIn = node.GetDatagramBytesReceived();
  counts.datagramsOut = node.GetDatagramsSent();
  counts.datagramBytesOut = node.GetDatagramBytesSent();
  node.GetTcpSegmentCounts(client.TcpConnection(), &counts.tcp);
  return counts;
}
// The headers each datagram and segment adds on the wire: IPv4 (20 bytes) and UDP (8); IPv4
// and TCP with the timestamps option Linux sends on every segment (20 + 20 + 12).
constexpr double kUdpHeaderBytes = 28.0, kTcpHeaderBytes = 52.0;
// The bytes on the wire of a client's traffic between two counts: what the server sends it
// over UDP, and its TCP connection both ways (the data the server sends and the client's
// acknowledgements of it, the client's few records and their acknowledgements).
struct WireFigures {
  double udpDatagrams = 0.0, udpBytes = 0.0, tcpSegments = 0.0, tcpBytes = 0.0, upDatagrams = 0.0, upBytes = 0.0;
};
WireFigures WireBetween(const WireCounts& a, const WireCounts& b) {
  WireFigures f;
  f.udpDatagrams = double(b.datagramsIn - a.datagramsIn);
  f.udpBytes = double(b.datagramBytesIn - a.datagramBytesIn) + f.udpDatagrams * kUdpHeaderBytes;
  f.tcpSegments = double(b.tcp.segmentsIn - a.tcp.segmentsIn) + double(b.tcp.segmentsOut - a.tcp.segmentsOut);
  f.tcpBytes = double(b.tcp.bytesIn - a.tcp.bytesIn) + double(b.tcp.bytesOut - a.tcp.bytesOut) +
               f.tcpSegments * kTcpHeaderBytes;
  f.upDatagrams = double(b.datagramsOut - a.datagramsOut);
  f.upBytes = double(b.datagramBytesOut - a.datagramBytesOut) + f.upDatagrams * kUdpHeaderBytes;
  return f;
}

// Under callgrind (BRASK_SERVER_LAUNCHER names it) the server's counts are zeroed when the
// measured walk begins and dumped when it ends; the dump's total is the instructions of the
// measured time. -1 when the server does not run under callgrind or the dump did not come.
bool UnderCallgrind() {
  const char* launcher = std::getenv("BRASK_SERVER_LAUNCHER");
  return launcher && std::string(launcher).find("callgrind") != std::string::npos;
}
bool CallgrindControl(const char* option, pid_t pid) {
  const std::string command = std::string("callgrind_control ") + option + " " + std::to_string(pid) + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}
double CallgrindDumpedInstructions(const std::string& folder, pid_t pid) {
  const std::string prefix = "callgrind.out." + std::to_string(pid) + ".";
  for (int tries = 0; tries < 600; ++tries) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind(prefix, 0) != 0) continue;
      std::istringstream lines(ReadWholeFile(entry.path().string()));
      for (std::string line; std::getline(lines, line);)
        if (line.rfind("totals:", 0) == 0 || line.rfind("summary:", 0) == 0) return std::stod(line.substr(line.find(':') + 1));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return -1.0;
}

// What the clients received in the measured time by packet kind, per client and second, on
// standard error: where a case's bytes go.
void PrintTrafficByKind(int creatures, const std::vector<std::unique_ptr<ServerTestClient>>& clients,
                        const std::vector<std::map<uint16_t, ServerTestClient::KindTraffic>>& before, double wall) {
  std::map<uint16_t, ServerTestClient::KindTraffic> total;
  for (size_t i = 0; i < clients.size(); ++i)
    for (const auto& [kind, now] : clients[i]->traffic) {
      const auto earlier = before[i].find(kind);
      const ServerTestClient::KindTraffic then = earlier == before[i].end() ? ServerTestClient::KindTraffic{} : earlier->second;
      ServerTestClient::KindTraffic& sum = total[kind];
      sum.bytes += now.bytes - then.bytes;
      sum.packets += now.packets - then.packets;
      sum.units += now.units - then.units;
    }
  const double perClientSecond = 1.0 / (double(clients.size()) * wall);
  std::fprintf(stderr, "%d creatures x %zu clients, per client and second:\n", creatures, clients.size());
  std::fprintf(stderr, "  %-24s %10s %9s %9s\n", "kind", "bytes", "packets", "units");
  double bytes = 0.0;
  for (const auto& [kind, sum] : total) {
    if (sum.packets == 0) continue;
    const GameMessageInfo* info = FindGameMessageInfo(kind);
    std::fprintf(stderr, "  %-17s 0x%04X %10.0f %9.1f %9.1f\n", info ? info->name : "?", kind,
                 double(sum.bytes) * perClientSecond, double(sum.packets) * perClientSecond,
                 double(sum.units) * perClientSecond);
    bytes += double(sum.bytes) * perClientSecond;
  }
  std::fprintf(stderr, "  %-24s %10.0f\n", "all packets", bytes);
}

void BM_ServerLoad(benchmark::State& state) {
  const int creatures = int(state.range(0));
  const int clientCount = int(state.range(1));
  ServerRun run("arena");
  run.WriteFile("levels/arena/arena.vsd.txt", ArenaLevelText(creatures));
  const std::string make = std::string(BRASK_LEVELGEN) + " '" + run.Folder() + "/levels/arena/arena.vsd.txt' '" +
                           run.Folder() + "/levels/arena/arena.vsd'";
  if (std::system(make.c_str()) != 0) {
    state.SkipWithError("levelgen failed");
    return;
  }
  run.WriteFile("levels/arena/arena.cfg", "vsdFile=\"levels\\arena\\arena.vsd\"\nlevelID=\"arena\"\n");
  const int port = FindFreePort();
  run.WriteFile("cfg/server.cfg", "Level=\"levels\\arena\\arena.cfg\"\nListenPort=" + std::to_string(port) +
                                      "\nDataPort=" + std::to_string(port + 1) +
                                      "\nBroadcastPortLocal=0\nTimeSyncInterval=" + std::to_string(kTimeSyncInterval) + "\n" +
                                      // Slowed by callgrind, the server would step its frames at the lowest
                                      // rate and play a second in a third of the frames it takes at full speed:
                                      // its frames are held to the full rate, so that a played second costs what
                                      // it costs in a real game.
                                      (UnderCallgrind() ? "MinMaxFPS=30, 30\n" : ""));
  if (!run.Start({"/MAXPL=" + std::to_string(clientCount)}) || !run.WaitForLogLine("Running main loop", 120.0)) {
    state.SkipWithError("the server did not start");
    return;
  }
  std::vector<std::unique_ptr<ServerTestClient>> clients;
  std::vector<ServerTestClient*> all;
  for (int i = 0; i < clientCount; ++i) {
    std::u16string name = u"Player";
    for (char digit : std::to_string(i + 1)) name += char16_t(digit);
    clients.push_back(std::make_unique<ServerTestClient>(name));
    ServerTestClient& client = *clients.back();
    all.push_back(&client);
    if (!client.Connect(uint16_t(port), 10.0)) {
      state.SkipWithError(("a client could not connect: " + client.problem).c_str());
      return;
    }
    client.BeginJoin();
    if (!PumpUntil(all, [&] { return client.InGame(); }, 30.0)) {
      state.SkipWithError("a client could not join");
      return;
    }
  }
  // Every character walks a small circle, a step each 50 ms, as a player would; its client
  // sends each step over its UDP connection, as the game's client does.
  auto walk = [&](double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    int step = 0;
    while (Clock::now() < end) {
      for (int i = 0; i < clientCount; ++i) {
        ServerTestClient& c = *clients[size_t(i)];
        const float a = float(step) * 0.2f + float(i);
        c.MoveTo(700.0f + 60.0f * std::cos(a) + float(i) * 5.0f, 700.0f + 60.0f * std::sin(a), true);
      }
      ++step;
      PumpUntil(all, [] { return false; }, 0.05);
    }
  };
  walk(LoadSeconds(0));  // the rats wake and come

  std::vector<uint64_t> bytesBefore;
  for (auto& c : clients) bytesBefore.push_back(c->Node().GetBytesReceived());
  std::vector<std::map<uint16_t, ServerTestClient::KindTraffic>> trafficBefore;
  for (auto& c : clients) trafficBefore.push_back(c->traffic);
  std::vector<WireCounts> wireBefore, wireAfter;
  const bool callgrind = UnderCallgrind();
  if (callgrind) CallgrindControl("-z", run.Pid());
  for (auto& c : clients) wireBefore.push_back(ReadWireCounts(*c));
  const int32_t syncsBefore = clients.front()->timeSyncs;
  int32_t syncsAfter = syncsBefore;
  double cpu = 0.0, systemCpu = 0.0, wall = 0.0;
  for (auto _ : state) {
    const double cpuStart = ProcessCpuSeconds(run.Pid());
    const double systemStart = ProcessCpuSeconds(run.Pid(), true);
    const auto start = Clock::now();
    walk(LoadSeconds(1));
    wall = std::chrono::duration<double>(Clock::now() - start).count();
    cpu = ProcessCpuSeconds(run.Pid()) - cpuStart;
    systemCpu = ProcessCpuSeconds(run.Pid(), true) - systemStart;
  }
  syncsAfter = clients.front()->timeSyncs;
  for (auto& c : clients) wireAfter.push_back(ReadWireCounts(*c));
  const bool dumped = callgrind && CallgrindControl("-d", run.Pid());
  double lowest = 1e300, highest = 0.0, total = 0.0;
  for (size_t i = 0; i < clients.size(); ++i) {
    const double rate = double(clients[i]->Node().GetBytesReceived() - bytesBefore[i]) / wall;
    lowest = std::min(lowest, rate);
    highest = std::max(highest, rate);
    total += rate;
  }
  PrintTrafficByKind(creatures, clients, trafficBefore, wall);
  bool allConnected = true;
  for (auto& c : clients) allConnected = allConnected && c->IsConnected();
  state.counters["cpu_share_of_one_core"] = cpu / wall;
  state.counters["cpu_system_share_of_one_core"] = systemCpu / wall;
  state.counters["bytes_per_s_per_client_mean"] = total / double(clients.size());
  state.counters["bytes_per_s_per_client_min"] = lowest;
  state.counters["bytes_per_s_per_client_max"] = highest;
  // The game clocks of the first and the last time sync of the measured time: a sync goes out
  // in the first frame past the interval, so their count alone would miss the rest of a frame
  // on each.
  const std::vector<double>& clocks = clients.front()->timeSyncClocks;
  const double played = syncsAfter > syncsBefore && syncsBefore > 0
                            ? clocks[size_t(syncsAfter - 1)] - clocks[size_t(syncsBefore - 1)]
                            : double(syncsAfter - syncsBefore) * kTimeSyncInterval;
  state.counters["played_s_per_s"] = played / wall;
  // The wire's bytes per client and second: the datagrams the client receives and its TCP
  // connection both ways, headers counted; apart, the datagrams it sends (its moves).
  WireFigures wire;
  for (size_t i = 0; i < clients.size(); ++i) {
    const WireFigures one = WireBetween(wireBefore[i], wireAfter[i]);
    wire.udpDatagrams += one.udpDatagrams;
    wire.udpBytes += one.udpBytes;
    wire.tcpSegments += one.tcpSegments;
    wire.tcpBytes += one.tcpBytes;
    wire.upDatagrams += one.upDatagrams;
    wire.upBytes += one.upBytes;
  }
  const double perClientSecond = 1.0 / (double(clients.size()) * wall);
  state.counters["wire_bytes_per_s_per_client"] = (wire.udpBytes + wire.tcpBytes) * perClientSecond;
  state.counters["wire_udp_bytes_per_s"] = wire.udpBytes * perClientSecond;
  state.counters["wire_udp_datagrams_per_s"] = wire.udpDatagrams * perClientSecond;
  state.counters["wire_tcp_bytes_per_s"] = wire.tcpBytes * perClientSecond;
  state.counters["wire_tcp_segments_per_s"] = wire.tcpSegments * perClientSecond;
  state.counters["wire_up_udp_bytes_per_s"] = wire.upBytes * perClientSecond;
  if (dumped && played > 0.0) {
    const double instructions = CallgrindDumpedInstructions(run.Folder(), run.Pid());
    if (instructions > 0.0) state.counters["instructions_per_played_s"] = instructions / played;
  }
  // Processor time per played second, for each creature and for each client (microseconds).
  if (played > 0.0) {
    if (creatures > 0) state.counters["cpu_us_per_creature_per_played_s"] = cpu / played / creatures * 1e6;
    state.counters["cpu_us_per_client_per_played_s"] = cpu / played / clientCount * 1e6;
  }
  // The elements the server's level holds, from its log: the arena's rats among them.
  for (const std::string& line : run.LogLines())
    if (line.rfind("VSD objects loaded (", 0) == 0) state.counters["level_objects"] = std::stod(line.substr(20));
  state.counters["clients_still_connected"] = allConnected ? 1.0 : 0.0;
  for (auto& c : clients) c->Close();
  run.Signal(SIGTERM);
  if (run.WaitForExit(30.0) != 0) state.SkipWithError("the server did not end in order");
  std::filesystem::remove_all(run.Folder());
}
// The arena without creatures, for comparison; then every creature count (100 to 3,000) with
// every client count (1 to 16), so the cost per creature and per client shows as both grow.
BENCHMARK(BM_ServerLoad)
    ->ArgNames({"creatures", "clients"})
    ->Args({0, 8})
    ->ArgsProduct({{100, 300, 1000, 3000}, {1, 4, 8, 16}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
