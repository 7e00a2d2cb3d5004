// Records through the transport over loopback (send queue, send thread, frames, receive
// thread, receive queue) against the same records as length-prefixed writes on a raw TCP
// socket pair, so the transport's overhead per record shows. Each iteration moves one batch
// of records of the size given (at most 32 KiB a batch) from one end to the other.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "net/NetworkNode.h"
#include "platform/winsock/WinSock.h"

namespace {

int32_t BatchFor(int32_t size) { return size >= 32768 ? 1 : 32768 / size; }

struct TransportPair {
  NetworkNode server, client;
  int32_t serverId = -1, clientId = -1;

  TransportPair() {
    server.Start(0);
    client.Start();
    NetworkTarget target;
    target.address = platform::inet_addr("127.0.0.1");
    target.port = server.GetListeningPort();
    clientId = client.StartClient(target, 0);
    NetworkEvent e;
    while (serverId < 0) {
      if (server.GetEvent(e) && e.type == kEventSendStarted) serverId = e.connectionID;
    }
  }
};

void BM_TransportRecords(benchmark::State& state) {
  const int32_t size = int32_t(state.range(0));
  const int32_t batch = BatchFor(size);
  TransportPair pair;
  if (pair.clientId < 0) {
    state.SkipWithError("no connection");
    return;
  }
  std::vector<uint8_t> record(static_cast<size_t>(size), 0x5A), in(static_cast<size_t>(size));
  for (auto _ : state) {
    for (int32_t i = 0; i < batch; ++i) {
      while (!pair.client.WritePartial(pair.clientId, record.data(), size)) {
      }
      pair.client.CommitRecord(pair.clientId);
    }
    for (int32_t received = 0; received < batch;) {
      if (pair.server.ReadRecord(pair.serverId, in.data()) > 0) ++received;
    }
    benchmark::DoNotOptimize(in.data());
  }
  state.SetItemsProcessed(state.iterations() * batch);
  state.SetBytesProcessed(state.iterations() * batch * size);
}

struct RawPair {
  platform::SOCKET listener, sender, receiver;

  RawPair() {
    listener = platform::CreateSocket(platform::kSocketTcp);
    platform::bind(listener, 0);
    platform::listen(listener, 1);
    sender = platform::CreateSocket(platform::kSocketTcp);
    platform::SockAddrIn peer;
    peer.address = platform::inet_addr("127.0.0.1");
    peer.port = platform::HostToNet16(platform::GetLocalPort(listener));
    platform::connect(sender, peer, 2000);
    receiver = platform::accept(listener, nullptr, 2000);
  }
  ~RawPair() {
    platform::closesocket(receiver);
    platform::closesocket(sender);
    platform::closesocket(listener);
  }
  static void SendAll(platform::SOCKET s, const uint8_t* p, int32_t n) {
    while (n > 0) {
      platform::WaitSocket(s, true, -1);
      int r = platform::send(s, p, n);
      if (r > 0) {
        p += r;
        n -= r;
      }
    }
  }
  static void ReceiveAll(platform::SOCKET s, uint8_t* p, int32_t n) {
    while (n > 0) {
      platform::WaitSocket(s, false, -1);
      int r = platform::recv(s, p, n);
      if (r > 0) {
        p += r;
        n -= r;
      }
    }
  }
};

void BM_RawSocketRecords(benchmark::State& state) {
  const int32_t size = int32_t(state.range(0));
  const int32_t batch = BatchFor(size);
  RawPair pair;
  if (pair.receiver == platform::INVALID_SOCKET) {
    state.SkipWithError("no connection");
    return;
  }
  std::vector<uint8_t> record(static_cast<size_t>(size) + 4, 0x5A), in(static_cast<size_t>(size) + 4);
  std::memcpy(record.data(), &size, 4);
  for (auto _ : state) {
    for (int32_t i = 0; i < batch; ++i) RawPair::SendAll(pair.sender, record.data(), size + 4);
    for (int32_t i = 0; i < batch; ++i) {
      int32_t length = 0;
      RawPair::ReceiveAll(pair.receiver, reinterpret_cast<uint8_t*>(&length), 4);
      RawPair::ReceiveAll(pair.receiver, in.data(), length);
    }
    benchmark::DoNotOptimize(in.data());
  }
  state.SetItemsProcessed(state.iterations() * batch);
  state.SetBytesProcessed(state.iterations() * batch * size);
}

BENCHMARK(BM_TransportRecords)->Arg(18)->Arg(256)->Arg(4096)->Arg(16384)->UseRealTime();
BENCHMARK(BM_RawSocketRecords)->Arg(18)->Arg(256)->Arg(4096)->Arg(16384)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
