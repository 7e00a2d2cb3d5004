// The effects file: every entry one effect, its PARTICLE, MESH and SPECIAL element blocks
// and inside them the POSITION, ROTATION, SCALE, COLOR and ALPHA motion blocks; a reload
// updates the definitions in place, and a link pass binds the emitted effects by name.
#include <algorithm>
#include <cctype>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/ConfigFileReader.h"
#include "engine/effects/VisualEffectSystem.h"
#include "engine/gfx/RVM_Gfx.h"
#include "engine/scene/RVM_3dObject.h"
#include "engine/scene/RVM_3dScene.h"

namespace {

// The buffer that "desc", "BlendType" and "TransformObjectFile" are read into.
constexpr int kNameBuffer = 1024;
// sqrt(2) / 2 as the file's visibility size has always been scaled with (float bits
// 0x3f350565), a little more than 1 / sqrt(2).
constexpr float kVisibilityFactor = 0.70711356f;

// Values of the file kept in range for their field: whole numbers are truncated toward zero
// and kept within the 64-bit range before the field takes its low bits.
int64_t TruncateToInt64(double v) {
  // NaN is the one value that differs from itself, and it becomes 0. The limits of 9.2e18 sit just
  // inside the 64-bit range (about 9.223e18), because converting a double outside that range to an
  // integer is undefined in C++.
  if (!(v == v)) return 0;
  if (v >= 9.2e18) return INT64_MAX;
  if (v <= -9.2e18) return INT64_MIN;
  return int64_t(v);
}

// Case-insensitive equality. Strings of different length differ at the shorter one's terminator,
// so neither is read past its end. The unsigned char casts are needed because tolower is undefined
// for negative char values. Neither pointer may be null.
bool SameName(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const int x = std::tolower(static_cast<unsigned char>(*a)), y = std::tolower(static_cast<unsigned char>(*b));
    if (x != y) return false;
    if (x == 0) return true;
  }
}

// One key of the block or entry being read, with the value kinds of the file.
struct KeyReader {
  ConfigFileReader& reader;
  int entry;

  // Tells only that the key's line exists, not that its value can be read. Callers use it to tell
  // a missing key, which keeps the default, from a present key with an unusable value.
  bool Has(const char* key) const { return reader.FindKeyLine(entry, key) >= 0; }
  // A value beyond every number (1e999) is warned about and leaves the field as it was.
  bool Double(const char* key, double& out) const {
    double v;
    if (reader.GetDouble(key, v, entry) != 0) return false;
    // The bound is FLT_MAX rather than the double range, so that Float can narrow every accepted
    // value to a finite float.
    if (!std::isfinite(v) || std::fabs(v) > double(FLT_MAX)) {
      reader.Warning("%s: '%s' of effect '%s' is not a number in range", reader.PlaceOf(entry, key).CStr(), key,
                     reader.GetEntryDesc(entry));
      return false;
    }
    out = v;
    return true;
  }
  void Float(const char* key, float& out) const {
    double v;
    if (Double(key, v)) out = float(v);
  }
  void Int(const char* key, int32_t& out) const {
    double v;
    // Saturates instead of wrapping: 3e9 becomes 2147483647, and 2.9 becomes 2 through the
    // truncation.
    if (Double(key, v)) out = int32_t(std::clamp(TruncateToInt64(v), int64_t(INT32_MIN), int64_t(INT32_MAX)));
  }
  // A number that must lie in [least, most]: one outside is warned about and the nearer bound
  // taken.
  template <typename T>
  void Ranged(const char* key, T& out, double least, double most) const {
    // The clamped value is converted with T(v), so an integer field still truncates: a Count of
    // 3.7 stores 3, and a Count of 5000 warns and stores 4096. The bounds passed in must
    // themselves fit T.
    double v;
    if (!Double(key, v)) return;
    if (v < least || v > most) {
      const double taken = std::clamp(v, least, most);
      reader.Warning("%s: '%s' of effect '%s' is %g, outside %g to %g: %g taken", reader.PlaceOf(entry, key).CStr(),
                     key, reader.GetEntryDesc(entry), v, least, most, taken);
      v = taken;
    }
    out = T(v);
  }
  void Int16(const char* key, int16_t& out) const {
    double v;
    // Keeps the low 16 bits, unlike Int: 40000 is stored as -25536.
    if (Double(key, v)) out = int16_t(uint16_t(uint64_t(TruncateToInt64(v))));
  }
  void Byte(const char* key, uint8_t& out) const {
    double v;
    // Keeps the low 8 bits, so 257 stores 1 and -1 stores 255.
    if (Double(key, v)) out = uint8_t(uint64_t(TruncateToInt64(v)));
  }
  // Rounded half away from zero; non-zero stores 1.
  bool Flag(const char* key, uint8_t& out) const {
    double v;
    if (!Double(key, v)) return false;
    // The half is added away from zero before truncation: 0.4 becomes 0.9 and stores 0, while 0.5
    // and -0.5 reach 1 and -1 and both store 1.
    out = TruncateToInt64(v < 0.0 ? v - 0.5 : v + 0.5) != 0 ? 1 : 0;
    return true;
  }
  // 0 every value read (the vector counts as present); the values read are stored.
  bool Vector(const char* key, Vec3& out) const {
    // The locals start from the field's present values, so a component the reader does not fill
    // keeps them. Result 2 leaves the field alone; any other non-zero result stores what was read
    // but returns false, which lets a caller try another form of the same key.
    float a = out.x, b = out.y, c = out.z;
    const int result = reader.GetFloat3(key, a, b, c, entry);
    if (result == 2) return false;
    out = {a, b, c};
    return result == 0;
  }
  bool Pair(const char* key, float out[2]) const {
    float a = out[0], b = out[1];
    const int result = reader.GetFloat2(key, a, b, entry);
    if (result == 2) return false;
    out[0] = a;
    out[1] = b;
    return result == 0;
  }
  bool Name(const char* key, String& out) const {
    String v;
    if (reader.GetString(key, v, entry) != 0) return false;
    out = v;
    return true;
  }
  // Like Name, but through a fixed buffer: the last byte is forced to zero, so the name holds at
  // most 1023 characters.
  bool BufferedName(const char* key, String& out) const {
    char buffer[kNameBuffer];
    if (reader.GetString(key, buffer, kNameBuffer, entry) != 0) return false;
    buffer[kNameBuffer - 1] = 0;
    out = buffer;
    return true;
  }
};

// Packs as 0xAARRGGBB with alpha fixed at 255. Each component is scaled by 255 and rounded by
// adding 0.5 before truncation, so (1, 0.5, 0) gives bytes 255, 128, 0 and the colour 0xFFFF8000.
uint32_t PackColor(const Vec3& c) {
  auto byte = [](float v) { return uint32_t(uint64_t(TruncateToInt64(double(v) * 255.0 + 0.5))) & 0xFFu; };
  return 0xFF000000u | (byte(c.x) << 16) | (byte(c.y) << 8) | byte(c.z);
}

// The table must stay in the order of VisualEffectElement::MotionList, since the position found is
// used directly as the index into the element's motions.
int MotionListOf(const char* name) {
  static const char* const kNames[] = {"POSITION", "ROTATION", "SCALE", "COLOR", "ALPHA"};
  for (int i = 0; i < VisualEffectElement::kMotionListCount; ++i)
    if (SameName(name, kNames[i])) return i;
  return -1;
}

// The table starts at kLinear, hence the + 1: "sin" is found at 2 and returns 3, which is kSin.
// Zero is kNone and serves as the answer for an unknown name, which ReadMotion turns into an
// error. A new type has to be added to the enum, to this table and to the loop's count.
int MotionTypeOf(const char* name) {
  static const char* const kNames[] = {"linear", "swing", "sin", "cos", "circle", "quadratic",
                                       "bezier", "rand1", "rand2", "rand3", "rand4", "randSphere"};
  for (int i = 0; i < 12; ++i)
    if (SameName(name, kNames[i])) return i + 1;
  return 0;
}

// Here "none" is a valid name with value 0, so an unknown name needs -1 to be told apart from it.
// The order must match SpecialEffect::Shape.
int SpecialTypeOf(const char* name) {
  static const char* const kNames[] = {"none", "flame", "helix", "snake", "wave", "jelly", "firework", "splash", "smoke"};
  for (int i = 0; i < 9; ++i)
    if (SameName(name, kNames[i])) return i;
  return -1;
}

}  // namespace

// Nothing in the system is touched until the file is open: the reset for a first load happens
// inside ReadEffects, so a failed open leaves the present definitions as they were.
void VisualEffectSystem::LoadEffects(const char* fileName, bool reload) {
  ConfigFileReader reader;
  reader.SetIndexKey("desc");
  reader.Clear();
  if (reader.Open(fileName, true) != 0) {
    Error("Can not open file '%s': %s", fileName ? fileName : "", reader.GetErrorText());
    return;
  }
  ReadEffects(reader, reload);
}

// Works in four steps whose order matters: read every entry into a local tree, drop the names
// whose emitted effects cannot be found, merge the rest into the system, then link. Linking comes
// last because an effect may emit one that stands later in the file, and the emitter is looked up
// by name among the merged definitions.
void VisualEffectSystem::ReadEffects(ConfigFileReader& reader, bool reload) {
  // The entries are read aside first, so that an effect whose emitted effect is missing can be
  // left out before anything links to it; a first load merges into the emptied system.
  if (!reload) ResetForLoad();
  SearchTree<VisualEffect> tree;
  DynaMem<String, 4, 1> names;
  for (int i = 0; i < reader.GetEntryCount(); ++i) ReadEntryOrLeaveOut(reader, i, tree, names);
  LeaveOutUnlinked(tree, names, reader.GetFileName());
  MergeReadEffects(tree, names);
  LinkDefinitions();
}

// Removes names by working through a queue. If A emits B, B emits C and C exists nowhere, the
// first scan queues only B; leaving B out then queues A through the emitters map, with B as the
// effect it misses. Two effects that emit each other and miss nothing else are both kept. The tree
// is not changed, only the list of names.
void VisualEffectSystem::LeaveOutUnlinked(SearchTree<VisualEffect>& tree, DynaMem<String, 4, 1>& names,
                                          const char* fileName) {
  // Names compare without regard to case, as the definitions' tree does.
  auto key = [](const String& name) {
    std::string k(name.CStr(), size_t(name.GetLength()));
    for (char& c : k) c = char(std::tolower(static_cast<unsigned char>(c)));
    return k;
  };
  std::unordered_set<std::string> read;
  for (int i = 0; i < names.GetCount(); ++i) read.insert(key(*names.GetAt(i)));
  std::unordered_set<std::string> leftOut;
  // Who emits which effect, so that leaving one out reaches exactly the effects that emit it
  // (a chain of them costs one pass, not one pass a link).
  std::unordered_map<std::string, std::vector<int>> emitters;
  std::vector<std::pair<int, String>> queue;  // effect index, the emitted effect it misses
  for (int i = 0; i < names.GetCount(); ++i) {
    // The dereference relies on every entry of names having been inserted into the tree under that
    // name, as ReadEntryOrLeaveOut does.
    VisualEffect& effect = *tree.Find(*names.GetAt(i));
    bool missing = false;
    effect.ForEachElement([&](VisualEffectElement& e) {
      // A "trace:" emitter names a trail texture, not an effect, so it can never be missing here.
      // The prefix is matched with its case, unlike effect names.
      if (e.EmitEffect.IsEmpty() || std::strncmp(e.EmitEffect.CStr(), "trace:", 6) == 0) return;
      const std::string emitted = key(e.EmitEffect);
      // Recorded even when the emitted effect was read, because that effect may itself be left out
      // later. An effect with two elements emitting the same name is listed twice; the second
      // queue entry is dropped by the leftOut check.
      emitters[emitted].push_back(i);
      // On a first load the system has been emptied, so only names from this file count; on a
      // reload an already loaded definition also satisfies the emitter. Only the first missing
      // name of an effect is queued, which gives one warning per effect.
      if (!missing && !read.count(emitted) && !m_Effects.Find(e.EmitEffect)) {
        missing = true;
        queue.emplace_back(i, e.EmitEffect);
      }
    });
  }
  // The queue grows while it is being walked, so it is indexed and its size is read again on each
  // pass; an iterator or a reference into it would not survive emplace_back.
  for (size_t q = 0; q < queue.size(); ++q) {
    const int index = queue[q].first;
    const String& name = *names.GetAt(index);
    const std::string k = key(name);
    // An index can be queued more than once, through several emitted effects or a ring of
    // emitters. Handling each name once avoids repeated warnings and makes the loop end.
    if (!leftOut.insert(k).second) continue;
    Warning("Effect '%s' of '%s' left out: Emitted effect '%s' of effect '%s' not found", name.CStr(),
            fileName ? fileName : "", queue[q].second.CStr(), name.CStr());
    // A live definition of that name (a reload) still serves the effects that emit it.
    if (m_Effects.Find(name)) continue;
    auto found = emitters.find(k);
    if (found == emitters.end()) continue;
    for (int emitter : found->second)
      if (!leftOut.count(key(*names.GetAt(emitter)))) queue.emplace_back(emitter, name);
  }
  if (leftOut.empty()) return;
  // Rebuilding the list keeps the remaining names in file order, and that order carries over to
  // the effect names added by the merge.
  DynaMem<String, 4, 1> kept;
  for (int i = 0; i < names.GetCount(); ++i)
    if (!leftOut.count(key(*names.GetAt(i)))) kept.Add(*names.GetAt(i));
  names = kept;
}

void VisualEffectSystem::ReadEntryOrLeaveOut(ConfigFileReader& reader, int entry, SearchTree<VisualEffect>& tree,
                                             DynaMem<String, 4, 1>& names) {
  // The entry is read on its own first: an error leaves nothing of it behind.
  SearchTree<VisualEffect> single;
  DynaMem<String, 4, 1> read;
  try {
    ReadEntry(reader, entry, single, read);
  } catch (const ErrorMsg& error) {
    // An error can leave ReadEntry anywhere between StartBlockRead and its matching EndBlockRead,
    // so the block read is closed here before the next entry uses the same reader.
    reader.EndBlockRead();
    Warning("Effect entry %i of '%s' left out: %s", entry, reader.GetFileName(), error.message);
    return;
  }
  if (read.GetCount() == 0) return;
  const String& name = *read.GetAt(0);
  // The entry was read into a tree of its own, so a name repeated within the file only shows up
  // here. The first entry with a name wins; later ones, also those differing only in case, are
  // left out with a warning.
  VisualEffect* effect = tree.Find(name) ? nullptr : tree.Insert(name);
  if (!effect) {
    Warning("Effect entry %i of '%s' left out: Multiple effect entry '%s' in effects.cfg", entry, reader.GetFileName(),
            name.CStr());
    return;
  }
  *effect = *single.Find(name);
  names.Add(name);
}

void VisualEffectSystem::ReadEntry(ConfigFileReader& reader, int entry, SearchTree<VisualEffect>& tree,
                                   DynaMem<String, 4, 1>& names) {
  const KeyReader keys{reader, entry};
  String name;
  if (!keys.BufferedName("desc", name)) {
    Error("Effect entry %i without 'desc' entry", entry);
    return;
  }
  if (tree.Find(name)) {
    Error("Multiple effect entry '%s' in effects.cfg", name.CStr());
    return;
  }
  VisualEffect* effect = tree.Insert(name);
  if (!effect) {
    Error("Multiple effect entry '%s' in effects.cfg", name.CStr());
    return;
  }
  effect->m_Index = entry;
  names.Add(name);
  effect->m_Name = name;

  // Must be paired with the EndBlockRead at the end. When an error leaves the method in between,
  // ReadEntryOrLeaveOut does the closing.
  reader.StartBlockRead(entry);
  keys.Name("sound", effect->m_Sound);
  keys.Name("AmbiSound", effect->m_AmbiSound);
  keys.Byte("ShareRandomValues", effect->m_ShareRandomValues);
  Vec3 effectScale{1.0f, 1.0f, 1.0f};
  {
    // The effect's scale may be given as three, two or one number, tried in that order: 2 and 3
    // give (2, 3, 1), a lone 2 gives (2, 2, 2). The values a and b are set back to 1 before the
    // second attempt because the failed first one may have filled them.
    float a = 1.0f, b = 1.0f, c = 1.0f;
    double w;
    if (reader.GetFloat3("scale", a, b, c, entry) == 0) {
      effectScale = {a, b, c};
    } else if (a = 1.0f, b = 1.0f, reader.GetFloat2("scale", a, b, entry) == 0) {
      effectScale = {a, b, 1.0f};
    } else if (keys.Double("scale", w)) {
      effectScale = {float(w), float(w), float(w)};
    }
  }
  // Children are asked for by number from 1 upwards, and the first one that cannot be read ends
  // the list.
  for (int i = 1;; ++i) {
    String child;
    if (reader.GetString("child", child, entry, i) != 0) break;
    effect->m_Children.Add(child);
  }

  String block;
  while (reader.NextBlock(block)) {
    // The pointer goes into the list's own storage and is used only until the next block, whose
    // Add may enlarge that list.
    VisualEffectElement* element = nullptr;
    if (SameName(block.CStr(), "PARTICLE")) {
      element = effect->m_Particles.GetSlot(effect->m_Particles.Add());
    } else if (SameName(block.CStr(), "MESH")) {
      element = effect->m_Meshes.GetSlot(effect->m_Meshes.Add());
    } else if (SameName(block.CStr(), "SPECIAL")) {
      element = effect->m_Specials.GetSlot(effect->m_Specials.Add());
    }
    if (!element) {
      // A block whose name begins with ';' is skipped silently, which allows a block to be
      // disabled in the file. SkipBlock is needed in both cases so that its contents are not taken
      // for further blocks of this effect.
      if (block.CStr()[0] != ';') Warning("Unknown block name '%s' in effects.cfg", block.CStr());
      reader.SkipBlock();
      continue;
    }
    element->owner = effect;
    // The index counts within the list of the element's own kind, so the first mesh has index 0
    // however many particles come before it.
    element->index = element->kind == VisualEffectElement::kParticle ? effect->m_Particles.GetCount() - 1
                     : element->kind == VisualEffectElement::kMesh   ? effect->m_Meshes.GetCount() - 1
                                                                     : effect->m_Specials.GetCount() - 1;
    reader.EnterBlock();
    ReadElement(reader, entry, *effect, *element, effectScale);
    // Called after ReadElement because the flag depends on the motions and settings just read.
    element->UpdateStaticFlag();
    reader.ExitBlock();
  }
  reader.EndBlockRead();
}

// Reads the keys peculiar to the kind, then those all kinds share, and last the nested motion
// blocks. A missing key leaves the element's default, so the defaults of the class are also the
// file format's defaults. Some steps rely on earlier ones: the blend mode looks at EmitEffect, and
// the visibility size is scaled after it is read.
void VisualEffectSystem::ReadElement(ConfigFileReader& reader, int entry, VisualEffect& effect,
                                     VisualEffectElement& e, const Vec3& effectScale) {
  const KeyReader keys{reader, entry};
  const char* effectName = effect.m_Name.CStr();
  switch (e.kind) {
    case VisualEffectElement::kParticle: keys.Name("texture", static_cast<ParticleEffect&>(e).texture); break;
    case VisualEffectElement::kMesh: {
      auto& mesh = static_cast<MeshEffect&>(e);
      keys.Name("sFile", mesh.sFile);
      keys.Flag("loop", mesh.loop);
      break;
    }
    case VisualEffectElement::kSpecial: {
      auto& special = static_cast<SpecialEffect&>(e);
      keys.Name("texture", special.texture);
      keys.Vector("col", e.col);
      // Starting from col makes col2 optional: without it the packed colour is that of col, which
      // is why col is read here ahead of the shared keys.
      Vec3 second = e.col;
      keys.Vector("col2", second);
      special.packedColor = PackColor(second);
      keys.Int("numPart", special.numPart);
      keys.Float("PartSize", special.PartSize);
      String type;
      if (!keys.Name("type", type)) {
        Error("No type in special effect '%s'", effectName);
        return;
      }
      special.type = SpecialTypeOf(type.CStr());
      if (special.type < 0) {
        special.type = 0;
        Error("Unknown special effect type in effect '%s'", effectName);
        return;
      }
      break;
    }
    default: break;
  }

  keys.Flag("RotateWithParent", e.RotateWithParent);
  keys.Vector("col", e.col);
  keys.Double("BirthTime", e.BirthTime);
  keys.Double("StartTime", e.StartTime);
  keys.Float("SortDistOff", e.SortDistOff);
  keys.Int16("SortClass", e.SortClass);
  keys.Flag("zsort", e.zsort);
  keys.Int("AlphaThreshold", e.AlphaThreshold);
  keys.Double("Life", e.Life);
  e.ReadLifeCountBez(reader, *this, entry);
  keys.Double("FadeIn", e.FadeIn);
  keys.Double("FadeOut", e.FadeOut);
  keys.Int16("BillBoard", e.BillBoard);
  keys.Float("LensFlare", e.LensFlare);
  keys.Flag("LensFlareRotate", e.LensFlareRotate);
  keys.Pair("LensFlareScale", e.LensFlareScale);
  keys.Flag("NoPerspective", e.NoPerspective);
  keys.Flag("RotateWithView", e.RotateWithView);
  keys.Flag("UniformParticleScale", e.UniformParticleScale);
  keys.Flag("ColorFromFloorStatic", e.ColorFromFloorStatic);
  keys.Float("ColorFromFloorAdd", e.ColorFromFloorAdd);
  keys.Float("ColorFromFloorMul", e.ColorFromFloorMul);
  {
    // Three numbers set each axis. With fewer, Vector returns false, its partial result in s is
    // dropped, and a single number is used for all axes. The effect's scale is multiplied in even
    // when the element has no scale key: a single 2 under an effect scale of (1, 3, 1) gives (2,
    // 6, 2).
    Vec3 s = e.scale;
    double w;
    if (keys.Vector("scale", s)) {
      e.scale = s;
    } else if (keys.Double("scale", w)) {
      e.scale = {float(w), float(w), float(w)};
    }
    e.scale = {e.scale.x * effectScale.x, e.scale.y * effectScale.y, e.scale.z * effectScale.z};
  }
  keys.Vector("pos", e.pos);
  {
    // Builds the unit quaternion from the half angle: 90 degrees about the default z axis gives
    // about (0, 0, 0.707, 0.707). The axis is normalised first, and a zero axis gives the identity
    // instead of a division by zero. RotAxis without RotAngle has no effect.
    Vec3 axis{0.0f, 0.0f, 1.0f};
    keys.Vector("RotAxis", axis);
    double degrees;
    if (keys.Double("RotAngle", degrees)) {
      const float a = float(degrees) * 0.017453292f;
      const float l = Length(axis);
      if (l > 0.0f) {
        axis = axis / l;
        const float s = std::sin(a / 2.0f);
        e.rotation = {axis.x * s, axis.y * s, axis.z * s, std::cos(a / 2.0f)};
      } else {
        e.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
      }
    }
  }
  keys.Flag("UseZBuf", e.UseZBuf);
  keys.Int("DetailLevel", e.DetailLevel);
  keys.Flag("RandomMirrorX", e.RandomMirrorX);
  keys.Flag("RandomMirrorY", e.RandomMirrorY);
  keys.Flag("RandomMirrorZ", e.RandomMirrorZ);
  keys.Flag("RandomReverseRot", e.RandomReverseRot);
  keys.Flag("WriteZBuf", e.WriteZBuf);
  keys.Ranged("Count", e.Count, 0.0, double(VisualEffectElement::kMaxCount));
  keys.Ranged("Speed", e.Speed, -double(VisualEffectElement::kMaxSpeed), double(VisualEffectElement::kMaxSpeed));
  keys.Float("vsize", e.vsize);
  keys.Pair("camDistFadeOut", e.camDistFadeOut);
  // The factor cancels the sqrt(2) that the diagonal of a uniform scale brings in, so the default
  // 32 stays about 32 at effect scale (1, 1) and becomes about 64 at (2, 2). The z scale plays no
  // part.
  e.vsize = e.vsize * std::sqrt(effectScale.x * effectScale.x + effectScale.y * effectScale.y) * kVisibilityFactor;
  keys.Float("BirthCountOff", e.BirthCountOff);
  {
    String countType;
    // The Has test catches a CountType line whose value cannot be read: countType is then still
    // empty and ends in the error below instead of silently meaning uniform.
    if (keys.Name("CountType", countType) || keys.Has("CountType")) {
      if (SameName(countType.CStr(), "uniform")) {
        e.CountType = 0;
      } else if (SameName(countType.CStr(), "random")) {
        e.CountType = 1;
      } else {
        Error("Unknown CountType '%s' in effect '%s'", countType.CStr(), effectName);
        return;
      }
    }
  }
  // The emission and trail settings are read only together with EmitEffect; without that key they
  // keep their defaults even if the file lists them. Only the name is stored here, and
  // LinkDefinitions binds it once all effects are merged.
  if (keys.Has("EmitEffect")) {
    keys.Name("EmitEffect", e.EmitEffect);
    keys.Ranged("EmitEffectPerTime", e.EmitEffectPerTime, 0.0, double(VisualEffectElement::kMaxEmitEffectPerTime));
    keys.Flag("EmitEffectRand", e.EmitEffectRand);
    keys.Flag("EmitEffectLocal", e.EmitEffectLocal);
    keys.Float("TraceEffectLifeTime", e.TraceEffectLifeTime);
    keys.Flag("TraceEffectFlag", e.TraceEffectFlag);
    keys.Float("TraceEffectWidth", e.TraceEffectWidth);
    keys.Int("TraceEffectId", e.TraceEffectId);
    keys.Float("TraceEffectTexScale", e.TraceEffectTexScale);
    keys.Float("TraceEffectFadeIn", e.TraceEffectFadeIn);
    keys.Float("TraceEffectFadeOut", e.TraceEffectFadeOut);
    keys.Float("TraceEffectTotalLifeTime", e.TraceEffectTotalLifeTime);
    keys.Float("TraceEffectTotalFadeOut", e.TraceEffectTotalFadeOut);
    keys.Pair("TraceEffectTotalFadeIn", e.TraceEffectTotalFadeIn);
    String shader;
    if (keys.Name("TraceEffectShader", shader) && !shader.IsEmpty()) e.TraceEffectShader = LoadShader(shader.CStr());
    keys.Vector("EmitEffectVolume", e.EmitEffectVolume);
  }
  {
    // The same blend name maps to a different mode for meshes than for particles and specials. An
    // unknown name is an error for a mesh, while the other kinds fall back to 9. Without BlendType
    // a "trace:" emitter gets 3, the additive mode of particles, before the kind's default is
    // considered.
    const bool mesh = e.kind == VisualEffectElement::kMesh;
    String blend;
    if (keys.BufferedName("BlendType", blend)) {
      if (SameName(blend.CStr(), "default")) {
        e.blendMode = mesh ? 7 : 9;
      } else if (SameName(blend.CStr(), "additive")) {
        e.blendMode = mesh ? 12 : 3;
      } else if (SameName(blend.CStr(), "subtractive")) {
        e.blendMode = mesh ? 17 : 5;
      } else if (mesh) {
        Error("Invalid blend mode '%s' in effects.cfg", blend.CStr());
        return;
      } else {
        e.blendMode = 9;
      }
    } else if (std::strncmp(e.EmitEffect.CStr(), "trace:", 6) == 0) {
      e.blendMode = 3;
    } else {
      e.blendMode = mesh ? 7 : 9;
    }
  }
  {
    String file;
    if (keys.BufferedName("TransformObjectFile", file)) {
      String objectName;
      if (!keys.Name("TransformObjectName", objectName)) {
        Error("'TransformObjectName' missing in effect: '%s'", effectName);
        return;
      }
      // The scene lives only to the end of this block and the object found belongs to it, so the
      // element takes its own copy rather than keeping the pointer.
      RVM_3dScene scene;
      RVM_Gfx::LoadScene(m_Gfx, file.CStr(), scene, 0);
      RVM_3dObject* object = scene.GetObjectByName(objectName.CStr(), 0);
      if (!object) {
        Error("Transformation object '%s' not found in scene '%s' of effect: '%s'", objectName.CStr(), file.CStr(),
              effectName);
        return;
      }
      e.transformObject = std::make_unique<RVM_3dObject>();
      RVM_3dObject::CopyObject(*object, *e.transformObject, 1);
    }
  }

  String block;
  while (reader.NextBlock(block)) {
    const int list = MotionListOf(block.CStr());
    if (list < 0) {
      if (block.CStr()[0] != ';') Warning("Unknown block name '%s' in effects.cfg", block.CStr());
      reader.SkipBlock();
      continue;
    }
    reader.EnterBlock();
    ReadMotion(reader, entry, effect, e, list, effectScale);
    reader.ExitBlock();
  }
}

// Appends one motion to the list its block names, so several blocks of the same name stack up in
// file order. How a motion joins the others defaults by list: positions add, rotations rotate, and
// scale, colour and alpha multiply; ConcatType overrides this.
void VisualEffectSystem::ReadMotion(ConfigFileReader& reader, int entry, VisualEffect& effect,
                                    VisualEffectElement& e, int list, const Vec3& effectScale) {
  const KeyReader keys{reader, entry};
  const char* effectName = effect.m_Name.CStr();
  VisualEffectMotionList& motions = e.motions[list];
  VisualEffectMotion& m = *motions.GetSlot(motions.Add());
  m.ConcatType = list == VisualEffectElement::kPosition   ? VisualEffectMotion::kAdd
                 : list == VisualEffectElement::kRotation ? VisualEffectMotion::kRotate
                                                          : VisualEffectMotion::kMultiply;
  String type;
  if (!keys.Name("type", type)) {
    Error("No 'type' specified for effect '%s'", effectName);
    return;
  }
  m.type = MotionTypeOf(type.CStr());
  if (m.type == VisualEffectMotion::kNone) {
    Error("Unknown animation type '%s' in effect '%s'", type.CStr(), effectName);
    return;
  }
  if (m.type == VisualEffectMotion::kBezier) {
    // A bezier motion without any curve keys would have nothing to evaluate, so the whole entry is
    // given up with an error.
    if (m.ReadCurve(reader, *this, entry) == 0) {
      Error("No bezier curve defined in effect '%s'", effectName);
      return;
    }
    float loopTime = 0.0f;
    keys.Float("curveLoopTime", loopTime);
    if (loopTime > 0.0f) {
      m.curve.loop = true;
      m.curve.loopEnd = loopTime;
    }
  }
  keys.Float("TimeOff", m.TimeOff);
  keys.Float("TimeCountOff", m.TimeCountOff);
  keys.Float("SpeedCountOff", m.SpeedCountOff);
  keys.Float("SpeedLocalCountOff", m.SpeedLocalCountOff);
  keys.Float("Speed", m.Speed);
  keys.Float("SpeedLocal", m.SpeedLocal);
  // Set before the key is read, so a block without TimeScale works along y instead of keeping the
  // zero vector of a fresh motion.
  m.TimeScale = {0.0f, 1.0f, 0.0f};
  keys.Vector("TimeScale", m.TimeScale);
  keys.Flag("TransformTimeScale", m.TransformTimeScale);
  keys.Vector("scale", m.scale);
  // Only position motions are distances that grow with the effect. Rotation, colour and alpha are
  // not lengths, and the size of the element already carries the effect's scale from ReadElement.
  if (list == VisualEffectElement::kPosition)
    m.scale = {m.scale.x * effectScale.x, m.scale.y * effectScale.y, m.scale.z * effectScale.z};
  keys.Vector("RotAxis", m.RotAxis);
  keys.Pair("TimeMinMax", m.TimeMinMax);
  double degrees;
  // The file gives degrees and the field holds radians: 180 becomes about 3.14159.
  if (keys.Double("RotAngle", degrees)) m.RotAngle = float(degrees * double(0.017453292f));
  keys.Vector("Offset", m.Offset);
  String concat;
  if (keys.Name("ConcatType", concat)) {
    if (SameName(concat.CStr(), "add")) {
      m.ConcatType = VisualEffectMotion::kAdd;
    } else if (SameName(concat.CStr(), "multiply")) {
      m.ConcatType = VisualEffectMotion::kMultiply;
    } else if (SameName(concat.CStr(), "rotate")) {
      m.ConcatType = VisualEffectMotion::kRotate;
    } else {
      Error("Unknown concatenation type '%s' in effect '%s'", concat.CStr(), effectName);
      return;
    }
  }
  // The offset goes into the fourth row after the rotation has been set, so with row vectors a
  // value is turned first and then shifted by an offset that is not itself rotated. hasTransform
  // stays 0 when both angle and offset are zero.
  m.transform.SetRotationAxis(m.RotAxis, m.RotAngle);
  m.transform.m41 = m.Offset.x;
  m.transform.m42 = m.Offset.y;
  m.transform.m43 = m.Offset.z;
  m.hasTransform = (m.RotAngle != 0.0f || Dot(m.Offset, m.Offset) != 0.0f) ? 1 : 0;
}

// A definition that is already loaded is overwritten rather than replaced, because running objects
// hold plain pointers to its elements. Elements are matched by position in their list: with two
// live particles and three fresh ones, the first two are overwritten and the third is added.
void VisualEffectSystem::MergeReadEffects(SearchTree<VisualEffect>& tree, DynaMem<String, 4, 1>& names) {
  // Only the names count: an effect left out stays in the tree it was read into.
  for (int i = 0; i < names.GetCount(); ++i) {
    const String& name = *names.GetAt(i);
    VisualEffect* fresh = tree.Find(name);
    VisualEffect* live = fresh ? m_Effects.Find(name) : nullptr;
    if (!live) {
      VisualEffect* copy = fresh ? m_Effects.Insert(name) : nullptr;
      if (!copy) continue;
      *copy = *fresh;
      m_EffectNames.Add(name);
      continue;
    }
    live->m_AmbiSound = fresh->m_AmbiSound;
    live->m_Index = fresh->m_Index;
    live->m_Name = fresh->m_Name;
    live->m_Sound = fresh->m_Sound;
    live->m_Children = fresh->m_Children;
    // Assigning an element also drops the scene or texture it had loaded, as VisualEffectLoaded
    // resets itself on copy, so an updated effect has to be prepared again before its new
    // resources are there.
    auto merge = [live](auto& liveList, auto& freshList) {
      for (int k = 0; k < freshList.GetCount(); ++k) {
        auto* element = k < liveList.GetCount() ? liveList.GetAt(k) : liveList.GetSlot(liveList.Add());
        *element = *freshList.GetAt(k);
        // The fresh element names the definition it was read into, which does not outlive the
        // load, so the owner is pointed back at the live one.
        element->owner = live;
      }
    };
    merge(live->m_Meshes, fresh->m_Meshes);
    merge(live->m_Specials, fresh->m_Specials);
    merge(live->m_Particles, fresh->m_Particles);
  }
}

// Runs over every definition in the system, not only those just read, so that effects loaded
// earlier are bound again after a reload as well.
void VisualEffectSystem::LinkDefinitions() {
  for (int i = 0; i < m_EffectNames.GetCount(); ++i) {
    VisualEffect* effect = m_Effects.Find(*m_EffectNames.GetAt(i));
    if (!effect) continue;
    // One column counter for each trail id modulo 3, started afresh for every effect. Columns are
    // handed out in ForEachElement's order: particles, specials, then meshes.
    int counters[3] = {0, 0, 0};
    effect->ForEachElement([&](VisualEffectElement& e) {
      // Definitions reach the system by copying, and their elements were given the address of the
      // effect they were first read into; this sets the owner to the definition that stays.
      e.owner = effect;
      // The remainder in C++ takes the sign of the dividend, so 3 is added and the remainder taken
      // again to keep the index in 0 to 2: an id of -1 gives 2. Ids 0 and 3 share counter 0 and so
      // take successive columns.
      const int id = ((e.TraceEffectId % 3) + 3) % 3;
      e.ResolveEmitter(*this, counters[id]);
    });
  }
}
