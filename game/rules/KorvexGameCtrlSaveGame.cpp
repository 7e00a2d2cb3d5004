// The savegame files of the game: game.sv (the state of the whole game) and character.sv
// (the hero), the save and load operations of the game's controller, and the choice of the
// newest character save. Both files are written through File::CreateReplacing, so a save
// that fails leaves the previous one in place. Both files are untrusted when read: each is
// read and checked completely before anything of the running game changes.
#include <cstring>
#include <vector>

#include "core/Compress.h"
#include "core/File.h"
#include "core/FileSystem.h"
#include "core/Log.h"
#include "engine/gui/RVM_Gui.h"
#include "game/control/StateManager.h"
#include "game/rules/KorvexGameCtrl.h"
#include "platform/fs/PathResolver.h"
#include "world/creatures/CreatureObj_KX.h"
#include "world/creatures/KorvexInputCtrl.h"

namespace {

// The container algorithm of character files: the program's cipher.
constexpr int32_t kCharacterCompression = 8;
constexpr uint16_t kEndMark = 0x1234;
// The oldest character file whose game time GetCharacterGameTime accepts.
constexpr uint16_t kOldestTimedVersion = 234;
// Versions that added fields: difficulty in game.sv, progressDifficulty, the skill bars.
constexpr uint16_t kDifficultyVersion = 266;
constexpr uint16_t kShortcutVersion = 264;
constexpr uint16_t kHotkeyVersion = 276;
// The longest story name the story table gives back whole.
constexpr int kMaxStoryNameLength = 254;
// The temporaries of the script variables: all fTmp and iTmp, the first 32 sTmp.
constexpr int kSavedStrings = 32;
// The key with which the advance points are held a second time in the file: a count whose
// two halves disagree has been damaged or edited by hand and refuses the file. Like the
// file's cipher this is obfuscation against casual edits, not protection.
constexpr uint32_t kPointsKey = 0x5A17C3E9u;

void WritePoints(File& file, int32_t count) {
  file.Write(count);
  file.Write(uint32_t(count) ^ kPointsKey);
}

bool ReadPoints(File& file, int32_t& count) {
  int32_t value = 0;
  uint32_t check = 0;
  file.Read(value);
  file.Read(check);
  if ((uint32_t(value) ^ kPointsKey) != check || value < 0) return false;
  count = value;
  return true;
}

// A count read from the file that must fit the bytes left, each element at least minBytes.
bool ReadCount(File& file, int32_t& count, int32_t minBytes) {
  file.Read(count);
  return count >= 0 && int64_t(count) * minBytes <= BytesLeft(file);
}

// The story table in in-order: its entries, collected before anything walks the tree again.
std::vector<std::pair<String, StoryVariable*>> StoryOrder(StoryTable& stories) {
  std::vector<std::pair<String, StoryVariable*>> entries;
  char name[256];
  stories.ResetIterator();
  while (StoryVariable* story = stories.GetNext(name)) entries.emplace_back(String(name), story);
  return entries;
}

// The script variables of game.sv as read, before they replace the running game's.
struct ScriptVariablesRecord {
  float fTmp[ScriptVariablesGame::kTempCount] = {};
  int32_t iTmp[ScriptVariablesGame::kTempCount] = {};
  String sTmp[kSavedStrings];
  std::vector<std::pair<String, int32_t>> stories;
  // Where the game variable stack starts; it is read into a scratch stack to check it.
  int32_t stackOffset = 0;
};

void ReadScriptVariables(File& file, ScriptVariablesRecord& record) {
  for (int i = 0; i < ScriptVariablesGame::kTempCount; ++i) {
    file.Read(record.fTmp[i]);
    file.Read(record.iTmp[i]);
  }
  for (String& text : record.sTmp) file.ReadString(text);
  int32_t count = 0;
  // A story is at least its name's length and its value.
  if (!ReadCount(file, count, 8)) file.Error("Invalid story variable count: %i", count);
  record.stories.reserve(size_t(count));
  for (int32_t i = 0; i < count; ++i) {
    String name;
    int32_t value = 0;
    file.ReadString(name);
    file.Read(value);
    // The story table keys names as text of at most 254 characters: a longer name, or one with
    // a zero byte inside, would come back as another story, and one whose first character the
    // table cannot hold could not be stored at all.
    if (name.IsEmpty() || name.GetLength() > kMaxStoryNameLength ||
        std::strlen(name.CStr()) != size_t(name.GetLength()) || StoryTable::OutOfRangeCharacter(name.CStr()) != 0)
      file.Error("Invalid story variable name");
    record.stories.emplace_back(name, value);
  }
  record.stackOffset = file.GetPosition();
  VariableStack scratch;
  if (!scratch.Load(file)) file.Error("Invalid game variables");
}

// game.sv as read, before it replaces the running game's state.
struct GameRecord {
  String level;
  int32_t difficulty = 1;
  ScriptVariablesRecord variables;
  double time = 0.0;
  MissionLogGui::Record missionLog;
};

// Reads the whole game file; raises the file's error on damaged contents.
void ParseGameSv(File& file, GameRecord& record) {
  file.Seek(0);
  file.ReadVersion();
  const uint16_t version = file.GetVersion();
  // No version of the game wrote 0 (what a file of zeros holds).
  if (version > KorvexGameCtrl::kCheckedGameVersion || version == 0)
    file.Error("Unknown savegame version %i", int(version));
  // The checksum covers every byte before it, the version included.
  int32_t end = file.GetCurrentSize();
  if (version >= KorvexGameCtrl::kCheckedGameVersion) {
    end -= 4;
    const uint8_t* bytes = file.GetBuffer();
    if (!bytes || end < 2) file.Error("Checksum missing");
    const uint32_t stored = uint32_t(bytes[end]) | uint32_t(bytes[end + 1]) << 8 | uint32_t(bytes[end + 2]) << 16 |
                            uint32_t(bytes[end + 3]) << 24;
    if (Adler32(bytes, size_t(end)) != stored) file.Error("Checksum error: the file is damaged");
  }
  file.ReadString(record.level);
  if (version >= kDifficultyVersion) {
    file.Read(record.difficulty);
    if (record.difficulty < 1) file.Error("Invalid difficulty: %i", record.difficulty);
  }
  ReadScriptVariables(file, record.variables);
  file.Read(record.time);
  MissionLogGui::Read(file, record.missionLog);
  if (file.GetPosition() != end) file.Error("Invalid savegame: %i bytes after its end", end - file.GetPosition());
}

// character.sv as read, before it is applied to the skill tree and the hero.
struct CharacterRecord {
  uint16_t version = 0;
  std::vector<String> learned;
  String slots[3];  // active, defensive, offensive
  int32_t attributePoints = 0, skillPoints = 0;
  int8_t levelProgress = 0;
  uint8_t progressDifficulty = 1;
  int32_t creatureOffset = 0;
  bool hasShortcuts = false, hasHotkeys = false;
  String shortcuts[KorvexGameCtrl::kSkillShortcutCount];
  String hotkeys[KorvexGameCtrl::kSkillHotkeyCount];
};

// Reads the whole character file; the creature record goes into a scratch creature. Raises
// the file's error on damaged contents.
void ParseCharacterSv(File& file, CharacterRecord& record) {
  file.ReadVersion();
  record.version = file.GetVersion();
  if (record.version > KorvexGameCtrl::kSaveVersion || record.version < KorvexGameCtrl::kOldestCharacterVersion)
    file.Error("Unknown character file version %i", int(record.version));
  double time = 0.0;
  wString versionText;
  file.Read(time);
  file.ReadString(versionText);
  int32_t count = 0;
  if (!ReadCount(file, count, 4)) file.Error("Invalid learned skill count: %i", count);
  record.learned.resize(size_t(count));
  for (String& name : record.learned) file.ReadString(name);
  for (String& name : record.slots) file.ReadString(name);
  if (!ReadPoints(file, record.attributePoints)) file.Error("Invalid attribute points");
  if (!ReadPoints(file, record.skillPoints)) file.Error("Invalid skill points");
  file.Read(record.levelProgress);
  if (record.version >= kDifficultyVersion) file.Read(record.progressDifficulty);
  record.creatureOffset = file.GetPosition();
  {
    CreatureObj_KX scratch;
    scratch.Load(file, true);
  }
  if (record.version >= kShortcutVersion) {
    record.hasShortcuts = true;
    for (String& name : record.shortcuts) file.ReadString(name);
  }
  if (record.version >= kHotkeyVersion) {
    record.hasHotkeys = true;
    for (String& name : record.hotkeys) file.ReadString(name);
  }
  uint16_t mark = 0;
  file.Read(mark);
  if (mark != kEndMark) file.Error("Invalid end mark: 0x%04x", unsigned(mark));
}

// Runs parse on the file; a file that does not parse is reported as the warning "Corrupt file:
// %s (%s)" with its name and the fault, and gives false.
template <class Parse>
bool ParsesOrWarns(ErrorClass& reporter, File& file, Parse parse) {
  try {
    parse();
    return true;
  } catch (const ErrorMsg& error) {
    reporter.Warning("Corrupt file: %s (%s)", file.GetName().CStr(), error.message);
    return false;
  }
}

// Fills a row of skill slots (the shortcuts or the direct hotkeys) with the skills of the saved
// names, found by find; an empty or unknown name leaves its slot empty. slotOf is a skill's
// note of its slot in that row: a skill already in another slot of the row leaves it.
template <size_t N, class Find>
void RestoreSkillSlots(SkillTreeEntry* (&slots)[N], const String (&names)[N], int32_t SkillTreeEntry::*slotOf,
                       Find find) {
  for (int i = 0; i < int(N); ++i) {
    if (slots[i]) slots[i]->*slotOf = -1;
    slots[i] = nullptr;
    SkillTreeEntry* entry = names[i].IsEmpty() ? nullptr : find(names[i].CStr());
    if (!entry) continue;
    if (entry->*slotOf >= 0 && entry->*slotOf < int(N)) slots[entry->*slotOf] = nullptr;
    slots[i] = entry;
    entry->*slotOf = i;
  }
}

// What a creature's death left is cleared from a character: the dying and dead flags.
void ResetDeathState(CreatureObj_KX& creature) {
  creature.dying = 0;
  creature.dead = 0;
}

}  // namespace

// --- saving ----------------------------------------------------------------------------------

bool KorvexGameCtrl::SaveGame(int type, const char* nextLevel, int, const char*, int, wString text, int) {
  text.Free();
  SaveCharacter(0);
  if (IsMultiplayer() || IsDedicatedServer()) return true;
  auto* hero = dynamic_cast<CreatureObj_KX*>(GetMainCharacter());
  // A script that waits in a reenter function (a dialogue line, a wait) would go on in a game
  // that no longer holds its place: that save is warned of. The script that asks for the save
  // (a level's checkpoint) runs to its end before anything else, and is not.
  if (world.AnyScriptActive()) Warning("Trying to save during running script(s)");
  if ((!CanPlayerAct() && type != 1) || testChar == 1 || !hero) return false;

  WriteLog("Save game");
  const String folder = GetSaveGameDir(type);
  const bool firstLevel = nextLevel && std::strcmp(nextLevel, "FIRST_GAME_LEVEL") == 0;
  const bool writesLevel = type != 1 && !firstLevel;
  // The save is written whole into a folder beside the type's folder, which then takes the
  // folder's place in one step: a save cut off at any moment leaves the old save whole, and a
  // save that cannot be written completely is reported and leaves the old save as it was.
  // The profile folder itself (type -3) holds the character's other folders: its save is
  // staged beside it and moved in once committed.
  const String into = BeginStagedSave(type, writesLevel);
  const String gamePath = into + "game.sv", characterPath = into + "character.sv";
  bool complete = !into.IsEmpty();
  if (complete) {
    File gameFile, characterFile;
    complete = false;
    const char* failed = gamePath.CStr();
    try {
      if (gameFile.CreateReplacing(gamePath, true)) {
        // The working folder's save at a level change continues in the level entered.
        const bool entering = (type == -1 || type == -2) && nextLevel && *nextLevel && !firstLevel;
        WriteGameSv(gameFile, firstLevel, entering ? nextLevel : nullptr);
        failed = characterPath.CStr();
        if (characterFile.CreateReplacing(characterPath, true)) {
          WriteCharacterSv(characterFile, hero);
          complete = characterFile.Close();
          if (complete) {
            WriteLog("%scharacter.sv saved", folder.CStr());
            failed = gamePath.CStr();
            complete = gameFile.Close();
            if (complete) WriteLog("%sgame.sv saved", folder.CStr());
          }
        }
      }
    } catch (const ErrorMsg& error) {
      Warning("Savegame file not written: '%s' (%s)", failed, error.message);
      complete = false;
    }
  }
  if (complete && writesLevel) {
    complete = SaveLevelInto(into, type);
    if (complete) WriteLog("%s saved", GetLevelStatePath(folder).CStr());
  }
  if (complete) complete = CommitStagedSave(type);
  if (!complete) {
    AbandonStagedSave(type);
    Warning("Savegame not saved: '%s'", folder.CStr());
    RestartSkillSlotEffects();
    world.AddLogMessage(wString("DB:GameNotSaved"), 4.0f, false);
    return false;
  }
  RestartSkillSlotEffects();
  if (type != -1) world.AddLogMessage(wString("DB:GameSaved"), 4.0f, false);
  return true;
}

void KorvexGameCtrl::WriteGameSv(File& out, bool firstLevel, const char* level) {
  // The content is gathered in memory, then written with its checksum behind it.
  File file;
  file.CreateInMemory(0x8000);
  file.WriteVersion(kCheckedGameVersion);
  file.WriteString(firstLevel ? String() : level ? String(level) : currentLevelName);
  file.Write(int32_t(difficulty));
  ScriptVariablesGame& variables = scriptVariablesGame;
  for (int i = 0; i < ScriptVariablesGame::kTempCount; ++i) {
    file.Write(variables.fTmp[i]);
    file.Write(variables.iTmp[i]);
  }
  for (int i = 0; i < kSavedStrings; ++i) file.WriteString(variables.sTmp[i]);
  const auto stories = StoryOrder(GetStories());
  file.Write(int32_t(stories.size()));
  for (const auto& [name, story] : stories) {
    file.WriteString(name);
    file.Write(story->value);
  }
  variables.gameVariables.Save(file);
  file.Write(gameClock);
  missionLogGui.Save(file);
  out.WriteVersion(kCheckedGameVersion);
  out.Write(file.GetBuffer() + 2, file.GetCurrentSize() - 2);
  out.Write(Adler32(file.GetBuffer(), size_t(file.GetCurrentSize())));
}

bool KorvexGameCtrl::ReadGameSv(File& file, String& level) {
  GameRecord record;
  record.difficulty = difficulty;
  if (!ParsesOrWarns(*this, file, [&] { ParseGameSv(file, record); })) return false;

  // The whole file is sound: it replaces the running game's variables.
  ScriptVariablesGame& variables = scriptVariablesGame;
  variables.Reset();
  for (int i = 0; i < ScriptVariablesGame::kTempCount; ++i) {
    variables.fTmp[i] = record.variables.fTmp[i];
    variables.iTmp[i] = record.variables.iTmp[i];
  }
  for (int i = 0; i < kSavedStrings; ++i) variables.sTmp[i] = record.variables.sTmp[i];
  StoryTable& stories = GetStories();
  for (const auto& [name, value] : record.variables.stories) {
    StoryVariable* story = stories.Find(name);
    if (!story) {
      Warning("Story '%s' in savegame removed in current game version", name.CStr());
      story = stories.Insert(name);
      if (!story) continue;
      story->name = name;
    }
    story->value = value;
  }
  file.Seek(record.variables.stackOffset);
  variables.gameVariables.Load(file);
  gameClock = record.time;
  // An item entry names an item definition; one that the game no longer has is left out, and
  // the first unseen entry stays the same entry.
  MissionLogGui::Record& log = record.missionLog;
  for (size_t i = log.entries.size(); i-- > 0;) {
    const MissionLogGui::Entry& entry = log.entries[i];
    if (entry.kind != MissionLogGui::kKindItem || GetItemDefByEntryOrName(entry.key)) continue;
    Warning("Mission log item '%s' in savegame not found", entry.key.CStr());
    if (log.newEntryIndex == int32_t(i)) log.newEntryIndex = -1;
    else if (log.newEntryIndex > int32_t(i)) --log.newEntryIndex;
    log.entries.erase(log.entries.begin() + std::ptrdiff_t(i));
  }
  missionLogGui.Apply(log);
  level = record.level;
  SetDifficulty(record.difficulty, 0, 1);
  return true;
}

bool KorvexGameCtrl::WriteCharacterSv(File& file, CreatureObj_KX* hero) {
  if (!hero) return false;
  hero->EndBoneChildren(0xffff);
  file.SetCompression(kCharacterCompression);
  file.WriteVersion(kSaveVersion);
  file.Write(gameClock);
  String versionText;
  versionText.Format("v%i.%i", int(kSaveVersion / 100), int(kSaveVersion % 100));
  file.WriteString(wString(versionText.CStr()));
  WriteLearnedSkills(file);

  KorvexInputCtrl* input = dynamic_cast<KorvexInputCtrl*>(hero->controller);
  const auto slotName = [&](int kind) {
    SkillTreeEntry* entry = input ? input->GetSlotSkill(kind, false, false) : nullptr;
    return entry && !entry->NoSkill ? entry->name : String();
  };
  file.WriteString(slotName(1));
  file.WriteString(slotName(3));
  file.WriteString(slotName(2));
  WritePoints(file, hero->attributePoints);
  WritePoints(file, hero->skillPoints);
  file.Write(hero->levelProgress);
  file.Write(hero->progressDifficulty);

  // The record is written from a clean copy: the running hero keeps its death state.
  {
    File copy;
    copy.CreateInMemory(0x8000);
    copy.WriteVersion(kSaveVersion);
    hero->Save(copy, true);
    CreatureObj_KX clean;
    copy.Seek(0);
    copy.ReadVersion();
    clean.Load(copy, true);
    ResetDeathState(clean);
    clean.Save(file, true);
    copy.Close();
  }

  for (SkillTreeEntry* entry : skillShortcuts) file.WriteString(entry ? entry->name : String());
  for (SkillTreeEntry* entry : skillHotkeys) file.WriteString(entry ? entry->name : String());
  file.Write(kEndMark);
  return true;
}

void KorvexGameCtrl::WriteLearnedSkills(File& file) {
  std::vector<SkillTreeEntry*> learned;
  skillTree.ResetIterator();
  while (SkillTreeEntry* entry = skillTree.GetNext())
    if (entry->ownClass && entry->learned) learned.push_back(entry);
  file.Write(int32_t(learned.size()));
  for (SkillTreeEntry* entry : learned) file.WriteString(entry->name);
}

void KorvexGameCtrl::ReadLearnedSkills(File& file) {
  int32_t count = 0;
  if (!ReadCount(file, count, 4)) file.Error("Invalid learned skill count: %i", count);
  std::vector<String> names;
  names.resize(size_t(count));
  for (String& name : names) file.ReadString(name);
  skillTree.ResetIterator();
  while (SkillTreeEntry* entry = skillTree.GetNext()) entry->learned = 0;
  StateManager* manager = GetStateManager();
  const bool inGame = manager && manager->GetState() == StateManager::kStateGame;
  // A skill that the current skill tree no longer has is left out: the rest of the file
  // has already been checked and is applied whole.
  for (const String& name : names) {
    if (!inGame) continue;
    if (name.EqualsNoCase("all") || !FindSkillByName(name.CStr())) {
      Warning("Learned skill '%s' in savegame not found", name.CStr());
      continue;
    }
    LearnSkill(name.CStr(), false, false);
  }
  UpdateSkillTreeGui();
}

bool KorvexGameCtrl::ReadCharacterSv(File& file, CreatureObj_KX* creature) {
  if (!creature) return false;
  CharacterRecord record;
  const auto parse = [&] {
    file.Seek(0);
    ParseCharacterSv(file, record);
  };
  if (!ParsesOrWarns(*this, file, parse)) return false;

  // The file is sound: it is applied to the skill tree, the slots and the creature.
  file.Seek(0);
  file.ReadVersion();
  double time = 0.0;
  wString versionText;
  file.Read(time);
  file.ReadString(versionText);
  ReadLearnedSkills(file);
  const int slotKinds[3] = {1, 3, 2};
  for (int i = 0; i < 3; ++i)
    SetSkillSlot(slotKinds[i], record.slots[i].IsEmpty() ? nullptr : FindSkillByName(record.slots[i].CStr()));
  creature->attributePoints = record.attributePoints;
  creature->skillPoints = record.skillPoints;
  creature->levelProgress = record.levelProgress;
  creature->progressDifficulty = record.progressDifficulty;

  // Loading a character never moves the creature.
  const float x = creature->x, y = creature->y, z = creature->z, angle = creature->angle;
  file.Seek(record.creatureOffset);
  creature->Load(file, true);
  creature->x = x, creature->y = y, creature->z = z, creature->angle = angle;

  const auto find = [this](const char* name) { return FindSkillByName(name); };
  if (record.hasShortcuts) RestoreSkillSlots(skillShortcuts, record.shortcuts, &SkillTreeEntry::shortcutIndex, find);
  if (record.hasHotkeys) RestoreSkillSlots(skillHotkeys, record.hotkeys, &SkillTreeEntry::hotkeyIndex, find);

  if (IsMultiplayerCharacterMode()) {
    // A multiplayer character arrives without quest items and with full energies.
    if (Inventory* backpack = creature->GetInventory()) backpack->RemoveQuestItems();
    for (Inventory& slot : creature->equipmentSlots) slot.RemoveQuestItems();
    const CreatureAttributes& full = creature->effectiveAttributes;
    creature->health = full.hitpointsMax;
    creature->mana = full.manaMax;
    creature->shieldEnergy = full.shieldEnergyMax;
    creature->dodgeEnergy = full.dodgeEnergyMax;
  }
  ResetDeathState(*creature);
  return true;
}

bool KorvexGameCtrl::GetCharacterGameTime(int type, double* time) {
  File file;
  try {
    // Opening decodes the container: a damaged one is an invalid file, which the load reports.
    if (!file.Open(GetSaveGameDir(type) + "character.sv", true, File::kDiskAccess, false)) return false;
    file.ReadVersion();
    const uint16_t version = file.GetVersion();
    if (version < kOldestTimedVersion || version > kSaveVersion) return false;
    double stored = 0.0;
    file.Read(stored);
    if (time) *time = stored;
    return true;
  } catch (const ErrorMsg&) {
    return false;
  }
}

int KorvexGameCtrl::SelectCharacterSave(bool profile) {
  if (profile) return GetCharacterGameTime(-3, nullptr) ? -3 : -2;
  double first = -1.0, second = -1.0, working = -1.0;
  if (!GetCharacterGameTime(2, &second)) second = -1.0;
  if (!GetCharacterGameTime(1, &first)) first = -1.0;
  // The working folder holds the game as the last level change left it: a game that went on
  // after its newest numbered save continues from there.
  if (!GetCharacterGameTime(-1, &working)) working = -1.0;
  if (first < 0.0 && second < 0.0 && working < 0.0) return -2;
  if (working > first && working > second) return -1;
  return second > first ? 2 : 1;
}

bool KorvexGameCtrl::FindUnreadableSave() {
  for (const int type : {1, 2, -1}) {
    const String folder = GetSaveGameDir(type);
    const String character = folder + "character.sv";
    if (platform::PathExists(character.CStr())) {
      File file;
      if (OpenSaveFile(file, character)) Warning("Corrupt file: %s (unknown version)", character.CStr());
      return true;
    }
    if (ReportMissingSaveFile(folder, "character.sv")) return true;
  }
  return false;
}

bool KorvexGameCtrl::ReportMissingSaveFile(const String& folder, const char* name) {
  if (folder.IsEmpty()) return false;
  const std::vector<String> files = ListFiles(folder.CStr());
  if (files.empty()) return false;
  Warning("Corrupt file: %s%s (missing beside '%s%s')", folder.CStr(), name, folder.CStr(), files.front().CStr());
  return true;
}

bool KorvexGameCtrl::CanWriteSaveFolder() {
  // A file made and removed again in the profile folder, named as a replacing file's
  // temporary so that a leftover is cleared at the next start.
  const String folder = profileFolder;
  if (!folder.IsEmpty()) CreateFolders(folder.CStr());
  const String probe = folder + "write.tmp";
  File file;
  const bool writable = file.Create(probe, true, false) && file.Write(int32_t(0)) && file.Close();
  platform::RemoveFile(probe.CStr());
  const String working = GetSaveGameDir(-1);
  bool clearable = true;
  if (writable && IsFolder(working.CStr())) {
    const String test = working + "write.tmp";
    File inside;
    clearable = inside.Create(test, true, false) && inside.Close();
    platform::RemoveFile(test.CStr());
  }
  if (writable && clearable) return true;
  Warning("Savegame folder can not be written: '%s'", (writable ? working : folder).CStr());
  return false;
}

void KorvexGameCtrl::RestartSkillSlotEffects() {
  for (int kind = 1; kind <= 3; ++kind) RestartSkillSlotEffect(kind);
}

// --- loading ---------------------------------------------------------------------------------

void KorvexGameCtrl::ResetCameraToStart() {
  // The loaded game's camera looks at its hero: a scroll of the game before is dropped.
  cameraFocusOffset = {0.0f, 0.0f};
  cameraYaw = startYaw;
  orbitYaw = orbitTargetYaw = startYaw;
  cameraPitch = engineSettings.startPitch;
  orbitPitch = orbitTargetPitch = engineSettings.startPitch;
  cameraDistance = engineSettings.cameraHeightLimit;
  orbitDistance = orbitTargetDistance = engineSettings.cameraHeightLimit;
}

void KorvexGameCtrl::ResetPlayForLoad() {
  if (g_Gui) g_Gui->SetDragImageField(nullptr, 0, 0);
  ClearItemDrag();
  // Back to the normal view: a running interactive scene ends.
  pendingGameMode = -1;
  gameMode = 0;
  CloseGuis(1);
}

int KorvexGameCtrl::LoadGame(int type, int keepPosition, int useCurrentLevel) {
  WriteLog("Load game");
  CreatureObj* previous = GetMainCharacter();
  ResetCameraToStart();
  // Every input controller steers again, however often it was disabled.
  for (int i = 0; i < GetInputCtrlCount(); ++i)
    if (InputCtrl* input = GetInputCtrl(i))
      while (input->disableCount > 0) input->Enable();
  const float oldX = previous ? previous->x : 0.0f, oldY = previous ? previous->y : 0.0f;
  const float oldZ = previous ? previous->z : 0.0f, oldAngle = previous ? previous->angle : 0.0f;

  const String folder = type == -2 ? String() : GetSaveGameDir(type);
  // A save cut off while it put its folder in place leaves the old folder aside: it goes back
  // before anything is read.
  // A profile save that was committed but could not be moved in is never read half.
  if (!ClearInterruptedSaves(profileFolder) && type == -3) return 0;
  File character, game;
  bool characterOpen = false, corrupt = false;
  if (type != -2 && !IsMultiplayer() && !IsDedicatedServer())
    characterOpen = OpenSaveFile(character, folder + "character.sv", &corrupt);
  // A character file that cannot be decoded is refused like any corrupt save; so is a folder
  // that holds a save's other files without its character file, which a new game would clear.
  if (corrupt) return 0;
  if (type != -2 && type != -3 && !characterOpen && testChar == 0 && !IsMultiplayer() && !IsDedicatedServer() &&
      ReportMissingSaveFile(folder, "character.sv"))
    return 0;
  if (type >= 0 && !characterOpen && testChar == 0) return 0;

  // Everything that can refuse the load is decided before the running game is torn down:
  // a missing save and damaged files leave the game as it was.
  if (type != -2 && !characterOpen && testChar <= 0 && type != -1) {
    Error("Error loading from '%s'", folder.CStr());
    return 0;
  }
  bool gameOpen = false;
  if (characterOpen) {
    CharacterRecord check;
    if (!ParsesOrWarns(*this, character, [&] { ParseCharacterSv(character, check); })) return 0;
    gameOpen = OpenSaveFile(game, folder + "game.sv", &corrupt);
    if (corrupt) return 0;
    // Every save but a player character's own holds its game beside its character: without
    // it the save's story would be lost.
    if (!gameOpen && type != -3) {
      Warning("Corrupt file: %sgame.sv (missing beside '%s')", folder.CStr(), character.GetName().CStr());
      return 0;
    }
    if (gameOpen) {
      GameRecord checkGame;
      if (!ParsesOrWarns(*this, game, [&] { ParseGameSv(game, checkGame); })) return 0;
    }
  }

  // A new game begins by clearing the working folder: one that cannot be written leaves the
  // player at the menu.
  if (type == -2 && testChar != 1 && !CanWriteSaveFolder()) return 0;
  ResetPlayForLoad();
  if (type == -2) {
    SetDifficulty(1, 1, 1);
    StartNewGame(nullptr);
    LoadSkills();
    return 1;
  }
  if (!characterOpen) {
    StartNewGame(currentLevelName.CStr());
    LoadSkills();
    return 1;
  }

  // The global scripts start afresh, as a new game starts them: their state is no part of a
  // save. The story table is the game's, read as a new game reads it, so that the save's
  // values land on the stories of the game's files whatever ran before (a program started
  // straight into a load has read none).
  LoadGlobalScripts();
  LoadStories();
  LoadSkills();
  String level;
  if (gameOpen) {
    if (!ReadGameSv(game, level)) return 0;
  } else {
    ResetGameState();
  }
  if (level.IsEmpty()) level = startLevel;
  if (type != 1 && useCurrentLevel) level = currentLevelName;
  // The levels the save has states of continue from those states: the working folder,
  // from which every later level change reads, takes the save's level states in place of
  // those of the game that ran before.
  if (type >= 0) {
    const String current = GetSaveGameDir(-1);
    CreateFolder("save");
    CreateFolder(profileFolder.CStr());
    CreateFolder(current.CStr());
    if (!TakeLevelStates(type)) Warning("Can not copy the level states of '%s'", folder.CStr());
  }

  // A numbered save of the first level keeps no level state: the hero there stays the one
  // that plays and takes the save's character.
  CreatureObj* kept = type == 1 ? GetMainCharacter() : nullptr;
  if (kept) {
    for (int i = kept->children.GetCapacity() - 1; i >= 0; --i) {
      SmartPtr<WorldElemGridBase>* child = kept->children.GetSlot(i);
      if (child && child->Get()) world.DelObj(child->Get()->objectId, true);
    }
    if (kept->objectId >= 0 && world.IsObj(kept->objectId)) world.RemoveObj(kept->objectId, true);
    kept->objectId = -1;
    kept->x = kept->y = 9e9f;
  }
  loadingSavedGame = true;
  loadingCharacter = type == 1;
  CreatureObj* entered = nullptr;
  try {
    entered = ChangeLevel(level.CStr(), folder, false, 0, String(), false, false, true);
  } catch (...) {
    loadingSavedGame = loadingCharacter = false;
    throw;
  }
  loadingSavedGame = loadingCharacter = false;
  auto* hero = dynamic_cast<CreatureObj_KX*>(kept ? kept : entered ? entered : GetMainCharacter());
  if (hero) {
    SetMainCharacter(hero);
    ReadCharacterSv(character, hero);
  }
  character.Close();
  game.Close();

  if (keepPosition && previous && hero) {
    hero->x = oldX, hero->y = oldY, hero->z = oldZ, hero->angle = oldAngle;
  }
  return 1;
}
