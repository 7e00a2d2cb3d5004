#pragma once
// The frame of the table tests of the script-function families: a world with the game's
// script binding, elements and walls placed under names that the scripts of a table name as
// "$name" (replaced by their ids), each call's result written as one short text, and the
// relays the controller was asked for.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "ScriptValueText.h"
#include "ScriptWorldTest.h"
#include "game/control/GameCtrl.h"
#include "world/control/WorldEvent.h"
#include "world/objects/VSD_WallIntern.h"

// A controller that records the calls it is asked to relay as "name/count/element id/flags".
class RelayRecordingCtrl : public GameCtrl {
 public:
  std::vector<std::string> relayed;
  void RelayScriptCall(const char* name, ScriptArgument*, int count, WorldElem* element, int flag1,
                       int flag2) override {
    relayed.push_back(RelayedCallText(name, count, element, flag1, flag2));
  }
  // The world events the handlers queued, in order (then queued as usual).
  std::vector<WorldEvent> queued;
  void AddNetEvent(const WorldEvent& event) override {
    queued.push_back(event);
    GameCtrl::AddNetEvent(event);
  }
};

class ScriptFamilyTest : public ScriptWorldTest<RelayRecordingCtrl> {
 protected:
  // Registers the element under the name at the point.
  template <class T>
  T* Add(const std::string& key, T* element, float px = 100.0f, float py = 100.0f) {
    world->AddObj(element, 0, false);
    element->SetPos(px, py);
    ids[key] = element->objectId;
    return element;
  }
  VSD_WallIntern* AddWall(const std::string& key, Vec2 a, Vec2 b) {
    VSD_WallIntern wall;
    wall.SetSegment(a, b);
    const int id = world->AddWall(&wall);
    ids[key] = id;
    return world->GetWallChecked(id);
  }
  // The code with every "$name" replaced by that element's id.
  std::string Ids(const std::string& code) const {
    std::string out;
    for (size_t i = 0; i < code.size(); ++i) {
      if (code[i] != '$') {
        out += code[i];
        continue;
      }
      size_t end = i + 1;
      while (end < code.size() && (std::isalnum(static_cast<unsigned char>(code[end])) || code[end] == '_')) ++end;
      const std::string key = code.substr(i + 1, end - i - 1);
      const auto found = ids.find(key);
      EXPECT_NE(found, ids.end()) << "no element named " << key;
      out += found != ids.end() ? std::to_string(found->second) : "-999";
      i = end - 1;
    }
    return out;
  }
  // A result as "void", "i:3", "f:1.500" (three decimals) or "s:text".
  static std::string Show(const ScriptArgument& a) {
    return DescribeScriptValue(a, {"i:", "f:%.3f", "s:", "void", "type "});
  }
  // Each call (the expression after "return") gives its expected result; the log must then
  // hold the message when one is given, and no script message otherwise.
  struct Case {
    std::string call;
    std::string result;
    std::string message = "";
  };
  void ExpectResults(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      StartLog();
      const std::string code = Ids("return " + c.call + ";");
      EXPECT_EQ(Show(Run(code)), Ids(c.result)) << code;
      if (!c.message.empty())
        EXPECT_TRUE(LogHas(Ids(c.message))) << code << "\n" << Log();
      else
        EXPECT_FALSE(LogHas("file:'")) << code << "\n" << Log();
    }
  }
  // A new log that holds only what comes after this (the log file is written anew by the
  // first line after a reset).
  static void StartLog() {
    ResetLog();
    WriteLog("--");
  }
  // The objList entries from 0 to count.
  std::vector<int> ObjList(int count) const {
    const int32_t* list = world->GetObjList();
    return std::vector<int>(list, list + count);
  }
  int Id(const std::string& key) const { return ids.at(key); }

  std::map<std::string, int> ids;
};
