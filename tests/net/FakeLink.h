#pragma once
// An in-memory stand-in for the transport's connections: each id has a send queue (the record
// being built and the committed records) and a receive queue of whole records. Deliver moves
// one node's committed records into another's receive queue.

#include <cstring>
#include <deque>
#include <map>
#include <vector>

#include "net/GamePacketLink.h"

class FakeLink : public GamePacketLink {
 public:
  struct Connection {
    bool open = true;
    int64_t sendCapacity = 1 << 20;
    std::vector<uint8_t> pending;
    std::deque<std::vector<uint8_t>> committed;
    std::deque<std::vector<uint8_t>> received;
    size_t readOffset = 0;
    int closes = 0;
    // Empties the committed records when asked whether any are pending, as a send thread that
    // wrote them out between a failed write and that question would.
    bool drainOnPendingCheck = false;
    int64_t Used() const {
      int64_t used = static_cast<int64_t>(pending.size());
      for (const auto& r : committed) used += static_cast<int64_t>(r.size());
      return used;
    }
  };

  Connection& Add(int32_t id) { return connections[id]; }
  Connection* Find(int32_t id) {
    auto it = connections.find(id);
    return it == connections.end() ? nullptr : &it->second;
  }
  void Receive(int32_t id, std::vector<uint8_t> record) { connections[id].received.push_back(std::move(record)); }
  // Moves the committed records of `from` into the receive queue of `to` of another link.
  void Deliver(int32_t from, FakeLink& other, int32_t to) {
    Connection& c = connections[from];
    for (auto& r : c.committed) other.Receive(to, std::move(r));
    c.committed.clear();
  }

  bool HasRoom(int32_t id, int32_t bytes) override {
    Connection* c = Find(id);
    return c && c->open && c->sendCapacity - c->Used() >= bytes;
  }
  bool WritePartial(int32_t id, const void* data, int32_t bytes) override {
    Connection* c = Find(id);
    if (!c || !c->open || c->sendCapacity - c->Used() < bytes) return false;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    c->pending.insert(c->pending.end(), p, p + bytes);
    return true;
  }
  bool SetPendingHeader(int32_t id, const void* header12) override {
    Connection* c = Find(id);
    if (!c || c->pending.size() < 12) return false;
    std::memcpy(c->pending.data(), header12, 12);
    return true;
  }
  bool GetPendingHeader(int32_t id, void* header12) override {
    Connection* c = Find(id);
    if (!c || c->pending.size() < 12) return false;
    std::memcpy(header12, c->pending.data(), 12);
    return true;
  }
  bool CommitRecord(int32_t id) override {
    Connection* c = Find(id);
    if (!c) return false;
    if (!c->pending.empty()) c->committed.push_back(std::move(c->pending));
    c->pending.clear();
    return true;
  }
  bool HasPendingSendData(int32_t id) override {
    Connection* c = Find(id);
    if (c && c->drainOnPendingCheck) c->committed.clear();
    return c && !c->committed.empty();
  }
  bool IsConnected(int32_t id, bool) override {
    Connection* c = Find(id);
    return c && c->open;
  }
  int32_t GetNumBytesWaiting(int32_t id) override {
    Connection* c = Find(id);
    if (!c || !c->open) return -1;
    return c->received.empty() ? 0 : static_cast<int32_t>(c->received.front().size());
  }
  int32_t ReadPartial(int32_t id, void* buffer, int32_t bytes) override {
    Connection* c = Find(id);
    if (!c || !c->open || c->received.empty() || bytes < 0) return -1;
    const auto& r = c->received.front();
    if (static_cast<size_t>(bytes) > r.size() - c->readOffset) return -1;
    if (buffer && bytes) std::memcpy(buffer, r.data() + c->readOffset, static_cast<size_t>(bytes));
    c->readOffset += static_cast<size_t>(bytes);
    return bytes;
  }
  int32_t ReadRecord(int32_t id, void*) override {
    Connection* c = Find(id);
    if (!c || !c->open) return -1;
    if (c->received.empty()) return 0;
    int32_t n = static_cast<int32_t>(c->received.front().size());
    c->received.pop_front();
    c->readOffset = 0;
    return n;
  }
  void ResetReadPosition(int32_t id) override {
    if (Connection* c = Find(id)) c->readOffset = 0;
  }
  void CloseConnection(int32_t id, bool) override {
    if (Connection* c = Find(id)) {
      c->open = false;
      c->received.clear();
      ++c->closes;
    }
  }

  std::map<int32_t, Connection> connections;
};
