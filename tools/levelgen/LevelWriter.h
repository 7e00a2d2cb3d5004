#pragma once
// The level writer: turns a readable text description of a level into a level file ("VSD"),
// in the current version 0x109 or any older one the game reads. The game itself never writes
// level files; this is the tool that makes the demo levels at build time and the test
// files of the reader.
//
// The description, one statement a line, ";" starts a comment:
//
//   version 0x109              file version, 0x100 .. 0x109 (default 0x109)
//   compression 2              block compressor of versions 0x107 and later (default 2, LZMA)
//   size 24 16                 tiles along x and y
//   tile 100 100               world units per tile along x and y
//   active 0 0 23 15           active floor rectangle in tiles (versions 0x108 and later)
//   floorcfg "levels\v\floor.cfg"    a floor, object or wall configuration file; repeatable
//   objectcfg "levels\v\objects.cfg"  (versions before 0x106 keep the first of each kind)
//   wallcfg "levels\v\walls.cfg"
//   texture "grass"            the next texture table entry (entry 0 is the black floor)
//   fill grass                 every parcel: a texture (table name or number)
//   parcels x1 y1 x2 y2 stone [flags [subX subY]]   a rectangle of parcels, inclusive
//   parcel x y stone [flags [subX subY]]
//   height 2.5                 every vertex height
//   hill cx cy radius peak     adds a smooth bump (vertex units) to the heights
//   vertex x y 12              one vertex height
//   object "Well" x y [angle [glow]] ["text"]        an object (name or entry number)
//   wall "House wall" x1 y1 x2 y2 [u1 u2] ["text"]   a wall (name or entry number)
//
// Names of textures, objects and walls go into the file's name tables (versions 0x105 and
// later); a number is written as it is. In quoted texts \n is a line break, \" a quote and
// \\ a backslash; any other backslash stands for itself, as in Windows paths.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace levelgen {

struct ParcelSpec {
  int16_t texture = -1;
  uint16_t flags = 0;
  uint8_t subX = 0, subY = 0;
};

struct ObjectSpec {
  int16_t index = 0;
  int16_t x = 0, y = 0, angle = 0;
  std::string text;
  float glow = 0.0f;
};

struct WallSpec {
  int16_t index = 0;
  int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  float u1 = 0.0f, u2 = 1.0f;
  std::string text;
};

// Everything one level file holds, in the form the writer lays it out.
struct LevelDescription {
  uint16_t version = 0x109;
  int32_t compression = 2;
  int16_t W = 0, H = 0, tileX = 0, tileY = 0;
  bool hasActive = false;
  int32_t active[4] = {};
  std::vector<std::string> floorFiles, objectFiles, wallFiles;
  std::vector<std::string> textures;  // the texture table; entry 0 is never looked up
  std::vector<std::string> objectNames, wallNames;
  std::vector<ParcelSpec> parcels;  // W * H
  std::vector<float> heights;       // (W + 1) * (H + 1)
  std::vector<ObjectSpec> objects;
  std::vector<WallSpec> walls;
  uint32_t endId = 0x12345678;
};

struct LevelError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Reads a description; a statement it cannot use is a LevelError naming its line.
LevelDescription ParseLevelDescription(const std::string& text);
// Lays the level out as a level file of its version.
std::vector<uint8_t> WriteLevelFile(const LevelDescription& level);

}  // namespace levelgen
