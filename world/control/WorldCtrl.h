#pragma once
// The world of the current level: every element that lives in it (in the level view's element
// list and grid), the scripts that drive it, the queues of deferred world events, the on-screen
// and log messages, queued sounds, the spatial queries and line tests, movement with
// collision, the per-frame update and the damage entry points. There is one WorldCtrl, a
// member of the game controller; the controller calls its per-frame update every frame.
//
// Result stores shared by many callers (idScratch, collected, traceHit, moveCollider) are
// overwritten by the next operation of their kind: read them at once.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/DynaMem.h"
#include "core/Random.h"
#include "core/SearchTree.h"
#include "core/File.h"
#include "core/SmartPtr.h"
#include "core/String.h"
#include "core/ThreadContainer.h"
#include "core/Vector.h"
#include "game/data/ActionEntry.h"
#include "game/data/KI_Strategy.h"
#include "script/ScriptArgument.h"
#include "script/ScriptReader.h"
#include "world/control/CellNearIndex.h"
#include "world/control/ObjIdentifier.h"
#include "world/control/ScriptHost.h"
#include "world/control/ScriptReaderGameEngine.h"
#include "world/control/SoundData.h"
#include "world/control/SoundIDData.h"
#include "world/control/WorldEvent.h"
#include "world/objects/EffectObj.h"
#include "world/objects/VSD_WallIntern.h"
#include "world/objects/WorldElem.h"
#include "world/view/VSD_Viewer.h"
#include "engine/effects/RVM_GfxGlow.h"
#include "engine/effects/VisualEffectSystem.h"
#include "engine/gfx/RVM_Surface.h"
#include "engine/gfx/RVM_Texture.h"
#include "engine/gfx/RVM_VertexList.h"
#include "engine/scene/RVM_3dScene.h"
#include "engine/scene/RVM_InteractiveScene.h"
#include "engine/scene/RVM_Mesh.h"
#include "engine/scene/RVM_Target3dObject.h"

class GameCtrl;
class RVM_3dScene;
class RVM_Gfx;
class DamageValues;
class ElementCriteriaValidator;
class ElementCriteriaValidatorBase;
class CreatureObj;
class Projectile;
class EventObj;
class ItemObj;

// A line of the message log.
struct LogMessageData {
  wString text;
  float remaining = 0.0f;  // seconds until the entry is deleted
};
// An on-screen text message; only the oldest counts down.
struct TextMessage {
  wString shown;      // the resolved text
  wString givenText;  // the caller's text, to recognise repeats
  float seconds = 0.0f;
  int32_t serial = 0;
};
class RVM_Texture;
struct ItemReceivedData {
  RVM_Texture* image = nullptr;  // not owned
  float remaining = 0.0f;
};
// A hit-list record of the sight and sector queries, sorted by value.
struct HitListRecord {
  WorldElemBase* element = nullptr;
  float value = 0.0f;
  float extra = 0.0f;
};

// The game's setting whether the message log is shown; WorldCtrl::SetShowLogMessages copies it.
inline uint8_t g_ShowLogMessages = 1;

class WorldCtrl : public VSD_Viewer {
 public:
  static constexpr int kGridCellSize = 512;
  static constexpr int kObjectCapacity = 16384;
  static constexpr int kIdScratchSize = 8192;
  static constexpr int kCollectCapacity = 256;
  static constexpr int kScriptObjectCount = 256;
  // The sub-step length and step-up height of moves, and the sub-step limit.
  static constexpr float kSubStepLength = 16.0f;
  // TraceLine flags.
  enum TraceFlags : int {
    kTraceWalls = 1,
    kTraceElements = 2,
    kTraceOpaqueOnly = 4,
    kTraceCreatures = 8,
    kTraceNonCreatures = 0x10,
    kTraceSight = 0x20,
    kTraceSkipReachThrough = 0x40,
    kTraceActForceWalls = 0x80,
  };

  WorldCtrl();
  WorldCtrl(const WorldCtrl&) = delete;
  WorldCtrl& operator=(const WorldCtrl&) = delete;
  ~WorldCtrl() override;

  WorldCtrl* GetWorldCtrl() override { return this; }
  void SetElementRenderStates() override {}

 protected:
  void ReportLoadProgress(int percent) override;
  // The controller loads the level's world-object and wall configurations.
  void OnLevelFileRead() override;
  void OnWallAdded(int id) override;
  // The controller's shader entry of that name, without a message when there is none.
  ShaderParamSet* LookupShader(const char* name) override;

 public:

  // --- construction, clean-up, level ---
  // Releases the level contents and the work buffers; safe to call more than once.
  void Free();
  // Deletes every element of the object list and empties the grid cells' object lists.
  void DeleteAllObjects();
  // The world part of the controller's clear-world operation.
  void ResetLevelState();
  // The world part of savegames and level state files, at the file's position. The flags go
  // to every element's save test; the reader expects a world without elements or lights.
  void SaveLevelToSaveGame(File& file, bool saveGame, bool second);
  void LoadLevelFromSaveGame(File& file, bool keepWalls, bool wallFlag);
  // The oldest world part the reader accepts.
  static constexpr uint16_t kOldestWorldPartVersion = 235;
  // An empty element of a savegame kind: index = the element kind - 2 (0 a new light of the
  // light list, 1 rejected with the error naming the kind, 2 creature, 3 projectile, 4 item,
  // 5 a new wall of the wall list, 6 event, 7 effect; 8 the generic element, which the world
  // part saves too). Creatures, projectiles, items, events and generic elements are
  // registered in the world. Null after the error for any other index, and for an effect in
  // the server build, which has none.
  WorldElemGridBase* NewObjectFromSavegameFile(int kind, int index);
  // The element of a savegame element kind (4 creature, 5 projectile, 6 item, 8 event, 10
  // generic) from the factory above.
  WorldElem* NewElementFromSavegameFile(int kind);
  // The settings of an item's wall box (already scaled by the item's scale).
  struct WallBoxSettings {
    float opacity = 0.0f;
    bool solid = true, canSeeThrough = true, canReachThrough = false, blocksActForce = true,
         blocksVisibility = false;
    int32_t semiPermeable = 1;
    int32_t effBy = -1;  // the contact filter, ignored when negative
    float height = 0.0f;
    float width = 0.0f, depth = 0.0f;
    Vec2 centre;  // relative to the item
  };
  // Four walls without mesh around the box, carried by the item (an item whose box walls
  // cannot all be added keeps those that were).
  void AddWallBox(ItemObj* item, const WallBoxSettings& box);
  // Sets the element's inactive and always-updated bytes and keeps it in alwaysUpdated.
  void AddAlwaysUpdated(WorldElem* element);
  // Drops the pending events that resume a script.
  void RemoveReenterEvents();
  // The debug listing of every element ("objIDs.txt", "objIDs_server.txt" on the server).
  void WriteObjIDs();
  void ClearMessages();
  // Stops the last instance of every definition played as ambient and every loop channel.
  void StopAllSounds();
  // StopAllSounds, the device unloads every sound and the controller's music channels forget
  // their pieces (the world is freed).
  void UnloadAllSounds();

  // --- drawing (the client's; the dedicated server never calls these) ---
  // Draws the world once per frame (game modes 0 to 2), unless the game is frozen and force
  // is false; the controller's level render calls it inside the device scene.
  void Render(bool force);
  // The view rectangle of the controller, the projection and the camera's view matrix.
  void SetupView();
  // Scene objects with an EnvironmentObject value: 1 and 2 drawn at once before the floor
  // (1 with the far plane 15 times as far), 3 put into the element draw list.
  void DrawEnvironmentObjects();
  // The element, effect and merged draw lists of one frame (walls come in through the
  // element list). A pass draws the merged entries of its range of draw groups.
  void CollectVisibleElements();
  void AddElementToDrawList(WorldElem* element);
  // The element's looping sounds for this frame, once it has been seen: its ambient sound
  // (varied by its random tag) and, while it moves, its moving sound, at its opacity.
  void RequestElementLoopSounds(WorldElem& element);
  void CollectVisibleEffects();
  void AddEffectToDrawList(EffectObj* effect);
  void PrepareWallDrawList();
  void MergeDrawLists();
  void DrawListPass(bool first);
  void DrawListSlice(int16_t lo, int16_t hi);
  void FlushEffectBlock();
  // The colour that lights an effect: white, the floor's light at the effect, or its own.
  uint32_t EffectLightColor(const EffectObj& effect) const;
  // The device resources of the world: the level view's, the glow textures, the shadow
  // target, patch mesh and staging surface, the effect definitions, the screen quad.
  void InitGraphics();
  // The default-pool resources again after a device reset.
  void RecreateGraphics();
  // One camera-facing additive quad of glow texture 1 or 2 (index 0 is the shadow target),
  // pulled towards the camera by offset; an index above 2 draws nothing.
  void DrawGlowBillboard(int index, const Vec3& position, float size, uint32_t& colour, float offset);
  // Bakes the silhouette of a static object's scene, seen along the shadow direction (zero:
  // straight from above), into the destination texture's top-left region of at most the
  // shadow texture's size; the 3D-object loader's shadow textures.
  void RenderObjectToTexture(RVM_Texture* destination, RVM_3dScene* scene, int blur, float dirX, float dirY,
                             float dirZ, float sizeX, float sizeY);
  // The outline glow of a highlighted object before its model is drawn: kinds 1 to 3 only
  // where their "UseHighlightShader0/1/2" option allows; the shader path first (with
  // "UseHighlightShader"), the glow path when it draws nothing.
  void DrawObjectHighlight(int kind, RVM_3dScene* scene);
  // The silhouette into the screen buffer and the highlight shader of the kind (at most 4)
  // over its screen rectangle; false without that shader.
  bool DrawShaderHighlight(int kind, RVM_3dScene* scene);
  // The silhouette into the highlight glow's target, blurred and added over the object in
  // "HighlightGlowColor".
  void DrawGlowHighlight(RVM_3dScene* scene);
  void DrawSkinnedMeshHighlight(RVM_Mesh* mesh, const RVM_Matrix& matrix);
  // The game's shared mesh shader (its fixed-function shader, which draws the meshes when it
  // is in use) records the technique and uses it when it has it: 0 draws normally, 1 a flat
  // highlight, 2 a flat silhouette. Without the shader nothing happens.
  void SelectMeshShaderTechnique(int index);
  // The shared mesh shader's technique count, 0 without one.
  int GetMeshShaderTechniqueCount() const;
  // The highlight glow, initialised at "HighlightGlowTexSize" on first use; null without a
  // device.
  RVM_GfxGlow* GetHighlightGlow();
  // The draw group ranges of the two passes: A before the floor, B after it.
  static constexpr int16_t kPassALow = -32768, kPassAHigh = -100, kPassBLow = -99, kPassBHigh = 32767;
  DynaMemSort<DrawListData, 512, 1> elementDrawList;
  DynaMemSort<DrawListData, 2048, 1> effectDrawList;
  DynaPtrList<DrawListData*, 2048, 1> mergedDrawList;
  // The effect entries of the merged list waiting to be drawn together, with their draw
  // opacity and light colour.
  struct EffectBlockEntry {
    EffectObj* effect = nullptr;
    float opacity = 0.0f;
    uint32_t color = 0xffffffffu;
  };
  std::vector<EffectBlockEntry> effectBlock;
  // Debug switches of the controller: no element passes, light markers and element circles,
  // no walls.
  bool elementsOff = false, debugDisplay = false, wallsOff = false;
  bool objectsVisible = true;
  // The world's own scene, drawn around the camera eye as a backdrop while it holds objects.
  RVM_3dScene scene;
  // The floor texture window follows the camera: the hero with cameraOnHero, else the
  // look-at point.
  int32_t cameraFollow = 0;
  uint8_t cameraOnHero = 0;
  void SetCameraFollow(int32_t value) { cameraFollow = value; }
  // Moves the level view's floor texture window to what the camera follows.
  void UpdateFloorTextureWindow();
  // The accumulated camera heading change handed to the effects, and the last heading.
  float effectRollAngle = 0.0f, previousCameraHeading = 0.0f;
  // Seconds of the stages of the last frame.
  struct StageTimings {
    double visibility = 0, collection = 0, merge = 0, floor = 0, passA = 0, passB = 0, shadows = 0, effects = 0,
           map = 0;
  } stageTimings;
  // What the last frame drew: elements, walls and effects handed to their draw.
  struct FrameCounts {
    int32_t elements = 0, walls = 0, effects = 0, effectBlocks = 0, effectDrawCalls = 0;
  } frameCounts;
  // Graphics resources: the glow textures (slot 0 the shadow target) with their pivots, the
  // shadow patch mesh, the staging surface of baked shadows and the screen quad.
  std::unique_ptr<RVM_Texture> glowTextures[3];
  // The highlight glow (a small render target the highlighted object is blurred in).
  RVM_GfxGlow glow;
  // The shadow blur: the shadows are drawn into its source texture and projected from its
  // destination once blurred ("BlurShadows" above 0); not made otherwise.
  RVM_GfxGlow shadowBlur;
  Vec2 glowPivots[3];
  std::unique_ptr<RVM_MeshBase> shadowMesh;
  std::unique_ptr<RVM_Surface> objectRenderSurface;
  std::unique_ptr<RVM_VertexList> screenQuad;
  int32_t renderFrameCounter = 0;
  // Resets the world's part of the game state before a new game: its messages, corner images
  // and pending world events, the running scene's script, the silent-creation count, the
  // music choice and every sound.
  void ResetTransientState();
  // In the in-game view, the image of the first received-item notice in the bottom-right
  // corner, fading out over its last half second.
  void DrawCornerImage();
  // The running log of messages at the bottom right of the screen in the in-game view (the
  // last six lines, the newest uppermost, each sliding out over its last 0.4 s), drawn over
  // the scene while the interface is shown.
  void DrawMessageOverlay();
  // Where the log's lines stand: for each of the last six lines (oldest first), its index in
  // the log and its y, or -1 while it slides out unprinted.
  struct LogLayout {
    int count = 0;
    int index[6] = {};
    int y[6] = {};
    int backgroundTop = 0;  // the top of the log's background, which rises with the lines
    int textTop = 0;        // where the uppermost line's text begins
  };
  LogLayout LayOutLogLines(int screenHeight) const;
  // The log area's right margin (its left edge stands this far left of the screen's right
  // edge) and bottom margin, in pixels.
  float logPosition[2] = {392.0f, 6.0f};

  // --- random numbers and small state ---
  void SetRandomSeed(int32_t seed);
  // The next 31-bit draw of the world generator.
  int32_t NextRandom();
  // The next draw scaled to [0, 1).
  float NextRandomFloat();
  void BeginSilentCreation() { ++silentCreation; }
  int EndSilentCreation() {
    if (silentCreation > 0) --silentCreation;
    return silentCreation;
  }
  void SetCaption(const String& text, float seconds) {
    captionText = text;
    captionTime = captionDuration = seconds;
  }
  float GetCaptionTime() const { return captionTime; }
  float GetCaptionDuration() const { return captionDuration; }
  wString GetLevelTitle() const { return levelTitle; }
  void ClearReceivedItems() { receivedItems.Clear(); }
  void SetShowLogMessages() { showLogMessages = g_ShowLogMessages; }
  // The record of a child-effect or trail emission found by the effect update, carried out
  // after the walk over the effects: the effect, the emission's time offset and the effect's
  // ground height and ground flags.
  struct EffectSpawnRecord {
    EffectObj* effect = nullptr;
    double timeOffset = 0.0;
    float groundHeight = 0.0f;
    uint8_t groundFlags = 0;
  };
  // Gives the spawn buffer room for n records (the frame's further spawns are dropped).
  void SetEffectSpawnCapacity(int n);
  // The visual-effect definition of that name, null when none.
  VisualEffect* FindEffectDefinition(const char* name) { return name ? effectSystem.FindEffect(name) : nullptr; }
  // The game clock (0 without a controller).
  double GetGameTime() const;
  // The graphics world-time: the game clock (real time in game mode 3) modulo 40,000 s.
  static double GetWorldTime();
  // Flag 0: the current language folder; 1: the language folder of file paths.
  const String& GetLangDir(int flag) const { return flag == 1 ? languageFileDir : languageDir; }
  // Adds a sound definition under its name: false, with a warning, when the name exists
  // already (the first definition stays).
  bool AddSoundDefinition(const char* name, const SoundData& sound);

  // --- the element grid (cells of the level view) ---
  bool IsCellInGrid(int column, int row) const {
    return column >= 0 && row >= 0 && column < cellsAcross && row < cellsDown;
  }
  // Files the element into the cell's list of its kind (lights, walls, effects, others);
  // a cell outside the grid leaves it in none.
  void FileInGridCell(WorldElemGridBase* element, int column, int row);
  void RemoveFromGridCell(WorldElemGridBase* element);
  // Puts a filed element into its cell's list of floor elements or takes it out, as it is one
  // others may stand on or not (after its floor kind changed).
  void UpdateFloorFiling(WorldElemGridBase* element);
  // An element deleted outside DelObj leaves its slot of the object list.
  void ForgetElement(WorldElem* element);
  // Sets up an empty element grid of that many cells (a level without a level file).
  void ResetElementGrid(int across, int down);
  bool IsCellActive(int column, int row) const {
    return IsCellInGrid(column, row) && cellActiveFlags[size_t(column) + size_t(row) * size_t(cellsAcross)] != 0;
  }
  void ClearActiveCells();
  // Marks the cells within the active radius around (x, y); SetActiveArea clears the others
  // first, AddActiveArea keeps them (several centres, as the server has one per player).
  void SetActiveArea(float px, float py);
  void AddActiveArea(float px, float py);
  // All cells active (levels that are updated everywhere, tests).
  void ActivateAllCells();
  int GetActiveRadius2() const;
  int GetActiveRadius3() const;
  // Whether the cell lies in the map within GetActiveRadius2 (GetActiveRadius3 when wide) of
  // the view centre's cell on both axes.
  bool IsCellNearView(int column, int row, bool wide = false) const;
  bool IsInActiveCell(const WorldElemGridBase* element) const;
  // The points the active area was marked around since it was last cleared (none after
  // ActivateAllCells): the server's player characters, the camera's point.
  const std::vector<Vec2>& GetActiveAreaCentres() const { return activeAreaCentres; }

  // --- registry ---
  int AddObj(WorldElem* element, int clockMode, bool runInit);
  int AddObjIfInActiveArea(WorldElem* element);
  void DelObj(int id, bool deleteChildren);
  void RemoveObj(int id, bool keepController);
  // Registers a copy of the wall in the level view's wall list and the grid (neither split
  // nor entered into the direction graph); returns its id.
  int AddWall(VSD_WallIntern* wall) { return VSD_Viewer::AddWall(*wall, 0, 0); }
  using VSD_Viewer::AddWall;
  void DelWall(int id);
  // Copies the filled light into the light list, links it to the world, draws its flicker
  // phase, stamps its creation time, computes its intensity and files it in its grid cell;
  // the light id, or -1 ("Light buffer full", "Light grid buffer full!").
  int AddLight(const VSD_LightSource& source);
  // The first light whose configuration name equals name without regard to case; a null or
  // empty name finds the first light without a name; null when none.
  VSD_LightIntern* FindLightByName(const char* name);
  // Deletes the effect of the effect list ("Invalid effect id in DelEffect: %i" for none).
  void DelEffect(int id);
  static void DeleteElement(WorldElem* element) { delete element; }
  bool IsObj(int id) const { return elements.GetSlot(id) != nullptr; }
  bool IsWall(int id) const { return walls.GetSlot(id) != nullptr; }
  WorldElem* GetObj(int id);
  WorldElem* GetObjSafe(int id, const char* name, bool warn);
  // Light, wall or object named by an element handle.
  WorldElemBase* GetObjSafeByHandle(int32_t handle);
  WorldElem* GetScriptObj(int id, bool report);
  VSD_WallIntern* GetScriptWall(int id);
  // The light of that id; the script error "Invalid light: %i" for none.
  VSD_LightIntern* GetScriptLight(int id);
  bool MoveLightToID(int from, int to);
  // The nearest light within 300 units but the hero's own light ("__MainCharLight__").
  VSD_LightIntern* FindNearestLight(float px, float py);
  // A new event object of the controller's class at the point, registered in the world.
  WorldElem* AddEventObjAt(Vec2 point);
  // Makes the named world object silently and deletes it again, so that its definition's
  // resources are loaded and cached; a wall, light or effect stays in the world.
  void PreloadObject(const char* name);
  // Deletes the cached score-script reader of every strategy entry.
  void FreeStrategyScripts();
  // The level view's server build: the world of the dedicated server.
  bool IsServerBuild() const override;
  WorldElem* GetObjByIdentifier(const ObjIdentifier& identifier);
  WorldElemBase* GetObjByTypedIdentifier(const TypedObjIdentifier& identifier);
  static ObjIdentifier MakeObjIdentifier(const WorldElemGridBase* element);
  static TypedObjIdentifier MakeTypedObjIdentifier(const WorldElemGridBase* element);
  bool MoveObjToID(bool report, int from, int to);
  int MoveObjToFreeID(int id);
  bool MoveWallToID(int from, int to);
  int MoveWallToFreeID(int id);
  WorldElem* FindObjByName(const char* name, int* next);
  // The first element (by id) whose worldID equals the text without regard to case; "Hero"
  // names the main character. Null when none does or for a null text.
  WorldElem* FindObjByWorldID(const char* worldId);
  int FindObjByDisplayName(const char* pattern, int n, bool exact);
  VSD_WallIntern* FindWallByName(const char* name);
  // The first wall (light) whose worldID equals the text without regard to case; null when
  // none does or for a null text.
  VSD_WallIntern* FindWallByWorldID(const char* worldId);
  VSD_LightIntern* FindLightByWorldID(const char* worldId);
  int GetObjIdsOfParty(int party);
  int CountCreatures(int party, bool livingOnly);
  // The creatures of that party (any party, negative ones included), or of every party when
  // none is given.
  int CountCreaturesOfParty(std::optional<int> party, bool livingOnly);
  WorldElem* FindNearestCreatureOrItem(float px, float py);
  void SetObjFade(WorldElemGridBase* element, float seconds, bool thenDelete);
  void FadeInObj(WorldElemGridBase* element, float seconds, bool fromTransparent);

  // --- scripts ---
  // The game's answer to the names scripts call, read and write without defining them; none
  // leaves world control to its own road (global scripts, the controller's game functions and
  // the obj array). Not owned.
  void SetScriptHost(ScriptHost* host) { scriptHost = host; }
  ScriptHost* GetScriptHost() const { return scriptHost; }
  void InitScriptReader(ScriptReader& reader);
  // Runs a script (a name ending in ".txt", ".c" or ".cpp" is a file, other text inline); a
  // leading "@" gives the call flags 1 when none are given.
  void CallScript(const char* name, WorldElem* caller, int raiseErrors, int setCallerObject, const char* label,
                  int threaded, uint8_t callFlags);
  void ExecuteScript(int index, int raiseErrors, uint8_t threaded);
  // Queues a script call (world event 8) after delay seconds. A name of 255 characters or more
  // is reported and dropped.
  // Whether the script name or text fits a queued call (254 characters at the most). A longer
  // one is "Inline scripts may not be longer than 254 characters": raised (ending the running
  // script) with raise set, else reported.
  bool CheckInlineScriptLength(const char* name, bool raise);
  void RunInlineScript(const char* name, WorldElem* caller, float delay, int setCallerObject, const char* label,
                       uint8_t callFlags, int32_t objectReference1 = -2);
  // Queues the resumption of a waiting script (world event 9).
  void ReenterScript(int index);
  // Called by every reenter function before it waits.
  void CheckReenterAllowed();
  // A waiting script whose awaited answer will not come is ended (a script that does not
  // wait is left alone).
  void EndWaitingScript(int index);
  // Whether a resumption of that script is queued.
  bool IsResumeQueued(int index) const;
  int GetCurScript() const;
  bool AnyScriptActive() const;
  bool CallGlobalScriptFunction(const char* name, ScriptArgument* arguments, int count, ScriptArgument& result);
  // The end of an interactive scene's script side: the scene's script says "OnExit" (reenter
  // functions refused meanwhile), then the script that started the scene (sceneScript) is
  // resumed, and no scene script is recorded any more.
  void EndSceneScript();
  // --- the interactive scene ---
  // Starts the scene file as the world's interactive scene: the loaded one again from its
  // start when it has that name (any case) outside debug mode, else loaded anew. With
  // asScriptCall the running script waits for the scene's end (a reenter function).
  void LoadInteractiveScene(const char* name, bool asScriptCall);
  // In game mode 2 only: the scene's frame in its window; a scene that asks to end hands the
  // game back to normal play through the controller.
  void UpdateInteractiveSceneView(float dt);
  // The scene drawn into its window over the world (game mode 2).
  void DrawInteractiveSceneView();
  // The viewport becomes the scene window's rectangle; the GUI's cursor is the scene's.
  void SetInteractiveSceneViewport();
  RVM_InteractiveScene_KX& GetInteractiveScene() { return *interactiveScene; }
  // Loads the script file, runs its top level once and calls its function of that name
  // (without arguments) to its end, with the element as script object 0. False when the file
  // is refused or does not load, or defines no such function; result then stays void.
  bool CallScriptFileFunction(const char* file, const char* function, WorldElem* element, ScriptArgument& result);
  void RemoveLastReenterEvent();
  void ResetScripts();
  void LoadGlobalScripts(const char* const* files, int count);
  const ScriptArgument& GetScriptReturnValue() const { return scriptReturnValue; }
  // The id of the object whose script runs (obj[0] of the running script), -1 when none.
  int32_t GetRunningScriptObjectId() const;
  // The call flags of the running script, 255 when none runs.
  uint8_t GetRunningScriptFlags() const;
  ScriptReaderGameEngine* GetRunningScriptReader() const;
  int32_t GetScriptObject(int index) const;
  void SetScriptObject(int index, int32_t value);
  int GetScriptCount() const { return scripts.GetCount(); }
  // Script errors of game functions: "Script '%s' line %i error: %s", raised.
  void ScriptError(const char* format, ...) BRASK_PRINTF(2, 3);
  // Runs a loaded reader on this thread as the running script; an error it raises ends that
  // script with its report, not the caller.
  ScriptArgument RunScriptReader(ScriptReaderGameEngine& reader);
  // Reports a problem that must not end the game (title "WorldCtrl Error").
  void ReportError(const String& message);
  // Logs "title: message, level:<level>;heropos:x,y" and lists the message on screen.
  void ReportGameError(const char* title, const String& message);

  // --- world events ---
  // Copies the event into the queue (the deferred queue while the queue is walked).
  void AddEvent(const WorldEvent& event);
  int ProcessWorldEventQueue();
  // A script's music: "musicFight", "musicBoss" and "musicDefault" name the level's tracks;
  // the track is forced until a call with an empty name gives the choice back.
  void PlayMusic(const char* name, float start);
  // The music choice, every world update: the default track, the fight track while creatures
  // attack the hero or its summoned creatures, or the boss track; checked at intervals (a dt
  // of 9e9 checks at once).
  void UpdateMusic(float dt);
  // Starts the music of situation 0 (default), 1 (fight) or 2 (boss) through the controller,
  // unless that situation holds already and force is clear.
  void SelectMusic(int situation, bool force);
  // Seconds of the process clock for the default track's played time (tests set ownMusicClock).
  double GetMusicClock() const;
  double ownMusicClock = -1.0;
  // A video event: a story video is unlocked, then the video plays while the controller
  // allows videos, resumed from where it stopped until it has ended.
  void PlayVideoEvent(const char* name, bool fit);
  // The music situation: 0 default, 1 fight, 2 boss; 3 after a game-state reset and 4 after a
  // forced track, so that the next choice plays.
  int32_t musicSituation = 0;
  // The last fight state (0 or 1, 4 after a reset), when the default track started and
  // how long it has played in all, the countdown until a non-looping default track plays
  // again, and the time since the last check.
  int32_t musicState = 0;
  double musicTrackStart = -1.0;
  double musicTrackPosition = 0.0;
  float musicRepeatCountdown = 0.0f;
  float musicCheckTimer = 0.0f;
  bool ProcessWorldEvents(int& result, WorldEvent& event);
  void ClearWorldEvents();

  // --- the level countdown (its values are the controller's; nothing without one) ---
  // Starts it: the seconds, and the script run once when they have passed.
  void StartCountDown(float seconds, const char* script);
  // Counts it down by the world step; at its end it stops and runs its script.
  void UpdateCountDown(float dt);

  // --- messages ---
  void AddLogMessage(const wString& text, float seconds, bool unique);
  void AddTextMessage(float seconds, const wString& text);
  void ShowMessage(float seconds, const char16_t* format, ...);
  void UpdateTextMessages(float renderFrameTime);
  // Plays a sound definition (or a ".wav" or ".ogg" file) heard from that distance; the
  // instance started, id -1 when none. Ambient sounds take the ambient-music volume.
  SoundIDData PlaySound(const char* name, float distance, bool ambient, bool alternatives);
  // Plays a definition at a map position, heard from the listener's distance to it.
  void PlaySoundAt(WorldElem* element, const char* name, int key, float px, float py);
  // Tied sounds: instances that follow an element, their volume and pan renewed every
  // rendered frame; an entry whose element or instance has gone is dropped.
  DynaMem<SoundIDData, 64, 1> objectSounds;
  void UpdateTiedSounds();
  // Starts the fade-out (2 per second) of the element's tied sounds under the key (-1: any).
  void StopObjSounds(WorldElem* element, int key);
  // Every world update: drops entries without element or instance, fades out the stopping
  // ones and stops them once silent.
  void FadeTiedSounds(float dt);
  // Around videos and while the game is paused.
  void PauseTiedSounds();
  void ResumeTiedSounds();
  // Every world update: the level's random sounds, each at a random time of its period.
  void PlayRandomLevelSounds(float dt);
  // The speech channel: one line at a time. PlaySpeech stops the line before and answers the
  // new line's length in seconds, 0 when its file does not load.
  static constexpr const char* kSpeechChannel = "__speechwav__";
  float PlaySpeech(const char* file);
  void StopSpeech();
  void SetSpeechVolume(float volume);
  int GetSpeechSoundId() const { return speechSoundId; }
  int32_t speechSoundId = -1;
  // Every definition may play again at once.
  void ResetSoundTimers();
  // Looping ambient sounds asked for in the current frame: the requests are cleared at the
  // frame's start, made while the elements are collected, and UpdateSoundFades then starts,
  // fades and stops the definitions' loop channels.
  void ClearLoopSoundRequests();
  void RequestLoopSound(const char* name, float volume, int variant, float startPosition, float px, float py);
  void UpdateSoundFades();
  // The pan of a world point as the device takes it: its offset across the view, measured
  // against the camera's right vector.
  float GetSoundPan(float px, float py, float pz) const;
  // The distance of a map point from the camera's look-at point less 150, not below 0.
  float GetDistanceFromListener(Vec2 point) const;
  // The fall-off factor of a sound at that distance for its audible radius.
  float GetDistanceFactor(float distance, float radius) const;
  struct SoundVolumes {
    float audio = 1.0f, effects = 1.0f, ambient = 1.0f, speech = 1.0f, fallOff = 1.0f;
  };
  // The controller's volume settings (all 1 without a controller).
  SoundVolumes GetSoundVolumes() const;
  // Without a controller (tests) the speech volume lives here.
  float ownSpeechVolume = 1.0f;
  // A sound file's path with "LANG\" replaced by the language folder; empty, with the warning
  // "Sound file refused: '%s'", for a path that leaves the data folder.
  String ResolveSoundFile(const char* name);
  // Sound events are written to the message log.
  uint8_t soundLog = 0;
  // A request to play a named sound, at a position or for an element (world event 12).
  void QueueSoundEvent(const char* soundName, int value, WorldElem* element = nullptr, float px = 0.0f,
                       float py = 0.0f, bool hasPosition = false);

  // --- spatial queries ---
  int GetNearestObjectWithMass(float radius, float px, float py);
  // The name matches equal (exact) or as the start of the configuration id, ignoring case.
  int GetNearestObjectWithCfgID(float radius, const char* name, bool edge, float px, float py, bool exact = true);
  int GetNearestCreature(float radius, float px, float py, int party);
  // The living, active creatures within three cells of the element and nearer than 1500 units
  // whose enemy it is and that are hostile to it (with fightMusicOnly only those that cause
  // fight music), into the id buffer; firstOnly stops at the first. Answers the count.
  int GetAllCreaturesAttacking(WorldElem* element, bool firstOnly, bool fightMusicOnly);
  int GetAllObjectsWithinRadius(Vec2 position, float radius, const char* pattern, bool exact);
  int GetAllObjectsWithCfgID(const char* pattern, bool exact);
  int GetAllObjectsWithWorldID(const char* pattern, bool exact);
  int GetAllWallsWithWorldID(const char* pattern, bool exact);
  int GetAllWallsWithinRadius(float radius, const char* pattern, bool exact, float px, float py);
  int GetAllLightsWithWorldID(const char* pattern, bool exact);
  // Every element (no wall, effect or typeless element) whose reach comes within radius of
  // (x, y) and that the validator (when given) accepts, into out; their number.
  int CollectValidElementsInRadius(std::vector<WorldElem*>& out, float radius, ElementCriteriaValidatorBase* validator,
                                   float px, float py);
  // The unit vector from the camera's eye to its look-at point (unchanged when they meet).
  Vec3 GetViewDirection() const;
  // The fade of what lies near the edge of the view around centre: 1 inside, falling to 0
  // over the last two tiles before the visible range (1.5 tiles short of it), widened by
  // the element's visual radius.
  float GetViewEdgeFade(Vec2 point, float visualRadius, Vec2 centre) const;
  // How far b lies off a's facing, in [0, pi].
  static float GetAngleToElement(WorldElem* a, WorldElem* b);
  int GetAllObjectsInLine(float x0, float y0, float x1, float y1);
  int FindNthObjectWithCfgID(const char* name, int n);
  // Appends the elements within the view radius around the camera's point, nearest to the
  // camera first.
  void GetAllObjectsOnScreen(DynaPtrList<WorldElem*, 4, 1>& out, ElementCriteriaValidator* validator);
  int CollectVisibleCreatures(WorldElem* element, float radius, int relation);
  void AddToHitList(const HitListRecord& record);
  void SortHitList(int first, int last);
  static bool NameMatches(const char* pattern, const String& name, bool exact);
  const int32_t* GetIdScratch() const { return idScratch; }
  // The scripts' objList: the same 8192 ids, written by scripts too.
  int32_t* GetObjList() { return idScratch; }
  int GetCollectedCount() const { return collectedCount; }
  const HitListRecord& GetCollected(int n) const { return collected[n]; }

  // --- line and circle tests ---
  int TraceLine(WorldElemBase* ignoreA, float* hitPoint, int flags, int shotRules, WorldElemBase* ignoreB, int level,
                float minHeight, float x0, float y0, float x1, float y1);
  // Ranks the elements (and walls with a parent, or usable walls with includeUsableWalls)
  // inside the sector from (x, y) along (dx, dy), of reach |(dx, dy)| and that half-angle, into
  // the hit list {element, value, absolute angle to its nearest edge}, best (smallest) first.
  int RankInSector(float halfAngle, bool includeUsableWalls, float innerFactor, int shotRules, WorldElem* source,
                   float px, float py, float dx, float dy);
  int CanSee(WorldElem* viewer, WorldElem* target);
  int HasLineBetween(WorldElem* a, WorldElem* b, int flags);
  // The ground at the point: the floor, or the top of a walkable element there (timed while
  // the profiler is on).
  float GetGroundHeight(WorldElem** floorObject, float px, float py);
  float QueryGroundHeight(WorldElem** floorObject, float px, float py);
  // The level's floor height (0 outside a loaded floor).
  float FloorHeightAt(float px, float py) const;
  WorldElemBase* GetTraceHit() const { return traceHit; }

  // --- movement ---
  int MoveBy(WorldElem* element, float dt, int slideMode, const Vec2* wantedPoint, WorldElem* target, bool probeOnly,
             float dx, float dy);
  int MoveStep(WorldElem* target, WorldElem* element, Vec2& out, float dt, int slideMode, int depth, float x0, float y0,
               float x1, float y1, double time);
  int SweepStep(WorldElem* element, Vec2& out, float dt, int slideMode, int depth, float x0, float y0, float x1,
                float y1, double time);
  int ResolveMoveCollision(WorldElem* element, Vec2& out, float dt, int slideMode, int depth, float x0, float y0,
                           float dx, float dy, double time);
  // The grid cell of a coordinate, held within +-1e9 for far-away or broken values: for the
  // queries trunc((v + 256) / 512), for sweeps and line tests trunc(v / 512).
  static int QueryCell(float v);
  static int SweepCell(float v);
  bool IsFloorObjectNear(float radius, float px, float py);
  static bool WallTouchesCircle(const VSD_WallIntern* wall, float radius, int& side, float px, float py);
  static bool OnDifferentLevels(WorldElemGridBase* a, WorldElemGridBase* b, float maxHeightDifference);
  WorldElemBase* GetMoveCollider() const { return moveCollider.Get(); }
  // The finer index of crowded grid cells: the slots of the cell's element list, ascending,
  // whose element may lie within radius (plus its size) of centre. False: walk the whole list.
  bool NearElementSlots(int cx, int cy, Vec2 centre, float radius, std::vector<int32_t>& slots);
  // A slot list for one walk of the index's answers, the world's own, given back at its end.
  class NearSlotList {
   public:
    explicit NearSlotList(WorldCtrl& owner) : world(owner) {
      if (world.nearSlotLists.size() <= size_t(world.nearSlotDepth))
        world.nearSlotLists.push_back(std::make_unique<std::vector<int32_t>>());
      slots = world.nearSlotLists[size_t(world.nearSlotDepth)].get();
      ++world.nearSlotDepth;
    }
    ~NearSlotList() { --world.nearSlotDepth; }
    NearSlotList(const NearSlotList&) = delete;
    NearSlotList& operator=(const NearSlotList&) = delete;
    std::vector<int32_t>* slots;

   private:
    WorldCtrl& world;
  };
  // Every position an element of the grid takes, and its size changes, for that index.
  void NoteElementMoved(const WorldElemGridBase* element, Vec2 position) {
    ++gridChanges;
    nearIndex.NoteMoved(element, position);
  }
  void NoteElementResized(const WorldElemGridBase* element) {
    ++gridChanges;
    nearIndex.NoteResized(element);
  }

  // --- motion, turning and pushes ---
  int UpdateMovement(WorldElem* element, Vec2& out, float dt, int depth);
  // The path branch of UpdateMovement: one step to the path's point at the path time, which
  // advances when the step is free (stopping at the goto time while the element goes to it).
  int UpdatePathMotion(WorldElem* element, Vec2& out, float dt, int depth);
  int TurnBy(WorldElem* element, float angle);
  int RotateStep(WorldElem* element, float delta);
  void SetAngleChecked(WorldElem* element, float angle);
  int TurnTowardsAngle(WorldElem* element, float angle, float dt);
  int TurnTowardsPoint(WorldElem* element, float dt, float px, float py);
  void UpdateConstantRotation(WorldElem* element);
  int WalkTowards(WorldElem* element, float dt, bool turn, const Vec2* extra, Vec2* plannedStep, WorldElem* target,
                  float px, float py);
  void ApplyActForce(float dt, WorldElem* source);
  bool PlaceBeside(WorldElem* anchor, WorldElem* element, float extraDistance, float angleOffset);
  // Whether a shot of that radius from the shooter along the unit direction reaches (x, y):
  // a point off the corridor counts while its angle off it stays within the tolerance; the
  // path is then traced with the projectile rules, ignoring the target. The trace's result.
  int IsReachableAlong(WorldElem* shooter, float radius, Vec2 direction, float tolerance, WorldElem* target,
                       float px, float py);
  // IsReachableAlong at the target's attack point (its target pivot turned by its angle) with
  // the target's size shrunk by that fraction; 0 when the two are on different levels.
  int CanReachFromAttackPoint(WorldElem* shooter, WorldElem* target, Vec2 direction, float shrink, float tolerance);

  // --- visual effects ---
  // Visual effects exist in the client build only; the server build's calls spawn nothing and
  // return false. Spawns the named effect definition at the point (attached to the parent when
  // one is given); false, with the warning "Effect '%s' not found", for an unknown name.
  bool SpawnEffect(const char* name, float px, float py, float pz, float angle, WorldElemGridBase* parent,
                   double timeOffset, bool allElements);
  // The same after emptying the spawned-effect list, which then holds the spawned effect objects.
  bool SpawnEffectAndCollect(const char* name, float px, float py, float pz, float angle, WorldElemGridBase* parent,
                             float lifeTime, bool allElements);
  // SpawnEffectAndCollect for a definition given directly; false for none.
  bool SpawnEffectDefinition(VisualEffect* effect, float px, float py, float pz, float angle, WorldElemGridBase* parent,
                             float lifeTime, bool allElements);

  // --- per-frame update ---
  void Update(float dt);
  void ClearChangeMarks();
  void EndFrameUpdate() { ClearChangeMarks(); }
  void SetViewFade(bool fadeOut, float seconds);

  // --- action and strategy tables ---
  // The definition of that name (any case), or null; with report set an unknown or null name
  // is the error "Action entry '%s' not found" ("Strategy entry '%s' not found").
  ActionEntry* GetActionEntry(const char* name, bool report);
  KI_Strategy* GetStrategyEntry(const char* name, bool report);
  // The flight speed of the first shot part of the named action entry, 0 when it has none;
  // an unknown name is always the error "Action entry '%s' not found".
  float GetActionShotSpeed(const char* name);
  // Loads the sounds and prepares the effects that the entry's parts name, so that the first
  // use of the action loads no files; a null entry does nothing.
  void PreloadActionResources(const ActionEntry* entry);
  // The action entry of an ACTION entry with an action name ("Action entry '%s' not found").
  void PreloadEntryAction(const KI_StratEntry& entry);
  void PreloadBlockActions(const KI_StratBlock& block);
  void PreloadStrategyActions(const KI_Strategy& strategy);
  // The actions of the current strategy of every creature of the object list (level change).
  void PreloadCreatureActions();
  // Loads a sound file (".wav", ".ogg") or a sound definition ahead of use; with variants a
  // definition's additional and alternative sounds too. Empty and unknown names do nothing.
  void PreloadSound(const char* name, bool withVariants);
  // The nine sound names of every element, with variants (level change).
  void PreloadObjectSounds();
  // The score of a strategy entry's score script for the creature against the target (null
  // for none): the script is compiled on its first use and kept with the entry; obj[0] and
  // obj[1] hold the two ids; an Int or Float result counts, passed through the entry's
  // transfer curve when it has one; 0 without a script. strategyName names inline scripts.
  float RunStrategyScript(const KI_StratEntry& entry, const char* strategyName, WorldElem* creature,
                          WorldElem* target);
  // Alerts the AI-controlled creatures of the creature's party within its alert radius
  // (itself included) against the enemy.
  void AlertPartyMembers(WorldElem* creature, WorldElem* enemy);

  // --- damage ---
  void DamageObj(int targetId, DamageValues* damage, int causerId, const Vec2* position, const Vec2* direction,
                 int value1, int value2);
  int DamageAll(DamageValues* damage, float radius, int causerId, float innerOffset, int value1, bool directTarget,
                int attackId, int value2, float px, float py);

  // --- shots ---
  // Fires the shot's projectiles from the shooter, along aim (any length) or, without it, the
  // shooter's facing: muzzle effect, muzzle tests, registration, flight effect, children and
  // light of each projectile. A shooter in an inactive cell fires nothing.
  void Shoot(WorldElem* shooter, const Vec2* aim, const ActionShot* shot);
  // The first element in the 3 x 3 cells around (x, y) whose reach holds the point, skipping
  // the excluded element and its parent; -1 when none.
  int FindObjectAtPoint(float radius, bool livingCreaturesOnly, bool solidOnly, WorldElem* excluded, float px,
                        float py);
  // One frame of a projectile's flight: move, pierced hits, the stop with its damage,
  // scripts, sound, light and effect, or the end at its range.
  void UpdateProjectile(Projectile* projectile, float dt);
  // Starts a 0.5 s fade-out with deletion of every attached child of the element.
  void FadeOutChildren(WorldElem* element);
  // Hands the element's attached children to the world where they are: detached at their
  // world place, height and angle, fading out over fadeTime (none for 0 or less).
  void ReleaseAttachedChildren(WorldElem* element, float fadeTime, bool killEmitters);

  // --- members ---
  GameCtrl* gameCtrl = nullptr;  // the owning controller, not owned
  // The visual effects: the effect definitions that spawning and preparation look up.
  VisualEffectSystem effectSystem;
  int32_t randomDrawCount = 0;
  int32_t randomSeed = 0;
  int32_t soundsOff = 0;
  SearchTree<SoundData> soundDefinitions;
  // The additional sounds being played inside one another by PlaySound.
  int32_t additionalSoundDepth = 0;
  static constexpr int kMaxAdditionalSoundDepth = 16;
  // The actions of cfg\actions.cfg and the strategies of cfg\strategy.cfg; live elements point
  // into them, so the controller refills them only while the world holds no element.
  ActionTable actionEntries;
  StrategyTable strategyEntries;
  float frameTime = 0.0f;
  float maxSlopeTangent = 1.7320508f;
  ScriptReaderGameEngine* globalScripts = nullptr;  // owned array
  int32_t globalScriptCount = 0;
  ThreadContainer scriptThreads;
  DynaMem<ScriptReaderGameEngine, 128, 1> scripts;
  ScriptArgument scriptReturnValue;
  DynaMem<int, 8, 1> scriptStack;
  // Most scripts running inside one another (through "RunScript" and the like).
  static constexpr int kMaxNestedScripts = 256;
  DynaMem<WorldEvent, 4, 1> worldEvents;
  DynaMem<WorldEvent, 4, 1> deferredWorldEvents;
  DynaMem<LogMessageData, 8, 1> logMessages;
  DynaMemSort<TextMessage, 128, 1> textMessages;
  DynaMem<ItemReceivedData, 8, 1> receivedItems;
  DynaMem<SmartPtr<WorldElem>, 64, 1> alwaysUpdated;
  // Level-wide values of the world part: the hero-death script and the music forced by a
  // script (empty while the music follows the situation).
  String onHeroDie;
  String forcedMusic;
  String languageDir, languageFileDir;
  wString levelTitle;
  uint8_t visibilityDirty = 0;
  float captionTime = -1.0f, captionDuration = -1.0f;
  String captionText;
  float levelScriptInterval = 0.0f;
  String levelScriptFile;
  int32_t sceneScript = -1;
  // The scene player, made with the world; its devices are taken when the first scene starts.
  std::unique_ptr<RVM_InteractiveScene_KX> interactiveScene;
  uint8_t sceneStarting = 0;
  int32_t globalCallDepth = 0;
  int32_t silentCreation = 0;
  MersenneTwister random;
  SmartPtr<WorldElemBase> moveCollider;
  CellNearIndex nearIndex;
  // The world's creatures by side for the enemy search: those without influences by party and
  // strategy (which alone decide whom they fight), the rest one by one. Made again in every
  // game step and whenever WorldElem::sideChanges has moved since.
  struct CreatureSides {
    struct Side {
      int32_t party;
      const KI_Strategy* strategy;
      std::vector<CreatureObj*> members;
    };
    uint64_t changes = 0;
    double time = -1.0;
    bool built = false;
    std::vector<Side> sides;
    std::vector<CreatureObj*> influenced;
  };
  CreatureSides creatureSides;
  // Slot lists of the index's answers, one per query in progress (a query's walk may run
  // scripts that query again).
  // Each list on its own: one taken deeper down leaves the shallower ones where they are.
  std::vector<std::unique_ptr<std::vector<int32_t>>> nearSlotLists;
  int32_t nearSlotDepth = 0;
  // Counts every change of where the grid's elements are, of their sizes and of the cells'
  // lists: what a sweep gathered holds while the count stands still.
  uint64_t gridChanges = 0;
  // The elements near a top-level sweep, gathered once for it and for its slides (which stay
  // within the move's length of its start): per cell of its window (x outer, y inner) the
  // slots of the cell's list, ascending, whose element may lie within `radius` of `centre`
  // (its size added). Good while `gridChanges` equals `changes`.
  struct SweepCandidates {
    struct Cell {
      int32_t first = 0, count = 0;
    };
    bool valid = false;
    uint64_t changes = 0;
    // The element whose move gathered them: a move a script starts meanwhile gathers its own.
    const WorldElemGridBase* mover = nullptr;
    Vec2 centre;
    float radius = 0.0f;
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    std::vector<Cell> cells;
    std::vector<int32_t> slots;
    // The cells of the window that hold walls or gathered slots, in the order walked, with the
    // place of each in `cells`: the slides walk only these (the others give them nothing).
    struct Active {
      int32_t x = 0, y = 0, cell = 0;
    };
    std::vector<Active> active;
    // What the sweeps found of each gathered element that no move vector changes (whether it
    // takes part, its combined radius, whether it is solid or blocks), beside `slots`. The
    // slides take it while `judgedHold`: nothing that could change it ran since (a contact
    // that calls a script or deals a blast, an event area's activation).
    struct Judged {
      enum State : uint8_t { kUnknown, kNoPart, kTakesPart, kAnew };
      WorldElem* element = nullptr;
      State state = kUnknown;
      uint8_t accepts = 0;  // 0 not asked yet, 1 accepts the mover's contact, 2 refuses it
      bool solid = false, blocks = false;
      float combinedRadius = 0.0f;
      // The element's place (unless attached: it goes where its parent turns) and size when
      // gathered, which hold while nothing in the grid moved and no script ran.
      bool attached = false;
      float size = 0.0f;
      Vec2 position;
    };
    std::vector<Judged> judged;
    bool judgedHold = false;
    // What the last slide's walk of the cells found (a slide past no event area): a later slide
    // of the move from the same point with the same vector finds the same while `judgedHold`.
    struct Scan {
      bool valid = false;
      Vec2 start, move;
      float best = 1.0f;
      WorldElemBase* blocker = nullptr;
      Vec2 tangent, normal;
      bool pushed = false;
      Vec2 pushOffset;
      int contactCount = 0;
      struct Contact {
        WorldElemBase* element = nullptr;
        float fraction = 1.0f;
        int side = 0;
      } contacts[16];
    } lastScan;
  };
  SweepCandidates sweepCandidates;
  int32_t sweepNesting = 0;
  SmartPtr<WorldElem> moveTarget;
  WorldElemBase* traceHit = nullptr;
  // The move step's vectors: the step's move, the last free move, the last contact normal.
  Vec2 stepMove, lastFreeMove, lastContactNormal;
  int32_t maxSubSteps = 4;
  // The level's walls with a leave script touched in the move step.
  struct WallCollisionData {
    SmartPtr<WorldElemGridBase> wall;
    float radius = 0.0f;
  };
  DynaMem<WallCollisionData, 16, 1> wallCollisions;
  // The event areas offered a contact in the move step, by area and whether the mover
  // started outside it (compared only, never followed).
  struct EventCollisionData {
    const WorldElem* event = nullptr;
    uint8_t startedOutside = 0;
  };
  DynaMem<EventCollisionData, 16, 1> eventCollisions;
  bool IsEventContactListed(const WorldElem* event, bool startedOutside) const;
  // Moves that pass through event areas continue at most this deep.
  static constexpr int kMaxEventPassDepth = 32;
  // The configuration name of the item that the controller makes as a door wall's owner.
  static constexpr const char* kDoorOwnerName = "DoorDummy";
  // The active-area constant (cells are lit within tile size x constant / 32 cells).
  float activeAreaConstant = 10.0f;
  // The visible tiles and tile size that the active radii use.
  int32_t visibleTiles = 50;
  // The debug switch of the game configuration (script readers are reloaded).
  bool debugMode = false;
  // Without a controller (tests): the game clock and the script objects live here.
  double ownGameTime = 0.0;
  int32_t ownScriptObjects[kScriptObjectCount];
  ScriptHost* scriptHost = nullptr;
  // Script timing of the debug display.
  String slowestScriptText;
  float slowestScriptTime = 0.0f, scriptTimeTotal = 0.0f;
  // The level-change event's values.
  char levelChangeFile[128] = {};
  int32_t levelChangeValue = 0;
  String levelChangeEntry;
  bool graphicsInitialised = false;
  // The world's frame number, counted up by every update.
  int32_t updateCount = 0;
  int stopAllSoundsCount = 0;
  int gameStateResetCount = 0;
  int32_t* idScratch = nullptr;       // kIdScratchSize ids
  HitListRecord* collected = nullptr;  // kCollectCapacity records
  int32_t collectedCount = 0;
  int32_t collectCapacity = kCollectCapacity;
  bool freed = false;
  // The spawned-effect list's length and the spawn depth counter.
  int32_t spawnedEffectCount = 0, spawnDepth = 0;
  // Whether the message log is drawn.
  uint8_t showLogMessages = 1;
  // The emissions scheduled by the current effect update (effectSpawnCount of them).
  std::vector<EffectSpawnRecord> effectSpawns = std::vector<EffectSpawnRecord>(256);
  int32_t effectSpawnCapacity = 256;
  int32_t effectSpawnCount = 0;
  // Schedules the effect's child-effect or trail emissions of a step of dt seconds.
  void ScheduleEffectSpawns(EffectObj& effect, float dt);
  // One emission of the effect t seconds ago: its child effect spawned there (the trail points
  // belong to the trail sets of the effect system).
  void EmitFromEffect(double t, EffectObj& effect, float groundHeight, uint8_t groundFlags);
  // --- effect elements ---
  // The running effects of the level (slot = effect id), each filed in the grid.
  DynaMem<EffectObj, 32768, 0> effectObjects;
  // The effects collected by SpawnEffectAndCollect (ids), kSpawnedEffectCapacity at most.
  static constexpr int kSpawnedEffectCapacity = 8192;
  std::vector<int32_t> spawnedEffects;
  // Grows by the objects made per spawn; the global effect frame counted up by each update.
  int32_t spawnCounter = 0;
  int32_t effectFrame = 0;
  EffectObj* GetEffect(int id) { return effectObjects.GetSlot(id); }
  int GetEffectCount() const { return effectObjects.GetCount(); }
  // A new effect object of the definition's element at (x, y, z) turned by angle, attached to
  // parent when given; its id.
  int NewEffectObj(VisualEffect* effect, int kind, int listIndex, float px, float py, float pz, float angle,
                   WorldElemGridBase* parent);
  // An empty effect in a free entry of the effect list, owned by this world; none in the server
  // build, which has no visual effects.
  EffectObj* NewEffect();
  // The lights of the cells around the view: their clocks and fades, their end of life, and
  // the intensity of those the camera may see.
  // Timed as the first lighting stage; StepLightsAroundView does the work.
  void UpdateLightsAroundView(float dt);
  void StepLightsAroundView(float dt);
  // The per-frame step of the effects around the view: ended ones are deleted, the others age
  // and fade, each once per frame.
  void UpdateEffects(float dt);
  // Spawns every element of the definition (the client's visual effects).
  void SpawnObject(VisualEffect* effect, float px, float py, float pz, float angle, WorldElemGridBase* parent,
                   float lifeTime, double timeOffset, bool allElements);
  // The instances of one element of a spawn: Count objects with their count indices, random
  // values (the shared ones where not negative), start time and trail id, and the emissions
  // they would have made since their birth.
  void SpawnEffectElement(VisualEffect* effect, VisualEffectElement& element, int kind, int listIndex, float px,
                          float py, float pz, float angle, WorldElemGridBase* parent, float lifeTime,
                          double timeOffset, const float shared[4]);
  // Pre-rolled emissions stop at this spawn depth, and one element pre-rolls at most
  // kMaxPreRoll emissions.
  static constexpr int kMaxEmitDepth = 8;
  static constexpr int kMaxPreRoll = 4096;
  // The level view's global fade value and its speed per second.
  float viewFade = 1.0f, viewFadeSpeed = 0.0f;

  // --- fog of war: visibility and floor fade ---
  // Per floor vertex in fog mode 3: the visibility objects whose areas cover it, with their
  // weights. The target that the vertex visibility fades to is the level view's
  // visibilityTargets entry of the vertex.
  struct VisibilityRecord {
    static constexpr int kObjects = 3;
    int32_t count = 0;
    SmartPtr<WorldElem> objects[kObjects];
    float weights[kObjects] = {};
  };
  // (W + 1) x (H + 1) records once built for the level; empty before and in the other modes.
  std::vector<VisibilityRecord> visibilityRecords;
  // While set no visibility pass runs.
  bool visibilitySuspended = false;
  // Floor vertices revealed since the render pass last set it back to 0.
  int32_t revealedFloorVertices = 0;
  // Builds the visibility records from every visibility object of the level.
  void SetVisibilityObjects();
  // The visibility work of one frame, time-sliced by the frame counter.
  void VisibilityStep(int step);
  // One full pass: visibility objects (mode 3) or revealing elements (modes 1, 2) and the
  // elements they see. The level view's per-frame tile classes keep their own name.
  using VSD_Viewer::UpdateVisibility;
  void UpdateVisibility(int step);
  // A full pass now, with the floor fade set at once.
  void RecalcVisibility();
  // Moves the window's vertex visibilities towards their targets (mode 3).
  void UpdateFloorFade(float dt);
  // The unblocked fraction (0..1) of a sight beam that widens from the start to halfWidth at
  // the end.
  float GetSightFraction(float halfWidth, float fromX, float fromY, float toX, float toY);
  // The targets of the vertices [x0, x1) x [y0, y1) from the discovered visibility objects.
  void RecomputeVertexTargets(int x0, int y0, int x1, int y1);
  // The fog texture around the hero (mode 3).
  void RevealFogTexture();
  // Marks the elements seen from (ex, ey) through a beam of that width (radius 0: no limit).
  void MarkElementsSeen(float width, float ex, float ey, float radius);
  // Uncovers the floor seen from (px, py) in one slice of the view window (negative: all).
  void RevealAround(float size, float px, float py, int slice);
  void SpreadVertexVisibility(int cx, int cy, float f, int bx0, int by0, int bx1, int by1);
  // The vertex rectangle [x0, x1) x [y0, y1) that a visibility object's area may cover.
  void GetVisibilityArea(const EventObj& object, int& x0, int& y0, int& x1, int& y1) const;
  // The cell margin around the view centre that a visibility pass scans.
  int VisibilityScanMargin() const;
  // The level view excluded that floor vertex from the fog of war.
  bool IsVertexExcluded(int x, int y);

  // --- lights and shadows of the element draw ---
  // Lights the element (the hero's creatures and items by two directional lights sampled from
  // the level lighting in front of and behind them, the others by the level's lights), draws
  // it with the lit flag and switches every device light off again.
  void DrawElementLit(WorldElemBase* element, float groundHeight);
  // The shadow pass between the floor and the second draw-list pass (CastShadows 2).
  void RenderShadowPass();
  // The shadows of the merged draw list's creatures and items.
  void DrawShadows();
  // The element's silhouette drawn into the shadow texture and projected onto the floor.
  void DrawDynamicShadow(WorldElem* element);
  // The element's own shadow texture projected onto the floor, turned with it.
  void DrawTextureShadow(WorldElem* element);
  // Keeps the border of the used w x h corner of the shadow texture free of shadow and blurs
  // the texture by the flags through the shadow blur; the texture that holds the result.
  RVM_Texture* BlurShadowTexture(int w, int h, int flags);
  // The device states of a silhouette draw: an orthographic projection of the view's x and y
  // onto the viewport, the diffuse colour only, no depth test, no lighting.
  static void SetSilhouetteDrawStates(RVM_Gfx& gfx);
  // How strongly the merged-list entry of that opacity casts its shadow: 0 for elements
  // without one, faded by time dead, distance, height above the floor and fog.
  float GetShadowStrength(WorldElem& element, float opacity);
  // The floor vertices of the shadow patch around (px, py) with half extent e, row by row,
  // at most shadowPatchLimit per side (one row more for the texture kind); its tile count.
  int BuildShadowPatch(float px, float py, float e, bool textureKind, std::vector<Vec3>& points, int& across,
                       int& down, int& x0, int& y0) const;
  void ProjectShadowPatch(RVM_Texture* texture, const std::vector<Vec3>& points, const std::vector<Vec2>& uv,
                          int across, int down);
  void SwitchOffElementLights();
  int SetHeroElementLights(WorldElemBase& element);
  const EngineSettings& GetRenderSettings() const;
  // The light that the two directional element lights are made from.
  RVM_Light light;
  // The shared shadow target (glow texture 0, made by the world's graphics set-up), its size
  // and the patch mesh's tiles per side.
  RVM_Texture* shadowTexture = nullptr;  // not owned
  int32_t shadowPatchLimit = 32, shadowTextureSize = 256;
  // A fraction of the fog end distance, and the highest shadow caster above the floor.
  float shadowRangeFactor = 1.0f, maxShadowHeight = 9e9f;
  bool shadowOff = false;
  // Debug display mode 1 marks the AI targets of the drawn creatures.
  int32_t debugDisplayMode = 0;
  bool drawStatisticsRaised = false;

 private:
  std::vector<Vec2> activeAreaCentres;  // see GetActiveAreaCentres
  // The blur of a captured silhouette and its composite over the frame.
  void FinishGlowHighlight(RVM_GfxGlow& highlight);
  // The 3D pass of Render.
  void RenderScene();
  int RunScript(const char* name, WorldElem* caller, int raiseErrors, int setCallerObject, const char* label,
                int threaded, uint8_t callFlags);
  bool CanDoAction(uint8_t flags);
  // The three host callbacks of the script readers.
  ScriptArgument& OnScriptCall(ScriptArgument& result, const char* name, ScriptArgument* arguments, int count);
  ScriptArgument& OnScriptRead(ScriptArgument& result, const char* name, int index);
  int OnScriptWrite(const char* name, int index, const ScriptArgument& value);
  // The element's ground and floor-object level, for the level tests.
  static int LevelOf(WorldElemGridBase* element);
  // The cell window of a point and margin, clamped to the grid.
  void CellWindow(int cx, int cy, int margin, int& x0, int& y0, int& x1, int& y1) const {
    x0 = std::max(0, cx - margin);
    y0 = std::max(0, cy - margin);
    x1 = std::min(cellsAcross - 1, cx + margin);
    y1 = std::min(cellsDown - 1, cy + margin);
  }
  int MarginForRadius(float radius) const;
  // The cells the nearest searches (300 units around the point) walk; false for a point that
  // is not finite.
  bool NearestSearchWindow(float px, float py, int& x0, int& y0, int& x1, int& y1) const;
  float NearestWindow(float radius, float px, float py, int& x0, int& y0, int& x1, int& y1) const;
  // A cell margin computed in floats, bounded to [0, 1000000].
  static int ClampMargin(float margin) { return margin > 1e6f ? 1000000 : int(std::max(margin, 0.0f)); }
  // Calls visit(cell) for every grid cell of the window [x0, x1] x [y0, y1], column by column.
  template <class Visit>
  void ForEachCell(int x0, int y0, int x1, int y1, Visit&& visit) {
    for (int i = x0; i <= x1; ++i)
      for (int j = y0; j <= y1; ++j) visit(*GetGridCell(i, j));
  }
  // Calls visit(element) for every world element the window's cells list (walls excluded).
  template <class Visit>
  void ForEachElementInCells(int x0, int y0, int x1, int y1, Visit&& visit) {
    ForEachCell(x0, y0, x1, y1, [&](VSD_GridCell& cell) {
      for (int k = 0; k < cell.elements.GetCount(); ++k)
        if (WorldElemGridBase* entry = cell.elements.GetAt(k))
          if (WorldElem* e = entry->AsWorldElem()) visit(e);
    });
  }
  // The same for the elements others may stand on, passing over the cells without any: a
  // ground query costs what the floors near it hold, not every element filed there.
  template <class Visit>
  void ForEachFloorElementInCells(int x0, int y0, int x1, int y1, Visit&& visit) {
    ForEachCell(x0, y0, x1, y1, [&](VSD_GridCell& cell) {
      for (int k = 0; k < cell.floors.GetCount(); ++k) {
        ++groundQueryVisits;
        if (WorldElemGridBase* entry = cell.floors.GetAt(k))
          if (WorldElem* e = entry->AsWorldElem()) visit(e);
      }
    });
  }
  int CollectByName(const char* pattern, bool exact, bool byWorldID);

 public:
  // How many filed elements the ground queries have looked at: a count, not a time, that shows
  // what a frame's ground queries cost.
  uint64_t groundQueryVisits = 0;
};

// The direction in which a shot of that speed from the shooter (sx, sy) meets a target at
// (tx, ty) moving with velocity (wx, wy); false when there is none.
bool ComputeInterceptAngle(float speed, float& angle, float sx, float sy, float tx, float ty, float wx, float wy);

// The play time in seconds of a sound file whose name ends in "ogg"; 0 for any other file.
double GetSoundLengthByName(const char* fileName);

// The process-wide script reader whose code runs now, null when none.
extern ScriptReaderGameEngine* g_CurrentScriptReader;

// Calls the reader's function of that name as the current reader: the call flags of the reader
// that was current (unless 255) are merged into its own for the call, and both are restored
// afterwards, also when the call throws. The reader's answer: whether it defines the function.
bool CallScriptFunctionAsCurrent(ScriptReaderGameEngine& reader, const char* name, ScriptArgument* arguments,
                                 int count, ScriptArgument& result);

// current moved towards target by at most step (target itself once it is closer than step).
inline float ApproachValue(float current, float target, float step) {
  if (current < target) return current + step < target ? current + step : target;
  return current - step > target ? current - step : target;
}

