// The world's look-ups in the action and strategy tables.

#include "world/control/WorldCtrl.h"

// Both look-ups treat a null or empty name as not found without searching the table. With report
// false the miss is silent, so the caller must handle null.
ActionEntry* WorldCtrl::GetActionEntry(const char* name, bool report) {
  ActionEntry* action = name && *name ? actionEntries.Find(name) : nullptr;
  if (!action && report) Error("Action entry '%s' not found", name ? name : "");
  return action;
}

KI_Strategy* WorldCtrl::GetStrategyEntry(const char* name, bool report) {
  KI_Strategy* strategy = name && *name ? strategyEntries.Find(name) : nullptr;
  if (!strategy && report) Error("Strategy entry '%s' not found", name ? name : "");
  return strategy;
}
