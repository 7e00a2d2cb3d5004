/*
 * Each manager enters itself in one shared list when constructed and leaves it when destroyed, so
 * IsLive can answer for a pointer whose object is gone by comparing addresses without
 * dereferencing it.
 */
#include "engine/gfx/RVM_ResourceManager.h"

#include <algorithm>
#include <vector>

namespace {

// The managers that exist (game thread only).
std::vector<const RVM_ResourceManagerBase*>& LiveManagers() {
  static std::vector<const RVM_ResourceManagerBase*> managers;
  return managers;
}

}  // namespace

RVM_ResourceManagerBase::RVM_ResourceManagerBase() {
  SetName("ResourceManager");
  LiveManagers().push_back(this);
}

RVM_ResourceManagerBase::~RVM_ResourceManagerBase() {
  auto& managers = LiveManagers();
  managers.erase(std::remove(managers.begin(), managers.end(), this), managers.end());
}

// Null counts as not live.
bool RVM_ResourceManagerBase::IsLive(const RVM_ResourceManagerBase* manager) {
  const auto& managers = LiveManagers();
  return manager && std::find(managers.begin(), managers.end(), manager) != managers.end();
}
