#pragma once
// The engine's game controller: the one object of a run of the game that owns the world of the
// current level, the configuration readers, the game's windows, the inventory storages and the
// main character, and that answers the rest of the engine through its virtual operations.
// The network node and the game's own controller derive from it and override what they need.
// The virtual operations are declared in their fixed table order; every default is safe
// (empty notifications, fixed answers, member reads).
//
// Exactly one controller exists at a time: the constructor publishes it in g_GameCtrl and the
// destructor clears it, so code that may run without one tests g_GameCtrl first.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/BezierSpline.h"
#include "core/ConfigFileReader.h"
#include "core/DynaMem.h"
#include "core/Error.h"
#include "core/File.h"
#include "core/FileList.h"
#include "core/Geometry.h"
#include "core/NamedValueMap.h"
#include "core/Random.h"
#include "core/SmartPtr.h"
#include "core/String.h"
#include "core/TextDataFileReader.h"
#include "core/Vector.h"
#include "engine/gfx/RVM_Texture.h"
#include "engine/gui/RVM_GuiProgressBar.h"
#include "engine/gui/RVM_GuiText.h"
#include "engine/gui/RVM_GuiTextViewerScl.h"
#include "game/control/CombinedSceneData.h"
#include "game/control/ScriptVariablesGame.h"
#include "game/data/AniCycleSet.h"
#include "game/data/EffectEmitterInfo.h"
#include "game/data/EngineSettings.h"
#include "game/data/ExperienceTable.h"
#include "game/data/GameConstants.h"
#include "game/data/GameFunction.h"
#include "game/data/Inventory.h"
#include "game/data/Item.h"
#include "game/data/ItemList.h"
#include "game/data/KeyBindings.h"
#include "game/data/LanguageList.h"
#include "game/data/ShaderTable.h"
#include "game/data/Stories.h"
#include "game/data/TreasureList.h"
#include "game/data/UnlockedVideos.h"
#include "game/data/WorldObjectCreateOptions.h"
#include "game/gui/GameWindows.h"
#include "script/ScriptArgument.h"
#include "world/control/ElementCriteriaValidator.h"
#include "world/control/WorldCtrl.h"
#include "world/control/WorldEvent.h"
#include "world/creatures/CreatureObj.h"
#include "world/objects/ItemObj.h"
#include "world/objects/WorldElem.h"

class RVM_Font;
class StateManager;
class InputCtrl;
class EventObj;
class DamageValues;
class ProtectionValues;
class ActionAttack;
class ActionShot;
class ActionSpell;
class ActionEffect;
class BoneWeightModel;
class RVM_3dScene;

class GameCtrl : public virtual SmartClass, public ErrorClass {
 public:
  static constexpr int kInventoryStorageCount = 8;
  static constexpr int kScriptObjectCount = 256;
  static constexpr int kItemNameCount = 256;

  GameCtrl();
  GameCtrl(const GameCtrl&) = delete;
  GameCtrl& operator=(const GameCtrl&) = delete;

  // --- the virtual operations, in table order (Error and Warning come from ErrorClass) ---
  virtual void ResetGameState();
  virtual void ClearWorld();
  virtual int GetEquipmentSlotID(const char* name, bool report);
  // The item might transform named function applied to x for the item against its reference
  // item; x unchanged here.
  virtual float ApplyItemMightFunction(float x, const char* function, const ItemBase* item, const ItemBase* reference);
  virtual void OnObjectAdded(int objectId);
  virtual void OnWallAdded(int wallIndex);
  virtual void OnObjectDeleted(int objectId, bool flag);
  virtual void OnWallDeleted(int wallId);
  virtual void OnObjectUpdated(WorldElem* element);
  // Runs the level's onEnter script with that object as its caller; nothing without one.
  virtual void CallLevelOnEnter(WorldElem* object);
  virtual bool CanPlayerAct();
  virtual void LoadKeys();
  virtual void LoadItems();
  virtual void LoadFunctions();
  // Marks in flags (one byte per entry of cfg\3dobjs.cfg) the entries the world's items show.
  virtual void GetLoaded3dFileFlags(uint8_t* flags);
  // The same for the entries of cfg\3dCreatures.cfg that the world's creatures show.
  void GetLoaded3dFileFlags2(uint8_t* flags);
  virtual void DrawLoadingScreenBackground();
  virtual void RecreateSurfaces();
  virtual void LoadGameData();
  virtual bool CanDoAction(int action);
  // Whether the hero may use its active skill: 1 yes, 2 it lacks the mana. Always 1 here.
  virtual int CanUseActiveSkill() { return 1; }
  virtual void OnScriptFunctionCalled(const char* name);
  virtual int GetHeroActionState();
  virtual float GetClassMatchFactor(const ItemBase* item);
  virtual void OnInventoryItemAdded(Inventory* inventory, ItemBase* item);
  virtual void OnCreatureValueChanged(CreatureObj* creature, float value);
  // A creature controlled on this machine changed its movement in a network game: the movement
  // code, its vector, angle and target, and the priority it was set with.
  virtual void OnCreatureSetMovement(CreatureObj* creature, int movement, float vx, float vy, float angle,
                                     WorldElem* target, int priority);
  // A creature controlled on this machine started an action in a network game: the action type,
  // the action entry's name (empty for none), its target, the priority and the speed.
  virtual void OnCreatureSetAction(CreatureObj* creature, int action, const char* name, WorldElem* target,
                                   int priority, float speed);
  virtual void OnCreatureSetRotVal(CreatureObj* creature, float value);
  virtual void OnCreatureHealthChanged(CreatureObj* creature, float health);
  virtual void SpareFiveArgHook(int a, int b, int c, int d, int e);
  virtual void OnObjectEvent(CreatureObj* creature, int event, int value);
  virtual void OnExperienceGained(CreatureObj* creature, float amount);
  virtual void OnHitEffect(CreatureObj* creature, float fraction);
  // The moments of a creature's action: a shot fired (at the target element, null for none),
  // a spell cast, an effect part carried out (with its emitter index) and an attack struck.
  // Each part names its action entry (owner) and its place in its list (listIndex). Nothing
  // in the client; the dedicated server tells its clients of shots and effects.
  virtual void OnCreatureShot(CreatureObj* creature, const ActionShot& shot, WorldElem* target);
  virtual void OnCreatureSpell(CreatureObj* creature, const ActionSpell& spell);
  virtual void OnCreatureEffectAction(CreatureObj* creature, const ActionEffect& effect, int index);
  virtual void OnCreatureAttack(CreatureObj* creature, const ActionAttack& attack);
  virtual void OnTextMessage(const char16_t* text);
  virtual void SetDifficulty(int difficulty, int flag, int apply);
  virtual bool IsReenterEvent(const WorldEvent* event);
  virtual void ShowNoManaMessage();
  virtual bool IsGameFrozen();
  virtual void ApplyPendingGameMode();
  virtual String GetSaveGameDir(int type);
  virtual void GameInit(bool playStartVideos);
  virtual void InitView();
  virtual int IsWindowActive();
  // Starts a new game on the level configuration file (the start level when null or empty)
  // and returns the main character.
  virtual CreatureObj* StartNewGame(const char* level);
  // Loads the level file into the world and, unless restoring (the level state file brings
  // the walls and objects back), creates its walls and objects. lightMap, when given, says
  // whether the level has light maps. The level view's keepGeometry.
  virtual int LoadVsdLevel(const char* level, bool restore, bool* lightMap, bool quiet);
  // Changes to the level of the level configuration file: folder holds the level state files
  // (the working folder with restore), restore carries the main character over from the
  // level being left, the start position is found by number and world ID, quiet skips the
  // media and view work and noLoadingMusic the loading music. keepMissionLog belongs to the
  // game's override: without it (a new game) the mission log is emptied. Returns the main
  // character.
  virtual CreatureObj* ChangeLevel(const char* level, String folder, bool restore, int startNumber,
                                   String startName, bool quiet, bool noLoadingMusic, bool keepMissionLog = false);
  // The level change of a running game: to the start position by number or world ID.
  virtual CreatureObj* GotoLevel(const char* level, int startNumber, const char* startName);
  virtual void InitGuiGraphics();
  virtual void CreateGameGuis();
  virtual int IsModalGuiOpen(int ignored);
  virtual bool GetEdgeScroll(Vec2& out);
  virtual void CloseGuis(int how);
  // Brings a dead creature back to life under input controller inputIndex (no effect on its
  // controller for an index below 0).
  virtual void ReviveCreature(CreatureObj* creature, int inputIndex);
  virtual void UpdateCamera(float dt);
  virtual void UpdateCameraFollow(float dt);
  virtual void UpdateCameraPath(float dt);
  virtual void RenderScene();
  virtual void RenderLevel();
  // The picture of the world kept while the game is frozen (the pause menu's background):
  // CaptureFrozenFrame copies the back buffer, as the world was just drawn, into it;
  // the picture becomes invalid after a device reset or a video.
  bool CaptureFrozenFrame();
  bool HasFrozenFrame() const { return frozenFrameValid; }
  RVM_Texture* GetFrozenFrame() { return frozenFrame.get(); }
  // The message log's background, loaded with the GUI graphics (empty until then).
  RVM_Texture& GetInfoAreaBackground() { return infoAreaBackground; }
  void InvalidateFrozenFrame() { frozenFrameValid = false; }
  virtual void UpdateActiveArea();
  virtual void GameMove(float seconds);
  virtual void AddGameTime(float seconds);
  virtual void SetupProjection();
  virtual void LoadSettings();
  virtual void ReadDifficultySettings(ConfigFileReader* reader, int entry);
  virtual void LoadConstants(ConfigFileReader* reader);
  virtual void ReadLevelConfig(ConfigFileReader* reader, int entry);
  // The keys every kind of world element understands, read from the world-object entry.
  virtual void ReadWorldObjectEntry(WorldElem* element, int entry, WorldObjectCreateOptions& options);
  virtual void ReadDamageValues(ConfigFileReader* reader, int entry, DamageValues* values);
  // The combat, movement, sound, strategy, idle-cycle and variation keys of a creature's entry:
  // applyAreaLevel derives the level from the area and scales the health by the level's
  // "MonsterHealth"; fillDefaults derives absent speeds and idle cycles from related keys;
  // skipCycleSettings leaves out the idle-cycle, variation and bored-speed keys.
  virtual void ReadCreatureAttackData(CreatureObj* creature, ConfigFileReader* reader, int entry,
                                      bool applyAreaLevel, bool fillDefaults, bool skipCycleSettings);
  // The game's own defence and damage keys of a creature made from configuration; nothing in
  // the engine's controller.
  virtual void ReadCreatureDefence(ConfigFileReader* reader, int entry, CreatureObj* creature);
  virtual void ReadHitEffects(ConfigFileReader* reader, int entry, DamageValues** record);
  // Reads the attack keys of an ATTACK block into *action; a game's override may replace the
  // record (disposing of the one it replaces) to read its own keys too.
  virtual void ReadAttackEffects(ConfigFileReader* reader, int entry, ActionAttack** action);
  // The trigger keys of an event area.
  virtual void ReadTriggerEntry(ConfigFileReader* reader, int entry, WorldElem* element);
  virtual void OnScriptAddExperience(int objectId, int amount);
  virtual void OnScriptAddGold(int objectId, int amount);
  virtual void SpareThreeArgHook(int a, int b, int c);
  virtual void ToggleTextViewer();
  virtual void UpdateGuiElements();
  virtual int OnContainerUsed(WorldElem* element, int a, int b, int c);
  virtual WorldElem* GetTargetCreature();
  // The use of a wall or item that needs the key value: with a carried item of that key the
  // object is used with the key check off (true); otherwise its failed-use script runs.
  virtual bool UseObjectByKind(WorldElem* user, int key, WorldElemBase* used);
  virtual bool IsSinglePlayerMode();
  // The cursor interaction the element offers (0 none; 1 .. 3 highlight it).
  virtual int GetInteraction(WorldElem* element);
  // Carries out the built-in effect named by the spell's type ("summon", "firewall",
  // "GroupHeal", "StealLife", "invisible", "visible", "influence", any case) for the caster;
  // true when the name is one of them (also when nothing was in reach), false otherwise, so
  // that the caller goes on with its own handling. target is the aimed direction or null.
  virtual bool PerformSpellEffect(WorldElem* caster, const ActionSpell* spell, const Vec2* target);
  ~GameCtrl() override;  // the table's destructor slot lies here
  // The treasure hook run on a new treasure item: enchant mode 2 enchants, 1 boosts, -1 draws
  // the level's enchant chance, else its boost chance (an item boosted already is left).
  virtual int DropTreasure(ItemBase* item, int enchantMode, float enchantParam);
  // Enchants the item; nothing in this game.
  virtual int DropTreasureItems(ItemBase* item, float enchantParam);
  // Offers the item's strongest attribute to the BoostScript constant (iTmp, fTmp and sTmp
  // carry the item's values); when the script answers a number other than 0 the item takes
  // the level and attribute the script left and counts as boosted. 1 then, else 0.
  virtual int RunBoostScript(ItemBase* item, float enchantParam);
  virtual void PerformAutoSave();
  virtual bool SaveGame(int type, const char* level, int startNumber, const char* startName, int flags,
                        wString text, int extra);
  virtual int LoadGame(int type, int a, int b);
  // Drops the item (leaving from, when given) next to the dropper (the main character for
  // null) as a new item element: its object id, or -1 when the item shows no world object.
  virtual int DropItem(ItemBase* item, Inventory* from, WorldElem* dropper, float minDistance, float angleOffset,
                       float fadeIn);
  virtual void SetMainCharacter(CreatureObj* creature);
  virtual void LayoutGuis();
  // Moves count pieces (-2 the whole stack) between two inventories; interactive plays the
  // sounds and needs a living main character.
  virtual bool TakeItem(ItemBase* item, Inventory* from, Inventory* to, int count, bool equip, bool interactive);
  // Asks for the pick-up of an item element: runs the transfer scripts and posts the pick-up
  // event; false when the creature cannot take any of it.
  virtual bool PickUpItem(CreatureObj* creature, WorldElem* element);
  virtual void PlayIntroVideo();
  // The music and video services of the controller. ChangeMusic switches the music (a fade
  // time below 0: the level's music fade time; "none" is silence), SetAmbientTrack replaces the
  // looping ambient track, PlayVideo plays a video full screen from a position and answers
  // where it stopped (negative when it ran to its end).
  virtual void ChangeMusic(const char* name, float fadeTime, double start, float volume, bool loop);
  virtual void SetAmbientTrack(const char* name, double start, float volume, bool loop);
  virtual double PlayVideo(const char* file, bool fit, double start);
  // Plays the video from its start when videos are enabled; with resume set again from where
  // it was interrupted, as long as it was.
  void PlayVideoIfEnabled(const char* file, bool fit, bool resume);
  // The picture rectangle of a w x h video on a screen of the size: with fit the whole video
  // inside the screen keeping its aspect ratio; otherwise the screen's width, with bars above
  // and below for a video wider than the screen, and no video narrower than 4:3.
  static IntRect GetVideoRect(int w, int h, int screenWidth, int screenHeight, bool fit);
  // False when the setting "DisableVideos" is on.
  bool videosEnabled = true;
  // The music and ambient channels, streamed through the sound manager: a piece's resource
  // name, the instance the device answered (-1 when silent) and the piece's own volume.
  struct MusicChannel {
    String name;
    int32_t id = -1;
    float volume = 1.0f;
  };
  MusicChannel musicChannels[2], ambientChannel;
  // The music channel in use (0 or 1); the other one fades out during a cross-fade.
  int32_t currentMusicChannel = 0;
  // Replaces the piece on the current music channel; startSilent starts it at volume 0 for a
  // fade to raise.
  void SetMusicTrack(const char* name, double start, float volume, bool loop, bool startSilent);
  // Advances the cross-fade by dt seconds: the current channel rises with the fade level,
  // the other falls, and is stopped once the fade is complete.
  void UpdateMusicFade(float dt);
  // Starts a fade on the channels as they are (a time of 0 or less: at once).
  void StartMusicFade(float fadeTime);
  // Stops music channel 0 or 1, or both with -1, and unloads its piece unless the other
  // channel names the same piece.
  void StopMusicChannel(int channel);
  void StopAmbientTrack();
  // Sets the current music channel's volume again after a volume setting changed.
  void ApplyMusicVolume();
  // The overall volume: stored, and the sound device's master volume becomes it raised to the
  // power 1.5.
  void SetSoundVolume(float volume);
  // Raises or lowers the input-block count (never below 0); while it is above 0 the game's
  // action keys, its keyboard commands and the player's movement are ignored.
  void AdjustInputBlock(int delta) { inputBlockCount = inputBlockCount + delta > 0 ? inputBlockCount + delta : 0; }
  int32_t inputBlockCount = 0;
  // The volume the device gets for a music channel: (AudioVolume x MusicVolume x share x the
  // piece's volume)^1.5, the share being the fade level for the current channel.
  float GetMusicChannelVolume(int channel) const;
  // Pauses the music, the ambient track, the speech line and the world's tied sounds
  // (around videos and while the window is inactive), and resumes them.
  void PauseAllSounds();
  void ResumeAllSounds();
  // A sound of the world's definitions without a position ("GuiError", "ItemPickedUp" ...).
  void PlayGuiSound(const char* name);
  // Flips the game freeze; when it became set the world's sound timers and fades are renewed.
  void ToggleFreeze();
  void RefreshWorldSounds();
  // The music channels forget their pieces (ids -1, names empty) after the device unloaded
  // everything.
  void ForgetMusicTracks();
  // The sound tracks of videos stream from their files (the game's "LoadVideoAudioStreamed").
  bool streamVideoAudio = false;
  // Switches the game mode. Mode 2 plays the interactive scene of that name (a scene file,
  // also found with ".3sc" or ".rtx") in its window: sizeA is the window's share of the screen
  // height and sizeB its width for a height of 1; with asScriptCall the running script waits
  // until the scene ends. Leaving mode 2 ends the scene: its script's "OnExit" runs and the
  // waiting script goes on. The same mode again does nothing, except that mode 2 starts the
  // named scene anew.
  virtual void PlayInteractiveScene(int mode, const char* sceneFile, bool asScriptCall, float sizeA = 1.0f,
                                    float sizeB = 1.25f);
  // Sizes the interactive scene's window to the screen: the given share of the screen height
  // and that times the width factor, placed at (0.5, 0.4) of the screen.
  void LayoutInteractiveSceneView();
  // The interactive scene's window on the screen, as last laid out.
  const IntRect& GetInteractiveSceneRect() const { return interactiveSceneRect; }
  // Saves the screen as an image: under the given name as it stands, or numbered after
  // "screenshots/" and the screenshot prefix; a non-zero format flag writes JPEG, else BMP.
  void ScreenShot(const char* fileName, uint8_t jpeg);
  virtual bool IsJoiningNetworkGame(int value);
  virtual bool IsLocalControl();
  virtual void PollNetwork();
  // Runs a line typed into the console at once (a leading "@" silently) and appends it, as
  // typed, to the console history.
  virtual void ExecuteConsoleLine(const char* line);
  virtual void ShowBook(int book, int page);
  // The scripts' "ShowBook": the book of that key in the book window, entered in the mission
  // log unless told not to; nothing here.
  virtual void ShowBook(const char* key, bool noLogEntry);
  virtual void UpdateGameGuis();
  virtual int UseObject(WorldElem* object, int a, int b);
  virtual void EndReplication();
  virtual void BeginReplication();
  virtual float PlaySpeech(const char* id, WorldElem* speaker, bool lengthOnly);
  // The element under the mouse: the pick along the ray from the camera through the mouse
  // position, the floor test's origin raised by f.
  virtual WorldElem* PickAtMouse(ElementCriteriaValidator* filter, float f);
  // The element that the ray hits first when the floor does not hide it; floorFirst and
  // distance are optional outputs, flag raises the origin by f for the floor test.
  virtual WorldElem* PickAlongRay(const Vec3& origin, const Vec3& direction, ElementCriteriaValidator* filter,
                                  float f, uint8_t* floorFirst, float* distance, bool flag);
  // The nearest element along the ray that the filter accepts, with its distance.
  virtual WorldElem* PickElementAlongRay(const Vec3& origin, const Vec3& direction, float f, float* distance,
                                         ElementCriteriaValidator* filter);
  virtual void AlignCameraToHero();
  // One frame of the loading screen, drawn from inside the loading code: the network is
  // polled, the window's messages are taken (a quit requested meanwhile throws
  // FinishProgramStruct "WinMsg:Quit"), and the picture, the bar with its percentage (none for
  // a negative percent), the text and the hint are drawn and presented. A text without a
  // buffer (a default wString) keeps the current text; within one text the percentage never
  // goes back. A fade below 1 draws everything at that opacity and neither takes messages
  // nor presents; present false leaves the presenting to the caller.
  virtual void UpdateLoadingScreen(float percent, const wString& text, float fade = 1.0f, bool present = true);
  // Loads the loading screen's picture by name; nothing when that picture is loaded already.
  void ShowLoadingScreenImage(const String& name);
  virtual bool IsInputBlocked(int value);
  virtual bool IsBossFight();
  virtual void ClearTimedFlags();
  virtual void SaveCharacter(int value);
  // Lists the text as the newest entry for the error window and queues the sound
  // "GuiError"; the dedicated server prints it to its console instead.
  virtual void PlayGuiErrorSound(String message);
  virtual void OnHeroLevelUp(int newLevel);
  virtual void SpareOneArgHookA(int value);
  virtual void SpareOneArgHookB(int value);
  virtual void ReadProtectionEntry(ConfigFileReader* reader, int entry, ProtectionValues* values);
  virtual bool HandleWorldEvent(WorldEvent* event);
  virtual void AddNetEvent(const WorldEvent& event);
  // Hands a script name or text to the other peers of a network game; nothing here.
  virtual void BroadcastScript(const char* script);
  virtual float GetElementFactor(WorldElem* element);
  // The game's and the network's script functions; remote is 1 for a call that the server
  // relayed to this client.
  virtual bool CallGameScriptFunction(ScriptArgument& result, const char* name, ScriptArgument* arguments,
                                      int count, uint8_t remote);
  virtual bool GetScriptObjectVariable(ScriptArgument& result, const char* name, int index);
  virtual bool SetScriptObjectVariable(const char* name, int index, const ScriptArgument& value);
  // Hands a script call on to the peers; nothing in the client (the dedicated server passes
  // such calls to its clients).
  virtual void RelayScriptCall(const char* name, ScriptArgument* arguments, int count, WorldElem* element,
                               int flag1, int flag2);
  virtual int CollectInventoryItemNames(WorldElem* object);
  virtual DamageValues* NewDamageValues();
  virtual ProtectionValues* NewProtectionValues();
  virtual CreatureObj* NewCreatureObj();
  virtual EventObj* NewEventObj();
  virtual ActionAttack* NewActionAttack();
  virtual ItemBase* NewItem();
  // Fills fresh damage values from an attack record for the attacking element (an element
  // that is not a creature; creatures bring their own values); nothing here.
  virtual void FillAttackDamageValues(DamageValues* values, const ActionAttack* attack, WorldElem* element);
  virtual void SetTrackedValues(const DamageValues& values);
  virtual void ClearTrackedValues();
  // Deals the damage from the causer to the target as a damage world event (type 11) carried
  // out when the event walk reaches it; the direction is normalised when it is not zero.
  virtual void DealDamage(int targetId, int causerId, DamageValues* values, float x, float y, float dx, float dy);
  virtual void ApplyAttributeFunctions(CreatureObj* creature, int a, int b);
  virtual bool IsMultiplayer();
  virtual bool IsDedicatedServer();
  virtual bool GetNetworkFlag();
  virtual bool IsObjectTargetable(WorldElem* object);
  virtual float GetDamageFactor(int kind);
  virtual void RunHeroScript(int objectId, const char* text);
  virtual CreatureObj* GetMainCharacterUnless(int value);
  virtual CreatureObj* GetMainCharacter();
  virtual bool HasMainCharacter();
  virtual void GetViewRect(int rect[4]);
  virtual bool IsMainGuiClosed();
  virtual void ReplicateScriptCall(const char* name, int a, int b, int c, int d, int e);
  virtual void WaitForNetwork();
  virtual bool IsWithinRange(float x, float y, float range);
  virtual float GetMonsterHealthFactor();
  virtual float GetMonsterDamageFactor();
  virtual int GetInputCtrlIndex(InputCtrl* controller);
  virtual void ShowMessage(const char* text);
  virtual void ShowObjectMessage(float seconds, const char16_t* format, ...);
  // --- what the creatures ask ---
  // Whether the game's dialogue window is open (the creature is not consulted); false here.
  virtual bool IsDialogueOpen(CreatureObj* creature);
  // The action whose onAction script a creature runs, for the scripts to read.
  String currentActionName;

  // --- the game-data loading frame ---
  // How OpenConfigFile treats a file: kRequired files that cannot be read are reported with a
  // warning naming the reason; kOptional files that do not exist are skipped without a message.
  // kKeepIndexKey leaves the reader's entry-name key as it is instead of setting "desc".
  enum ConfigOpenFlags { kRequired = 0, kOptional = 1, kKeepIndexKey = 2 };
  // Opens a configuration file the way every loader does: entry-name key "desc", cleared,
  // loaded, lines, entries and blocks parsed and the desc index built; the reader counts as
  // loaded only when all of that succeeded. False when the file could not be read.
  bool OpenConfigFile(ConfigFileReader& reader, const char* fileName, int flags = kRequired);
  // Binds a reader to the named constants of cfg\constants.cfg, so that its numeric values
  // may name them and a change of the constants makes it count as changed.
  void LinkToConstants(ConfigFileReader& reader) { reader.SetConstants(&namedConstants); }
  NamedValueMap& GetNamedConstants() { return namedConstants; }

  // --- loading frame, engine settings, language list, game constants ---
  using MainCharacterProperty = ::MainCharacterProperty;
  using LanguageData = ::LanguageData;
  // 1 easy, 2 normal, 3 hard.
  int GetDifficulty() const { return difficulty; }
  // "easy", "normal", "hard", or "unknown" for any other number; returns name.
  String& GetDifficultyName(int level, String& name) const;
  // The property record of the current main character (by the hero's name, else the
  // configured one); a record with that name, no skills file and every class when none matches.
  MainCharacterProperty& GetMainCharacterInfo(MainCharacterProperty& info);
  // Reads an entry's "Treasure" key as number, text, number; true when the key is present.
  bool ReadTreasureKey(ConfigFileReader* reader, int entry, float& first, String& list, float& second);
  // The reloads at the start of a new game in debug mode: each loader reads its file again
  // only when the file or the named constants changed.
  void ReloadChangedGameData();
  // Field of view and camera height for a display of that size (SetupProjection's work).
  void ApplyProjection(int width, int height);
  // The keys of the engine settings from the configuration, corrected against the device.
  void ReadEngineSettings(ConfigFileReader& config, const DeviceCapabilities& caps);
  DeviceCapabilities QueryDeviceCapabilities() const;
  void LoadLanguages();
  // Opens the game-constants file linked to the named constants and hands it to LoadConstants.
  void LoadSettingsFile(const char* fileName);
  // Sets each main character's class mask from its entry of cfg\3dCreatures.cfg.
  void ReadMainCharacterClasses();
  const DynaMem<MainCharacterProperty, 10, 1>& GetMainCharacterProperties() const { return mainCharacterProperties; }
  const DynaMem<LanguageData, 32, 1>& GetLanguages() const { return languages; }
  // The language folder for file paths: the language list's file folder of the current
  // language, else the language folder itself.
  const String& GetLanguageFileDir() const { return world.GetLangDir(1); }
  EngineSettings engineSettings;
  GameConstants gameConstants;
  // The random generator of the controller, seeded from the settings.
  MersenneTwister randomGenerator;
  // --- game functions, level configuration and difficulty ---
  // A one-dimensional curve from key + "_t" or key of the reader (see game/data/GameFunction.h);
  // name only for messages. False when neither key is present.
  bool ReadBezierSpline(ConfigFileReader* reader, const char* name, BezierSpline<float>& curve, const char* key,
                        int line, int index1, int index2);
  bool ReadBezierSpline(ConfigFileReader* reader, const char* name, BezierSpline<float>& curve, const char* key,
                        int line) {
    return ReadBezierSpline(reader, name, curve, key, line, -1, -1);
  }
  // The "_func" bindings of the other configuration files to the game functions.
  bool FindGameFunction(const char* key, ConfigFileReader* reader, GameFunction& function, int line);
  bool GetAttributeFunctionValue(const char* key, ConfigFileReader* reader, TransformableAttribute& attribute,
                                 int line);
  void GetAttributeFunction(const char* key, ConfigFileReader* reader, TransformableAttribute pair[2], int line);
  // The value transformed by the named game function, its input taken from the element or
  // the item; unchanged for an unknown name, without an element or item, or for an input
  // that the element or item does not have.
  float ApplyCreatureAttributeFunction(const char* name, float value, WorldElem* element);
  float ApplyItemAttributeFunction(const char* name, float value, const ItemBase* item);
  // The area's monster level at fraction of the level's monster level range, rounded, plus
  // the hero's level when the level asks for it.
  int GetAreaLevel(float fraction);
  // The game function of that name, null when there is none.
  const GameFunction* TransformByFunction(const char* name) const;
  const GameFunctionTable& GetGameFunctions() const { return gameFunctions; }

  // Reads the level configuration file levelFile (the file ChangeLevel is given) and its
  // entry for the current difficulty (difficulty - 1 limited to the entries, -1 when the file
  // has no entries) through ReadLevelConfig. A file that cannot be read is an error.
  void LoadLevelConfig(const char* levelFile);
  int GetLevelConfigEntry() const { return levelConfigEntry; }
  const String& GetCurrentDifficultyName() const { return difficultyName; }
  int GetLowestDifficultyPlayed() const { return lowestDifficultyPlayed; }
  int GetHighestDifficultyPlayed() const { return highestDifficultyPlayed; }
  // Records that the story videos up to number video (1 to 8) have been reached, in
  // cfg\gamesavedata.cfg and in the unlocked-video list; the stored count only grows.
  void UpdateGameSaveData(int video);
  // The unlocked-video list with the first count story videos (empty outside 1 to 8).
  void BuildUnlockedVideoList(int count);
  // Rebuilds the unlocked-video list from the count stored in cfg\gamesavedata.cfg.
  void LoadGameSaveData();
  const DynaMem<UnlockedVideoStruct, 8, 1>& GetUnlockedVideos() const { return unlockedVideos; }

  // --- the data loaders that the start-up calls (filled in by the game data loaders) ---
  void LoadConstantsFile();
  static void LoadFonts();
  bool LoadAnicycles();
  void LoadShaders(bool reload = false);
  void LoadExperienceTable();
  // The action and strategy tables of world control, from cfg\actions.cfg and
  // cfg\strategy.cfg; only while the world holds no element, and only when the file or the
  // named constants changed since the last load.
  void LoadActions();
  void LoadStrategies();
  // Resets the model's bone weights (0) and sets those that the table file names.
  static void LoadBoneWeightTable(BoneWeightModel* model, const char* fileName, GameCtrl* controller);
  // A creature's bone weights: without a table name, or when its file does not exist (with
  // the warning "Can not open bone weight table file: %s"), reset with 1; else the table.
  void UseBoneWeightTable(BoneWeightModel* model, const char* fileName);
  void LoadSounds();
  void LoadTreasureLists();
  void PlayStartVideos();

  // --- experience, treasure lists and stories ---
  // Reads cfg\stories.cfg into the story table (at every new game).
  void LoadStories();
  const ExperienceTable& GetExperienceTable() const { return experienceTable; }
  int GetLevelForExperience(float experience) const { return experienceTable.GetLevelForExperience(experience); }
  // The might of treasure at a monster level: the curve "MonsterLevelMightFunct" there.
  float GetMightFromMonsterLevel(float level) const { return MonsterLevelMightFunct.Evaluate(level); }
  // The experience factor of the level difference a - b (1 without a curve, never below 0).
  float GetDeltaLevelXPFactor(int a, int b) const { return experienceTable.GetExperienceFactor(float(a - b)); }
  // The treasure list of that name, or null.
  TreasureList* FindTreasureList(const char* name) { return treasureLists.Find(name); }
  TreasureTable& GetTreasureLists() { return treasureLists; }
  const BezierSpline<float>& GetMightProbFunct() const { return MightProbFunct; }
  const BezierSpline<float>& GetMonsterLevelMightFunct() const { return MonsterLevelMightFunct; }
  StoryTable& GetStories() { return stories; }
  // The scripts' "GetStory": the story's value, -1 for an unknown story (reported with the
  // running script's file and line).
  int GetStoryValue(const char* name);
  // The scripts' "SetStory": 1 when the value was set, 0 for an unknown story or a value the
  // story does not name (both reported like "GetStory"'s). A move to another quest stage plays and shows "QuestReceived",
  // "QuestUpdated" or "QuestSolved", asks for an autosave and refreshes the game's windows.
  int SetStoryValue(const char* name, int value);
  // Sets the autosave request unless TestChar is 1, when the switch "AutoSave" is on (or
  // force is set) and at least 60 seconds of game time passed since the last autosave.
  void RequestAutoSave(bool force);
  // --- key bindings, debug scripts, sounds, fonts, shaders, animation cycles, damage values ---
  // Reads cfg/debugScripts.cfg when it changed; the nine scripts are emptied first.
  void LoadDebugScripts();
  // Script 1 to 9 of cfg/debugScripts.cfg; empty for other numbers.
  const String& GetDebugScript(int index) const;
  // The binding of that name in cfg\keys.cfg, or null.
  const VirtualKey* FindVirtualKey(const char* name) const { return keyBindings.Find(name); }
  const KeyBindingTable& GetKeyBindings() const { return keyBindings; }
  // With sound on, each non-empty name of the list that the sound table lacks is warned about
  // ("Sound '%s' does not exist") and emptied.
  void FindSound(String* names, int count);
  // The shader entry of that "desc" in cfg\shaders.cfg. A missing one is the error "Shader '%s'
  // not found! (%s)" with a context, else the warning "Shader '%s' not found!" and null.
  ShaderParamSet* FindShader(const char* name, const char* context = nullptr);
  // The entry of that name, null without a message when cfg\shaders.cfg has none.
  ShaderParamSet* LookupShader(const char* name);
  ShaderParamSet* GetFixedFunctionShader() const { return fixedFunctionShader; }
  ShaderParamSet* GetHighlightShader(int i) const { return i >= 1 && i <= 4 ? highlightShaders[i - 1] : nullptr; }
  // The handle of the highlight shader's "GlowSize" parameter (0: none).
  int GetHighlightGlowSizeHandle(int i) const { return i >= 1 && i <= 4 ? highlightGlowSizeHandles[i - 1] : 0; }
  // The number of the animation-cycle set of that name, reading it on first use.
  int ReadAnicycleSet(const char* name);
  AniCycleSet* GetAniCycleSet(int n) const;
  int GetAniCycleSetCount() const { return int(aniCycleSets.size()); }

  // --- small services ---
  // Stores the speed and sets the state manager's time scale to it.
  void SetGameSpeed(float speed);
  float GetGameSpeed() const { return gameSpeed; }
  // index 0 to 7; a copy of inventory (a new item per item, made by NewItem), or emptied for null.
  void SaveInventoryStorage(int index, const Inventory* inventory);
  void LoadInventoryStorage(int index, Inventory* inventory);
  void ClearInventoryStorages();
  const Inventory& GetInventoryStorage(int index) const { return inventoryStorage[index]; }
  int CloseSelectMenu();
  void AddToSelectMenu(const char* text);
  float GetSubTitleLength(const char* textId);
  String GetLevelName() const { return currentLevelName; }
  int FindItemIndex(String name);

  // --- items: definitions, item lists, creation and transfer ---
  // Reads one item entry into the item: full (the item files; missing keys give defaults)
  // or partial (a world object's override of its item; only present keys count).
  void ReadItemEntry(ConfigFileReader* reader, ItemBase* item, int entry, bool full);
  // One numeric attribute key (with its "_func" function, or its "Func" default taken from
  // the base definition) into an ability (attribute, index) of the item.
  void ReadItemAttribute(ConfigFileReader* reader, ItemBase* item, const ItemBase* base, const char* key,
                         int attribute, bool percent, int entry, int index = 0);
  // The game's own item keys, read at the end of every item entry; nothing here.
  virtual void ReadDamageValues(ConfigFileReader* reader, int entry, ItemBase* item, const ItemBase* base, bool full);
  // The definition of that entry name (null for none); loadPicture first loads its picture.
  ItemBase* GetItemDef(const char* name, bool loadPicture);
  // The definition of that name; "Invalid item name: '%s'" and null when there is none.
  ItemBase* FindItemDefByName(const char* name);
  // The definition whose entry name is the key, else the first that gives its items the key
  // as their name; null when there is none.
  ItemBase* GetItemDefByEntryOrName(const String& key);
  int GetItemDefCount() const { return int(itemDefs.size()); }
  ItemBase* GetItemDefAt(int index) const {
    return index >= 0 && index < int(itemDefs.size()) ? itemDefs[size_t(index)].get() : nullptr;
  }
  ConfigFileReader& GetItemEntries() { return itemEntries; }
  // The attach point of a body part name; "Unknown body part: '%s'" and 0 for another name.
  int GetBodyPartID(const char* name);
  // Checks the objID of every item against the world objects (first call only) and the "item"
  // of every ordinary world object against the items.
  void CheckItemReferences();
  // Adds the item of key + index of the world-object entry to the element's inventory: the
  // item kept as an entry of its own, else null; found tells whether the key was present.
  ItemBase* AddItemsToObject(WorldElem* element, const char* key, int entry, int index, bool* found);
  // Reads the level's item-list file ("TreasureList") into the numbered item lists.
  void LoadItemList(const char* fileName);
  int GetItemListCount() const { return int(itemLists.size()); }
  ItemList* GetItemList(int n) { return n >= 0 && n < int(itemLists.size()) ? itemLists[size_t(n)].get() : nullptr; }
  // Frees the item definitions and their reader (before a reload).
  void ClearItemDefs();
  // Frees the definitions, then reads the item file (entry-name key "desc", linked to the
  // named constants) into one new definition per entry, each read in full. A file that
  // cannot be read is the error of its reader's message.
  void ReadItemDefinitions(const char* fileName);

  // A new item filled from the named definition; improve runs the treasure hook on it.
  // "Invalid item name: '%s'" and null for an unknown name.
  ItemBase* CreateItemByName(const String& name, bool improve);
  // The picture of the definition with that entry name, loaded on first use; "Invalid
  // itemID: '%s'" and null for an unknown id.
  RVM_Texture* GetItemIcon(const char* itemId);
  // Runs the item's onTransfer script and queues both owners' OnInventoryTransfer scripts;
  // moves nothing.
  void TransferItem(ItemBase* item, Inventory* from, Inventory* to, int count, WorldElem* element);
  // Carries out a pick-up event (kind 5): the picker takes amount pieces (0 all) of the item
  // element; force ignores the picker's room.
  void ProcessPickupEvent(const PickupEventRecord& record, bool force);
  // The move behind TakeItem.
  bool MoveItem(Inventory* from, ItemBase* item, Inventory* to, int count, bool equip);
  // The main character uses an inventory item (the inventory windows call it): the item at
  // that index of its inventory, else wherever the inventory holds it.
  void UseInventoryItem(ItemBase* item, int index);
  // While an item's use script runs: set before it, a script that forbids the use clears it;
  // and the object id of the inventory's owner (-1 without).
  uint8_t itemUseAllowed = 1;
  int32_t itemUseOwnerId = -1;
  // The definition's picture, loaded on first use (the shared empty picture without a
  // device or a picture file); null for no definition.
  RVM_Texture* LoadItemIcon(ItemBase* definition);
  int GetScriptObjectSaveCount() const { return m_SaveObjScriptVariablesCount; }
  // On a level's first visit: elements and walls that no script, world ID or carried pick-up
  // item makes worth keeping in step drop their network synchronisation (mode 2 becomes 0),
  // and every undecided light becomes static or dynamic by its move path and its parents.
  void FinishFirstVisit();
  // --- messages of the game's script functions ---
  // While a script runs: "file:'%s', line: %i: %s" with the script's three lines around, to
  // the log and the on-screen error list, and the script goes on; without a running script
  // the controller's Error.
  void ScriptError(const char* format, ...) BRASK_PRINTF(2, 3);
  // "Script '%s' line %i warning: %s" through the controller's Warning (the text alone
  // without a running script).
  void ScriptWarning(const char* format, ...) BRASK_PRINTF(2, 3);
  // An information line of the running script (at most 1,023 characters) in the log.
  void ScriptMessage(const char* format, ...) BRASK_PRINTF(2, 3);
  // The scripts' "NewGameVariable" and "NewLevelVariable": a name either store has already is
  // reported ("Game variable '%s' exists already ") and the variable is still added.
  void NewGameVariable(int dimension, const char* name, int type);
  void NewLevelVariable(int dimension, const char* name, int type);
  // One level of saving the scripts' object references around a nested script.
  void SaveObjScriptVariables();
  void RestoreObjScriptVariables();
  // The level variable, else the game variable, of that name (its own value for an index
  // below 0, else its element); null when neither has it or the index is out of range
  // ("Index (%i) exceeds dimension of variable '%s'"); found tells whether either has it.
  ScriptArgument* FindScriptVariable(int index, const char* name, bool* found = nullptr);
  ScriptVariablesGame& GetScriptVariables() { return scriptVariablesGame; }
  VariableStack& GetLevelVariables() { return levelVariables; }
  // The scripts' "RunScriptAtClient": the code (resolved, under the label, with the caller's
  // flags) is queued here when this controller's main character has that id.
  virtual void RunScriptAtClient(int mainCharId, const char* code, const char* label, uint8_t callFlags);
  // The level configuration a new game starts with.
  void SetStartLevel(const String& level) { startLevel = level; }
  const String& GetStartLevel() const { return startLevel; }
  // The paused flag the scripts set.
  void SetPauseByte(bool paused) { pauseByte = paused ? 1 : 0; }
  bool GetPauseByte() const { return pauseByte != 0; }
  // The point an interactive scene is placed at.
  void SetInteractiveScenePos(float x, float y) { interactiveScenePos = Vec2{x, y}; }
  Vec2 GetInteractiveScenePos() const { return interactiveScenePos; }
  // The game mode taken at the next frame.
  void SetPendingGameMode(int mode) { pendingGameMode = mode; }
  int GetPendingGameMode() const { return pendingGameMode; }
  // The main character member itself, as the script variables read it (no game override).
  CreatureObj* GetMainCharacterMember() const { return mainCharacter; }
  int FindWorldObjectIndex(const char* name);

  // --- the world-object factory and the level's object and wall configuration ---
  // Loads the world-object (wall) configuration from the level view's object (wall) file list.
  ConfigFileReader* LoadLevelObjectCfg();
  ConfigFileReader* LoadLevelWallCfg();
  // Turns world-object entry `entry` into a live element; none for effects and failures.
  WorldElemGridBase* CreateWorldObjectFromConfig(int entry, WorldObjectCreateOptions& options);
  WorldElemGridBase* CreateWorldObject(int entry, bool addToWorld, bool readItem, bool readAttackData, bool full,
                                       float angle, const float* position, float height, WorldElem* parent,
                                       int owner, bool* isStartPos = nullptr);
  // The same by "desc" name; an unknown name is the error "World object '%s' not found".
  WorldElemGridBase* GetWorldObjectDef(const char* name, bool* isStartPos, bool addToWorld, bool readItem,
                                       bool full, bool readAttackData, float angle, const float* position,
                                       float height, WorldElem* parent, int owner);
  // Appends one emitter per "EmitEffect"/"TraceEffect" key of the entry.
  void ReadEmitEffects(DynaMem<EffectEmitterInfo, 2, 1>& emitters, ConfigFileReader* reader, int entry,
                       RVM_3dScene* scene);
  // The kind number of the entry's "type" ("Item nr %i without 'type' entry" when missing).
  int GetWorldObjectEntryKind(int entry);
  // A scene object copied from 3D object objectIndex for world-object entry `entry`;
  // registered when addToWorld (none when that fails).
  ItemObj* CreateSceneObjectFromConfig(int entry, int objectIndex, bool addToWorld);
  // Multiplies the object's 3D scale, sort position and sizes by the last scale factor.
  void ApplyObjectScaleFactor(SceneObject* object);
  // The item keys of a world-object entry (animation, glow, use state, key, use scripts).
  void ReadItemEntry(ItemObj& item, int entry, const WorldObjectCreateOptions& options);
  // The entry's "wallChild" walls, made in the world and carried by the item.
  void CreateItemWallChildren(ItemObj& item, int entry);
  // Makes the item the door of a door wall: key, door mode, use toggle, the wall as its child.
  void SetUpDoorItem(ItemObj& item, VSD_WallIntern& wall);
  // The event's "NetSync" key, read before the event is registered.
  void ReadEventNetSync(int entry, ConfigFileReader* reader, WorldElem* event);
  // The move path of an element ("MovePath" and the path keys); name is used in messages.
  void ReadMovePath(WorldElem* element, ConfigFileReader* reader, BezierSpline<Vec2>& path, int entry,
                    const char* name);

  // --- object and model configuration ---
  // Reads cfg\3dobjs.cfg (cfg\3dCreatures.cfg) when it was never read or changed.
  void Load3dObjects();
  void Load3dCreatures();
  // Checks the 3D object table: an entry without "sFile" is an error, a missing file warns.
  void Check3dObjectFiles();
  // With create false the prototype of 3D object entry `entry` (built on first use, owned
  // here); with create true a new element copied from it, owned by the caller.
  ItemObj* Read3dObjectEntry(int entry, bool create);
  // A new creature of the creature entry of that name, copied from the entry's prototype
  // (built on first use); "NetSync" comes from world-object entry worldEntry. With addToWorld
  // it is registered and handed to input controller `owner` (-1: none); else the caller owns it.
  CreatureObj* ReadCreatureEntry(const char* name, int worldEntry, int owner, bool addToWorld);
  // The prototype of creature entry `entry`, null until it was first used.
  CreatureObj* GetCreaturePrototype(int entry) const {
    return entry >= 0 && entry < int(creaturePrototypes.size()) ? creaturePrototypes[size_t(entry)].get() : nullptr;
  }
  uint32_t GetCreatureStamp(int entry) const {
    return entry >= 0 && entry < int(creatureStamps.size()) ? creatureStamps[size_t(entry)] : 0;
  }
  // One effect slot: key K with no suffix, then 0, 1, 2 ... up to the first absent one from 1
  // on; with K + "Pos", K + "Object" and K + "Child" of the same suffix.
  static void ReadEffectSlot(GameCtrl* controller, const char* key, DynaMem<VisualEffectIntern, 4, 1>& slot,
                             ConfigFileReader* reader, int entry);
  // The 99 texture variants of one body-part texture slot (key K and its "_spec",
  // "_selfillum", "_light" and "_opa" forms, each with the variant number appended).
  // The texture sets of one body part's table (99 slots).
  void ReadTextureVariants(ConfigFileReader* reader, const char* key, int entry, TextureSetEntry* slots);
  // The creature's level and its experience from the experience table.
  void SetCharacterLevel(CreatureObj* creature, int level);
  // The 3D object entry of the named world object of type "object", with the prototype's
  // main scene and shader; -1 without "type", "id" or 3D object, 0 for another type.
  int FindWorldObjectForItem(const char* name, RVM_3dScene** scene, String* shader);
  // The appearance keys of an object or creature entry of the world-object configuration.
  void ReadObjectAppearance(SceneObject* element, int entry);
  void ReadShaderParams(ConfigFileReader* reader, SceneObject* object, int entry);
  void ReadIllumination(IlluminationData& part, int entry, ConfigFileReader* reader);
  // Loads a 3D scene file for a world object (load flag 16 keeps it in system memory): a
  // ".3sc" file or a text model, with the graphics object when there is one.
  RVM_3dScene* LoadObjectScene(const char* file, int flags);
  // Puts a freshly loaded model scene into the state world objects use it in: lists compacted,
  // looping, the world objects' scene options (a creature's show its hierarchy with the
  // setting "ShowObjectHierarchy").
  void PrepareWorldObjectScene(RVM_3dScene& scene, bool creature);
  // Warns of every mesh with more bones than hardware skinning takes.
  void CheckMeshBoneCount(RVM_3dScene& scene, const char* file);
  // The scene files loaded so far, in order (each 3D object entry loads its files once).
  const std::vector<String>& GetLoadedSceneFiles() const { return loadedSceneFiles; }
  ConfigFileReader& GetWorldObjectReader() { return worldObjectEntries; }
  ConfigFileReader& GetObjectTable() { return objectTable; }
  ConfigFileReader& GetCreatureTable() { return creatureTable; }
  ConfigFileReader& GetWallReader() { return wallEntries; }
  uint32_t GetObjectStamp(int entry) const {
    return entry >= 0 && entry < int(objectStamps.size()) ? objectStamps[size_t(entry)] : 0;
  }
  // The scale factor of the entry read last ("rndScale").
  float objectScaleFactor = 1.0f;
  // Set once the level's objects have resolved their AI targets.
  bool levelTargetsResolved = false;
  int FindWallEntryIndex(const char* name);
  // The sounds of world control's name map that the device holds loaded.
  int CountLoadedEntries();
  bool IsConsoleOpen() { return consoleGui.IsVisible() != 0; }
  // Opens or closes the development console (an opened one gets the keys at once).
  void ToggleConsole();
  // The open console's keys of a frame: Escape and the console key close it, Page Up and Page
  // Down browse the history, Enter runs the line.
  void HandleConsoleKeys();
  // The console, hidden in the GUI root, with its input in that font.
  void AddConsoleWindow(RVM_Font* font);
  CConsoleGui& GetConsoleGui() { return consoleGui; }
  // The error window and the information box: their look, hidden in the GUI root, and their
  // places on the screen.
  void CreateMessageWindows();
  // The error window's corner frame and stretched background, shared by the general text panel.
  static void SetupErrorWindowFrame(RVM_GuiTexFieldScaleable& window);
  // The error window's frame, the "Medium" font at scale 1.0 in the panel colour and the
  // close button at the top right.
  static void SetupTextPanel(RVM_GuiTextViewerScl& panel);
  static void PlaceCloseButton(RVM_GuiTextViewerScl& panel);
  void LayoutMessageWindows();
  // Shows world control's first on-screen message in the information box at its fade, or
  // hides the box when there is none.
  void UpdateMessageBox();
  float GetFriendlyFireFactor(const CreatureObj* a, const CreatureObj* b) const;
  float GetDebugInfoClock();
  void AttachMainCharacter(CreatureObj* creature);

  // --- messages and notifications ---
  void OpenSelectMenu(const wString& title);
  void UpdateCountdownBar();
  void ReportToXfire();
  // The number of error texts waiting for the error message window.
  int GetErrorMessageCount() const { return errorTexts.GetCount(); }

  // --- input controllers ---
  // Stores the controller in the first free entry, points it at the world and gives it the
  // type; type 1 makes it the main input, type 3 the secondary one.
  void AddInputCtrl(InputCtrl* controller, int type);
  // The controller of that entry; "Invalid input selected: %i" for an entry outside the list
  // or empty.
  InputCtrl* GetInputCtrl(int index);
  // An element driven by the secondary controller, or null.
  WorldElem* GetMainInputObject(int index);
  // The entry of the first controller of type 3 in list order, -1 when none.
  int FindInputCtrlOfType3();
  void ResetInputCtrls();
  // Destroys the controller of that entry and frees the entry; "Tried to delete invalid
  // input: %i" for an entry outside the list or empty.
  void DeleteInputCtrl(int32_t index);
  // Deletes every controller, empties the list and unsets both indices.
  void DeleteInputCtrls();
  // The scripts' "DisableInput" and "EnableInput" for every controller of that type.
  void DisableInputType(int type);
  void EnableInputType(int type);
  int GetInputCtrlCount() const { return inputCtrls.GetCount(); }

  // --- services of the level change, savegames and camera (filled in by their own parts) ---
  // The game's name of ProcessWorldRequests.
  int ApplyPendingSave() { return ProcessWorldRequests(); }
  // --- savegame folders: -3 the profile folder, -2 and -1 "current\", 0 "quick\", 1 to 99
  // "save%2i\", each below the profile folder ---
  // Makes sure the type's folder exists and, except for type -1, mirrors the level states of
  // the sibling "current" into it ("Can not create directory '%s'", raised; "Can not sync
  // savegame dir of type %i", a warning).
  void CreateSaveGameDir(int type);
  // Unless TestChar is 1: deletes the "*.ld" files of the type's folder.
  void DeleteLevelStates(int type);
  // Unless TestChar is 1: removes the profile's "current" folder with everything in it.
  void ClearCurrentSaveDir();
  // Unless TestChar is 1: deletes the current level's state file in "current" and loads the
  // game again from there.
  void ResetLevel(int mode);
  // A save is written whole beside the type's folder before it takes the folder's place, so
  // that the folder holds the old save or the new one at every moment. Makes the staging
  // folder, filled with the files of the save that it does not write again (the level states
  // of "current" for a folder other than "current", everything else the folder held), and
  // returns it with its trailing slash; empty (after a warning) when it cannot be made.
  // writesLevel: the save writes the current level's state itself.
  String BeginStagedSave(int type, bool writesLevel);
  // Opens a file of a save for reading, held in memory. A missing file answers false without a
  // word; one that cannot be read or decoded (a damaged container, a folder in its place, a
  // file too large) is reported as "Corrupt file: %s (%s)" and answers false with *corrupt set.
  bool OpenSaveFile(File& file, const String& path, bool* corrupt = nullptr);
  // Puts the complete staging folder in the place of the type's folder; false after a warning.
  bool CommitStagedSave(int type);
  // Gives the working folder the level states of the type's folder in place of its own, in one
  // step; false after a warning, "current" then unchanged.
  bool TakeLevelStates(int type);
  // Drops the staging folder of an unfinished save.
  void AbandonStagedSave(int type);
  // Clears what an interrupted save left in the profile folder: staging folders, a folder put
  // aside and never deleted (back in its place when the folder itself is missing), temporary
  // files of replaced files; and completes the profile folder's own save when it was committed
  // (see CompleteProfileSave). False when that save could not be completed (after a warning).
  static bool ClearInterruptedSaves(const String& profile);
  // The profile folder's own save (type -3), staged beside it: once the staged files are on
  // the disk, a marker listing them commits the save, and they are moved in.
  bool CommitProfileSave();
  // Moves a committed profile save staged beside the profile folder into it, in place of the
  // save files it held; drops a staged save that was never committed. False after a warning
  // when files of a committed save could not be moved in (the next call goes on with them).
  static bool CompleteProfileSave(const String& profile);
  // The same for every character folder below "save" and "saveMP"; run at start.
  static void ClearAllInterruptedSaves();
  float GetCameraPitchLimit() const { return cameraPitchLimit; }
  // --- the camera ---
  // Sets the point the camera orbits and the target orbit; a pitch at which the floor between
  // eye and target would block the view is lowered until it looks over it.
  void SetCameraTarget(float x, float y, float z, float distance, float pitch, float yaw);
  // Stores the orbit as the current one and hands its eye, look-at point and up vector to
  // the level view. A negative height offset means CamAboveGround.
  void ApplyCameraOrbit(const Vec2& xy, float z, float distance, float pitch, float yaw, float heightOffset,
                        float roll);
  // Unless the path camera runs: the current yaw, pitch and distance become the target's,
  // the roll 0.
  void SnapCameraToTarget();
  // Appends a key delay seconds of game time ahead to the camera path (z above the floor, or
  // above the anchor element); the first key with a positive delay starts the path at the
  // present camera, a key without delay skips the next frame's drawing.
  void AddCameraPathKey(float delay, float x, float y, float z, float yaw, float pitch, float distance, float roll);
  // The target point's x and y with the height offset as z.
  Vec3 GetCameraTargetAndOffset() const;
  float GetCameraTargetDistance() const { return orbitTargetDistance; }
  float GetCameraTargetPitch() const { return orbitTargetPitch; }
  float GetCameraTargetYaw() const { return orbitTargetYaw; }
  float GetCameraDistance() const { return orbitDistance; }
  float GetCameraPitch() const { return orbitPitch; }
  float GetCameraYaw() const { return orbitYaw; }
  float GetCameraRoll() const { return orbitRoll; }
  void SetCameraSmoothing(float seconds) { cameraSmoothing = seconds; }
  // The anchor element of the path's position keys (null: absolute positions).
  void SetCameraPathAnchor(WorldElem* element) { cameraPathAnchor = element; }
  int GetCameraPathKeyCount() const { return cameraPathPosition.GetKeyCount(); }
  // A scripted camera path places the camera (its mode is on and it has keys).
  bool IsCameraPathRunning() const {
    return cameraPathMode != 0 && cameraPathPosition.GetKeyCount() > 0 && cameraPathPosition.GetKeys();
  }
  // A scripted camera path runs that follows no element.
  bool IsCameraPathRunningFree() const { return IsCameraPathRunning() && !cameraPathAnchor.Get(); }
  // The look-at point that the path camera placed last (the anchor's offset included).
  Vec3 GetCameraPathPoint() const { return cameraPathPoint; }
  // The debug camera moves freely, away from the hero; the world marks its look-at point.
  bool debugFreeCamera = false;

  // --- mouse picking ---
  // The point under the mouse on the plane at the hero's height plus heightOffset; false
  // without a hero, with a modal window open, outside game mode 0 or for a ray nearly
  // parallel to the plane.
  bool GetMouseTerrainPos(Vec2& out, float heightOffset);
  // The point under the mouse on the floor raised by heightOffset; the same preconditions.
  bool GetMouseWorldPos(Vec3& out, float heightOffset);
  // The camera position: the translation of the inverse view matrix.
  static Vec3 GetCameraPosition();
  // The world direction through the GUI's mouse position.
  static Vec3 GetMouseRay();

  // --- loading screen and wait frames ---
  // Resets the device with the presentation-interval mode, takes the window's messages and
  // shows two black frames with the wait picture.
  void ShowWaitFrames(int intervalMode);
  // The hint line above the loading bar (the game fills it).
  void SetLoadingHint(const wString& hint) { loadingHint = hint; }
  int GetLoadingPercent() const { return loadingScreenPercent; }
  const wString& GetLoadingText() const { return loadingScreenText; }

  // --- housekeeping ---
  // Presents a rendered frame unless the render-skip counter skips it or the window is
  // hidden or closing; false when presenting failed and the surfaces were recreated.
  bool PresentFrame();
  // The per-frame refresh of the world's view before it is drawn: the fog of war's step and
  // the floor light maps at the lighting rate. Nothing in game mode 3.
  void RefreshWorldView();
  double lastLightRefreshTime = -1.0;
  double lastVisibilityRefreshTime = -1.0;
  int32_t visibilityFrameCounter = 0;
  int GetRenderSkipCounter() const { return renderSkipCounter; }
  void SetRenderSkipCounter(int frames) { renderSkipCounter = frames; }
  // The script function "FreeUnusedFloorTex": the floor textures no parcel uses go.
  void FreeUnusedFloorTextures();
  // The script function "FreeUnusedSounds": every sound of the sound table that is loaded and
  // has an instance is stopped and unloaded.
  void FreeUnusedSounds();
  // The script functions "FreeUnused3dObjs" and "FreeUnused3dCreatures": the models of the 3D
  // object (creature) entries that no element of the world shows go (elements made from a
  // model share it, so those that keep theirs are never left without). "FreeUnusedEffects":
  // the effects' loaded textures and scenes go; they load again when next drawn.
  void FreeUnused3dObjs();
  void FreeUnused3dCreatures();
  // At a level change: the models of the 3D object and creature tables that the level does not
  // show go, the least recently used first, but only until each table holds no more than its
  // share of the machine's memory allows (FreeUnusedDataQuotas).
  void FreeUnusedData();
  struct ModelQuotas {
    int objects, creatures, floorTextures;
  };
  // The models and floor textures kept for a machine of that much physical memory in bytes.
  static ModelQuotas FreeUnusedDataQuotas(uint64_t totalPhysical);
  void FreeUnusedEffects();
  // Runs the script text with the object as obj[0] (restored afterwards), under the label, with
  // the call flags (255: a leading "@" makes the run silent): to its end, giving its result, or
  // with threaded on a script thread of its own (the result is then the start's).
  ScriptArgument CallScriptForObject(const char* script, WorldElem* object, const char* label = nullptr,
                                     uint8_t callFlags = 255, bool threaded = false);

  // --- new game and level change ---
  // The start position (an event of event type 3) of that number in the world's element
  // order, else the one with that world ID (any case), else the first one; a level without
  // any is an error.
  WorldElem* FindStartPosition(int number, String worldId);
  // Whether the element marks a place to start: an event made from a "startpos" entry.
  bool IsStartPosition(WorldElemGridBase* element);
  // Prepares, loads and runs once every script of the global script list.
  void LoadGlobalScripts();
  // Debug mode: reads the changed 3D object files and the changed sound configuration again.
  void ReloadChangedFiles();
  // The level configuration's values as the last level change read them.
  struct RandomSound {
    String name;
    float period = 100.0f;
    double nextTime = 0.0;
  };
  static constexpr int kRandomSoundCount = 16;
  RandomSound randomSounds[kRandomSoundCount];
  int32_t randomSoundCount = 0;
  float minTimeBetweenRndSounds = 30.0f;
  String onEnterScript, mainCharLightEntry, loadingScreenName, postRenderEffect;
  String musicFile, musicLoadingFile, musicFightFile, musicBossFile, ambientSoundFile;
  float musicVolume = 1.0f, musicFightVolume = 1.0f, musicBossVolume = 1.0f, ambientSoundVolume = 1.0f;
  float musicFadeTime = 1.5f, musicFightFadeTime = 1.5f, musicQuietTime = 0.0f;
  DynaMem<float, 4, 1> shaderParams;
  Vec3 mainCharAmbientLight{0.0f, 0.0f, 0.0f};
  bool drawWallsToMiniMap = false, envirNoTexComp = false;
  String miniMapName, environmentScene;
  // The level's treasure list by name (none: empty).
  String levelTreasureList;
  // The level's fog: colour (opaque, 0xAARRGGBB), floor fog, start fraction; the terrain's
  // centre height and the mini map's wall colour.
  uint32_t fogColor = 0xFF000000u;
  float floorFog = 9999.0f, fogStart = 0.9f;
  int32_t terrainCenterHeight = 0;
  uint32_t wallMinimapColor = 0xff3732c8u;
  // True while the level being entered had a level state file.
  bool levelVisited = false;
  // Set by the game's load while it loads a saved game: the level entered is not entered
  // anew, so its onEnter script does not run.
  bool loadingSavedGame = false;
  // Set while the menu's level starts: it starts as a new game does but without a working
  // folder, so that the working folder of the character last played stays as it was saved.
  bool startingMenuLevel = false;
  // The light entry the main character gets when the level names none.
  String defaultMainCharLight;
  // How often the level change ran its scripts (tests and the debug overlay read them).
  int32_t onInitRuns = 0, onEnterRuns = 0;

  // --- the frame ---
  // The debug timings of the last game step, in seconds (0 unless the debug information
  // window is visible).
  float inputCtrlTime = 0.0f, worldUpdateTime = 0.0f;
  bool wireFrame = false;
  // Whether a modal window was open when the scene was last rendered.
  bool modalGuiOpen = false;

  // --- accessors ---
  void SetStateManager(StateManager* manager);
  StateManager* GetStateManager() const;
  WorldCtrl& GetWorld() { return world; }
  int GetTestChar() const { return testChar; }
  // The player's profile folder, below which the log is mirrored; the game sets it.
  void SetProfileFolder(const String& folder);
  const String& GetProfileFolder() const { return profileFolder; }
  double GetGameClock() const { return gameClock; }
  bool IsShuttingDown() const { return shuttingDown; }

  // --- controller members and their services ---
  // The development text windows.
  enum TextViewer { kViewerGeneral = 0, kViewerDebugInfo = 1, kViewerVariables = 2, kViewerObjectInfo = 3 };
  static constexpr int kTextViewerCount = 4;
  static constexpr int kFileListCount = 4;
  // Runs a mob's script text now (label "MobScript", no caller) and answers a copy of the
  // world's last script result.
  ScriptArgument RunMobScript(const char* text);
  // Empties the camera path, clears its anchor and stores the mode (non-zero: the path
  // camera is wanted).
  void SetCameraPathMode(int mode);
  int GetCameraPathMode() const { return cameraPathMode; }
  // Empties the list of combined static-object scenes.
  void ClearCombinedSceneData() { combinedSceneData.Clear(); }
  // Merges the static items of one combine key that stand within the view radius of each
  // other into one new item ("__combined__" and the first one's name) drawn from one merged
  // scene; the merged items keep existing without a scene of their own.
  void CreateGroupObjects();
  int GetCombinedSceneCount() const { return combinedSceneData.GetCount(); }
  RVM_GuiTextViewerScl& GetTextViewer(int viewer) { return textViewers[viewer]; }
  // --- the development text windows (GameCtrlDevWindows.cpp) ---
  // Each of the four text windows set up hidden in the GUI root with its font, colour and size.
  void AddDevelopmentWindows(RVM_Font* small);
  // The script's choice menu, hidden in the GUI root with its margins, fonts and close button.
  void AddSelectMenu(RVM_Font* medium);
  // The two property windows and the interactive scene's window, hidden in the GUI root.
  void AddPropertyWindows(RVM_Font* medium);
  void LayoutDevelopmentWindows();
  // Hide a visible window; show a hidden one in front.
  void ToggleDebugInfo();
  void ToggleVariablesWindow();
  void ToggleObjectInfo();
  // Refills the visible debug information, variables and object information windows.
  void RefreshDevelopmentWindows();
  // The windows of a scripted sequence (game mode 1), drawn one by one in their fixed order;
  // the game's menu (null: none) between the debug information and the error window.
  void DrawScriptedSequenceWindows(RVM_GuiField* menu);
  // The GUI clock, the on-screen messages, the message box and the countdown bar, which every
  // frame's GUI pass brings up to date before it draws.
  void UpdateFrameWindows();
  // The stories, then the game and the level variables, each line by its value's type.
  void FillVariablesWindow();
  // The main character's name, ids, vitals, strategy, current AI intention and influences.
  void FillObjectInfo();
  // The program's state: build, level counts, drawn counts, camera and scripts; at most every 0.2 s.
  void DrawDebugInfo();
  // The labels of an AI intention (null for a value without one) and of an AI action.
  static const char* AIIntentionLabel(int value);
  static const char* AIActionLabel(int value);
  // The fourth file list holds the start-up videos (VideosAtStart).
  FileList& GetFileList(int n) { return fileLists[n]; }
  FileList& GetStartVideos() { return fileLists[3]; }
  // The WindowsMouseCursor setting, the second byte of the window flags.
  bool UsesWindowsMouseCursor() const { return (windowFlags >> 8) != 0; }
  void SetWindowsMouseCursor(bool on) { windowFlags = uint16_t((windowFlags & 0xFF) | (on ? 0x100 : 0)); }
  // The world element the main character was placed at; the level scripts' current object.
  WorldElem* GetStartPosition() const { return startPosition; }
  void SetStartPosition(WorldElem* element) { startPosition = element; }
  // Bump mapping is used only when the device supports it and it is switched on.
  bool IsBumpMappingOn() const { return bumpMapping; }
  int GetTextureStageCount() const { return textureStageCount; }
  float GetScreenFadeLevel() const { return screenFadeLevel; }
  float GetScreenFadeSpeed() const { return screenFadeSpeed; }

  // The script variables, declared first so that they outlive every other member: the game
  // variables (kept for the whole game) and the level variables (of the current level).
  ScriptVariablesGame scriptVariablesGame;
  VariableStack levelVariables;

  // Game mode: 0 the player acts, 1 narrowed view, 2 counts as a modal window, 3 frozen.
  int32_t gameMode = 0;
  int32_t pendingGameMode = -1;
  uint8_t pauseByte = 0;
  uint8_t networkStateFlag = 0;
  int32_t mainInputIndex = -1;
  int32_t secondaryInputIndex = -1;
  // The entry of the input controller added last (the AI's once the game state made both):
  // the default owner of the creatures the factory makes.
  int32_t rememberedInputIndex = -1;
  int32_t difficulty = 1;
  float friendlyFire = 0.0f;
  // Settings.
  int32_t testChar = 0;
  bool xfire = false;
  float guiInactiveTime = 0.0f;
  // Countdown bar.
  float countdownRemaining = 0.0f;
  float countdownTotal = 0.0f;
  String countdownKey;
  // Mouse-over sampling of the GUI update.
  bool mouseOverGui = false;
  bool mouseOverOverride = false;
  float guiTimeAccumulator = 0.0f;
  // Script texts of the game constants.
  String onHeroLevelUpScript;
  // The controller's script object references (the scripts' obj table), -1 free.
  int32_t scriptObjects[kScriptObjectCount];
  // The element that activated the running event script (-1 none) and how: 1 entering, -1
  // leaving, 0 a direct activation.
  int32_t activatorId = -1;
  int32_t activationKind = 0;
  int32_t savedScriptObjects[kScriptObjectCount] = {};
  int m_SaveObjScriptVariablesCount = 0;
  // Names collected from an inventory for the scripts.
  String itemNames[kItemNameCount];
  // The item definitions, one per entry of the item reader, and the level's item lists.
  std::vector<std::unique_ptr<ItemBase>> itemDefs;
  std::vector<std::unique_ptr<ItemList>> itemLists;
  bool itemObjIdsChecked = false;
  // The item pictures loaded so far (the definitions and their items point at them) and the
  // shared empty picture of definitions whose picture cannot be loaded here.
  std::vector<std::unique_ptr<RVM_Texture>> itemIcons;
  RVM_Texture itemIconPlaceholder;
  wString currentLevelDisplayName;
  String currentLevelName, previousLevelName;
  // The camera's last eye point and look-at point.
  Vec3 cameraEye{0.0f, 0.0f, 0.0f};
  // Flags and requests of the frame and the states.
  bool postRenderShaderActive = false;
  // RenderLevel draws the world even while the game is frozen (the frame that keeps the
  // frozen picture).
  bool renderFrozenWorld = false;
  std::unique_ptr<RVM_Texture> frozenFrame;
  bool frozenFrameValid = false;
  bool noPRShader = false;
  bool levelJustLoaded = false;
  bool cameraSnapRequest = false;
  bool autoSaveRequest = false;
  double lastAutoSaveTime = 0.0;
  int32_t stateChangeRequest = 0;
  int32_t stateChangeKind = -1;  // -1 none, 0 quit, 1 to the menu, 2 not acted on
  float cameraPitchLimit = 1.5707964f;
  float maxCameraPitch = 1.5707964f;
  Vec3 cameraLookAt{0.0f, 0.0f, 0.0f};
  // The folder of the menu level.
  String levelFolderPrefix = "levels/menu/";
  // Loading-screen layout: text height and bar height fractions, percentage offset in pixels.
  float loadingTextHeight = 0.9f, loadingBarHeight = 0.87f;
  int32_t loadingPercentOffset = 32;
  bool loadingScreenBackground = true;
  int32_t compressSavegames = 0;
  // Loading screen as last shown: the percentage (negative: no bar), the text and the hint.
  int32_t loadingScreenPercent = -1;
  wString loadingScreenText;
  wString loadingHint;
  // The picture the loading screen shows (the level change names it).
  String loadingPictureName;
  // The background in three pieces: a top strip, the picture and a bottom strip.
  bool loadingScreenSplit = false;

  // --- the level file's objects ---
  // Creates the elements of the level file's placements; with synchronise (a visited level
  // restored from its state file) only the DoNotSave elements the world lacks, kept outside
  // the world in keptDoNotSave.
  void AddVsdObjects(bool synchronise);
  // The objects of the walls that name a world object or are doors.
  void CreateWallObjects();
  bool levelLoaded = false;
  bool freshLevel = false;     // cleared by the next game step
  // Set when PlayInteractiveScene returns the game to normal play (mode 0), for the game's
  // controller to read and reset.
  bool returnedToPlay = false;
  // Process-wide: set while the player skips a running scripted sequence (game mode 1);
  // PlayInteractiveScene clears it for every other mode.
  static inline uint8_t skipSequence = 0;
  bool objectsComplete = true;  // clear while the level's objects are created
  // Marks the level's objects complete and has every creature find its named AI targets
  // (positions of the level) now that all of them exist.
  void CompleteLevelObjects();
  int32_t skipFloor = 0;       // level loads leave out the floor
  String vsdFileName;
  double levelStartTime = 0.0;
  DynaPtrList<WorldElemGridBase*, 16, 1> keptDoNotSave;

  // --- level state files ---
  // The state file of the current level in a savegame folder: the folder, the file-name part
  // of the current level file's path, ".ld".
  String GetLevelStatePath(const String& folder) const;
  // Writes the current level's state file into the folder of the savegame type.
  void SaveLevel(int type);
  // Writes it into the folder (with its trailing slash) as a save of the type does; false
  // after a warning when it could not be written completely (the old file is then kept).
  bool SaveLevelInto(const String& folder, int type);
  // Reads a level state file opened by the level change, its version read: the level
  // variables and the world part. False (after the error is reported) for a bad file.
  bool ReadLevelState(File& file);
  // Puts the kept DoNotSave=1 element with that world ID back in the world; null when none.
  WorldElemGridBase* RestoreDoNotSaveObject(const char* worldId);

  // --- loadsteps: loading a character ---
  // Set by the game's load of a save that keeps no level state (the first level's): the level
  // change then carries the main character it is handed into the level. Any other load takes
  // the hero the level state holds.
  bool loadingCharacter = false;

 protected:
  // The named constants of cfg\constants.cfg (name to number) with their change count.
  NamedValueMap namedConstants;
  // --- element picks along a ray (the controller's and the game's) ---
  // The segment a pick tests: from the origin along the unit direction (a zero direction stays
  // as given) for twice the view radius.
  struct PickSegment {
    Vec3 origin, direction, end;
    float length = 0.0f;
  };
  PickSegment MakePickSegment(const Vec3& origin, const Vec3& direction) const;
  // Visits the elements a pick considers: those of the grid cells around the view centre that
  // the filter accepts, not farther from the view centre than the view radius plus their view
  // size, with a 3D scene. The element's placement is in its scene while it is visited.
  void ForEachPickCandidate(ElementCriteriaValidator* filter,
                            const std::function<void(WorldElem&, SceneObject&, RVM_3dScene&)>& visit);
  // The meshes of the placed scene against the segment (with a prefix only the meshes whose
  // names begin with it; found tells whether there are any), a creature in its current pose:
  // the nearest hit's parameter along the segment, or -1.
  static float PickSceneMeshes(WorldElem& element, RVM_3dScene& scene, const PickSegment& segment, const char* prefix,
                               bool* found);
  // --- loading frame, engine settings, language list, game constants ---
  TextDataFileReader constantsReader;
  DynaMem<MainCharacterProperty, 10, 1> mainCharacterProperties;
  DynaMem<LanguageData, 32, 1> languages;
  // The base folder below which savegames are resolved: the start directory.
  wString baseFolder;
  Inventory inventoryStorage[kInventoryStorageCount];
  DynaPtrList<InputCtrl*, 4, 1> inputCtrls;
  // Configuration readers of the 3D object table, creatures, the level, world-object, item and
  // wall entries.
  ConfigFileReader creatureTable, objectTable, levelConfig, worldObjectEntries, itemEntries, wallEntries;
  InteractiveRTXGui interactiveSceneGui;
  PopUpMessageGui popUpMessageGui;
  String startLevel;
  MessageBoxGui messageBoxGui;
  CConsoleGui consoleGui;
  SelectMenu selectMenu;
  SubTitleGui subTitleGui;
  String screenshotPrefix = "scrshot";
  String defaultHeroName = "Hero";
  float gameSpeed = 1.0f;
  int32_t windowCounter = 0;
  ErrorMsgGui errorMsgGui;
  // The error texts shown on screen, newest last; the window shows the first.
  DynaMem<String, 4, 1> errorTexts;
  int32_t renderSkipCounter = 0;
  // The property windows of the development keys, on the heap (their sliders are large).
  std::unique_ptr<LightPropGui> lightPropGui = std::make_unique<LightPropGui>();
  std::unique_ptr<SceneObjPropGui> sceneObjPropGui = std::make_unique<SceneObjPropGui>();
  BarGui barGui;
  // --- controller members ---
  DynaMem<float, 0, 1> floatTable;
  // The orbit camera: the target point, the smoothing time, the path mode, the current and
  // target yaw, pitch and distance, the roll and the height offset (-1: the default).
  Vec3 cameraTarget{0.0f, 0.0f, 0.0f};
  float cameraSmoothing = 0.2f;
  int32_t cameraPathMode = 0;
  float orbitYaw = 0.0f, orbitTargetYaw = 0.0f;
  float orbitPitch = 0.5236f, orbitTargetPitch = 0.5236f;
  float orbitTargetDistance = 400.0f, orbitDistance = 400.0f;
  float orbitRoll = 0.0f;
  float orbitHeightOffset = 0.0f;
  Vec3 cameraUp{1.0f, 0.0f, 0.0f};
  // The path camera's key tracks: position, yaw, pitch, distance and roll; the position keys
  // are relative to the anchor while one is set.
  BezierSpline3D cameraPathPosition;
  BezierSpline<float> cameraPathYaw, cameraPathPitch, cameraPathDistance, cameraPathRoll;
  uint8_t cameraPathPrepared = 0;
  SmartPtr<WorldElem> cameraPathAnchor;
  Vec3 cameraPathPoint{0.0f, 0.0f, 0.0f};
  // Coordinate arrays that the game's controller may fill.
  DynaMem<Vec3, 4, 1> coordinateArrays[4];
  DynaMem<CombinedSceneData, 16, 1> combinedSceneData;
  // The loading-screen picture, then four GUI graphics: the loading background's top and
  // bottom strips, the loading logo and the wait frames' picture.
  RVM_Texture loadingPicture;
  RVM_Texture guiTextures[4];
  RVM_Texture& LoadingTopStrip() { return guiTextures[0]; }
  RVM_Texture& LoadingBottomStrip() { return guiTextures[1]; }
  RVM_Texture& LoadingLogo() { return guiTextures[2]; }
  RVM_Texture& WaitPicture() { return guiTextures[3]; }
  // The background of the world's message log at the bottom right of the game view.
  RVM_Texture infoAreaBackground;
  // World objects preloaded after each level change.
  DynaMem<String, 4, 1> preloadNames;
  SmartPtr<WorldElem> startPosition;
  RVM_GuiTextViewerScl textViewers[kTextViewerCount];
  // When the debug information window's text was last rebuilt (program clock).
  double lastDebugInfoTime = 0.0;

  public:
  // The frame's stage times in seconds, for the debug information panel: the current frame's
  // record, which the stages fill while the panel is visible, and the ring of the last 16
  // frames whose average the panel shows.
  enum DebugStage {
    kStageGameMove = 0, kStageAIMove = 1, kStageVisibility = 2, kStageLighting1 = 3, kStageFrame = 7,
    kStageGui = 8, kStagePreDraw = 9, kStageSorting = 10, kStageVolumeFog = 11, kStageWallObstruction = 12,
    kStageFloor = 13, kStageShadows = 14, kStageObjects = 15, kStageDrawVolumeFog = 16, kStageSmallMap = 17,
    kStageFloor2 = 18, kStageScripts = 19, kStagePresent = 20, kStageFloorHeight = 21, kStageCount = 25
  };
  static constexpr int kStageFrames = 16;
  struct StageRecord {
    float stage[kStageCount] = {};
  };
  StageRecord stageRecord;
  StageRecord stageRing[kStageFrames];
  uint32_t stageFrameCounter = 0;
  // The slowest script call the panel shows, its time and when it was taken.
  String shownScriptText;
  float shownScriptTime = 0.0f;
  double shownScriptStamp = 0.0;
  // The element-wise average of the ring's records.
  StageRecord AverageStageTimes() const;

  protected:
  // The game's menu that a scripted sequence still shows and lets the player use (none here).
  RVM_GuiField* scriptedSequenceMenu = nullptr;
  // Window flags: the low byte unused by the engine, the high byte WindowsMouseCursor.
  int32_t controllerFlags = 0;
  uint16_t windowFlags = 1;
  DynaMem<Vec3, 4, 1> moreCoordinateArrays[3];
  RVM_Texture extraTextures[2];
  // Screen fade: speed per second and level (1.0 fully visible).
  float screenFadeSpeed = 0.0f, screenFadeLevel = 1.0f;
  // The console, debug mode, AllowXMove at a new game, or loose level and script files
  // were used.
  bool consoleUsed = false;
  FileList fileLists[kFileListCount];
  uint8_t gameFlagBytes[4] = {0, 0, 0, 0};
  RVM_Texture auxTexture;
  RVM_GuiProgressBar loadingProgressBar;
  RVM_GuiText loadingText;
  // The view: the bump-map option (off without device support), texture stages used at a
  // time.
  bool bumpMapping = true;
  int32_t textureStageCount = 1;
  // --- end of controller members ---
  SmartPtr<CreatureObj> mainCharacter;
  WorldCtrl world;
  SmartPtr<StateManager> stateManager;
  bool shuttingDown = false;
  double frameTime = 0.0, lastRenderTime = -1.0;
  double gameClock = 0.0;
  String profileFolder;
  // --- key bindings, debug scripts, sounds, fonts, shaders, animation cycles, damage values ---
  KeyBindingTable keyBindings;
  String debugScripts[9];
  ConfigFileReader debugScriptReader;
  ConfigFileReader soundReader;
  bool soundsLoaded = false;
  ConfigFileReader shaderReader;
  ShaderParamSet* fixedFunctionShader = nullptr;
  ShaderParamSet* highlightShaders[4] = {};
  int32_t highlightGlowSizeHandles[4] = {};
  ConfigFileReader aniCycleReader;
  // The readers of cfg\actions.cfg and cfg\strategy.cfg, kept to see whether they changed.
  ConfigFileReader actionsReader, strategyReader;
  std::vector<std::unique_ptr<AniCycleSet>> aniCycleSets;

  // --- game functions, level configuration and difficulty ---
  ConfigFileReader functionsConfig, difficultyConfig;
  GameFunctionTable gameFunctions;
  int32_t levelConfigEntry = -1;
  int32_t lowestDifficultyPlayed = 99, highestDifficultyPlayed = 0;
  String difficultyName;
  DynaMem<UnlockedVideoStruct, 8, 1> unlockedVideos;
  // Music fading, the height fraction of the interactive scene window, the mark that the next
  // game render follows a surface rebuild, and the level's bloom shader.
  float musicFadeLevel = 1.0f, musicFadeSpeed = 0.0f;
  float interactiveSceneHeight = 1.0f, interactiveSceneWidth = 1.25f;
  IntRect interactiveSceneRect;
  Vec2 interactiveScenePos{0.0f, 0.0f};
  bool surfacesRecreated = false;
  String bloomShader;
  // --- experience, treasure lists and stories ---
  ExperienceTable experienceTable;
  // The reader of cfg\treasure.cfg, linked to the named constants.
  ConfigFileReader treasureConfig;
  TreasureTable treasureLists;
  BezierSpline<float> MightProbFunct;
  BezierSpline<float> MonsterLevelMightFunct;
  StoryTable stories;
  // --- object and model configuration ---
  // Per entry of cfg\3dobjs.cfg and cfg\3dCreatures.cfg: the prototype and its last use.
  std::vector<std::unique_ptr<ItemObj>> objectPrototypes;
  std::vector<std::unique_ptr<CreatureObj>> creaturePrototypes;
  std::vector<uint32_t> objectStamps, creatureStamps;
  std::vector<String> loadedSceneFiles;
  // How deep the entry reader is in creating children (an entry naming itself stops here).
  int childDepth = 0;
  std::vector<int> childChain;

 private:
  // The frame's camera to the level view and the device.
  void HandCameraToView(const Vec3& eye, const Vec3& lookAt, const Vec3& up);
  bool inGuiUpdate = false;
  double lastMouseSampleTime = 0.0;
  bool lastMouseSample = false;

 public:
  // --- damage events and small requests ---
  // The game's physical damage of an attack action into the values for the creature; nothing
  // in the engine's controller.
  virtual void ResolveActionDamage(DamageValues* values, const ActionAttack* attack, CreatureObj* creature);
  // Queues a one-byte level-reset event (kind 18).
  void SendByteEvent(uint8_t value);
  // Queues a one-byte restart event (kind 17) and skips drawing at least the next frame.
  void RequestRestart(uint8_t mode);
  // Skips drawing at least the next count frames.
  void RequestDoNotDrawFrames(int count);
  // --- spell effects and scripted actions ---
  // The onKeyPressed and onKeyReleased constants for every key binding pressed or released
  // in this frame (sTmp[0] the binding's name); once per game frame.
  void RunKeyScripts();
  // Debug script index 0 to 8 (entries 1 to 9 of cfg/debugScripts.cfg, read again when the
  // file changed); other indexes do nothing.
  void RunDebugScript(int index);
  // The pending save when the player can act and no frame is to be skipped, then the world's
  // due events; their request code (1 level changed, 2 new game, 3 and 5 the game ended, 4
  // and 6 level resets, 0 none).
  int ProcessWorldRequests();
  // The "summon" spell effect: the world object named by the spell's id next to the caster
  // as its summon, for the spell's value in seconds.
  void SummonBySpell(WorldElem* caster, const ActionSpell& spell);
  // The lines run through the console, oldest first, as typed, and the browsing cursor
  // (-1: not browsing).
  DynaMem<String, 16, 1> consoleHistory;
  int32_t consoleHistoryCursor = -1;
  // Raised by the script functions that count as console use; ExecuteConsoleLine and
  // RunDebugScript clear it before their run and mark the console used when it rose.
  int32_t consoleRelevantCalls = 0;
  bool WasConsoleUsed() const { return consoleUsed; }
};

// The screen size in pixels as the controller last read it from the graphics object; -1
// until first read.
extern int32_t resX, resY;
// Bump mapping switched off for the whole program.
extern bool g_NoBumpMapping;

// The one controller while a run of the game lasts, else null.
extern GameCtrl* g_GameCtrl;

// The camera's default height of the look-at point above the target point (CamAboveGround).
extern float g_CamAboveGround;
// The debug camera: detached from the hero, and its height offset while detached.
extern bool g_DebugCameraDetached;
extern float g_DebugCameraHeight;
// Reads the screen size from the graphics object into resX and resY (before each render).
void UpdateScreenSize();
// The horizontal field of view of the screen (the script function "GetFOV_hor").
float GetHorizontalFieldOfView();
// The three colour values (0 to 1) as bytes blue, green, red, then 255 for alpha.
void PackColour(uint8_t out[4], float red, float green, float blue);
// Detaches from the creature every attached entry whose element is gone and every attached
// element (neither an effect nor a non-element) named exactly "__MainCharLight__".
void RemoveMainCharLights(CreatureObj* creature);

// The development displays' names of a creature's action type ("none" for -1, "unknown" for
// a type without a name) and of an animation cycle id ("bored %i", the moves, "attack %i
// (alt:%i)" with the attack number and its alternative, "none" for -1, else "unknown").
String GetCreatureActionName(int action);
String GetAniCycleName(uint32_t cycle);

// A player name as a folder name: 0-9, A-Z, a-z, blank, "_" and "-" stay, every other
// character becomes two letters or digits from bits 0-4 and 5-9 of its code.
String EncodeFolderName(wString name);
String EncodeFolderNameChar(char16_t c);
// Appends the name of every sub-folder of folder (empty: the current one) that holds a file
// of that name.
void ListFoldersContaining(DynaMem<wString, 8, 1>& list, const wString& fileName, const char* folder = "");
// The level's values that the views read: the fog start fraction, the fade-out times of
// walls and objects in seconds and the mini map's wall colour.
extern float g_FogStart;
extern float g_WallFadeOutTime, g_ObjectFadeOutTime;
extern uint32_t g_WallMinimapColor;
// The frame: the GUI switch (on at start), the count of game steps, the last render step in
// seconds (at most 0.2).
extern bool g_GuiSwitch;
extern uint32_t g_GameUpdateCounter;
extern float g_LastRenderStep;
// Counter of pause requests; while above 0 a single-player game is frozen.
extern int32_t g_PauseCounter;
// "v<major>.<minor>" of the program's version.
extern wString g_VersionText;
// The function through which other code forwards events to the controller while one exists.
using GameCtrlCallback = void (*)(int event, void* data);
extern GameCtrlCallback g_GameCtrlCallback;

// Writes "v%i.%i" of the program's version into g_VersionText; false when it cannot be read.
bool FormatVersionText();
// The signed distance from a to b on a circle of the period c; direction is +1 or -1.
float AngleDistance(float* direction, float a, float b, float c);
// Binds the main character's light entry to the creature as its child "__MainCharLight__",
// after removing the light of an earlier binding.
void SetMainCharacterLight(GameCtrl* controller, CreatureObj* creature);
// The log writer's hook: appends each line to "logfile.txt" in the profile folder.
void MirrorLogLine(const char* line);
