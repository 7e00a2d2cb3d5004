#include "engine/scene/RVM_SceneFile.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>

#include "core/File.h"
#include "engine/scene/RVM_3dScene.h"
#include "engine/scene/RVM_AniCycle.h"
#include "engine/scene/RVM_SceneReading.h"

namespace {
constexpr char kMagic[3] = {'3', 'S', 'C'};

// The error reporter of the loaders when no scene is at hand.
class SceneFileReporter : public RVM_Base {
 public:
  SceneFileReporter() { SetName("RVM_Gfx"); }
};

String FolderOf(const String& name) {
  const char* text = name.CStr();
  const char* slash = std::strrchr(text, '/');
  const char* backslash = std::strrchr(text, '\\');
  const char* last = slash > backslash ? slash : backslash;
  if (!last) return String();
  String folder;
  for (const char* p = text; p <= last; ++p) {
    char piece[2] = {*p, 0};
    folder += piece;
  }
  return folder;
}

// Reads the magic, the version letter and the header fields; the version letter's code.
int ReadHeader(File& file, RTX_SceneInfo& info, bool forCycle) {
  SceneFileReporter reporter;
  char magic[4] = {};
  file.Seek(0);
  if (!file.Read(magic, 4) || std::memcmp(magic, kMagic, 3) != 0)
    reporter.Error("'%s': not a scene file", file.GetName().CStr());
  int version = static_cast<unsigned char>(magic[3]);
  if (forCycle) {
    if (version < 'd') reporter.Error("'%s': Obsolete 3sc file version: %i", file.GetName().CStr(), version);
    if (version > 'n') reporter.Error("'%s': Unknown 3sc file version: %i", file.GetName().CStr(), version);
  } else {
    if (version > 'n') reporter.Error("Unknown 3sc file version: %i (%s)", version, file.GetName().CStr());
    if (version < 'd') reporter.Error("'%s': Obsolete 3sc file version: %i", file.GetName().CStr(), version);
  }
  file.Read(info.frameSpeed);
  file.Read(info.firstFrame);
  file.Read(info.lastFrame);
  file.ReadString(info.soundFile);
  file.ReadString(info.scriptFile);
  return version;
}

// Restores the process-wide switches when a load ends, also by an exception.
struct SwitchesScope {
  RVM_SceneReadSwitches saved = g_SceneReadSwitches;
  int savedVersion = SceneFileVersion;
  ~SwitchesScope() {
    g_SceneReadSwitches = saved;
    SceneFileVersion = savedVersion;
  }
};

bool HasKeys(const RVM_3dObject& object) {
  return object.posKeyCount > 0 || object.rotKeyCount > 0 || object.scaleKeyCount > 0 ||
         object.visibilityTrack.GetKeyCount() > 0;
}
}  // namespace

bool RVM_IsSceneFile(File& file) {
  char magic[4] = {};
  if (RVM_BytesLeft(file) < 4) return false;
  file.Read(magic, 4);
  return std::memcmp(magic, kMagic, 3) == 0;
}

void RVM_ReadSceneFile(RVM_3dScene& scene, File& file, RVM_Gfx* graphics, int flags, RTX_SceneInfo* info) {
  SwitchesScope scope;
  RTX_SceneInfo header;
  if (flags == -1) flags = 0;
  scene.Clear();
  try {
    int version = ReadHeader(file, header, false);
    SceneFileVersion = version;
    g_SceneReadSwitches.loadGeometry = !(flags & RVM_LOAD_NO_GEOMETRY);
    g_SceneReadSwitches.linkHierarchy = true;
    g_SceneReadSwitches.addColours = (flags & RVM_LOAD_COLOURS) != 0;
    g_SceneReadSwitches.textureSwitches = flags & 3;
    g_SceneReadSwitches.folder = FolderOf(file.GetName());
    g_SceneReadSwitches.fileName = file.GetName();
    g_SceneReadSwitches.graphics = graphics;
    RVM_3dScene::ReadBinary(scene, graphics, file);
    scene.settings.backgroundSwitch = 0;
    scene.ResolveClones();
    if (info) *info = header;
    scene.Animate(header.frameSpeed != 0 ? header.firstFrame / header.frameSpeed : 0.0, 1, 0);
    if (version <= 102) scene.CalcBounds();
    scene.fileTime = file.GetModificationTime();
    scene.objectName = file.GetName();
  } catch (...) {
    // A scene that failed to load is not left half linked for its caller to use.
    scene.Clear();
    throw;
  }
}

void RVM_WriteSceneFile(RVM_3dScene& scene, File& file, const RTX_SceneInfo& info) {
  file.Write(kMagic, 3);
  file.Write(static_cast<char>('n'));
  file.Write(info.frameSpeed);
  file.Write(info.firstFrame);
  file.Write(info.lastFrame);
  file.WriteString(info.soundFile);
  file.WriteString(info.scriptFile);
  scene.Write(file);
}

void RVM_SceneToAniCycle(RVM_3dScene& scene, RVM_AniCycle& cycle, float startTime, float endTime) {
  // The animated objects and every object they hang from, so that the cycle's hierarchy is
  // whole.
  std::set<const RVM_3dObject*> taken;
  // Parents are found by name: a cycle's source scene need not be linked.
  auto takeWithAncestors = [&](const RVM_3dObject* object) {
    while (object && taken.insert(object).second)
      object = object->parentName.IsEmpty() ? nullptr : scene.GetObjectByName(object->parentName.CStr(), 1);
  };
  for (int i = 0; i < scene.GetHelperCount(); ++i)
    if (HasKeys(*scene.helpers.GetAt(i))) takeWithAncestors(scene.helpers.GetAt(i));
  for (int i = 0; i < scene.GetMeshCount(); ++i)
    if (HasKeys(*scene.meshes.GetAt(i))) takeWithAncestors(scene.meshes.GetAt(i));
  std::vector<const RVM_3dObject*> helperSources;
  std::vector<const RVM_Mesh*> meshSources;
  for (int i = 0; i < scene.GetHelperCount(); ++i)
    if (taken.count(scene.helpers.GetAt(i))) helperSources.push_back(scene.helpers.GetAt(i));
  for (int i = 0; i < scene.GetMeshCount(); ++i)
    if (taken.count(scene.meshes.GetAt(i))) meshSources.push_back(scene.meshes.GetAt(i));

  cycle.Clear();
  char name[61];
  std::snprintf(name, sizeof name, "%s", scene.objectName.CStr());
  cycle.SetCycleName(name);
  cycle.start = startTime;
  cycle.end = endTime;
  cycle.AllocEntries(static_cast<int>(helperSources.size()), static_cast<int>(meshSources.size()));
  for (size_t i = 0; i < helperSources.size(); ++i)
    RVM_3dObject::CopyObject(*helperSources[i], cycle.helperEntries[i], 1);
  for (size_t i = 0; i < meshSources.size(); ++i) {
    RVM_MeshMaterialBase::CopyMaterials(*meshSources[i], cycle.meshEntries[i]);
    RVM_3dObject::CopyObject(*meshSources[i], cycle.meshEntries[i], 1);
  }
  RVM_AniCycle::CheckSceneCompatible(scene, cycle, 0);
}

void RVM_ReadAniCycleFile(RVM_AniCycle& cycle, File& file, float firstFrame, float lastFrame) {
  SwitchesScope scope;
  RTX_SceneInfo header;
  int version = ReadHeader(file, header, true);
  SceneFileVersion = version;
  g_SceneReadSwitches.loadGeometry = false;
  g_SceneReadSwitches.linkHierarchy = false;
  g_SceneReadSwitches.addColours = false;
  g_SceneReadSwitches.folder = FolderOf(file.GetName());
  g_SceneReadSwitches.fileName = file.GetName();
  RVM_3dScene scene;
  RVM_3dScene::ReadBinary(scene, nullptr, file);
  scene.objectName = file.GetName();
  float speed = header.frameSpeed;
  if (!(speed > 0) || !std::isfinite(speed)) {
    scene.Warning("Invalid frame speed %g; 30 frames per second are taken", speed);
    speed = 30;
  }
  if (firstFrame < 0 && lastFrame < 0) {
    firstFrame = header.firstFrame;
    lastFrame = header.lastFrame;
  }
  RVM_SceneToAniCycle(scene, cycle, (firstFrame - header.firstFrame) / speed, (lastFrame - header.firstFrame) / speed);
  cycle.Animate(0);
}
