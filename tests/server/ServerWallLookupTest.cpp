// The world's wall lookup by id on the dedicated server: a wall whose own id differs from its
// slot is an internal error there, while a client passes over it.
#include <gtest/gtest.h>

#include <string>

#include "ServerTestSupport.h"
#include "core/Error.h"
#include "core/Log.h"
#include "net/GameNetworkNode.h"
#include "world/control/WorldCtrl.h"
#include "world/objects/VSD_WallIntern.h"

namespace {

// A wall entered in the world; its own id is then set to ownId.
int32_t AddWallWithId(WorldCtrl& world, int32_t ownId) {
  world.ResetElementGrid(8, 8);
  VSD_WallIntern source;
  source.SetSegment({64.0f, 64.0f}, {192.0f, 64.0f});
  const int32_t slot = world.AddWall(&source);
  if (VSD_WallIntern* wall = world.GetWallChecked(slot); wall && ownId >= 0) wall->objectId = ownId;
  return slot;
}

TEST(ServerWallLookup, AWallWhoseIdDiffersFromItsSlotIsAnInternalError) {
  ResetLog();
  TestServer server;
  const int32_t slot = AddWallWithId(server.World(), -1);
  ASSERT_GE(slot, 0);
  EXPECT_NE(server.World().GetWallChecked(slot), nullptr);  // its own id: no report
  server.World().GetWallChecked(slot)->objectId = slot + 5;
  try {
    server.World().GetWallChecked(slot);
    ADD_FAILURE() << "no report";
  } catch (const ErrorMsg& error) {
    EXPECT_NE(std::string(error.message).find("Internal error: wall ObjID mismatching"), std::string::npos)
        << error.message;
  }

  GameNetworkNode client;
  const int32_t clientSlot = AddWallWithId(client.GetWorld(), 99);
  EXPECT_NE(client.GetWorld().GetWallChecked(clientSlot), nullptr);
}

}  // namespace
