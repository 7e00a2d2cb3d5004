/*
 * Adapts a NetworkNode to the GamePacketLink interface, so that code written against the interface
 * needs no knowledge of the node. Each override passes its arguments on unchanged and gives back
 * the node's own result; nothing is buffered, checked or remembered here, so limits and failure
 * results are the node's.
 */
#pragma once
// The game packets' view of the transport: every operation goes to the network node.

#include "net/GamePacketLink.h"
#include "net/NetworkNode.h"

class NetworkNodeLink : public GamePacketLink {
 public:
  // The node is only referred to, not owned: it has to outlive this link, and two links on one
  // node work on the same connections.
  explicit NetworkNodeLink(NetworkNode& node) : node(node) {}

  bool HasRoom(int32_t selector, int32_t bytes) override { return node.HasRoom(selector, bytes); }
  bool WritePartial(int32_t selector, const void* data, int32_t bytes) override {
    return node.WritePartial(selector, data, bytes);
  }
  bool SetPendingHeader(int32_t selector, const void* header12) override {
    return node.SetPendingHeader(selector, header12);
  }
  bool GetPendingHeader(int32_t id, void* header12) override { return node.GetPendingHeader(id, header12); }
  bool CommitRecord(int32_t selector) override { return node.CommitRecord(selector); }
  bool HasPendingSendData(int32_t selector) override { return node.HasPendingSendData(selector); }
  bool IsConnected(int32_t id, bool needSendSide) override { return node.IsConnected(id, needSendSide); }
  int32_t GetNumBytesWaiting(int32_t id) override { return node.GetNumBytesWaiting(id); }
  int32_t ReadPartial(int32_t id, void* buffer, int32_t bytes) override { return node.ReadPartial(id, buffer, bytes); }
  int32_t ReadRecord(int32_t id, void* buffer) override { return node.ReadRecord(id, buffer); }
  void ResetReadPosition(int32_t id) override { node.ResetReadPosition(id); }
  void CloseConnection(int32_t id, bool sendDisconnect) override { node.CloseConnection(id, sendDisconnect); }

 private:
  NetworkNode& node;
};
