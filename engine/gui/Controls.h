#pragma once
// The player's controls: the game's actions, each bound to up to two keys or mouse buttons,
// held by the one global Controls object. The controls files hold one key per action whose
// value is one key name or two separated by a space (first and second binding); the key
// names are those of the key-name table. A binding's display name comes from the localised
// key-names file.

#include <cstdint>

#include "core/ConfigFileReader.h"
#include "core/Error.h"
#include "core/String.h"

// A binding: kind 0 none (code 0), 1 a keyboard key by its DirectInput code, 2 a mouse
// button by its index.
struct KeyCode {
  int32_t kind = 0;
  int32_t code = 0;

  bool operator==(const KeyCode& other) const { return kind == other.kind && code == other.code; }
  bool operator!=(const KeyCode& other) const { return !(*this == other); }
};

// One action's two bindings and the group mask that decides which other actions give up a
// key the action takes.
struct ActionKeys {
  KeyCode first;
  KeyCode second;
  uint16_t mask = 0xFFFF;
};

// The actions in table order.
enum ControlAction {
  kActionUp, kActionDown, kActionLeft, kActionRight, kActionDodge, kActionAttackSwitch, kActionAttack1,
  kActionAttack2, kActionCamRotate, kActionUnnamed, kActionHealthQuickUse, kActionManaQuickUse,
  kActionHighLight, kActionCamUp, kActionCamDown, kActionCamRaise, kActionCamLower, kActionCamCenter,
  kActionScreenShot, kActionCharSheet, kActionSkillTree, kActionOptions, kActionQuestLog, kActionInventory,
  kActionHelp, kActionToggleMap,
  kActionSkill1, kActionSkill0 = kActionSkill1 + 9,
  kActionSkillDirect1, kActionSkillDirect5 = kActionSkillDirect1 + 4,
  kActionTogglePause,
  kActionCount
};

// The first twelve actions.
class KeyboardTable {
 public:
  static constexpr int kBaseCount = 12;

 protected:
  ActionKeys m_BaseKeys[kBaseCount];
};

// The actions added to the first twelve.
class KeyboardTableEx : public KeyboardTable {
 protected:
  ActionKeys m_MoreKeys[kActionCount - kBaseCount];
};

class Controls : public KeyboardTableEx, public ErrorClass {
 public:
  using GuiTextLookup = wString (*)(const char* section, const char* key);

  Controls();

  // The name of the first key-name entry with the binding's kind and code; false and an
  // empty name when there is none. (0, 0) gives the empty name.
  static bool GetKeyName(const KeyCode& binding, String& out);
  // The binding of the first entry with that name (case-sensitive; an empty name finds no
  // binding); false and out unchanged when no entry has it.
  static bool GetKeyCode(const char* name, KeyCode& out);
  // The action's name in the controls files; null for the action without a name.
  static const char* GetActionName(int action);
  // The action of that name in the controls files (case-sensitive), -1 when none.
  static int FindAction(const char* name);

  // Reads one action's value from the reader; a name the table lacks, or a value that is not
  // quoted, is warned about and leaves the bindings as they were. True when every name was
  // found.
  bool ParseKeyEntry(ConfigFileReader& reader, const char* action, ActionKeys& record);
  // Sets the action's value in the reader from its bindings; a line of the action whose value
  // is not quoted is written anew. False when the value could not be set.
  bool WriteKeyEntry(const ActionKeys& record, ConfigFileReader& reader, const char* action);
  // Reads every named action from the file, which later saves go to; true when the file
  // could not be read (the table is then unchanged).
  bool LoadActionKeys(const char* fileName);
  // Writes every named action into the file last loaded, keeping its other content (a file
  // that cannot be read is written anew); true when no file was named or writing failed.
  bool SaveActionKeys();
  // The binding's localised name; "keys"/"keyNone" of the GUI texts for no binding.
  wString GetKeyDisplayName(const KeyCode& binding);

  ActionKeys& GetAction(int action);
  const ActionKeys& GetAction(int action) const { return const_cast<Controls*>(this)->GetAction(action); }
  const char* GetFileName() const { return m_FileName.CStr(); }
  // The key-names file that display names are looked up in (the game loads it), and
  // whether its texts are UTF-8.
  ConfigFileReader& GetKeyNames() { return m_KeyNames; }
  void SetKeyNamesUtf8(bool utf8) { m_KeyNamesUtf8 = utf8; }
  void SetGuiTextLookup(GuiTextLookup lookup) { m_GuiText = lookup; }
  // Every binding back to none.
  void ClearBindings();

 private:
  String m_FileName;
  ConfigFileReader m_KeyNames;
  bool m_KeyNamesUtf8 = false;
  GuiTextLookup m_GuiText = nullptr;
};

// The one key-binding object of the program.
extern Controls g_Controls;
