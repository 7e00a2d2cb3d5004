#pragma once
// The game's controller: runs this game on top of the engine's controller and the network
// node. It holds the game's windows, skill slots, hand and camera values, overrides the
// engine's operations where the game decides differently, and drives the two game states,
// 100 (the game is played) and 101 (the start menu with its level running behind it).
// Game code reaches it through g_KorvexGameCtrl, which reads null once it is destroyed.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/DynaMem.h"
#include "core/SearchTree.h"
#include "core/SmartPtr.h"
#include "engine/gui/Controls.h"
#include "game/data/Inventory.h"
#include "game/data/ItemList.h"
#include "game/gui/GameWindows.h"
#include "game/gui/HUD_MainBar.h"
#include "game/gui/MiniMapGui.h"
#include "game/gui/MonsterHealthBarGui.h"
#include "game/gui/ObjectNameGui.h"
#include "game/gui/ItemInfoGui.h"
#include "game/rules/ItemInfoHover.h"
#include "game/rules/ItemMightTransform.h"
#include "game/rules/PlayerSaveID.h"
#include "game/rules/SkillTreeEntry.h"
#include "game/rules/StartMenu.h"
#include "game/rules/TimedBonusData.h"
#include "game/scriptapi/ScriptHostBinding.h"
#include "net/GameNetworkNode.h"
#if BRASK_DEDICATED_SERVER
#include "server/GameServer.h"
#endif

class CreatureObj_KX;
class ProtectionValues_KX;
class DamageValues_KX;
class KorvexInputCtrl;
class EventObj;
struct KI_Strategy;

// The game's controller sits on the network node in the client and on the server's protocol
// layer in the dedicated server; the game rules are compiled once for each.
#if BRASK_DEDICATED_SERVER
using KorvexGameCtrlBase = GameServer;
#else
using KorvexGameCtrlBase = GameNetworkNode;
#endif

class KorvexGameCtrl : public KorvexGameCtrlBase {
 public:
  static constexpr int kSkillShortcutCount = 10;
  static constexpr int kSkillHotkeyCount = 5;

  KorvexGameCtrl();
  ~KorvexGameCtrl() override;

  // --- overrides of the engine's operations ---
  bool CanPlayerAct() override;
  void ShowNoManaMessage() override;
  bool GetEdgeScroll(Vec2& out) override;
  void GameMove(float seconds) override;
  // The network node's and the engine's settings, then the game's keys of the settings file
  // (ReadGameSettings): the look-ahead, the start camera, gamma and the mouse buttons.
  void LoadSettings() override;
  bool IsSinglePlayerMode() override;
  bool IsInputBlocked(int value) override;
  // --- the game's own script functions (KorvexGameCtrlScriptFunctions.cpp) ---
  // Asked before the engine's tables: the name's first letter picks the half; a name neither
  // half knows goes on to the network node's functions.
  bool CallGameScriptFunction(ScriptArgument& result, const char* name, ScriptArgument* arguments, int count,
                              uint8_t remote) override;
  // "damPhys" (index -1 or 0 kind 1, 1 kind 2) and "damPoison": the current damage, read only.
  bool GetScriptObjectVariable(ScriptArgument& result, const char* name, int index) override;
  bool SetScriptObjectVariable(const char* name, int index, const ScriptArgument& value) override;
  // The halves; a void result of type kScriptNoType for a name they do not know.
  ScriptArgument RunScriptFunctionAtoG(const char* name, ScriptArgument* arguments, int count);
  ScriptArgument RunScriptFunctionHtoZ(const char* name, ScriptArgument* arguments, int count);
  // The engine's tracked values of a blow are the game's current damage values.
  void ClearTrackedValues() override { ClearCurrentDamage(); }
  bool IsObjectTargetable(WorldElem* object) override;
  float GetDamageFactor(int kind) override;
  CreatureObj* GetMainCharacter() override;
  bool IsMainGuiClosed() override;

  // --- new game, level change and the hero ---
  // The player's input controller must exist; the hero's character file is written, then
  // the engine's level change; a level entered in a running game (not by loading a saved
  // game) runs its onEnter script.
  CreatureObj* ChangeLevel(const char* level, String folder, bool restore, int startNumber, String startName,
                           bool quiet, bool noLoadingMusic, bool keepMissionLog = false) override;
  // Loads the type's savegame folder (KorvexGameCtrlSaveGame.cpp). Without a character
  // file: type -2 starts a new game on the start level, type -1 and the test characters a
  // new game on the current level. A damaged game.sv or character.sv is refused ("Corrupt
  // file: %s", false) before anything of the running game changes.
  int LoadGame(int type, int keepPosition, int useCurrentLevel) override;

  // --- the game's controller overrides: items, picking, damage records ---
  // A quest item that reaches the hero's backpack is listed in the mission log; in a
  // multiplayer game a change of the hero's equipment is sent to the peers.
  void OnInventoryItemAdded(Inventory* inventory, ItemBase* item) override;
  // The engine's picks along a ray are the game's PickObjectAlongRayEx and PickObjectAlongRay.
  WorldElem* PickAlongRay(const Vec3& origin, const Vec3& direction, ElementCriteriaValidator* filter, float f,
                          uint8_t* floorFirst, float* distance, bool flag) override;
  WorldElem* PickElementAlongRay(const Vec3& origin, const Vec3& direction, float defaultTolerance, float* distance,
                                 ElementCriteriaValidator* filter) override;
  // The element pick alone (through PickElementAlongRay): the floor is not tested, the origin
  // not moved and the last flag ignored; the distance is stored only for a picked element.
  WorldElem* PickObjectAlongRayEx(float originX, float originY, float originZ, float dirX, float dirY, float dirZ,
                                  ElementCriteriaValidator* validator, float tolerance, uint8_t* floorFirst,
                                  float* distance, bool flag);
  // The nearest element hit along the ray: a mesh whose name begins with "envelope" is the
  // element's precise hull when its scene has one; when nothing is hit, an element without
  // such a hull that the ray passes within its pick tolerance on screen.
  WorldElem* PickObjectAlongRay(float originX, float originY, float originZ, float dirX, float dirY, float dirZ,
                                float defaultTolerance, float* distance, ElementCriteriaValidator* validator);
  // The engine's inventory name list is the game's ListItemNames.
  int CollectInventoryItemNames(WorldElem* object) override;
  // The names of the object's items into the scripts' sTmp, then for a creature the items of
  // its equipment slots; at most 256 names.
  int ListItemNames(WorldElem* object);
  ProtectionValues* NewProtectionValues() override;
  // Records of another damage class leave the current values at 0.
  void SetTrackedValues(const DamageValues& values) override;
  // The damage being dealt: physical kind 1, kind 2 and poison, as the scripts read them
  // ("damPhys", "damPoison", "GetTotalDamage"); cleared, all 0.
  void SetCurrentDamage(const DamageValues_KX& values);
  void ClearCurrentDamage() { currentDamage[0] = currentDamage[1] = currentDamage[2] = 0.0f; }
  float GetCurrentDamage(int n) const { return n >= 0 && n < 3 ? currentDamage[n] : 0.0f; }

  // --- balance, level and difficulty constants ---
  // The game's balance constants and item tier colours from the constants file, after the
  // network node's and the engine's constants.
  void LoadConstants(ConfigFileReader* reader) override;
  // The level's enchant and boost probabilities, after the engine's level keys.
  void ReadLevelConfig(ConfigFileReader* reader, int entry) override;
  void ReadDifficultySettings(ConfigFileReader* reader, int entry) override;
  // The slot id of an equipment type name, compared without regard to case; -1 for an
  // unknown name, which with report set is the error "Unknown equipment type: '%s'".
  int GetEquipmentSlotID(const char* name, bool report) override;

  // --- the game's own operations, behind the network node's ---
  // State 100 begins.
  virtual void EnterGameState();
  // True in a multiplayer game for another player's creature that is dying.
  virtual bool IsDyingOtherCreature(WorldElem* element);
  virtual void SpareTwoArgHook(int a, int b);

  // --- the game states ---
  void LeaveGameState();
  void UpdateGameState(double seconds);
  void RenderGameState();
  void EnterMenuState();
  void UpdateMenuState(double seconds);
  void RenderMenuState();
  void DrawLevelView();
  // The game's GUI pass of a frame: the windows and the GUI's input.
  void DrawGui();
  // A frame of the game's renders: cleared to the fog colour and begun; ended and presented.
  // False without a device (the frame is then not drawn).
  bool BeginFrameScene();
  void EndFrameScene();
  void UpdateSpecialBonuses(float seconds);
  void CloseSkillRollups();
  // The mouse device's move hook, set while the game state runs: lets the mouse manipulation
  // script change the movement of each mouse update.
  static void OnMouseMove(float* x, float* y, KorvexGameCtrl* controller);
  static void MouseMoveHook(float* x, float* y, void* controller);

  // --- small operations ---
  // Puts the entry into shortcut slot 0..9 (direct slot 0..4); the slot's previous holder
  // loses its slot index and the entry leaves its previous slot. Other slots are ignored.
  void AssignSkillSlot(int index, SkillTreeEntry* entry);
  void AssignSkillDirectSlot(int index, SkillTreeEntry* entry);
  SkillTreeEntry* GetSkillShortcut(int index) const { return skillShortcuts[index]; }
  SkillTreeEntry* GetSkillHotkey(int index) const { return skillHotkeys[index]; }
  SkillTreeEntry* FindSkillByName(const char* name);
  SkillTreeEntry* FindOwnSkillByID(int id);
  SkillTreeEntry* FindPlaceholderSkill(int type);
  ItemBase* GetHandItem(bool remove);
  bool IsEscapeBlocked();
  bool IsActionButtonDown() const;
  // Kind 100 fits every slot and every item.
  static bool SlotAcceptsKind(int slotKind, int itemKind) {
    return slotKind == itemKind || slotKind == 100 || itemKind == 100;
  }
  static bool CanEquip(const WorldElem* creature, const ItemBase* item);
  // The savegame type chosen on the start menu; loaded when state 100 begins.
  int SelectCharacterSave(bool multiplayer);
  // Whether the current character has a save whose character file is missing or cannot be
  // read (reported as "Corrupt file: %s"): such a character is not started afresh.
  bool FindUnreadableSave();
  // Whether the savegame folder holds files but not the one named: it is then an incomplete
  // save, reported as "Corrupt file: %s (missing beside '%s')".
  bool ReportMissingSaveFile(const String& folder, const char* name);
  // Whether the profile folder and its working folder can be written; false after a warning
  // naming the folder.
  bool CanWriteSaveFolder();
  void LoadSkills();
  // The camera's look-ahead toward the cursor: base offset and the factors for the four sides.
  void SetLookAhead(Vec2 base, float left, float right, float up, float down) {
    lookAheadBase = base;
    lookAheadLeft = left, lookAheadRight = right, lookAheadUp = up, lookAheadDown = down;
  }
  // The power constant of an item attribute kind (0 for kinds without one).
  float GetPowerConstant(int kind) const;

  // --- items: definitions, functions and values ---
  ItemBase* NewItem() override;
  // cfg\itemFunctions.cfg, then cfg\items.cfg when it changed: the definitions and the nine
  // treasure item lists.
  void LoadItems() override;
  void ReadItemFunctions();
  // (mightRel(d) + 1) x + mightAbs(d) of the named transform, d the might of the item over
  // the reference item's; "Item might transform function '%s' not found" leaves x.
  float ApplyItemMightFunction(float x, const char* function, const ItemBase* item,
                               const ItemBase* reference) override;
  // The value of an item from its attributes: "baseValue" plus each attribute's term.
  float ComputeItemValue(const ItemBase* item) const;
  // The game's item keys: damage and protection attributes, tier, value, weapon strategies,
  // sockets.
  void ReadDamageValues(ConfigFileReader* reader, int entry, ItemBase* item, const ItemBase* base,
                        bool full) override;
  using GameCtrl::ReadDamageValues;
  ItemMightTransformFunction* FindItemMightFunction(const char* name) { return itemMightFunctions.Find(name); }
  // Treasure item list 0 (every eligible item) to 8 (one equipment type each).
  ItemList& GetTreasureItemList(int n) { return treasureItemLists[n]; }
  // The treasure item list of an equipment type: 0 for any (100), then weapon, head, body, the
  // two potions and the three socket types; -1 for another type.
  static int TreasureItemListOf(int equipmentType);
  ItemAttributeConstants& GetItemConstants() { return itemConstants; }
  // A definition that is no quest or special item and has a treasure probability above 0
  // joins treasure item list 0 and the list of its equipment type, under its entry name.
  void AddToTreasureItemLists(const ItemBase* definition, const char* entryName);

  // --- treasure ---
  // The treasure of a named list into the receiver's inventory: the item now held (it may
  // have stacked), or null (nothing drawn, gold, or refused).
  ItemBase* CreateTreasure(const char* listName, WorldElem* receiver, float probability, float might,
                           bool pickBySpline, int addFlags, int enchantMode, float enchantParam, float goldBase,
                           float goldRange);
  // A random item of an equipment type around a might; null when no item qualifies.
  ItemBase* CreateTreasureItem(int equipmentType, float might, bool pickBySpline, int enchantMode,
                               float enchantParam);
  // Random skill upgrades of the item's "SkillUpgrade%i" keys, then the engine's hook.
  int DropTreasure(ItemBase* item, int enchantMode, float enchantParam) override;
  // count +- spread items of the level's item list number list (negative count: distinct).
  void AddItemListTreasure(WorldElem* receiver, int list, float count, float countSpread, float goldBase,
                           float goldSpread);
  // The engine's entry keys, then the treasure of "TreasureGold", "TreasureList" and
  // "Treasure", "Treasure1" .. "Treasure8".
  void ReadWorldObjectEntry(WorldElem* element, int entry, WorldObjectCreateOptions& options) override;

  // --- the hand, picking up and sockets ---
  // The drag type of an item carried in the hand.
  static constexpr const char* kEquipmentItemDrag = "EquipmentItem";
  // The drag the GUI carries while an item is in the hand (type "EquipmentItem").
  struct ItemDragRecord {
    SmartPtr<Inventory> hand;
    int32_t place = -1;
    int32_t value = 0;
    SmartPtr<CreatureObj> source;
  };
  // Unless the pause menu is shown: hides the skill tree, the character sheet and the mission
  // log and opens the trade window for the trader.
  void OpenTrade(CreatureObj_KX* trader);
  // The base binding, then the trade window's hero.
  void SetMainCharacter(CreatureObj* creature) override;
  TradeGui& GetTradeGui() { return *tradeGui; }
  void RemoveInventoryItem(Inventory* inventory, int place, int value);
  void TakeItemIntoHand(ItemBase* item, int value, CreatureObj* source);
  void DropHandItemIntoWorld();
  void ClearItemDrag();
  bool CanApplyToSocket(const ItemBase* item, const ItemBase* socketItem);
  bool ApplyItemToSocket(ItemBase* item, ItemBase* socketItem);
  bool PickUpItem(CreatureObj* picker, WorldElem* element) override;
  const ItemDragRecord& GetItemDrag() const { return itemDrag; }
  // The GUI's drag type ("EquipmentItem" while an item is carried; empty for none).
  const String& GetDragType() const { return dragType; }

  // --- the game windows (KorvexGameCtrlWindows.cpp) ---
  // The game window layer, the monster bar, the mini map, the sheet windows and the HUD into
  // the GUI root (with the window creation).
  void BuildGameWindows();
  void BuildHudBar();
  // The HUD at the bottom centre; the other windows in the space above it.
  void LayoutGameWindows();
  // Each refused while the pause menu or the trade window is open; each hides the other two.
  void ToggleCharacterSheet();
  void ToggleSkillTree();
  void ToggleQuestLog();
  void RefreshMiniMap();
  // The engine's per-frame window update is the game's OnGuiRecreated.
  void UpdateGuiElements() override;
  // The engine's per-frame window update, then in the game the mini map follows its switch.
  void OnGuiRecreated();
  // The keys of the window toggles (character sheet, inventory, skills, mission log, map).
  void HandleWindowKeys();
  // The monster bar for a hostile creature under the cursor; other elements after the
  // mouse-over delay.
  void UpdateMouseOverTarget(bool highlightHeld);
  // The game windows' part of a frame before the GUI pass.
  void DrawGameWindowsFrame();
  // The pool holds at least n + 1 labels (it only grows).
  void AddObjectNameLabels(int n);
  // Labels a named creature or item (not a door) below its place on the screen, once a frame.
  void ShowObjectNameLabel(WorldElem* element);
  void HideObjectNameLabels();
  int GetNameLabelCount() const { return int(nameLabels.size()); }
  int GetUsedNameLabels() const { return usedNameLabels; }
  ObjectNameGui& GetNameLabel(int n) { return *nameLabels[size_t(n)]; }
  void SetHoveredElement(WorldElem* element) { hoveredElement = element; }
  HUD_MainBar& GetHudBar() { return hudBar; }
  MiniMapGui& GetMiniMapGui() { return miniMapGui; }
  MonsterHealthBarGui& GetMonsterHealthBar() { return monsterHealthBar; }
  // The mouse-over memory: the timer (-1 idle), the element it runs for and the cursor where
  // it started; the delay and move threshold are the tooltips'.
  double mouseOverTimer = -1.0;
  SmartPtr<WorldElem> mouseOverElement;
  RVM_Point mouseOverCursor;
  double mouseOverDelay = 0.1;
  int mouseOverThreshold = 5;
  // The screen size the game windows were last placed for.
  RVM_Point laidOutScreen{-1, -1};

  // --- story: dialogue lines, books and speech (KorvexGameCtrlStory.cpp) ---
  // One line of a scripted dialogue: its "DB:" key (other texts show as they are), the two
  // elements taking part, the script that waits for the player (-1 none; on a network client
  // DialogGui::kNetworkScript), and whether only its speech plays.
  struct DialogLineRequest {
    String key;
    WorldElem* speakerA = nullptr;
    WorldElem* speakerB = nullptr;
    int32_t script = -1;
    bool invisible = false;
  };
  // The line's speaker and text from the hero class's "Dialogues_" table, else "Dialogues";
  // its speech below the language folder's "dialogues\" (hero lines with the class's voice
  // prefix). Dropped without a main character.
  void ShowDialogLine(const DialogLineRequest& line);
  // The book's caption and content from the "books" table into the book panel; recorded in
  // the mission log unless noLogEntry.
  using GameCtrl::ShowBook;
  void ShowBook(const char* key, bool noLogEntry) override;
  // A "DB:id,value" line of the hero class's "Subtitles_" table, else "Subtitles": its voice
  // from the language folder's "subtitles\" and its subtitle shown for the voice's length
  // (or the text's reading time); the seconds to wait before the next line.
  float PlaySpeech(const char* id, WorldElem* speaker, bool lengthOnly) override;
  bool IsDialogueOpen(CreatureObj* creature) override;
  // The main character's object name without a leading "ch_" (empty without one, or when it
  // is no plain name).
  String GetHeroClassName();
  // "MA_", "PL_" or "PY_" by the class name's second letter, else empty.
  const char* GetHeroVoicePrefix();
  // "lang\" and the speech language folder, ending with a backslash.
  String GetSpeechFolder();
  // The book, dialogue, subtitle and mission-log windows, hidden, into the GUI root; their
  // places.
  void CreateStoryWindows();
  void LayoutStoryWindows();
  // The pause menu and help windows, hidden, into the GUI root; their places.
  void CreatePauseWindows();
  void LayoutPauseWindows();
  // The Escape action: hides the error window when it shows, else TogglePause.
  void EscapeAction();
  // Hides the character sheet, the skill tree and the mission log and closes the chat input;
  // then closes the options window when it is open, else shows or hides the pause menu (the
  // game is paused while it is open).
  void TogglePause();
  // The help window toggled after the Escape action's first part; the game is paused exactly
  // while it shows.
  void ToggleHelp();
  // Once per update of the game state: Escape, then the pause menu's clicks.
  void UpdatePauseWindows();
  PauseMenuGui& GetPauseMenuGui() { return pauseMenuGui; }
  HelpGui& GetHelpGui() { return helpGui; }
  DialogGui& GetDialogGui() { return dialogGui; }
  BookGui& GetBookGui() { return bookGui; }
  MissionLogGui& GetMissionLogGui() { return missionLogGui; }

  // --- the item information panels (KorvexGameCtrlItemInfo.cpp) ---
  // An item window's hover over item at the cursor (x, y) in this frame: the first panel
  // shows it for owner once the cursor has rested on it for "MouseOverDelay" within the
  // tolerance while nothing is dragged, at once while the left Shift key is held or the
  // trade window is open, at the cursor plus "MouseOverOffset".
  void UpdateItemMouseOver(ItemBase* item, CreatureObj* owner, bool inTrade, float priceFactor, float x, float y);
  // Before a frame's windows are drawn: every panel is hidden, and the hovered item forgotten
  // when no window asked for the panel in the previous frame.
  void BeginItemInfoFrame();
  // The panels, hidden, into the GUI root.
  void AddItemInfoPanels();
  ItemInfoGui& GetItemInfo(int n) { return itemInfo[n]; }

  // --- the skill tree (KorvexGameCtrlSkillTree.cpp) ---
  // One reading pass of the skills configuration: 1 the skills file and the hero's class
  // file, 2 the other classes' files (added to the tree), 3 every file (the server).
  void ReadSkillsConfig(int pass);
  // The entry of the level the chain starting at entry has reached: with onlyLearned the
  // highest learned level extended by the hero's bonus levels (withBonus), else the chain's
  // last entry. A loop in the chain is the error "NextLevelSkill loop in skill: %s".
  SkillTreeEntry* ResolveNextLevelSkill(SkillTreeEntry* entry, bool onlyLearned, bool withBonus);
  // The keys of one entry of the pass's configuration into a new skill entry.
  void ReadSkillEntry(ConfigFileReader& reader, int entry, const String& name, SkillTreeEntry& skill);

  // --- skills at run time (KorvexGameCtrlSkillSlots.cpp) ---
  // Slot kinds: 1 active, 2 offensive, 3 defensive (the skill types).
  // Puts the entry (null: the placeholder of the slot's type) into the hero's slot.
  void SetSkillSlot(int kind, SkillTreeEntry* entry);
  // The hero's effects of the slot (id 100, 101, 102) end, and those of the slot's current
  // skill start.
  void RestartSkillSlotEffect(int kind);
  void ResetSkillSlots();
  void FillEmptySkillSlots();
  // Learns the named skill ("all": every own-class skill), paying its cost when asked.
  void LearnSkill(const char* name, bool payCost, bool refreshWindows);
  void UpdateSkillTreeGui();
  void FillSkillRollup(int type);
  void ToggleSkillRollup(int type);
  wString BuildSkillInfoText(SkillTreeEntry* entry);
  void UpdateSkillPropsText(SkillTreeEntry* entry);
  // The hero's offensive and defensive skills' items and the skill auras it stands in.
  void ApplySkillItems(CreatureObj_KX* creature);
  void AddSpecialBonus(EventObj* source, const ItemBase* bonusItem, CreatureObj_KX* creature);
  // 1 when the active skill may be used, 2 when the hero lacks its mana.
  int CanUseActiveSkill() override;
  bool HasManaForStrategy(KI_Strategy* strategy, CreatureObj* creature);
  // The mana test of an entry: true without a strategy.
  bool HasManaForSkill(SkillTreeEntry* entry, CreatureObj* creature);
  // The player's input controller as the game's one, null when there is none.
  KorvexInputCtrl* GetPlayerInputCtrl();

  // --- the character sheet and the skill tree (KorvexGameCtrlCharacterWindows.cpp) ---
  // Whether the creature may learn the skill shown by an icon now: the entry itself, or the
  // next level of a learned one (none beyond level 5), with its required skills learned (one
  // of them with RequireLogic 2), none of its disallowed ones, its level reached and its
  // cost in the creature's unspent skill points.
  bool CanLearnSkill(SkillTreeEntry* entry, CreatureObj* creature);
  // The key name of the first binding of skill slot 0..9 ("Skill1" .. "Skill0") or direct
  // slot 0..4 ("SkillDirect1" ..), read again when the binding changed.
  const wString& GetShortcutLabel(int index);
  const wString& GetHotkeyLabel(int index);
  // The marker of a skill that can be learned now and the level pips 0 to 5 of every icon.
  RVM_Texture& GetSkillAdvanceIcon() { return skillAdvanceIcon; }
  RVM_Texture& GetSkillLevelIcon(int level);
  // Gives both windows their pictures (and the sheet its stage), adds them hidden to the
  // GUI and lays them out; then places them in the middle of the screen.
  void CreateCharacterWindows();
  void LayoutCharacterWindows();
  // Once a frame before the windows: the slot key the skill tree took last frame is the
  // game's again.
  void UpdateCharacterWindows();
  // The skill icons' tooltips are built again for the new level.
  void OnHeroLevelUp(int newLevel) override;
  CharacterGui& GetCharacterGui() { return *characterGui; }
  SkillTreeGui& GetSkillTreeGui() { return skillTreeGui; }

  // --- world clicks and interaction (KorvexGameCtrlClicks.cpp) ---
  // The element under the mouse, once per rendered frame.
  void UpdateHoveredElement();
  // A click of a mouse button on the game view becomes the hero's command.
  void OnWorldClick(int button, bool forced);
  int GetInteraction(WorldElem* element) override;
  WorldElem* GetTargetCreature() override;
  // The hero's current skill of a slot (1 active with the hotkey skill first, 2 offensive,
  // 3 defensive).
  SkillTreeEntry* GetSlotSkill(int type, bool resolve, bool allowPlaceholder);
  bool IsDeadHighlightTarget(WorldElem* element);
  // Whether the hero regards the element as hostile; a dead creature never counts.
  static bool IsHostileToHero(CreatureObj* hero, WorldElem* element);
  WorldElem* GetHoveredElement() const { return hoveredElement.Get(); }
  // Installs the game view's mouse hook (clicks on the world), then the engine's view set-up.
  void InitView() override;
  // Sets the GUI root's mouse hook (a press that no window takes becomes
  // OnWorldClick(button, false) of the game's controller) and its drop hook (GameDropHook).
  static void InstallWorldClickHook();
  // In the level's fog-of-war mode 3, whether the element is on screen in an active cell and
  // at least half visible; true in every other mode.
  bool IsSeenThroughFog(WorldElem* element);

  SearchTree<SkillTreeEntry>& GetSkillTree() { return skillTree; }
  Inventory& GetHand() { return hand; }
  DynaMem<SpecialBonusData, 16, 1>& GetSpecialBonuses() { return specialBonuses; }

  // Members in construction order.
  int32_t skillPointsPerLevel = 1, attributePointsPerLevel = 2;
  int32_t hitPointCost = 1, manaCost = 1, shieldCost = 1;
  float hitPointGain = 1.0f, manaGain = 1.0f, shieldGain = 1.0f;
  int32_t primaryButton = 0, secondaryButton = 0, skillActionButton = 0;
  uint8_t controlSwitch = 0;
  int32_t clickScheme = 1;
  float searchRadius = 20.0f;
  uint8_t useMode = 0;
  int32_t controlType = 0;
  // The setting "AllowMoveAndAttack": the hero may move while it attacks.
  bool allowMoveAndAttack = false;
  // Set for one frame so that a held skill hotkey does not click at once (the GUI took it).
  bool skipHotkeysOnce = false;

 protected:
  // The game's script interface, installed into the world for every script it runs.
  GameScriptHost scriptHost{*this};
  SearchTree<SkillTreeEntry> skillTree;
  SkillTreeEntry* skillShortcuts[kSkillShortcutCount];
  SkillTreeEntry* skillHotkeys[kSkillHotkeyCount];
  DynaMem<SpecialBonusData, 16, 1> specialBonuses;
  float currentDamage[3] = {0.0f, 0.0f, 0.0f};
  SmartPtr<WorldElem> hoveredElement;
  MonsterHealthBarGui monsterHealthBar;
  ItemInfoGui itemInfo[3];
  ItemInfoHover itemInfoHover;
  bool itemInfoAsked = false;
  // The two largest windows on the heap: with its 3D preview and slots the sheet alone is
  // 150 KB, and the controller stays below a megabyte (see optionsGui).
  std::unique_ptr<CharacterGui> characterGui = std::make_unique<CharacterGui>();
  DialogGui dialogGui;
  BookGui bookGui;
  SkillTreeGui skillTreeGui;
  MissionLogGui missionLogGui;
  MiniMapGui miniMapGui;
  std::unique_ptr<TradeGui> tradeGui = std::make_unique<TradeGui>();
  PauseMenuGui pauseMenuGui;
  ChatGui chatGui;
  // On the heap: the window with its 33 key rows is large, and the controller stays well below
  // a megabyte (the sanitizer cannot check an object whose virtual base lies further off).
  std::unique_ptr<OptionsGui> optionsGui = std::make_unique<OptionsGui>();
  HelpGui helpGui;
  // The statistics window of the balance summary key, a scalable text window.
  std::unique_ptr<RVM_GuiTextViewerScl> statisticsGui = std::make_unique<RVM_GuiTextViewerScl>();
  Inventory hand;
  ItemDragRecord itemDrag;
  String dragType;
  // The item functions, the attribute tables and the treasure item lists of the items.
  ItemMightTransformTable itemMightFunctions;
  ItemMightTransformFunction* defaultValueFunction = nullptr;
  ItemAttributeConstants itemConstants;
  ItemList treasureItemLists[9];
  ConfigFileReader itemFunctionsReader;
  int64_t itemsFileTime = -1;
  bool itemsLoaded = false;
  // The pause menu or the trade window refuses the big windows' toggles; else the chat's
  // input line closes.
  bool IsBigWindowToggleRefused();
  RVM_Texture skillAdvanceIcon;
  RVM_Texture skillLevelIcons[6];
  wString shortcutLabels[kSkillShortcutCount], hotkeyLabels[kSkillHotkeyCount];
  KeyCode shortcutLabelKeys[kSkillShortcutCount], hotkeyLabelKeys[kSkillHotkeyCount];
  bool shortcutLabelsRead[kSkillShortcutCount] = {}, hotkeyLabelsRead[kSkillHotkeyCount] = {};
  HUD_MainBar hudBar;
  HUDSkills hudSkills;
  HUDSkillsRollup skillRollups[3];
  // The other players' portraits of a multiplayer game; on the heap, as the options window.
  std::unique_ptr<NetworkPlayerGui> networkPlayerGui = std::make_unique<NetworkPlayerGui>();
  // The full-screen layer that parents the name labels, the labels (each kept in place, so
  // that the layer's child list stays valid) and the number used in this frame.
  RVM_GuiField gameWindowLayer;
  RVM_Texture labelFrame[9];
  // The frame of the name labels, the tooltip and the item information panels.
  RVM_FrameStyle LabelFrameStyle();
  std::vector<std::unique_ptr<ObjectNameGui>> nameLabels;
  int usedNameLabels = 0;
  Vec2 lookAheadBase{0.0f, 0.0f};
  float lookAheadLeft = 0.0f, lookAheadRight = 0.0f, lookAheadUp = 0.0f, lookAheadDown = 0.0f;

 public:
  double renderTimeStamp = 0.0;
  // 0 none, 1 load the quick savegame, 2 the same with the load's second flag set.
  int32_t loadRequest = 0;
  int32_t mousePosition[3] = {0, 0, 0};
  int32_t debugValues[2] = {0, 0};
  uint8_t pauseRequest = 0;
  // 1 on the start menu's multiplayer road.
  uint8_t menuMultiplayerMode = 0;
  wString currentCharacterName;
  float cameraDistance = 0.0f;
  float cameraPitch = 0.7853982f;
  float cameraYaw = 0.0f;
  String mouseManipulationScript;
  int32_t miniMapSwitch = 0;
  // Set in a frame whose Tab the chat took (opened or closed its input): the same press does
  // not also toggle the mini map, which the demo's controls bind to Tab as well.
  bool chatTookTab = false;
  // Debug switches of the keyboard commands.
  bool debugStep = false, debugSlowStep = false;
  bool cameraPathPlaying = false;
  // The screen size, for the look-ahead toward the cursor.
  int32_t screenWidth = 1024, screenHeight = 768;
  // Savegame type chosen when state 100 began.
  int32_t enteredSaveType = -1;

  // --- balance, level and difficulty constants ---
  // The script run when the hero reaches a fallen fellow player ("onPlayerRevive").
  String onPlayerReviveScript;

  // --- combat records and their keys (KorvexGameCtrlFactories.cpp, KorvexGameCtrlCombatKeys.cpp) ---
  // The game's forms of the records the engine creates; null when no memory is left.
  DamageValues* NewDamageValues() override;
  CreatureObj* NewCreatureObj() override;
  ActionAttack* NewActionAttack() override;
  // The two physical amounts of the values are the attack's addends of "damPhys1" and
  // "damPhys2", each through its attribute function for the element when it names one.
  void FillAttackDamageValues(DamageValues* values, const ActionAttack* attack, WorldElem* element) override;
  // The engine's hit keys, then the game's damage kinds, poison, weaken, leeches and burning
  // of a DamageValues_KX.
  void ReadHitEffects(ConfigFileReader* reader, int entry, DamageValues** record) override;
  // The engine's attack keys, then the factor and addend pairs of an ActionAttack_KX.
  void ReadAttackEffects(ConfigFileReader* reader, int entry, ActionAttack** action) override;
  // The engine's creature keys, then the game creature's leeches, dodge charges, recovery
  // rates and blocking; with applyAreaLevel the level's monster armour scales armour and
  // defences; the world-object entry's "armour" is taken as it is.
  void ReadCreatureAttackData(CreatureObj* creature, ConfigFileReader* reader, int entry, bool applyAreaLevel,
                              bool fillDefaults, bool skipCycleSettings) override;
  // The combat keys of a game creature into its base attributes, then its attributes are
  // recalculated and its shield filled.
  void ReadCreatureDefence(ConfigFileReader* reader, int entry, CreatureObj* creature) override;
  // The relative protection keys of a creature entry.
  void ReadProtectionKeys(int entry, ConfigFileReader* reader, ProtectionValues_KX& protection);
  // The engine's trigger keys, then the skill aura of the game's event object: "skill" (a name
  // of the skill tree) and "SkillRadius" (the event's radius without it).
  void ReadTriggerEntry(ConfigFileReader* reader, int entry, WorldElem* element) override;
  // --- event objects ---
  // Every event area of the game is the game's event object (EventObj_KX).
  EventObj* NewEventObj() override;
  // --- damage events and attack damage ---
  // Queues the damage as a direct-damage world event (kind 11) when the target exists: the
  // target's and the causer's identifiers, the damage record, the hit point and the direction
  // normalised to length 1 (a zero direction stays zero).
  void DealDamage(int targetId, int causerId, DamageValues* values, float x, float y, float dx, float dy) override;
  // Carries out the game's damage events: kind 1 (area damage) and kind 11 (direct damage to
  // a target that still exists); the engine's pick-up events go to the engine; any other kind
  // is warned about ("Unknown world event %i!"). Always true.
  bool HandleWorldEvent(WorldEvent* event) override;
  void ResolveActionDamage(DamageValues* values, const ActionAttack* attack, CreatureObj* creature) override;
  // The expected damage of the first attack of the weapon's first strategy for the creature
  // (0 without a creature, a strategy or an action entry); a Default entry naming an unknown
  // action is the error "Action entry '%s' not found".
  float GetExpectedWeaponDamage(ItemBase* weapon, int argument, CreatureObj* creature);
  // The physical damage of the action for the creature with the weapon: the melee attacks'
  // damage (the weapon's added) plus the shots' damage, each list the sum of its parts in
  // combine mode 2 (the action's DamageDisplayType), else its largest part. 0 for no creature
  // or action.
  float ComputeAttackDamage(CreatureObj* creature, int argument, ItemBase* weapon, const ActionEntry* action);
  // The combat log's number: a whole number (halves away from zero) from 5 up in size,
  // otherwise one decimal.
  static void FormatCombatNumber(String& text, float value);

  // --- characters: characters and their folders (KorvexGameCtrlCharacters.cpp) ---
  // An identity with the character's creature in the menu level.
  struct PlayerSaveID_Creature : PlayerSaveID {
    SmartPtr<CreatureObj_KX> creature;
  };
  // The characters of one kind whose player.sv can be read, oldest player.sv first; an
  // unreadable, newer or other-kind file is left out, a corrupt one warned about.
  static void ReadCharacterList(DynaMemSort<PlayerSaveID, 4, 1>& list, bool multiplayer);
  // Makes the folder and player.sv of a new character (id 0: a random id) and makes it current
  // (not when no free folder was found: the result's folder is then empty).
  PlayerSaveID CreateCharacterEntry(wString name, String className, bool multiplayer, int id);
  // The identity becomes the player's name, profile folder and configuration id and the
  // current-character record, whose creature is cleared.
  void SetCurrentCharacter(const PlayerSaveID& identity);
  // Starts the dedicated server program with the level file, the difficulty and the game
  // name as its arguments; it runs on its own. True when the program was started; with
  // processId, its process id lands there.
  bool StartDedicatedServer(String level, int difficulty, String name, int* processId = nullptr);
  // The start menu's multiplayer road was taken, or the game is a network game.
  bool IsMultiplayerCharacterMode();
  const PlayerSaveID_Creature& GetCurrentCharacter() const { return currentCharacter; }
  const String& GetPlayerCharacterConfig() const { return playerCharacterConfig; }
  // The current character and the single-player and multiplayer menu lists.
  PlayerSaveID_Creature currentCharacter;
  DynaMem<PlayerSaveID_Creature, 4, 1> singlePlayerCharacters, multiplayerCharacters;
  // The class name of the current character, sent to a server as the player's configuration.
  String playerCharacterConfig;
  // --- startmenu: the start menu's pages, lists and steps (KorvexGameCtrlStartMenu.cpp) ---
  // Builds all four pages once (by the window creation).
  void BuildStartMenu();
  // Places the pages for the current screen (at the end of the window layout).
  void LayoutStartMenu();
  // The menu's part of entering state 101 (after the menu level is loaded) and of its frame.
  void PrepareStartMenu();
  void UpdateStartMenu();
  void BuildCharacterList(bool multiplayer);
  // The entry at index (wrapped once) of that kind's list, shown and made current; null for an
  // empty list.
  PlayerSaveID_Creature* SelectCharacter(int index, bool multiplayer, bool runScript, int direction);
  void SelectClass(int index, bool runScript, int direction);
  bool IsInMultiplayerList(const PlayerSaveID& entry);
  void StartWithCharacter();
  void CreateNewCharacter();
  void DeleteSelectedCharacter();
  // The options window: hidden, added to the GUI root with its layout built (by the window
  // creation); the main menu's options button and the Options key toggle it (a hidden window
  // is shown in front).
  void AddOptionsWindow();
  void ToggleOptions();
  // The in-game keyboard commands of a frame (not while the console is open).
  void HandleGameKeys(double frameSeconds);
  // An action's binding was hit in this frame (a mouse button counts while it is held and the
  // cursor is not over a window).
  bool IsActionHit(int action);
  // The same with the keys' state: a key held, or a mouse button down off the windows.
  bool IsActionHeld(int action);
  // --- the camera and development keys of the game view (KorvexGameCtrlGameKeys.cpp) ---
  // Scroll of the focus along the ground in the camera's yaw (not while Alt or Ctrl is held),
  // zoom (the free camera's height with Ctrl) by key and wheel, the zoom kept within the
  // camera height limits.
  void HandleCameraKeys(double frameSeconds, bool ctrlHeld, bool altHeld);
  // While "CamRotate" is held the cursor's movement turns the yaw and tilts the pitch; else,
  // outside the free camera, both return to the start yaw and pitch.
  void HandleCameraRotation();
  // A drag turns the camera yaw by the amount (at most 3 either way), never farther than 3.14
  // from the start yaw.
  void TurnCameraByDrag(float amount);
  // While X is held (with "AllowXMove"), each cursor movement moves the main character by it,
  // turned by the camera's yaw and a quarter turn; a network game is told at most every 0.05 s.
  void HandleXMove();
  // The free camera: on, it starts at the hero and the player's input controller is disabled;
  // off, the controller steers again.
  void ToggleFreeCamera();
  // The fixed development keys of debug mode (the keypad's debug scripts, render switches,
  // free camera, reloads, the development windows and the balance summary).
  void HandleDevelopmentKeys(bool shift, bool ctrlHeld, bool leftAlt, bool rightAlt);
  // The property windows, shown with the light that follows the hero or the hero's own object.
  void ToggleLightProperties();
  void ToggleSceneObjectProperties();
  // The level balance summary in the statistics window: hidden when shown, else filled with
  // the hostile creatures, their experience and the loot (KorvexGameCtrlBalanceSummary.cpp).
  void ShowBalanceSummary();
  // The statistics window, hidden in the GUI root: 480 x 600, the small font, see-through
  // background, its close button in the top right corner.
  void AddStatisticsWindow();
  RVM_GuiTextViewerScl& GetStatisticsGui() { return *statisticsGui; }
  // The console's text: the "console" font style (the GUI's default font without one), white.
  void StyleConsole();
  struct BalanceListData {
    int32_t count = 0;
  };
  static void CountCreatureName(SearchTree<BalanceListData>& tree, CreatureObj* creature);
  static void CountItemName(const ItemBase* item, SearchTree<BalanceListData>& tree);
  // The zoom's change per second of a held zoom key (a wheel notch changes it by 0.15 of it).
  static constexpr float kCameraZoomSpeed = 300.0f;
  // The scroll keys' move of the free camera's focus in this frame; the frame's camera takes it
  // in (free camera or no hero) or drops it (the view stays on the hero).
  Vec2 cameraFocusOffset{0.0f, 0.0f};
  bool cameraRotating = false, cameraRotationLocked = false;
  RVM_Point rotateCursor;
  RVM_Point xMoveCursor;
  double lastXMoveSend = -1.0;
  // Switches of the development keys: mesh drawing inverted while the apostrophe is held,
  // the fixed terrain height, the audio log and the quick pause (the render switches the
  // function keys toggle are the world's and the level render's own).
  bool noMeshDrawInverted = false;
  bool fixedTerrainHeight = false, audioLog = false, quickPauseSwitch = false;
  // The chat window: hidden in the GUI root with its texture and layout for the screen.
  void AddChatWindow();
  ChatGui& GetChatGui() { return chatGui; }
  NetworkPlayerGui& GetNetworkPlayerGui() { return *networkPlayerGui; }
  // The player list in the GUI root at (0, 36), and its entries of this frame: the other
  // players of the network node's list, at half opacity while the chat is expanded.
  void CreateNetworkPlayerList();
  void UpdateNetworkPlayerBars();
  OptionsGui& GetOptionsGui() { return *optionsGui; }
  // The GUI's graphics before any window is built: the button sound, the wait picture, the
  // loading bar and text, the frame of the tooltip and the item information panels.
  void InitGuiGraphics() override;
  // The start menu is built with the game's windows and placed with them.
  void CreateGameGuis() override;
  void LayoutGuis() override;
  // Hides the page set as state 101 ends, so that no page stays over the game.
  void CloseStartMenu();
  // Why the typed name cannot be a new character's: the message key of the question table,
  // or null when it can (a valid name that no character of the road's kind has yet).
  const char* CheckNewCharacterName(const wString& name);
  // The value the next menu script receives, in the game's script variable iTmp[0].
  void SetMenuScriptParameter(int value);
  // A menu script's file below the level folder's script folder.
  String MenuScript(const char* name) const;
  // The menu's steps shared by several buttons: a character whose level progress mark is -1
  // is told of its new difficulty (the mark becomes 0); the selection page of a road (the
  // creation page when its list is empty); the creation page; the multiplayer page.
  void ShowNewDifficultyCheck(PlayerSaveID_Creature* entry);
  void OpenCharacterRoad(bool multiplayer);
  void OpenCreationPage();
  void OpenMultiplayerPage(uint8_t origin);
  StartMenu startMenu;
  // The character the multiplayer page will play.
  PlayerSaveID_Creature chosenMultiplayerCharacter;
  // --- multimenu: hosting and joining (KorvexGameCtrlMultiplayerMenu.cpp) ---
  // The multiplayer page's host, join, previous and start buttons (after the other menu steps).
  void UpdateMultiplayerPage();
  // Connects to the server; on success the game is in state 100, else the reason is shown.
  void JoinServer(KorvexServerInfo server);
  // The multiplayer page's start: join the selected server, or host a game and join it.
  void StartMultiplayerGame();
  // The level file of a host window level button (index clamped to 0..10).
  static const char* HostLevelFile(int index);
#if !BRASK_DEDICATED_SERVER
  // One record per found server whose announcement is a game's (see ReadKorvexServerInfo).
  void FillServerList(std::vector<KorvexServerInfo>& list);
#endif
  // --- settings: settings, controls and user options (KorvexGameCtrlSettings.cpp) ---
  // The engine's projection, then the look-ahead factors blended between the 4:3 and the 16:9
  // pairs by the display's aspect ratio.
  void SetupProjection() override;
  // The game's keys of a settings reader (outside any entry), in order, with the projection,
  // the start camera, gamma, the mouse buttons and the screenshot mode; LoadSettings runs it
  // on the settings file after the network node's and the engine's settings.
  void ReadGameSettings(ConfigFileReader& settings);
  // The look-ahead factors for a display of that size (a size of 0 counts as 4:3).
  void ApplyLookAhead(int width, int height);
  // The blend from the 4:3 factors (0) to the 16:9 ones (1) for a display of that size.
  static float LookAheadBlend(int width, int height);
  // The player's key bindings from cfg\controls_user.cfg; when that file is missing or
  // cannot be read, it is replaced by a copy of cfg\controls.cfg, which is then read.
  void ReadControlsConfig();
  // Without cfg\controls.cfg nothing; else the player's bindings and the key names of the
  // language folder (lang\LANG\keynames.cfg); a key-name file that cannot be loaded is the
  // error "Can not load file: \"path\"".
  void LoadControls();
  // The options of the options window back into the settings file (saved only when one
  // changed), then the key bindings into the player's controls file.
  void WriteUserOptions();
  // Sets the switch in the settings file when it is missing or its truth differs from
  // value; true when it wrote.
  static bool UpdateBoolSetting(const char* key, bool value);
  // The bindings into the player's controls file in the key-bindings format; false when the
  // file could not be written (the previous file stays).
  bool SaveActionKeys();
  const ConfigFileReader& GetKeyNames() const { return g_Controls.GetKeyNames(); }
  bool AreKeyNamesLoaded() const { return keyNamesLoaded; }
  Vec2 GetLookAheadBase() const { return lookAheadBase; }
  // The effective look-ahead factors: left, right, up, down.
  void GetLookAheadFactors(float out[4]) const {
    out[0] = lookAheadLeft, out[1] = lookAheadRight, out[2] = lookAheadUp, out[3] = lookAheadDown;
  }
  // The factor pairs of the settings at 4:3 and at 16:9.
  float lookAheadHor[2] = {0.0f, 0.0f}, lookAheadVer[2] = {0.0f, 0.0f};
  float lookAheadHor16x9[2] = {0.0f, 0.0f}, lookAheadVer16x9[2] = {0.0f, 0.0f};
  // "CamStartAngle" in radians, and the yaw and pitch the debug keys' camera reset returns to.
  float startYaw = 0.0f;
  float resetYaw = 0.0f, resetPitch = 0.7853982f;
  // --- savegame-files: game.sv and character.sv (KorvexGameCtrlSaveGame.cpp) ---
  // The newest format version of both files; character files from 258 on are read.
  static constexpr uint16_t kSaveVersion = 276;
  static constexpr uint16_t kOldestCharacterVersion = 258;
  // game.sv from this version on ends with the Adler-32 of everything before it, so that a
  // damaged file is refused; files of the versions before are read without it.
  static constexpr uint16_t kCheckedGameVersion = 277;
  // Writes game.sv and character.sv of the type's folder, each replacing the old file only
  // once complete, then the level state. False (nothing written) when the player cannot act
  // (except type 1), for the test character "TestChar" 1 or without a hero.
  bool SaveGame(int type, const char* nextLevel, int startNumber, const char* startName, int flags, wString text,
                int spare) override;
  // game.sv: version, level path (empty for the first level), difficulty, the script
  // variables, the game time, the mission log.
  // level: the level the game continues in, when it is not the current one (a save of the
  // working folder made as the hero enters the next level); null for the current level.
  void WriteGameSv(File& file, bool firstLevel, const char* level = nullptr);
  // Reads and checks the whole file before anything changes: false (after a warning) on a
  // damaged file, which leaves the game as it was; else the level path into level.
  bool ReadGameSv(File& file, String& level);
  // character.sv in the cipher container: the hero's skills, slots, points, its creature
  // record (through a clean copy without its death state) and the skill bars.
  bool WriteCharacterSv(File& file, CreatureObj_KX* hero);
  // Checks the whole file first (the record is read into a scratch creature): false after a
  // warning for a version outside 258 .. 276, a wrong end mark or damaged contents, with the
  // creature and the skill tree untouched. The creature keeps its position and angle.
  bool ReadCharacterSv(File& file, CreatureObj_KX* creature);
  void WriteLearnedSkills(File& file);
  void ReadLearnedSkills(File& file);
  // True when the type's character.sv has a version from 234 to 276; its game time then
  // goes to time when given.
  bool GetCharacterGameTime(int type, double* time);
  void RestartSkillSlotEffects();
  // --- charload: loading and converting characters (KorvexGameCtrlCharacters.cpp) ---
  // Makes the identity current and returns its creature in the world, made from the
  // identity's class entry with its newest character save read into it (profile: the
  // character.sv of the profile folder, else the newer of the numbered saves 1 and 2), or
  // made fresh with its "OnInit" script when there is no save. Null (after a warning) when the
  // class entry is unknown or no creature of the game, or when the save is corrupt.
  CreatureObj_KX* LoadMenuCharacter(const PlayerSaveID& identity, bool profile);
  // convert 0: in the multiplayer character mode the hero is written to the profile folder's
  // character.sv; nothing else. convert 1: the menu's selected single-player character (else
  // the running hero) becomes a multiplayer character with a copy of its newest save.
  void SaveCharacter(int convert) override;
  // The menu's script run on a character that a conversion has added, below the menu level's
  // script folder.
  static constexpr const char* kCharacterAddScript = "character/multi/character_add.c";
  // --- loadsteps: what a load resets (KorvexGameCtrlSaveGame.cpp) ---
  // The camera's yaw, pitch and zoom, current and target, back to those of the start, and its
  // focus back on the hero (no scroll offset).
  void ResetCameraToStart();
  // Ends what the play in progress holds before a load replaces it: the cursor's drag image
  // and the item in the hand, an interactive scene and the game's windows.
  void ResetPlayForLoad();

  // --- netclient: the game's network additions (KorvexGameCtrlNetwork.cpp) ---
  // Kinds of the game's own messages.
  static constexpr uint16_t kDamageListKind = 0x2200;
  static constexpr int32_t kDamageListUnitBytes = 96;
  // Entering the running game also tells the server the hero's three skill slots.
  void SetConnectionState(int32_t state) override;
  void DispatchPacket() override;
  void ReceiveDamageList();
  bool SendMainCharacter(bool checkOnly) override;
  void OnConnectionLost() override;
  void Disconnect() override;
  void OnPlayerJoined(CreatureObj* creature) override;
  void OnPlayerLeft(CreatureObj* creature) override;
  // The skill of a slot as the server is told it: 1 active, 2 offensive, 3 defensive; empty
  // for none or a placeholder.
  String GetSlotSkillName(int type);
  // The slot's skill name to the server (slot 1 active 0xA300, 2 offensive 0xA301, 3
  // defensive 0xA302): one packet on TCP holding the text, flushed.
  bool SendSkillSlot(int type, const String& name);

 protected:
  void ReceiveNetworkData_SetMainChar(const NetMsg::SetMainChar& message) override;

 private:
  bool keyNamesLoaded = false;
};

// --- settings: program-wide values of the settings ---
// The video player streams the audio of videos ("LoadVideoAudioStreamed").
extern bool g_LoadVideoAudioStreamed;
// The display gamma from 0 to 1 ("GammaCorrection" (v + 1) / 2; default 0.5).
extern float g_Gamma;
// Sets the display gamma (0 to 1) and the device's gamma factor of it, gamma + 0.5 (0.5 to
// 1.5): the one rule of the start-up settings and the options window.
void SetDisplayGamma(float gamma);
// The key-name file's texts are UTF-8 (its switch "utf8").
extern bool g_KeyNamesUtf8;

// The game's controller while it exists, else null.
extern SmartPtr<KorvexGameCtrl> g_KorvexGameCtrl;

// The factory the client passes to the run of the game (the server's is CreateKorvexGameServer).
GameCtrl* CreateKorvexGameCtrl();
// The folder of the game windows' pictures, which the controller loads as it builds its
// windows (InitGuiGraphics, CreateGameGuis).
constexpr const char* kGameWindowPictureFolder = "graphics\\gui";
