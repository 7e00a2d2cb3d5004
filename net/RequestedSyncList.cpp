/*
 * Keeps the open requests in a vector beside a running total: Add raises both, Answer shrinks only
 * the vector, and Clear resets both, so progress follows from the two.
 */
#include "net/RequestedSyncList.h"

#include <algorithm>

namespace {

// The two reserved bytes of a typed identifier never travel into it, so all fields count.
bool Same(const TypedObjIdentifier& a, const TypedObjIdentifier& b) { return a == b; }

}  // namespace

void RequestedSyncList::Add(const TypedObjIdentifier& obj) {
  // An element still awaited is not counted twice; once answered, it can be requested again and
  // raises the total anew.
  if (Contains(obj)) return;
  m_RequestedSyncList.push_back(obj);
  ++m_Requested;
}

bool RequestedSyncList::Answer(const TypedObjIdentifier& obj) {
  auto it = std::find_if(m_RequestedSyncList.begin(), m_RequestedSyncList.end(),
                         [&](const TypedObjIdentifier& o) { return Same(o, obj); });
  if (it == m_RequestedSyncList.end()) return false;
  m_RequestedSyncList.erase(it);
  return true;
}

bool RequestedSyncList::Contains(const TypedObjIdentifier& obj) const {
  return std::any_of(m_RequestedSyncList.begin(), m_RequestedSyncList.end(),
                     [&](const TypedObjIdentifier& o) { return Same(o, obj); });
}

void RequestedSyncList::Clear() {
  m_RequestedSyncList.clear();
  m_Requested = 0;
}

float RequestedSyncList::GetProgress() const {
  if (m_Requested <= 0) return 0.0f;
  // With 4 requested and 1 still open this gives 1 - 1/4 = 0.75.
  return 1.0f - static_cast<float>(m_RequestedSyncList.size()) / static_cast<float>(m_Requested);
}
