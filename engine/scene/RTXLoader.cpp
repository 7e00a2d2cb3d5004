/*
 * Reads a scene file as text and fills an RVM_3dScene from it, or an RVM_AniCycle by way of a
 * temporary scene. ReadFile resets the loader's state and loads the whole text, then ParseBlock
 * walks the keywords and hands each block to the reader of its kind, which stores into target
 * through currentObject and animatedNode. A block reader's result of 1 means that the text ended
 * early, and it is passed up until ParseBlock returns 0. Most key times stay in ticks until
 * FinishScene, which links, converts and measures the finished scene.
 */
#include "engine/scene/RTXLoader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/scene/RTXKeywords.h"
#include "engine/scene/RVM_3dScene.h"
#include "engine/scene/RVM_AniCycle.h"
#include "engine/scene/RVM_SceneFile.h"
#include "platform/fs/PathResolver.h"

using namespace rtx;

namespace {


// Bezier key flags: bits 7 to 9 the in tangent's type, 10 to 12 the out tangent's; 2 is a step.
constexpr int kStepType = 2;
// The test sees its own three bits only: flags of 2 << 7, which is 256, step in but do not step
// out, and 2 << 10, which is 2048, the other way round.
bool InIsStep(int flags) { return ((flags >> 7) & 7) == kStepType; }
bool OutIsStep(int flags) { return ((flags >> 10) & 7) == kStepType; }

constexpr int kMaxFloatKeys = 8192;
// A rotation key is split into one key per started half turn; more than this many pieces
// come only from a nonsensical angle.
constexpr int kMaxRotationSplits = 1024;

// A colour component from 0 to 1 as a byte; values outside are held at the ends.
uint32_t ColourByte(float value) {
  // The fraction is cut off, not rounded: 0.5 gives 127.5 and so 127. The first test is written as
  // a negation so that a NaN, which fails every comparison, gives 0 and never reaches the
  // conversion to an integer.
  float scaled = value * 255.0f;
  if (!(scaled > 0)) return 0;
  if (scaled >= 255) return 255;
  return uint32_t(scaled);
}

// Red lies in bits 16 to 23, green in 8 to 15 and blue in 0 to 7. The top byte stays zero, so a
// caller that needs an alpha value has to put it in: (1, 0.5, 0) gives 0x00FF7F00.
uint32_t ColourBytes(const Vec3& c) { return (ColourByte(c.x) << 16) | (ColourByte(c.y) << 8) | ColourByte(c.z); }

// A NaN fails v > 0 and comes out as 0.
float Clamp01(float v) { return !(v > 0) ? 0.0f : (v > 1 ? 1.0f : v); }

// Restores the loader's target when a load ends, also by an error.
struct TargetGuard {
  // A reference to the loader's own pointer, so the guard can be set up before target is assigned
  // and still clears whatever it holds at the end.
  RVM_3dScene*& target;
  ~TargetGuard() { target = nullptr; }
};

}  // namespace

RTXLoader::RTXLoader() {
  SetClassName("RTXLoader");
  ResetState();
}

// Brings the loader to its state before any load. The values that belong to one file are not
// touched here: ReadFile sets those at the start of every load.
void RTXLoader::ResetState() {
  SetFileName("*nofile*");
  loadTextures = true;
}

// Gives the code of a keyword whatever its case, or 0 for a word that the table does not hold.
// Callers treat 0 like any other code they do not handle, so unknown keywords are passed over
// without an error.
int RTXLoader::GetKeywordToken(const char* word) {
  // Every keyword of a model file passes here, one per key frame and vertex line of its meshes:
  // the table is looked up by hash rather than word by word.
  static const std::unordered_map<std::string_view, int> kCodes = [] {
    std::unordered_map<std::string_view, int> codes;
    // Should a word stand in the table twice, emplace keeps the first entry. The keys are views,
    // not copies, so the table's words must outlive this map.
    for (const KeywordEntry& entry : kKeywords) codes.emplace(entry.word, entry.code);
    return codes;
  }();
  // A word longer than 127 characters is cut there, which leaves room for the closing zero. The
  // cast to unsigned char is needed because toupper is undefined for negative values other than
  // EOF.
  char upper[128];
  std::size_t n = 0;
  for (; word[n] && n < sizeof upper - 1; ++n) upper[n] = char(std::toupper(static_cast<unsigned char>(word[n])));
  upper[n] = 0;
  const auto found = kCodes.find(std::string_view(upper, n));
  return found == kCodes.end() ? 0 : found->second;
}

// --- values ---------------------------------------------------------------------------------

int RTXLoader::ReadInteger() {
  // The value starts at zero so that it is defined even if ReadInt stores nothing. ReadReal and
  // ReadTriple do the same.
  int value = 0;
  ReadInt(value);
  return value;
}

float RTXLoader::ReadReal() {
  float value = 0;
  ReadFloat(value);
  return value;
}

Vec3 RTXLoader::ReadTriple() {
  Vec3 v{0, 0, 0};
  ReadVector3(v.x, v.y, v.z);
  return v;
}

// Reads a text in double quotes. If the text ends first or the next character is no quote, the
// target keeps its old value, though that character has been used up. Without a closing quote the
// string runs to the end of the file. There are no escapes: the first quote after the opening one
// ends the string.
void RTXLoader::ReadString(String& text) {
  if (SkipSpaces() != 0) return;
  char c = 0;
  ReadChar(c);
  if (c != '"') {
    Warning("No text string found");
    return;
  }
  std::string value;
  while (ReadChar(c) == 0 && c != '"') value += c;
  // Assigned as a C string, so a zero byte inside the quotes would end the text there.
  text = value.c_str();
}

// --- tokens ---------------------------------------------------------------------------------

int RTXLoader::NextToken() {
  // Counts the braces opened since this call. Keywords inside them are ignored, which is how the
  // block of an unhandled keyword gets skipped: after "*A { *B 1 } *C" has returned A, the next
  // call passes over B and returns C. A reader that wants the inner keywords must call
  // FindBlockStart first, so that the opening brace is already behind it. A closing brace at depth
  // 0 then belongs to the block being read.
  int depth = 0;
  char c = 0;
  while (ReadChar(c) == 0) {
    if (c == '{') {
      ++depth;
    } else if (c == '}') {
      if (depth == 0) return kEndOfBlock;
      --depth;
    } else if (c == '*' && depth == 0) {
      Token word;
      ReadWord(word);
      return GetKeywordToken(word);
    }
  }
  return kEndOfFile;
}

// --- the whole file -------------------------------------------------------------------------

void RTXLoader::ReadFile() {
  // The loader can be used for several files, so everything the last one left behind is reset
  // here. The defaults hold for a file without scene settings: 160 ticks at 30 frames make 4800
  // ticks per second, and frames 0 to 100 last 100 / 30, about 3.33 seconds.
  frameSpeed = 30;
  versionMajor = 1;
  versionMinor = 0;
  firstFrame = 0;
  lastFrame = 100;
  ticksPerFrame = 160;
  DeriveFrameTimes();
  sceneInfo.soundFile = "";
  sceneInfo.scriptFile = "";
  sceneInfo.frameSpeed = 30;
  currentObject = nullptr;
  animatedNode = nullptr;
  faceCount = 0;
  vertexCount = 0;
  skinnedMesh = false;
  meshLoadInfo.Clear();
  materials.clear();
  currentMaterial = nullptr;
  textureNames.clear();
  FreeMeshBuffers();

  // Taken as a copy of its own, since the name is still needed after the scene has been cleared.
  // The directory is what stands before the last slash of either kind, without that slash, and is
  // empty for a bare file name.
  const std::string name = GetFileName();
  const std::size_t cut = name.find_last_of("\\/");
  baseDirectory = cut == std::string::npos ? "" : name.substr(0, cut).c_str();

  // Clearing resets the scene's name too: it is given again.
  target->Clear();
  target->SetObjectName(name.c_str());

  // The scene has been emptied by now, so a file that cannot be opened leaves an empty scene and
  // not the former one. Error does not return: the code below relies on a valid file.
  std::FILE* file = platform::OpenFile(name, "rb");
  if (!file) Error("Can not open file %s", name.c_str());
  long size = -1;
  if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
  std::fseek(file, 0, SEEK_SET);
  // The reader's positions are ints: a larger file cannot be read.
  if (size < 0 || size >= 0x7FFFFFFF) {
    // Closed before Error is called, because Error leaves this function and the handle would stay
    // open.
    std::fclose(file);
    Error("Error reading from file %s at %i", name.c_str(), 0);
  }
  std::vector<char> text(std::size_t(size), 0);
  // An empty file skips the read, since the vector's data pointer may then be null. The file is
  // closed before the length is checked, so the error for a short read leaves no open handle
  // either.
  const std::size_t got = size ? std::fread(text.data(), 1, std::size_t(size), file) : 0;
  std::fclose(file);
  if (got < std::size_t(size)) Error("Error reading from file %s at %i", name.c_str(), int(got));
  SetText(std::move(text));
}

void RTXLoader::DeriveFrameTimes() {
  // Runs once with the defaults and again after a scene block. The negated test also catches NaN,
  // and the test of 1 / product catches a product so small that its reciprocal would be infinite.
  // On failure both rates go back to their defaults together, since only their product was found
  // to be bad.
  const float product = ticksPerFrame * frameSpeed;
  if (!(product > 0) || !std::isfinite(product) || !std::isfinite(1.0f / product)) {
    Warning("Invalid frame settings: %g frames per second and %g ticks per frame", double(frameSpeed),
            double(ticksPerFrame));
    frameSpeed = 30;
    ticksPerFrame = 160;
    sceneInfo.frameSpeed = 30;
  }
  secondsPerTick = 1.0f / (ticksPerFrame * frameSpeed);
  // In double: the two frames may lie the whole int range apart.
  duration = float(double(lastFrame) - double(firstFrame)) / frameSpeed;
}

// Reads top-level keywords until the text ends and returns 1, or returns 0 as soon as a block
// reader reports that the text ended inside its block. A group's content is read by a call to
// itself. A closing brace falls to the default case, so that inner call does not stop at the end
// of the group but reads on to the end of the text, where the outer call then ends too.
int RTXLoader::ParseBlock() {
  for (;;) {
    // Cleared before every keyword so that no block can write into the object of the block before
    // it.
    currentObject = nullptr;
    animatedNode = nullptr;
    const int token = NextToken();
    switch (token) {
      case kEndOfFile:
        return 1;
      case kT_RTXEXPORT: {
        const int n = ReadInteger();
        // The number holds both parts: 113 gives major 1 and minor 13, 200 gives 2 and 0. The
        // major version decides in ReadGeomObject whether a mesh keeps its pivot matrix.
        versionMajor = uint8_t(n / 100);
        versionMinor = uint8_t(n % 100);
        break;
      }
      case kT_SCENE:
        FindBlockStart();
        if (ReadSceneBlock() == 1) return 0;
        // Only now are all the settings known, as the block may give them in any order.
        DeriveFrameTimes();
        break;
      case kT_MATERIAL_LIST:
        FindBlockStart();
        if (ReadMaterialList() == 1) return 0;
        // A list without entries still gets one default material, so the list is not empty when
        // FinishMaterials runs.
        if (materials.empty()) materials.push_back(std::make_unique<RTX_MaterialInfo>());
        FinishMaterials();
        break;
      case kT_GEOMOBJECT:
        FindBlockStart();
        if (ReadGeomObject() == 1) return 0;
        break;
      case kT_GROUP:
        FindBlockStart();
        if (ParseBlock() == 0) return 0;
        break;
      case kT_CAMERAOBJECT:
        FindBlockStart();
        if (ReadCameraObject() == 1) return 0;
        break;
      case kT_BONEOBJECT:
      case kT_HELPEROBJECT:
      case kT_TARGETOBJECT: {
        // All three kinds of block become helpers, and only a bone is marked as such.
        // ReadHelperObject has no parameter for the object: it takes it from currentObject, which
        // must therefore be set before the call.
        RVM_3dObject* helper = target->helpers.GetSlot(target->helpers.Add());
        helper->kind = token == kT_BONEOBJECT ? RVM_OBJ_BONE : RVM_OBJ_HELPER;
        currentObject = helper;
        FindBlockStart();
        if (ReadHelperObject() == 1) return 0;
        break;
      }
      case kT_LIGHTOBJECT:
        FindBlockStart();
        if (ReadLightObject() == 1) return 0;
        break;
      case kT_ATMOSPHERIC:
        FindBlockStart();
        if (ReadAtmospheric() == 1) return 0;
        break;
      default:
        break;
    }
  }
}

// --- scene settings -------------------------------------------------------------------------

int RTXLoader::ReadSceneBlock() {
  return ReadBlockKeys([&](int token) {
    switch (token) {
      case kT_SCENE_FIRSTFRAME:
        firstFrame = ReadInteger();
        break;
      case kT_SCENE_LASTFRAME:
        lastFrame = ReadInteger();
        break;
      case kT_SCENE_FRAMESPEED:
        frameSpeed = ReadReal();
        sceneInfo.frameSpeed = frameSpeed;
        break;
      case kT_SCENE_TICKSPERFRAME:
        ticksPerFrame = ReadReal();
        break;
      case kT_SCENE_BACKGROUND_STATIC:
        // Only the three colour bytes are replaced; the top byte keeps the value the scene had.
        // The same goes for the ambient colour.
        target->backgroundColour = (target->backgroundColour & 0xFF000000u) | ColourBytes(ReadTriple());
        break;
      case kT_SCENE_AMBIENT_STATIC:
        target->ambientColour = (target->ambientColour & 0xFF000000u) | ColourBytes(ReadTriple());
        break;
      case kT_SCENE_ENVMAP:
        FindBlockStart();
        if (ReadEnvironmentMap() == 1) return 1;
        break;
      case kT_SCENE_SOUNDFILE:
        ReadString(sceneInfo.soundFile);
        break;
      case kT_SCENE_SCRIPTFILE:
        ReadString(sceneInfo.scriptFile);
        break;
      default:
        break;
    }
    return 0;
  });
}

int RTXLoader::SkipBlock() {
  // Answers 0 to each keyword, so nothing is stored and reading goes on to the end of the block.
  // To be called once the opening brace has been passed.
  return ReadBlockKeys([](int) { return 0; });
}

int RTXLoader::ReadAtmospheric() {
  return ReadBlockKeys([&](int token) {
    switch (token) {
      case kT_STDFOG:
        FindBlockStart();
        ReadStdFog();
        break;
      default:
        break;
    }
    return 0;
  });
}

int RTXLoader::ReadStdFog() {
  // The block's mere presence turns the fog on, even if it names no colour. LoadScene later looks
  // at this switch and then uses the fog's colour as the background.
  target->settings.fogSwitch = 1;
  return ReadBlockKeys([&](int token) {
    switch (token) {
      case kT_FOG_COLOR:
        target->settings.fog.colour = 0xFF000000u | ColourBytes(ReadTriple());
        break;
      default:
        break;
    }
    return 0;
  });
}

// --- objects --------------------------------------------------------------------------------

bool RTXLoader::ReadNodeKeyword(int token, RVM_3dObject& object, int* result) {
  *result = 0;
  // Handles the keywords shared by all kinds of object. The return value says whether the keyword
  // was one of them, while *result says whether the text ended inside its block. Callers have to
  // look at both: a handled keyword with *result at 1 must still end their own block.
  switch (token) {
    case kT_NODE_NAME:
      ReadString(object.objectName);
      return true;
    case kT_NODE_PARENT:
      ReadString(object.parentName);
      return true;
    case kT_NODE_VISIBILITY:
      object.visibility = Clamp01(ReadReal());
      return true;
    case kT_NODE_INHERIT_VISIBILITY:
      object.inheritVisibility = ReadInteger() != 0 ? 1 : 0;
      return true;
    case kT_NODE_TM: {
      FindBlockStart();
      RTX_Transform transform;
      *result = ReadNodeTM(transform);
      ApplyTransform(object, transform);
      return true;
    }
    case kT_PIVOT_TM: {
      FindBlockStart();
      // A pivot block is written like a node's transform and is read by the same code, but just
      // its matrix is kept. Reading into a scratch transform keeps the node's own position,
      // rotation and scale from being overwritten.
      RTX_Transform scratch;
      *result = ReadNodeTM(scratch);
      object.offsetMatrix = scratch.baseMatrix;
      return true;
    }
    case kT_TM_ANIMATION:
      FindBlockStart();
      *result = ReadTMAnimation();
      return true;
    default:
      return false;
  }
}

void RTXLoader::ApplyTransform(RVM_3dObject& object, const RTX_Transform& transform) {
  object.baseMatrix = transform.baseMatrix;
  object.basePosition = transform.basePosition;
  object.baseScale = transform.baseScale;
  object.rotationAxis = transform.rotationAxis;
  object.rotationAngle = transform.rotationAngle;
  object.extraScale = transform.extraScale;
}

// Reads a mesh object and decides at the end what it becomes: a built mesh, a clone to be resolved
// later, or a helper if it has no geometry. The mesh is added to the scene first, because the node
// keywords need an object to write to. A block cut short by the end of the text still goes through
// that decision, and its result is returned afterwards.
int RTXLoader::ReadGeomObject() {
  const int slot = target->meshes.Add();
  RVM_Mesh* mesh = target->meshes.GetSlot(slot);
  mesh->kind = RVM_OBJ_MESH;
  currentObject = mesh;
  animatedNode = mesh;
  // The reference stays -1 and the colour white unless the block gives its own, so nothing carries
  // over from the mesh before.
  materialRef = -1;
  wireframeColour[0] = wireframeColour[1] = wireframeColour[2] = wireframeColour[3] = 1;
  faceCount = 0;
  bool meshRead = false;
  String cloneName;
  const int result = ReadBlockKeys([&](int token) {
    int nested = 0;
    // The name and the visible switch are kept for the switch below; the other shared keywords end
    // here.
    if (token != kT_NODE_NAME && token != kT_NODE_VISIBLE && ReadNodeKeyword(token, *mesh, &nested))
      return nested == 1 ? 1 : 0;
    switch (token) {
      case kT_NODE_NAME:
        ReadString(mesh->objectName);
        break;
      case kT_NODE_VISIBLE:
        mesh->visible = ReadInteger() != 0 ? 1 : 0;
        break;
      case kT_MESH:
        // A mesh block after a clone name is not entered, and NextToken then passes over it by its
        // braces. The same happens for all meshes when LoadAniCycle has turned building off.
        if (buildMeshes && cloneName.IsEmpty()) {
          FindBlockStart();
          meshRead = true;
          currentMesh = mesh;
          nested = ReadMeshBlock(true);
        }
        break;
      case kT_CLONE:
        ReadString(cloneName);
        break;
      case kT_MATERIAL_REF:
        materialRef = ReadInteger();
        break;
      case kT_WIREFRAME_COLOR: {
        const Vec3 c = ReadTriple();
        wireframeColour[0] = c.x;
        wireframeColour[1] = c.y;
        wireframeColour[2] = c.z;
        break;
      }
      default:
        break;
    }
    return nested == 1 ? 1 : 0;
  });

  // While building is off, meshRead stays false, so every mesh that is not a clone ends up as a
  // helper. This is how an animation load keeps the node with its name and keys but without
  // geometry.
  const bool hasGeometry = !cloneName.IsEmpty() || (meshRead && faceCount > 0);
  if (!hasGeometry) {
    RVM_3dObject* helper = target->helpers.GetSlot(target->helpers.Add());
    // The node's data must be copied before the slot is deleted, since mesh points into it. The
    // copy brings the mesh's kind along, so the kind is set after it.
    RVM_3dObject::CopyObject(*mesh, *helper, 1);
    helper->kind = RVM_OBJ_HELPER;
    target->meshes.Delete(slot);
  } else {
    // In files of major version 1 the pivot matrix just read is dropped for built meshes. This has
    // to happen before BuildMeshes runs.
    if (versionMajor == 1 && cloneName.IsEmpty()) mesh->offsetMatrix.SetIdentity();
    if (buildMeshes && cloneName.IsEmpty()) {
      currentMesh = mesh;
      BuildMeshes();
    } else if (buildMeshes) {
      // The source may stand further down in the file, so just its name is kept here. The material
      // reference and the wireframe colour are stored under this mesh's name, because the loader's
      // members are overwritten by the next mesh, while AssignCloneMaterials runs only after the
      // whole file has been read.
      mesh->cloneSource = cloneName;
      RTX_MeshLoadInfo* info = meshLoadInfo.Insert(mesh->objectName);
      if (info) {
        info->materialRef = materialRef;
        info->mesh = mesh;
        for (int i = 0; i < 4; ++i) info->wireframeColour[i] = wireframeColour[i];
      }
    } else {
      mesh->cloneSource = cloneName;
    }
  }
  // Done on every path, so the next object starts with empty buffers and no pointer is left to a
  // mesh that may have been deleted above.
  FreeMeshBuffers();
  currentMesh = nullptr;
  currentObject = nullptr;
  animatedNode = nullptr;
  return result;
}

// Mesh reading and building are in RTXLoaderMesh.cpp.

int RTXLoader::ReadHelperObject() {
  // Held in a local variable because the callback runs once for each keyword and must write to the
  // same object throughout.
  RVM_3dObject* object = currentObject;
  animatedNode = object;
  return ReadBlockKeys([&](int token) {
    int nested = 0;
    if (ReadNodeKeyword(token, *object, &nested) && nested == 1) return 1;
    return 0;
  });
}

int RTXLoader::ReadCameraObject() {
  // A camera needs both pointers set before its block is read: ReadTMAnimation stores the keys
  // into animatedNode.
  RVM_Camera* camera = target->cameras.GetSlot(target->cameras.Add());
  camera->kind = RVM_OBJ_CAMERA;
  currentObject = camera;
  animatedNode = camera;
  return ReadBlockKeys([&](int token) {
    int nested = 0;
    if (ReadNodeKeyword(token, *camera, &nested)) {
      if (nested == 1) return 1;
      return 0;
    }
    if (token == kT_TARGET_NODE) {
      ReadString(camera->targetName);
    } else if (token == kT_CAMERA_SETTINGS) {
      FindBlockStart();
      if (ReadCameraSettings(*camera) == 1) return 1;
    }
    return 0;
  });
}

int RTXLoader::ReadCameraSettings(RVM_Camera& camera) {
  return ReadBlockKeys([&](int token) {
    if (token == kT_CAMERA_FOV) camera.fieldOfView = ReadReal();
    return 0;
  });
}

int RTXLoader::ReadLightObject() {
  RVM_Light* light = target->lights.GetSlot(target->lights.Add());
  light->kind = RVM_OBJ_LIGHT;
  // Constant attenuation of 1 with the other two at 0 means that the light does not fade with
  // distance. ReadLightSettings changes this only for a light with a valid attenuation end.
  light->light.Falloff = 1;
  light->light.Attenuation0 = 1;
  light->light.Attenuation1 = 0;
  light->light.Attenuation2 = 0;
  currentObject = light;
  animatedNode = light;
  String type;
  const int read = ReadBlockKeys([&](int token) {
    int nested = 0;
    if (ReadNodeKeyword(token, *light, &nested)) {
      if (nested == 1) return 1;
      return 0;
    }
    if (token == kT_LIGHT_USELIGHT) {
      light->enabled = ReadInteger() != 0 ? 1 : 0;
    } else if (token == kT_LIGHT_TYPE) {
      ReadWordAfterSpaces(type);
    } else if (token == kT_LIGHT_SETTINGS) {
      FindBlockStart();
      if (ReadLightSettings(*light) == 1) return 1;
    }
    return 0;
  });
  // The type is worked out after the block, so its keyword may stand anywhere in it. A block cut
  // short leaves before that, with typeUnset as it was.
  if (read == 1) return 1;
  light->typeUnset = 0;
  const char* name = type.CStr();
  if (EqualNoCase(name, "Target") || EqualNoCase(name, "TargetSpot") ||
      EqualNoCase(name, "FreeSpot")) {
    light->light.Type = D3DLIGHT_SPOT;
  } else if (EqualNoCase(name, "Directional") || EqualNoCase(name, "TargetDirectional")) {
    light->light.Type = D3DLIGHT_DIRECTIONAL;
  } else {
    // Any other name, including the empty one of a light without a type, becomes a point light,
    // with a warning unless the name is "Omni".
    if (!EqualNoCase(name, "Omni")) Warning("Unknown light type '%s' changed to omni", name);
    light->light.Type = D3DLIGHT_POINT;
  }
  return 0;
}

int RTXLoader::ReadLightSettings(RVM_Light& light) {
  D3DLIGHT9& record = light.light;
  // The colour and the attenuation switch last for this one block, and the order of its keywords
  // matters: the colour must come before the intensity, and the switch before the attenuation end.
  Vec3 colour{0, 0, 0};
  bool useAttenuation = false;
  // Starts out practically unlimited. The distances read below can only make it smaller, so the
  // shorter one wins whichever comes first.
  record.Range = 1.84466e19f;
  return ReadBlockKeys([&](int token) {
    switch (token) {
      case kT_LIGHT_COLOR:
        colour = ReadTriple();
        break;
      case kT_LIGHT_INTENS: {
        const float i = ReadReal();
        // A colour reaches the record only here, multiplied by the intensity: (1, 0.5, 0) at
        // intensity 2 gives (2, 1, 0). The values may exceed 1 and are not clamped.
        colour = {colour.x * i, colour.y * i, colour.z * i};
        record.Diffuse = {colour.x, colour.y, colour.z, 1};
        record.Specular = {colour.x, colour.y, colour.z, 1};
        record.Ambient = {0, 0, 0, 0};
        break;
      }
      case kT_LIGHT_ASPECT:
        if (std::fabs(ReadReal()) != 1) Warning("Light aspect other than 1");
        break;
      case kT_LIGHT_HOTSPOT:
        // Degrees to radians, which the Direct3D record expects: 45 becomes about 0.785. The
        // falloff angle is converted the same way.
        record.Theta = ReadReal() * 0.017453292f;
        break;
      case kT_LIGHT_FALLOFF:
        record.Phi = ReadReal() * 0.017453292f;
        break;
      case kT_LIGHT_TDIST: {
        float d = ReadReal();
        // Zero, a negative number or a NaN counts as no limit, so such a distance leaves the range
        // as it is.
        if (!(d > 0)) d = 1.84466e19f;
        if (d < record.Range) record.Range = d;
        break;
      }
      case kT_LIGHT_ATTNSTART:
        ReadReal();
        break;
      case kT_LIGHT_USEATTN:
        useAttenuation = ReadInteger() != 0;
        break;
      case kT_LIGHT_ATTNEND: {
        const float e = ReadReal();
        if (!useAttenuation) break;
        // An end at or before the light would divide by zero.
        if (!(e > 0)) {
          Warning("Invalid attenuation end %g ignored", double(e));
          break;
        }
        if (e < record.Range) record.Range = e;
        // Direct3D divides the light by A0 + A1 * d + A2 * d * d. This factor brings it down to 35
        // percent at the end distance: for e = 10 it is 0.65 / 35, about 0.0186, and at d = 10 the
        // divisor is 1 + 1.857, which gives 0.35. The range then cuts the light off there.
        record.Attenuation2 = 0.65f / (0.35f * e * e);
        record.Attenuation0 = 1;
        break;
      }
      default:
        break;
    }
    return 0;
  });
}

// --- transforms and keys --------------------------------------------------------------------

int RTXLoader::ReadNodeTM(RTX_Transform& transform) {
  // Reads both forms in which the file gives a transform, the matrix rows and the separate
  // position, rotation and scale, and then compares them to find mirroring that the separate
  // values do not show.
  const int result = ReadBlockKeys([&](int token) {
    switch (token) {
      case kT_TM_ROW0:
      case kT_TM_ROW1:
      case kT_TM_ROW2:
      case kT_TM_ROW3: {
        // The codes of the four rows follow one another.
        static_assert(kT_TM_ROW1 == kT_TM_ROW0 + 1 && kT_TM_ROW3 == kT_TM_ROW0 + 3);
        const int row = token - kT_TM_ROW0;
        const Vec3 v = ReadTriple();
        transform.baseMatrix.At(row, 0) = v.x;
        transform.baseMatrix.At(row, 1) = v.y;
        transform.baseMatrix.At(row, 2) = v.z;
        // The file gives three values per row. The fourth column is filled in so that the matrix
        // is affine: 0 for the three axis rows and 1 for the translation row.
        transform.baseMatrix.At(row, 3) = row == 3 ? 1.0f : 0.0f;
        break;
      }
      case kT_TM_POS:
        transform.basePosition = ReadTriple();
        break;
      case kT_TM_ROTAXIS: {
        const Vec3 a = ReadTriple();
        // The axis is turned round while the angle is kept, which reverses the direction of the
        // turn. ReadRotKeys does the same, and the two must agree or the animated pose would turn
        // against the static one.
        transform.rotationAxis = {-a.x, -a.y, -a.z};
        break;
      }
      case kT_TM_ROTANGLE:
        transform.rotationAngle = ReadReal();
        break;
      case kT_TM_SCALE:
        transform.baseScale = ReadTriple();
        break;
      default:
        break;
    }
    return 0;
  });
  // The recomposed matrix only serves to find a mirrored node, whose mirroring becomes the
  // extra scale.
  RVM_Matrix scaling, rotation, translation;
  scaling.SetScaling(transform.baseScale.x, transform.baseScale.y, transform.baseScale.z);
  // A zero axis has no direction to turn about, so the rotation is left out.
  const Vec3& axis = transform.rotationAxis;
  if (axis.x * axis.x + axis.y * axis.y + axis.z * axis.z > 0)
    rotation.SetRotationAxis(axis, transform.rotationAngle);
  else
    rotation.SetIdentity();
  translation.SetTranslation(transform.basePosition.x, transform.basePosition.y, transform.basePosition.z);
  const RVM_Matrix m = scaling * rotation * translation;
  transform.extraScale = {1, 1, 1};
  float* extra[3] = {&transform.extraScale.x, &transform.extraScale.y, &transform.extraScale.z};
  // For each column the largest entry of the three axis rows is compared with the file's entry in
  // the same place; the largest is taken because the sign of a tiny one would be mere rounding.
  // With no rotation and a scale of 1 the recomposed entry is 1, so a file value of -1 there gives
  // a negative ratio and an extra scale of -1 for that column.
  for (int c = 0; c < 3; ++c) {
    int k = 0;
    for (int row = 1; row < 3; ++row)
      if (std::fabs(m.At(row, c)) >= std::fabs(m.At(k, c))) k = row;
    const float fileValue = transform.baseMatrix.At(k, c);
    // A zero would make the division below meaningless. The search ends here, and the columns not
    // yet looked at keep an extra scale of 1.
    if (fileValue == 0) {
      Warning("Determinant in TM is zero.");
      return result;
    }
    if (m.At(k, c) / fileValue < 0) *extra[c] = -1;
  }
  return result;
}

int RTXLoader::ReadTMAnimation() {
  // The keys go to animatedNode, which the object's reader must have set. Position, scale and
  // rotation keys keep their times in ticks until FinishObjectKeys converts them.
  return ReadBlockKeys([&](int token) {
    int result = 0;
    switch (token) {
      case kT_CONTROL_POS_BEZIER:
        FindBlockStart();
        result = ReadVectorKeys<RVM_PosKey>(kT_CONTROL_POS_SAMPLE, kT_CONTROL_BEZIER_POS_KEY);
        break;
      case kT_CONTROL_ROT_TCB:
        FindBlockStart();
        result = ReadRotKeys();
        break;
      case kT_CONTROL_SCALE_BEZIER:
        FindBlockStart();
        result = ReadVectorKeys<RVM_ScaleKey>(kT_CONTROL_SCALE_SAMPLE, kT_CONTROL_BEZIER_SCALE_KEY);
        break;
      case kT_CONTROL_ROT_EULER:
        FindBlockStart();
        // The keys are gathered per axis and joined into rotation keys inside this call, so the
        // buffers can be emptied right after it.
        result = ReadEulerRotation();
        ClearEulerKeys();
        break;
      case kT_CONTROL_FLOAT_BEZIER:
        FindBlockStart();
        result = ReadFloatTrack(animatedNode->visibilityTrack, 0);
        // This track is converted at once, unlike the node's other keys, which FinishScene
        // handles. It is done only for a complete track and must not be done twice, as it scales
        // times and tangents in place.
        if (result == 0) ConvertFloatTrack(animatedNode->visibilityTrack);
        break;
      default:
        break;
    }
    if (result == 1) return 1;
    return 0;
  });
}

// Position and scale tracks: samples and bezier keys of a vector. A bezier scale key also
// carries the scale axis and its angle, which are passed over, and a scale keeps its size only.
template <class Key>
int RTXLoader::ReadVectorKeys(int sampleToken, int bezierToken) {
  constexpr bool kScale = std::is_same_v<Key, RVM_ScaleKey>;
  RVM_3dObject& node = *animatedNode;
  // Gives the last key of the list, or null while the list is empty, so the getter is not called
  // on a node without keys.
  auto lastKey = [&node]() -> Key* {
    if constexpr (kScale)
      return node.firstScaleKey ? node.GetLastScaleKey() : nullptr;
    else
      return node.firstPosKey ? node.GetLastPosKey() : nullptr;
  };
  bool stepPending = false;
  return ReadBlockKeys([&](int token) {
    if (token != sampleToken && token != bezierToken) return 0;
    Key key;
    key.time = ReadReal();
    key.data.value = ReadTriple();
    key.kind = 0;
    if (token == bezierToken) {
      if constexpr (kScale)
        for (int i = 0; i < 4; ++i) ReadReal();
      key.data.inTangent = ReadTriple();
      key.data.outTangent = ReadTriple();
      const int flags = ReadInteger();
      // A step belongs to the interval between two keys and is stored on the key that begins it. A
      // key that steps in therefore marks the key before it, with kind 255. If that one already
      // stepped out, it has the mark, and a first key has nothing to mark.
      if (!stepPending && InIsStep(flags))
        if (Key* previous = lastKey()) previous->kind = 255;
      stepPending = OutIsStep(flags);
      // Kind 0 is a plain sample, 1 a Bezier key and 255 a key that holds its value.
      // FinishLinearKeys scales the tangents of kind 1 only.
      key.kind = stepPending ? 255 : 1;
    }
    if constexpr (kScale) {
      Vec3& v = key.data.value;
      v = {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
      node.AddScaleKey(key);
    } else {
      node.AddPosKey(key);
    }
    return 0;
  });
}

int RTXLoader::ReadRotKeys() {
  // Lower than any ordinary key time, so that the first key is accepted. Keys with equal times
  // pass too; only a step back in time is dropped. The rest of a dropped key needs no reading, as
  // NextToken skips ahead to the next keyword.
  float lastTime = -9e10f;
  return ReadBlockKeys([&](int token) {
    if (token != kT_CONTROL_ROT_SAMPLE && token != kT_CONTROL_TCB_ROT_KEY) return 0;
    RVM_RotKey key;
    key.time = ReadReal();
    if (key.time < lastTime) {
      Warning("Skipped wrong order rotation key in file: %s", GetFileName());
      return 0;
    }
    lastTime = key.time;
    const Vec3 axis = ReadTriple();
    key.data.axis = {-axis.x, -axis.y, -axis.z};
    key.data.angle = ReadReal();
    if (token == kT_CONTROL_ROT_SAMPLE) {
      key.kind = 0;
      // A sampled turn between a half and a full circle is replaced by the shorter one the other
      // way: 4.71 becomes about -1.57. Keys of the other form keep their angle, so they can
      // describe long turns.
      if (key.data.angle > 3.141592f && key.data.angle < 6.283184f) key.data.angle -= 6.283184f;
    } else {
      key.kind = 2;
      key.data.tension = ReadReal();
      key.data.continuity = ReadReal();
      key.data.bias = ReadReal();
      key.data.easeIn = ReadReal();
      key.data.easeOut = ReadReal();
    }
    // An infinite or NaN angle would spoil the count of pieces below, so it counts as no turn.
    if (!std::isfinite(key.data.angle)) key.data.angle = 0;
    RVM_3dObject& node = *animatedNode;
    // The first key has no key before it from which the pieces could be spread, so it goes in
    // whole.
    if (!node.firstRotKey) {
      node.AddRotKey(key, 0);
      return 0;
    }
    // One key per started half turn, spread evenly from the last key's time.
    const double pieces = 1.0 + std::floor(std::fabs(double(key.data.angle)) * 0.31830996);
    // Compared as a double before the conversion, since a huge angle would not fit into an int.
    const int n = pieces > kMaxRotationSplits ? kMaxRotationSplits : int(pieces);
    const float angle = key.data.angle / float(n);
    const float last = node.GetLastRotKey()->time;
    const float step = (key.time - last) / float(n);
    float time = last;
    for (int i = 0; i < n; ++i) {
      time += step;
      RVM_RotKey piece = key;
      // The last piece takes the key's exact time, not the sum of the steps, so rounding cannot
      // shift it.
      piece.time = i == n - 1 ? key.time : time;
      piece.data.angle = angle;
      // The inner pieces are only waypoints and get neutral settings. The key's own values apply
      // where the turn ends, on the last piece.
      if (key.kind == 2 && i < n - 1) {
        piece.data.tension = piece.data.continuity = piece.data.bias = 0;
        piece.data.easeIn = piece.data.easeOut = 0;
      }
      node.AddRotKey(piece, 0);
    }
    return 0;
  });
}

void RTXLoader::ClearEulerKeys() {
  for (auto& keys : eulerKeys) keys.clear();
}

int RTXLoader::ReadEulerRotation() {
  // The tracks have no axis names that are looked at: the first one is X, the second Y and the
  // third Z. The rotation keys are built once the third has been read completely.
  ClearEulerKeys();
  int axis = 0;
  return ReadBlockKeys([&](int token) {
    if (token != kT_CONTROL_FLOAT_BEZIER) return 0;
    FindBlockStart();
    if (axis >= 3) {
      // There are three axes: a further track has nowhere to go.
      Warning("More than three axis tracks in Euler rotation");
      // The block has already been entered, so it must be read to its end; otherwise its closing
      // brace would be taken for the end of the rotation block.
      if (SkipBlock() == 1) return 1;
      return 0;
    }
    if (ReadEulerAxisKeys(axis) == 1) return 1;
    if (++axis == 3) BuildEulerKeys();
    return 0;
  });
}

int RTXLoader::ReadEulerAxisKeys(int axis) {
  std::vector<RTX_EulerRotKey>& keys = eulerKeys[axis];
  // A step may be marked on either side of an interval. It is written to both keys here, because
  // BuildEulerKeys asks both: the in side for the hold key it inserts, the out side for the kind
  // of the rotation key.
  bool stepPending = false;
  return ReadBlockKeys([&](int token) {
    if (token != kT_CONTROL_BEZIER_FLOAT_KEY) return 0;
    RTX_EulerRotKey key;
    key.time = ReadReal();
    key.value = ReadReal();
    key.inTangent = ReadReal();
    key.outTangent = ReadReal();
    key.flags = ReadInteger();
    if (stepPending)
      key.flags = (key.flags & ~(7 << 7)) | (kStepType << 7);
    else if (InIsStep(key.flags) && !keys.empty())
      keys.back().flags = (keys.back().flags & ~(7 << 10)) | (kStepType << 10);
    stepPending = OutIsStep(key.flags);
    keys.push_back(key);
    return 0;
  });
}

namespace {
Vec3 QuaternionToEuler(RVM_Quaternion q) {
  // The formulas below hold for a unit quaternion only.
  q = QuatNormalize(q);
  const float s = q.w * q.y - q.x * q.z;
  // s is half the sine of the Y angle, so it approaches 0.5 as Y nears a quarter turn. There X and
  // Z turn about the same line and cannot be told apart: X is set to 0 and Z takes the whole turn.
  // The limit also keeps 2 * s within the range of asin.
  if (s > 0.499f) return {0, 1.5707963f, -2 * std::atan2(q.x, q.w)};
  if (s < -0.499f) return {0, -1.5707963f, 2 * std::atan2(q.x, q.w)};
  return {std::atan2(2 * (q.w * q.x + q.y * q.z), 1 - 2 * (q.x * q.x + q.y * q.y)), std::asin(2 * s),
          std::atan2(2 * (q.w * q.z + q.x * q.y), 1 - 2 * (q.y * q.y + q.z * q.z))};
}

// An axis key ready for the spline. hold marks an inserted key that repeats the value before a
// step; outStep says that the axis keeps its value after this key.
struct EmittedKey {
  float time, value, inTangent, outTangent;
  bool hold, outStep;
};
}  // namespace

// Joins the three axis tracks into one list of rotation keys. Each axis may have its keys at
// different times, so at every time the missing angles come from that axis's spline, or from the
// static rotation if the axis has no keys. A first pass stores plain angles and a second one turns
// them into quaternions.
void RTXLoader::BuildEulerKeys() {
  RVM_3dObject& node = *animatedNode;
  // 1. The static rotation as Euler angles, for axes without keys.
  Vec3 axis = node.rotationAxis;
  RVM_Quaternion q0;
  const float length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
  if (length > 0) {
    axis = {axis.x / length, axis.y / length, axis.z / length};
    const float half = node.rotationAngle / 2;
    // A quaternion holds half the angle, the axis scaled by its sine and the cosine as w.
    q0 = {axis.x * std::sin(half), axis.y * std::sin(half), axis.z * std::sin(half), std::cos(half)};
  }
  const Vec3 e = QuaternionToEuler(q0);
  float base[3] = {e.x, e.y, e.z};

  // 2. Per axis the keys in time order, a hold key before each key that steps in, and the
  // spline through them.
  std::vector<EmittedKey> emitted[3];
  BezierSpline<float> splines[3];
  for (int a = 0; a < 3; ++a) {
    std::vector<RTX_EulerRotKey>& keys = eulerKeys[a];
    // The order must be right before the gaps between neighbours are used below. The stable sort
    // keeps keys of equal time in the order of the file.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const RTX_EulerRotKey& x, const RTX_EulerRotKey& y) { return x.time < y.time; });
    for (std::size_t j = 0; j < keys.size(); ++j) {
      const RTX_EulerRotKey& k = keys[j];
      if (InIsStep(k.flags) && j > 0) {
        // The flat tangent and the repeated value keep the curve level up to the step. Keys of
        // value 0 at time 0 and value 1 at 100, the second stepping in, become 0 at 0, 0 at 100 as
        // a hold and 1 at 100.
        if (!emitted[a].empty()) emitted[a].back().outTangent = 0;
        emitted[a].push_back({k.time, keys[j - 1].value, 0, 0, true, false});
      }
      EmittedKey out{k.time, k.value, k.inTangent, k.outTangent, false, OutIsStep(k.flags)};
      // The file gives slopes per tick, while the spline takes them per interval, so each is
      // multiplied by the length of its own interval. The gaps are taken from the original keys,
      // as an inserted hold key would make them zero. The first key's in side and the last one's
      // out side have no interval and stay as they are.
      if (j > 0) out.inTangent *= k.time - keys[j - 1].time;
      if (j + 1 < keys.size()) out.outTangent *= keys[j + 1].time - k.time;
      emitted[a].push_back(out);
    }
    splines[a].Resize(int(emitted[a].size()));
    for (std::size_t i = 0; i < emitted[a].size(); ++i) {
      BezierSpline<float>::Key& key = splines[a].GetKey(int(i));
      key.time = emitted[a][i].time;
      key.value = emitted[a][i].value;
      key.inTangent = emitted[a][i].inTangent;
      key.outTangent = emitted[a][i].outTangent;
    }
  }

  // 3. to 5. One rotation key at every time at which any axis has a key.
  std::size_t index[3] = {0, 0, 0};
  bool aligned = false;
  for (;;) {
    float t = 8999999488.0f;
    bool any = false;
    for (int a = 0; a < 3; ++a)
      if (index[a] < emitted[a].size()) {
        any = true;
        // The earliest key not yet used on any axis sets the next time. The loop ends when all
        // three lists are used up.
        t = std::min(t, emitted[a][index[a]].time);
      }
    if (!any) break;
    bool has[3];
    float angle[3];
    bool step = false;
    for (int a = 0; a < 3; ++a) {
      // Comparing floats for equality is right here, because t is a copy of one of these very
      // values. Keys of several axes at the same time are thus joined into one rotation key.
      has[a] = index[a] < emitted[a].size() && emitted[a][index[a]].time == t;
      if (has[a]) {
        angle[a] = emitted[a][index[a]].value;
        step = step || emitted[a][index[a]].outStep;
        continue;
      }
      if (!emitted[a].empty()) {
        angle[a] = splines[a].Evaluate(t);
        // The last real key before the current one says whether the axis holds.
        std::size_t k = std::min(index[a], emitted[a].size());
        const EmittedKey* before = nullptr;
        while (k > 0 && !before) {
          --k;
          if (!emitted[a][k].hold) before = &emitted[a][k];
        }
        // Before its first key the axis has no earlier one to ask, so the first key's own step
        // flag is used.
        step = step || (before ? before->outStep : emitted[a][0].outStep);
        continue;
      }
      if (!aligned) {
        // The static angles are moved by whole half turns next to the earliest keyed axis.
        int first = -1;
        // At least one axis has keys, or the loop would have ended above, so first is set after
        // this search.
        for (int b = 0; b < 3; ++b)
          if (!emitted[b].empty() && (first < 0 || emitted[b][0].time < emitted[first][0].time)) first = b;
        // The difference is counted in half turns and rounded: a static angle of 3.3 against a
        // first key of 0.1 gives 1.02, so one half turn is taken off all three static angles and
        // 3.3 becomes about 0.16. It is done once, as a different shift at a later key would make
        // the unkeyed axis jump.
        const double n = std::round(double(base[first] - emitted[first][0].value) * 0.31830996);
        for (float& value : base) value -= float(n * 3.141592);
        aligned = true;
      }
      angle[a] = base[a];
    }
    RVM_RotKey key;
    key.time = t;
    key.kind = step ? 255 : 0;
    // For now the axis field holds the three angles, not an axis. The second pass below must run
    // over these keys before anyone else reads them.
    key.data.axis = {angle[0], angle[1], angle[2]};
    key.data.tension = 1.5873016f;
    node.AddRotKey(key, 1);
    for (int a = 0; a < 3; ++a) {
      if (!has[a]) continue;
      // Moves past the key just used and any hold key after it. A list never begins with a hold
      // key, so the index is always on a real one, and at a step the new value is taken rather
      // than the held one.
      ++index[a];
      while (index[a] < emitted[a].size() && emitted[a][index[a]].hold) ++index[a];
    }
  }

  // 6. Each key's value from its angles (about X, then Y, then Z) and its axis and angle
  // from the turn since the key before.
  const RVM_Quaternion* previous = nullptr;
  for (RVM_RotKey* key = node.firstRotKey; key; key = key->next) {
    const Vec3 a = key->data.axis;
    const RVM_Quaternion qx{std::sin(a.x / 2), 0, 0, std::cos(a.x / 2)};
    const RVM_Quaternion qy{0, std::sin(a.y / 2), 0, std::cos(a.y / 2)};
    const RVM_Quaternion qz{0, 0, std::sin(a.z / 2), std::cos(a.z / 2)};
    key->data.value = QuatMultiply(QuatMultiply(qx, qy), qz);
    // The value is the whole orientation, while the axis and angle describe only the turn from the
    // key before it. The first key has none before it and so turns from the unrotated state.
    RVM_Quaternion r = previous ? QuatMultiply(QuatInverse(*previous), key->data.value) : key->data.value;
    r = QuatNormalize(r);
    Vec3 turnAxis;
    float turn = 0;
    QuatToAxisAngle(r, turnAxis, turn);
    const float l = std::sqrt(turnAxis.x * turnAxis.x + turnAxis.y * turnAxis.y + turnAxis.z * turnAxis.z);
    // Without a turn there is no axis to normalise: dividing by a zero length would give NaN, so
    // the angle is set to 0 instead.
    if (l > 0) {
      turnAxis = {turnAxis.x / l, turnAxis.y / l, turnAxis.z / l};
    } else {
      turn = 0;
    }
    key->data.axis = turnAxis;
    key->data.angle = turn;
    // Points into the list's own key, which stays in place while the loop moves on.
    previous = &key->data.value;
  }
}

int RTXLoader::ReadFloatTrack(BezierSpline<float>& track, int invert) {
  using Key = BezierSpline<float>::Key;
  // Collected here first, as the number of keys is not known until the block has ended and the
  // track is sized once.
  std::vector<Key> keys;
  bool stepPending = false;
  const int result = ReadBlockKeys([&](int token) {
    if (token == kT_CONTROL_BEZIER_FLOAT_KEY) {
      // A hold key may be inserted before the key: both must fit.
      if (int(keys.size()) >= kMaxFloatKeys) {
        Warning("Not more than 8192 float Bezier keys allowed");
        return 0;
      }
      Key key;
      key.time = ReadReal();
      key.value = ReadReal();
      key.inTangent = ReadReal();
      key.outTangent = ReadReal();
      const int flags = ReadInteger();
      // Turns a value v into 1 - v, so 0.25 becomes 0.75. The curve then runs the other way, so
      // its slopes change sign as well.
      if (invert) {
        key.value = 1 - key.value;
        key.inTangent = -key.inTangent;
        key.outTangent = -key.outTangent;
      }
      if (InIsStep(flags)) stepPending = true;
      // Before a jump a copy of the last key is set at this key's time, so the curve stays level
      // until then and changes at once. Equal values need no such key. With room for just one more
      // key the hold key is left out and the real one kept.
      if (stepPending && !keys.empty() && key.value != keys.back().value && int(keys.size()) + 1 < kMaxFloatKeys) {
        Key hold = keys.back();
        hold.time = key.time;
        hold.inTangent = hold.outTangent = 0;
        keys.back().outTangent = 0;
        key.inTangent = 0;
        keys.push_back(hold);
      }
      if (!keys.empty()) stepPending = false;
      if (OutIsStep(flags)) stepPending = true;
      keys.push_back(key);
    } else if (token == kT_CONTROL_FLOAT_KEY) {
      if (int(keys.size()) >= kMaxFloatKeys) {
        Warning("Not more than 8192 float bezier keys allowed");
        return 0;
      }
      Key key;
      key.time = ReadReal();
      key.value = ReadReal();
      if (invert) key.value = 1 - key.value;
      keys.push_back(key);
      // A single plain key switches the interpolation of the whole track, not just of its own
      // interval.
      track.interpolation = 0;
    }
    return 0;
  });
  // The track takes the new size even if no key was read, which removes any keys it had before.
  track.Resize(int(keys.size()));
  for (std::size_t i = 0; i < keys.size(); ++i) track.GetKey(int(i)) = keys[i];
  return result;
}

void RTXLoader::ConvertFloatTrack(BezierSpline<float>& track) {
  const int count = track.GetKeyCount();
  // The gaps must be measured in ticks, but the loop below overwrites the times one by one, so
  // they are copied first. A slope of 0.01 per tick over a gap of 160 ticks becomes 1.6 for the
  // interval. Next to a hold key the gap is zero, and so is the tangent.
  std::vector<float> ticks(std::size_t(count > 0 ? count : 0));
  for (int i = 0; i < count; ++i) ticks[std::size_t(i)] = track.GetKey(i).time;
  for (int i = 0; i < count; ++i) {
    BezierSpline<float>::Key& key = track.GetKey(i);
    if (i > 0) key.inTangent *= ticks[std::size_t(i)] - ticks[std::size_t(i - 1)];
    if (i + 1 < count) key.outTangent *= ticks[std::size_t(i + 1)] - ticks[std::size_t(i)];
    key.time = TickToSeconds(key.time);
  }
}

namespace {
// Tangents of the Bezier keys from per-tick to per-interval, then the times from ticks to
// seconds. Bezier keys after a hold key are scaled too: left per tick they would bend their
// curves wildly.
template <class K, class Convert>
void FinishLinearKeys(K* first, Convert toSeconds) {
  // Two passes are needed: each gap uses the times of both neighbours, so no time may change to
  // seconds before all the tangents are done.
  for (K* key = first; key; key = key->next) {
    if (key->kind != 1) continue;
    if (key->previous) {
      const float span = key->time - key->previous->time;
      key->data.inTangent = {key->data.inTangent.x * span, key->data.inTangent.y * span, key->data.inTangent.z * span};
    }
    if (key->next) {
      const float span = key->next->time - key->time;
      key->data.outTangent = {key->data.outTangent.x * span, key->data.outTangent.y * span,
                              key->data.outTangent.z * span};
    }
  }
  for (K* key = first; key; key = key->next) key->time = toSeconds(key->time);
}
}  // namespace

// Converts one object's keys to seconds and works out the control points of its rotation keys of
// kind 2. It changes the keys in place, so it must run once per object: a second run would scale
// times and tangents again.
void RTXLoader::FinishObjectKeys(RVM_3dObject& object) {
  auto toSeconds = [this](float ticks) { return TickToSeconds(ticks); };
  FinishLinearKeys(object.firstPosKey, toSeconds);
  FinishLinearKeys(object.firstScaleKey, toSeconds);
  for (RVM_RotKey* key = object.firstRotKey; key; key = key->next) {
    key->time = TickToSeconds(key->time);
    if (key->kind != 2) continue;
    const RVM_Quaternion& q = key->data.value;
    const float t = key->data.tension;
    if (key->previous && key->next) {
      // a lies a third of a step beyond the key, away from the previous one, and b a third of the
      // way to the next. Their middle m gives the direction in which the motion passes through the
      // key. The controls lie on opposite sides of the key along it: at tension 0 the out control
      // is m itself, and at 1.25 both fall on the key.
      const RVM_Quaternion a = QuatSlerp(q, key->previous->data.value, -1.0f / 3);
      const RVM_Quaternion b = QuatSlerp(q, key->next->data.value, 1.0f / 3);
      const RVM_Quaternion m = QuatSlerp(a, b, 0.5f);
      key->data.inControl = QuatSlerp(q, m, 0.8f * t - 1);
      key->data.outControl = QuatSlerp(q, m, 1 - 0.8f * t);
    } else if (key->next) {
      // An end key has one neighbour, so the control on its open side is the key itself. At
      // tension 0 the other control lies halfway to the neighbour.
      key->data.inControl = q;
      key->data.outControl = QuatSlerp(q, key->next->data.value, (1 - 0.63f * t) / 2);
    } else if (key->previous) {
      key->data.inControl = QuatSlerp(key->previous->data.value, q, (1 + 0.63f * t) / 2);
      key->data.outControl = q;
    } else {
      key->data.inControl = key->data.outControl = q;
    }
  }
  // The search indexes hold key times: they are rebuilt on the next evaluation.
  object.posKeyIndex.clear();
  object.scaleKeyIndex.clear();
  object.rotKeyIndex.clear();
}

void RTXLoader::FinishKeys() {
  // Covers all four lists, so an object added to any of them while reading gets its keys
  // converted.
  for (int i = 0; i < target->GetMeshCount(); ++i) FinishObjectKeys(*target->GetMeshAt(i));
  for (int i = 0; i < target->GetHelperCount(); ++i) FinishObjectKeys(*target->GetHelperAt(i));
  for (int i = 0; i < target->GetCameraCount(); ++i) FinishObjectKeys(*target->GetCameraAt(i));
  for (int i = 0; i < target->GetLightCount(); ++i) FinishObjectKeys(*target->GetLightAt(i));
}

// --- finishing and the entry points ---------------------------------------------------------

int RTXLoader::FinishScene() {
  sceneInfo.firstFrame = float(firstFrame);
  sceneInfo.lastFrame = float(lastFrame);
  RVM_3dScene::LinkHierarchy(*target, *target);
  target->SetLoopLength(duration);
  FinishKeys();
  if (buildMeshes) {
    AssignCloneMaterials();
    target->ResolveClones();
    int bounds = -1;
    // Stops at the first match, whatever the case of the name. Should there be more such meshes,
    // the others stay in the scene.
    for (int i = 0; i < target->GetMeshCount() && bounds < 0; ++i)
      if (EqualNoCase(target->GetMeshAt(i)->objectName.CStr(), "Bounds")) bounds = i;
    if (bounds >= 0) {
      // A mesh named "Bounds" gives the scene its bounds and is not drawn.
      RVM_Mesh& box = *target->GetMeshAt(bounds);
      target->clipMode = 3;
      // Brings the mesh's world matrix to time 0 before the corners are transformed with it.
      box.Animate(0, 1, 1);
      Vec3 low{0, 0, 0}, high{0, 0, 0};
      // Each bit of the number picks the low or high side of one axis: corner 5, binary 101, is
      // high x, low y and high z. All eight are needed, since after a rotation any of them can be
      // the outermost. The first one starts the box, so its zero start values play no part.
      for (int corner = 0; corner < 8; ++corner) {
        const Vec3 p{corner & 1 ? box.boxMax.x : box.boxMin.x, corner & 2 ? box.boxMax.y : box.boxMin.y,
                     corner & 4 ? box.boxMax.z : box.boxMin.z};
        const Vec3 w = TransformCoord(box.worldMatrix, p);
        if (corner == 0) {
          low = high = w;
        } else {
          low = {std::fmin(low.x, w.x), std::fmin(low.y, w.y), std::fmin(low.z, w.z)};
          high = {std::fmax(high.x, w.x), std::fmax(high.y, w.y), std::fmax(high.z, w.z)};
        }
      }
      target->SetBox(low, high);
      const Vec3 d{high.x - low.x, high.y - low.y, high.z - low.z};
      // The sphere sits at the middle of the box and its radius is half the diagonal, so it
      // touches the corners: a box of 2 by 2 by 1 has a diagonal of 3 and a radius of 1.5.
      target->SetSphere({(low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2},
                        std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) / 2);
      // Deleting takes an id, not a position in the list. It comes last because box refers to this
      // mesh.
      target->meshes.Delete(target->meshes.GetIdAt(bounds));
    } else {
      // The bounds are measured in the pose of the first frame, whose time is given in seconds:
      // frame 30 at 30 frames per second is 1.
      target->Animate(double(firstFrame) / double(frameSpeed), 1, 1);
      target->CalcBounds();
      if (skinnedMesh) Warning("Skinned meshes without 'Bounds' object");
    }
  }
  // The materials serve only while the file is being loaded; currentMaterial may point to one of
  // them and is cleared with them.
  materials.clear();
  currentMaterial = nullptr;
  return target->SortMeshes();
}

// Loads a file into the caller's scene, replacing what it held. A text that ends early only brings
// a warning, and the scene is finished with what was read. A file that cannot be read leaves
// through Error, so a return is always 1.
int RTXLoader::LoadScene(RVM_3dScene& scene, const char* fileName, int options) {
  TargetGuard guard{target};
  SetFileName(fileName ? fileName : "");
  scene.SetObjectName(GetFileName());
  target = &scene;
  // -1 has every bit set and would switch on all the options; it stands for none instead. Note
  // that bit 2 works the other way round from the rest: it turns the textures off.
  if (options == -1) options = 0;
  loadTextures = (options & 4) == 0;
  optionBit0 = (options & 1) != 0;
  optionBit3 = (options & 8) != 0;
  optionBit4 = (options & 16) != 0;
  buildMeshes = true;
  ReadFile();
  if (ParseBlock() == 0) Warning("Encountered unexpected end of file at pos %i", GetPosition());
  FinishScene();
  if (scene.GetCameraCount() > 0) scene.SetActiveCamera(0);
  scene.settings.ambientSwitch = 1;
  scene.settings.backgroundSwitch = 0;
  scene.settings.fog.mode = 1;
  scene.settings.fog.density = 0.008f;
  // With fog on, the background takes its colour in place of the one from the scene block, so
  // distant objects fade into it.
  if (scene.settings.fogSwitch) scene.backgroundColour = scene.settings.fog.colour;
  return 1;
}

int RTXLoader::LoadAniCycle(RVM_AniCycle& cycle, const char* fileName, float startFrame, float endFrame) {
  // Declared before the guard and so destroyed after it: target is cleared while the scene it
  // points to still exists.
  RVM_3dScene scene;
  TargetGuard guard{target};
  SetFileName(fileName ? fileName : "");
  scene.SetObjectName(GetFileName());
  target = &scene;
  // With building off, ReadGeomObject reads no geometry, and FinishScene skips clones and bounds.
  // The nodes and their keys are all that is needed here.
  buildMeshes = false;
  loadTextures = false;
  ReadFile();
  if (ParseBlock() == 0) Warning("Encountered unexpected end of file at pos %i", GetPosition());
  FinishScene();
  // Two negative frames ask for the whole range of the file, which is known only after it has been
  // read.
  if (startFrame < 0 && endFrame < 0) {
    startFrame = float(firstFrame);
    endFrame = float(lastFrame);
  }
  // Times are counted from the file's first frame: if that is 10 at 30 frames per second, a start
  // frame of 40 gives 1 second. The cycle must be filled here, because the scene ends with this
  // function.
  RVM_SceneToAniCycle(scene, cycle, (startFrame - float(firstFrame)) / frameSpeed,
                      (endFrame - float(firstFrame)) / frameSpeed);
  return 1;
}
