#pragma once
// The fixture of the engine's script-function tests: a world with the game's script binding
// whose controller records the calls it is asked to relay, elements added at a point, the
// log's "Script:" lines, the queued use events, and a table of refused calls with the
// message each must leave in the log.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ScriptWorldTest.h"
#include "TestSupport.h"
#include "core/Log.h"
#include "game/control/GameCtrl.h"
#include "game/data/ShaderTable.h"
#include "world/control/WorldCtrl.h"
#include "world/control/WorldEvent.h"
#include "world/creatures/CreatureObj.h"
#include "world/objects/VSD_WallIntern.h"
#include "world/view/VSD_LightSource.h"

// A controller that records the calls it is asked to relay.
class FunctionsCtrl : public GameCtrl {
 public:
  std::vector<std::string> relayed;
  // The creatures whose shots the controller was told of, by id.
  std::vector<int> shots;
  void OnCreatureShot(CreatureObj* creature, const ActionShot&, WorldElem*) override {
    shots.push_back(creature->objectId);
  }
  std::vector<int> saves;
  bool SaveGame(int type, const char*, int, const char*, int, wString, int) override {
    saves.push_back(type);
    return type == 3;
  }
  void RelayScriptCall(const char* name, ScriptArgument*, int count, WorldElem* element, int flag1,
                       int flag2) override {
    relayed.push_back(RelayedCallText(name, count, element, flag1, flag2));
  }
  // A shader configuration of the named entries (the effects themselves are not loaded).
  void NameShaders(const std::string& text) {
    WriteWholeFile("cfg/shaders.cfg", text);
    ASSERT_TRUE(OpenConfigFile(shaderReader, "cfg\\shaders.cfg"));
    ShaderTable::Instance().Destroy();
    ShaderTable::Instance().Create(shaderReader.GetEntryCount());
  }
};

class ScriptFunctionsTest : public ScriptWorldTest<FunctionsCtrl> {
 protected:
  template <class T>
  T* Add(T* element, float px = 100.0f, float py = 100.0f) {
    world->AddObj(element, 0, false);
    element->SetPos(px, py);
    return element;
  }
  // The log's lines that begin with "Script:".
  static std::vector<std::string> ScriptLines() {
    std::vector<std::string> lines;
    const std::string log = Log();
    size_t start = 0;
    while (start < log.size()) {
      size_t end = log.find('\n', start);
      if (end == std::string::npos) end = log.size();
      const std::string line = log.substr(start, end - start);
      if (line.rfind("Script:", 0) == 0) lines.push_back(line);
      start = end + 1;
    }
    return lines;
  }
  // The use events the world has queued, as {target id, kind, user id}.
  std::vector<std::vector<int>> QueuedUses() const {
    std::vector<std::vector<int>> uses;
    for (int i = 0; i < world->worldEvents.GetCount(); ++i) {
      const WorldEvent& e = *world->worldEvents.GetAt(i);
      if (e.type != WorldEvent::kUse || e.dataSize != int32_t(sizeof(UseEventRecord))) continue;
      UseEventRecord r;
      std::memcpy(&r, e.data, sizeof r);
      EXPECT_EQ(e.dueTime, 0.0);
      uses.push_back({r.id, r.kind, r.userId});
    }
    return uses;
  }

  // Each call must leave its message in the log.
  struct RefusedCall {
    std::string code;
    const char* message;
  };
  void ExpectRefused(const std::vector<RefusedCall>& calls) {
    for (const RefusedCall& c : calls) {
      ResetLog();
      Run(c.code);
      EXPECT_TRUE(LogHas(c.message)) << c.code << "\n" << Log();
    }
  }

  // Each call (an expression) must give void, have its effect without a script error and be
  // relayed as the relay text says ("name/count/element/flag1/flag2"; empty: not relayed).
  struct EffectCase {
    std::string code;
    std::function<bool()> effect;
    std::string relay;
  };
  void ExpectEffects(const std::vector<EffectCase>& cases) {
    for (const EffectCase& k : cases) {
      relayed().clear();
      ResetLog();
      EXPECT_EQ(Run("return " + k.code + ";").type, kScriptVoid) << k.code;
      EXPECT_TRUE(k.effect()) << k.code << "\n" << Log();
      EXPECT_EQ(relayed(), k.relay.empty() ? std::vector<std::string>{} : std::vector<std::string>{k.relay})
          << k.code;
      EXPECT_FALSE(LogHas("Script '")) << k.code << "\n" << Log();
    }
  }
  std::vector<std::string>& relayed() { return ctrl->relayed; }

  static std::string Id(const WorldElem* element) { return std::to_string(element->objectId); }
  // A wall from (0, 0) to (100, 0) and a light of the defaults; their ids.
  int AddWall() {
    VSD_WallIntern segment;
    segment.SetSegment(Vec2{0, 0}, Vec2{100, 0});
    return world->AddWall(&segment);
  }
  int AddLight() { return world->AddLight(VSD_LightSource()); }
  // One of each, for the tests of the wall and light functions: their ids in wall and light.
  void AddWallAndLight() {
    wall = AddWall();
    light = AddLight();
    ASSERT_GE(wall, 0);
    ASSERT_GE(light, 0);
  }

  int wall = -1, light = -1;
};
