#pragma once
// What the tests of the savegame's world part share: the demo levels' fixture, and the world
// part written and read as a savegame does.

#include <cstdint>
#include <vector>

#include "DemoGame.h"
#include "DemoLevelsTest.h"
#include "RecordTestSupport.h"
#include "core/File.h"

inline std::vector<uint8_t> SaveWorldPart(WorldCtrl& world) {
  File file;
  file.CreateInMemory(0);
  file.WriteVersion(kRecordVersion);
  world.SaveLevelToSaveGame(file, true, true);
  return std::vector<uint8_t>(file.GetBuffer(), file.GetBuffer() + file.GetCurrentSize());
}

// Reads the world part into a fresh game of the level whose own elements (creatures, items,
// lights, walls, events) are cleared first, as the level change does; answers the bytes the
// reader left.
inline int64_t LoadWorldPart(DemoGame& game, const std::vector<uint8_t>& bytes) {
  WorldCtrl& world = game.World();
  game.ctrl->SetMainCharacter(nullptr);
  world.DeleteAllObjects();
  world.ClearLights();
  for (int i = world.walls.GetCount() - 1; i >= 0; --i) world.DelWall(world.walls.GetIdAt(i));
  world.ClearWorldEvents();
  File file;
  OpenRecordBytes(file, bytes);
  world.LoadLevelFromSaveGame(file, true, false);
  return BytesLeft(file);
}
