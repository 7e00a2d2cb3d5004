// The level writer's description reader and file layout.

#include "tools/levelgen/LevelWriter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>

#include "core/Compress.h"

namespace levelgen {

// The file is little-endian; the writer lays values out as this machine holds them.
static_assert(std::endian::native == std::endian::little, "the level writer runs on little-endian machines");

namespace {

// --- description -------------------------------------------------------------------------

struct Token {
  std::string text;
  // Tells a name that looks like a number from a real number: "12" in quotes is looked up as text,
  // a bare 12 is an entry number.
  bool quoted = false;
};

// Splits one line at spaces, tabs and carriage returns, so files with CRLF line ends read the
// same. A quote opens a text only at the start of a token; inside a bare word it is an ordinary
// character. An empty quoted text still yields a token, so it counts as a value.
std::vector<Token> Tokenise(const std::string& line, int lineNumber) {
  std::vector<Token> tokens;
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    // Reached only between tokens. A semicolon inside quotes is consumed by the loop below and
    // stays part of the text.
    if (c == ';') break;
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    Token token;
    if (c == '"') {
      token.quoted = true;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char d = line[i++];
        if (d == '"') {
          closed = true;
          break;
        }
        // \n, \" and \\ are escapes; any other backslash is itself (Windows paths).
        if (d == '\\' && i < line.size() && (line[i] == 'n' || line[i] == '"' || line[i] == '\\')) {
          // Because \n is taken first, a path such as "levels\new" has to be written
          // "levels\\new", while "levels\v" needs no doubling.
          char e = line[i++];
          token.text += e == 'n' ? '\n' : e;
        } else {
          token.text += d;
        }
      }
      // The caller cuts the description at line breaks first, so a text can not run on into the
      // next line.
      if (!closed) throw LevelError("line " + std::to_string(lineNumber) + ": unterminated text");
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != ';') token.text += line[i++];
    }
    tokens.push_back(token);
  }
  return tokens;
}

// One tokenised line with checked access to its values. Position 0 is the keyword, so values count
// from 1, and every failed check goes through Fail, which adds the line number.
class Statement {
 public:
  Statement(std::vector<Token> tokens, int line) : tokens(std::move(tokens)), line(line) {}

  [[noreturn]] void Fail(const std::string& why) const { throw LevelError("line " + std::to_string(line) + ": " + why); }
  size_t Count() const { return tokens.size(); }
  const Token& At(size_t n) const {
    // The message reads token 0, so a Statement must hold at least one token; the parser skips
    // empty lines before it makes one.
    if (n >= tokens.size()) Fail("'" + tokens[0].text + "' needs more values");
    return tokens[n];
  }
  // Accepts whatever strtod reads to the end of the token, fractions included. A bare 1.5 as an
  // object's name is therefore a number here and is then refused by Int as not whole.
  bool IsNumber(size_t n) const {
    if (n >= tokens.size() || tokens[n].quoted) return false;
    char* end = nullptr;
    std::strtod(tokens[n].text.c_str(), &end);
    return end && *end == 0 && !tokens[n].text.empty();
  }
  long Int(size_t n, long low, long high) const {
    const Token& token = At(n);
    char* end = nullptr;
    // Base 0 lets 0x109 be read as hexadecimal, but it also makes a leading zero octal: 010 is 8.
    // Both bounds of the range check below are inclusive.
    long value = std::strtol(token.text.c_str(), &end, 0);
    if (token.quoted || !end || *end != 0 || token.text.empty()) Fail("'" + token.text + "' is not a whole number");
    if (value < low || value > high) Fail("'" + token.text + "' is out of range");
    return value;
  }
  float Float(size_t n) const {
    const Token& token = At(n);
    char* end = nullptr;
    double value = std::strtod(token.text.c_str(), &end);
    if (token.quoted || !end || *end != 0 || token.text.empty()) Fail("'" + token.text + "' is not a number");
    return float(value);
  }
  // The first quoted text from position n on, empty when there is none.
  std::string TextFrom(size_t n) const {
    // Callers start after the name, so a quoted object or wall name at position 1 is not taken for
    // its text.
    for (size_t k = n; k < tokens.size(); ++k)
      if (tokens[k].quoted) return tokens[k].text;
    return {};
  }
  // How many unquoted values follow position n.
  size_t NumbersFrom(size_t n) const {
    // Counts bare words up to the first quoted one without testing that they are numbers; Int or
    // Float does that when the value is read.
    size_t count = 0;
    while (n + count < tokens.size() && !tokens[n + count].quoted) ++count;
    return count;
  }

  std::vector<Token> tokens;
  int line;
};

// A name of the table, added at its first use, or a number written as it is.
int16_t NameOrNumber(const Statement& s, size_t n, std::vector<std::string>& table) {
  // A bare number bypasses the table and is not compared with its size, so it can refer to an
  // entry that no name here declares.
  if (s.IsNumber(n)) return int16_t(s.Int(n, -32768, 32767));
  const std::string& name = s.At(n).text;
  auto found = std::find(table.begin(), table.end(), name);
  if (found != table.end()) return int16_t(found - table.begin());
  // Keeps the index within int16_t: the last name accepted gets index 32766.
  if (table.size() >= 32767) s.Fail("too many names");
  table.push_back(name);
  return int16_t(table.size() - 1);
}

// Unlike NameOrNumber this never adds an entry, so a texture statement must come before the first
// use of its name.
int16_t TextureOf(const Statement& s, size_t n, const std::vector<std::string>& textures) {
  if (s.IsNumber(n)) return int16_t(s.Int(n, -32768, 32767));
  auto found = std::find(textures.begin(), textures.end(), s.At(n).text);
  if (found == textures.end()) s.Fail("texture '" + s.At(n).text + "' is not declared");
  return int16_t(found - textures.begin());
}

void RequireGrid(const Statement& s, const LevelDescription& level) {
  // W and H stay 0 until a size statement is read, and the grid vectors are empty until then.
  if (level.W <= 0 || level.H <= 0) s.Fail("'size' must come first");
}

// The values after the texture are optional but positional: to give subX, flags must be given as
// well. Values left out keep the defaults of ParcelSpec.
ParcelSpec ParcelFrom(const Statement& s, size_t n, const LevelDescription& level) {
  ParcelSpec parcel;
  parcel.texture = TextureOf(s, n, level.textures);
  if (s.Count() > n + 1) parcel.flags = uint16_t(s.Int(n + 1, 0, 65535));
  if (s.Count() > n + 2) parcel.subX = uint8_t(s.Int(n + 2, 0, 255));
  if (s.Count() > n + 3) parcel.subY = uint8_t(s.Int(n + 3, 0, 255));
  return parcel;
}

// --- file layout -------------------------------------------------------------------------

class Output {
 public:
  // The argument's type sets the width in the file, which is why callers cast counts and zeros
  // explicitly. An int16_t of 258 becomes the bytes 02 01.
  template <class T>
  void Put(T value) {
    uint8_t raw[sizeof value];
    std::memcpy(raw, &value, sizeof value);
    bytes.insert(bytes.end(), raw, raw + sizeof value);
  }
  void PutBytes(const void* data, size_t count) {
    const auto* p = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + count);
  }
  // The length comes first and no terminator follows: "abc" takes 7 bytes.
  void PutString(const std::string& text) {
    Put(uint32_t(text.size()));
    PutBytes(text.data(), text.size());
  }
  void PutNames(const std::vector<std::string>& names) {
    Put(uint32_t(names.size()));
    for (const std::string& name : names) PutString(name);
  }
  // Overwrites bytes already written and never grows the buffer, so the space must have been
  // reserved with Put before.
  template <class T>
  void PatchAt(size_t offset, T value) {
    std::memcpy(bytes.data() + offset, &value, sizeof value);
  }
  // A uint32 byte count and the block of the file class's block compressor.
  void PutBlock(const std::vector<uint8_t>& plain, int32_t algorithm) {
    CCompress coder;
    coder.SetAlgorithm(algorithm);
    uint8_t* block = nullptr;
    int32_t length = coder.Encode(&block, int32_t(plain.size()), plain.data());
    // Takes ownership before the length is checked, so the block is released when the throw below
    // is taken too.
    std::unique_ptr<uint8_t[]> owner(block);
    if (length <= 0) throw LevelError("the block compressor failed");
    // The count is the compressed length; the plain length is not stored here.
    Put(uint32_t(length));
    PutBytes(block, size_t(length));
  }
  size_t Size() const { return bytes.size(); }

  std::vector<uint8_t> bytes;
};

// The same byte layout as Output::Put, but into a separate buffer, so that a whole array can be
// compressed before it reaches the file.
template <class T>
void Append(std::vector<uint8_t>& bytes, T value) {
  uint8_t raw[sizeof value];
  std::memcpy(raw, &value, sizeof value);
  bytes.insert(bytes.end(), raw, raw + sizeof value);
}

}  // namespace

// Statements act at once and in order, so later ones overwrite or add to what earlier ones set.
// The demands on the whole level are checked after the last line.
LevelDescription ParseLevelDescription(const std::string& text) {
  LevelDescription level;
  bool heightsSet = false;
  int lineNumber = 0;
  size_t start = 0;
  // The <= lets a last line without a line break be read. After a final break one empty line is
  // visited and skipped, then start passes the size and the loop ends.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    std::vector<Token> tokens = Tokenise(line, lineNumber);
    if (tokens.empty()) continue;
    // The tokens are copied, not moved, because word below refers into this vector.
    Statement s(tokens, lineNumber);
    const std::string& word = tokens[0].text;
    if (word == "version") {
      level.version = uint16_t(s.Int(1, 0x100, 0x109));
    } else if (word == "compression") {
      level.compression = int32_t(s.Int(1, 0, 8));
    } else if (word == "size") {
      level.W = int16_t(s.Int(1, 1, 32766));
      level.H = int16_t(s.Int(2, 1, 32766));
      // Heights belong to tile corners, hence one more along each axis: 24 by 16 tiles give 384
      // parcels and 425 heights. A repeated size clears everything painted or raised so far.
      level.parcels.assign(size_t(level.W) * size_t(level.H), ParcelSpec{});
      level.heights.assign(size_t(level.W + 1) * size_t(level.H + 1), 0.0f);
    } else if (word == "tile") {
      level.tileX = int16_t(s.Int(1, 1, 32767));
      level.tileY = int16_t(s.Int(2, 1, 32767));
    } else if (word == "active") {
      level.hasActive = true;
      for (int k = 0; k < 4; ++k) level.active[k] = int32_t(s.Int(size_t(k) + 1, -2147483647L - 1, 2147483647L));
    } else if (word == "floorcfg" || word == "objectcfg" || word == "wallcfg") {
      auto& list = word == "floorcfg" ? level.floorFiles : word == "objectcfg" ? level.objectFiles : level.wallFiles;
      list.push_back(s.At(1).text);
    } else if (word == "texture") {
      // The first declared texture thus becomes entry 1.
      if (level.textures.empty()) level.textures.push_back("");  // entry 0: the black floor
      level.textures.push_back(s.At(1).text);
    } else if (word == "fill") {
      RequireGrid(s, level);
      std::fill(level.parcels.begin(), level.parcels.end(), ParcelFrom(s, 1, level));
    } else if (word == "parcels") {
      RequireGrid(s, level);
      long x1 = s.Int(1, 0, level.W - 1), y1 = s.Int(2, 0, level.H - 1);
      // The first corner is the lower bound of the second, so a rectangle with swapped corners is
      // refused as out of range.
      long x2 = s.Int(3, x1, level.W - 1), y2 = s.Int(4, y1, level.H - 1);
      ParcelSpec parcel = ParcelFrom(s, 5, level);
      for (long y = y1; y <= y2; ++y)
        for (long x = x1; x <= x2; ++x) level.parcels[size_t(x) + size_t(y) * size_t(level.W)] = parcel;
    } else if (word == "parcel") {
      RequireGrid(s, level);
      long x = s.Int(1, 0, level.W - 1), y = s.Int(2, 0, level.H - 1);
      level.parcels[size_t(x) + size_t(y) * size_t(level.W)] = ParcelFrom(s, 3, level);
    } else if (word == "height") {
      RequireGrid(s, level);
      // Replaces all heights, earlier hills and vertices included, so it belongs before them.
      std::fill(level.heights.begin(), level.heights.end(), s.Float(1));
      heightsSet = true;
    } else if (word == "hill") {
      RequireGrid(s, level);
      float cx = s.Float(1), cy = s.Float(2), radius = s.Float(3), peak = s.Float(4);
      // The radius is a divisor below.
      if (radius <= 0.0f) s.Fail("a hill needs a radius above 0");
      for (int y = 0; y <= level.H; ++y) {
        for (int x = 0; x <= level.W; ++x) {
          // A cosine bell: the full peak at the centre, half of it at half the radius and 0 at the
          // rim, so the slope meets the ground without a step. With radius 4 and peak 10, a vertex
          // 2 away rises by 5. Hills add up where they overlap.
          float d = std::hypot(float(x) - cx, float(y) - cy);
          if (d < radius)
            level.heights[size_t(x) + size_t(y) * size_t(level.W + 1)] +=
                peak * 0.5f * (1.0f + std::cos(3.14159265f * d / radius));
        }
      }
      heightsSet = true;
    } else if (word == "vertex") {
      RequireGrid(s, level);
      // Vertices run up to W and H inclusive, one further than parcels.
      long x = s.Int(1, 0, level.W), y = s.Int(2, 0, level.H);
      level.heights[size_t(x) + size_t(y) * size_t(level.W + 1)] = s.Float(3);
      heightsSet = true;
    } else if (word == "object") {
      ObjectSpec object;
      object.index = NameOrNumber(s, 1, level.objectNames);
      if (s.NumbersFrom(2) < 2) s.Fail("an object needs x and y");
      object.x = int16_t(s.Int(2, -32768, 32767));
      object.y = int16_t(s.Int(3, -32768, 32767));
      // The count includes x and y, so more than 2 means an angle and more than 3 a glow. It stops
      // at the quoted text, so the numbers must stand before it.
      size_t numbers = s.NumbersFrom(2);
      if (numbers > 2) object.angle = int16_t(s.Int(4, -32768, 32767));
      if (numbers > 3) object.glow = s.Float(5);
      object.text = s.TextFrom(2);
      level.objects.push_back(object);
    } else if (word == "wall") {
      WallSpec wall;
      wall.index = NameOrNumber(s, 1, level.wallNames);
      if (s.NumbersFrom(2) < 4) s.Fail("a wall needs x1 y1 x2 y2");
      wall.x1 = int16_t(s.Int(2, -32768, 32767));
      wall.y1 = int16_t(s.Int(3, -32768, 32767));
      wall.x2 = int16_t(s.Int(4, -32768, 32767));
      wall.y2 = int16_t(s.Int(5, -32768, 32767));
      // u1 and u2 come as a pair; with only one given, reading position 7 fails.
      if (s.NumbersFrom(2) > 4) {
        wall.u1 = s.Float(6);
        wall.u2 = s.Float(7);
      }
      wall.text = s.TextFrom(2);
      level.walls.push_back(wall);
    } else {
      s.Fail("unknown statement '" + word + "'");
    }
  }
  (void)heightsSet;
  // Checked here because no statement is bound to appear; tile in particular may stand anywhere.
  if (level.W <= 0 || level.H <= 0) throw LevelError("the level has no 'size'");
  if (level.tileX <= 0 || level.tileY <= 0) throw LevelError("the level has no 'tile'");
  return level;
}

// Writes header, floor, objects, walls and end identifier in that order. Each version test
// switches one field or table, so a change to a test changes the layout of existing versions. The
// checks up front also cover descriptions that were filled in without the parser.
std::vector<uint8_t> WriteLevelFile(const LevelDescription& level) {
  const uint16_t v = level.version;
  if (v < 0x100 || v > 0x109) throw LevelError("unknown version");
  if (level.parcels.size() != size_t(level.W) * size_t(level.H) ||
      level.heights.size() != size_t(level.W + 1) * size_t(level.H + 1))
    throw LevelError("the parcels or heights do not fit the size");
  // Older layouts have no place for the tables, so indices made from names would refer to nothing.
  if (v < 0x105 && (level.textures.size() > 0 || !level.objectNames.empty() || !level.wallNames.empty()))
    throw LevelError("name tables need version 0x105 or later; use entry numbers");

  Output out;
  size_t offsets = 0;  // where the three section offsets are patched in
  if (v >= 0x106) {
    out.PutBytes("VSD", 3);
    out.Put(uint8_t(0));
    out.Put(v);
    out.Put(level.W);
    out.Put(level.H);
    out.Put(level.tileX);
    out.Put(level.tileY);
    out.Put(int16_t(0));
    out.Put(int32_t(level.walls.size()));
    out.Put(int32_t(level.objects.size()));
    // Is 24 here, after the fixed fields. The three zeros reserve the space that is patched once
    // the section starts are known.
    offsets = out.Size();
    out.Put(uint32_t(0));
    out.Put(uint32_t(0));
    out.Put(uint32_t(0));
    if (v >= 0x108) {
      // The rectangle's corners are inclusive: a 24 by 16 level gives 0 0 23 15.
      const int32_t whole[4] = {0, 0, level.W - 1, level.H - 1};
      const int32_t* rect = level.hasActive ? level.active : whole;
      for (int k = 0; k < 4; ++k) out.Put(rect[k]);
    }
    out.PutNames(level.floorFiles);
    out.PutNames(level.objectFiles);
    out.PutNames(level.wallFiles);
  } else {
    // Versions before 0x106 have a fixed header of 700 bytes, addressed by position; bytes not set
    // below stay 0.
    std::vector<uint8_t> header(700, 0);
    std::memcpy(header.data(), "VSD", 3);
    std::memcpy(header.data() + 4, &v, 2);
    std::memcpy(header.data() + 16, &level.W, 2);
    std::memcpy(header.data() + 18, &level.H, 2);
    std::memcpy(header.data() + 20, &level.tileX, 2);
    std::memcpy(header.data() + 22, &level.tileY, 2);
    int32_t counts[2] = {int32_t(level.walls.size()), int32_t(level.objects.size())};
    std::memcpy(header.data() + 24, counts, 8);
    // The name fields lie 128 bytes apart, in the order floor, wall, object, which differs from
    // the lists of the newer header.
    const struct {
      size_t offset;
      const std::vector<std::string>* list;
    } names[] = {{41, &level.floorFiles}, {169, &level.wallFiles}, {297, &level.objectFiles}};
    for (const auto& field : names) {
      if (field.list->empty()) continue;
      const std::string& name = field.list->front();
      // Copying at most 127 bytes leaves a zero at the end of each field; a longer name is cut.
      std::memcpy(header.data() + field.offset, name.data(), std::min<size_t>(name.size(), 127));
    }
    out.PutBytes(header.data(), header.size());
    // The three offsets take bytes 684 to 695, inside the 700.
    offsets = 684;
  }

  // Floor section.
  const uint32_t floorOffset = uint32_t(out.Size());
  if (v >= 0x105) out.PutNames(level.textures);
  // Gathered first so that the array can go out as one block. A parcel takes 6 bytes from 0x104 on
  // and 4 before, so 384 parcels are 2304 or 1536 bytes.
  std::vector<uint8_t> parcels;
  for (const ParcelSpec& parcel : level.parcels) {
    Append(parcels, parcel.texture);
    if (v >= 0x104) Append(parcels, parcel.flags);
    parcels.push_back(parcel.subX);
    parcels.push_back(parcel.subY);
  }
  if (v >= 0x107)
    out.PutBlock(parcels, level.compression);
  else
    out.PutBytes(parcels.data(), parcels.size());
  // Version 0x100 carries no heights at all.
  if (v >= 0x101) {
    std::vector<uint8_t> heights;
    for (float h : level.heights) Append(heights, h);
    if (v >= 0x107)
      out.PutBlock(heights, level.compression);
    else
      out.PutBytes(heights.data(), heights.size());
  }

  // Object section.
  const uint32_t objectOffset = uint32_t(out.Size());
  // Without objects the section is empty, with not even a name count, and its offset equals that
  // of the walls.
  if (!level.objects.empty()) {
    if (v >= 0x105) out.PutNames(level.objectNames);
    for (const ObjectSpec& object : level.objects) {
      out.Put(object.index);
      out.Put(object.x);
      out.Put(object.y);
      out.Put(object.angle);
      if (v >= 0x103) out.PutString(object.text);
      // The glow follows the text, so its position in the record depends on the text's length.
      if (v >= 0x109) out.Put(object.glow);
    }
  }

  // Wall section and the end identifier.
  const uint32_t wallOffset = uint32_t(out.Size());
  // Written even when there are no walls, unlike the object names; an empty table is a count of 0.
  if (v >= 0x105) out.PutNames(level.wallNames);
  for (const WallSpec& wall : level.walls) {
    out.Put(wall.index);
    out.Put(wall.x1);
    out.Put(wall.y1);
    out.Put(wall.x2);
    out.Put(wall.y2);
    // Only 0x101 has the short record of 10 bytes; 0x100 has the longer one too, which is why this
    // is not a "from version" test.
    if (v != 0x101) {
      out.Put(int16_t(0));
      out.Put(wall.u1);
      out.Put(wall.u2);
      if (v >= 0x103) out.PutString(wall.text);
    }
  }
  out.Put(level.endId);

  // Possible only now that all sections are laid out. The offsets are stored as floor, wall,
  // object, although the object section precedes the walls in the file.
  out.PatchAt(offsets, floorOffset);
  out.PatchAt(offsets + 4, wallOffset);
  out.PatchAt(offsets + 8, objectOffset);
  return out.bytes;
}

}  // namespace levelgen
