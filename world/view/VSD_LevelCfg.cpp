// The floor and wall configuration files that a level file names: several files of one kind
// read as one configuration, entries named by their "desc" key.

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "core/FilePlace.h"
#include "core/NumericCast.h"
#include "platform/fs/PathResolver.h"
#include "world/view/VSD_Viewer.h"

namespace {
// Numbers are read as doubles and truncated toward zero; a key that is missing leaves the
// value as it was.
template <class T>
void ReadNumber(ConfigFileReader& reader, const char* key, T& value, int entry) {
  double number;
  if (reader.GetDouble(key, number, entry) != 0) return;
  int truncated = TruncateToInt(number);
  if constexpr (sizeof(T) == 2) {
    value = T(truncated < -32768 ? -32768 : (truncated > 32767 ? 32767 : truncated));
  } else {
    value = T(truncated);
  }
}

// A yes/no key: any non-zero number is 1; a truncated one first drops its fraction.
void ReadFlag(ConfigFileReader& reader, const char* key, int32_t& value, int entry, bool truncated = false) {
  double number;
  if (reader.GetDouble(key, number, entry) != 0) return;
  value = (truncated ? TruncateToInt(number) != 0 : number != 0.0) ? 1 : 0;
}

// A word value, quoted or not (type=FileMesh as well as type="FileMesh").
bool ReadWord(ConfigFileReader& reader, const char* key, String& word, int entry) {
  if (reader.GetString(key, word, entry) == 0) return true;
  int line = reader.FindKeyLine(entry, key);
  if (line < 0) return false;
  int pos = reader.FindKeyOnLine(line, key);
  const char* text = reader.GetText() + reader.GetLineStart(line);
  const int length = reader.GetLineLength(line);
  pos += int(std::strlen(key));
  while (pos < length && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '=')) ++pos;
  int end = pos;
  while (end < length && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_')) ++end;
  word = String(std::string(text + pos, size_t(end - pos)).c_str());
  return true;
}

// The files of a list as a message names them before its text ("file:'a.cfg, b.cfg': "), or
// nothing for an empty list.
std::string ListPlace(const FileList& files) {
  std::string names;
  for (int n = 0; n < files.GetCount(); ++n) names += (n ? ", " : "") + std::string(files.GetAt(n)->name.CStr());
  return names.empty() ? names : std::string(FilePlace(names.c_str()).CStr()) + ": ";
}

// Copies at most size - 1 characters and the terminator.
void CopyName(char* destination, size_t size, const String& source) {
  std::strncpy(destination, source.CStr(), size - 1);
  destination[size - 1] = 0;
}
// Counts the faults of a configuration's entries and keeps the first, with the file and line
// of the entry's key that is wrong.
struct FirstFault {
  explicit FirstFault(ConfigFileReader& reader) : reader(reader) {}
  template <class... Args>
  void operator()(int entry, const char* key, const char* format, Args... args) {
    if (count++ != 0) return;
    char text[VSD_Viewer::kCfgErrorSize];
    std::snprintf(text, sizeof text, format, args...);
    first = std::string(reader.PlaceOf(entry, key).CStr()) + ": " + text;
  }
  ConfigFileReader& reader;
  int count = 0;
  std::string first;
};
}  // namespace

bool VSD_Viewer::LoadCfgFiles(ConfigFileReader& reader, const FileList& files) {
  reader.SetIndexKey("desc");
  const int count = files.GetCount();
  try {
    for (int n = 0; n < count; ++n) {
      const char* name = files.GetAt(n)->name.CStr();
      if (!platform::PathExists(name)) {
        SetCfgError("Can not open file '%s'", name);
        return false;
      }
      const bool last = n == count - 1;
      int result = n == 0 ? reader.Open(name, last) : reader.Append(name, last);
      if (result != 0) {
        SetCfgError("%s", reader.GetErrorText());
        return false;
      }
    }
  } catch (const ErrorMsg& error) {
    // A brace that does not balance: the reader's own message.
    SetCfgError("%s", error.message);
    return false;
  }
  return true;
}

int16_t VSD_Viewer::ReadFloorCfg(std::vector<VSD_FloorCfg>& table, const FileList& files) {
  ConfigFileReader reader;
  if (!LoadCfgFiles(reader, files)) return 0;
  const int entries = reader.GetEntryCount();
  if (entries <= 0) {
    SetCfgError("%sNo entry found", ListPlace(files).c_str());
    return 0;
  }
  if (entries >= 32767) {
    SetCfgError("%s: Too many entries: %i", reader.PlaceOf(32767).CStr(), entries);
    return 0;
  }
  const int records = entries + 1;
  std::vector<VSD_FloorCfg> fresh(static_cast<size_t>(records));
  // The built-in black floor that parcel texture 0 selects.
  VSD_FloorCfg& dummy = fresh[0];
  dummy.desc = "Dummy-floor";
  dummy.overlap = 0;
  dummy.work = -1;

  int16_t defaultSubX = 1, defaultSubY = 1;
  ReadNumber(reader, "def_subX", defaultSubX, -1);
  ReadNumber(reader, "def_subY", defaultSubY, -1);
  FirstFault fault(reader);
  for (int e = 0; e < entries; ++e) {
    VSD_FloorCfg& record = fresh[size_t(e) + 1];
    if (reader.GetString("desc", record.desc, e) != 0)
      fault(e, "desc", "No 'desc' entry in vsd texture file (entry %i/%i)", e + 1, records);
    if (reader.GetString("file", record.file, e) != 0)
      fault(e, "file", "No 'file' entry in texture '%s'", record.desc.CStr());
    reader.GetString("nmap", record.normalMap, e);
    reader.GetString("specmap", record.specularMap, e);
    reader.GetFloat("heightScale", record.heightScale, e);
    reader.GetFloat("specularPower", record.specularPower, e);
    float level[3];
    if (reader.GetFloat3("specularLevel", level[0], level[1], level[2], e) == 0)
      std::copy(std::begin(level), std::end(level), record.specularLevel);
    record.subX = defaultSubX;
    record.subY = defaultSubY;
    ReadNumber(reader, "subX", record.subX, e);
    ReadNumber(reader, "subY", record.subY, e);
    ReadFlag(reader, "tileable", record.tileable, e);
    ReadNumber(reader, "overlap", record.overlap, e);
    ReadNumber(reader, "PassiveOverlap", record.passiveOverlap, e);
    ReadNumber(reader, "material", record.material, e);
  }
  if (fault.count > 0) SetCfgError("%i errors: %s", fault.count, fault.first.c_str());
  table.swap(fresh);
  return int16_t(fault.count > 0 ? -records : records);
}

int16_t VSD_Viewer::ReadWallCfg(ConfigFileReader& reader, std::vector<VSD_WallCfg>& table, const FileList& files) {
  if (!LoadCfgFiles(reader, files)) return 0;
  const int entries = reader.GetEntryCount();
  if (entries <= 0) {
    SetCfgError("%sNo entry found", ListPlace(files).c_str());
    return 0;
  }
  if (entries > 32767) {
    SetCfgError("%s: Too many entries: %i", reader.PlaceOf(32767).CStr(), entries);
    return 0;
  }
  std::vector<VSD_WallCfg> fresh(static_cast<size_t>(entries));
  float defaultHeight = 150.0f;
  int32_t defaultSizeU = 256;
  reader.GetFloat("def_h1", defaultHeight, -1);
  ReadNumber(reader, "def_SizeU", defaultSizeU, -1);
  FirstFault fault(reader);
  for (int e = 0; e < entries; ++e) {
    VSD_WallCfg& record = fresh[size_t(e)];
    record.number = int16_t(e);
    String text;
    if (reader.GetString("desc", text, e) != 0)
      fault(e, "desc", "No 'desc' entry in vsd wall file (entry %i/%i)", e, entries);
    CopyName(record.desc, sizeof record.desc, text);
    double number;
    if (reader.GetDouble("typ", number, e) == 0) {
      record.meshType = int16_t(TruncateToInt(number));
    } else if (ReadWord(reader, "type", text, e)) {
      record.meshType = int16_t(GetWallMeshType(text.CStr()));
    } else {
      fault(e, "type", "No 'type' entry in wall '%s'", record.desc);
    }
    if (reader.GetString("file", text, e) == 0) CopyName(record.file, sizeof record.file, text);
    if (reader.GetString("fileBack", text, e) == 0) CopyName(record.fileBack, sizeof record.fileBack, text);
    if (record.meshType == 1) {
      if (reader.GetString("nmap", text, e) == 0) CopyName(record.normalMap, sizeof record.normalMap, text);
      record.sizeU = defaultSizeU;
      ReadNumber(reader, "sizeU", record.sizeU, e);
    }
    record.height1 = defaultHeight;
    reader.GetFloat("Height1", record.height1, e);
    record.height2 = record.height1;
    reader.GetFloat("Height2", record.height2, e);
    reader.GetFloat("scale", record.scale, e);
    ReadFlag(reader, "TwoSided", record.twoSided, e, true);
    ReadFlag(reader, "lightsemiperm", record.lightSemiPermeable, e);
    ReadFlag(reader, "solid", record.solid, e);
    reader.GetFloat("opacity", record.opacity, e);
    reader.GetString("objID", record.objID, e);
    reader.GetString("EditName", record.editName, e);
    ReadNumber(reader, "door", record.door, e);
    ReadNumber(reader, "UseSide", record.useSide, e);
    ReadNumber(reader, "NeedKey", record.needKey, e);
    record.textStart = reader.GetEntryTextStart(e);
    record.textLength = reader.GetEntryTextLength(e);
    float dimension[2];
    if (reader.GetFloat2("dimensionXZ", dimension[0], dimension[1], e) == 0) {
      record.dimensionXZ[0] = dimension[0];
      record.dimensionXZ[1] = dimension[1];
    }
    int32_t localCoords = 0;
    ReadNumber(reader, "LocalCoords", localCoords, e);
    record.localCoords = int16_t(localCoords);
  }
  if (fault.count > 0) SetCfgError("%i errors: %s", fault.count, fault.first.c_str());
  table.swap(fresh);
  return int16_t(fault.count > 0 ? -entries : entries);
}
