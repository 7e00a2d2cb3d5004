# Sources compiled on their own rather than in a unity batch (see BRASK_UNITY_BUILD): each
# defines a file-local name (in an unnamed namespace) that another source of its target
# defines too, or brings a namespace into scope with a using-directive that makes another
# source's names ambiguous. Paths are from the repository root.
set(brask_unity_exceptions
  core/FileList.cpp
  engine/gui/RVM_InputMouse.cpp
  game/data/AniCycleSet.cpp
  game/gui/JoinGui.cpp
  game/gui/TradeGui.cpp
  script/ScriptExecutor.cpp
  script/ScriptExpression.cpp
  script/ScriptReader.cpp
  tests/core/ConfigWriterTest.cpp
  tests/core/FileTest.cpp
  tests/game/control/GameCtrlTest.cpp
  tests/game/control/ItemListsTest.cpp
  tests/game/control/LevelChangeTest.cpp
  tests/game/control/LevelStateTest.cpp
  tests/game/control/SpellEffectsTest.cpp
  tests/game/data/SettingsLoaderTest.cpp
  tests/game/rules/GameItemsTest.cpp
  tests/game/rules/KorvexGameCtrlItemsTest.cpp
  tests/game/rules/KorvexGameCtrlTest.cpp
  tests/game/rules/PlayerInputTest.cpp
  tests/game/rules/SaveGameEndToEndTest.cpp
  tests/game/rules/SaveGameTest.cpp
  tests/game/rules/SaveGameVersionsTest.cpp
  tests/game/rules/SkillTreeTest.cpp
  tests/net/MessagesTest.cpp
  tests/net/NetworkNodeTest.cpp
  tests/platform/WindowTest.cpp
  tests/server/ServerProgramTest.cpp
  tests/world/control/SpatialTest.cpp
  tests/world/control/WorldSaveGameTest.cpp
  tests/world/creatures/AnimationChoiceTest.cpp
  tests/world/creatures/CreatureObj_KXTest.cpp
  tests/world/creatures/ItemUseAndHitFactorTest.cpp
  tests/world/creatures/PlayerFrameTest.cpp
  tests/world/view/FloorPickingTest.cpp
  tests/world/view/FloorQueryTest.cpp
  tests/world/view/LevelLoadTest.cpp
  tests/world/view/LevelMapTest.cpp
  tests/world/view/LightingTest.cpp
  tests/world/view/WallMeshTest.cpp
  tests/world/view/WallTest.cpp
  world/control/WorldCtrlShots.cpp
  world/creatures/CreatureActionProgress.cpp
  world/view/VSD_FloorTexData.cpp
  world/view/VSD_MapTexture.cpp
  world/view/VSD_WallRender.cpp
  world/view/VSD_WallVisibility.cpp
)
# The properties of a source are set per directory: every folder that makes targets gets them.
function(brask_apply_unity_exceptions)
  set(dirs)
  set(pending ${PROJECT_SOURCE_DIR})
  while(pending)
    list(POP_FRONT pending dir)
    list(APPEND dirs ${dir})
    get_property(sub DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND pending ${sub})
  endwhile()
  set(files)
  foreach(f ${brask_unity_exceptions})
    list(APPEND files ${PROJECT_SOURCE_DIR}/${f})
  endforeach()
  if(files)
    set_source_files_properties(${files} DIRECTORY ${dirs} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
endfunction()
