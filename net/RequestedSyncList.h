#pragma once
// The client's list of the elements it asked the server to synchronise while joining, and
// the count of answers still awaited. An answer (sync data or "not existing") counts only
// for an element that was asked for and not yet answered, so a repeated or unasked answer
// can neither end the join early nor push the count below 0.

#include <cstdint>
#include <vector>

#include "net/GameWire.h"

class RequestedSyncList {
 public:
  void Add(const TypedObjIdentifier& obj);
  // Removes the element when it was requested; true when that happened.
  bool Answer(const TypedObjIdentifier& obj);
  bool Contains(const TypedObjIdentifier& obj) const;
  void Clear();

  int32_t GetRequestedCount() const { return m_Requested; }
  int32_t GetNumberOfObjSyncsToReceive() const { return static_cast<int32_t>(m_RequestedSyncList.size()); }
  // 1 - (still to receive / requested); 0 when nothing was requested.
  float GetProgress() const;

 private:
  std::vector<TypedObjIdentifier> m_RequestedSyncList;
  int32_t m_Requested = 0;
};
