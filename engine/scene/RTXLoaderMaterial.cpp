// The material side of the text model importer: the material list with submaterials, texture
// maps with their UV parameters, shader parameters carried in material names, and the
// engine materials and textures that built and cloned meshes receive.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/scene/RTXKeywords.h"
#include "engine/gfx/RVM_Gfx.h"
#include "engine/scene/RTXLoader.h"
#include "engine/scene/RVM_3dScene.h"
#include "engine/scene/RVM_Mesh.h"

using namespace rtx;

namespace {

// The first occurrence of b in a without regard to case, or -1.
int FindNoCase(const char* a, const char* b) {
  // The loop compares in upper case from each start position, and the test on a[i + k] ends a
  // comparison at the end of a. An empty a gives -1, whatever b holds.
  const std::size_t n = std::strlen(b);
  for (int i = 0; a[i]; ++i) {
    std::size_t k = 0;
    while (k < n && a[i + int(k)] &&
           std::toupper(static_cast<unsigned char>(a[i + int(k)])) == std::toupper(static_cast<unsigned char>(b[k])))
      ++k;
    if (k == n) return i;
  }
  return -1;
}

// The fourth component stays as it was, so the alpha of 1 that the material records start with
// survives.
void SetColour(float target[4], const Vec3& c) {
  target[0] = c.x;
  target[1] = c.y;
  target[2] = c.z;
}

}  // namespace

// The number after each material keyword has to equal the count read so far, because a mesh's
// material reference is used directly as an index into the list. The first material must be 0, the
// next 1; a file that goes from 0 to 2 ends in the error.
int RTXLoader::ReadMaterialList() {
  int read = 0;
  return ReadBlockKeys([&](int token) {
    if (token == kT_MATERIAL_COUNT) {
      ReadInteger();
    } else if (token == kT_MATERIAL) {
      const int n = ReadInteger();
      if (n != read) {
        Error("Material in wrong order!");
        return 1;
      }
      // The list holds pointers, so the record that currentMaterial points to stays in place when
      // a later push_back makes the list grow.
      materials.push_back(std::make_unique<RTX_MaterialInfo>());
      currentMaterial = materials.back().get();
      ++read;
      FindBlockStart();
      if (ReadMaterial() == 1) return 1;
    }
    return 0;
  });
}

// Fills the record that currentMaterial points to at entry and calls itself for submaterials. The
// reference m stays on this block's own record through the recursion, while the helpers for maps
// and animation go through currentMaterial. Keywords without a case are passed over.
int RTXLoader::ReadMaterial() {
  RTX_MaterialInfo& m = *currentMaterial;
  int submaterialsRead = 0;
  return ReadBlockKeys([&](int token) {
    int result = 0;
    switch (token) {
      case kT_MATERIAL_NAME:
        ReadString(m.name);
        ReadShaderParams(m.material, m.name.CStr());
        break;
      case kT_MATERIAL_DIFFUSE:
        SetColour(m.diffuse, ReadTriple());
        break;
      case kT_MATERIAL_AMBIENT:
        SetColour(m.ambient, ReadTriple());
        break;
      case kT_MATERIAL_SPECULAR:
        SetColour(m.specular, ReadTriple());
        break;
      case kT_MATERIAL_SHINESTRENGTH:
        m.shineStrength = ReadReal();
        break;
      case kT_MATERIAL_SHINE:
        m.shine = ReadReal();
        break;
      case kT_MATERIAL_TRANSPARENCY:
        m.transparency = ReadReal();
        break;
      case kT_MATERIAL_TRANSPARENCY_TYPE: {
        Token word;
        ReadWordAfterSpaces(word);
        // The word is read in either case so that the reader moves past it, but it counts only if
        // a transparency above 0 came earlier in the block. Any other word leaves type 0.
        if (m.transparency > 0) {
          if (EqualNoCase(word, "Additive")) m.transparencyType = 1;
          if (EqualNoCase(word, "Subtractive")) m.transparencyType = 2;
        }
        break;
      }
      case kT_MATERIAL_TWOSIDED:
        m.twoSided = ReadInteger() != 0 ? 1 : 0;
        break;
      case kT_MATERIAL_SELFILLUM_COLOR:
        SetColour(m.selfIllumination, ReadTriple());
        m.selfIllumination[3] = 1;
        break;
      case kT_NUMSUBMTLS:
        m.declaredSubmaterials = ReadInteger();
        break;
      case kT_SUBMATERIAL: {
        const int n = ReadInteger();
        // Submaterials are later picked by index from a face's material id, so their numbers must
        // run 0, 1, 2 without gaps, as in the outer list.
        if (n != submaterialsRead) {
          Error("Submaterial in wrong order!");
          return 1;
        }
        ++submaterialsRead;
        m.submaterials.push_back(std::make_unique<RTX_MaterialInfo>());
        FindBlockStart();
        // ReadMap and ReadMaterialAnimation write to currentMaterial, so it must point to the
        // submaterial during the nested call and back to this record afterwards. Without the
        // second step, maps that follow the submaterial in the parent's block would land in the
        // submaterial.
        currentMaterial = m.submaterials.back().get();
        result = ReadMaterial();
        currentMaterial = &m;
        break;
      }
      case kT_MATERIAL_ANIMATION:
        FindBlockStart();
        result = ReadMaterialAnimation();
        break;
      case kT_MAP_DIFFUSE:
      case kT_MAP_REFLECT:
      case kT_MAP_SPECULAR:
      case kT_MAP_SELFILLUM:
      case kT_MAP_BUMP:
      case kT_MAP_OPACITY: {
        static const struct {
          int token, kind;
        } kKinds[] = {{kT_MAP_DIFFUSE, 1}, {kT_MAP_REFLECT, 2}, {kT_MAP_SPECULAR, 3},
                      {kT_MAP_SELFILLUM, 5}, {kT_MAP_BUMP, 6},   {kT_MAP_OPACITY, 7}};
        int kind = 0;
        for (const auto& k : kKinds)
          if (k.token == token) kind = k.kind;
        FindBlockStart();
        // A map that is switched off still has to be consumed up to its closing brace, or its
        // keywords would be taken for those of the material.
        if (!ReadsMapKind(kind)) {
          result = SkipBlock();
          break;
        }
        RTX_MapInfo map;
        // ReadMap may add a second map to the same list while it runs, so that one ends up ahead
        // of this one. LoadMaterialMaps sorts the list by kind, so the order here does not decide
        // the stages.
        result = ReadMap(map);
        map.kind = kind;
        currentMaterial->maps.push_back(map);
        break;
      }
      default:
        break;
    }
    if (result == 1) return 1;
    return 0;
  });
}

bool RTXLoader::ReadsMapKind(int kind) const {
  // Without a graphics object every map is read.
  if (!graphics) return true;
  // A graphics object set to no textures still lets the diffuse maps through; the switches for the
  // other kinds then no longer matter.
  const bool diffuseOnly = graphics->noTextures != 0;
  switch (kind) {
    case 1: return true;
    case 2:
    case 6: return !diffuseOnly && graphics->reflectionMapsOn;
    // The specular maps follow the self-illumination switch.
    case 3:
    case 5: return !diffuseOnly && graphics->selfIllumMapsOn;
    case 4: return !diffuseOnly && graphics->lightMapsOn;
    case 7: return !diffuseOnly;
    default: return true;
  }
}

// An attribute keyword selects a track and the control blocks after it fill that track, so the
// attribute has to come first. With nothing selected the block is skipped.
int RTXLoader::ReadMaterialAnimation() {
  // The selected track: a colour track of the current material, the opacity track, or none.
  RVM_Material& material = currentMaterial->material;
  ColorSpline* colourTrack = nullptr;
  bool opacity = false;
  return ReadBlockKeys([&](int token) {
    int result = 0;
    if (token == kT_MATERIAL_ATTRIBUTE) {
      String name;
      ReadString(name);
      static const struct {
        const char* name;
        ColorSpline RVM_Material::*track;
      } kColourTracks[] = {{"Diffuse", &RVM_Material::diffuseTrack},
                           {"Ambient", &RVM_Material::ambientTrack},
                           {"Specular", &RVM_Material::specularTrack},
                           {"SelfIllumColor", &RVM_Material::emissiveTrack}};
      // Both selections are set anew for each attribute, so the keys of an unknown attribute are
      // skipped instead of going to the track chosen before.
      colourTrack = nullptr;
      for (const auto& entry : kColourTracks)
        if (EqualNoCase(name.CStr(), entry.name)) colourTrack = &(material.*entry.track);
      opacity = EqualNoCase(name.CStr(), "Opacity");
    } else if (token == kT_CONTROL_FLOAT_BEZIER || token == kT_CONTROL_FLOAT_LINEAR) {
      FindBlockStart();
      // The file animates opacity while the track holds transparency, hence the 1 for the invert
      // argument.
      result = opacity ? ReadFloatTrack(material.transparencyTrack, 1) : SkipBlock();
    } else if (token == kT_CONTROL_COLOR_BEZIER || token == kT_CONTROL_COLOR_LINEAR) {
      FindBlockStart();
      result = colourTrack ? ReadColorTrack(*colourTrack) : SkipBlock();
    }
    if (result == 1) return 1;
    return 0;
  });
}

// Replaces the track's keys with those of the block. Times stay in ticks and tangents stay per
// tick until ConvertColorTrack runs, since the frame settings that the conversion uses may still
// change while reading goes on.
int RTXLoader::ReadColorTrack(ColorSpline& track) {
  constexpr int kMaxColourKeys = 8192;
  track.keys.clear();
  const int result = ReadBlockKeys([&](int token) {
    if (token != kT_CONTROL_BEZIER_POINT3_KEY && token != kT_CONTROL_POINT3_KEY) return 0;
    // Keys past the limit are dropped with one warning each. Their numbers stay unread here and
    // pass through the block loop as tokens that are no keyword.
    if (track.GetKeyCount() >= kMaxColourKeys) {
      Warning("Not more than 8192 float bezier keys allowed");
      return 0;
    }
    auto colour = [](const Vec3& v) { return RVM_ColorValue{v.x, v.y, v.z, 1}; };
    RVM_ColorKey key;
    key.time = ReadReal();
    key.value = colour(ReadTriple());
    key.inTangent = key.outTangent = RVM_ColorValue{0, 0, 0, 1};
    if (token == kT_CONTROL_BEZIER_POINT3_KEY) {
      key.inTangent = colour(ReadTriple());
      key.outTangent = colour(ReadTriple());
    } else {
      // One linear key is enough to switch the interpolation of the whole track; its tangents keep
      // the zero colour set above.
      track.interpolation = 0;
    }
    track.keys.push_back(key);
    return 0;
  });
  track.tangentsComputed = false;
  return result;
}

// Turns tangents per tick into tangents per key interval and the times into seconds. With keys at
// 0, 160 and 480 ticks, the middle key's in tangent is multiplied by 160 and its out tangent by
// 320; at the default settings its time becomes 160 / 4800, about 0.033 seconds. It must run once
// per track, because a second run would scale everything again.
void RTXLoader::ConvertColorTrack(ColorSpline& track) {
  const int count = track.GetKeyCount();
  std::vector<float> ticks(std::size_t(count > 0 ? count : 0));
  // The tick times are saved first because the loop overwrites them: at key i, the time of key i -
  // 1 is already in seconds and could not give the interval.
  for (int i = 0; i < count; ++i) ticks[std::size_t(i)] = track.keys[std::size_t(i)].time;
  auto scale = [](RVM_ColorValue& v, float f) {
    v.r *= f;
    v.g *= f;
    v.b *= f;
    v.a *= f;
  };
  for (int i = 0; i < count; ++i) {
    RVM_ColorKey& key = track.keys[std::size_t(i)];
    if (i > 0) scale(key.inTangent, ticks[std::size_t(i)] - ticks[std::size_t(i - 1)]);
    if (i + 1 < count) scale(key.outTangent, ticks[std::size_t(i + 1)] - ticks[std::size_t(i)]);
    key.time = TickToSeconds(key.time);
  }
}

int RTXLoader::ReadMapAnimation(RTX_MapInfo& map) {
  // An unknown attribute keeps the previous selection.
  int selected = -1;
  return ReadBlockKeys([&](int token) {
    int result = 0;
    if (token == kT_MAP_ATTRIBUTE) {
      String name;
      ReadString(name);
      // The order has to match the track numbers of RVM_TextureAnimation, as the position of the
      // name serves as the index into uvKeys. Unlike the material attributes, these names are
      // compared with regard to case.
      static const char* const kNames[RVM_TextureAnimation::kTracks] = {"OffsetU", "OffsetV", "TileU", "TileV",
                                                                        "AngleW"};
      for (int i = 0; i < RVM_TextureAnimation::kTracks; ++i)
        if (std::strcmp(name.CStr(), kNames[i]) == 0) selected = i;
    } else if (token == kT_CONTROL_FLOAT_BEZIER) {
      FindBlockStart();
      // Before the first known attribute selected is -1, and the block is skipped so that no index
      // below 0 reaches uvKeys.
      result = selected >= 0 ? ReadMapFloatKeys(map.uvKeys[selected]) : SkipBlock();
    } else if (token == kT_CONTROL_FLOAT_LINEAR) {
      FindBlockStart();
      result = SkipBlock();
    }
    if (result == 1) return 1;
    return 0;
  });
}

int RTXLoader::ReadEnvironmentMap() {
  String bitmap;
  const int result = ReadBlockKeys([&](int token) {
    if (token == kT_BITMAP) ReadString(bitmap);
    return 0;
  });
  // Without a bitmap name or a scene to fill, an environment texture set earlier stays untouched.
  if (bitmap.IsEmpty() || !target) return result;
  // Looked up like the maps: beside the model first, then through the search list.
  if (loadTextures && graphics && graphics->IsDeviceCreated()) {
    String path;
    if (!baseDirectory.IsEmpty()) path = graphics->FindTextureFile((baseDirectory + "/" + bitmap).CStr());
    if (path.IsEmpty()) path = graphics->FindTextureFile(bitmap.CStr());
    if (path.IsEmpty()) {
      Warning("Can not open environment texture file %s", bitmap.CStr());
    } else {
      // An existing texture object is reused, so a second environment block loads into the same
      // object.
      if (!target->environmentTexture) target->environmentTexture = new RVM_Texture();
      graphics->LoadTexture(target->environmentTexture, path.CStr(), 0, -1, -1, 1);
    }
  }
  if (target->environmentTexture)
    target->environmentTexture->SetStageFileName(target->environmentTexture->GetCurrentStage(), bitmap.CStr());
  return result;
}

// Collects the keys first and then sizes the track once, so the block replaces what the track held
// and a block without keys empties it. Times remain in ticks; CopyMapTracks converts its own copy
// later.
int RTXLoader::ReadMapFloatKeys(BezierSpline<float>& track) {
  constexpr int kMaxMapKeys = 1024;
  std::vector<BezierSpline<float>::Key> keys;
  const int result = ReadBlockKeys([&](int token) {
    if (token != kT_CONTROL_BEZIER_FLOAT_KEY) return 0;
    if (int(keys.size()) >= kMaxMapKeys) {
      Warning("More than 1024 float bezier keys");
      return 0;
    }
    BezierSpline<float>::Key key;
    key.time = ReadReal();
    key.value = ReadReal();
    key.inTangent = ReadReal();
    key.outTangent = ReadReal();
    keys.push_back(key);
    return 0;
  });
  track.Resize(int(keys.size()));
  for (std::size_t i = 0; i < keys.size(); ++i) track.GetKey(int(i)) = keys[i];
  return result;
}

namespace {

// The keys of a map block that give one member of the map one number.
struct MapNumberKey {
  int token;
  float RTX_MapInfo::*member;
};
constexpr MapNumberKey kMapNumberKeys[] = {
    {kT_MAP_AMOUNT, &RTX_MapInfo::amount},          {kT_UVW_U_OFFSET, &RTX_MapInfo::uOffset},
    {kT_UVW_V_OFFSET, &RTX_MapInfo::vOffset},       {kT_UVW_U_TILING, &RTX_MapInfo::uTiling},
    {kT_UVW_V_TILING, &RTX_MapInfo::vTiling},       {kT_UVW_W_ANGLE, &RTX_MapInfo::wAngle},
    {kT_TIME_STARTFRAME, &RTX_MapInfo::startFrame}, {kT_TIME_PLAYBACKRATE, &RTX_MapInfo::playbackRate},
};

}  // namespace

// Reads one map and then derives its UV transform. A nested generic block is read by a recursive
// call, the first one into this same map, so that a wrapping map takes over the bitmap and UV
// values of the map inside it.
int RTXLoader::ReadMap(RTX_MapInfo& map) {
  int generics = 0;
  const int result = ReadBlockKeys([&](int token) {
    switch (token) {
      case kT_BITMAP:
        ReadString(map.bitmap);
        break;
      case kT_MAP_CLASS: {
        String name;
        ReadString(name);
        if (EqualNoCase(name.CStr(), "RGB Multiply"))
          map.multiply = true;
        else if (EqualNoCase(name.CStr(), "Bitmap"))
          map.multiply = false;
        else if (reportLevel >= 10)
          Warning("Unknown map class: '%s' in material '%s'", name.CStr(), currentMaterial->name.CStr());
        break;
      }
      case kT_MAP_SUBNO:
        ReadInteger();
        break;
      case kT_MAP_CHANNEL:
        map.mappingChannel = ReadInteger();
        break;
      case kT_MAP_GENERIC: {
        FindBlockStart();
        int nested = 0;
        if (map.multiply && generics > 0 && !ReadsMapKind(4)) {
          nested = SkipBlock();
        } else if (map.multiply && generics > 0) {
          RTX_MapInfo second;
          nested = ReadMap(second);
          second.kind = 4;
          // The second map must be stored here, since the caller receives a single map and knows
          // nothing of this one. Its kind is set after the nested read because ReadMap itself
          // leaves the kind alone.
          currentMaterial->maps.push_back(second);
        } else {
          nested = ReadMap(map);
        }
        ++generics;
        if (nested == 1) return 1;
        break;
      }
      case kT_UVW_U_ANGLE:
      case kT_UVW_V_ANGLE:
        // Of the three angles only W enters the transform below; the other two are read just to
        // move past them.
        ReadReal();
        break;
      case kT_UVW_TILE_U:
      case kT_UVW_TILE_V: {
        String word;
        ReadString(word);
        const bool u = token == kT_UVW_TILE_U;
        // A word other than these two leaves both flags of the axis as they were.
        if (EqualNoCase(word.CStr(), "Tile")) (u ? map.uTile : map.vTile) = 1;
        if (EqualNoCase(word.CStr(), "Mirror")) (u ? map.uMirror : map.vMirror) = 1;
        break;
      }
      case kT_TIME_ENDCONDITION: {
        String word;
        ReadString(word);
        if (EqualNoCase(word.CStr(), "loop"))
          map.endCondition = 0;
        else if (EqualNoCase(word.CStr(), "pingpong"))
          map.endCondition = 1;
        else if (EqualNoCase(word.CStr(), "hold"))
          map.endCondition = 2;
        else
          Warning("Unknown end condition for map time parameter");
        break;
      }
      case kT_MAP_ANIMATION:
        FindBlockStart();
        if (ReadMapAnimation(map) == 1) return 1;
        break;
      default:
        // Tokens that are not in the table match no entry and are ignored, so unknown map keywords
        // do no harm to the values read so far.
        for (const MapNumberKey& key : kMapNumberKeys)
          if (key.token == token) map.*key.member = ReadReal();
        break;
    }
    return 0;
  });
  // The nested call has already mirrored this map and built its transform. Doing it again would
  // double a mirrored tiling twice, giving 4 instead of 2 for a tiling of 1.
  if (generics > 0) return result;
  // A mirrored axis shows the image twice per tile: the tiling doubles and the offset moves
  // by half a tile, also in the animated keys.
  auto mirror = [](float& tiling, float& offset, BezierSpline<float>& tilingKeys, BezierSpline<float>& offsetKeys) {
    // The tiling is doubled first, as the offset step uses the new value: tiling 1 and offset 0
    // become tiling 2 and offset -0.25, which is half of the smaller tile. Tiling keys double with
    // their tangents; offset keys shift by a constant, so their tangents stay.
    tiling *= 2;
    offset -= 0.5f / tiling;
    for (int i = 0; i < tilingKeys.GetKeyCount(); ++i) {
      BezierSpline<float>::Key& key = tilingKeys.GetKey(i);
      key.value *= 2;
      key.inTangent *= 2;
      key.outTangent *= 2;
    }
    for (int i = 0; i < offsetKeys.GetKeyCount(); ++i) offsetKeys.GetKey(i).value -= 0.5f / tiling;
  };
  using Track = RVM_TextureAnimation;
  if (map.uMirror) mirror(map.uTiling, map.uOffset, map.uvKeys[Track::kScaleU], map.uvKeys[Track::kOffsetU]);
  if (map.vMirror) mirror(map.vTiling, map.vOffset, map.uvKeys[Track::kScaleV], map.uvKeys[Track::kOffsetV]);
  RVM_Matrix t = RVM_Matrix::Identity();
  // Moves the image centre to the origin so that rotation and tiling work around it. The V offset
  // has the opposite sign to the U offset because the t-vertices are stored with 1 - v.
  t.m41 = -0.5f - map.uOffset;
  t.m42 = map.vOffset - 0.5f;
  RVM_Matrix rotation, scaling;
  rotation.SetRotationAxis({0, 0, 1}, -map.wAngle);
  scaling.SetScaling(map.uTiling, map.vTiling, 1);
  t = t * rotation * scaling;
  // Undoes the centring and moves the translation to the third row, where a row vector (u, v, 1)
  // picks it up. With tiling 2 and no offset or angle, m41 is -1 and m31 becomes -0.5, so u = 0.5
  // maps to 2 * 0.5 - 0.5 = 0.5 and the centre stays fixed.
  t.m31 = t.m41 + 0.5f;
  t.m32 = t.m42 + 0.5f;
  t.m41 = t.m42 = t.m43 = 0;
  t.m33 = 1;
  t.m44 = 1;
  map.uvTransform = t;
  return result;
}

// Expects the attribute, an equals sign and a value in single quotes, with blanks or tabs allowed
// around the sign. In "Wood shader='glow.fx'" the attribute "shader" gives "glow.fx". The first
// occurrence of the attribute decides: if it is not followed by this form, the result is empty.
// Callers cannot tell a missing value from an empty one.
String RTXLoader::GetAttributeValue(const char* text, const char* attribute) {
  String empty;
  const int at = FindNoCase(text, attribute);
  if (at < 0) return empty;
  const char* p = text + at + std::strlen(attribute);
  while (*p == ' ' || *p == '\t') ++p;
  if (*p != '=') return empty;
  ++p;
  while (*p == ' ' || *p == '\t') ++p;
  if (*p != '\'') return empty;
  ++p;
  const char* end = std::strchr(p, '\'');
  if (!end) return empty;
  String value;
  value = std::string(p, std::size_t(end - p)).c_str();
  return value;
}

// Takes the effect file and up to eight scalar and eight vector parameters from the material's
// name; parameter numbers 1 to 8 go to indices 0 to 7. A name without them leaves the effect file
// name empty and the present flags untouched.
void RTXLoader::ReadShaderParams(RVM_Material& material, const char* name) {
  material.effectFileName = GetAttributeValue(name, "shader");
  for (int i = 1; i <= 8; ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "fParam%i", i);
    const String f = GetAttributeValue(name, key);
    if (!f.IsEmpty()) {
      material.scalarParameters[i - 1] = float(std::strtod(f.CStr(), nullptr));
      material.scalarPresent[i - 1] = 1;
    }
    std::snprintf(key, sizeof key, "vParam%i", i);
    const String v = GetAttributeValue(name, key);
    if (v.IsEmpty()) continue;
    float values[3] = {};
    int count = 0;
    const char* p = v.CStr();
    // Reads up to three numbers separated by commas and stops at the first text that is no number,
    // which strtod shows by leaving end at p. "1, 0.5, 2" gives three values; "1, 0.5" stores two,
    // but the parameter is not marked present.
    while (count < 3 && *p) {
      char* end = nullptr;
      values[count] = float(std::strtod(p, &end));
      if (end == p) break;
      ++count;
      p = end;
      while (*p == ' ' || *p == '\t') ++p;
      if (*p != ',') break;
      ++p;
    }
    for (int k = 0; k < count; ++k) material.vectorParameters[i - 1][k] = values[k];
    if (count == 3) material.vectorPresent[i - 1] = 1;
  }
}

void RTXLoader::FinishMaterials() {
  for (auto& material : materials) FinishMaterial(*material);
}

// Transfers the values as read into the engine material and converts its tracks. All frame
// settings must be known by then, and it must run once per material because the track conversions
// are not repeatable. It also has to come before LoadMaterialMaps, whose white colours and
// transparency flag it would overwrite.
void RTXLoader::FinishMaterial(RTX_MaterialInfo& m) {
  RVM_Material& e = m.material;
  e.diffuse = {m.diffuse[0], m.diffuse[1], m.diffuse[2], 1};
  e.ambient = {m.ambient[0], m.ambient[1], m.ambient[2], 1};
  // The strength is folded into the colour: a specular of 0.8 with strength 0.5 gives 0.4. The
  // shine is a fraction that becomes the exponent, 0.25 giving 25.
  e.specular = {m.specular[0] * m.shineStrength, m.specular[1] * m.shineStrength, m.specular[2] * m.shineStrength, 1};
  e.emissive = {m.selfIllumination[0], m.selfIllumination[1], m.selfIllumination[2], 1};
  e.power = m.shine * 100;
  e.transparency = m.transparency;
  e.blendMode = m.transparencyType;
  e.twoSided = m.twoSided;
  ConvertColorTrack(e.diffuseTrack);
  ConvertColorTrack(e.ambientTrack);
  ConvertColorTrack(e.specularTrack);
  ConvertColorTrack(e.emissiveTrack);
  ConvertFloatTrack(e.transparencyTrack);
  // Any transparency key marks the material as transparent, even when its resting value is 0,
  // since the animation can change it.
  e.transparent = m.transparency > 0 || e.transparencyTrack.GetKeyCount() > 0 ? 1 : 0;
  for (auto& sub : m.submaterials) FinishMaterial(*sub);
}

namespace {
// The rank of a map kind in the stage order: reflection first, then diffuse, opacity, bump, the
// second multiply map, self-illumination and specular. Kinds not in the table rank last with 8.
int KindPriority(int kind) {
  static const int kOrder[] = {2, 1, 7, 6, 4, 5, 3, 0};
  for (int i = 0; i < 8; ++i)
    if (kOrder[i] == kind) return i;
  return 8;
}
}  // namespace

// Sorts the maps into stage order and fills one texture stage from each, then does the same for
// the submaterials. The mapsLoaded flag makes a repeated call harmless when several meshes use one
// material.
void RTXLoader::LoadMaterialMaps(RTX_MaterialInfo& m) {
  if (m.mapsLoaded) return;
  if (!m.material.effectFileName.IsEmpty()) m.material.transparent = 1;
  // The sort is stable so that maps of the same kind keep the order in which they were added.
  std::stable_sort(m.maps.begin(), m.maps.end(),
                   [](const RTX_MapInfo& a, const RTX_MapInfo& b) { return KindPriority(a.kind) < KindPriority(b.kind); });
  if (loadTextures) {
    // Four stages, 0 to 3, are accepted; a fifth map raises the error before any stage is touched.
    if (m.maps.size() > 4) Error("Invalid texture stage selected: %i", 4);
    for (std::size_t i = 0; i < m.maps.size(); ++i) {
      const RTX_MapInfo& map = m.maps[i];
      // The stage must be selected before the load and before CopyMapTracks, as CopyMapTracks
      // writes to whichever stage is current.
      m.texture.SelectStage(int(i), 0);
      // The images load only through a graphics object with a device; without one the
      // stages keep their names and settings.
      if (graphics && graphics->IsDeviceCreated() && !map.bitmap.IsEmpty()) {
        String path;
        if (!baseDirectory.IsEmpty()) path = graphics->FindTextureFile((baseDirectory + "/" + map.bitmap).CStr());
        if (path.IsEmpty()) path = graphics->FindTextureFile(map.bitmap.CStr());
        if (path.IsEmpty()) {
          Warning("Can not open map '%s'", map.bitmap.CStr());
        } else {
          if (graphics->GetResourcePathCheckLevel() == 1) graphics->CheckResourcePath(path.CStr());
          const int framesBefore = m.texture.GetFrameCount();
          graphics->LoadTexture(&m.texture, path.CStr(), 0, -1, -1, optionBit0 ? 1 : 0);
          // Only the alpha of a diffuse image makes the material transparent, and a flag that is
          // already set is never taken back.
          if (map.kind == 1 && !m.material.transparent) m.material.transparent = m.texture.HasAlpha() ? 1 : 0;
          // The first map that brings in frames sets the timing of the sequence; later maps leave
          // it alone. At 30 frames per second, start frame 15 gives 0.5 seconds and playback rate
          // 2 gives 1/60 second per frame. A zero speed or rate gives 0 instead of a division by
          // zero.
          if (m.texture.GetFrameCount() > 0 && framesBefore == 0) {
            const float rate = map.playbackRate * frameSpeed;
            m.texture.SetSequence(frameSpeed != 0 ? map.startFrame / frameSpeed : 0, rate != 0 ? 1 / rate : 0,
                                  map.endCondition);
          }
        }
      }
      // White lets the image show in its own colours instead of being tinted by the material. This
      // happens even when no image was loaded.
      if (map.kind == 1) {
        m.material.diffuse.r = m.material.diffuse.g = m.material.diffuse.b = 1;
        m.material.ambient.r = m.material.ambient.g = m.material.ambient.b = 1;
      }
      CopyMapTracks(m, map);
      m.texture.SetStageFileName(int(i), map.bitmap.CStr());
    }
    m.texture.SelectStage(0, 0);
  }
  for (auto& sub : m.submaterials) LoadMaterialMaps(*sub);
  m.mapsLoaded = 1;
}

// Works on the texture's current stage, which the caller has to select. The values come after
// mirroring, so tiling and offset agree with uvTransform.
void RTXLoader::CopyMapTracks(RTX_MaterialInfo& m, const RTX_MapInfo& map) {
  MapInfo& stage = m.texture.GetMapInfo(m.texture.GetCurrentStage());
  using Track = RVM_TextureAnimation;
  RVM_TextureAnimation& animation = stage.animation;
  animation.values[Track::kOffsetU] = map.uOffset;
  animation.values[Track::kOffsetV] = map.vOffset;
  animation.values[Track::kScaleU] = map.uTiling;
  animation.values[Track::kScaleV] = map.vTiling;
  animation.values[Track::kRotation] = map.wAngle;
  for (int i = 0; i < Track::kTracks; ++i) {
    animation.tracks[i].Clear();
    if (map.uvKeys[i].GetKeyCount() == 0) continue;
    // The conversion to seconds is done on the copy; the map's own keys stay in ticks, so copying
    // them again gives the same result.
    animation.tracks[i].CopyFrom(map.uvKeys[i]);
    ConvertFloatTrack(animation.tracks[i]);
  }
  // The stage record: what the map is for, its transform, amount and addressing.
  stage.mapType = map.kind;
  stage.matrix = map.uvTransform;
  const RVM_Matrix identity = RVM_Matrix::Identity();
  // The comparison is bit for bit. Keys switch the matrix on as well, because a map whose resting
  // transform is the identity still moves once it is animated.
  stage.matrixActive = std::memcmp(&map.uvTransform, &identity, sizeof identity) != 0 ? 1 : 0;
  for (const auto& track : animation.tracks)
    if (track.GetKeyCount() > 0) stage.matrixActive = 1;
  stage.amount = map.amount;
  stage.mirrorU = map.uMirror;
  stage.mirrorV = map.vMirror;
  stage.wrapU = map.uTile;
  stage.wrapV = map.vTile;
}

// A clone uses its own material reference but the attribute numbering of its source mesh, since
// the load info of the source holds the remap from material ids to attributes.
void RTXLoader::AssignCloneMaterials() {
  for (int i = 0; i < target->GetMeshCount(); ++i) {
    RVM_Mesh& clone = *target->GetMeshAt(i);
    if (clone.cloneSource.IsEmpty()) continue;
    RTX_MeshLoadInfo* own = meshLoadInfo.Find(clone.objectName);
    if (!own) Error("Internal error: no mesh info for mesh '%s'", clone.objectName.CStr());
    const RTX_MeshLoadInfo* source = meshLoadInfo.Find(clone.cloneSource);
    const int r = own->materialRef;
    // A reference beyond the material list counts as no material.
    RTX_MaterialInfo* material = r >= 0 && r < int(materials.size()) ? materials[std::size_t(r)].get() : nullptr;
    const int c = material ? int(material->submaterials.size()) : 0;
    // One material is enough without submaterials; otherwise one per attribute of the source. A
    // missing source gives 0 and the clone is passed over, so source is not null in the loop
    // below.
    const int n = !material || c < 1 ? 1 : (source ? source->attributesUsed : 0);
    if (n < 1) continue;
    clone.AllocMaterials(n);
    if (!material) {
      clone.SetMaterial(0, DefaultMaterial(own->wireframeColour));
    } else if (c < 1) {
      clone.SetMaterial(0, material->material);
      clone.SetTexture(0, material->texture);
    } else {
      // Finds for each attribute the first material id mapped to it and takes that submaterial.
      // With remap {1, 0}, attribute 0 gets submaterial 1 and attribute 1 gets submaterial 0. Ids
      // beyond the list wrap around: id 5 of 3 submaterials takes number 2.
      for (int a = 0; a < n; ++a)
        for (std::size_t e = 0; e < source->remap.size(); ++e) {
          if (source->remap[e] != a) continue;
          RTX_MaterialInfo& sub = *material->submaterials[e % std::size_t(c)];
          clone.SetMaterial(a, sub.material);
          clone.SetTexture(a, sub.texture);
          break;
        }
    }
  }
}

RVM_Material RTXLoader::DefaultMaterial(const float colour[4]) const {
  RVM_Material material;
  material.diffuse = {colour[0], colour[1], colour[2], colour[3]};
  // Ambient follows the wireframe colour, alpha included, while black specular and emissive
  // colours add no highlight or glow.
  material.ambient = material.diffuse;
  material.specular = {0, 0, 0, 1};
  material.emissive = {0, 0, 0, 1};
  return material;
}
