#include "engine/gui/Controls.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/ConfigFileReader.h"
#include "core/KeyNames.h"
#include "core/Log.h"
#include "core/Utf8.h"
#include "platform/fs/PathResolver.h"

Controls g_Controls;

namespace {

// The names of the actions in table order; the ten skill slots are Skill1 to Skill9 and
// Skill0, the tenth slot's key.
const char* const kActionNames[kActionCount] = {
    "Up", "Down", "Left", "Right", "Dodge", "AttackSwitch", "Attack1", "Attack2", "CamRotate", nullptr,
    "HealthQuickUse", "ManaQuickUse", "HighLight", "CamUp", "CamDown", "CamRaise", "CamLower", "CamCenter",
    "ScreenShot", "CharSheet", "SkillTree", "Options", "QuestLog", "Inventory", "Help", "ToggleMap",
    "Skill1", "Skill2", "Skill3", "Skill4", "Skill5", "Skill6", "Skill7", "Skill8", "Skill9", "Skill0",
    "SkillDirect1", "SkillDirect2", "SkillDirect3", "SkillDirect4", "SkillDirect5", "TogglePause",
};

}  // namespace

Controls::Controls() = default;

bool Controls::GetKeyName(const KeyCode& binding, String& out) {
  const KeyNameEntry* entry = FindKeyByCode(binding.kind, binding.code);
  if (!entry) {
    out = "";
    return false;
  }
  out = entry->name;
  return true;
}

bool Controls::GetKeyCode(const char* name, KeyCode& out) {
  const KeyNameEntry* entry = FindKeyByName(name ? name : "");
  if (!entry) return false;
  out.kind = entry->device;
  out.code = entry->code;
  return true;
}

const char* Controls::GetActionName(int action) {
  return action >= 0 && action < kActionCount ? kActionNames[action] : nullptr;
}

int Controls::FindAction(const char* name) {
  if (!name) return -1;
  for (int i = 0; i < kActionCount; ++i)
    if (kActionNames[i] && std::strcmp(kActionNames[i], name) == 0) return i;
  return -1;
}

ActionKeys& Controls::GetAction(int action) {
  if (action < 0 || action >= kActionCount) action = kActionUnnamed;
  return action < kBaseCount ? m_BaseKeys[action] : m_MoreKeys[action - kBaseCount];
}

void Controls::ClearBindings() {
  for (int i = 0; i < kActionCount; ++i) GetAction(i).first = GetAction(i).second = KeyCode{};
}

bool Controls::ParseKeyEntry(ConfigFileReader& reader, const char* action, ActionKeys& record) {
  String value;
  const int read = reader.GetString(action, value);
  if (read == 9) {
    // The line names the action but its value is not quoted (Up=W Up): nothing of it is read.
    Warning("Invalid keyboard code entry '%s' in file '%s'", action, reader.GetFileName());
    return false;
  }
  if (read != 0) value = "";
  const std::string text = value.CStr();
  const size_t space = text.find(' ');
  bool valid;
  if (!text.empty() && space != std::string::npos) {
    const bool first = GetKeyCode(text.substr(0, space).c_str(), record.first);
    const bool second = GetKeyCode(text.substr(space + 1).c_str(), record.second);
    valid = first && second;
  } else {
    valid = GetKeyCode(text.c_str(), record.first);
  }
  if (!valid) Warning("Invalid keyboard code entry '%s' in file '%s'", action, reader.GetFileName());
  return valid;
}

bool Controls::WriteKeyEntry(const ActionKeys& record, ConfigFileReader& reader, const char* action) {
  String value, second;
  GetKeyName(record.first, value);
  if (GetKeyName(record.second, second) && !second.IsEmpty()) {
    std::string both = std::string(value.CStr()) + " " + second.CStr();
    value = both.c_str();
  }
  if (reader.SetString(action, value.CStr()) == 0) return true;
  // The action's line holds no quoted value to replace: the whole line is written anew.
  const int line = reader.FindKeyLine(-1, action);
  if (line < 0) return false;
  const int at = reader.FindKeyOnLine(line, action);
  if (at < 0) return false;
  const std::string replacement = std::string(action) + "=\"" + value.CStr() + "\"";
  return reader.ReplaceInLine(line, at, reader.GetLineLength(line) - at, replacement.c_str()) == 0;
}

bool Controls::LoadActionKeys(const char* fileName) {
  m_FileName = fileName ? fileName : "";
  ConfigFileReader reader;
  try {
    if (reader.Open(m_FileName.CStr()) != 0) return true;
  } catch (const ErrorMsg&) {
    return true;
  }
  for (int i = 0; i < kActionCount; ++i)
    if (kActionNames[i]) ParseKeyEntry(reader, kActionNames[i], GetAction(i));
  return false;
}

bool Controls::SaveActionKeys() {
  if (m_FileName.IsEmpty()) return true;
  ConfigFileReader reader;
  bool read = false;
  try {
    read = reader.Open(m_FileName.CStr()) == 0;
  } catch (const ErrorMsg&) {
  }
  if (!read) {
    // A file that is gone or unreadable is written anew from the table rather than losing
    // the player's bindings.
    Warning("Can not read '%s' - the key bindings are written to a new file", m_FileName.CStr());
    reader.Clear();
    reader.LoadFromMemory(0, "");
  }
  bool written = true;
  for (int i = 0; i < kActionCount; ++i)
    if (kActionNames[i] && !WriteKeyEntry(GetAction(i), reader, kActionNames[i])) written = false;
  if (!written) return true;
  // Written beside the file and renamed over it, so a failed write keeps the old bindings.
  const std::string path = m_FileName.CStr(), temporary = path + ".tmp";
  platform::RemoveFile(temporary);
  if (reader.Save(temporary.c_str()) == 0 && platform::ReplaceFile(temporary, path)) return false;
  platform::RemoveFile(temporary);
  return true;
}

wString Controls::GetKeyDisplayName(const KeyCode& binding) {
  String name;
  if (binding.kind != 0 && GetKeyName(binding, name)) {
    String text;
    if (m_KeyNames.GetString(name.CStr(), text) != 0) {
      WriteLog("Missing Text Entry \"%s\" in file \"%s\"", name.CStr(), m_KeyNames.GetFileName());
      return wString(name.CStr());
    }
    if (!m_KeyNamesUtf8) return wString(text.CStr());
    // An ill-formed sequence shows as a replacement character; the rest of the name stays.
    wString wide;
    Utf8ToWide(text.CStr(), wide);
    return wide;
  }
  return m_GuiText ? m_GuiText("keys", "keyNone") : wString();
}
