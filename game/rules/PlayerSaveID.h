#pragma once
// A character's identity and its folder. Every hero the player creates has a folder of its
// own, below "save\" (single player) or "saveMP\" (multiplayer), named from the hero's name and
// a number; the folder holds player.sv, the identity record, beside the hero's savegames.
//
// player.sv, little-endian: u16 version (276), byte multiplayer (1 or 0), the name as a wide
// string, i32 id, the class name as a string, u16 end mark 0x1234. A player.sv comes from the
// disk and is not trusted: its strings are bounded and it is refused whole when it is short.

#include <cstdint>

#include "core/DynaMem.h"
#include "core/String.h"

struct PlayerSaveID {
  // The player's name for the character.
  wString name;
  // Tells characters of the same name apart; part of the folder name.
  int32_t id = 0;
  // The character folder below the base folder, with a trailing backslash.
  String folder;
  // The world-object entry the hero's creature is made from.
  String className;
  // Modification time of player.sv in seconds, -1 without one; set only by the list reader.
  int32_t fileTime = -1;
};

// The format version that player.sv is written with; newer files are not read.
constexpr uint16_t kPlayerSvVersion = 276;
constexpr uint16_t kPlayerSvEndMark = 0x1234;
// The longest name a character may have, in UTF-16 units. Each unit becomes at most two
// characters of the folder name, so the folder name ("_" and eight hex digits added) stays
// below the 255 bytes that file systems allow for one name.
constexpr int32_t kMaxCharacterNameLength = 120;
// The longest class name player.sv may hold, in bytes.
constexpr int32_t kMaxCharacterClassNameLength = 255;
// A new character's id is drawn again while its folder exists, at most this often.
constexpr int kMaxCharacterIdDraws = 1000;

// The folder name of a character without the kind's folder: the name's folder-safe form
// (letters, digits, blank, '-' and '_' kept, every other unit two letters or digits), then
// "_" and the id in upper-case hexadecimal. The name can hold no '.', slash, colon or other
// separator, and the "_" suffix keeps it from being empty or a reserved device name.
String CharacterFolderName(const wString& name, int32_t id);
// Whether a typed name can be a character's: not empty, not only blanks, at most
// kMaxCharacterNameLength units, and no control character or character that a path gives a
// meaning to (the separators \ / : and * ? " < > |), so the name reads the same as the folder.
enum class CharacterNameCheck { kValid, kEmpty, kTooLong, kBadCharacter };
CharacterNameCheck CheckCharacterName(const wString& name);
// Sets the identity's folder: "saveMP\" or "save\", then CharacterFolderName, then "\".
void SetPlayerSaveFolder(PlayerSaveID& identity, bool multiplayer);

// Writes player.sv of the identity to path, replacing an older file only when the new one is
// complete. False (and no file) when it cannot be written.
bool WritePlayerSv(const String& path, const PlayerSaveID& identity, bool multiplayer);

enum class PlayerSvStatus {
  kRead,       // the identity was read
  kMissing,    // the file cannot be opened
  kNewer,      // its version is above kPlayerSvVersion
  kOtherKind,  // a multiplayer file where a single-player one was asked for, or the reverse
  kCorrupt,    // short, a string out of bounds, a bad kind byte or end mark, or bytes after it
};
// Reads the identity of player.sv at path (its folder is not set). A corrupt file is warned
// about as "Corrupt file: %s (%s)" with the entry that could not be read; the other refusals
// are silent. The end mark may be missing (older files); a wrong one, or bytes after it, are
// damage.
PlayerSvStatus ReadPlayerSv(const String& path, bool multiplayer, PlayerSaveID& identity);

// Makes the folder and player.sv of a new character (without making it current). The name is
// cut to kMaxCharacterNameLength. id 0 asks for a random one; a given id is tried first, and a
// new id is drawn while a folder of that name and id exists, so an existing character is never
// overwritten. When no free folder is found the result's folder is empty and nothing is
// written.
PlayerSaveID MakeCharacterEntry(wString name, const String& className, bool multiplayer, int32_t id);
