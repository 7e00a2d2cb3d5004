// The development displays: the four text windows (general, debug information, variables and
// object information) set up hidden in the GUI root, placed, toggled by the debug keys and,
// while visible, filled every rendered frame.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/Time.h"
#include "core/Utf8.h"
#include "engine/gfx/RVM_Gfx.h"
#include "engine/gui/RVM_Gui.h"
#include "engine/media/SoundManager.h"
#include "game/control/GameCtrl.h"
#include "game/control/ProgramEntry.h"
#include "world/creatures/CreatureObj.h"
#include "world/creatures/InputCtrl.h"
#include "platform/win32/SystemInfo.h"
#include "world/creatures/CreatureRecords.h"

namespace {

// Rounds half away from zero, as the displays show their values.
int RoundHalfAway(double v) { return std::isfinite(v) ? int(std::lround(v)) : 0; }

// Toggles a window: a visible one hides; a hidden one shows in front.
void ToggleWindow(RVM_GuiField& window) {
  // Hiding returns early and leaves the stacking order alone; only showing raises the window, so
  // the one opened last lies over the others.
  if (window.IsVisible()) {
    window.Show(0);
    return;
  }
  window.Show(1);
  window.BringToFront();
}

// One line per variable of the scope, by its type; other types give no line.
void AddVariableLines(RVM_GuiTextViewerScl& window, VariableStack& scope) {
  // Elements that are not int, float or string fall through to the default case and leave no trace
  // in the window, so a missing name here does not prove that the variable is unset.
  scope.ForEach([&](ScriptStackVariable& v) {
    const char* name = v.name.CStr();
    // An element count above 0 marks an array. The number in the brackets is that count, not an
    // index, and just the one value held in v.value is printed: a count of 5 with the value 7
    // gives "name[5] = (int)7".
    const bool array = v.elementCount > 0;
    switch (v.value.type) {
      case kScriptInt:
        if (array) window.AddPrintfLine("%s[%i] = (int)%i", name, v.elementCount, v.value.GetInt());
        else window.AddPrintfLine("%s = (int)%i", name, v.value.GetInt());
        break;
      case kScriptFloat:
        // A float array shows its size alone, without a value, unlike the int and string arrays.
        if (array) window.AddPrintfLine("%s: Float array with dim %i", name, v.elementCount);
        else window.AddPrintfLine("%s = (float)%.2f", name, double(v.value.GetFloat()));
        break;
      case kScriptString: {
        // GetString can give null, which must not reach a %s, so null is shown as an empty string.
        const char* text = v.value.GetString() ? v.value.GetString() : "";
        if (array) window.AddPrintfLine("%s[%i] = (string)|cD44\"%s\"|r", name, v.elementCount, text);
        else window.AddPrintfLine("%s = (string)|cD44\"%s\"|r", name, text);
        break;
      }
      default:
        break;
    }
  });
}

}  // namespace

// Maps an AI action's code to a fixed text. Codes in the gaps, such as 2 to 6 or 11 to 13, give
// nullptr rather than a text, and the caller has to test for it: FillObjectInfo then prints the
// number instead. The texts are literals, so nobody frees them.
const char* GameCtrl::AIIntentionLabel(int value) {
  switch (value) {
    case 0: return "Wait";
    case 1: return "Dead";
    case 7: return "RotateToPos";
    case 10: return "GotoPos";
    case 14: return "FindBetterWay";
    case 15: return "DoAction";
    case 16: return "GoDoAction";
    case 17: return "Flee";
    case 18: return "GotoObj";
    case 19: return "TeaseAction";
    case 20: return "DodgeFront";
    case 21: return "DodgeBack";
    case 22: return "DodgeLeft";
    case 23: return "DodgeRight";
    case 24: return "JumpFront";
    case 25: return "JumpBack";
    case 26: return "JumpLeft";
    case 27: return "JumpRight";
    case 28: return "GoLeftEnemy";
    case 29: return "GoRightEnemy";
    case 30: return "GoBackEnemy";
    case 31: return "Block";
    case 32: return "DrawWeapon";
    case 33: return "SheathWeapon";
    case 34: return "RotateToObj";
    case 35: return "RotateToAngle";
    case 36: return "GoDirectionEnemy";
    default: return nullptr;
  }
}

// Unlike AIIntentionLabel this never returns nullptr: a value outside the table gives "Unknown",
// the same text as entry 1, so its result can go straight into a %s.
const char* GameCtrl::AIActionLabel(int value) {
  // The position in the table is the value, so 8 gives "AimAt" and 23 "Undefined". A new label
  // belongs at the end, and the size here and the bound in the return line must grow together; an
  // entry without a text would be a null pointer.
  static const char* const kLabels[24] = {"Action",      "Unknown",     "Flee",        "Wait",       "GoAside",
                                          "WalkAround",  "Block",       "Goto",        "AimAt",      "GoLeftEnemy",
                                          "GoRightEnemy", "GoBackEnemy", "GoDirEnemy",  "DodgeFront", "DodgeBack",
                                          "DodgeLeft",   "DodgeRight",  "JumpFront",   "JumpBack",   "JumpLeft",
                                          "JumpRight",   "DrawWeapon",  "SheathWeapon", "Undefined"};
  return value >= 0 && value < 24 ? kLabels[value] : "Unknown";
}

// Can be called again without harm: a viewer that already has a parent is left as it is, with its
// old font and size. Without a GUI nothing happens, so a later call can still add the windows.
// Positions are not set here but in LayoutDevelopmentWindows.
void GameCtrl::AddDevelopmentWindows(RVM_Font* small) {
  if (!g_Gui) return;
  // Each row holds an index into textViewers and the size in pixels. LayoutDevelopmentWindows
  // reads the object window's size back to centre it.
  struct Setup {
    int viewer, width, height;
  } const setups[] = {
      {kViewerGeneral, 640, 600},
      {kViewerVariables, 480, 600},
      {kViewerDebugInfo, 480, 600},
      {kViewerObjectInfo, 480, 240},
  };
  for (const Setup& s : setups) {
    RVM_GuiTextViewerScl& window = textViewers[s.viewer];
    if (window.GetParent()) continue;
    // Hidden before it joins the GUI root, so that it stays out of sight until a toggle shows it.
    window.Show(0);
    g_Gui->AddWindow(&window);
    // The windows keep the size given; their text scrolls.
    window.SetFit(false, false);
    window.SetSize(s.width, s.height);
    // The general panel is a text panel in the error window's frame; the others are plain.
    if (s.viewer == kViewerGeneral) {
      // This panel takes its look from SetupTextPanel, and the continue keeps the plain font,
      // colour and close button below from being applied over it.
      SetupTextPanel(window);
      continue;
    }
    window.SetFont(small);
    window.SetScale(1.0f);
    window.SetColour(0xFFDCC8B4u);
    window.SetOpacity();
    PlaceCloseButton(window);
  }
}

// Adds the three property windows hidden. The pointers are used without a test, so lightPropGui
// and sceneObjPropGui must have been created before this call.
void GameCtrl::AddPropertyWindows(RVM_Font* medium) {
  if (!g_Gui) return;
  RVM_GuiTexFieldScaleable* const windows[3] = {lightPropGui.get(), sceneObjPropGui.get(), &interactiveSceneGui};
  for (RVM_GuiTexFieldScaleable* window : windows) {
    // A window already in the GUI is neither hidden nor added a second time, so one that is open
    // stays open.
    if (window->GetParent()) continue;
    window->Show(0);
    g_Gui->AddWindow(window);
  }
  // This part lies outside the loop and runs on every call that finds a GUI, so calling again with
  // another font changes the font of these two windows. The interactive scene window gets no font
  // here.
  lightPropGui->SetOpacity();
  lightPropGui->SetFont(medium);
  sceneObjPropGui->SetOpacity();
  sceneObjPropGui->SetFont(medium);
}

// A second call returns at once because the menu then has a parent, so in contrast to
// AddPropertyWindows it does not even replace the font.
void GameCtrl::AddSelectMenu(RVM_Font* medium) {
  if (!g_Gui || selectMenu.GetParent()) return;
  // The qualified name calls the base class's Show directly, bypassing any override in the menu's
  // own class.
  selectMenu.RVM_GuiField::Show(0);
  g_Gui->AddWindow(&selectMenu);
  selectMenu.m_MarginLeft = 20, selectMenu.m_MarginTop = 35, selectMenu.m_MarginRight = 10,
  selectMenu.m_MarginBottom = 10;
  selectMenu.SetFont(medium);
  selectMenu.SetScale(1.0f);
  selectMenu.SetColour(0xffdcc8b4u);
  selectMenu.m_HighlightColour = 0xffffebd7u;
  selectMenu.SetOpacity();
  selectMenu.SetSize(480, 600);
  selectMenu.GetCloseButton().SetPos(465, 1);
  selectMenu.GetCloseButton().SetSize(21, 21);
  selectMenu.GetCloseButton().Show(1);
}

// Only positions are set here, from the current screen size and the windows' current sizes. It
// therefore has to run after the windows have got their sizes, and again when either changes, or
// the centred ones end up off centre.
void GameCtrl::LayoutDevelopmentWindows() {
  // Without a GUI a screen of 1024 by 768 is assumed.
  const int height = g_Gui ? g_Gui->GetScreenSize().y : 768;
  // The 600 is the menu height set in AddSelectMenu and must change with it. On a screen 768 high
  // the menu starts at (768 - 600) / 2 = 84.
  selectMenu.SetPos(100, (height - 600) / 2);
  const int width = g_Gui ? g_Gui->GetScreenSize().x : 1024;
  lightPropGui->SetPos((width - lightPropGui->GetSize().x) / 2, 30);
  sceneObjPropGui->SetPos((width - sceneObjPropGui->GetSize().x) / 2, 30);
  interactiveSceneGui.SetRelativePos(0.5f, 0.4f);
  // The variables and debug windows share one place and one size, so when both are open they cover
  // each other and the one toggled last is in front.
  textViewers[kViewerVariables].SetPos(70, 30);
  textViewers[kViewerDebugInfo].SetPos(70, 30);
  RVM_GuiTextViewerScl& objectInfo = textViewers[kViewerObjectInfo];
  // Centred by its real width: 480 on a screen 1024 wide gives x = 272.
  objectInfo.SetPos((width - objectInfo.GetSize().x) / 2, 30);
}

// The toggles only change visibility. The text comes from the next RefreshDevelopmentWindows,
// which must therefore keep running for a window just opened to fill.
void GameCtrl::ToggleDebugInfo() { ToggleWindow(textViewers[kViewerDebugInfo]); }
void GameCtrl::ToggleVariablesWindow() { ToggleWindow(textViewers[kViewerVariables]); }
void GameCtrl::ToggleObjectInfo() { ToggleWindow(textViewers[kViewerObjectInfo]); }

// Hidden windows are skipped, so they cost no text building. For the debug window this also means
// that no frame times are recorded while it is closed. The general viewer is not filled here.
void GameCtrl::RefreshDevelopmentWindows() {
  if (textViewers[kViewerDebugInfo].IsVisible()) DrawDebugInfo();
  if (textViewers[kViewerVariables].IsVisible()) FillVariablesWindow();
  if (textViewers[kViewerObjectInfo].IsVisible()) FillObjectInfo();
}

// The whole text is thrown away and rebuilt on each call: the stories first, then the game's
// variables, then the level's.
void GameCtrl::FillVariablesWindow() {
  RVM_GuiTextViewerScl& window = textViewers[kViewerVariables];
  window.ClearText();
  DynaMem<String, 16, 1> storyLines;
  AppendStoryDebugLines(stories, storyLines);
  // The line is passed as an argument and not as the format, so a percent sign in it is printed as
  // it stands.
  for (int i = 0; i < storyLines.GetCount(); ++i) window.AddPrintfLine("%s", storyLines.GetAt(i)->CStr());
  window.AddPrintfLine("|c0FFGame variables:");
  AddVariableLines(window, scriptVariablesGame.gameVariables);
  window.AddPrintfLine("|c0FFLevel variables:");
  AddVariableLines(window, levelVariables);
}

void GameCtrl::FillObjectInfo() {
  RVM_GuiTextViewerScl& window = textViewers[kViewerObjectInfo];
  window.ClearText();
  // The best target near the hero (the game's controller puts the hovered creature first),
  // else the hero.
  WorldElem* target = GetTargetCreature();
  // A target that is not a creature counts as no target, and the hero is shown instead.
  CreatureObj* creature = target ? target->AsCreature() : nullptr;
  if (!creature) creature = GetMainCharacter();
  // With neither a target nor a hero the window stays empty, since its text has already been
  // cleared.
  if (!creature) return;
  // The display name is wide text while the window's lines are built from char strings, so it is
  // converted to UTF-8 first.
  const std::string name = WideToUtf8(creature->GetDisplayName().CStr());
  window.AddPrintfLine("|c0FF%s: (id:%i), Party:%i, Level:%i", name.c_str(), creature->objectId, creature->GetParty(),
                       creature->level);
  if (!creature->worldID.IsEmpty()) window.AddPrintfLine("WorldID: '%s'", creature->worldID.CStr());
  // The numbers are rounded, so a creature with 0.4 health left shows 0 and one with 99.5 shows
  // 100. A value that is not finite also shows as 0.
  window.AddPrintfLine("Health: %i/%i Mana: %i/%i", RoundHalfAway(creature->health),
                       RoundHalfAway(creature->GetMaxHealth(1)), RoundHalfAway(creature->mana),
                       RoundHalfAway(creature->GetMaxMana(1)));
  window.AddPrintfLine("Strategy: %s", creature->strategyName.CStr());
  if (creature->aiActions.GetCount() > 0) {
    // The last entry of the list is the one shown. The count test above keeps the index from
    // becoming -1 on an empty list.
    const KI_ActionData& action = *creature->aiActions.GetAt(creature->aiActions.GetCount() - 1);
    const char* intention = AIIntentionLabel(action.code);
    String label;
    if (intention) label = intention;
    else label.Format("Unknown: %i", action.code);
    // The decision's priority and aim deviation are its strategy entry's.
    window.AddPrintfLine("AI intention: %s  (cycle pos: %i, prior: %i, ID:%i, LastID:%i)", label.CStr(),
                         creature->aiCyclePos, action.entry.prior, creature->strategyId, creature->previousStrategyId);
    // The intention comes from the action's code, but this label comes from the kind of its
    // strategy entry; the two use different number tables. The factor 57.29578 is 180 / pi and
    // turns radians into degrees, so 0.1 is printed as 5.73.
    window.AddPrintfLine("AI action: %s (prior: %i, aimDev: %.2f)", AIActionLabel(action.entry.kind),
                         action.entry.prior, double(action.entry.AimDeviation) * 57.29578);
    if (!action.finishScript.IsEmpty()) window.AddPrintfLine("AI finish script: '%s'", action.finishScript.CStr());
  }
  const CreatureActionState& state = creature->actionState;
  window.AddPrintfLine("Action Time: %.2f", double(state.actionTime));
  // An action entry's own name follows its type's text (type 6); the priorities are the
  // highest forced actions counting to the action and to the movement.
  const String actionName = state.actionCode == 6 ? state.actionName + " " : String();
  window.AddPrintfLine("Creature action: %s %s(prior: %i)", GetCreatureActionName(state.actionCode).CStr(),
                       actionName.CStr(), state.forcedMax2);
  window.AddPrintfLine("Creature movement: %s (prior: %i)", GetCreatureActionName(state.movementCode).CStr(),
                       state.forcedMax1);
  // Channel 1 plays the action's cycles over channel 0's movement; the interpolation time is
  // what is left of the cross-fade to the channel's cycle.
  const char* channelLabels[2] = {"movement", "action"};
  // Channel 1 goes first so that the action's line stands above the movement's; the labels are
  // indexed by the channel number, not by the order of printing.
  for (int channel : {1, 0}) {
    const AC_FadeProperties& fade = creature->fadeChannels[channel];
    const int row = fade.GetCurrentRow();
    // Any negative row becomes the single value 0xFFFFFFFF, so the name lookup sees one number for
    // "no row".
    String cycle = GetAniCycleName(row < 0 ? 0xFFFFFFFFu : uint32_t(row));
    if (fade.GetReverse()) cycle += " (reverse)";
    window.AddPrintfLine("%s anicycle: %s (t:%.2f, int t:%.2f)", channelLabels[channel], cycle.CStr(),
                         double(fade.GetTime()), double(fade.GetFadeRemaining()));
  }
  window.AddPrintfLine("|c0A2influences:");
  for (int i = 0; i < creature->influences.GetCount(); ++i) {
    const CreatureInfluence& influence = *creature->influences.GetAt(i);
    window.AddPrintfLine("%s: %.1fsec, str:%.2f, iParam:%i", InfluenceNameFromType(influence.kind).CStr(),
                         double(influence.data.duration), double(influence.data.strength), influence.data.value);
  }
}

// Walks the sound definitions with the iterator stored in the container itself. It must be reset
// first, and this must not be called from inside another walk over the same definitions, whose
// position it would move.
int GameCtrl::CountLoadedEntries() {
  int count = 0;
  world.soundDefinitions.ResetIterator();
  while (const SoundData* sound = world.soundDefinitions.GetNext())
    if (sound->loaded) ++count;
  return count;
}

// Averages each stage over the whole ring, slots not yet filled included. While those hold zeros
// the times read low: 4 frames of 16 ms among 16 slots give 4 ms. The percentages stay right,
// because the frame time is averaged in the same way.
GameCtrl::StageRecord GameCtrl::AverageStageTimes() const {
  StageRecord average;
  for (const StageRecord& record : stageRing)
    for (int i = 0; i < kStageCount; ++i) average.stage[i] += record.stage[i];
  // 0.0625 is 1 / 16 and has to match the number of records in stageRing.
  for (float& value : average.stage) value *= 0.0625f;
  return average;
}

// Works in two parts. Each call records the frame's times and updates the slowest script; then,
// unless the text is less than 0.2 s old, everything below the early return rebuilds it. Per-frame
// bookkeeping must stay above that return, or most frames would miss it.
void GameCtrl::DrawDebugInfo() {
  // The frame's stages as the game step, the world's render and the last GUI pass and present
  // measured them (the whole frame is the render step), into the ring of the last 16 frames.
  const double now = GetTimeSinceStart();
  // A reference to the member, not a fresh record: stages that are not assigned below, such as
  // kStageGui and kStagePresent, enter the ring with the values the member already holds.
  StageRecord& record = stageRecord;
  record.stage[kStageGameMove] = worldUpdateTime;
  record.stage[kStageAIMove] = inputCtrlTime;
  for (int n = 0; n < 4; ++n) record.stage[kStageLighting1 + n] = float(world.lightingStageSeconds[n]);
  record.stage[kStageVisibility] = float(world.stageTimings.visibility);
  record.stage[kStageWallObstruction] = float(world.wallObstructionSeconds);
  record.stage[kStageFloorHeight] = float(world.groundQuerySeconds);
  // Cleared right after being read, so that the next record counts only the time spent from here
  // on. The script total further down is handled in the same way.
  world.wallObstructionSeconds = 0.0;
  world.groundQuerySeconds = 0.0;
  record.stage[kStageFrame] = g_LastRenderStep;
  const WorldCtrl::StageTimings& world3d = world.stageTimings;
  record.stage[kStagePreDraw] = float(world3d.collection);
  record.stage[kStageSorting] = float(world3d.merge);
  record.stage[kStageFloor] = float(world3d.floor);
  record.stage[kStageShadows] = float(world3d.shadows);
  record.stage[kStageObjects] = float(world3d.passA + world3d.passB);
  record.stage[kStageSmallMap] = float(world3d.map);
  record.stage[kStageFloor2] = float(world.floorRenderTime);
  record.stage[kStageScripts] = world.scriptTimeTotal;
  world.scriptTimeTotal = 0.0f;
  world.showFloorTime = true;
  // The record is copied into the slot of the oldest frame: with 16 slots, counter values 0 and 16
  // both use slot 0. The counter moves on only after the write.
  stageRing[stageFrameCounter % kStageFrames] = record;
  ++stageFrameCounter;

  // The slowest script call: a slower one, or any after a second, takes the place of the shown
  // one, which stays for 3 s without a new measurement, and in debug mode until the next one
  // replaces it, so that a developer can read it.
  if (world.slowestScriptTime > 0.0f) {
    // With 4 ms on show, a 2 ms script is ignored during the first second and accepted after it,
    // while a 5 ms script replaces it at once. The time stamp restarts with each replacement.
    if (world.slowestScriptTime > shownScriptTime || now - shownScriptStamp > 1.0) {
      shownScriptText = world.slowestScriptText;
      shownScriptTime = world.slowestScriptTime;
      shownScriptStamp = now;
    }
    // Cleared even if the measurement was not taken over, so that the next one starts from zero
    // and an old peak is not offered again.
    world.slowestScriptTime = 0.0f;
  } else if (shownScriptTime > 0.0f && now - shownScriptStamp > 3.0 && !g_DebugMode) {
    shownScriptText = String();
    shownScriptTime = 0.0f;
  }

  // The text is rebuilt at most five times a second so that it can be read.
  if (now - lastDebugInfoTime < 0.2 && lastDebugInfoTime > 0.0) return;
  // Set only when the text is rebuilt, so skipped frames do not push the next rebuild further
  // away. A stamp of 0 means that nothing has been built yet and lets the first call through at
  // once.
  lastDebugInfoTime = now;
  RVM_GuiTextViewerScl& window = textViewers[kViewerDebugInfo];
  window.ClearText();
  // The compiler fills in these macros when it translates this source, so they tell when this file
  // was last compiled, which need not be when the program was linked.
  window.AddPrintfLine("|c0FFVersion: %s %s", __DATE__, __TIME__);
  const platform::MemoryStatus memory = platform::GetMemoryStatus();
  const uint64_t total = memory.totalPhysical;
  // The used share in percent, in whole numbers: 4 GB available of 16 GB gives 100 - 25 = 75. A
  // total of 0 would divide by zero, so the load is then taken as 0.
  const int load = total > 0 ? int(100 - memory.availablePhysical * 100 / total) : 0;
  // Adding half a megabyte before the shift rounds to the nearest one: 1.5 MB shows as 2. The 512
  // in the line for available memory does the same for kilobytes.
  window.AddPrintfLine("CPU mem total: %i MB", int((total + 0x80000) >> 20));
  window.AddPrintfLine("CPU mem used: %i kb", int(memory.processResident / 1024));
  window.AddPrintfLine("CPU mem avail: %i kb (%i %%)", int((memory.availablePhysical + 512) / 1024), 100 - load);
  if (g_Gfx) {
    window.AddPrintfLine("texture mem avail: %i MB", int(g_Gfx->GetAvailableTextureMem() >> 20));
    window.AddPrintfLine("textures in mem: %i / %i MB, loaded: %i", g_Gfx->GetManagedTextureCount(),
                         int(g_Gfx->GetTextureMemory() >> 20), g_Gfx->GetCreatedTextureCount());
    window.AddPrintfLine("meshes in mem: %i / %i KB", g_Gfx->GetMeshManager().GetCount(),
                         int(g_Gfx->GetMeshMemory() / 1024));
  }
  // The device may be null, and the sound memory then shows as 0.
  SoundDevice* sound = SoundManager::Instance()->device;
  window.AddPrintfLine("sound in mem: %i / %i MB", CountLoadedEntries(), sound ? sound->getTotalMemoryUsage() >> 20 : 0);
  // The prototype tables hold null where no model is loaded, so the filled slots are counted
  // rather than the table's size.
  auto filled = [](const auto& models) {
    return int(std::count_if(models.begin(), models.end(), [](const auto& model) { return model != nullptr; }));
  };
  window.AddPrintfLine("3dfiles loaded: %i objs, %i creatures", filled(objectPrototypes), filled(creaturePrototypes));
  window.AddPrintfLine("level: %s", currentLevelName.CStr());
  window.AddPrintfLine("level size: %ix%i", int(world.W), int(world.H));
  window.AddPrintfLine("Nr. of walls: %i", world.walls.GetCount());
  window.AddPrintfLine("Nr. of objs: %i", world.elements.GetCount());
  window.AddPrintfLine("Nr. of lights: %i", world.GetLightCount());
  window.AddPrintfLine("Nr. of creatures 0: %i", world.CountCreatures(0, false));
  window.AddPrintfLine("Nr. of creatures 1: %i", world.CountCreatures(1, false));
  window.AddPrintfLine("Nr. of effects: %i", world.effectObjects.GetCount());
  // The level view has no whole-floor texture: the floor's own textures are counted.
  const int floorTextures = int(std::count_if(world.floorTexData.begin(), world.floorTexData.end(),
                                              [](const VSD_FloorTexData& data) { return data.texture != nullptr; }));
  window.AddPrintfLine("Nr. of loaded floor tex: %i", floorTextures);
  window.AddPrintfLine("Floor size: %ix%i", int(world.W), int(world.H));
  window.AddPrintfLine("Nr. of drawn objs/walls/eff: %i/%i/%i(%i)", world.frameCounts.elements,
                       world.frameCounts.walls, world.frameCounts.effects, world.frameCounts.effectBlocks);
  window.AddPrintfLine("Play Time: %.1f", gameClock);

  // The stages: milliseconds and the share of the whole frame.
  const StageRecord average = AverageStageTimes();
  // Points into the local average, which stays unchanged until the function ends.
  const float* t = average.stage;
  const float frame = t[kStageFrame];
  // A stage of 4 ms in a frame of 16 ms gives 25. A frame time of 0 gives 0 instead of a division
  // by zero.
  auto share = [frame](float value) { return frame > 0.0f ? double(value) / double(frame) * 100.0 : 0.0; };
  window.AddPrintfLine("|c0FF-- Performance Consumption --");
  // The AI's counts since the last rebuild of the text.
  window.AddPrintfLine("KI move: %.2fms %.2f %% (nrReAss:%i, nrEnSr:%i)", double(t[kStageAIMove]) * 1000.0,
                       share(t[kStageAIMove]), int(InputCtrl::reassessmentCount), int(InputCtrl::enemySearchCount));
  InputCtrl::reassessmentCount = InputCtrl::enemySearchCount = 0;
  // The order here is the order on screen, independent of the stage numbers. The null title marks
  // the floor row, which prints two stages in one line. The lighting rows use the bare indices 3
  // to 6, so they must keep matching the four slots filled from kStageLighting1 on.
  const struct {
    const char* title;
    int stage;
  } lines[] = {{"Game move: ", kStageGameMove}, {"Lighting 1: ", 3}, {"Lighting 2: ", 4}, {"Lighting 3: ", 5},
               {"Lighting 4: ", 6}, {"Volume fog: ", kStageVolumeFog}, {"Draw volume fog: ", kStageDrawVolumeFog},
               {nullptr, kStageFloor}, {"Call Wall obtruct: ", kStageWallObstruction}, {"Draw objs: ", kStageObjects},
               {"Draw shadows: ", kStageShadows}, {"Draw small map: ", kStageSmallMap}, {"Gui: ", kStageGui},
               {"Pre-draw: ", kStagePreDraw}, {"sorting: ", kStageSorting}, {"Update visibility: ", kStageVisibility},
               {"Scripts: ", kStageScripts}, {"Gfx-Present: ", kStagePresent}, {"GetFloorHeight: ", kStageFloorHeight}};
  for (const auto& line : lines) {
    // Stage times are in seconds, so 0.004 is printed as 4.00ms.
    const float value = t[line.stage];
    if (!line.title)
      window.AddPrintfLine("Draw floor: %.2fms/%.2fms %.2f %%", double(value) * 1000.0,
                           double(t[kStageFloor2]) * 1000.0, share(value));
    else
      window.AddPrintfLine("%s%.2fms %.2f %%", line.title, double(value) * 1000.0, share(value));
  }
  // What no stage counts: the whole frame less the stages, but for the floor's second value and
  // the floor height queries, which other stages hold.
  float rest = frame;
  // The frame is skipped because the rest starts from it. With a frame of 16 ms and counted stages
  // of 13 ms, 3 ms remain. A stage added up to kStagePresent is subtracted automatically; one
  // placed after it is not.
  for (int i = 0; i <= kStagePresent; ++i)
    if (i != kStageFrame && i != kStageFloor2) rest -= t[i];
  window.AddPrintfLine("Rest: %.2fms %.2f %%", double(rest) * 1000.0, share(rest));
  window.AddPrintfLine("Nr. of light updates: %i", world.lightAreaUpdates);
  window.AddPrintfLine("|c0FF-- Visible Object List --");
  window.AddPrintfLine("poly count HW: %i", g_Gfx ? g_Gfx->GetTriangleCount() : 0);
  window.AddPrintfLine("poly count SW: %i", 0);
  window.AddPrintfLine("Draw primitive count: %i", g_Gfx ? g_Gfx->GetDrawCallCount() : 0);
  window.AddPrintfLine("nr of floor draws: %i", world.floorDrawCalls);
  for (const auto& [timingName, timing] : GetTimingStatistics())
    window.AddPrintfLine("%s: %i/%.2fms", timingName.c_str(), int(timing.count), timing.seconds * 1000.0);
  window.AddPrintfLine("|c0FF-- Camera --");
  window.AddPrintfLine("Camera pos: (%i/%i/%i)", RoundHalfAway(cameraEye.x), RoundHalfAway(cameraEye.y),
                       RoundHalfAway(cameraEye.z));
  window.AddPrintfLine("Target pos: (%i/%i)", RoundHalfAway(cameraTarget.x), RoundHalfAway(cameraTarget.y));
  // Yaw and pitch are converted from radians to degrees. The pitch is shown as its complement to
  // 90: an orbitPitch of 0.5 is about 28.6 degrees and is printed as 61.
  window.AddPrintfLine("Yaw:%i Pitch:%i Distance:%i Height:%i", RoundHalfAway(orbitYaw * 57.29578),
                       RoundHalfAway(90.0 - orbitPitch * 57.29578), RoundHalfAway(orbitDistance),
                       RoundHalfAway(orbitHeightOffset));
  window.AddPrintfLine("|c0FF-- Running Scripts --");
  window.AddPrintfLine("Nr. of script threads: %i", world.scriptThreads.CountRunningThreads());
  // Each script waiting in its thread (the panel is drawn while they wait): the name it was
  // called by, its file without the folder, and its line (the reader counts lines from 1).
  for (int i = 0; i < world.scripts.GetCount(); ++i) {
    ScriptReaderGameEngine* reader = world.scripts.GetAt(i);
    // Empty slots, readers that are not waiting and finished ones are left out, so this list can
    // be shorter than world.scripts.
    if (!reader || !reader->IsSuspended() || reader->IsFinished()) continue;
    const char* file = reader->GetCurrentFileName();
    file = file ? file : "";
    const char* base = std::max(std::strrchr(file, '/'), std::strrchr(file, '\\'));
    // The label has priority and the file name stands in when it is empty. The base pointer is on
    // the separator itself, so base + 1 starts the name: "levels/a.txt" gives "a.txt".
    const char* name = !reader->label.IsEmpty() ? reader->label.CStr() : (base ? base + 1 : file);
    window.AddPrintfLine("%s (%s,line:%i)", name, base ? base + 1 : file, reader->GetCurrentLine());
  }
  // A time of 0 means that no script is on show, either because none was measured or because the
  // last one has expired, and the section is then left out.
  if (shownScriptTime > 0.0f) {
    window.AddPrintfLine("|c0FF-- most consuming script (%.2fms) --", double(shownScriptTime) * 1000.0);
    window.AddPrintfLine("%s", shownScriptText.CStr());
  }
}
