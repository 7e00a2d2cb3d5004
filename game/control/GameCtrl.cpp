#include "game/control/GameCtrl.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "core/Log.h"
#include "core/NumericCast.h"
#include "core/Random.h"
#include "core/Time.h"
#include "core/Utf8.h"
#include "core/Utilities.h"
#include "core/WideFormat.h"
#include "engine/gfx/RVM_Gfx.h"
#include "engine/gui/RVM_Gui.h"
#include "game/control/EngineLinks.h"
#include "game/control/FinishProgramStruct.h"
#include "game/control/GameConfig.h"
#include "game/control/Localisation.h"
#include "game/control/ProgramEntry.h"
#include "game/control/StateManager.h"
#include "game/data/ActionAttack.h"
#include "game/data/DamageValues.h"
#include "game/data/DifficultySettings.h"
#include "game/data/ProtectionValues.h"
#include "platform/fs/PathResolver.h"
#include "world/creatures/InputCtrl.h"
#include "world/objects/ItemObj.h"
#include "world/objects/VSD_WallIntern.h"

GameCtrl* g_GameCtrl = nullptr;
int32_t g_PauseCounter = 0;
wString g_VersionText;
GameCtrlCallback g_GameCtrlCallback = nullptr;
int32_t resX = -1, resY = -1;
bool g_NoBumpMapping = false;

namespace {

// The profile folder as the log hook reads it: the hook runs on whichever thread logs, so it
// reads a copy under its own lock rather than the controller's member.
std::mutex g_ProfileLogMutex;
std::string g_ProfileLogFolder;
bool g_ProfileLogEnabled = false;

// Forwards events of other code to the controller while one exists.
void ForwardToGameCtrl(int event, void* data) {
  (void)event, (void)data;
}

// printf-style formatting of a wide format (core/WideFormat.h); at most maxLength
// characters are kept.
wString FormatWideV(const char16_t* format, va_list args, int maxLength) {
  std::u16string out(size_t(std::max(maxLength, 0)) + 1, u'\0');
  out.resize(size_t(FormatWideText(out.data(), int(out.size()), format, args)));
  return wString(out.c_str());
}

wString FormatWide(const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  wString text = FormatWideV(format, args, 1023);
  va_end(args);
  return text;
}

wString Widen(const char* text) {
  wString wide;
  Utf8ToWide(text ? text : "", wide);
  return wide;
}

}  // namespace

// --- construction and destruction ---------------------------------------------------------

GameCtrl::GameCtrl() {
  SetClassName("GameCtrl");
  for (int32_t& reference : scriptObjects) reference = -1;
  world.gameCtrl = this;
  // The level view reads the floor size and the level files' extra object and wall files.
  world.SetGameSettings(&engineSettings, &gameConstants);
  errorMsgGui.SetQueue(&errorTexts);
  if (FormatVersionText()) {
    ProductVersionInfo info;
    if (GetProductVersionInfo(info))
      WriteLog("exe version: %i.%i.%i.%i", info.version[0], info.version[1], info.version[2], info.version[3]);
  }
  // The screen size as the graphics object has it now.
  if (g_Gfx) {
    resX = g_Gfx->GetScreenWidth();
    resY = g_Gfx->GetScreenHeight();
  }
  // Savegames resolve below the start directory; the process's current directory is never
  // changed, so the start directory is the base folder.
  baseFolder = Widen(platform::GetStartDirectory().c_str());

  // The readers that the named constants of cfg\constants.cfg reach from the start.
  LinkToConstants(objectTable);
  LinkToConstants(creatureTable);
  LinkToConstants(levelConfig);
  if (platform::PathExists("cfg\\constants.cfg")) LoadConstantsFile();
  LoadFunctions();
  LoadFonts();
  Load3dObjects();
  Load3dCreatures();
  LoadAnicycles();
  LinkToConstants(treasureConfig);

  g_GameCtrlCallback = ForwardToGameCtrl;
  mainCharacter = nullptr;
  GameCtrl::ResetGameState();
  g_GameCtrl = this;
  g_LogHook = MirrorLogLine;
}

GameCtrl::~GameCtrl() {
  shuttingDown = true;
  GameCtrl::CloseGuis(1);
  errorMsgGui.SetQueue(nullptr);
  g_GameCtrlCallback = nullptr;
  WriteLog("GameDeinit");
  StopMusicChannel(-1);
  StopAmbientTrack();
  ClearInventoryStorages();
  world.Free();
  DeleteInputCtrls();
  g_LogHook = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_ProfileLogMutex);
    g_ProfileLogEnabled = false;
    g_ProfileLogFolder.clear();
  }
  if (g_GameCtrl == this) g_GameCtrl = nullptr;
  stateManager = nullptr;
}

// --- start-up of the game and the view ----------------------------------------------------

void GameCtrl::GameInit(bool playStartVideos) {
  // The device states every later draw starts from: no last pixel, alpha blending with the
  // source alpha, and the texture stage states of a single modulated texture.
  if (g_Gfx && g_Gfx->IsDeviceCreated()) {
    g_Gfx->SetRenderState(D3DRS_LASTPIXEL, 0);
    g_Gfx->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    g_Gfx->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    g_Gfx->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    g_Gfx->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    g_Gfx->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    g_Gfx->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    g_Gfx->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    g_Gfx->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    g_Gfx->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    g_Gfx->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    g_Gfx->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  }
  LoadSettings();
  // What a save cut off in the last run left behind goes before any save is read.
  ClearAllInterruptedSaves();
  if (playStartVideos && testChar == 0) PlayStartVideos();
  InitGuiGraphics();
  UpdateLoadingScreen(0.0f, GetGuiText("loadingscreen", "gameinit"));
}

void GameCtrl::InitView() {
  LoadShaders();
  WriteLog("Shaders loaded");
  // Bump mapping needs pixel shader 1.1; at most four texture stages are used at a time.
  D3DCAPS9 caps = {};
  if (g_Gfx && (g_Gfx->IsDeviceCreated() || g_Gfx->GetDirect3D())) g_Gfx->GetCaps(caps);
  bool bumpSupported = caps.PixelShaderVersion >= D3DPS_VERSION(1, 1) && !g_NoBumpMapping;
  if (caps.PixelShaderVersion < D3DPS_VERSION(1, 1)) WriteLog("No bump map support");
  if (!bumpSupported) bumpMapping = false;
  textureStageCount = int32_t(caps.MaxSimultaneousTextures < 4 ? caps.MaxSimultaneousTextures : 4);
  UpdateLoadingScreen(12.0f, loadingScreenText);
  LoadExperienceTable();
  LoadActions();
  LoadStrategies();
  LoadKeys();
  world.InitGraphics();
  WriteLog("View init");
  // Without sound the world takes no sound requests at all.
  world.soundsOff = g_NoSound != 0 ? 1 : 0;
  LoadSounds();
  UpdateLoadingScreen(50.0f, loadingScreenText);
  CreateGameGuis();
  WriteLog("Gui field init");
  UpdateLoadingScreen(75.0f, loadingScreenText);
  LoadItems();
  UpdateLoadingScreen(98.0f, loadingScreenText);
  LoadTreasureLists();
  WriteLog("Treasure list loaded");
  SetDifficulty(1, 0, 1);
  LoadGameSaveData();
  if (g_Gfx) g_Gfx->noTextures = g_NoTextures;
  if (g_NoTextures) {
    g_NoBumpMapping = true;
    bumpMapping = false;
  }
}

// The loaders of the tables that later subsystems fill in; the game data loaders live in
// GameCtrlSettings.cpp, GameCtrlBalance.cpp, GameCtrlAssets.cpp, GameCtrlProgress.cpp,
// GameCtrlActions.cpp, GameCtrlObjectCfg.cpp and GameCtrlWorldObjects.cpp.
void GameCtrl::LoadItems() {}
void GameCtrl::LoadGameData() {}
void GameCtrl::ReadCreatureDefence(ConfigFileReader*, int, CreatureObj*) {}
int GameCtrl::GetEquipmentSlotID(const char*, bool) { return -1; }

// --- game state, levels and frames (their own Parts fill in the engine's behaviour) -------

ScriptArgument GameCtrl::RunMobScript(const char* text) {
  world.CallScript(text, nullptr, 1, 0, "MobScript", 0, 255);
  return world.GetScriptReturnValue();
}
void GameCtrl::InitGuiGraphics() {}
void GameCtrl::CreateGameGuis() { CreateMessageWindows(); }
// A revived creature stands up with full hit points, leaves its fight and goes to the
// controller of that index when it has none: to the main controller as its selection and the
// main character (which takes the player mark from the one before), to any other appended.
void GameCtrl::ReviveCreature(CreatureObj* creature, int inputIndex) {
  if (!creature) return;
  creature->ClearDeathState();
  creature->SetHealth(creature->GetMaxHealth(1));
  creature->RunFinishScript();
  if (creature->lastEnemy) {
    creature->SetLastEnemy(nullptr);
    // Without its enemy the creature leaves the group it fought in.
    if (creature->controller) creature->JoinMob(creature->controller);
  }
  if (creature->controller) return;
  InputCtrl* controller = inputIndex >= 0 ? inputCtrls.GetSlot(inputIndex) : nullptr;
  if (!controller) return;
  const int slot = controller->AddElement(creature);
  if (inputIndex != mainInputIndex) return;
  controller->SetMainElement(slot);
  if (CreatureObj* previous = mainCharacter.Get(); previous && previous != creature) previous->playerCharacter = false;
  mainCharacter = creature;
  creature->playerCharacter = true;
}

void GameCtrl::ToggleTextViewer() {}
bool GameCtrl::UseObjectByKind(WorldElem* user, int key, WorldElemBase* used) {
  if (!user) return false;
  auto* item = dynamic_cast<ItemObj*>(used);
  auto* wall = dynamic_cast<VSD_WallIntern*>(used);
  // A carried item with the key opens the object; the use then runs without the key check.
  if (user->FindItemByAttribute(key)) {
    if (item) UseObject(item, user->objectId, 0);
    else if (wall) wall->Use(0, user->objectId, 0);
    return true;
  }
  const String* failed = item ? &item->onFailedUse : (wall ? &wall->onFailedUse : nullptr);
  if (!failed || failed->IsEmpty()) return false;
  world.SetScriptObject(1, user->objectId);
  world.CallScript(failed->CStr(), item, 1, 1, nullptr, 1, 255);
  return false;
}
void GameCtrl::LayoutGuis() {
  LayoutMessageWindows();
  LayoutDevelopmentWindows();
}
float GameCtrl::PlaySpeech(const char*, WorldElem*, bool) { return 0.0f; }
void GameCtrl::AddNetEvent(const WorldEvent& event) { world.AddEvent(event); }
void GameCtrl::BroadcastScript(const char*) {}
bool GameCtrl::CallGameScriptFunction(ScriptArgument&, const char*, ScriptArgument*, int, uint8_t) { return false; }
bool GameCtrl::GetScriptObjectVariable(ScriptArgument&, const char*, int) { return false; }
bool GameCtrl::SetScriptObjectVariable(const char*, int, const ScriptArgument&) { return false; }
DamageValues* GameCtrl::NewDamageValues() { return new DamageValues_Default; }
ProtectionValues* GameCtrl::NewProtectionValues() { return new ProtectionValues; }
ActionAttack* GameCtrl::NewActionAttack() { return new ActionAttack; }

void GameCtrl::FillAttackDamageValues(DamageValues*, const ActionAttack*, WorldElem*) {}
ItemBase* GameCtrl::NewItem() { return new ItemBase(); }


// --- hook defaults and accessors ----------------------------------------------------------

float GameCtrl::ApplyItemMightFunction(float x, const char*, const ItemBase*, const ItemBase*) { return x; }
void GameCtrl::OnObjectAdded(int) {}
void GameCtrl::OnWallAdded(int) {}
void GameCtrl::OnObjectDeleted(int, bool) {}
void GameCtrl::OnWallDeleted(int) {}
void GameCtrl::OnObjectUpdated(WorldElem*) {}

bool GameCtrl::CanPlayerAct() {
  if (world.AnyScriptActive() || gameMode != 0) return false;
  if (IsDedicatedServer()) return true;
  CreatureObj* hero = GetMainCharacter();
  return hero && !hero->CannotAct();
}

bool GameCtrl::CanDoAction(int) { return true; }
void GameCtrl::OnScriptFunctionCalled(const char*) {}
int GameCtrl::GetHeroActionState() { return 1; }

float GameCtrl::GetClassMatchFactor(const ItemBase* item) {
  if (!item || item->requiresCharacterClass == 0) return 1.0f;
  CreatureObj* hero = GetMainCharacter();
  return (hero && (hero->characterClass & item->requiresCharacterClass)) ? 1.0f : 0.0f;
}

void GameCtrl::OnInventoryItemAdded(Inventory*, ItemBase*) {}
void GameCtrl::OnCreatureValueChanged(CreatureObj*, float) {}
void GameCtrl::OnCreatureSetMovement(CreatureObj*, int, float, float, float, WorldElem*, int) {}
void GameCtrl::OnCreatureSetAction(CreatureObj*, int, const char*, WorldElem*, int, float) {}
void GameCtrl::OnCreatureSetRotVal(CreatureObj*, float) {}
void GameCtrl::OnCreatureHealthChanged(CreatureObj*, float) {}
void GameCtrl::SpareFiveArgHook(int, int, int, int, int) {}
void GameCtrl::OnObjectEvent(CreatureObj*, int, int) {}
void GameCtrl::OnExperienceGained(CreatureObj*, float) {}
void GameCtrl::OnHitEffect(CreatureObj*, float) {}
void GameCtrl::OnCreatureShot(CreatureObj*, const ActionShot&, WorldElem*) {}
void GameCtrl::OnCreatureSpell(CreatureObj*, const ActionSpell&) {}
void GameCtrl::OnCreatureEffectAction(CreatureObj*, const ActionEffect&, int) {}
void GameCtrl::OnCreatureAttack(CreatureObj*, const ActionAttack&) {}
void GameCtrl::OnTextMessage(const char16_t*) {}

bool GameCtrl::IsReenterEvent(const WorldEvent* event) { return event && event->type == WorldEvent::kResumeScript; }

bool GameCtrl::IsGameFrozen() {
  if (IsMultiplayer()) return false;
  return g_PauseCounter != 0 || pauseByte != 0 || gameMode == 3;
}

void GameCtrl::ApplyPendingGameMode() {
  if (pendingGameMode < 0) return;
  gameMode = pendingGameMode;
  pendingGameMode = -1;
}

int GameCtrl::IsWindowActive() { return (g_WindowVisible && g_AppActive) ? 1 : 0; }

// Without the GUI root there is no modal window; an interactive scene counts as one.
int GameCtrl::IsModalGuiOpen(int) { return g_Gui && gameMode == 2 ? 1 : 0; }

bool GameCtrl::GetEdgeScroll(Vec2& out) {
  out.x = out.y = 0.0f;
  return false;
}

void GameCtrl::AddGameTime(float seconds) { gameClock += seconds; }
void GameCtrl::OnScriptAddExperience(int, int) {}
void GameCtrl::OnScriptAddGold(int, int) {}
void GameCtrl::SpareThreeArgHook(int, int, int) {}
int GameCtrl::OnContainerUsed(WorldElem*, int, int, int) { return -1; }

// The creature nearest in front of the hero: visits the grid cells within three cells of the
// centre and scores (4 - angle off the facing) / distance.
WorldElem* GameCtrl::GetTargetCreature() {
  CreatureObj* hero = GetMainCharacter();
  float cx = hero ? hero->x : cameraEye.x;
  float cy = hero ? hero->y : cameraEye.y;
  const int64_t cellX = TruncateToInt(std::floor(cx / WorldCtrl::kGridCellSize));
  const int64_t cellY = TruncateToInt(std::floor(cy / WorldCtrl::kGridCellSize));
  WorldElem* best = nullptr;
  float bestScore = 0.0f;
  for (int i = 0; i < world.elements.GetCount(); ++i) {
    WorldElem* element = world.elements.GetAt(i);
    if (!element || element->GetType() != 4 || element == hero) continue;
    const int64_t ex = TruncateToInt(std::floor(element->x / WorldCtrl::kGridCellSize));
    const int64_t ey = TruncateToInt(std::floor(element->y / WorldCtrl::kGridCellSize));
    if (std::llabs(ex - cellX) > 3 || std::llabs(ey - cellY) > 3) continue;
    float e = 1.0f;
    if (hero) {
      float direction = std::atan2(element->y - hero->y, element->x - hero->x);
      float difference = std::fmod(std::fabs(hero->angle - direction), 6.2831855f);
      e = std::min(difference, 6.2831855f - difference);
    }
    float distance = std::hypot(element->x - cx, element->y - cy);
    if (distance <= 0.0f) distance = 1e-6f;
    float score = (4.0f - e) / distance;
    if (!best || score > bestScore) {
      best = element;
      bestScore = score;
    }
  }
  return best;
}

bool GameCtrl::IsSinglePlayerMode() { return false; }
int GameCtrl::GetInteraction(WorldElem*) { return 0; }

int GameCtrl::DropTreasure(ItemBase* item, int enchantMode, float enchantParam) {
  if (!item) return 0;
  if (enchantMode == 2) return DropTreasureItems(item, enchantParam);
  if (enchantMode == 1) {
    RunBoostScript(item, enchantParam);
    return 0;
  }
  if (enchantMode != -1 || item->boosted) return 0;
  if (world.firstDropChance > float(RandomFloat01())) {
    DropTreasureItems(item, enchantParam);
  } else if (world.secondDropChance > float(RandomFloat01())) {
    RunBoostScript(item, enchantParam);
  }
  return 0;
}

int GameCtrl::DropTreasureItems(ItemBase*, float) { return 0; }
void GameCtrl::PerformAutoSave() {}
bool GameCtrl::SaveGame(int type, const char* level, int, const char*, int, wString text, int) {
  text.Free();
  // The save with which a new game starts and savegame type 1 keep no level state.
  if (type != 1 && !(level && std::strcmp(level, "FIRST_GAME_LEVEL") == 0)) SaveLevel(type);
  return true;
}
int GameCtrl::LoadGame(int, int, int) { return 0; }
bool GameCtrl::IsJoiningNetworkGame(int) { return false; }
bool GameCtrl::IsLocalControl() { return gameMode == 0 || gameMode == 2; }
void GameCtrl::PollNetwork() {}
void GameCtrl::ShowBook(int, int) {}
void GameCtrl::ShowBook(const char*, bool) {}
void GameCtrl::UpdateGameGuis() {}

int GameCtrl::UseObject(WorldElem* object, int a, int b) {
  if (!object || !object->Use(0, a, b)) return 0;
  Inventory* inventory = object->GetInventory();
  if (object->GetType() == 6 && inventory && inventory->kind != Inventory::kKindNone) {
    if (inventory->kind == 0) inventory->kind = Inventory::kKindDefault;
    if (inventory->kind != Inventory::kKindRiddle) return OnContainerUsed(object, 0, 0, 0);
  }
  return 0;
}

void GameCtrl::EndReplication() {}
void GameCtrl::BeginReplication() {}
bool GameCtrl::IsInputBlocked(int) { return false; }
bool GameCtrl::IsBossFight() { return false; }

void GameCtrl::ClearTimedFlags() {
  guiTimeAccumulator = 0.0f;
  mouseOverGui = false;
}

void GameCtrl::SaveCharacter(int) {}

// Lists the message as the newest entry for the error window and queues the "GuiError" sound.
void GameCtrl::PlayGuiErrorSound(String message) {
  errorTexts.Add(message);
  world.QueueSoundEvent("GuiError", -1);
}

void GameCtrl::SpareOneArgHookA(int) {}
void GameCtrl::SpareOneArgHookB(int) {}
void GameCtrl::ReadProtectionEntry(ConfigFileReader*, int, ProtectionValues*) {}
float GameCtrl::GetElementFactor(WorldElem*) { return 1.0f; }

int GameCtrl::CollectInventoryItemNames(WorldElem* object) {
  Inventory* inventory = object ? object->GetInventory() : nullptr;
  if (!inventory) return 0;
  int count = 0;
  for (int i = 0; i < inventory->GetCount() && count < kItemNameCount; ++i)
    if (const ItemBase* item = inventory->GetItem(i)) itemNames[count++] = item->itemId;
  return count;
}

void GameCtrl::SetTrackedValues(const DamageValues&) {}
void GameCtrl::ClearTrackedValues() {}
void GameCtrl::ApplyAttributeFunctions(CreatureObj*, int, int) {}
bool GameCtrl::IsMultiplayer() { return false; }
bool GameCtrl::IsDedicatedServer() { return false; }
bool GameCtrl::GetNetworkFlag() { return networkStateFlag != 0; }
float GameCtrl::GetDamageFactor(int) { return 1.0f; }
CreatureObj* GameCtrl::GetMainCharacterUnless(int value) { return value == 0 ? GetMainCharacter() : nullptr; }
CreatureObj* GameCtrl::GetMainCharacter() { return mainCharacter; }
bool GameCtrl::HasMainCharacter() { return GetMainCharacter() != nullptr; }
bool GameCtrl::IsMainGuiClosed() { return true; }
void GameCtrl::ReplicateScriptCall(const char*, int, int, int, int, int) {}
void GameCtrl::WaitForNetwork() {}
float GameCtrl::GetMonsterHealthFactor() { return g_DifficultySettings.monsterHealth; }
float GameCtrl::GetMonsterDamageFactor() { return g_DifficultySettings.monsterDamage; }

// --- messages, notifications and outside reports ------------------------------------------

void GameCtrl::ShowMessage(const char* text) { world.AddLogMessage(Widen(text), 1.0f, false); }

void GameCtrl::ShowObjectMessage(float seconds, const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  wString text = FormatWideV(format, args, 1024);
  va_end(args);
  world.AddTextMessage(seconds, text);
}

bool GameCtrl::IsDialogueOpen(CreatureObj*) { return false; }

void GameCtrl::ShowNoManaMessage() {
  wString text = FormatWide(u"|Cdc8765%s", GetGuiText("logmsg", "nomana").CStr());
  world.AddLogMessage(text, 2.0f, true);
  world.QueueSoundEvent("NoMana", -1);
}

void GameCtrl::UpdateGuiElements() {
  if (inGuiUpdate) return;
  inGuiUpdate = true;
  bool frozen = IsGameFrozen();
  if (errorTexts.IsEmpty()) {
    errorMsgGui.Show(0);
  } else {
    const String& first = *errorTexts.GetAt(0);
    if (!errorMsgGui.IsVisible() || errorMsgGui.GetLineCount() != 1 || !(errorMsgGui.GetLine(0) == wString(first.CStr())))
      errorMsgGui.ShowMessage(first);
  }
  // Mouse-over sampling asks the GUI root whether the cursor is over a window; without the
  // root nothing is over a window.
  double now = GetTimeSinceStart();
  if (mouseOverOverride) {
    lastMouseSampleTime = now;
  } else if (now - lastMouseSampleTime > 0.05 && (frozen || guiTimeAccumulator > guiInactiveTime)) {
    bool sample = false;
    if (sample == lastMouseSample) mouseOverGui = sample;
    lastMouseSample = sample;
    lastMouseSampleTime = now;
  }
  inGuiUpdate = false;
}

void GameCtrl::CloseGuis(int) {
  if (IsModalGuiOpen(0)) {
    errorTexts.Clear();
    GameCtrl::UpdateGuiElements();
  }
  GameCtrl::UpdateGuiElements();
}

void GameCtrl::OpenSelectMenu(const wString& title) {
  selectMenu.SetTitle(title);
  selectMenu.ClearText();
  selectMenu.Show(1);
  // The innermost running script waits for the choice.
  selectMenu.scriptId = world.GetCurScript();
}

void GameCtrl::UpdateCountdownBar() {
  if (countdownTotal > 0.0f) {
    wString text = Widen(countdownKey.CStr());
    GetDBText(text, "other", "content");
    barGui.SetText(text.CStr());
    float fill = countdownRemaining / countdownTotal;
    barGui.SetFill(fill < 0.0f ? 0.0f : (fill > 1.0f ? 1.0f : fill));
    barGui.Show(true);
  } else {
    barGui.Show(false);
  }
}

void GameCtrl::OnHeroLevelUp(int newLevel) {
  CreatureObj* hero = GetMainCharacter();
  if (!hero) return;
  hero->RefreshValues();
  if (!onHeroLevelUpScript.IsEmpty()) {
    int32_t saved = scriptObjects[1];
    scriptObjects[1] = newLevel;
    world.RunInlineScript(onHeroLevelUpScript, hero, 0.0f, 1, "OnHeroLevelUp", 255, scriptObjects[1]);
    scriptObjects[1] = saved;
  }
  ReportToXfire();
}

void GameCtrl::RunHeroScript(int objectId, const char* text) {
  CreatureObj* hero = GetMainCharacter();
  if (!hero || hero->objectId != objectId) return;
  world.RunInlineScript(text, nullptr, 0.0f, 0, text, world.GetRunningScriptFlags());
}

// The Xfire client does not exist on this platform: the report is composed, and with no
// client module loaded it is skipped, as when the client is not running.
void GameCtrl::ReportToXfire() {
  CreatureObj* hero = GetMainCharacter();
  if (!xfire || !hero) return;
  const char16_t* keys[2] = {u"Player", u"Level"};
  wString values[2];
  values[0] = FormatWide(u"%s: Lvl %d", hero->GetDisplayName().CStr(), hero->level);
  values[1] = FormatWide(u"%s", currentLevelDisplayName.CStr());
  (void)keys;
}

void MirrorLogLine(const char* line) {
  std::lock_guard<std::mutex> lock(g_ProfileLogMutex);
  if (!g_ProfileLogEnabled || g_ProfileLogFolder.empty() || !line) return;
  std::string path = g_ProfileLogFolder + "logfile.txt";
  std::FILE* file = platform::OpenFile(path, "ab");
  if (!file) return;
  std::fwrite(line, 1, std::strlen(line), file);
  std::fclose(file);
}

void GameCtrl::SetProfileFolder(const String& folder) {
  profileFolder = folder;
  std::lock_guard<std::mutex> lock(g_ProfileLogMutex);
  g_ProfileLogFolder = folder.CStr();
  g_ProfileLogEnabled = testChar == 0;
}

void GameCtrl::SetStateManager(StateManager* manager) { stateManager = manager; }
StateManager* GameCtrl::GetStateManager() const { return stateManager; }

// --- small services -------------------------------------------------------------------------

void GameCtrl::SetGameSpeed(float speed) {
  gameSpeed = speed;
  if (stateManager) stateManager->SetTimeScale(speed);
}

void GameCtrl::SaveInventoryStorage(int index, const Inventory* inventory) {
  if (index < 0 || index >= kInventoryStorageCount) {
    Error("Invalid inventory storage index");
    return;
  }
  Inventory& storage = inventoryStorage[index];
  if (!inventory) {
    storage.Clear(true);
    return;
  }
  storage.CopyFrom(*inventory);
}

void GameCtrl::LoadInventoryStorage(int index, Inventory* inventory) {
  if (index < 0 || index >= kInventoryStorageCount) {
    Error("Invalid inventory storage index");
    return;
  }
  if (!inventory) return;
  inventory->CopyFrom(inventoryStorage[index]);
}

void GameCtrl::ClearInventoryStorages() {
  for (Inventory& storage : inventoryStorage) storage.Clear(true);
}

int GameCtrl::CloseSelectMenu() {
  selectMenu.Show(0);
  return 0;
}

void GameCtrl::AddToSelectMenu(const char* text) {
  std::string line = text ? text : "";
  if (line.size() > 8191) line.resize(8191);
  selectMenu.AddLine(Widen(line.c_str()).CStr());
}

float GameCtrl::GetSubTitleLength(const char* textId) {
  return g_GameCtrl ? g_GameCtrl->PlaySpeech(textId, nullptr, true) : 0.0f;
}

int GameCtrl::FindItemIndex(String name) { return itemEntries.FindEntry(name); }
int GameCtrl::FindWorldObjectIndex(const char* name) { return worldObjectEntries.FindEntry(name); }
int GameCtrl::FindWallEntryIndex(const char* name) { return wallEntries.FindEntry(name); }

float GameCtrl::GetFriendlyFireFactor(const CreatureObj* a, const CreatureObj* b) const {
  if (a && b && a->party > 0 && b->party > 0) return friendlyFire;
  return 0.0f;
}

// The stages are timed only while the debug information panel shows them.
float GameCtrl::GetDebugInfoClock() {
  return textViewers[kViewerDebugInfo].IsVisible() ? float(GetTimeSinceStart()) : 0.0f;
}

void GameCtrl::AttachMainCharacter(CreatureObj* creature) {
  mainCharacter = creature;
  if (!creature) return;
  creature->name = defaultHeroName.CStr();
  creature->playerCharacter = true;
  // The player's creature uncovers the fog of war around it.
  creature->reveal = 1;
}

bool FormatVersionText() {
  ProductVersionInfo info;
  if (!GetProductVersionInfo(info)) return false;
  g_VersionText = FormatWide(u"v%i.%i", info.version[0], info.version[1]);
  return true;
}

float AngleDistance(float* direction, float a, float b, float c) {
  float period = std::fabs(c);
  if (period > 0.0f) {
    a = std::fmod(a, period);
    if (a < 0.0f) a += period;
    b = std::fmod(b, period);
    if (b < 0.0f) b += period;
  }
  float lo = a < b ? a : b;
  float hi = a < b ? b : a;
  float sign = b > a ? 1.0f : -1.0f;
  float d = hi - lo;
  float result;
  if (d < c / 2.0f) {
    result = d;
  } else {
    result = c - d;
    sign = -sign;
  }
  if (direction) *direction = sign;
  return result;
}
