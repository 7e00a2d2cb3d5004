// Element references written by the dedicated server: one naming an element that world
// control no longer holds under its id is an error there, while a client writes it as it is.
#include <gtest/gtest.h>

#include <string>

#include "ServerTestSupport.h"
#include "core/Error.h"
#include "core/File.h"
#include "core/Log.h"
#include "net/GameNetworkNode.h"
#include "world/control/WorldCtrl.h"
#include "world/objects/VSD_WallIntern.h"
#include "world/objects/WorldElem.h"
#include "world/view/VSD_LightSource.h"

namespace {

// The error writing the reference raised, empty when none; the handle written otherwise.
std::string WriteReference(const WorldElemGridBase* element, int32_t* written = nullptr) {
  File file;
  file.CreateInMemory(64);
  try {
    SaveElemPtr(file, element);
  } catch (const ErrorMsg& error) {
    return error.message;
  }
  if (written) {
    file.Seek(0);
    file.Read(*written);
  }
  return "";
}

TEST(ServerElementReference, AReferenceToAnElementNoLongerInTheWorldIsAnError) {
  ResetLog();
  TestServer server;
  WorldCtrl& world = server.World();
  world.ResetElementGrid(8, 8);
  WorldElem* kept = world.NewElementFromSavegameFile(kElemGeneric);
  WorldElem* gone = world.NewElementFromSavegameFile(kElemGeneric);
  ASSERT_NE(kept, nullptr);
  ASSERT_NE(gone, nullptr);
  VSD_LightSource source;
  const int32_t lightId = world.AddLight(source);
  ASSERT_GE(lightId, 0);
  VSD_WallIntern loose;  // a wall outside the wall table
  loose.objectId = 3;
  loose.elementType = kElemWall;

  int32_t handle = 0;
  EXPECT_EQ(WriteReference(kept, &handle), "");
  EXPECT_EQ(handle, ElementHandleOf(kept));
  EXPECT_EQ(WriteReference(world.GetLight(lightId)), "") << "a light is found in the light table";
  EXPECT_EQ(WriteReference(&loose), "") << "walls are not checked";
  EXPECT_EQ(WriteReference(nullptr, &handle), "");
  EXPECT_EQ(handle, -1);

  const int32_t goneId = gone->objectId;
  world.RemoveObj(goneId, true);
  EXPECT_NE(WriteReference(gone).find("SaveElemPtr: Invalid pointer"), std::string::npos);
  // Another element in the stale reference's slot is not the referenced one either.
  kept->objectId = goneId;
  EXPECT_NE(WriteReference(kept).find("SaveElemPtr: Invalid pointer"), std::string::npos);
  delete gone;
}

TEST(ServerElementReference, AClientWritesAStaleReferenceUnchecked) {
  GameNetworkNode client;
  WorldCtrl& world = client.GetWorld();
  world.ResetElementGrid(8, 8);
  WorldElem* gone = world.NewElementFromSavegameFile(kElemGeneric);
  ASSERT_NE(gone, nullptr);
  world.RemoveObj(gone->objectId, true);
  int32_t handle = 0;
  EXPECT_EQ(WriteReference(gone, &handle), "");
  EXPECT_EQ(handle, ElementHandleOf(gone));
  delete gone;
}

}  // namespace
