// The identity record of a character: its folder name and player.sv, written and read.

#include "game/rules/PlayerSaveID.h"

#include "core/Error.h"
#include "core/File.h"
#include "core/FileSystem.h"
#include "core/Random.h"
#include "game/control/GameCtrl.h"

String CharacterFolderName(const wString& name, int32_t id) {
  String suffix;
  suffix.Format("_%X", static_cast<unsigned>(static_cast<uint32_t>(id)));
  return EncodeFolderName(name) + suffix;
}

void SetPlayerSaveFolder(PlayerSaveID& identity, bool multiplayer) {
  identity.folder = String(multiplayer ? "saveMP\\" : "save\\") + CharacterFolderName(identity.name, identity.id) + "\\";
}

bool WritePlayerSv(const String& path, const PlayerSaveID& identity, bool multiplayer) {
  File file;
  if (!file.CreateReplacing(path, false)) return false;
  bool written = false;
  try {
    written = file.WriteVersion(kPlayerSvVersion) && file.Write(static_cast<uint8_t>(multiplayer ? 1 : 0)) &&
              file.WriteString(identity.name) && file.Write(identity.id) && file.WriteString(identity.className) &&
              file.Write(kPlayerSvEndMark);
  } catch (const ErrorMsg&) {
    written = false;
  }
  if (!written) return false;  // the unfinished temporary file is dropped with the File
  return file.Close();
}

namespace {

// Reads a length-prefixed string of at most maxLength units of unitBytes each, refusing a
// length that is negative, too long or longer than the bytes left.
template <class Text>
bool ReadBoundedString(File& file, int32_t size, int32_t maxLength, int32_t unitBytes, Text& text) {
  if (size - file.GetPosition() < 4) return false;
  const int32_t start = file.GetPosition();
  int32_t length = 0;
  if (!file.Read(length)) return false;
  if (length < 0 || length > maxLength) return false;
  if (int64_t(length) * unitBytes > int64_t(size) - file.GetPosition()) return false;
  return file.Seek(start) && file.ReadString(text);
}

}  // namespace

PlayerSvStatus ReadPlayerSv(const String& path, bool multiplayer, PlayerSaveID& identity) {
  File file;
  PlayerSvStatus status = PlayerSvStatus::kCorrupt;
  // The entry that could not be read, for the warning.
  const char* entry = "the version";
  try {
    // Opening reads a compressed file's header too; a damaged one is a corrupt file.
    if (!file.Open(path, true, File::kDiskAccess, false)) return PlayerSvStatus::kMissing;
    const int32_t size = file.GetSize();
    uint16_t version = 0;
    uint8_t kind = 0;
    PlayerSaveID read;
    if (size >= 3 && file.Read(version)) {
      entry = "the multiplayer byte";
      if (version > kPlayerSvVersion) {
        status = PlayerSvStatus::kNewer;
      } else if (file.Read(kind) && kind <= 1) {
        if ((kind == 1) != multiplayer) {
          status = PlayerSvStatus::kOtherKind;
        } else {
          read.fileTime = file.GetModificationTime();
          entry = "the name";
          bool ok = ReadBoundedString(file, size, kMaxCharacterNameLength, 2, read.name);
          // A zero unit would end the name early and let two names share one folder.
          for (int i = 0; ok && i < read.name.GetLength(); ++i) ok = read.name.CStr()[i] != 0;
          if (ok) entry = "the id";
          ok = ok && size - file.GetPosition() >= 4 && file.Read(read.id);
          if (ok) entry = "the class name";
          ok = ok && ReadBoundedString(file, size, kMaxCharacterClassNameLength, 1, read.className);
          ok = ok && !read.className.IsEmpty();
          // Older files end after the class name; a file that goes on holds the end mark and
          // nothing after it.
          if (ok && file.GetPosition() < size) {
            entry = "the end mark";
            uint16_t mark = 0;
            ok = size - file.GetPosition() == 2 && file.Read(mark) && mark == kPlayerSvEndMark;
          }
          if (ok) {
            identity = read;
            status = PlayerSvStatus::kRead;
          }
        }
      }
    }
  } catch (const ErrorMsg&) {
    status = PlayerSvStatus::kCorrupt;
  }
  file.Close();
  if (status == PlayerSvStatus::kCorrupt) ErrorClassSimple().Warning("Corrupt file: %s (%s)", path.CStr(), entry);
  return status;
}

PlayerSaveID MakeCharacterEntry(wString name, const String& className, bool multiplayer, int32_t id) {
  PlayerSaveID entry;
  if (name.GetLength() > kMaxCharacterNameLength) name.SetLength(kMaxCharacterNameLength);
  entry.name = name;
  entry.className = className;
  // A given id is used in the first draw only; later draws come from the program's generator.
  bool found = false;
  for (int draw = 0; draw < kMaxCharacterIdDraws && !found; ++draw) {
    entry.id = (draw == 0 && id != 0) ? id : static_cast<int32_t>(RandomUInt32());
    SetPlayerSaveFolder(entry, multiplayer);
    found = !IsFolder(entry.folder.CStr());
  }
  if (!found) {
    ErrorClassSimple().Warning("No free folder for character %s", entry.folder.CStr());
    entry.folder = "";
    return entry;
  }
  CreateFolder(multiplayer ? "saveMP" : "save");
  CreateFolder(entry.folder.CStr());
  WritePlayerSv(entry.folder + "player.sv", entry, multiplayer);
  return entry;
}

CharacterNameCheck CheckCharacterName(const wString& name) {
  const int length = name.GetLength();
  if (length > kMaxCharacterNameLength) return CharacterNameCheck::kTooLong;
  bool blank = true;
  for (int i = 0; i < length; ++i) {
    const char16_t c = name.CStr()[i];
    if (c < 0x20 || c == 0x7F) return CharacterNameCheck::kBadCharacter;
    for (char16_t bad : u"\\/:*?\"<>|")
      if (bad != 0 && c == bad) return CharacterNameCheck::kBadCharacter;
    if (c != u' ') blank = false;
  }
  return blank ? CharacterNameCheck::kEmpty : CharacterNameCheck::kValid;
}
