#include "game/rules/KorvexGameCtrl.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/FileSystem.h"
#include "core/Log.h"
#include "engine/gfx/RVM_Gfx.h"
#include "engine/gui/RVM_Gui.h"
#include "engine/gui/RVM_InputKeyboard.h"
#include "engine/gui/RVM_InputMouse.h"
#include "game/control/GameConfig.h"
#include "game/control/ProgramEntry.h"
#include "game/control/StateManager.h"
#include "platform/dinput/ScanCodes.h"
#include "platform/fs/PathResolver.h"
#include "world/creatures/CreatureObj_KX.h"
#include "world/creatures/DamageValues_KX.h"
#include "world/creatures/KorvexInputCtrl.h"

SmartPtr<KorvexGameCtrl> g_KorvexGameCtrl;

// The sanitizer's check of a call through the virtual SmartClass base gives up on an object
// whose base lies a megabyte or more from its start: large windows go on the heap.
static_assert(sizeof(KorvexGameCtrl) < (size_t(1) << 20), "KorvexGameCtrl must stay below a megabyte");

#if !BRASK_DEDICATED_SERVER
// In the server build the game's controller is abstract; the server makes its own.
GameCtrl* CreateKorvexGameCtrl() { return new KorvexGameCtrl(); }
#endif

KorvexGameCtrl::KorvexGameCtrl() {
  SetClassName("KorvexGameCtrl");
  GetWorld().SetScriptHost(&scriptHost);
  for (SkillTreeEntry*& slot : skillShortcuts) slot = nullptr;
  for (SkillTreeEntry*& slot : skillHotkeys) slot = nullptr;
  screenshotPrefix = "Brask_scrshot";
  loadingTextHeight = 0.93f;
  loadingBarHeight = 0.9f;
  loadingPercentOffset = 32;
  loadingScreenBackground = false;
  compressSavegames = 1;
  // The game's windows are built hidden; their keys and the game open them.
  characterGui->Show(0);
  skillTreeGui.Show(0);
  optionsGui->Show(0);
  statisticsGui->Show(0);
  scriptedSequenceMenu = &pauseMenuGui;
  g_KorvexGameCtrl = this;
}

KorvexGameCtrl::~KorvexGameCtrl() {
  GetWorld().SetScriptHost(nullptr);
  // The mouse must not call a controller that is gone.
  if (g_Mouse) g_Mouse->SetMovementFilter(nullptr, nullptr);
  mouseManipulationScript.Free();
  hand.Clear(true);
}

// --- overrides ----------------------------------------------------------------------------

bool KorvexGameCtrl::CanPlayerAct() {
  if (gameMode != 0) return false;
  if (IsDedicatedServer()) return true;
  auto* hero = dynamic_cast<CreatureObj_KX*>(GetMainCharacter());
  if (hero) return hero->dying == 0;
  return GetMainCharacter() != nullptr;
}

void KorvexGameCtrl::ShowNoManaMessage() { world.QueueSoundEvent("NoMana", -1); }

// The camera looks ahead toward the cursor in the game state while the local player controls
// the game.
bool KorvexGameCtrl::GetEdgeScroll(Vec2& out) {
  StateManager* manager = GetStateManager();
  if (!manager || manager->GetState() != StateManager::kStateGame || !IsLocalControl() || cameraPathPlaying ||
      debugFreeCamera)
    return false;
  float w = float(screenWidth), h = float(screenHeight);
  if (w <= 0.0f || h <= 0.0f) return false;
  float cx = (float(mousePosition[0]) - w / 2.0f) / (w / 2.0f);
  float cy = (float(mousePosition[1]) - h / 2.0f) / (h / 2.0f);
  out.x = lookAheadBase.x + cx * (cx < 0.0f ? lookAheadLeft : lookAheadRight);
  out.y = lookAheadBase.y + cy * (cy < 0.0f ? lookAheadUp : lookAheadDown);
  return true;
}

void KorvexGameCtrl::GameMove(float seconds) {
  // A client in the running game tells the server where its hero went; the frame's final
  // flush sends it.
  if (!IsDedicatedServer() && GetConnectionState() >= eRunningGame)
    if (CreatureObj* hero = GetMainCharacter()) GameNetworkNode::SendPositionIfMoved(hero);
  KorvexGameCtrlBase::GameMove(seconds);
  UpdateSpecialBonuses(seconds);
}

bool KorvexGameCtrl::IsSinglePlayerMode() { return gameMode == 0; }
// Input waits while the dialogue panel shows.
bool KorvexGameCtrl::IsInputBlocked(int) { return dialogGui.IsVisible(); }

bool KorvexGameCtrl::IsObjectTargetable(WorldElem* object) {
  if (!object) return false;
  if (!object->onUse.IsEmpty()) return true;
  if (object->pickUp && object->itemRecord) return true;
  return IsDyingOtherCreature(object);
}

float KorvexGameCtrl::GetDamageFactor(int kind) {
  switch (kind) {
    case 1: case 15: case 16: case 17: case 21: case 29: case 30: case 103: case 105: case 112: case 114:
    case 118:
      return GetPowerConstant(kind);
    default:
      return 0.0f;
  }
}


CreatureObj* KorvexGameCtrl::GetMainCharacter() { return mainCharacter; }

bool KorvexGameCtrl::IsMainGuiClosed() {
  return !consoleGui.IsVisible() && !chatGui.IsExpanded() && inputBlockCount == 0;
}

bool KorvexGameCtrl::IsDyingOtherCreature(WorldElem* element) {
  if (!IsMultiplayer() || !element || element == GetMainCharacter() || element->GetType() != 4) return false;
  auto* creature = dynamic_cast<CreatureObj_KX*>(element);
  return creature && creature->dying == 1;
}

void KorvexGameCtrl::SpareTwoArgHook(int, int) {}

// --- new game, level change and the hero -----------------------------------------------------

CreatureObj* KorvexGameCtrl::ChangeLevel(const char* level, String folder, bool restore, int startNumber,
                                         String startName, bool quiet, bool noLoadingMusic, bool keepMissionLog) {
  if (GetInputCtrlCount() < 1 || !inputCtrls.GetSlot(0)) Error("Invalid input selected: %i", 0);
  // The player's walk and attack belong to the level left, also when the same level is loaded
  // again (a restart, a loaded savegame): the hero arrives without orders.
  if (InputCtrl* player = inputCtrls.GetSlot(0)) player->DropPlayerOrders();
  // A new game begins with an empty mission log; the level changes of a running game, a
  // loaded save (whose log its game.sv brought) and a joined game keep theirs.
  if (!keepMissionLog) missionLogGui.Clear();
  SaveCharacter(0);
  CreatureObj* entered =
      KorvexGameCtrlBase::ChangeLevel(level, folder, restore, startNumber, startName, quiet, noLoadingMusic, keepMissionLog);
  if (entered && (!loadingSavedGame || restore)) CallLevelOnEnter(entered);
  return entered;
}

// --- items, picking, damage records -----------------------------------------------------------

void KorvexGameCtrl::OnInventoryItemAdded(Inventory* inventory, ItemBase* item) {
  CreatureObj* hero = GetMainCharacter();
  if (!hero || !inventory) return;
  if (item && inventory == hero->GetInventory() && item->questKind != 0) missionLogGui.FillPage(2, item->name);
  if (!IsMultiplayer() || inventory->owner != hero) return;
  for (int slot = 0; slot < CreatureObj::kEquipmentSlotCount; ++slot) {
    if (hero->GetEquipmentInventory(slot) == inventory) {
      SendNetworkData_SetEquipment(hero, slot);
      return;
    }
  }
}

WorldElem* KorvexGameCtrl::PickAlongRay(const Vec3& origin, const Vec3& direction, ElementCriteriaValidator* filter,
                                        float f, uint8_t* floorFirst, float* distance, bool flag) {
  return PickObjectAlongRayEx(origin.x, origin.y, origin.z, direction.x, direction.y, direction.z, filter, f,
                              floorFirst, distance, flag);
}

WorldElem* KorvexGameCtrl::PickObjectAlongRayEx(float originX, float originY, float originZ, float dirX, float dirY,
                                                float dirZ, ElementCriteriaValidator* validator, float tolerance,
                                                uint8_t* floorFirst, float* distance, bool) {
  float d = 0.0f;
  WorldElem* element = PickElementAlongRay({originX, originY, originZ}, {dirX, dirY, dirZ}, tolerance, &d, validator);
  if (floorFirst) *floorFirst = 0;
  if (element && distance) *distance = d;
  return element;
}

WorldElem* KorvexGameCtrl::PickElementAlongRay(const Vec3& origin, const Vec3& direction, float defaultTolerance,
                                               float* distance, ElementCriteriaValidator* filter) {
  return PickObjectAlongRay(origin.x, origin.y, origin.z, direction.x, direction.y, direction.z, defaultTolerance,
                            distance, filter);
}

WorldElem* KorvexGameCtrl::PickObjectAlongRay(float originX, float originY, float originZ, float dirX, float dirY,
                                              float dirZ, float defaultTolerance, float* distance,
                                              ElementCriteriaValidator* filter) {
  const Vec3 origin{originX, originY, originZ}, direction{dirX, dirY, dirZ};
  if (!std::isfinite(Length(direction))) return nullptr;
  const PickSegment segment = MakePickSegment(origin, direction);
  // The near miss is measured on screen: the miss distance over the depth of the element's
  // position in the device's view and projection.
  const bool onScreen = g_Gfx != nullptr;
  RVM_Matrix viewProjection = RVM_Matrix::Identity();
  if (onScreen) {
    RVM_Matrix projection;
    g_Gfx->GetProjectionMatrix(projection);
    viewProjection = g_Gfx->GetViewMatrix() * projection;
  }
  constexpr float kNoneYet = 9e9f;
  constexpr float kScreenTolerance = 0.005f;
  WorldElem* hit = nullptr;
  float bestHit = kNoneYet;
  WorldElem* nearMiss = nullptr;
  float bestMiss = kNoneYet;
  Vec3 nearMissPoint;
  ForEachPickCandidate(filter, [&](WorldElem& element, SceneObject& object, RVM_3dScene& scene) {
    const float tolerance = object.GetClickSize() >= 0.0f ? object.GetClickSize() : defaultTolerance;
    // Without a miss output the box answers its nearest crossing.
    const float t = scene.RVM_3dClipObject::IntersectRay(segment.origin, segment.end, 0.0f, nullptr);
    if (t > 0.0f) {
      if (!(t < bestHit)) return;
      bool hasEnvelope = false;
      const float envelope = PickSceneMeshes(element, scene, segment, "envelope", &hasEnvelope);
      if (!hasEnvelope) {
        bestHit = t;
        hit = &element;
      } else if (envelope >= 0.0f && envelope < bestHit) {
        bestHit = envelope;
        hit = &element;
      }
      return;
    }
    if (hit || !onScreen || scene.FindMesh("envelope", 1)) return;
    float miss = 0.0f;
    scene.RVM_3dClipObject::IntersectRay(segment.origin, segment.end, 0.0f, &miss);
    const Vec2 p = element.GetPos();
    const Vec3 point{p.x, p.y, element.GetGroundZ() + element.GetZ()};
    const float w = viewProjection.m14 * point.x + viewProjection.m24 * point.y + viewProjection.m34 * point.z +
                    viewProjection.m44;
    if (!(w > 0.0f)) return;
    const float q = miss / w;
    if (q < tolerance * kScreenTolerance && q < bestMiss) {
      bestMiss = q;
      nearMiss = &element;
      nearMissPoint = point;
    }
  });
  if (hit) {
    if (distance) *distance = bestHit * segment.length;
    return hit;
  }
  if (nearMiss && distance) *distance = Length(nearMissPoint - segment.origin);
  return nearMiss;
}

int KorvexGameCtrl::CollectInventoryItemNames(WorldElem* object) { return ListItemNames(object); }

int KorvexGameCtrl::ListItemNames(WorldElem* object) {
  Inventory* inventory = object ? object->GetInventory() : nullptr;
  if (!inventory) return 0;
  String* names = scriptVariablesGame.sTmp;
  const int limit = ScriptVariablesGame::kTempCount;
  int count = 0;
  for (int i = 0; i < inventory->GetCount() && count < limit; ++i)
    if (const ItemBase* item = inventory->GetItem(i)) names[count++] = item->name;
  if (object->GetType() == 4) {
    if (auto* creature = dynamic_cast<CreatureObj*>(object)) {
      for (int slot = 0; slot < CreatureObj::kEquipmentSlotCount && count < limit; ++slot) {
        Inventory* equipment = creature->GetEquipmentInventory(slot);
        if (const ItemBase* item = equipment && equipment->GetCount() > 0 ? equipment->GetItem(0) : nullptr)
          names[count++] = item->name;
      }
    }
  }
  return count;
}

void KorvexGameCtrl::SetTrackedValues(const DamageValues& values) {
  if (const auto* damage = dynamic_cast<const DamageValues_KX*>(&values))
    SetCurrentDamage(*damage);
  else
    ClearCurrentDamage();
}

void KorvexGameCtrl::SetCurrentDamage(const DamageValues_KX& values) {
  currentDamage[0] = values.damPhys[0].value;
  currentDamage[1] = values.damPhys[1].value;
  currentDamage[2] = values.damPoison;
}

// --- state 100 ------------------------------------------------------------------------------

void KorvexGameCtrl::EnterGameState() {
  DeleteInputCtrls();
  if (!IsDedicatedServer()) networkStateFlag = 1;
  AddInputCtrl(new KorvexInputCtrl(1), 1);
  AddInputCtrl(new KorvexInputCtrl(3), 3);
  WriteLog("Inputs created");
  loadRequest = 0;

  int type = -1;
  if (!IsMultiplayer()) {
    switch (testChar) {
      case 0:
        type = SelectCharacterSave(menuMultiplayerMode != 0);
        break;
      case 1:
        SetProfileFolder("save\\TestChar\\");
        currentCharacterName = u"TestChar";
        type = -1;
        break;
      case 2: {
        // The folder is made below the start directory; the current directory stays.
        currentCharacterName = u"Avatar";
        String folder = String("save\\") + String(currentCharacterName.CStr());
        if (!platform::PathExists(folder.CStr())) {
          std::error_code error;
          if (!std::filesystem::create_directories(platform::ResolvePath(folder.CStr()), error))
            WriteLog("Can not create directory for TestChar=2 player");
        }
        folder += "\\";
        SetProfileFolder(folder);
        type = -2;
        break;
      }
      default:
        type = -1;
        break;
    }
  }
  enteredSaveType = type;
  LoadSkills();
  // A character whose save cannot be read is not started afresh: that would clear its
  // working folder.
  const bool loaded = IsMultiplayer() || (!(type == -2 && testChar == 0 && menuMultiplayerMode == 0 && FindUnreadableSave()) &&
                                             LoadGame(type, 0, 0));
  if (!loaded && !IsDedicatedServer()) {
    // A save that cannot be loaded has been reported; the player is back at the menu with the
    // save as it was.
    Warning("Savegame not loaded: '%s'", (type == -2 ? profileFolder : GetSaveGameDir(type)).CStr());
    if (StateManager* manager = GetStateManager()) {
      manager->SetState(StateManager::kStateMenu);
      return;
    }
  }
  if (!IsDedicatedServer()) {
    hudBar.Show(true);
    miniMapGui.Show(true);
    chatGui.Show(1);
    gameWindowLayer.Show(true);
    miniMapSwitch = 1;
    if (g_Mouse) g_Mouse->SetMovementFilter(&MouseMoveHook, this);
  }
}

void KorvexGameCtrl::LeaveGameState() {
  // The story windows go with the game they belong to, so that none stays over the start
  // menu or the next game; a dialogue's waiting script ends with them.
  if (dialogGui.IsVisible() || dialogGui.GetWaitingScript() >= 0) dialogGui.Abandon();
  if (bookGui.IsVisible()) bookGui.Show(0);
  if (IsMultiplayer() && !IsDedicatedServer()) Disconnect();
  DeleteInputCtrls();
  if (g_Mouse) g_Mouse->SetMovementFilter(nullptr, nullptr);
}

void KorvexGameCtrl::UpdateGameState(double seconds) {
  // Escape and the pause menu answer while the game is paused too.
  UpdatePauseWindows();
  if (StateManager* manager = GetStateManager(); manager && manager->GetState() != StateManager::kStateGame) return;
  if (IsGameFrozen() && (postRenderShaderActive || noPRShader)) return;
  float step = float(seconds);
  // Single steps: while the step switch is on, the game stands still but for 0.1 s in a
  // frame where N was hit.
  if (debugStep) step = g_Keyboard && g_Keyboard->GetKeyHits(platform::DIK_N) > 0 ? 0.1f : 0.0f;
  if (debugSlowStep) step = 0.1f;
  if (loadRequest != 0) {
    LoadGame(0, loadRequest == 2 ? 1 : 0, 0);
    loadRequest = 0;
  }
  GameMove(step);
  levelJustLoaded = false;

  if (!IsGameFrozen()) {
    switch (ApplyPendingSave()) {
      case 1:
        if (testChar != 1 && gameClock - lastAutoSaveTime >= 60.0) autoSaveRequest = true;
        return;
      case 2:
        return;
      case 3:
        SaveGame(1, "FIRST_GAME_LEVEL", -1, nullptr, 0, wString(), 0);
        ClearCurrentSaveDir();
        DeleteLevelStates(0);
        DeleteLevelStates(1);
        DeleteLevelStates(2);
        break;
      case 4:
        ResetLevel(1);
        return;
      case 6:
        ResetLevel(0);
        return;
      case 5:
        break;
      default:
        // The level's visibility objects are applied once per level, on its first frame.
        if (world.fogOfWar == 3 && world.visibilityRecords.empty()) {
          world.SetVisibilityObjects();
          world.RecalcVisibility();
          WriteLog("Visibility map calculated");
        }
        break;
    }
  }

  // Camera.
  if (!debugFreeCamera && cameraPitch > maxCameraPitch) cameraPitch = maxCameraPitch;
  float pitch = cameraPitch < GetCameraPitchLimit() ? cameraPitch : GetCameraPitchLimit();
  // The camera looks at the hero. The scroll keys move the free camera's focus, which the view
  // follows only in free-camera mode or without a hero; with the hero their scroll is dropped,
  // so the view never leaves him.
  if (CreatureObj* hero = GetMainCharacter(); hero && !debugFreeCamera) {
    SetCameraTarget(hero->x, hero->y, hero->z, cameraDistance, pitch, cameraYaw);
  } else {
    SetCameraTarget(cameraTarget.x + cameraFocusOffset.x, cameraTarget.y + cameraFocusOffset.y, cameraTarget.z,
                    cameraDistance, pitch, cameraYaw);
  }
  cameraFocusOffset = {0.0f, 0.0f};
  if (cameraSnapRequest) cameraSnapRequest = false;
  if (!(debugStep && !debugFreeCamera)) UpdateCamera(step);

  // A pending state change.
  int kind = stateChangeKind;
  stateChangeKind = -1;
  if (StateManager* manager = GetStateManager()) {
    if (kind == 0) manager->SetState(StateManager::kStateQuit);
    if (kind == 1) manager->SetState(StateManager::kStateMenu);
  }

  if (IsGameFrozen() || dialogGui.IsVisible() || skillTreeGui.IsVisible() || bookGui.IsVisible() ||
      tradeGui->IsVisible() || missionLogGui.IsVisible() || characterGui->IsVisible())
    CloseSkillRollups();
}

void KorvexGameCtrl::RenderGameState() {
  OnGuiRecreated();
  RefreshWorldView();
  // The element under the mouse, once per rendered frame, before the highlights are drawn.
  UpdateHoveredElement();
  HandleConsoleKeys();
  if (!consoleGui.IsVisible()) HandleGameKeys(g_LastRenderStep);
  const bool drawing = BeginFrameScene();
  DrawLevelView();
  ApplyPendingGameMode();
  DrawGui();
  if (drawing) EndFrameScene();
}

void KorvexGameCtrl::DrawGui() {
  // A scripted sequence, or no GUI: the engine's pass, which takes input only for the windows
  // it shows (the pause menu among them).
  if (!g_Gui) {
    RenderScene();
    return;
  }
  // While a network game is joined, as in a scripted sequence, the world's windows are not
  // drawn: only the system windows that are open (the pause menu among them) and the
  // subtitles; the player list is hidden.
  if (gameMode == 1 || IsJoiningNetworkGame(0)) {
    networkPlayerGui->Show(0);
    UpdateFrameWindows();
    DrawScriptedSequenceWindows(scriptedSequenceMenu);
    return;
  }
  UpdateFrameWindows();
  UpdateNetworkPlayerBars();
  modalGuiOpen = IsModalGuiOpen(0) != 0;
  BeginItemInfoFrame();
  if (GetStateManager() && GetStateManager()->GetState() == StateManager::kStateGame) DrawGameWindowsFrame();
  UpdateCharacterWindows();
  RefreshDevelopmentWindows();
  // The GUI takes the mouse and keys in every frame of the game: a click that no window takes
  // reaches the world as the hero's command.
  const float guiStart = GetDebugInfoClock();
  g_Gui->Run(1, g_GuiSwitch ? 1 : 0);
  if (guiStart > 0.0f) stageRecord.stage[kStageGui] = GetDebugInfoClock() - guiStart;
  if (g_GuiSwitch) {
    world.DrawMessageOverlay();
    world.DrawCornerImage();
  }
}

bool KorvexGameCtrl::BeginFrameScene() {
  if (!g_Gfx || !g_Gfx->IsDeviceCreated()) return false;
  // A frame that the render-skip counter keeps from the screen is not drawn either: its
  // update, GUI pass and input run as in any frame, only its draw calls are left out. While
  // a network game is being joined the loading screen, drawn inside the frame, counts the
  // skipped frames itself and is drawn as ever.
  g_Gfx->drawSuppressed = GetRenderSkipCounter() > 0 && !IsJoiningNetworkGame(0) ? 1 : 0;
  // The level's fog colour behind everything, so that the far rim blends into it.
  g_Gfx->Clear(D3DCOLOR(fogColor));
  g_Gfx->BeginScene();
  return true;
}

void KorvexGameCtrl::EndFrameScene() {
  g_Gfx->EndScene();
  g_Gfx->drawSuppressed = 0;
  PresentFrame();
}

void KorvexGameCtrl::UpdateSpecialBonuses(float seconds) {
  DynaPtrList<CreatureObj_KX*, 16, 1> expired;
  for (int i = 0; i < specialBonuses.GetCapacity(); ++i) {
    SpecialBonusData* bonus = specialBonuses.GetSlot(i);
    if (!bonus) continue;
    bonus->remainingTime -= seconds;
    if (bonus->remainingTime < 0.0f) {
      if (CreatureObj_KX* creature = bonus->creature.Get()) expired.Add(creature);
      specialBonuses.Delete(i);
    }
  }
  for (int i = 0; i < expired.GetCount(); ++i) expired.GetAt(i)->RefreshValues();
}

void KorvexGameCtrl::CloseSkillRollups() {
  for (HUDSkillsRollup& rollup : skillRollups) rollup.Show(false);
}

void KorvexGameCtrl::OnMouseMove(float* x, float* y, KorvexGameCtrl* controller) {
  if (!controller || !x || !y || controller->mouseManipulationScript.IsEmpty()) return;
  // Over a window the pointer belongs to the GUI.
  if (g_Gui && g_Gui->IsMouseOverWindow()) return;
  // The script reads the values in fTmp 0 and 1 and may change them.
  ScriptVariablesGame& variables = controller->GetScriptVariables();
  variables.fTmp[0] = *x;
  variables.fTmp[1] = *y;
  controller->CallScriptForObject(controller->mouseManipulationScript, nullptr);
  *x = variables.fTmp[0];
  *y = variables.fTmp[1];
}

void KorvexGameCtrl::MouseMoveHook(float* x, float* y, void* controller) {
  OnMouseMove(x, y, static_cast<KorvexGameCtrl*>(controller));
}

// --- state 101 ------------------------------------------------------------------------------

void KorvexGameCtrl::EnterMenuState() {
  hudBar.Show(false);
  miniMapGui.Show(false);
  miniMapSwitch = 0;
  DeleteInputCtrls();
  if (miniMapGui.IsVisible()) {
    miniMapSwitch = !miniMapSwitch;
    miniMapGui.Show(miniMapSwitch != 0);
  }
  AddInputCtrl(new KorvexInputCtrl(3), 3);
  WriteLog("Inputs created");
  networkStateFlag = 0;
  startingMenuLevel = true;
  try {
    StartNewGame((levelFolderPrefix + "menu.cfg").CStr());
  } catch (...) {
    startingMenuLevel = false;
    throw;
  }
  startingMenuLevel = false;
  PrepareStartMenu();
}

void KorvexGameCtrl::UpdateMenuState(double seconds) {
  GameMove(float(seconds));
  ApplyPendingSave();
  UpdateCamera(float(seconds));
  UpdateStartMenu();
}

void KorvexGameCtrl::RenderMenuState() {
  HandleConsoleKeys();
  OnGuiRecreated();
  RefreshWorldView();
  const bool drawing = BeginFrameScene();
  DrawLevelView();
  DrawGui();
  if (drawing) EndFrameScene();
}

void KorvexGameCtrl::DrawLevelView() {
  const bool joining = IsJoiningNetworkGame(0) != 0;
  // A frozen game (the pause menu, a moved window) shows the world as it was when it froze:
  // the picture kept in its first frozen frame, drawn over black.
  const bool frozen = IsGameFrozen() && !joining && gameMode < 4;
  if (!frozen) InvalidateFrozenFrame();
  bool pictureDrawn = false;
  if (frozen && HasFrozenFrame() && g_Gfx && g_Gfx->IsDeviceCreated()) {
    g_Gfx->Clear(0xFF000000u);
    g_Gfx->SetViewport(0, 0, resX, resY, 0.0f, 1.0f);
    g_Gfx->SetTexture(GetFrozenFrame(), 0);
    g_Gfx->DrawTextureFullScreen(0xFFFFFFFFu);
    g_Gfx->SetTexture(nullptr, 0);
    pictureDrawn = true;
  }
  if (debugSlowStep) return;
  if (joining) {
    UpdateLoadingScreen(loadingScreenPercent, loadingScreenText);
    return;
  }
  // The first frozen frame draws the world once more and keeps it.
  renderFrozenWorld = frozen && !pictureDrawn;
  RenderLevel();
  // An undrawn frame has no world to keep: the next drawn one is kept instead.
  if (renderFrozenWorld && !(g_Gfx && g_Gfx->drawSuppressed)) CaptureFrozenFrame();
  renderFrozenWorld = false;
}

// --- small operations -------------------------------------------------------------------------

namespace {

// Puts the entry (or none) into slot index of a row of skill slots (the shortcuts or the direct
// hotkeys) and out of the row's other slots; slotOf is the entry's note of its slot in that
// row. An index outside the row changes nothing.
template <size_t N>
void AssignToSlot(SkillTreeEntry* (&slots)[N], int index, SkillTreeEntry* entry, int32_t SkillTreeEntry::*slotOf) {
  if (index < 0 || index >= int(N)) return;
  if (slots[index]) slots[index]->*slotOf = -1;
  slots[index] = entry;
  if (!entry) return;
  for (int i = 0; i < int(N); ++i)
    if (i != index && slots[i] == entry) slots[i] = nullptr;
  entry->*slotOf = index;
}

}  // namespace

void KorvexGameCtrl::AssignSkillSlot(int index, SkillTreeEntry* entry) {
  AssignToSlot(skillShortcuts, index, entry, &SkillTreeEntry::shortcutIndex);
}

void KorvexGameCtrl::AssignSkillDirectSlot(int index, SkillTreeEntry* entry) {
  AssignToSlot(skillHotkeys, index, entry, &SkillTreeEntry::hotkeyIndex);
}

SkillTreeEntry* KorvexGameCtrl::FindSkillByName(const char* name) {
  if (!name || !*name) return nullptr;
  return skillTree.Find(name);
}

SkillTreeEntry* KorvexGameCtrl::FindOwnSkillByID(int id) {
  if (id == -1) return nullptr;
  skillTree.ResetIterator();
  while (SkillTreeEntry* entry = skillTree.GetNext())
    if (entry->ownClass && entry->ID == id) return entry;
  return nullptr;
}

SkillTreeEntry* KorvexGameCtrl::FindPlaceholderSkill(int type) {
  skillTree.ResetIterator();
  while (SkillTreeEntry* entry = skillTree.GetNext())
    if (entry->NoSkill && entry->type == type) return entry;
  return nullptr;
}

ItemBase* KorvexGameCtrl::GetHandItem(bool remove) {
  if (hand.GetCount() == 0) return nullptr;
  ItemBase* item = hand.GetItem(0);
  if (remove) hand.RemoveItem(0, -1, false);
  return item;
}

bool KorvexGameCtrl::IsEscapeBlocked() {
  if (g_DebugMode) return false;
  StateManager* manager = GetStateManager();
  if (!manager || manager->GetState() != StateManager::kStateGame || !pauseMenuGui.IsVisible()) return false;
  auto* hero = dynamic_cast<CreatureObj_KX*>(GetMainCharacter());
  return !GetMainCharacter() || (hero && hero->dying);
}

// The mouse device is not part of this program yet; no button is held.
bool KorvexGameCtrl::IsActionButtonDown() const { return false; }

bool KorvexGameCtrl::CanEquip(const WorldElem* creature, const ItemBase* item) {
  const auto* c = dynamic_cast<const CreatureObj*>(creature);
  if (!c || c->GetType() != 4 || !item) return true;
  if (item->requiresCharacterClass != 0 && (item->requiresCharacterClass & c->characterClass) == 0) return false;
  if (item->requiresLevel > 0 && c->level < item->requiresLevel) return false;
  return true;
}


