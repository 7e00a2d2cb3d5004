#include "core/KeyNames.h"

#include <cstring>

KeyNameEntry g_KeyNames[kKeyNameCount];

namespace {

struct KeyRow {
  const char* name;
  int32_t code;
};

// "ESC" has two rows; the full-stop key has none.
const KeyRow kKeyboardRows[] = {
    {"A", 30}, {"B", 48}, {"C", 46}, {"D", 32}, {"E", 18}, {"F", 33}, {"G", 34}, {"H", 35},
    {"I", 23}, {"J", 36}, {"K", 37}, {"L", 38}, {"M", 50}, {"N", 49}, {"O", 24}, {"P", 25},
    {"Q", 16}, {"R", 19}, {"S", 31}, {"T", 20}, {"U", 22}, {"V", 47}, {"W", 17}, {"X", 45},
    {"Y", 21}, {"Z", 44}, {"1", 2}, {"2", 3}, {"3", 4}, {"4", 5}, {"5", 6}, {"6", 7},
    {"7", 8}, {"8", 9}, {"9", 10}, {"0", 11}, {"NumPad1", 79}, {"NumPad2", 80},
    {"NumPad3", 81}, {"NumPad4", 75}, {"NumPad5", 76}, {"NumPad6", 77}, {"NumPad7", 71},
    {"NumPad8", 72}, {"NumPad9", 73}, {"NumPad0", 82}, {"NumPad,", 83}, {"NumPadEqu", 141},
    {"NumPadEnter", 156}, {"NumPad*", 55}, {"NumPad-", 74}, {"NumPad+", 78},
    {"NumPad%", 181}, {"NumPadLock", 69}, {"Pause", 197}, {"Scroll", 70}, {"Back", 14},
    {"Return", 28}, {"Space", 57}, {"Tab", 15}, {"Up", 200}, {"Down", 208}, {"Left", 203},
    {"Right", 205}, {"RShift", 54}, {"LShift", 42}, {"RControl", 157}, {"LControl", 29},
    {"RMenu", 184}, {"LMenu", 56}, {"Stop", 149}, {"F1", 59}, {"F2", 60}, {"F3", 61},
    {"F4", 62}, {"F5", 63}, {"F6", 64}, {"F7", 65}, {"F8", 66}, {"F9", 67}, {"F10", 68},
    {"F11", 87}, {"F12", 88}, {"Home", 199}, {"End", 207}, {"Insert", 210}, {"Delete", 211},
    {"Next", 209}, {"Prior", 201}, {"SysRQ", 183}, {"ESC", 1}, {"Semicolon", 39},
    {"Slash", 53}, {"BackSlash", 43}, {"Apostrophe", 40}, {"RBracket", 27}, {"LBracket", 26},
    {"ESC", 1}, {"OEM102", 86}, {"Equals", 13}, {"Minus", 12}, {"Comma", 51},
    {"Capital", 58}, {"Grave", 41},
};
constexpr int kKeyboardRowCount = int(sizeof kKeyboardRows / sizeof kKeyboardRows[0]);
constexpr int kMouseRowCount = 8;
static_assert(kKeyboardRowCount == 104);
static_assert(kKeyboardRowCount + kMouseRowCount + 1 + 3 == kKeyNameCount);

}  // namespace

void InitializeKeyNames() {
  int row = 0;
  for (const KeyRow& key : kKeyboardRows) g_KeyNames[row++] = {key.name, 1, key.code};
  for (int button = 0; button < kMouseRowCount; ++button) {
    String name;
    name.Format("Mouse%i", button);
    g_KeyNames[row++] = {name, 2, button};
  }
  // The end row and the spare rows stay empty.
  while (row < kKeyNameCount) g_KeyNames[row++] = {};
}

void ShutdownKeyNames() {
  for (KeyNameEntry& entry : g_KeyNames) entry = {};
}

const KeyNameEntry* FindKeyByName(const char* name) {
  for (const KeyNameEntry& entry : g_KeyNames)
    if (entry.name == name) return &entry;
  return nullptr;
}

const KeyNameEntry* FindKeyByCode(int32_t device, int32_t code) {
  for (const KeyNameEntry& entry : g_KeyNames)
    if (entry.device == device && entry.code == code) return &entry;
  return nullptr;
}
