#pragma once
// Helpers of the demo runs' transcripts: a formatted line, an item for the hero, what the
// world's log shows new since the last look, and the demo's text database for the log's labels.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "game/control/GameConfig.h"
#include "game/control/Localisation.h"
#include "game/data/Inventory.h"
#include "game/rules/KorvexGameCtrl.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"

std::string Format(const char* format, auto... values) {
  char line[512];
  std::snprintf(line, sizeof line, format, values...);
  return line;
}

// A transcript line's time stamp.
inline std::string Stamp(double time) { return Format("%6.2f ", time); }

// Where the creature is and what it does, for the status lines.
inline std::string Status(CreatureObj& c) {
  const Vec2 p = c.GetPos();
  const String& action = c.actionState.actionName;
  return Format("status %-8s pos %6.1f %6.1f act %2d %-13s health %.1f mana %.1f\n", c.cfgID.CStr(), p.x, p.y,
                c.GetActionCode(), action.IsEmpty() ? "-" : action.CStr(), c.health, c.mana);
}

// Puts a new item of the definition into the equipment slot in place of what the slot held
// (the main inventory when the creature has no such slot); answers where it went.
inline std::string Give(KorvexGameCtrl& ctrl, CreatureObj& hero, const char* itemId, int slot, int count) {
  ItemBase* item = ctrl.CreateItemByName(String(itemId), false);
  if (!item) return std::string(itemId) + " (no such item)";
  item->count = count;
  Inventory* to = slot >= 0 ? hero.GetEquipmentInventory(slot) : nullptr;
  const char* where = to ? "equipped" : "carried";
  if (!to) to = hero.GetInventory();
  else to->Clear(true);
  if (!to || to->AddItem(item) < 0) {
    delete item;
    return std::string(itemId) + " (no room)";
  }
  return Format("%s x%d %s", itemId, count, where);
}

// The log lines the world added since the last look. The list keeps no order when a line
// goes, and a line's time only runs down: a line is old when a line of the same text was
// there with at least as much time left; the rest are new.
class LogWatch {
 public:
  std::vector<std::string> Take(WorldCtrl& world) {
    std::vector<Entry> now;
    for (int i = 0; i < world.logMessages.GetCount(); ++i) {
      const LogMessageData& m = *world.logMessages.GetAt(i);
      now.push_back({String(m.text.CStr()).CStr(), m.remaining});
    }
    std::vector<Entry> byTime = now;
    std::stable_sort(byTime.begin(), byTime.end(), [](const Entry& a, const Entry& b) { return a.remaining < b.remaining; });
    std::vector<bool> used(seen.size(), false);
    std::vector<std::string> added;
    for (const Entry& e : byTime) {
      int match = -1;
      for (size_t k = 0; k < seen.size(); ++k)
        if (!used[k] && seen[k].text == e.text && seen[k].remaining >= e.remaining &&
            (match < 0 || seen[k].remaining < seen[size_t(match)].remaining))
          match = int(k);
      if (match >= 0) used[size_t(match)] = true;
      else added.push_back(e.text);
    }
    seen = now;
    return added;
  }

 private:
  struct Entry {
    std::string text;
    float remaining;
  };
  std::vector<Entry> seen;
};

// The demo's text database, from which the combat log takes its labels, opened for a run; the
// second puts the setting back and closes it.
inline void OpenDemoLocalisation() {
  g_GameConfig.SetString("DatabaseFile", (std::string(BRASK_BUILD_DATA_DIR) + "/lang/en/localisation.db").c_str());
  OpenLocalisationDatabase();
}
inline void CloseDemoLocalisation() {
  CloseLocalisationDatabase();
  g_GameConfig.SetString("DatabaseFile", "lang\\LANG\\localisation.db");
}
