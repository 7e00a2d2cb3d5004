// The level file reader. A level file comes from the game's data, a download or a mod, so
// every count, length, index and offset is checked against the bytes that are there before
// anything is allocated or indexed. The file is read whole into a record of its own first;
// only when all of it is sound does it replace the level view's members, so a faulty file
// leaves the level view as it was.

#include <bit>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "core/File.h"
#include "game/data/GameConstants.h"
#include "world/view/VSD_Viewer.h"

namespace {
// Thrown past the reading code once the error is reported, when errors do not end the load.
struct LoadFailed {};

// Tile sizes and the level's extent, in world units; objects and walls are placed with
// 16-bit coordinates, and the element grid has one cell per 512 units.
constexpr int32_t kMaxTileSize = 4096;
constexpr int64_t kMaxLevelExtent = 262144;
// Parcels, objects and walls name table entries by 16-bit indices, so no table can use more
// names; a file list is a handful of files. Objects and walls of one level stay far below
// the record limit.
constexpr uint32_t kMaxNameCount = 32768;
constexpr int32_t kMaxRecordCount = 1 << 20;

template <class T>
T LoadLittle(const uint8_t* bytes) {
  T value;
  std::memcpy(&value, bytes, sizeof value);
  if constexpr (std::endian::native != std::endian::little) {
    auto* raw = reinterpret_cast<uint8_t*>(&value);
    for (size_t i = 0; i < sizeof value / 2; ++i) std::swap(raw[i], raw[sizeof value - 1 - i]);
  }
  return value;
}

// What a level file holds, read before any of it goes into the level view.
struct LevelContents {
  uint16_t version = 0;
  int16_t W = 0, H = 0, tileSizeX = 0, tileSizeY = 0;
  int32_t wallCount = 0, objectCount = 0;
  uint32_t floorOffset = 0, wallOffset = 0, objectOffset = 0;
  int32_t rect[4] = {};
  FileList floorFiles, objectFiles, wallFiles;
  std::vector<String> textureNames, objectNames, wallNames;
  std::vector<VSD_Parcel> parcels;
  std::vector<float> heights;
  bool readHeights = false;
  std::vector<VSD_ObjectRecord> objects;
  std::vector<VSD_WallRecord> walls;
  std::unique_ptr<ConfigFileReader> wallReader;
  std::vector<VSD_WallCfg> wallCfg;
  int wallCfgCount = 0;

  // The whole level as its rectangle, for headers that hold none.
  void SetFullRect() {
    rect[0] = rect[1] = 0;
    rect[2] = W - 1;
    rect[3] = H - 1;
  }
};

// Where the header fields lie in one of the two header layouts (from 0x106 on, and before).
struct HeaderLayout {
  size_t w, h, tileSizeX, tileSizeY, wallCount, objectCount, floorOffset, wallOffset, objectOffset;
};
constexpr HeaderLayout kHeaderLayout{6, 8, 10, 12, 16, 20, 24, 28, 32};
constexpr HeaderLayout kOldHeaderLayout{16, 18, 20, 22, 24, 28, 684, 688, 692};

void ReadHeaderFields(LevelContents& level, const uint8_t* header, const HeaderLayout& at) {
  level.W = LoadLittle<int16_t>(header + at.w);
  level.H = LoadLittle<int16_t>(header + at.h);
  level.tileSizeX = LoadLittle<int16_t>(header + at.tileSizeX);
  level.tileSizeY = LoadLittle<int16_t>(header + at.tileSizeY);
  level.wallCount = LoadLittle<int32_t>(header + at.wallCount);
  level.objectCount = LoadLittle<int32_t>(header + at.objectCount);
  level.floorOffset = LoadLittle<uint32_t>(header + at.floorOffset);
  level.wallOffset = LoadLittle<uint32_t>(header + at.wallOffset);
  level.objectOffset = LoadLittle<uint32_t>(header + at.objectOffset);
}

// The reading side: the open file, its name for the messages, and the reports.
class LevelFileInput {
 public:
  LevelFileInput(VSD_Viewer& view, File& file, const char* name) : view(view), file(file), name(name) {}

  [[noreturn]] void Fail(const char* format, ...) BRASK_PRINTF(2, 3) {
    char message[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    view.Error("%s", message);
    throw LoadFailed{};
  }
  // The generic read failure, after the file class has said what went wrong.
  [[noreturn]] void FailRead() { Fail("Can not read from file %s", name); }

  int64_t Remaining() const { return int64_t(file.GetCurrentSize()) - int64_t(file.GetPosition()); }

  template <class T>
  T Get(const char* failure = nullptr) {
    T value{};
    if (!file.Read(value)) failure ? Fail("%s", failure) : FailRead();
    return value;
  }
  void GetBytes(void* destination, int64_t count, const char* failure = nullptr) {
    if (count < 0 || count > Remaining() || !file.Read(destination, int32_t(count))) failure ? Fail("%s", failure) : FailRead();
  }
  String GetString(const char* failure = nullptr) {
    String text;
    if (!file.ReadString(text)) failure ? Fail("%s", failure) : FailRead();
    return text;
  }
  void SeekSection(uint32_t offset) {
    if (int64_t(offset) > int64_t(file.GetCurrentSize()) || !file.Seek(int32_t(offset)))
      Fail("Invalid section offset in VSD file '%s'", name);
  }
  // A uint32 count of records of at least minBytes each, bounded by the bytes that remain.
  uint32_t GetCount(int64_t minBytes, const char* failure = nullptr) {
    uint32_t count = Get<uint32_t>(failure);
    if (int64_t(count) * minBytes > Remaining()) failure ? Fail("%s", failure) : FailRead();
    return count;
  }
  // A table of strings: a count and that many strings.
  std::vector<String> GetNameTable() {
    uint32_t count = GetCount(4);
    if (count > kMaxNameCount) FailRead();
    std::vector<String> names(count);
    for (String& text : names) text = GetString();
    return names;
  }
  // One name list of the header, inserted into list.
  void GetNameList(FileList& list) {
    for (const String& text : GetNameTable())
      if (!text.IsEmpty()) list.Insert(text.CStr());
  }
  // A compressed block that must decode to exactly expected bytes. The block's own plain
  // length is checked before it is decoded, so that no block makes the decoder fill more.
  std::vector<uint8_t> GetBlock(int64_t expected, const char* failure) {
    const int32_t start = file.GetPosition();
    uint32_t length = Get<uint32_t>(failure);
    if (length < 5 || int64_t(length) > Remaining()) Fail("%s", failure);
    const uint8_t* bytes = file.GetBuffer() + file.GetPosition();
    if (int64_t(LoadLittle<uint32_t>(bytes + 1)) != expected) Fail("%s", failure);
    file.Seek(start);
    uint8_t* decoded = nullptr;
    int32_t got = file.ReadCompressedBlock(&decoded);
    std::unique_ptr<uint8_t[]> owner(decoded);
    if (got < 0 || int64_t(got) != expected || (expected > 0 && !decoded)) Fail("%s", failure);
    return std::vector<uint8_t>(decoded, decoded + expected);
  }
  // count bytes of a section: a compressed block as above where the format compresses it,
  // else the plain bytes.
  std::vector<uint8_t> GetSectionBytes(int64_t count, bool compressed, const char* failure) {
    if (compressed) return GetBlock(count, failure);
    std::vector<uint8_t> bytes(static_cast<size_t>(count));
    GetBytes(bytes.data(), int64_t(bytes.size()));
    return bytes;
  }

  VSD_Viewer& view;
  File& file;
  const char* name;
};

// A fixed-size name of the old header: up to its first NUL, at most size - 1 characters.
String FixedName(const uint8_t* bytes, size_t size) {
  size_t length = 0;
  while (length + 1 < size && bytes[length] != 0) ++length;
  return String(std::string(reinterpret_cast<const char*>(bytes), length).c_str());
}
}  // namespace

int VSD_Viewer::LoadFile(int keepGeometry, int createWalls) {
  try {
    return ReadLevelFile(keepGeometry, createWalls);
  } catch (const LoadFailed&) {
    return 0;
  }
}

void VSD_Viewer::ReadString(File& file, FileList& list) {
  LevelFileInput input(*this, file, levelFileName.CStr());
  try {
    input.GetNameList(list);
  } catch (const LoadFailed&) {
    // Reported already; the names before the fault stay in the list.
  }
}

int VSD_Viewer::ReadLevelFile(int keepGeometry, int createWalls) {
  const char* name = levelFileName.CStr();
  // The messages of the format's faults that do not name the file get its name added.
  const std::string suffix = std::string(", file '") + name + "'";
  const std::string parcelFailure = "Error reading compressed parcel data" + suffix;
  const std::string heightFailure = "Error reading compressed height data" + suffix;
  const std::string wallFailure = "Can't read walls" + suffix;
  File file;
  file.SetThrowOnError(false);
  LevelFileInput in(*this, file, name);
  if (!file.Open(levelFileName, true, File::kDiskInMemory, true)) in.Fail("Can not open file: %s", name);
  LevelContents level;
  const bool uncompressed = file.GetCompression() == 0;

  // Prefix and header.
  uint8_t prefix[6];
  if (in.Remaining() < 6) in.Fail("Wrong file format, file '%s'", name);
  in.GetBytes(prefix, 6);
  if (std::memcmp(prefix, "VSD", 3) != 0) in.Fail("Wrong file format, file '%s'", name);
  level.version = LoadLittle<uint16_t>(prefix + 4);
  const uint16_t version = level.version;
  if (version > kMaxFileVersion) in.Fail("Wrong file version: %X, file '%s'", version, name);
  file.Seek(0);
  if (keepGeometry) {
    // Names already present are not added twice.
    level.floorFiles = floorCfgFiles;
    level.objectFiles = objectCfgFiles;
    level.wallFiles = wallCfgFiles;
  }
  if (version >= 0x106) {
    uint8_t header[36];
    in.GetBytes(header, sizeof header);
    ReadHeaderFields(level, header, kHeaderLayout);
    if (version >= 0x108) {
      for (int32_t& corner : level.rect) corner = in.Get<int32_t>();
    } else {
      level.SetFullRect();
    }
    in.GetNameList(level.floorFiles);
    in.GetNameList(level.objectFiles);
    if (gameConstants) level.objectFiles.InsertAll(gameConstants->objectCfgFiles);
    in.GetNameList(level.wallFiles);
    if (gameConstants) level.wallFiles.InsertAll(gameConstants->wallCfgFiles);
  } else {
    uint8_t header[700];
    in.GetBytes(header, sizeof header);
    ReadHeaderFields(level, header, kOldHeaderLayout);
    level.SetFullRect();
    const struct {
      size_t offset;
      FileList* list;
    } names[] = {{41, &level.floorFiles}, {169, &level.wallFiles}, {297, &level.objectFiles}};
    for (const auto& field : names) {
      String text = FixedName(header + field.offset, 128);
      if (!text.IsEmpty()) field.list->Insert(text.CStr());
    }
  }

  // Floor size, tile size and the active rectangle.
  const int32_t W = level.W, H = level.H;
  if (W == 32767 || H == 32767 || W > kMaxLevelTiles || H > kMaxLevelTiles) in.Fail("Map too large: %ix%i, file '%s'", W, H, name);
  if (W < 1 || H < 1) in.Fail("Invalid map size: %ix%i, file '%s'", W, H, name);
  if (level.tileSizeX < 1 || level.tileSizeY < 1 || level.tileSizeX > kMaxTileSize || level.tileSizeY > kMaxTileSize)
    in.Fail("Invalid tile size: %ix%i, file '%s'", level.tileSizeX, level.tileSizeY, name);
  const int64_t extentX = int64_t(W) * level.tileSizeX, extentY = int64_t(H) * level.tileSizeY;
  if (extentX > kMaxLevelExtent || extentY > kMaxLevelExtent) in.Fail("Map too large: %ix%i, file '%s'", W, H, name);
  int32_t* rect = level.rect;
  auto inside = [&](int32_t x, int32_t y) { return x >= 0 && x < W && y >= 0 && y < H; };
  if (!inside(rect[0], rect[1]) || !inside(rect[2], rect[3])) {
    Warning("Invalid acitve floor rectangle in VSD file '%s'", name);
    rect[0] = rect[1] = 0;
    rect[2] = W - 1;
    rect[3] = H - 1;
  }
  if (rect[0] > rect[2]) std::swap(rect[0], rect[2]);
  if (rect[1] > rect[3]) std::swap(rect[1], rect[3]);
  const bool wholeFloor = rect[0] == 0 && rect[1] == 0 && rect[2] == W - 1 && rect[3] == H - 1;

  // The same unchanged file keeps its geometry; one that no longer fits it is read whole.
  const size_t tiles = size_t(W) * size_t(H);
  const size_t vertices = size_t(W + 1) * size_t(H + 1);
  if (keepGeometry && (W != this->W || H != this->H || vertexHeights.size() != vertices)) keepGeometry = 0;

  // Floor section: texture table, parcels, heights.
  in.SeekSection(level.floorOffset);
  if (version >= 0x105) level.textureNames = in.GetNameTable();
  level.parcels.resize(tiles);
  if (version >= 0x104) {
    const std::vector<uint8_t> bytes = in.GetSectionBytes(int64_t(tiles) * 6, version >= 0x107, parcelFailure.c_str());
    for (size_t k = 0; k < tiles; ++k) {
      const uint8_t* p = bytes.data() + k * 6;
      level.parcels[k] = VSD_Parcel{LoadLittle<int16_t>(p), LoadLittle<uint16_t>(p + 2), p[4], p[5]};
    }
  } else {
    std::vector<uint8_t> bytes(tiles * 4);
    in.GetBytes(bytes.data(), int64_t(bytes.size()));
    for (size_t k = 0; k < tiles; ++k) {
      const uint8_t* p = bytes.data() + k * 4;
      level.parcels[k] = VSD_Parcel{LoadLittle<int16_t>(p), 0, p[2], p[3]};
    }
  }
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      if (x < rect[0] || x > rect[2] || y < rect[1] || y > rect[3]) level.parcels[size_t(x) + size_t(y) * size_t(W)].texture = -1;
  // With a texture table a parcel names one of its entries; without one, a floor
  // configuration entry, checked against the floor configuration when that is read.
  const int32_t textureCount = int32_t(level.textureNames.size());
  for (const VSD_Parcel& parcel : level.parcels)
    if (parcel.texture < -1 || (textureCount > 0 && parcel.texture >= textureCount))
      in.Fail("Invalid parcel texture ID in VSD file '%s'", name);
  if (!keepGeometry) {
    level.heights.assign(vertices, 0.0f);
    if (version >= 0x101) {
      const std::vector<uint8_t> bytes =
          in.GetSectionBytes(int64_t(vertices) * 4, version >= 0x107, heightFailure.c_str());
      for (size_t k = 0; k < vertices; ++k) {
        float h = LoadLittle<float>(bytes.data() + k * 4);
        // A height that is not a number would spread through every query of its tiles.
        level.heights[k] = std::isfinite(h) ? h : 0.0f;
      }
    }
  }

  // Wall configuration, read anew unless the geometry is kept.
  ConfigFileReader* walls = wallCfgReader.get();
  int wallCfgTotal = wallCfgCount;
  if (!keepGeometry) {
    level.wallReader = std::make_unique<ConfigFileReader>();
    level.wallReader->SetIndexKey("desc");
    int16_t result = ReadWallCfg(*level.wallReader, level.wallCfg, level.wallFiles);
    if (result <= 0) in.Fail("Error in wall cfg file:%s, file '%s'", cfgError, name);
    level.wallCfgCount = result;
    walls = level.wallReader.get();
    wallCfgTotal = result;
  }

  // Objects.
  if (level.objectCount < 0 || level.objectCount > kMaxRecordCount) in.FailRead();
  if (level.objectCount > 0) {
    in.SeekSection(level.objectOffset);
    if (version >= 0x105) level.objectNames = in.GetNameTable();
    const int64_t recordBytes = 8 + (version >= 0x103 ? 4 : 0) + (version >= 0x109 ? 4 : 0);
    if (int64_t(level.objectCount) * recordBytes > in.Remaining()) in.FailRead();
    level.objects.resize(size_t(level.objectCount));
    const int32_t nameCount = int32_t(level.objectNames.size());
    for (VSD_ObjectRecord& object : level.objects) {
      object.index = in.Get<int16_t>();
      object.x = in.Get<int16_t>();
      object.y = in.Get<int16_t>();
      object.angle = in.Get<int16_t>();
      if (version >= 0x103) object.cfgText = String(in.GetString().CStr());
      if (version >= 0x109) object.glowHeight = in.Get<float>();
      if (!std::isfinite(object.glowHeight)) object.glowHeight = 0.0f;
      // With a name table an object names one of its entries; without one, an object
      // configuration entry.
      if (object.index < 0 || (nameCount > 0 && object.index >= nameCount))
        in.Fail("Invalid object ID in VSD file '%s'", name);
    }
  }

  // Walls. The wall section is always read at its offset, so that its table and records are
  // never taken from the bytes where the objects ended.
  const bool keepWalls = createWalls && level.wallFiles.GetCount() > 0;
  in.SeekSection(level.wallOffset);
  if (version >= 0x105) level.wallNames = in.GetNameTable();
  std::vector<int> wallEntries;
  if (createWalls) {
    bool allFound = true;
    for (const String& wallName : level.wallNames) {
      int entry = walls->FindEntry(wallName.CStr());
      wallEntries.push_back(entry < 0 ? -1 : entry);
      if (entry < 0) allFound = false;
    }
    if (!allFound) Warning("Not all walls found in cfg");
  }
  if (level.wallCount < 0 || level.wallCount > kMaxRecordCount) in.Fail("%s", wallFailure.c_str());
  const int64_t wallBytes = version == 0x101 ? 10 : 20 + (version >= 0x103 ? 4 : 0);
  if (int64_t(level.wallCount) * wallBytes > in.Remaining()) in.Fail("%s", wallFailure.c_str());
  const int32_t wallTableCount = int32_t(level.wallNames.size());
  for (int32_t n = 0; n < level.wallCount; ++n) {
    VSD_WallRecord wall;
    wall.index = in.Get<int16_t>(wallFailure.c_str());
    wall.x1 = in.Get<int16_t>(wallFailure.c_str());
    wall.y1 = in.Get<int16_t>(wallFailure.c_str());
    wall.x2 = in.Get<int16_t>(wallFailure.c_str());
    wall.y2 = in.Get<int16_t>(wallFailure.c_str());
    if (version != 0x101) {
      in.Get<int16_t>(wallFailure.c_str());
      wall.u1 = in.Get<float>(wallFailure.c_str());
      wall.u2 = in.Get<float>(wallFailure.c_str());
      if (!std::isfinite(wall.u1)) wall.u1 = 0.0f;
      if (!std::isfinite(wall.u2)) wall.u2 = 1.0f;
      if (version >= 0x103) wall.cfgText = String(in.GetString(wallFailure.c_str()).CStr());
    }
    if (!keepWalls) continue;
    // The wall's configuration entry; an index that names none skips the wall.
    int entry = wall.index;
    if (wallTableCount > 0) {
      if (wall.index < 0 || wall.index >= wallTableCount) {
        Warning("Invalid wall ID in VSD file '%s'", name);
        continue;
      }
      entry = wallEntries[size_t(wall.index)];
      if (entry < 0) continue;
    } else if (entry < 0 || entry >= wallCfgTotal) {
      Warning("Invalid wall ID in VSD file '%s'", name);
      continue;
    }
    wall.index = int16_t(entry);
    if (!wholeFloor) {
      auto nearArea = [&](int32_t x, int32_t y) {
        return (rect[0] - 1) * level.tileSizeX <= x && x <= (rect[2] + 2) * level.tileSizeX &&
               (rect[1] - 1) * level.tileSizeY <= y && y <= (rect[3] + 2) * level.tileSizeY;
      };
      if (!nearArea(wall.x1, wall.y1) && !nearArea(wall.x2, wall.y2)) {
        // Outside the active area only walls that belong to a world object are kept.
        bool hasWorldId = false;
        if (!wall.cfgText.IsEmpty()) {
          ConfigFileReader own;
          own.SetThrowOnError(false);
          if (own.LoadFromMemory(wall.cfgText.GetLength(), wall.cfgText.CStr()) == 0) {
            walls->SetLinkedReader(&own);
            String worldId;
            hasWorldId = walls->GetString("worldID", worldId, entry) == 0 && !worldId.IsEmpty();
            walls->SetLinkedReader(nullptr);
          }
        }
        if (!hasWorldId) continue;
      }
    }
    level.walls.push_back(std::move(wall));
  }

  // End identifier: a wrong one is only reported.
  if (in.Remaining() < 4 || in.Get<uint32_t>() != kEndId) Warning("Invalid VSD file: wrong end ID");
  file.Close();

  // Everything that can fail is done before the level view changes: the new arrays are made
  // here and then swapped in.
  const int64_t cellsX = (extentX + 511) / 512, cellsY = (extentY + 511) / 512;
  std::vector<VSD_GridCell> cells(size_t(cellsX * cellsY));
  std::vector<uint8_t> cellFlags(size_t(cellsX * cellsY), 0);
  std::vector<float> centres;
  std::vector<VSD_Frame> frames, tileFrameArray;
  std::vector<VSD_FloorVertex> floorRecords;
  if (!keepGeometry) {
    centres.assign(vertices, 0.0f);
    frames.assign(vertices, VSD_Frame{});
    tileFrameArray.assign(vertices, VSD_Frame{});
    floorRecords.assign(vertices, VSD_FloorVertex{});
  }

  this->W = int16_t(W);
  this->H = int16_t(H);
  SetTileSize(level.tileSizeX, level.tileSizeY);
  activeX1 = rect[0];
  activeY1 = rect[1];
  activeX2 = rect[2];
  activeY2 = rect[3];
  floorCfgFiles = level.floorFiles;
  objectCfgFiles = level.objectFiles;
  wallCfgFiles = level.wallFiles;
  textureNames.swap(level.textureNames);
  objectNames.swap(level.objectNames);
  wallNames.swap(level.wallNames);
  textureNameCount = int32_t(textureNames.size());
  objectNameCount = int32_t(objectNames.size());
  wallNameCount = int32_t(wallNames.size());
  parcels.swap(level.parcels);
  if (!keepGeometry) {
    vertexHeights.swap(level.heights);
    tileCenterHeights.swap(centres);
    vertexFrames.swap(frames);
    tileFrames.swap(tileFrameArray);
    floorVertices.swap(floorRecords);
    CalcTileCenterHeights();
    wallCfgReader.swap(level.wallReader);
    wallCfg.swap(level.wallCfg);
    wallCfgCount = level.wallCfgCount;
  }
  objects.swap(level.objects);
  objectCount = int32_t(objects.size());
  wallRecords.swap(level.walls);
  cellsAcross = int32_t(cellsX);
  cellsDown = int32_t(cellsY);
  gridCells.swap(cells);
  cellActiveFlags.swap(cellFlags);
  levelFileUncompressed = uncompressed;
  return 1;
}
